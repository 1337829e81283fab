/*
 * Builds the level page: a header, a row of stage tabs and one grid of tiles that is refilled for
 * whichever stage is shown. ready() reads the save and picks the next level, _build() creates the
 * controls for the current window size, and show_stage() then fills them, so it must run after
 * _build(). show_stage() copies the save's facts into _tile_state, and the tiles' draw and press
 * callbacks read that array by slot, so changing stage creates no new buttons. A window resize
 * repeats _build() and show_stage() at the new scale. The ways out go through _leave_to(), with
 * any handover values written just before it.
 */
#include "game/menus/LevelSelect.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/ui/Button.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Label.h"
#include "engine/ui/Rects.h"
#include "game/flight/SectorDefs.h"
#include "game/menus/ButtonLegend.h"
#include "game/menus/MenuStyle.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/progress/Rewards.h"
#include "game/services/MusicDirector.h"
#include "game/services/ScreenHandover.h"
#include "game/services/Services.h"
#include "game/services/Sfx.h"

namespace kel::game {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float TILE_W = 166.0f, TILE_H = 150.0f, TILE_GAP = 16.0f;  // interface px
// Five tiles of 166 and four gaps of 16 make 894. The stage header and the divider take this width
// and the tabs are fitted into it, so their edges line up with the grid.
constexpr float BLOCK_W = TILE_W * 5 + TILE_GAP * 4;                 // the tile grid's width
// In interface px, like the tile sizes. The lowest row, the badge legend, starts 642 below the
// stage area's top and its icons are 30 high, so it ends at 672. Raise this value when the layout
// grows, or small windows will be given spare room they do not have.
constexpr float CONTENT_H = 690.0f;                                  // everything from the top bar down
constexpr Color GREY{0.42f, 0.43f, 0.5f};

// Ten points, 36 degrees apart, alternate between the outer and the inner radius. The first lies
// at -90 degrees, which is straight up because y grows downwards, so the star stands on two tips.
// The outline is not closed by a repeated point; whoever draws it as a line has to close it.
std::vector<glm::vec2> star_points(glm::vec2 c, float r_out, float r_in) {
    std::vector<glm::vec2> p;
    for (int i = 0; i < 10; ++i) {
        float a = -PI / 2.0f + float(i) * PI / 5.0f;
        float r = i % 2 == 0 ? r_out : r_in;
        p.push_back(c + glm::vec2(std::cos(a), std::sin(a)) * r);
    }
    return p;
}

// Draws the glow texture centred on c. The additive material stays on the canvas until it is
// popped, so push and pop must remain paired or everything drawn afterwards would be blended the
// same way.
void draw_glow(Canvas& canvas, glm::vec2 c, glm::vec2 size, Color col) {
    canvas.push_material(SectorArt::additive());
    canvas.draw_texture_rect(SectorArt::glow_tex(), Rect2(c - size * 0.5f, size), col);
    canvas.pop_material();
}

// Without a font nothing is drawn. The top-left corner is rounded down to whole pixels, which
// keeps the glyphs sharp at odd sizes: a centre of 83 and a text width of 45 give 60.5, drawn at
// 60.
void draw_centred_text(Canvas& canvas, const FontRef& font, int size, glm::vec2 centre, const std::string& s, Color col) {
    if (!font) return;
    glm::vec2 ts = font->measure(s, size);
    TextStyle st;
    st.size = size;
    st.color = col;
    canvas.draw_text(*font, glm::floor(centre - ts * 0.5f), s, st);
}

// The badges a tile can carry, on a dark backing so they read on every tile, gold ones
// included. The jewel badge is a cut gem like the jewels in flight; the one-burn badge a
// ring with a comet.
const Color BADGE_BACKING{0.03f, 0.02f, 0.06f, 0.82f};

// The gem is a hexagon with a corner at the top, squeezed to 88% of its width. An earned jewel is
// filled and lit; one still to be won shows only as a faint outline, so the player can see that
// there is something to get.
void draw_jewel_badge(Canvas& c, glm::vec2 at, float k, bool earned) {
    const float r = 10.0f * k;
    c.draw_disc(at, r * 1.35f, BADGE_BACKING);
    glm::vec2 gem[6];
    for (int j = 0; j < 6; ++j) {
        const float a = float(j) * PI / 3.0f - PI * 0.5f;
        gem[j] = at + glm::vec2(std::cos(a) * r * 0.88f, std::sin(a) * r);
    }
    if (earned) {
        draw_glow(c, at, glm::vec2(34.0f * k), SectorArt::DUST.with_alpha(0.35f));
        c.draw_polygon(gem, SectorArt::DUST);
        // Corner 0 is the top and corner 5, at 210 degrees, the upper left; with the centre they
        // form one sixth of the gem. Changing the start angle above would move the highlight.
        const glm::vec2 facet[3] = {gem[5], gem[0], at};  // the lit top-left facet
        c.draw_polygon(facet, SectorArt::DUST.lightened(0.45f));
        c.draw_polyline(gem, SectorArt::DUST.lightened(0.6f), std::max(1.0f, 1.2f * k), true);
    } else {
        c.draw_polyline(gem, SectorArt::DUST.with_alpha(0.4f), std::max(1.0f, 1.4f * k), true);
    }
}

void draw_one_burn_badge(Canvas& c, glm::vec2 at, float k) {
    const float r = 9.5f * k;
    c.draw_disc(at, r * 1.4f, BADGE_BACKING);
    c.draw_circle(at, r, SectorArt::ICE, std::max(1.0f, 2.0f * k));
    // The comet's head sits up and to the right of the centre and its tail runs down to the left.
    // The tail is drawn first so that the head covers its end.
    const glm::vec2 head = at + glm::vec2(3.0f, -3.0f) * k;
    c.draw_line(head, head + glm::vec2(-8.0f, 8.0f) * k, SectorArt::ICE.with_alpha(0.65f), std::max(1.0f, 2.4f * k));
    c.draw_disc(head, 3.0f * k, SectorArt::ICE);
}

} // namespace

