/*
 * Builds the title screen around a prepared layout and sends the player on to the campaign, the
 * level list, the film or the surface mode. ready() fetches the save, takes over a waiting notice
 * and decides whether the film plays first; _build() then creates the controls, and runs again
 * after a resize. What it creates hangs under _content, which a rebuild throws away whole, while
 * the settings panel and the high-score overlay are children of the menu itself and stay. The
 * builders share the scale _k, the save pointer and the overlay pointers _credits and _reset.
 * Changes of screen set _leaving, which stops later leaves and rebuilds.
 */
#include "game/menus/MainMenu.h"

#include "engine/input/InputPrompt.h"

#include <algorithm>
#include <cmath>

#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/SceneTree.h"
#include "engine/gfx/nodes/Sprite2D.h"
#include "engine/platform/App.h"
#include "engine/platform/Os.h"
#include "engine/ui/Button.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Label.h"
#include "engine/ui/Rects.h"
#include "game/art/SectorArt.h"
#include "game/flight/SectorDefs.h"
#include "game/menus/HighScores.h"
#include "game/menus/ButtonLegend.h"
#include "game/menus/MenuStyle.h"
#include "game/menus/SettingsPanel.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/progress/Rewards.h"
#include "game/services/MusicDirector.h"
#include "game/services/ScreenHandover.h"
#include "game/services/Services.h"

