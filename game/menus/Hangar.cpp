/*
 * Builds a full-screen menu where stardust is spent on planet skins and trails and where medals
 * are listed with their progress. The header, tabs and backdrop are made by _build, and show_tab
 * then refreshes the balance, restyles the tabs and fills a fresh scroll area through _build_shop
 * or _build_medals. Cards call buy or equip, which go through Rewards and then call show_tab
 * again, so what is on screen is rebuilt from the save instead of patched. A window resize runs
 * _build and show_tab in that order, because show_tab needs the header's node pointers. Once a
 * screen change has been accepted, _leaving blocks further purchases, equips and rebuilds.
 */
#include "game/menus/Hangar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/ui/Button.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Label.h"
#include "engine/ui/Range.h"
#include "engine/ui/Rects.h"
#include "engine/ui/Scroll.h"
#include "game/art/SectorArt.h"
#include "game/menus/ButtonLegend.h"
#include "game/menus/MenuStyle.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/progress/Rewards.h"
#include "game/services/MusicDirector.h"
#include "game/services/Services.h"
#include "game/services/Sfx.h"

namespace kel::game {

namespace {

constexpr float CARD_H = 228.0f;     // interface px
constexpr float CARD_GAP = 16.0f;
constexpr float MEDAL_ROW_H = 76.0f;
constexpr float TOP = 176.0f;        // where the content area starts

// A price button: the stardust sign inside at the left, then the price.
class PriceButton final : public Button {
public:
    PriceButton(std::string name, std::string text, float k) : Button(std::move(name), std::move(text)), _k(k) {}