// Stage indices outside 0..4 take the nearest colour, so a sixth stage would share the fifth one's
// accent instead of reading past the table.
Color LevelSelect::stage_accent(int stage) { return STAGE_ACCENT[size_t(std::clamp(stage, 0, 4))]; }

LevelSelect::LevelSelect() : Control("LevelSelect") {
    set_preset(Preset::FULL_RECT);
    set_mouse_filter(MouseFilter::IGNORE);
}

LevelSelect::~LevelSelect() = default;

// ---- rules ----------------------------------------------------------------------------------

int LevelSelect::first_unstarred(const ChronoSaveManager& save) {
    // With stars 3, 1, 0, 2 the answer is index 2: the first gap counts, even if later levels have
    // stars. When no level is without stars the last one is returned, and with no levels at all 0,
    // so the result alone does not prove that the level is unstarred.
    const int n = SectorDefs::count();
    for (int i = 0; i < n; ++i)
        if (save.level_stars(i) == 0) return i;
    return std::max(0, n - 1);
}

std::string LevelSelect::prize_text(int total_stars) {
    // Once no prize is left the result is empty and must not be dereferenced. The temporary
    // strings below live until format() has returned, which keeps their c_str() pointers valid for
    // the whole call.
    auto p = SectorDefs::next_prize(total_stars);
    if (!p) return "ALL PRIZES UNLOCKED";
    return format("NEXT PRIZE AT %d STARS:  %s  (%s)", p->stars, std::string(p->name).c_str(),
                  std::string(p->desc).c_str());
}

std::string LevelSelect::story_text(int stage, int stage_count, bool last_level_starred) {
    // The finale is tested first, so it also wins when the only stage is stage 0. story_chapter()
    // uses the same condition in the same order; change both together or the button will announce
    // one story and play another.
    if (stage == stage_count - 1 && last_level_starred) return "WATCH FINALE";
    if (stage == 0) return "WATCH INTRO";
    return "WATCH STORY";
}

int LevelSelect::story_chapter(int stage, int stage_count, bool last_level_starred) {
    // Stages map to chapters of the same number, and the finale is chapter 5, one past the last of
    // five stages. With five stages, stage 4 gives chapter 4 until the last level has a star and
    // chapter 5 afterwards; stage 2 gives 2 either way.
    if (stage == stage_count - 1 && last_level_starred) return 5;
    return std::max(0, stage);
}

// ---- entering -------------------------------------------------------------------------------

void LevelSelect::ready() {
    Services* s = Services::get();
    // _save may stay null when there are no services. The page is still built then, but
    // show_stage() and play_level() do nothing, so each use of _save has to allow for null.
    _save = s ? &s->save() : nullptr;
    MenuStyle::set_background();
    _next = _save ? first_unstarred(*_save) : 0;
    if (s) s->music().play_ambient(SectorDefs::stage_of(_next));
    // Has to be known before show_stage() below, which decides by it whether the tiles fade in. A
    // missing setting counts as off.
    _reduced_motion = _save && json_read::truthy_or(json_read::member(_save->data, "reduced_motion"), false);

    // Set here as well as in show_stage(), which can refuse the stage and return early; the
    // divider and the story button read _stage in that case too.
    _stage = SectorDefs::stage_of(_next);
    _build();
    show_stage(_stage);

    // Made invisible at once so that the page cannot flash at full strength before the tween's
    // first step.
    set_opacity(0.0f);
    auto tw = tree()->create_tween(this);
    tw->tween_method<float>([this](float a) { set_opacity(a); }, 0.0f, 1.0f, 0.3).set_trans(Trans::SINE).set_ease(EaseType::OUT);
}