namespace kel::game {

namespace {

constexpr Color CREDITS_INK{0.78f, 0.84f, 0.95f};  // light blue-grey of the credits text
constexpr int PLANET_BANDS = 3;                     // rows of the planet redrawn a third at a time

// Keeps a control centred across the window, its top at y.
void centre_x(Control& c, float y, glm::vec2 size = {0.0f, 0.0f}) {
    // Left and right anchors both sit on the parent's middle. With the default zero size the two
    // side offsets meet there, and growing BOTH ways widens the control evenly around the centre
    // to fit its content.
    c.set_anchors(0.5f, 0.0f, 0.5f, 0.0f);
    c.set_offsets(-size.x * 0.5f, y, size.x * 0.5f, y + size.y);
    c.set_grow(GrowDirection::BOTH, GrowDirection::END);
}

// A copy of a layout style at the interface scale, with the menu's glow and corner radius.
std::shared_ptr<StyleBoxFlat> scaled_style(const StyleBox* from, float k, float glow_alpha, float glow_size) {
    // Works on a copy, because the style passed in still belongs to the button it was read from. A
    // null style, or one that is not flat, fails the cast and gets a plain amber box instead.
    std::shared_ptr<StyleBoxFlat> s;
    if (auto* flat = dynamic_cast<const StyleBoxFlat*>(from)) s = flat->copy();
    else s = SectorArt::box(Color{0.05f, 0.04f, 0.09f, 0.92f}, SectorArt::AMBER, 2);
    auto scale_sides = [k](SideWidths& w) {
        // Negative sides pass through unscaled, the others are rounded to whole pixels: at k = 0.5
        // a margin of 15 becomes 8, while -1 stays -1.
        auto sc = [k](float v) { return v < 0.0f ? v : std::round(v * k); };
        w = SideWidths(sc(w.left), sc(w.top), sc(w.right), sc(w.bottom));
    };
    scale_sides(s->border_width);
    scale_sides(s->content_margin);
    for (float* w : {&s->border_width.left, &s->border_width.top, &s->border_width.right, &s->border_width.bottom})
        if (*w > 0.0f) *w = std::max(1.0f, *w);
    s->set_corner_radius_all(std::round(16.0f * k));
    s->shadow_color = SectorArt::AMBER.with_alpha(glow_alpha);
    s->shadow_size = glow_size * k;
    s->shadow_offset = {0.0f, 0.0f};
    return s;
}

// Call this once per freshly loaded button. It reads the font size and minimum size from the
// button and writes them back multiplied by k, so a second call would scale them twice.
void dress_layout_button(Button& b, float k, float glow_alpha) {
    const StyleBox* normal = b.style(ButtonState::NORMAL);
    const StyleBox* hover = b.style(ButtonState::HOVER);
    const StyleBox* pressed = b.style(ButtonState::PRESSED);
    // The three copies are finished before set_styles() runs, so the old styles are still there to
    // be read while they are being replaced.
    b.set_styles(scaled_style(normal, k, glow_alpha, 10.0f), scaled_style(hover, k, glow_alpha, 14.0f),
                 scaled_style(pressed, k, glow_alpha, 14.0f));
    b.set_font(MenuStyle::font(0.6f, 3, k));
    b.set_font_size(MenuStyle::font_px(float(b.font_size()), k));
    glm::vec2 m = b.custom_minimum_size() * k;
    // The height never drops below MIN_TOUCH, which is not scaled here: at k = 0.5 a layout height
    // of 80 gives 40, and the larger of 40 and MIN_TOUCH is used.
    b.set_custom_minimum_size({std::round(m.x), std::max(MenuStyle::MIN_TOUCH, std::round(m.y))});
    b.set_focus_style(MenuStyle::focus_ring(k, SectorArt::DUST, 16.0f * k));
    b.set_focus_mode(FocusMode::ALL);
}

// The fade belongs to the control it fades, so a rebuild that frees the control ends it.
std::shared_ptr<Tween> fade(SceneTree* tree, Control* c, float to, double seconds, double delay = 0.0,
                            EaseType ease = EaseType::OUT) {
    // The fade starts from the opacity the control has at this moment, so a caller that wants a
    // fade from nothing must set the opacity to 0 first.
    auto tw = tree->create_tween(c);
    tw->tween_method<float>([c](float a) { c->set_opacity(a); }, c->opacity(), to, seconds)
        .set_delay(delay)
        .set_trans(Trans::SINE)
        .set_ease(ease);
    return tw;
}

} // namespace

MainMenu::MainMenu() : Control("MainMenu") {
    set_preset(Preset::FULL_RECT);
    set_mouse_filter(MouseFilter::IGNORE);
}

MainMenu::~MainMenu() = default;

// ---- texts ----------------------------------------------------------------------------------

int MainMenu::next_level(const ChronoSaveManager& save) {
    // With stars on levels 0, 1 and 3 the answer is 2: a gap is found before later levels count.
    // When no level is without stars it is the last one, and the max() keeps an empty level list
    // at 0 instead of -1.
    const int n = SectorDefs::count();
    for (int i = 0; i < n; ++i)
        if (save.level_stars(i) == 0) return i;
    return std::max(0, n - 1);
}

std::string MainMenu::start_text(const ChronoSaveManager& save) {
    // Without any star there is nothing to continue, so the level number is left out.
    if (save.total_stars() == 0) return "PLAY";
    const int i = next_level(save);
    // Turns the zero-based index into stage and level counted from 1. With ten levels to a stage,
    // index 16 gives 16 / 10 + 1 = 2 and 16 % 10 + 1 = 7, so the button reads "CONTINUE  2-7".
    return format("CONTINUE  %d-%d", i / SectorDefs::PER_STAGE + 1, i % SectorDefs::PER_STAGE + 1);
}

std::string MainMenu::version_text() { return format("v%s \xe2\x80\x94 %d levels", Os::version(), SectorDefs::count()); }

// The form without arguments yields the touch wording; the pad kind plays no part in it, since
// only the key and pad branch asks for glyphs.
std::string MainMenu::credits_text() { return credits_text(InputDevice::TOUCH, PadKind::GENERIC); }

std::string MainMenu::credits_text(InputDevice device, PadKind kind) {
    // Touch, and a device not named below, keeps this wording. Keyboard and pad name both cancel
    // and accept, the two actions unhandled_input() closes the credits on.
    std::string close = "Tap to close";
    if (device == InputDevice::MOUSE) close = "Click to close";
    else if (device == InputDevice::KEYBOARD || device == InputDevice::GAMEPAD)
        close = "Press " + InputPrompt::glyph(ACTION_CANCEL, device, kind) + " or " +
                InputPrompt::glyph(ACTION_ACCEPT, device, kind) + " to close";
    return format("KELVARINE\n"
                  "\n"
                  "Kelvarine engine %s, built on SDL2 and OpenGL\n"
                  "All art is procedural shaders made in that engine\n"
                  "\n"
                  "ARIS \xe2\x80\x94 engineer, keeper of the planet's core\n"
                  "SLATE \xe2\x80\x94 navigator, reader of the cold\n"
                  "\n"
                  "\"Every dark has an edge.\"\n"
                  "\n"
                  "%s",
                  Os::version(), close.c_str());
}

// ---- entering -------------------------------------------------------------------------------

void MainMenu::ready() {
    Services* s = Services::get();
    // Without services the save stays null and the menu still opens; code that reads _save has to
    // test it first.
    _save = s ? &s->save() : nullptr;
    MenuStyle::set_background();

    // Ambient music of the stage played last.
    if (s && _save) {
        // A save without this entry counts as level 0, and a negative value is raised to 0 before
        // the stage is looked up.
        int last = json_read::int_saturating_or(json_read::member(_save->data, "last_level"), 0);
        s->music().play_ambient(SectorDefs::stage_of(std::max(0, last)));
    }

    // The text moves into the member so that a rebuild can show it again. A moved-from string has
    // no promised content, so the clear() makes sure the next visit does not find the notice once
    // more.
    _notice = std::move(MainMenuHandover::notice);
    MainMenuHandover::notice.clear();
    // A notice handed over by another screen wins; the warning about a second running copy only
    // fills an empty place.
    if (_notice.empty() && _save && _save->another_copy_running())
        _notice = ChronoSaveManager::ANOTHER_COPY_NOTICE;

    const bool headless = !App::instance() || App::instance()->headless();
    // A notice is for now: the film would take the player away before it is read.
    const bool film = film_due(film_played, headless) && _notice.empty();
    // With the film due, the menu is built without its fade, as the screen is about to change. If
    // that change fails, the fade is started at the end of ready() instead.
    _build(!film);
    _settings = SettingsPanel::in_layer(add(SettingsPanel::make_layer(SettingsPanel::Where::MAIN_MENU)));

    // The film opens every run: afterwards it returns here when the player has seen it
    // before, and leads straight into the campaign on the very first start.
    if (film) {
        // Set before the attempt, so it also holds when the film's screen cannot be opened.
        film_played = true;
        bool seen = _save && json_read::truthy_or(json_read::member(_save->data, "seen_intro"), false);
        IntroHandover::return_to_menu = seen;
        if (tree()->change_screen(INTRO_PATH)) {
            // From here on a resize no longer rebuilds the menu and the buttons can no longer
            // leave it.
            _leaving = true;
            return;
        }
        log_warning(format("MainMenu: %s is not available; showing the menu", INTRO_PATH));
    }
    if (film) _fade_in();
}

void MainMenu::_build(bool animate) {
    // Noted before the old content goes, because the overlays are children of it and have to be
    // opened anew afterwards.
    const bool had_credits = _credits != nullptr, had_reset = _reset != nullptr;
    if (_content) {
        // The returned ownership is dropped, so the old controls end here. Pointers such as _title
        // and _start are stale until _dress() fills them again; nothing in between may use them.
        remove_child(_content);
        _content = nullptr;
    }
    // open_reset() and open_credits() return at once while their pointer is set, so without this
    // line neither overlay would come back after a rebuild.
    _credits = _reset = nullptr;
    _row.clear();
    _quit = nullptr;
    _k = MenuStyle::scale_for(tree()->viewport_size());

    _content = make<Control>("MenuContent");
    _content->set_preset(Preset::FULL_RECT);
    _content->set_mouse_filter(MouseFilter::IGNORE);
    move_child(_content, 0);  // under the high-score overlay, if one is open
    _content->add(std::make_unique<ButtonLegend>(ButtonLegend::menu_entries(), _k));

    // The order matters. _dress() finds the credits button that the later builders copy,
    // _build_row() assigns _row before _build_mode_row() appends to it, and _build_quit() looks
    // for the ModeRow made just before.
    _dress();
    _build_row();
    _build_mode_row();
    _build_badge();
    _build_reset();
    _build_quit();
    _build_studio_credit();
    _build_notice();
    // Replaces the layout's text only when there is a save to read; otherwise the button keeps the
    // text it was loaded with.
    if (_start && _save) _start->set_text(start_text(*_save));

    if (had_reset) open_reset();
    if (had_credits) {
        open_credits();
        if (_credits) _credits->set_opacity(1.0f);
    }
    if (animate) _fade_in();
}

void MainMenu::_dress() {
    const float k = _k;
    const glm::vec2 view = tree()->viewport_size();

    // The nebula behind everything.
    auto* nebula = _content->add(SectorArt::nebula_rect());
    // Width over height, 1.78 for a 1920 x 1080 window. The max() avoids a division by zero when
    // the window has no height.
    nebula->set_shader_param("aspect", glm::vec2(view.x / std::max(1.0f, view.y), 1.0f));
    nebula->set_shader_param("warmth", 0.85f);

    // The player's planet in the bottom-right corner, over a wide blue glow.
    const glm::vec2 planet_at{view.x - 120.0f * k, view.y - 50.0f * k};
    auto glow = std::make_unique<Sprite2D>("PlanetGlow", SectorArt::glow_tex());
    glow->set_material(SectorArt::additive());
    glow->set_size(glm::vec2(1500.0f * k));
    glow->set_position(planet_at);
    glow->set_self_modulate({0.35f, 0.6f, 1.0f, 0.35f});
    _content->add(std::move(glow));
    auto planet = SectorArt::shader_sprite("shaders/planet", 350.0f * k,
                                           {{"frost", 0.18f}, {"light_dir", glm::vec2(-0.8f, -0.5f)}, {"spin_speed", 0.08f}});
    planet->set_name("Planet");
    planet->set_position(planet_at);
    if (_save && planet->material()) MenuStyle::apply_skin(*planet->material(), Rewards::skin(*_save));
    // It stands still and turns by about a pixel in a twentieth of a second: a third of its
    // rows redrawn per frame look the same at a third of the cost.
    if (planet->material()) planet->material()->set_cache_bands(PLANET_BANDS);
    _content->add(std::move(planet));

    // A warm glow behind the title.
    auto warm = std::make_unique<Sprite2D>("TitleGlow", SectorArt::glow_tex());
    warm->set_material(SectorArt::additive());
    warm->set_size({940.0f * k, 300.0f * k});
    warm->set_position({view.x * 0.5f, 170.0f * k});
    warm->set_self_modulate({1.0f, 0.55f, 0.2f, 0.28f});
    _content->add(std::move(warm));

    // The prepared layout: title, subtitle, start and credits buttons, version.
    std::unique_ptr<Node> layout = SceneLoader::load(LAYOUT);
    // An empty control stands in when the layout cannot be loaded. The four searches below then
    // find nothing and the controls are created in code, so the menu still works.
    if (!layout) layout = std::make_unique<Control>("MainMenuLayout");
    Node* root = _content->add_child(std::move(layout));
    // The layout is added after the nebula and draws over it, so its own backdrop would hide the
    // nebula and the planet.
    if (auto* backdrop = dynamic_cast<CanvasItem*>(root->find_node("Backdrop"))) backdrop->hide();

    _title = root->find<Label>("TitleLabel");
    _subtitle = root->find<Label>("SubtitleLabel");
    _start = root->find<Button>("StartButton");
    _credits_button = root->find<Button>("CreditsButton");
    if (!_title) _title = root->add(std::make_unique<Label>("TitleLabel", "KELVARINE"));
    if (!_subtitle) _subtitle = root->add(std::make_unique<Label>("SubtitleLabel", ""));
    if (!_start) _start = root->add(std::make_unique<Button>("StartButton", "PLAY"));
    if (!_credits_button) _credits_button = root->add(std::make_unique<Button>("CreditsButton", "CREDITS"));

    _title->set_font(MenuStyle::font(1.2f, 8, k));
    // The size comes from the layout and is scaled in place. That works across resizes because
    // each build loads a new layout, so the factor is not applied on top of an earlier one.
    _title->set_font_size(MenuStyle::font_px(float(_title->font_size()), k));
    _title->set_align(TextAlign::CENTER);
    _title->set_anchors(0.0f, 0.0f, 1.0f, 0.0f);
    // process() moves the title around the same 120 units, and the subtitle around its 218, so a
    // change of either height has to be made in both places.
    _title->set_offsets(0.0f, 120.0f * k, 0.0f, 120.0f * k);
    _subtitle->set_font(MenuStyle::font(0.4f, 1, k));
    _subtitle->set_font_size(MenuStyle::font_px(float(_subtitle->font_size()), k));
    _subtitle->set_align(TextAlign::CENTER);
    _subtitle->set_anchors(0.0f, 0.0f, 1.0f, 0.0f);
    _subtitle->set_offsets(0.0f, 218.0f * k, 0.0f, 218.0f * k);

    dress_layout_button(*_start, k, 0.22f);
    _start->set_focus_default(true);  // the first key or pad press lands here
    centre_x(*_start, 286.0f * k);
    _start->pressed.connect(this, [this] { start_campaign(); });
    // Must come before the copies are made: _copy_credits_button() takes over the styles and
    // minimum size as they are and relies on them being scaled already.
    dress_layout_button(*_credits_button, k, 0.1f);
    _credits_button->pressed.connect(this, [this] { open_credits(); });

    // The version line is optional: unlike the four controls above it is not created when the
    // layout has none.
    if (auto* version = root->find<Label>("VersionLabel")) {
        version->set_text(version_text());
        version->set_font(MenuStyle::font(0.3f, 1, k));
        version->set_font_size(MenuStyle::font_px(float(version->font_size()), k));
        version->set_position({20.0f * k, 16.0f * k});
    }
}

// Makes a new button that looks like the credits button. Styles and minimum size are taken over
// already scaled, while font_size is given in layout units and scaled here. The caller owns the
// result until it adds it to a parent.
std::unique_ptr<Button> MainMenu::_copy_credits_button(const std::string& name, const std::string& text,
                                                       float font_size) {
    auto b = std::make_unique<Button>(name, text);
    const Button& from = *_credits_button;
    auto dup = [&](ButtonState s) -> StyleRef {
        const StyleBox* st = from.style(s);
        // The style is duplicated so that a later change to one button does not reach the others;
        // a state without a style stays without one.
        return st ? st->duplicate() : nullptr;
    };
    b->set_styles(dup(ButtonState::NORMAL), dup(ButtonState::HOVER), dup(ButtonState::PRESSED));
    b->set_focus_style(MenuStyle::focus_ring(_k, SectorArt::DUST, 16.0f * _k));
    b->set_font(MenuStyle::font(0.6f, 3, _k));
    b->set_font_size(MenuStyle::font_px(font_size, _k));
    for (ButtonState s : {ButtonState::NORMAL, ButtonState::HOVER, ButtonState::PRESSED, ButtonState::DISABLED})
        b->set_font_color(s, from.font_color(s));
    b->set_custom_minimum_size(from.custom_minimum_size());
    b->set_focus_mode(FocusMode::ALL);
    return b;
}

void MainMenu::_build_row() {
    const float k = _k;
    // The gap is rounded to whole pixels: at k = 0.75, 14 units are 10.5 and become 11.
    auto* row = _content->make<HBox>("MenuRow", int(std::lround(14.0f * k)));
    row->set_mouse_filter(MouseFilter::IGNORE);
    centre_x(*row, 410.0f * k);

    auto* levels = row->add(_copy_credits_button("LevelsButton", "LEVELS", 23));
    levels->pressed.connect(this, [this] { open_levels(); });
    auto* scores = row->add(_copy_credits_button("HighScoresButton", "HIGH SCORES", 23));
    for (ButtonState s : {ButtonState::NORMAL, ButtonState::HOVER, ButtonState::PRESSED})
        scores->set_font_color(s, s == ButtonState::NORMAL ? SectorArt::DUST : SectorArt::DUST.lightened(0.35f));
    scores->pressed.connect(this, [this] { open_high_scores(); });
    auto* how = row->add(_copy_credits_button("HowToPlayButton", "HOW TO PLAY", 23));
    how->pressed.connect(this, [this] { open_how_to_play(); });

    // The layout's credits button closes the row.
    std::unique_ptr<Node> credits = _credits_button->parent()->remove_child(_credits_button);
    row->add_child(std::move(credits));
    // Brings the moved button to the size of its neighbours and clears the anchors it had in the
    // layout, since the row now places it.
    _credits_button->set_font_size(MenuStyle::font_px(23, k));
    _credits_button->set_anchors(0, 0, 0, 0);
    // The order here is the order in which _fade_in() brings the buttons up. This assigns the list
    // afresh, so the second row must be appended afterwards.
    _row = {levels, scores, how, _credits_button};
}

// Below the row: the way into the 3D surface slice, and the settings.
void MainMenu::_build_mode_row() {
    const float k = _k;
    auto* row = _content->make<HBox>("ModeRow", int(std::lround(14.0f * k)));
    row->set_mouse_filter(MouseFilter::IGNORE);
    centre_x(*row, 486.0f * k);

    auto* surface = row->add(_copy_credits_button("OverworldButton", "SURFACE EXPEDITION", 20));
    for (ButtonState s : {ButtonState::NORMAL, ButtonState::HOVER, ButtonState::PRESSED})
        surface->set_font_color(s, s == ButtonState::NORMAL ? SectorArt::ICE : SectorArt::ICE.lightened(0.35f));
    surface->pressed.connect(this, [this] { start_overworld(); });
    auto* settings = row->add(_copy_credits_button("SettingsButton", "SETTINGS", 20));
    settings->pressed.connect(this, [this] { open_settings(); });
    _row.push_back(surface);
    _row.push_back(settings);
}

void MainMenu::_build_badge() {
    const float k = _k;
    auto* badge = _content->make<VBox>("RewardsBadge", int(std::lround(4.0f * k)));
    badge->set_mouse_filter(MouseFilter::IGNORE);
    // Pinned to the top-right corner with a margin of 24 units. It grows to the left and
    // downwards, so a longer number or the extra line does not run out of the window.
    badge->set_anchors(1.0f, 0.0f, 1.0f, 0.0f);
    badge->set_offsets(-24.0f * k, 18.0f * k, -24.0f * k, 18.0f * k);
    badge->set_grow(GrowDirection::BEGIN, GrowDirection::END);

    auto* line = badge->make<HBox>("StardustRow", int(std::lround(8.0f * k)));
    line->set_alignment(BoxAlign::END);
    line->set_mouse_filter(MouseFilter::IGNORE);
    line->add(SectorArt::dust_icon(std::round(30.0f * k)));
    line->add(MenuStyle::label("StardustLabel", format("%d STARDUST", _save ? Rewards::dust(*_save) : 0), 24,
                               SectorArt::DUST, k, 0.6f, 2));

    // Besides a ready reward this asks for at least one star, so a player who has not won a level
    // yet does not see the line.
    const bool daily = _save && Rewards::daily_ready(*_save) && _save->total_stars() > 0;
    if (daily) {
        auto* warm = badge->add(MenuStyle::label(
            "DailyLine", format("DAILY WARMTH: +%d ON YOUR FIRST WIN TODAY", Rewards::daily_preview(*_save)), 17,
            SectorArt::GREEN, k, 0.5f, 1));
        warm->set_align(TextAlign::RIGHT);
        auto tw = tree()->create_tween(warm);
        tw->set_loops(0);
        // The two halves run from 1 to 0.55 and back in a second each, ending where they began, so
        // a repeat shows no jump.
        tw->tween_method<float>([warm](float a) { warm->set_opacity(a); }, 1.0f, 0.55f, 1.0).set_trans(Trans::SINE);
        tw->tween_method<float>([warm](float a) { warm->set_opacity(a); }, 0.55f, 1.0f, 1.0).set_trans(Trans::SINE);
    }
}

void MainMenu::_build_reset() {
    const float k = _k;
    // This is only the button in the bottom-left corner; the member _reset points to the
    // confirmation overlay that it opens.
    auto* reset = _content->add(_copy_credits_button("ResetButton", "RESET PROGRESS", 20));
    reset->set_opacity(0.75f);
    reset->set_anchors(0.0f, 1.0f, 0.0f, 1.0f);
    reset->set_offsets(24.0f * k, -24.0f * k, 24.0f * k, -24.0f * k);
    reset->set_grow(GrowDirection::END, GrowDirection::BEGIN);
    reset->pressed.connect(this, [this] { open_reset(); });
}

void MainMenu::_build_quit() {
    // Closing the second row, above the studio credit: the last stop of a menu read top to bottom.
    if (!quit_button) return;
    const float k = _k;
    auto* row = _content->get_child_named("ModeRow");
    // Joins the second row when that exists. Otherwise it goes straight into the content and is
    // centred at about the row's height below.
    _quit = (row ? row : _content)->add(_copy_credits_button("QuitButton", "QUIT", 20));
    // Narrower than the button it was copied from, but the height is kept, and with it the minimum
    // touch size.
    _quit->set_custom_minimum_size({std::round(150.0f * k), _quit->custom_minimum_size().y});
    if (!row) centre_x(*_quit, 488.0f * k);
    _quit->pressed.connect(this, [this] { quit(); });
}

void MainMenu::_build_studio_credit() {
    const float k = _k;
    auto* pic = _content->add(std::make_unique<TextureRect>("StudioCredit", Texture::load(STUDIO_PICTURE)));
    pic->set_stretch_mode(StretchMode::KEEP_ASPECT_CENTERED);
    pic->set_expand(true);
    pic->set_mouse_filter(MouseFilter::IGNORE);
    pic->set_anchors(0.5f, 1.0f, 0.5f, 1.0f);
    // A box 270 units wide and 146 high, ending 8 units above the bottom edge; the picture is
    // fitted into it without distortion.
    pic->set_offsets(-135.0f * k, -154.0f * k, 135.0f * k, -8.0f * k);
}

void MainMenu::_build_notice() {
    if (_notice.empty()) return;
    const float k = _k;
    auto* label = _content->add(MenuStyle::label("NoticeLabel", _notice, 18, SectorArt::PINK, k, 0.6f, 2));
    // Over the title, between the version line and the stardust badge.
    label->set_autowrap(true);
    label->set_align(TextAlign::CENTER);
    label->set_mouse_filter(MouseFilter::IGNORE);
    label->set_anchors(0.5f, 0.0f, 0.5f, 0.0f);
    // 560 units wide around the middle. Top and bottom offsets are equal, so the height comes from
    // the wrapped text.
    label->set_offsets(-280.0f * k, 14.0f * k, 280.0f * k, 14.0f * k);
}

void MainMenu::_fade_in() {
    SceneTree* t = tree();
    // fade() takes the present opacity as its start, so the controls are set to 0 before their
    // fades are created.
    for (Control* c : {static_cast<Control*>(_title), static_cast<Control*>(_subtitle), static_cast<Control*>(_start)})
        c->set_opacity(0.0f);
    for (Button* b : _row) b->set_opacity(0.0f);
    // A resize rebuilds these controls mid-fade: their fades go with them.
    fade(t, _title, 1.0f, 1.0);
    fade(t, _subtitle, 1.0f, 0.8, 0.4);
    fade(t, _start, 1.0f, 0.4, 0.9);
    // The buttons follow one another by a tenth of a second. With the six of both rows the first
    // starts at 1.1 s, the last at 1.6 s, and the quit button at 1.7 s.
    for (size_t i = 0; i < _row.size(); ++i) fade(t, _row[i], 1.0f, 0.4, 1.1 + 0.1 * double(i));
    if (_quit) {
        _quit->set_opacity(0.0f);
        fade(t, _quit, 1.0f, 0.4, 1.1 + 0.1 * double(_row.size()));
    }
}

// ---- every frame ----------------------------------------------------------------------------

void MainMenu::process(double dt) {
    _clock += dt;
    const float t = float(_clock);
    // Positions are worked out from the clock rather than added up, so nothing drifts, and _k is
    // applied last so the motion fits after a resize. The title moves between 117 and 123 units,
    // the subtitle between 216 and 220.
    if (_title) _title->set_position({0.0f, (120.0f + 3.0f * std::sin(0.8f * t)) * _k});
    if (_subtitle) _subtitle->set_position({0.0f, (218.0f + 2.0f * std::sin(0.6f * t + 1.0f)) * _k});
    if (_start) {
        // Brightness swings between 0.70 and 1.00, one round taking about 4.2 seconds. Green and
        // blue are held lower than red, which keeps the tint warm.
        float p = 0.85f + 0.15f * std::sin(1.5f * t);
        _start->set_modulate({p, 0.9f * p, 0.65f * p, 1.0f});
    }
}

// ---- the buttons ----------------------------------------------------------------------------

void MainMenu::_leave_to(const std::string& path) {
    if (_leaving) return;
    // The flag is set only when the change was accepted, so a screen that cannot be opened leaves
    // the menu usable.
    if (tree()->change_screen(path)) _leaving = true;
    else log_warning(format("MainMenu: %s is not available", path.c_str()));
}

void MainMenu::_fade_out_to(const std::string& path) {
    // The stored fade also serves as the mark that one is running, so a second press during the
    // 0.8 seconds starts nothing.
    if (_leaving || _leave_fade) return;
    // Fades the menu itself and not _content, so a resize on the way out does not end it.
    _leave_fade = fade(tree(), this, 0.0f, 0.8, 0.0, EaseType::IN);
    _leave_fade->tween_callback([this, path] {
        if (path == CAMPAIGN_PATH) SectorGameHandover::requested_level = -1;  // the campaign screen picks its own level
        _leave_to(path);
        // The change failed, so the menu is made visible again and the fade forgotten; otherwise
        // the player would face an empty screen and later presses would be ignored.
        if (!_leaving) {
            set_opacity(1.0f);
            _leave_fade.reset();
        }
    });
}

void MainMenu::start_campaign() { _fade_out_to(CAMPAIGN_PATH); }

void MainMenu::start_overworld() { _fade_out_to(OVERWORLD_PATH); }

void MainMenu::open_settings() {
    if (_settings && !_settings->is_open()) _settings->open();
}

bool MainMenu::settings_open() const { return _settings && _settings->is_open(); }

void MainMenu::open_levels() { _leave_to(LEVELS_PATH); }

void MainMenu::open_high_scores() {
    // The overlay is a child of the menu, not of _content, so it outlives a rebuild; it is found
    // by name because no pointer to it is kept.
    if (get_child_named(HighScores::NAME)) return;
    add(std::make_unique<HighScores>());
}

void MainMenu::open_how_to_play() {
    // Set before leaving so the film comes back here, also for a player whose save does not yet
    // say the film was seen.
    IntroHandover::return_to_menu = true;
    _leave_to(INTRO_PATH);
}

void MainMenu::open_credits() {
    if (_credits) return;
    const float k = _k;
    auto* layer = _content->add(std::make_unique<ColorRect>("CreditsOverlay", Color{0.01f, 0.0f, 0.04f, 0.96f}));
    layer->set_preset(Preset::FULL_RECT);
    layer->set_mouse_filter(MouseFilter::STOP);
    layer->set_focus_scope(true);  // nothing under it takes keys; accept or cancel close it
    layer->set_opacity(0.0f);
    layer->gui_event.connect(this, [this](InputEvent& ev, glm::vec2) {
        // Wheel steps arrive as mouse button events too; leaving them out keeps a scroll from
        // closing the credits.
        const bool wheel = ev.button == MouseButton::WHEEL_UP || ev.button == MouseButton::WHEEL_DOWN;
        if ((ev.type == InputType::MOUSE_BUTTON && ev.pressed && !wheel) || ev.is_touch_press()) {
            ev.handled = true;
            close_credits();
        }
    });
    auto* pic = layer->add(std::make_unique<TextureRect>("CreditsPicture", Texture::load(STUDIO_PICTURE)));
    pic->set_stretch_mode(StretchMode::KEEP_ASPECT_CENTERED);
    pic->set_expand(true);
    pic->set_mouse_filter(MouseFilter::IGNORE);
    pic->set_anchors(0.5f, 0.0f, 0.5f, 0.0f);
    pic->set_offsets(-135.0f * k, 18.0f * k, 135.0f * k, 194.0f * k);

    auto* txt = layer->add(MenuStyle::label("CreditsText", credits_text(InputPrompt::device(), Input::get().last_pad_kind()),
                                            26, CREDITS_INK, k, 0.25f, 1));
    // The closing line names the device in hand, again when the player picks up another.
    Input::get().device_changed.connect(txt, [txt] {
        txt->set_text(credits_text(InputPrompt::device(), Input::get().last_pad_kind()));
    });
    txt->set_autowrap(true);
    txt->set_align(TextAlign::CENTER);
    txt->set_line_spacing(std::round(2.0f * k));
    txt->set_anchors(0.0f, 0.0f, 1.0f, 1.0f);
    // The text begins at 214 units, 20 below the lower edge of the picture at 194.
    txt->set_offsets(40.0f * k, 214.0f * k, -40.0f * k, -16.0f * k);
    _credits = layer;
    fade(tree(), layer, 1.0f, 0.5);
}

void MainMenu::close_credits() {
    if (!_credits) return;
    // The call can come from the layer's own event handler, so the layer is queued for freeing
    // rather than removed on the spot. The pointer is cleared at once, so the menu counts the
    // credits as closed.
    _credits->queue_free();
    _credits = nullptr;
}

void MainMenu::open_reset() {
    if (_reset) return;
    const float k = _k;
    auto* dim = _content->add(std::make_unique<ColorRect>("ResetConfirm", Color{0.01f, 0.0f, 0.04f, 0.8f}));
    dim->set_preset(Preset::FULL_RECT);
    dim->set_mouse_filter(MouseFilter::STOP);
    dim->set_focus_scope(true);
    auto* center = dim->make<Center>("ResetCenter");
    center->set_preset(Preset::FULL_RECT);
    center->set_mouse_filter(MouseFilter::IGNORE);
    // The border keeps at least one pixel: at k = 0.2 its 2 units would round to 0.
    auto card_style = SectorArt::box(Color{0.06f, 0.02f, 0.07f, 0.97f}, SectorArt::PINK, std::max(1, int(std::lround(2 * k))),
                                     SectorArt::PINK.with_alpha(0.35f), int(std::lround(22 * k)), int(std::lround(18 * k)));
    card_style->set_content_margins(std::round(40 * k), std::round(30 * k));
    auto* card = center->make<PanelContainer>("ResetCard", card_style);
    auto* col = card->make<VBox>("ResetColumn", int(std::lround(26 * k)));
    col->set_mouse_filter(MouseFilter::IGNORE);
    auto* msg = col->add(MenuStyle::label("ResetText", "RESET LEVEL PROGRESS?\nStars and levels reset. High scores stay.",
                                          24, Color{1.0f, 0.9f, 0.95f}, k, 0.5f, 1));
    msg->set_align(TextAlign::CENTER);
    msg->set_line_spacing(std::round(8 * k));
    auto* buttons = col->make<HBox>("ResetButtons", int(std::lround(18 * k)));
    buttons->set_alignment(BoxAlign::CENTER);
    buttons->set_mouse_filter(MouseFilter::IGNORE);
    auto* yes = buttons->add(_copy_credits_button("ResetYesButton", "YES, RESET", 22));
    for (ButtonState s : {ButtonState::NORMAL, ButtonState::HOVER, ButtonState::PRESSED})
        yes->set_font_color(s, s == ButtonState::NORMAL ? SectorArt::PINK : SectorArt::PINK.lightened(0.35f));
    yes->pressed.connect(this, [this] { confirm_reset(); });
    auto* no = buttons->add(_copy_credits_button("ResetCancelButton", "CANCEL", 22));
    for (ButtonState s : {ButtonState::NORMAL, ButtonState::HOVER, ButtonState::PRESSED})
        no->set_font_color(s, s == ButtonState::NORMAL ? SectorArt::AMBER : SectorArt::AMBER.lightened(0.35f));
    no->pressed.connect(this, [this] { close_reset(); });
    // Cancel holds the focus when the question opens, so an accept press made by habit does not
    // wipe the progress.
    no->set_focus_default(true);
    _reset = dim;
    no->grab_focus();
}

void MainMenu::confirm_reset() {
    // Acts only while the question is open. The start button's text is read anew after the reset
    // because it depends on the stars, and the question closes even when there is no save.
    if (!_reset) return;
    if (_save) {
        _save->reset_progress();
        if (_start) _start->set_text(start_text(*_save));
    }
    close_reset();
}

void MainMenu::close_reset() {
    if (!_reset) return;
    _reset->queue_free();
    _reset = nullptr;
}

void MainMenu::quit() {
    // Every change of the save was written when it happened, so nothing is left to store.
    if (!_leaving) tree()->quit(0);
}

// ---- back and cancel ------------------------------------------------------------------------

void MainMenu::_handle_back() {
    // One press undoes one step: high scores first, then the reset question, then the credits, and
    // only with none of these open does it end the game.
    if (get_child_named(HighScores::NAME)) return;  // the overlay closes itself
    if (_reset) close_reset();
    else if (_credits) close_credits();
    else tree()->quit(0);
}

void MainMenu::unhandled_input(InputEvent& event) {
    if (event.type == InputType::BACK) {
        // Only the press counts; acting on the release as well would take two steps for one push
        // of the button.
        if (!event.pressed) return;
        event.handled = true;
        _handle_back();
        return;
    }
    // Accept and cancel are taken here only while the credits are open; otherwise the event stays
    // unhandled.
    if ((event.is_action_pressed(ACTION_CANCEL) || event.is_action_pressed(ACTION_ACCEPT)) && _credits) {
        event.handled = true;
        close_credits();
    }
}

void MainMenu::notification(Notification what) {
    Control::notification(what);
    // A resize before ready() finds no menu to rebuild, and one after leaving would build controls
    // for a screen that is going away.
    if (what != Notification::WINDOW_RESIZED || !is_ready() || _leaving) return;
    // Rebuilt without the fade, so the controls appear at once instead of blinking out during a
    // resize.
    _build(false);
}

} // namespace kel::game