    // The extra 30 is the 22 px sign plus the 8 px gap used in draw_content. The three numbers
    // have to change together, or the price will no longer fit a button laid out at its minimum
    // width.
    glm::vec2 content_minimum_size() const override {
        glm::vec2 m = Button::content_minimum_size();
        return {m.x + 30.0f * _k, m.y};
    }

protected:
    void draw_content(Canvas& canvas, const Rect2& content, Color text_color) override {
        const float icon = 22.0f * _k;
        glm::vec2 ts = text_size();
        // Sign, gap and text are centred as one group. At scale 1 with a 60 px price in a 200 px
        // content box, total is 90, x0 is 55, the sign is centred at 66 and the text starts at 85.
        float total = icon + 8.0f * _k + ts.x;
        float x0 = content.position.x + std::floor((content.size.x - total) * 0.5f);
        SectorArt::draw_dust(canvas, {x0 + icon * 0.5f, content.center().y}, icon * 0.46f);
        // The base class draws the price, but into a rectangle exactly as wide as the text, so its
        // own alignment cannot move the price away from the sign.
        Rect2 text_rect({x0 + icon + 8.0f * _k, content.position.y}, {ts.x, content.size.y});
        Button::draw_content(canvas, text_rect, text_color);
    }

private:
    float _k;
};

// The medal badge: a gold disc with a check mark, or a faint ice ring.
void draw_badge(Canvas& c, glm::vec2 size, bool earned, float k) {
    const glm::vec2 m = size * 0.5f;
    // The radius follows the shorter side, so the badge stays round in a box of another shape. A
    // 54 px box gives about 19.4 px.
    const float r = std::min(size.x, size.y) * 0.36f;
    if (earned) {
        // The glow goes down first, under the disc, and is 3.8 radii wide, so it shows as a halo
        // around it. The material has to be popped before the disc, which would otherwise be drawn
        // additively too.
        c.push_material(SectorArt::additive());
        c.draw_texture_rect(SectorArt::glow_tex(), Rect2(m - glm::vec2(r * 1.9f), glm::vec2(r * 3.8f)),
                            SectorArt::DUST.with_alpha(0.5f));
        c.pop_material();
        c.draw_disc(m, r, SectorArt::DUST);
        // The three points of the check mark are fractions of the radius measured from the centre,
        // with y growing downwards: left end, low corner, upper right end. The mark therefore
        // scales with the disc.
        const glm::vec2 tick[3] = {m + glm::vec2(-0.45f, 0.02f) * r, m + glm::vec2(-0.12f, 0.36f) * r,
                                   m + glm::vec2(0.5f, -0.34f) * r};
        c.draw_polyline(tick, Color{0.16f, 0.09f, 0.02f}, std::max(2.0f, 0.2f * r), false);
    } else {
        c.draw_circle(m, r, SectorArt::ICE.with_alpha(0.3f), std::max(1.0f, 2.0f * k));
    }
}

std::shared_ptr<StyleBoxFlat> card_style(float k, bool highlighted) {
    const Color dark{0.035f, 0.035f, 0.08f, 0.92f};
    // Used for the equipped card: an amber tint, a thicker border and a glow. The content margins
    // match the plain style below, so a card's contents do not shift when it becomes equipped.
    if (highlighted) {
        auto s = SectorArt::box(lerp(dark, SectorArt::AMBER, 0.16f).with_alpha(0.95f), SectorArt::AMBER,
                                std::max(2, int(std::lround(3 * k))), SectorArt::AMBER.with_alpha(0.3f),
                                int(std::lround(16 * k)), int(std::lround(16 * k)));
        s->set_content_margins(std::round(12 * k), std::round(10 * k));
        return s;
    }
    // The border is rounded to whole pixels and held at 1 or more. At scale 0.25, 1.5 * k is 0.375
    // and would round to 0, leaving the card without an outline.
    auto s = SectorArt::box(dark, SectorArt::AMBER.with_alpha(0.35f), std::max(1, int(std::lround(1.5f * k))),
                            Color::transparent(), 0, int(std::lround(16 * k)));
    s->set_content_margins(std::round(12 * k), std::round(10 * k));
    return s;
}

} // namespace

Hangar::Hangar() : Control("Hangar") {
    set_preset(Preset::FULL_RECT);
    set_mouse_filter(MouseFilter::IGNORE);
}

Hangar::~Hangar() = default;

// ---- rules ----------------------------------------------------------------------------------

Hangar::CardAction Hangar::card_action(bool equipped, bool owned, int price, int balance) {
    // The order of these tests matters. An equipped item is normally owned as well, and an owned
    // one must offer EQUIP whatever the balance is, so the price is looked at last.
    if (equipped) return {CardAction::EQUIPPED, "EQUIPPED", false};
    if (owned) return {CardAction::EQUIP, "EQUIP", true};
    // A balance equal to the price is enough. With a price of 150, a balance of 150 gives an
    // enabled "150" button, while 100 gives a disabled "NEED 50 MORE".
    if (balance >= price) return {CardAction::BUY, format("%d", price), true};
    return {CardAction::NEED, format("NEED %d MORE", price - balance), false};
}

std::string Hangar::medals_caption(int earned, int total) { return format("MEDALS  %d/%d", earned, total); }

std::vector<int> Hangar::medal_order(ChronoSaveManager& save) {
    const nlohmann::json earned = Rewards::state(save)["medals"];  // a copy: every state() call rebuilds the block
    // Walking the table once and appending to one of two lists keeps table order inside each
    // group. With four medals of which index 1 is earned, open is 0, 2, 3 and done is 1, so the
    // result is 0, 2, 3, 1.
    std::vector<int> open, done;
    for (int i = 0; i < int(Rewards::MEDALS.size()); ++i)
        (earned.is_object() && earned.contains(Rewards::MEDALS[size_t(i)].id) ? done : open).push_back(i);
    open.insert(open.end(), done.begin(), done.end());
    return open;
}

// ---- entering -------------------------------------------------------------------------------

void Hangar::ready() {
    Services* s = Services::get();
    // Without services the pointer stays null and the screen still opens: the balance reads 0,
    // nothing counts as owned, the medal list is empty, and buy and equip return at once.
    _save = s ? &s->save() : nullptr;
    MenuStyle::set_background();
    if (s) s->music().play_ambient(0);
    // Must be set before _build, which uses it as the text of the third tab. Later rebuilds reuse
    // the same string.
    _medals_caption = medals_caption(_save ? Rewards::medal_count(*_save) : 0, int(Rewards::MEDALS.size()));
    _build();
    show_tab(PLANETS);

    // Opacity is zeroed here as well as in the tween, so the screen is already invisible before
    // the tween takes its first step. The fade then runs for 0.3 seconds.
    set_opacity(0.0f);
    auto tw = tree()->create_tween(this);
    tw->tween_method<float>([this](float a) { set_opacity(a); }, 0.0f, 1.0f, 0.3).set_trans(Trans::SINE).set_ease(EaseType::OUT);
}

// Creates everything except the tab's own content, and replaces any earlier tree. Callers follow
// it with show_tab, which fills in the balance text, the tab styles and the area.
void Hangar::_build() {
    // _area is a child of _content and goes away with it, so its pointer is cleared too. Otherwise
    // _new_area would try to remove a node that no longer exists. _balance and _tabs are
    // overwritten further down.
    if (_content) {
        remove_child(_content);
        _content = nullptr;
        _area = nullptr;
    }
    _k = MenuStyle::scale_for(tree()->viewport_size());
    const float k = _k;
    const float m = 26.0f * k;
    const glm::vec2 view = tree()->viewport_size();

    _content = make<Control>("HangarContent");
    _content->set_preset(Preset::FULL_RECT);
    _content->set_mouse_filter(MouseFilter::IGNORE);
    auto* nebula = _content->add(SectorArt::nebula_rect());
    // The shader gets width over height, about 1.78 for 1280 x 720. The lower bound of 1 on the
    // height avoids a division by zero for a window without height.
    nebula->set_shader_param("aspect", glm::vec2(view.x / std::max(1.0f, view.y), 1.0f));
    _content->add(std::make_unique<ButtonLegend>(ButtonLegend::menu_entries(), k));

    auto* back = _content->make<Button>("BackButton", "BACK");
    MenuStyle::dress_button(*back, k, 19);
    back->set_custom_minimum_size({std::round(130 * k), back->custom_minimum_size().y});
    back->set_position({m, 20.0f * k});
    back->pressed.connect(this, [this] { go_back(); });

    auto* title = _content->add(MenuStyle::label("HangarTitle", "HANGAR", 40, SectorArt::AMBER, k, 0.9f, 6));
    title->set_align(TextAlign::CENTER);
    // Both horizontal anchors sit at the middle and the label grows both ways, so it stays centred
    // whatever width its text needs.
    title->set_anchors(0.5f, 0.0f, 0.5f, 0.0f);
    title->set_offsets(0.0f, 24.0f * k, 0.0f, 24.0f * k);
    title->set_grow(GrowDirection::BOTH, GrowDirection::END);

    auto* balance = _content->make<HBox>("BalanceRow", int(std::lround(8 * k)));
    balance->set_mouse_filter(MouseFilter::IGNORE);
    balance->set_anchors(1.0f, 0.0f, 1.0f, 0.0f);
    balance->set_offsets(-m, 32.0f * k, -m, 32.0f * k);
    // The row is pinned by its right edge and grows to the left, so a longer balance stays inside
    // the margin instead of running off the window.
    balance->set_grow(GrowDirection::BEGIN, GrowDirection::END);
    balance->add(SectorArt::dust_icon(std::round(28 * k)));
    _balance = balance->add(MenuStyle::label("BalanceLabel", "", 22, SectorArt::DUST, k, 0.6f, 2));

    auto* tabs = _content->make<HBox>("HangarTabs", int(std::lround(14 * k)));
    tabs->set_mouse_filter(MouseFilter::IGNORE);
    tabs->set_anchors(0.5f, 0.0f, 0.5f, 0.0f);
    tabs->set_offsets(0.0f, 100.0f * k, 0.0f, 100.0f * k);
    tabs->set_grow(GrowDirection::BOTH, GrowDirection::END);
    const char* names[3] = {"TabPlanets", "TabTrails", "TabMedals"};
    const std::string texts[3] = {"PLANETS", "TRAILS", _medals_caption};
    // The loop index doubles as the Tab value passed to show_tab, so both arrays must keep the
    // order PLANETS, TRAILS, MEDALS. It is captured by value because the handler runs long after
    // the loop has ended.
    for (int i = 0; i < 3; ++i) {
        auto* b = tabs->make<Button>(names[i], texts[i]);
        MenuStyle::dress_button(*b, k, 19);
        b->set_custom_minimum_size({std::round(190 * k), b->custom_minimum_size().y});
        b->pressed.connect(this, [this, i] { show_tab(i); });
        _tabs[size_t(i)] = b;
    }
}

// ---- showing a tab --------------------------------------------------------------------------

Control* Hangar::_new_area() {
    if (_area) {
        // The pressed button may be inside: keep the old area alive to the end of the frame.
        std::shared_ptr<Node> old(_content->remove_child(_area).release());
        // The lambda has no work to do; it exists to hold the last reference. Once the deferred
        // call is dropped, the old area and the button whose handler is still running are
        // destroyed. A shared_ptr also keeps the lambda copyable, which a captured unique_ptr
        // would not.
        tree()->call_deferred([old] {});
        _area = nullptr;
    }
    const float k = _k;
    auto* scroll = _content->make<Scroll>("HangarArea");
    scroll->set_anchors(0.0f, 0.0f, 1.0f, 1.0f);
    // The area is anchored to all four sides, so these are insets: 20 px left and right, TOP for
    // the header, and 18 px at the bottom, all times the scale.
    scroll->set_offsets(20.0f * k, TOP * k, -20.0f * k, -18.0f * k);
    scroll->set_mouse_filter(MouseFilter::PASS);
    _area = scroll;
    return scroll;
}

void Hangar::show_tab(int i) {
    // An index outside the table is pulled to the nearest tab, so 7 opens the medals and -1 the
    // planets. The stored value is what buy, equip and a resize pass back in to stay on the same
    // tab.
    _tab = std::clamp(i, 0, 2);
    if (_balance) _balance->set_text(format("%d STARDUST", _save ? Rewards::dust(*_save) : 0));
    _style_tabs();
    if (_tab == MEDALS) _build_medals();
    else _build_shop(_tab == PLANETS);
}

void Hangar::_style_tabs() {
    const float k = _k;
    for (int i = 0; i < 3; ++i) {
        Button* b = _tabs[size_t(i)];
        if (!b) continue;
        // Dressing every tab again wipes the lit look from the one that was selected before. It
        // has to come ahead of the overrides below, which would be lost if it ran after them.
        MenuStyle::dress_button(*b, k, 19);
        b->set_custom_minimum_size({std::round(190 * k), b->custom_minimum_size().y});
        b->set_focus_default(i == _tab);
        if (i != _tab) {
            b->set_modulate({1.0f, 1.0f, 1.0f, 0.62f});
            continue;
        }
        b->set_modulate(Color::white());
        const Color a = SectorArt::AMBER;
        auto lit = SectorArt::box(Color{0.22f, 0.12f, 0.05f, 0.96f}, a, std::max(2, int(std::lround(2.5f * k))),
                                  a.with_alpha(0.45f), int(std::lround(16 * k)), int(std::lround(14 * k)));
        lit->set_content_margins(std::round(18 * k), std::round(8 * k));
        // One box serves all three states, so the current tab looks the same whether or not it is
        // hovered or pressed.
        b->set_styles(lit, lit, lit);
        b->set_font_color(Color{1.0f, 0.95f, 0.85f});
    }
}

void Hangar::_build_shop(bool skins) {
    auto* scroll = _new_area();
    const float k = _k;
    const float card_w = skins ? 280.0f : 370.0f;
    const int want_cols = skins ? 4 : 3;
    // Dividing by the scale turns window pixels into interface pixels, the unit of card_w and
    // CARD_GAP.
    const float avail = scroll->size().x / k;
    // A row of n cards has n - 1 gaps, so one gap is added to the width before dividing by card
    // plus gap. With 800 available, skins give 816 / 296 = 2.75, so 2 columns, and 1240 gives 4.
    // The clamp keeps one column on a very narrow window and stops wide ones at want_cols.
    const int cols = std::clamp(int((avail + CARD_GAP) / (card_w + CARD_GAP)), 1, want_cols);

    auto* column = scroll->make<VBox>("ShopColumn");
    column->set_mouse_filter(MouseFilter::PASS);
    auto* grid = column->make<Grid>(skins ? "SkinGrid" : "TrailGrid", cols);
    grid->set_separation(int(std::lround(CARD_GAP * k)), int(std::lround(CARD_GAP * k)));
    grid->set_h_size_flags(SizeFlags::SHRINK_CENTER);
    grid->set_mouse_filter(MouseFilter::PASS);

    const int balance = _save ? Rewards::dust(*_save) : 0;
    const std::string kind = skins ? "skin" : "trail";
    const std::string equipped = _save ? std::string(skins ? Rewards::skin(*_save).id : Rewards::trail(*_save).id) : "";
    const size_t n = skins ? Rewards::SKINS.size() : Rewards::TRAILS.size();
    for (size_t r = 0; r < n; ++r) {
        const std::string id = skins ? Rewards::SKINS[r].id : Rewards::TRAILS[r].id;
        const std::string name = skins ? Rewards::SKINS[r].name : Rewards::TRAILS[r].name;
        const int price = skins ? Rewards::SKINS[r].price : Rewards::TRAILS[r].price;
        const bool is_equipped = id == equipped;
        // The save is tested first because Rewards::owns takes a reference. Without a save nothing
        // is owned, so a card with a price above 0 shows NEED.
        const bool owned = _save && Rewards::owns(*_save, id);
        const CardAction act = card_action(is_equipped, owned, price, balance);

        auto* card = grid->make<PanelContainer>(format("%sCard_%s", skins ? "Skin" : "Trail", id.c_str()),
                                                card_style(k, is_equipped));
        card->set_custom_minimum_size({std::round(card_w * k), std::round(CARD_H * k)});
        card->set_mouse_filter(MouseFilter::PASS);
        auto* col = card->make<VBox>("CardColumn", int(std::lround(4 * k)));
        col->set_mouse_filter(MouseFilter::PASS);

        auto* preview = col->make<Control>("Preview");
        preview->set_custom_minimum_size({0.0f, std::round(120 * k)});
        preview->set_mouse_filter(MouseFilter::PASS);
        if (skins) {
            // Requested inside the loop because each card writes its own skin parameters. The draw
            // callback captures the reference by value, which keeps the material usable after this
            // function returns.
            MaterialRef mat = ShaderMaterial::create("shaders/planet");
            MenuStyle::apply_skin(*mat, Rewards::SKINS[r]);
            mat->set_param("light_dir", glm::vec2(-0.7f, -0.5f));
            mat->set_param("spin_speed", 0.3f);
            preview->on_draw = [preview, mat, k](Canvas& c) {
                // The planet is a square of 120 px at scale 1, exactly the preview's height. The
                // glow behind it is 192 px wide and so spills past it.
                const float half = 60.0f * k;
                const glm::vec2 mid = preview->size() * 0.5f;
                c.push_material(SectorArt::additive());
                c.draw_texture_rect(SectorArt::glow_tex(), Rect2(mid - glm::vec2(half * 1.6f), glm::vec2(half * 3.2f)),
                                    Color{0.35f, 0.6f, 1.0f, 0.22f});
                c.pop_material();
                c.draw_shader_rect(mat, Rect2(mid - glm::vec2(half), glm::vec2(2.0f * half)));
            };
        } else {
            // A pointer into the static table rather than to a local copy, because the callback
            // draws from it for as long as the card exists.
            const Trail* trail = &Rewards::TRAILS[r];
            preview->on_draw = [this, preview, trail](Canvas& c) { _draw_trail(c, preview->size(), *trail); };
        }

        auto* label = col->add(MenuStyle::label("CardName", name, 19, Color{1.0f, 0.93f, 0.84f}, k, 0.6f, 2));
        label->set_align(TextAlign::CENTER);

        const std::string button_name = format("%sButton_%s", skins ? "Skin" : "Trail", id.c_str());
        // BUY cards get the button that draws the stardust sign; the other kinds use a plain one.
        // Both are handled as Button from here on.
        Button* b = act.kind == CardAction::BUY
                        ? col->add(std::make_unique<PriceButton>(button_name, act.text, k))
                        : col->make<Button>(button_name, act.text);
        // Dressing comes first because the colours set below for BUY and NEED replace the ones it
        // gives.
        MenuStyle::dress_button(*b, k, 18, SectorArt::AMBER, true);
        b->set_disabled(!act.enabled);
        if (act.kind == CardAction::BUY) {
            b->set_font_color(SectorArt::DUST);
            b->set_font_color(ButtonState::HOVER, SectorArt::DUST.lightened(0.4f));
        }
        if (act.kind == CardAction::NEED) b->set_font_color(ButtonState::DISABLED, Color{0.55f, 0.55f, 0.6f});
        // The strings are captured by value, since kind, id and price are locals of this function.
        // buy receives references to those captured copies, which stay valid while it rebuilds the
        // tab because _new_area delays the destruction of this button.
        if (act.kind == CardAction::BUY) b->pressed.connect(this, [this, kind, id, price] { buy(kind, id, price); });
        if (act.kind == CardAction::EQUIP) b->pressed.connect(this, [this, kind, id] { equip(kind, id); });
    }
}

void Hangar::_build_medals() {
    auto* scroll = _new_area();
    const float k = _k;
    auto* list = scroll->make<VBox>("MedalList", int(std::lround(10 * k)));
    list->set_mouse_filter(MouseFilter::PASS);
    // Leaves an empty list when there is no save, since everything below reads from it.
    if (!_save) return;
    const nlohmann::json earned_set = Rewards::state(*_save)["medals"];  // a copy: stat_value rebuilds the block
    // Rows fill the area up to a limit of 980 interface px. At scale 1 an area of 1240 gives 980,
    // and one of 800 gives 784. The result is already in window pixels, so it is rounded later
    // without another multiplication.
    const float row_w = std::min(scroll->size().x - 16.0f * k, 980.0f * k);  // a gutter for the scroll bar
    for (int i : medal_order(*_save)) {
        const Medal& medal = Rewards::MEDALS[size_t(i)];
        const bool earned = earned_set.is_object() && earned_set.contains(medal.id);
        const int value = Rewards::stat_value(*_save, medal.stat);
        // Progress past the goal is cut off: a value of 12 towards 10 shows "10 / 10" and a full
        // bar.
        const int shown = std::min(value, medal.goal);

        auto style = earned ? SectorArt::box(Color{0.16f, 0.11f, 0.04f, 0.92f}, SectorArt::DUST,
                                             std::max(1, int(std::lround(2 * k))), SectorArt::DUST.with_alpha(0.18f),
                                             int(std::lround(10 * k)), int(std::lround(14 * k)))
                            : SectorArt::box(Color{0.03f, 0.035f, 0.07f, 0.9f}, SectorArt::ICE.with_alpha(0.22f),
                                             std::max(1, int(std::lround(1.5f * k))), Color::transparent(), 0,
                                             int(std::lround(14 * k)));
        style->set_content_margins(std::round(14 * k), std::round(8 * k));
        auto* row = list->make<PanelContainer>(format("Medal_%s", medal.id), style);
        row->set_custom_minimum_size({std::round(row_w), std::round(MEDAL_ROW_H * k)});
        row->set_h_size_flags(SizeFlags::SHRINK_CENTER);
        row->set_mouse_filter(MouseFilter::PASS);
        auto* line = row->make<HBox>("MedalLine", int(std::lround(16 * k)));
        line->set_mouse_filter(MouseFilter::PASS);

        auto* badge = line->make<Control>("MedalBadge");
        badge->set_custom_minimum_size(glm::vec2(std::round(54 * k)));
        badge->set_v_size_flags(SizeFlags::SHRINK_CENTER);
        badge->set_mouse_filter(MouseFilter::IGNORE);
        badge->on_draw = [badge, earned, k](Canvas& c) { draw_badge(c, badge->size(), earned, k); };

        auto* words = line->make<VBox>("MedalWords", int(std::lround(2 * k)));
        words->set_h_size_flags(SizeFlags::EXPAND_FILL);
        words->set_v_size_flags(SizeFlags::SHRINK_CENTER);
        words->set_mouse_filter(MouseFilter::IGNORE);
        words->add(MenuStyle::label("MedalName", medal.name, 21, earned ? SectorArt::DUST : Color{0.95f, 0.95f, 1.0f}, k,
                                    0.6f, 2));
        words->add(MenuStyle::label("MedalDesc", medal.desc, 16, SectorArt::ICE, k, 0.3f, 1));

        auto* right = line->make<VBox>("MedalProgress", int(std::lround(6 * k)));
        right->set_v_size_flags(SizeFlags::SHRINK_CENTER);
        right->set_mouse_filter(MouseFilter::IGNORE);
        auto* bar = right->make<ProgressBar>(format("MedalBar_%s", medal.id));
        bar->set_custom_minimum_size({std::round(250 * k), std::round(12 * k)});
        // The upper bound is at least 1, so a medal with a goal of 0 does not give the bar an
        // empty range.
        bar->set_range(0.0, double(std::max(1, medal.goal)), 0.0);
        bar->set_value(double(shown));
        auto bg = StyleBoxFlat::make(Color{0.08f, 0.09f, 0.16f, 0.95f}, Color::transparent(), 0.0f, std::round(6 * k));
        auto fill = StyleBoxFlat::make(earned ? SectorArt::DUST : SectorArt::GREEN, Color::transparent(), 0.0f,
                                       std::round(6 * k));
        bar->set_background_style(bg);
        bar->set_fill_style(fill);
        bar->set_mouse_filter(MouseFilter::IGNORE);

        auto* under = right->make<HBox>("MedalNumbers", int(std::lround(6 * k)));
        under->set_mouse_filter(MouseFilter::IGNORE);
        auto* count = under->add(MenuStyle::label(format("MedalCount_%s", medal.id), format("%d / %d", shown, medal.goal),
                                                  16, Color{0.85f, 0.88f, 0.95f}, k, 0.4f, 1));
        count->set_h_size_flags(SizeFlags::EXPAND_FILL);
        under->add(SectorArt::dust_icon(std::round(18 * k)));
        // The same amount reads as "EARNED 50" once the medal is won and as "+50" while it is
        // still open.
        under->add(MenuStyle::label(format("MedalPay_%s", medal.id),
                                    earned ? format("EARNED %d", medal.pay) : format("+%d", medal.pay), 16,
                                    SectorArt::DUST, k, 0.5f, 1));
    }
}

// ---- the previews, every frame --------------------------------------------------------------

void Hangar::_draw_trail(Canvas& c, glm::vec2 size, const Trail& trail) const {
    const float W = size.x, H = size.y;
    const float k = _k;
    constexpr int N = 48;
    glm::vec2 pts[N];
    Color wide[N], core[N];
    for (int i = 0; i < N; ++i) {
        // Runs from 0 at the tail to 1 at the head. The colours and the wave both depend on it,
        // and it reaches exactly 1 because it divides by N - 1.
        const float f = float(i) / float(N - 1);
        // x goes from 20 px to W - 50 px at scale 1, which leaves room on the right for the head
        // and its glow of radius 34. The swing shrinks from 22 px at the tail to 13.2 at the head,
        // and the growing clock term makes the wave travel towards the tail.
        pts[i] = {20.0f * k + f * (W - 70.0f * k),
                  H * 0.5f + 22.0f * k * (1.0f - 0.4f * f) * std::sin(5.0f * f + 2.0f * float(_clock))};
        auto cols = Rewards::trail_colors(trail, f, _clock);
        wide[i] = Color(cols[0].x, cols[0].y, cols[0].z, 0.35f * f);
        // Squaring f makes the core fade faster than the wide band: halfway along, its alpha is
        // about 0.24 of a peak of 0.95, so the bright line gathers near the head.
        core[i] = Color(cols[1].x, cols[1].y, cols[1].z, 0.95f * f * f);
    }
    c.draw_polyline(pts, wide, {}, 12.0f * k);
    c.draw_polyline(pts, core, {}, 3.5f * k);
    // The planet is drawn last and centred on the final point, so it covers the blunt end of both
    // lines.
    const glm::vec2 p = pts[N - 1];
    c.push_material(SectorArt::additive());
    c.draw_texture_rect(SectorArt::glow_tex(), Rect2(p - glm::vec2(34.0f * k), glm::vec2(68.0f * k)),
                        Color{0.35f, 0.6f, 1.0f, 0.7f});
    c.pop_material();
    c.draw_disc(p, 14.0f * k, Color{0.2f, 0.45f, 0.95f});
    c.draw_disc(p + glm::vec2(-4.0f, -4.0f) * k, 5.0f * k, Color{0.3f, 0.85f, 0.45f});
}

// The clock is read by the trail previews for their colours and their wave.
void Hangar::process(double dt) { _clock += dt; }

void Hangar::_play(std::string_view name, float db, float pitch) {
    if (Services* s = Services::get()) s->sfx().play(name, db, pitch);
    // Emitted even when there are no services, so a listener hears of each effect whether or not
    // it could be played.
    sfx_played.emit(name, db, pitch);
}

// ---- buying and equipping -------------------------------------------------------------------

void Hangar::buy(const std::string& kind, const std::string& id, int price) {
    if (!_save || _leaving) return;
    // When Rewards refuses the purchase nothing else happens: no equip, no sound and no rebuild.
    if (!Rewards::buy(*_save, id, price)) return;
    Rewards::equip(*_save, kind, id);
    _play("success", -2.0f, 1.2f);
    // Comes last because it replaces the card whose button is being handled. It also brings the
    // balance and every other card's action up to date with the stardust just spent.
    show_tab(_tab);
}

void Hangar::equip(const std::string& kind, const std::string& id) {
    if (!_save || _leaving) return;
    Rewards::equip(*_save, kind, id);
    _play("hook_attach", -4.0f, 1.2f);
    show_tab(_tab);
}

// ---- leaving --------------------------------------------------------------------------------

void Hangar::go_back() {
    if (_leaving) return;
    // The flag is set only when the change is accepted. If it fails, the screen stays usable and
    // BACK can be tried again.
    if (tree()->change_screen(LEVELS_PATH)) _leaving = true;
    else log_warning(format("Hangar: %s is not available", LEVELS_PATH));
}

void Hangar::unhandled_input(InputEvent& event) {
    // A BACK event carries its own pressed flag, so its release is let through untouched. Other
    // events count only when they press the cancel action.
    const bool back = event.type == InputType::BACK ? event.pressed : event.is_action_pressed(ACTION_CANCEL);
    if (!back) return;
    event.handled = true;
    go_back();
}

void Hangar::notification(Notification what) {
    Control::notification(what);
    // A resize before ready has nothing to rebuild, as the save and the caption are not set yet,
    // and one after leaving would rebuild a screen that is about to go.
    if (what != Notification::WINDOW_RESIZED || !is_ready() || _leaving) return;
    _build();
    show_tab(_tab);
}

} // namespace kel::game