void LevelSelect::_build() {
    // On a rebuild the old controls go first. The member pointers into that tree are stale from
    // here until the build functions below assign them again.
    if (_content) {
        remove_child(_content);
        _content = nullptr;
    }
    // The fade callbacks hold plain pointers to the old tile buttons, so none of them may go on
    // running after the rebuild.
    for (auto& tw : _tile_fades)
        if (tw) tw->kill();
    _tile_fades.clear();
    // _build_stage_area() appends to this list; without clearing it, a resize would leave the old
    // tabs in front of the new ones.
    _tabs.clear();
    _tiles.fill(nullptr);
    // Sizes and offsets are multiplied by this scale while the controls are created. That is why a
    // resize rebuilds the page rather than only laying it out again.
    _k = MenuStyle::scale_for(tree()->viewport_size());

    _content = make<Control>("LevelSelectContent");
    _content->set_preset(Preset::FULL_RECT);
    _content->set_mouse_filter(MouseFilter::IGNORE);

    const glm::vec2 view = tree()->viewport_size();
    // Children are drawn in the order they are added, so the nebula and its veil have to come
    // before the rest.
    _nebula = _content->add(SectorArt::nebula_rect());
    // The width is given relative to the height, for example 1.78 for 1600 x 900. The lower bound
    // of 1 avoids dividing by zero in a window without height.
    _nebula->set_shader_param("aspect", glm::vec2(view.x / std::max(1.0f, view.y), 1.0f));
    // The warm stages make a bright nebula; a light veil keeps the small texts readable.
    auto* veil = _content->add(std::make_unique<ColorRect>("NebulaVeil", MenuStyle::BACKGROUND.with_alpha(0.32f)));
    veil->set_preset(Preset::FULL_RECT);
    veil->set_mouse_filter(MouseFilter::IGNORE);
    _content->add(std::make_unique<ButtonLegend>(ButtonLegend::menu_entries(), _k));

    _build_header();
    _build_stage_area();
}

void LevelSelect::_build_header() {
    const float k = _k;
    const float m = 26.0f * k;

    auto* back = _content->make<Button>("BackButton", "BACK");
    MenuStyle::dress_button(*back, k, 19);
    // Widens the button but keeps the height dress_button() has just given it, so the dressing has
    // to come first. The other dressed buttons follow the same order.
    back->set_custom_minimum_size({std::round(130 * k), back->custom_minimum_size().y});
    back->set_position({m, 20.0f * k});
    back->pressed.connect(this, [this] { go_back(); });

    auto* hangar = _content->make<Button>("HangarButton", "HANGAR");
    MenuStyle::dress_button(*hangar, k, 19);
    hangar->set_custom_minimum_size({std::round(150 * k), hangar->custom_minimum_size().y});
    hangar->set_anchors(1.0f, 0.0f, 1.0f, 0.0f);
    // Left and right offsets are equal, so the button starts with no width at the right margin,
    // and growing towards BEGIN extends it to the left. Its right edge thus stays put whatever its
    // width.
    hangar->set_offsets(-m, 20.0f * k, -m, 20.0f * k);
    hangar->set_grow(GrowDirection::BEGIN, GrowDirection::END);
    hangar->pressed.connect(this, [this] { open_hangar(); });

    // Pins a control to the window's middle line with no width of its own and lets it grow equally
    // both ways, so it stays centred when its text gets longer.
    auto centred = [&](Control* c, float y) {
        c->set_anchors(0.5f, 0.0f, 0.5f, 0.0f);
        c->set_offsets(0.0f, y, 0.0f, y);
        c->set_grow(GrowDirection::BOTH, GrowDirection::END);
    };

    auto* title = _content->add(MenuStyle::label("LevelSelectTitle", "CHOOSE A LEVEL", 38, SectorArt::AMBER, k, 0.9f, 4));
    title->set_align(TextAlign::CENTER);
    centred(title, 22.0f * k);

    const int total = _save ? _save->total_stars() : 0;
    auto* summary = _content->make<HBox>("SummaryRow", int(std::lround(10 * k)));
    summary->set_mouse_filter(MouseFilter::IGNORE);
    summary->add(MenuStyle::label("StarsLabel", format("%d / %d STARS", total, 3 * SectorDefs::count()), 20,
                                  Color{1.0f, 0.92f, 0.8f}, k, 0.6f, 2));
    // The row's spacing of 10 applies on both sides of this gap, so the star count and the dust
    // icon stand 10 + 14 + 10 = 34 interface px apart.
    summary->make<Control>("SummaryGap")->set_custom_minimum_size({std::round(14 * k), 0});
    summary->add(SectorArt::dust_icon(std::round(24 * k)));
    summary->add(MenuStyle::label("StardustLabel", format("%d STARDUST", _save ? Rewards::dust(*_save) : 0), 20,
                                  SectorArt::DUST, k, 0.6f, 2));
    centred(summary, 84.0f * k);

    auto* prize = _content->add(MenuStyle::label("PrizeLabel", prize_text(total), 17, SectorArt::GREEN, k, 0.45f, 1));
    prize->set_align(TextAlign::CENTER);
    centred(prize, 118.0f * k);
}

void LevelSelect::_build_stage_area() {
    const float k = _k;
    const glm::vec2 view = tree()->viewport_size();
    // Centre the stage area in what the window has to spare below the header.
    const float spare = std::max(0.0f, view.y / k - CONTENT_H);
    // spare is in interface px, hence the division by k before and the multiplication here. A
    // window 770 units high has 80 to spare and moves the area down by 40; at 900 half of the
    // spare is 105 and the cap of 60 applies; at 690 or less it stays at 0.
    const float top = std::min(spare * 0.5f, 60.0f) * k;

    // Stage tabs.
    auto* tabs = _content->make<HBox>("StageTabs", int(std::lround(12 * k)));
    tabs->set_mouse_filter(MouseFilter::IGNORE);
    tabs->set_anchors(0.5f, 0.0f, 0.5f, 0.0f);
    tabs->set_offsets(0.0f, top + 152.0f * k, 0.0f, top + 152.0f * k);
    tabs->set_grow(GrowDirection::BOTH, GrowDirection::END);
    const int stages = SectorDefs::stage_count();
    // Five stages would allow (894 - 48) / 5 = 169, so the cap of 160 applies; six give (894 - 60)
    // / 6 = 139 and the tabs shrink to stay within the grid's width. The lower bounds cover a game
    // without stages.
    const float tab_w = std::min(160.0f, (BLOCK_W - 12.0f * float(std::max(0, stages - 1))) / float(std::max(1, stages)));
    for (int i = 0; i < stages; ++i) {
        auto* tab = tabs->make<Button>(format("StageTab%d", i), format("STAGE %d", i + 1));
        // A provisional look: show_stage() restyles every tab and disables the locked ones.
        _style_tab(*tab, i, false, true);
        tab->set_custom_minimum_size({std::round(tab_w * k), tab->custom_minimum_size().y});
        tab->pressed.connect(this, [this, i] { show_stage(i); });
        _tabs.push_back(tab);
    }

    // Stage title, divider and the story button, across the grid's width.
    const float head_y = top + 226.0f * k;
    auto* head = _content->make<Control>("StageHeader");
    head->set_mouse_filter(MouseFilter::IGNORE);
    head->set_anchors(0.5f, 0.0f, 0.5f, 0.0f);
    head->set_offsets(-BLOCK_W * 0.5f * k, head_y, BLOCK_W * 0.5f * k, head_y + 56.0f * k);
    _stage_title = head->add(MenuStyle::label("StageTitle", "", 28, Color::white(), k, 0.8f, 3));
    _stage_title->set_anchors(0.0f, 0.0f, 1.0f, 1.0f);
    // The right inset leaves room for the story button, 210 wide, and a gap of 20, so a long stage
    // name does not get the space under it.
    _stage_title->set_offsets(4.0f * k, 0.0f, -230.0f * k, 0.0f);
    _stage_title->set_valign(VAlign::CENTER);
    _story = head->make<Button>("StoryButton", "WATCH INTRO");
    MenuStyle::dress_button(*_story, k, 17);
    _story->set_custom_minimum_size({std::round(210 * k), _story->custom_minimum_size().y});
    _story->set_anchors(1.0f, 0.5f, 1.0f, 0.5f);
    _story->set_offsets(0.0f, 0.0f, 0.0f, 0.0f);
    _story->set_grow(GrowDirection::BEGIN, GrowDirection::BOTH);
    _story->pressed.connect(this, [this] { watch_story(); });

    _divider = _content->make<Control>("StageDivider");
    _divider->set_mouse_filter(MouseFilter::IGNORE);
    _divider->set_anchors(0.5f, 0.0f, 0.5f, 0.0f);
    _divider->set_offsets(-BLOCK_W * 0.5f * k, head_y + 62.0f * k, BLOCK_W * 0.5f * k, head_y + 70.0f * k);
    Control* divider = _divider;
    // The stage is looked up when the divider is drawn, so its colour follows a tab change without
    // being set again.
    _divider->on_draw = [this, divider](Canvas& c) { _draw_divider(c, divider->size()); };

    // The tile grid.
    auto* grid = _content->make<Grid>("LevelGrid", 5);
    grid->set_separation(int(std::lround(TILE_GAP * k)), int(std::lround(TILE_GAP * k)));
    grid->set_mouse_filter(MouseFilter::IGNORE);
    grid->set_anchors(0.5f, 0.0f, 0.5f, 0.0f);
    grid->set_offsets(0.0f, head_y + 84.0f * k, 0.0f, head_y + 84.0f * k);
    grid->set_grow(GrowDirection::BOTH, GrowDirection::END);
    for (int t = 0; t < TILES; ++t) {
        auto* b = grid->make<Button>(format("Tile%d", t));
        b->set_custom_minimum_size({std::round(TILE_W * k), std::round(TILE_H * k)});
        b->set_focus_mode(FocusMode::ALL);
        b->set_focus_style(MenuStyle::focus_ring(k, SectorArt::DUST, 16.0f * k));
        // The slot number is captured, not a level: the same button stands for a different level
        // on each stage, and _tile_state says which one at the moment of the press. A negative
        // index means the slot is empty.
        b->pressed.connect(this, [this, t] {
            if (_tile_state[size_t(t)].index >= 0) play_level(_tile_state[size_t(t)].index);
        });
        Button* self = b;
        b->on_draw = [this, self, t](Canvas& c) { _draw_tile(c, *self, _tile_state[size_t(t)]); };
        _tiles[size_t(t)] = b;
    }
    // Below two rows of tiles: 2 * 150 + 16 for the gap between them and 16 more as a margin, 332
    // interface px under the grid's top. A third row would need this sum and CONTENT_H changed.
    _build_legend(head_y + 84.0f * k + (2.0f * TILE_H + TILE_GAP + 16.0f) * k);
}

// What the badges on the tiles mean, under the grid.
void LevelSelect::_build_legend(float y) {
    const float k = _k;
    auto* legend = _content->make<HBox>("BadgeLegend", int(std::lround(10 * k)));
    legend->set_mouse_filter(MouseFilter::IGNORE);
    legend->set_anchors(0.5f, 0.0f, 0.5f, 0.0f);
    legend->set_offsets(0.0f, y, 0.0f, y);
    legend->set_grow(GrowDirection::BOTH, GrowDirection::END);
    auto icon = [&](const char* name, std::function<void(Canvas&, glm::vec2)> draw) {
        auto* c = legend->make<Control>(name);
        c->set_custom_minimum_size(glm::vec2(std::round(30.0f * k)));
        c->set_mouse_filter(MouseFilter::IGNORE);
        c->set_v_size_flags(SizeFlags::SHRINK_CENTER);
        // Runs long after this function has returned, so the control pointer and the draw function
        // are captured by value. Capturing by reference, as the outer lambda does, would leave
        // them dangling.
        c->on_draw = [c, draw](Canvas& canvas) { draw(canvas, c->size() * 0.5f); };
    };
    const Color text{0.82f, 0.84f, 0.9f};
    icon("LegendJewel", [k](Canvas& c, glm::vec2 at) { draw_jewel_badge(c, at, k, true); });
    legend->add(MenuStyle::label("LegendJewelText", "JEWEL BADGE WON", 15, text, k, 0.5f, 1))
        ->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    legend->make<Control>("LegendGap")->set_custom_minimum_size({std::round(26.0f * k), 0.0f});
    icon("LegendOneBurn", [k](Canvas& c, glm::vec2 at) { draw_one_burn_badge(c, at, k); });
    legend->add(MenuStyle::label("LegendOneBurnText", "CLEARED WITH ONE BURN", 15, text, k, 0.5f, 1))
        ->set_v_size_flags(SizeFlags::SHRINK_CENTER);
}

// ---- showing a stage ------------------------------------------------------------------------

void LevelSelect::show_stage(int s) {
    if (!_save) return;
    const int stages = SectorDefs::stage_count();
    const int count = SectorDefs::count();
    // A stage is open when its first level is; with ten levels to a stage, stage index 2 asks
    // about level 20. A refused request leaves the page exactly as it was.
    if (s < 0 || s >= stages || !_save->is_unlocked(s * SectorDefs::PER_STAGE)) return;
    // Must precede the tile loop, because _style_tile() takes its accent colour from _stage.
    _stage = s;
    const Color accent = stage_accent(s);
    const bool last_starred = count > 0 && _save->level_stars(count - 1) > 0;

    _stage_title->set_text(format("STAGE %d  \xc2\xb7  %s", s + 1, SectorDefs::stage_name(s).c_str()));
    _stage_title->set_color(accent.with_alpha(0.92f));
    if (_nebula) {
        _nebula->set_shader_param("warmth", STAGE_WARMTH[size_t(std::clamp(s, 0, 4))]);
        _nebula->set_shader_param("chapter", float(s));
    }
    _story->set_text(story_text(s, stages, last_starred));

    for (int i = 0; i < int(_tabs.size()); ++i) {
        const bool enabled = _save->is_unlocked(i * SectorDefs::PER_STAGE);
        _tabs[size_t(i)]->set_text(enabled ? format("STAGE %d", i + 1) : "LOCKED");
        _tabs[size_t(i)]->set_disabled(!enabled);
        _style_tab(*_tabs[size_t(i)], i, i == s, enabled);
    }

    const nlohmann::json jewels = Rewards::state(*_save)["jewels"];  // a copy: has_one_burn rebuilds the block
    // The same buttons are reused for the new stage. A fade left over from a quick tab change
    // would go on writing their opacity against the new one.
    for (auto& tw : _tile_fades)
        if (tw) tw->kill();
    _tile_fades.clear();
    for (int t = 0; t < TILES; ++t) {
        Tile& st = _tile_state[size_t(t)];
        Button* b = _tiles[size_t(t)];
        const int index = s * SectorDefs::PER_STAGE + t;
        // Cleared before the range check, so a hidden slot does not keep the level of the stage
        // shown before.
        st = Tile{};
        // The last stage may be short: with 45 levels and ten to a stage, stage index 4 hides its
        // slots from t = 5 on.
        if (index >= count) {
            b->hide();
            continue;
        }
        b->show();
        st.index = index;
        st.code = SectorDefs::level_label(index);
        st.unlocked = _save->is_unlocked(index);
        st.stars = _save->level_stars(index);
        // The very first level carries no jewel mark, and locked tiles do not show one either.
        // _draw_tile() looks at jewel only when this is set.
        st.jewel_mark = st.unlocked && index != 0;
        // Jewels are keyed by the level index as decimal text, such as "12". Anything but an
        // object there counts as no jewels won.
        st.jewel = jewels.is_object() && jewels.contains(std::to_string(index));
        st.one_burn = Rewards::has_one_burn(*_save, index);
        // The star test matters once every level has a star: first_unstarred() then still names
        // the last level, which must not be marked as the one to play next.
        st.play_next = index == _next && st.stars == 0;
        b->set_disabled(!st.unlocked);
        b->set_focus_default(index == _next);  // keys and pads start on the level to play next
        _style_tile(*b, st);
        if (_reduced_motion) {
            b->set_opacity(1.0f);
        } else {
            // Hidden first, because the fade starts late. Each tile waits 0.026 s longer than the
            // one before it: slot 9 starts after 0.234 s and is fully visible after about 0.45 s.
            b->set_opacity(0.0f);
            auto tw = tree()->create_tween(b);
            tw->tween_method<float>([b](float a) { b->set_opacity(a); }, 0.0f, 1.0f, 0.22)
                .set_delay(0.026 * t)
                .set_trans(Trans::SINE)
                .set_ease(EaseType::OUT);
            _tile_fades.push_back(tw);
        }
    }

    // Pressing the tab that is already shown stays silent. The pitch rises with the stage, from
    // 0.9 for the first to 1.14 for the fifth.
    if (s != _sound_stage) {
        _play("core_pickup", -18.0f, 0.9f + 0.06f * float(s));
        _sound_stage = s;
    }
}

void LevelSelect::_style_tab(Button& tab, int i, bool shown, bool enabled) {
    const float k = _k;
    const Color accent = stage_accent(i);
    MenuStyle::dress_button(tab, k, 18, accent);
    // A locked tab keeps the plain look dress_button() gave it; the glowing boxes below are for
    // tabs that can be pressed.
    if (!enabled) return;
    // At least one pixel, since at a small scale the rounded width could become 0 and the border
    // would vanish.
    const int bw = std::max(1, int(std::lround(2 * k)));
    const int r = int(std::lround(14 * k));
    auto make = [&](Color bg, Color border, Color glow, float glow_size) {
        auto s = SectorArt::box(bg, border, bw, glow, int(std::lround(glow_size * k)), r);
        s->set_content_margins(std::round(14 * k), std::round(8 * k));
        return s;
    };
    const Color dark{0.03f, 0.03f, 0.07f, 0.9f};
    if (shown) {
        Color fill = lerp(dark, accent, 0.22f).with_alpha(0.95f);
        tab.set_styles(make(fill, accent, accent.with_alpha(0.4f), 14), make(fill, accent.lightened(0.2f), accent.with_alpha(0.5f), 18),
                       make(fill, accent.lightened(0.35f), accent.with_alpha(0.6f), 20));
        tab.set_font_color(accent.lightened(0.55f));
        tab.set_font_color(ButtonState::HOVER, Color::white());
    } else {
        tab.set_styles(make(dark, accent.with_alpha(0.3f), Color::transparent(), 0),
                       make(lerp(dark, accent, 0.1f), accent.with_alpha(0.65f), accent.with_alpha(0.2f), 10),
                       make(lerp(dark, accent, 0.18f), accent, accent.with_alpha(0.3f), 14));
        tab.set_font_color(accent.lightened(0.3f).with_alpha(0.7f));
        tab.set_font_color(ButtonState::HOVER, accent.lightened(0.5f));
    }
}

void LevelSelect::_style_tile(Button& b, const Tile& t) {
    const float k = _k;
    const int bw = std::max(1, int(std::lround(2 * k)));
    const int r = int(std::lround(16 * k));
    auto make = [&](Color bg, Color border, Color glow, float glow_size) {
        return SectorArt::box(bg, border, bw, glow, int(std::lround(glow_size * k)), r);
    };
    const Color dark{0.035f, 0.035f, 0.08f, 0.92f};
    const Color accent = stage_accent(_stage);
    if (!t.unlocked) {
        auto locked = make(Color{0.03f, 0.03f, 0.05f, 0.85f}, GREY.with_alpha(0.45f), Color::transparent(), 0);
        // One box for all states, so a locked tile does not react to the pointer.
        b.set_styles(locked, locked, locked, locked);
        return;
    }
    Color fill, border, glow;
    float glow_a;
    // Three stars turn the tile gold whatever the stage. Below that it wears the stage's accent,
    // and the glow grows with the stars: 0.08 with none, 0.18 with two, against 0.23 for gold.
    if (t.stars >= 3) {
        fill = Color{0.13f, 0.09f, 0.03f, 0.94f};
        border = SectorArt::DUST;
        glow = SectorArt::DUST;
        glow_a = 0.08f + 0.05f * 3.0f;
    } else {
        fill = lerp(dark, accent, 0.07f).with_alpha(0.93f);
        border = accent.with_alpha(0.85f);
        glow = accent;
        glow_a = 0.08f + 0.05f * float(t.stars);
    }
    b.set_styles(make(fill, border, glow.with_alpha(glow_a), 12),
                 make(lerp(fill, glow, 0.12f).with_alpha(0.96f), border.lightened(0.2f).with_alpha(1.0f),
                      glow.with_alpha(glow_a + 0.14f), 18),
                 make(lerp(fill, glow, 0.2f).with_alpha(0.97f), border.lightened(0.35f).with_alpha(1.0f),
                      glow.with_alpha(glow_a + 0.22f), 22),
                 nullptr);
}

// ---- tile faces, every frame -----------------------------------------------------------------

void LevelSelect::_draw_divider(Canvas& c, glm::vec2 size) const {
    const Color accent = stage_accent(_stage).with_alpha(0.3f);
    const float y = size.y * 0.5f;
    // Slightly wider than the line, so the glow fades out past both of its ends.
    draw_glow(c, {size.x * 0.5f, y}, {size.x * 1.05f, 26.0f * _k}, stage_accent(_stage).with_alpha(0.12f));
    c.draw_line({0.0f, y}, {size.x, y}, accent, std::max(1.0f, 2.0f * _k));
}

void LevelSelect::_draw_tile(Canvas& c, const Button& button, const Tile& t) const {
    // An empty slot has no code or stars to draw.
    if (t.index < 0) return;
    const float k = _k;
    const glm::vec2 sz = button.size();
    const Color accent = stage_accent(_stage);
    const FontRef code_font = MenuStyle::font(0.85f, 2, k);
    const int code_px = MenuStyle::font_px(34, k);

    if (!t.unlocked) {
        draw_centred_text(c, code_font, code_px, {sz.x * 0.5f, sz.y * 0.4f}, t.code, GREY);
        // A small padlock under the code.
        const glm::vec2 lc{sz.x * 0.5f, sz.y * 0.72f};
        const float w = 22.0f * k, h = 16.0f * k;
        // With y growing downwards, the angles from PI to 2 PI are the upper half of the circle,
        // which makes the padlock's shackle above its body.
        c.draw_arc({lc.x, lc.y - 1.0f * k}, 6.5f * k, PI, 2.0f * PI, GREY, 3.0f * k);
        c.draw_rounded_rect(Rect2({lc.x - w * 0.5f, lc.y}, {w, h}), CornerRadii(3.0f * k), GREY);
        c.draw_disc({lc.x, lc.y + h * 0.45f}, 2.2f * k, Color{0.05f, 0.05f, 0.08f});
        return;
    }

    const Color code_col = t.stars >= 3 ? SectorArt::DUST : accent;
    draw_glow(c, {sz.x * 0.5f, sz.y * 0.42f}, {130.0f * k, 90.0f * k}, code_col.with_alpha(0.22f));
    draw_centred_text(c, code_font, code_px, {sz.x * 0.5f, sz.y * 0.42f}, t.code, code_col);

    // Three stars, the earned ones filled and glowing.
    const float sy = sz.y * 0.75f;
    // i - 1 places the stars at -32, 0 and +32 interface px from the middle; they fill from the
    // left, so two stars leave the right one as an outline.
    for (int i = 0; i < 3; ++i) {
        glm::vec2 sc{sz.x * 0.5f + float(i - 1) * 32.0f * k, sy};
        auto pts = star_points(sc, 13.0f * k, 5.5f * k);
        if (i < t.stars) {
            draw_glow(c, sc, glm::vec2(44.0f * k), SectorArt::AMBER.with_alpha(0.45f));
            c.draw_polygon(pts, SectorArt::AMBER);
        } else {
            c.draw_polyline(pts, SectorArt::AMBER.with_alpha(0.35f), std::max(1.0f, 1.5f * k), true);
        }
    }

    // Jewel badge mark at the top-left corner, one-burn badge at the top-right.
    if (t.jewel_mark) draw_jewel_badge(c, {20.0f * k, 20.0f * k}, k, t.jewel);
    if (t.one_burn) draw_one_burn_badge(c, {sz.x - 20.0f * k, 20.0f * k}, k);

    // The level to play next pulses green.
    if (t.play_next) {
        // Swings between 0 and 1 about every 2.1 s (2 PI / 3). The border's opacity then runs from
        // 0.35 to 0.75 and the label's from 0.6 to 1.
        const float a = 0.5f + 0.5f * std::sin(3.0f * float(_clock));
        // The pulsing border lies this far outside the tile on each side, and its corner radius
        // grows by the same amount to stay parallel. At 4 it remains clear of the neighbours,
        // which are 16 away.
        const float g = 4.0f * k;
        c.draw_rounded_border(Rect2({-g, -g}, sz + glm::vec2(2 * g)), CornerRadii(18.0f * k + g),
                              SideWidths(std::max(1.0f, 3.0f * k)), SectorArt::GREEN.with_alpha(0.35f + 0.4f * a));
        // Between the corner badges.
        draw_centred_text(c, MenuStyle::font(0.6f, 1, k), MenuStyle::font_px(13, k), {sz.x * 0.5f, 19.0f * k},
                          "PLAY NEXT", SectorArt::GREEN.with_alpha(0.6f + 0.4f * a));
    }
}

// The clock only drives the "PLAY NEXT" pulse.
void LevelSelect::process(double dt) { _clock += dt; }

void LevelSelect::_play(std::string_view name, float db, float pitch) {
    if (Services* s = Services::get()) s->sfx().play(name, db, pitch);
    // Emitted even when there are no services to play the sound, so listeners still learn of each
    // request.
    sfx_played.emit(name, db, pitch);
}

// ---- the ways out ---------------------------------------------------------------------------

void LevelSelect::_leave_to(const std::string& path) {
    if (_leaving) return;
    // _leaving is set only once the change was accepted. After a failure the page stays usable and
    // the player can choose again; after a success further requests are ignored.
    if (tree()->change_screen(path)) _leaving = true;
    else log_warning(format("LevelSelect: %s is not available", path.c_str()));
}

void LevelSelect::play_level(int index) {
    // The lock is checked here as well as on the button, so a direct call cannot start a locked
    // level. The level is handed over only after these checks, and before the screen changes.
    if (!_save || _leaving || index < 0 || index >= SectorDefs::count() || !_save->is_unlocked(index)) return;
    SectorGameHandover::requested_level = index;
    _leave_to(CAMPAIGN_PATH);
}

void LevelSelect::watch_story() {
    const int stages = SectorDefs::stage_count();
    const int count = SectorDefs::count();
    const bool last_starred = _save && count > 0 && _save->level_stars(count - 1) > 0;
    // Worked out from the same values show_stage() used for the button's text, so the story that
    // plays is the one announced.
    const int chapter = story_chapter(_stage, stages, last_starred);
    // Chapter 0 is the intro, which has a screen and a handover of its own.
    if (chapter == 0) {
        IntroHandover::return_to_menu = true;
        _leave_to(INTRO_PATH);
        return;
    }
    // All three values are written each time, as they would otherwise keep what an earlier story
    // left there.
    StoryHandover::chapter = chapter;
    StoryHandover::next_level = -1;
    StoryHandover::return_to_levels = true;
    _leave_to(STORY_PATH);
}

void LevelSelect::open_hangar() { _leave_to(HANGAR_PATH); }

void LevelSelect::go_back() { _leave_to(MENU_PATH); }

void LevelSelect::unhandled_input(InputEvent& event) {
    // A back request counts when it is pressed, not on its release; other events count when they
    // trigger the cancel action.
    const bool back = event.type == InputType::BACK ? event.pressed : event.is_action_pressed(ACTION_CANCEL);
    if (!back) return;
    event.handled = true;
    go_back();
}

void LevelSelect::notification(Notification what) {
    Control::notification(what);
    // Before ready() there is nothing to rebuild, and once the page is leaving a rebuild would be
    // wasted.
    if (what != Notification::WINDOW_RESIZED || !is_ready() || _leaving) return;
    const int sound = _sound_stage;
    // The player's own setting is kept aside and put back below; otherwise one resize would switch
    // off the tile fades for later tab changes.
    const bool calm = _reduced_motion;
    _build();
    _reduced_motion = true;  // a resize shows the page at once
    // The rebuilt page has an empty title and unfilled tiles until this call.
    show_stage(_stage);
    _reduced_motion = calm;
    _sound_stage = sound;
}

} // namespace kel::game
