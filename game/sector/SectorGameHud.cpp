// The heads-up display: the heat clock with its halo, the heat bar and star
// meter, fuel pips, the sector label and jewel counter, hint lines, barks,
// toasts, the level card, the pause card, and the overlay, card, label and
// button builders the results panel shares. Built once on entry (overlay
// layer 10); per level and attempt only texts, visibility and gauges change.
#include "game/sector/SectorGame.h"

#include "engine/core/Ease.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/platform/Os.h"
#include "game/art/SectorArt.h"
#include "game/sector/SectorGameWidgets.h"
#include "game/services/Services.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kel::game {

using namespace sector_ui;

namespace {

const Color NEAR_WHITE{0.96f, 0.95f, 0.93f, 1.0f};
const Color WARM_TEXT{1.0f, 0.93f, 0.82f, 1.0f};
const Color LABEL_OUTLINE{0.02f, 0.01f, 0.05f, 0.9f};
const Color DIM{0.01f, 0.0f, 0.04f, 0.66f};
const Color FINALE_PINK{1.0f, 0.45f, 0.7f, 1.0f};

// HUD px (the HUD layer is zoomed to the window by its scale).
constexpr float FUEL_RIGHT = 20.0f + 5 * 44.0f;  // right edge of the fuel gauge, pops included
constexpr float BARK_BOTTOM = 26.0f;             // bark panel above the window's lower edge
constexpr float BARK_LINE_MAX = 960.0f;          // longest bark line before it wraps
constexpr float EDGE = 18.0f;                    // the HUD's margin to the window's sides
constexpr float CLOCK_TOP = 8.0f;                // the clock's digits some 14 px under the top edge

// The key must match exactly, capitals included; any other speaker, an empty one too, gets the ice
// colour. _say uses the result for both the badge and the name.
Color speaker_color(const std::string& key) {
    if (key == "ARIS") return {1.0f, 0.62f, 0.27f, 1.0f};
    if (key == "SLATE") return {0.6f, 0.78f, 1.0f, 1.0f};
    return SectorArt::ICE;
}

// A line centred across the window with its top `y` pixels below the anchor
// row (0 = top edge, 0.5 = middle).
void place_line(Control* c, float anchor_y, float y) {
    // Top and bottom share one anchor and one offset, so the line has no height of its own and
    // hangs from `y`. Code that moves such a line later must set both offsets together, as the
    // toast does.
    c->set_anchors(0.0f, anchor_y, 1.0f, anchor_y);
    c->set_offsets(0.0f, y, 0.0f, y);
}





} // namespace

// ---- builders -------------------------------------------------------------------------------

Label* SectorGame::_label(Node* parent, const std::string& name, const std::string& text, int size, Color color) {
    // The size also picks the weight: from 40 px up the label takes the heavier heading font. The
    // outline is a tenth of the size but at least 2 px, so 78 gets 7 and 18 gets 2. Ignoring the
    // mouse lets presses pass through the text.
    auto* l = parent->make<Label>(name, text);
    l->set_font(SectorArt::heading_font(size >= 40 ? 0.9f : 0.55f, size >= 40 ? 2 : 1));
    l->set_font_size(size);
    l->set_color(color);
    l->set_outline(std::max(2, size / 10), LABEL_OUTLINE);
    l->set_shadow(Color(0.0f, 0.0f, 0.0f, 0.45f), {2.0f, 3.0f});
    l->set_align(TextAlign::CENTER);
    l->set_mouse_filter(MouseFilter::IGNORE);
    return l;
}

// The font size also decides the shape: exactly 32 gives the wide 460 x 100 card button, any other
// size a 100 x 100 square. A caller that wants something else, like the pause button, sets its own
// minimum size afterwards.
Button* SectorGame::_button(Node* parent, const std::string& name, const std::string& text, int font_size) {
    auto* b = parent->make<Button>(name, text);
    b->set_font(SectorArt::heading_font(0.9f, 2));
    b->set_font_size(font_size);
    b->set_font_color(WARM_TEXT);
    b->set_text_outline(2, LABEL_OUTLINE);
    const Color bg(0.07f, 0.04f, 0.13f, 0.94f);
    b->set_styles(SectorArt::box(bg, SectorArt::AMBER.with_alpha(0.8f), 3, SectorArt::AMBER.with_alpha(0.18f), 10, 18),
                  SectorArt::box(Color(0.14f, 0.08f, 0.2f, 0.96f), SectorArt::AMBER, 3,
                                 SectorArt::AMBER.with_alpha(0.35f), 14, 18),
                  SectorArt::box(Color(0.04f, 0.02f, 0.08f, 0.96f), SectorArt::AMBER.darkened(0.2f), 3,
                                 SectorArt::AMBER.with_alpha(0.12f), 6, 18));
    b->set_focus_style(SectorArt::focus_ring(SectorArt::DUST, 4.0f, 18.0f, 6.0f));
    b->set_press_feedback(0.94f, 0.06, 0.14);
    b->set_custom_minimum_size(font_size == 32 ? glm::vec2(460.0f, 100.0f) : glm::vec2(100.0f, 100.0f));
    return b;
}

// Starts hidden; _show_card brings it up. It fills the window and stops the mouse, so presses
// beside the card do not reach what lies under it.
Control* SectorGame::_overlay(const std::string& name) {
    auto* o = _w->hud->make<ColorRect>(name, DIM);
    o->set_preset(Preset::FULL_RECT);
    o->set_mouse_filter(MouseFilter::STOP);
    o->set_focus_scope(true);  // keys and pads stay on the card while it is up
    o->hide();
    return o;
}

// Returns the inner list that buttons and labels go into, not the panel; a caller that needs the
// panel takes the list's parent. _cover_under_card relies on this structure: the panel sits
// directly in its overlay, has a flat style, and its 0.96 background passes the 0.95 opacity test
// there.
VBox* SectorGame::_card(Control* overlay, const std::string& name) {
    auto* card = overlay->make<PanelContainer>(
        name, SectorArt::box(Color(0.035f, 0.02f, 0.07f, 0.96f), SectorArt::AMBER.with_alpha(0.55f), 2,
                             Color(0.0f, 0.0f, 0.0f, 0.55f), 24, 26));
    // Room inside the border, so a title's outline never touches it.
    if (auto* style = dynamic_cast<StyleBoxFlat*>(card->style())) style->set_content_margins(34.0f, 26.0f);
    card->set_preset(Preset::CENTER);
    // Growing both ways keeps the card centred as its contents widen it, and the centred pivot
    // makes _fit_cards shrink it about its middle.
    card->set_grow(GrowDirection::BOTH, GrowDirection::BOTH);
    card->set_pivot_centered(true);
    card->set_mouse_filter(MouseFilter::STOP);
    auto* list = card->make<VBox>(name + "List", 16);
    list->set_alignment(BoxAlign::CENTER);
    list->set_mouse_filter(MouseFilter::IGNORE);
    return list;
}

// The fade and the scale run side by side. The scale tween does not touch the card: it writes
// card_anim, and _fit_cards multiplies that by the window fit, so the pop and the shrinking on
// small windows do not overwrite each other. _update_hud repeats the fit each frame while a card
// is up.
void SectorGame::_show_card(Control* overlay, Control* card) {
    Widgets& w = *_w;
    overlay->show();
    overlay->set_opacity(0.0f);
    // A tween left from an earlier card would go on writing the shared card_anim and disturb this
    // one.
    if (w.card_tw) w.card_tw->kill();
    w.open_card = card;
    w.card_anim = 0.88;
    w.card_tw = tree()->create_tween(this);
    w.card_tw->set_parallel(true);
    w.card_tw->tween_method<float>([overlay](float a) { overlay->set_opacity(a); }, 0.0f, 1.0f, 0.18);
    // The BACK curve overshoots, so the card swells slightly past its fitted size before it
    // settles at 1.0.
    w.card_tw->tween_method<double>([this](double s) { _w->card_anim = s; }, 0.88, 1.0, 0.3)
        .set_trans(Trans::BACK)
        .set_ease(EaseType::OUT);
    // Applies the 0.88 start at once instead of leaving the card at its old scale until the next
    // HUD update.
    _fit_cards();
}

// Cards keep their design size where the window allows and shrink to fit
// smaller windows, so every button stays on screen.
void SectorGame::_fit_cards() {
    Widgets& w = *_w;
    const glm::vec2 vp = w.hud->canvas_size();
    for (Control* card : {w.pause_card, w.win_card}) {
        if (!card) continue;
        // The larger of the two counts, so a card whose size lags behind its contents is still
        // measured in full.
        const glm::vec2 sz = glm::max(card->size(), card->minimum_size());
        float fit = 1.0f;
        // Takes the tighter of 94 % of the width and 90 % of the height, and never enlarges. A 600
        // x 800 card in a 1280 x 720 window gets min(1, 2.0, 0.81) = 0.81. A card without a size
        // yet keeps 1.
        if (sz.x > 0.0f && sz.y > 0.0f) fit = std::min({1.0f, vp.x * 0.94f / sz.x, vp.y * 0.9f / sz.y});
        // card_anim belongs to the card opened last; the other one is fitted without it.
        const float anim = card == w.open_card ? float(w.card_anim) : 1.0f;
        card->set_scale(fit * anim);
    }
}

// ---- building the HUD -----------------------------------------------------------------------

void SectorGame::_build_hud() {
    // Must run before any other HUD method here, since they use these widgets directly. Widgets
    // for passing messages start hidden, and the label texts that depend on the level start empty.
    Widgets& w = *_w;
    Node* hud = w.hud;

    auto* halo = hud->make<TextureRect>("ClockHalo", SectorArt::glow_tex());
    halo->set_material(SectorArt::additive());
    halo->set_expand(true);
    halo->set_anchors(0.5f, 0.0f, 0.5f, 0.0f);
    // 300 px wide and centred on y = 45, partly above the window, so the glow surrounds the
    // clock's digits.
    halo->set_offsets(-150.0f, -40.0f, 150.0f, 130.0f);
    halo->set_mouse_filter(MouseFilter::IGNORE);
    w.clock_halo = halo;
    w.clock = _label(hud, "Clock", "", 78, SectorArt::AMBER);
    place_line(w.clock, 0.0f, CLOCK_TOP);

    w.heat_bar = hud->make<Control>("HeatBar");
    w.heat_bar->set_anchors(0.5f, 0.0f, 0.5f, 0.0f);
    w.heat_bar->set_offsets(-180.0f, 88.0f, 180.0f, 102.0f);
    w.heat_bar->set_mouse_filter(MouseFilter::IGNORE);
    // The gauges are handed no values: each draw callback reads the run and the pop state when it
    // paints.
    w.heat_bar->on_draw = [this](Canvas& c) { _draw_heat_bar(c, _w->heat_bar); };
    w.star_meter = hud->make<Control>("StarMeter");
    w.star_meter->set_anchors(0.5f, 0.0f, 0.5f, 0.0f);
    // Begins 16 px right of the heat bar and shares its middle line at y = 95. The 84 px width is
    // three stars at the 28 px spacing of _draw_star_meter.
    w.star_meter->set_offsets(196.0f, 80.0f, 280.0f, 110.0f);
    w.star_meter->set_mouse_filter(MouseFilter::IGNORE);
    w.star_meter->on_draw = [this](Canvas& c) { _draw_star_meter(c, _w->star_meter); };

    w.sector_chip = hud->make<PanelContainer>(
        "SectorChip", SectorArt::box(Color(0.02f, 0.01f, 0.05f, 0.62f), SectorArt::ICE.with_alpha(0.25f), 1,
                                     Color(0, 0, 0, 0), 0, 14));
    w.sector_chip->set_position({18.0f, 16.0f});
    w.sector_chip->set_mouse_filter(MouseFilter::IGNORE);
    w.sector_label = _label(w.sector_chip, "SectorLabel", "", 22, SectorArt::ICE);
    w.jewel_label = _label(hud, "JewelLabel", "", 18, SectorArt::DUST);
    w.jewel_label->set_align(TextAlign::LEFT);
    w.jewel_label->set_position({26.0f, 66.0f});

    w.fuel_title = _label(hud, "FuelTitle", "FUEL", 18, SectorArt::GREEN);
    w.fuel_title->set_align(TextAlign::LEFT);
    w.fuel_title->set_anchors(0.0f, 1.0f, 0.0f, 1.0f);
    w.fuel_title->set_offsets(26.0f, -92.0f, 126.0f, -68.0f);
    w.fuel = hud->make<Control>("FuelPips");
    w.fuel->set_anchors(0.0f, 1.0f, 0.0f, 1.0f);
    // The right edge is the same sum as FUEL_RIGHT, which _place_bark uses to stay clear of the
    // gauge, and 44 is the pip spacing in _draw_fuel. Change them together.
    w.fuel->set_offsets(20.0f, -66.0f, 20.0f + 5 * 44.0f, -20.0f);
    w.fuel->set_mouse_filter(MouseFilter::IGNORE);
    w.fuel->on_draw = [this](Canvas& c) { _draw_fuel(c, _w->fuel); };

    w.hint = _label(hud, "Hint", "", 22, NEAR_WHITE);
    place_line(w.hint, 0.0f, 114.0f);
    w.hint_sub = _label(hud, "HintSub", "", 16, SectorArt::ICE.with_alpha(0.85f));
    place_line(w.hint_sub, 0.0f, 144.0f);
    w.forecast = _label(hud, "Forecast", "", 24, SectorArt::AMBER);
    // Shares the hint's row, so the two overlap if both are visible. The orbit label sits 4 px
    // lower and has the same limit.
    place_line(w.forecast, 0.0f, 114.0f);
    w.forecast->hide();
    w.tut = _label(hud, "TutLabel", "", 26, NEAR_WHITE);
    place_line(w.tut, 0.0f, 150.0f);
    w.tut->hide();
    w.orbit = _label(hud, "OrbitLabel", "", 44, SectorArt::ICE);
    place_line(w.orbit, 0.0f, 118.0f);
    w.orbit->hide();

    // Both lines live in one parent, so _play_intro fades and hides them together through its
    // opacity.
    w.intro = hud->make<Control>("Intro");
    w.intro->set_preset(Preset::FULL_RECT);
    w.intro->set_mouse_filter(MouseFilter::IGNORE);
    w.intro_number = _label(w.intro, "IntroNumber", "", 26, SectorArt::ICE);
    place_line(w.intro_number, 0.5f, -96.0f);
    w.intro_name = _label(w.intro, "IntroName", "", 64, SectorArt::AMBER);
    place_line(w.intro_name, 0.5f, -60.0f);
    w.intro->hide();

    w.toast = _label(hud, "Toast", "", 34, SectorArt::GREEN);
    // _toast_show and _tick_ui_timers repeat this -170 as the starting height; all three have to
    // agree.
    place_line(w.toast, 0.5f, -170.0f);
    w.toast->hide();
    w.cause = _label(hud, "Cause", "", 54, SectorArt::PINK);
    place_line(w.cause, 0.5f, -40.0f);
    // _show_cause scales the label, and the centred pivot keeps it in place while it shrinks.
    w.cause->set_pivot_centered(true);
    w.cause->hide();

    w.bark_panel = hud->make<PanelContainer>(
        "BarkPanel", SectorArt::box(Color(0.03f, 0.02f, 0.07f, 0.88f), Color(1, 1, 1, 0.12f), 1,
                                    Color(0, 0, 0, 0.4f), 14, 18));
    w.bark_panel->set_anchors(0.0f, 1.0f, 0.0f, 1.0f);
    // _place_bark gives left and right the same offset, so the panel spreads evenly from that
    // point. Vertically it grows upwards: a wrapped line raises the top edge and the lower edge
    // stays put.
    w.bark_panel->set_grow(GrowDirection::BOTH, GrowDirection::BEGIN);
    w.bark_panel->set_pivot_centered(true);
    w.bark_panel->set_mouse_filter(MouseFilter::IGNORE);
    auto* row = w.bark_panel->make<HBox>("BarkRow", 14);
    row->set_mouse_filter(MouseFilter::IGNORE);
    w.bark_badge = row->make<PanelContainer>("BarkBadge", SectorArt::box(SectorArt::AMBER, SectorArt::AMBER, 0));
    w.bark_badge->set_mouse_filter(MouseFilter::IGNORE);
    // Keeps the badge at its own height, centred, when a wrapped line makes the row taller.
    w.bark_badge->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    w.bark_badge_letter = _label(w.bark_badge, "BarkBadgeLetter", "A", 22, Color(0.05f, 0.03f, 0.08f, 1.0f));
    // The letter is dark on a bright badge, so the dark outline and shadow every label gets would
    // only smear it.
    w.bark_badge_letter->set_outline(0);
    w.bark_badge_letter->set_shadow(Color::transparent());
    w.bark_speaker = _label(row, "BarkSpeaker", "", 22, SectorArt::AMBER);
    w.bark_speaker->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    w.bark_line = _label(row, "BarkLine", "", 22, NEAR_WHITE);
    w.bark_line->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    w.bark_panel->hide();

    // One node paints both marks, the ghost first, so the off-screen marker lies on top where they
    // meet.
    w.marks = w.marks_layer->make<DrawNode>("HudMarks", [this](Canvas& c) {
        _draw_ghost(c);
        _draw_offscreen_marker(c);
    });

    w.pause_btn = _button(hud, "PauseBtn", "II", 34);
    // Replaces the 100 px square that _button gives to any font size other than 32.
    w.pause_btn->set_custom_minimum_size({88.0f, 88.0f});
    w.pause_btn->set_preset(Preset::TOP_RIGHT, 14.0f);
    w.pause_btn->set_size({88.0f, 88.0f});
    // Applied again once the size is set, so the 14 px margin holds for the final 88 px button.
    w.pause_btn->set_preset(Preset::TOP_RIGHT, 14.0f);
    w.pause_btn->set_focus_mode(FocusMode::NONE);  // Escape, Start and B pause; accept must burn
    w.pause_btn->pressed.connect(this, [this] { _pause(); });

    w.pause_overlay = _overlay("PauseOverlay");
    VBox* plist = _card(w.pause_overlay, "PauseCard");
    // _card returned the list; the scaling and the cover work on the panel around it.
    w.pause_card = dynamic_cast<Control*>(plist->parent());
    _label(plist, "PauseTitle", "PAUSED", 56, SectorArt::AMBER);
    Button* resume = _button(plist, "ResumeBtn", "RESUME");
    // The first focus goes to the harmless choice, so an accept pressed at once resumes and does
    // not restart or leave.
    resume->set_focus_default(true);
    resume->pressed.connect(this, [this] { _resume(); });
    _button(plist, "RestartBtn", "RESTART LEVEL")->pressed.connect(this, [this] { _on_restart(); });
    _button(plist, "LevelsPauseBtn", "LEVELS")->pressed.connect(this, [this] { _go_levels(); });
    _button(plist, "SettingsPauseBtn", "SETTINGS")->pressed.connect(this, [this] { _open_settings(); });
    _button(plist, "MenuBtn", "MAIN MENU")->pressed.connect(this, [this] { _go_menu(); });

    _build_win_panel();
}

// ---- per attempt and per win ----------------------------------------------------------------

void SectorGame::_set_sector_label() {
    // A level without a code shows its place counted from 1: index 6 becomes "7".
    const std::string code = run.def.code.empty() ? std::to_string(sector_index + 1) : run.def.code;
    const std::string name = _tutorial ? std::string("TRAINING FLIGHT") : run.def.name;
    set_text_if(_w->sector_label, format("%s \xC2\xB7 %s", code.c_str(), name.c_str()));
    // The chip's right edge limits the clock's room, so a new label text means fitting the clock
    // again.
    _fit_clock();
}

// Later rules override earlier ones. The level's own hint gives way to the fixed texts for indices
// 1 and 4, and from two misses on the guide line replaces them all outside training. The line
// below starts as the controls for the device used last.
void SectorGame::_set_hints() {
    std::string hint = run.def.hint.value_or("");
    const Input& in = Input::get();
    std::string sub = controls_text(in.last_device(), in.last_pad_kind());
    if (sector_index == 1) hint = "BLUE TURNS LEFT. GOLD TURNS RIGHT. SPEED STAYS THE SAME.";
    else if (sector_index == 4) hint = "THREAD BOTH JEWELS FOR A STARDUST BONUS";
    // Indices 0 and 1 keep the controls line; later levels show their stage's jewel goal instead.
    // The clamp keeps a stage beyond the list on the last goal.
    if (sector_index > 1) {
        const int stage = std::clamp(SectorDefs::stage_of(sector_index), 0, int(SectorDefs::JEWEL_GOALS.size()) - 1);
        sub = "OPTIONAL BADGE   /   " + std::string(SectorDefs::JEWEL_GOALS[size_t(stage)]);
    }
    // Keyboard and pad players aim along an arrow, others pull back, so the advice is worded for
    // the device used last.
    if (_misses >= 2 && !_tutorial)
        hint = in.last_device() == InputDevice::KEYBOARD || in.last_device() == InputDevice::GAMEPAD
                   ? "TRY THE GUIDE: AIM ALONG ITS ARROW AT FULL POWER"
                   : "TRY THE GUIDE: PULL ALL THE WAY BACK AS SHOWN";
    set_text_if(_w->hint, hint);
    set_text_if(_w->hint_sub, sub);
    // Hints belong to the wait before launch: they go once the run leaves READY or an aim begins.
    _show_hints(!_tutorial && run.status == SectorRun::Status::READY && !_aiming);
}

void SectorGame::_show_hints(bool on) {
    // Asking for hints is not enough: training and a won level keep them hidden whatever the
    // caller passes.
    const bool shown = on && !_tutorial && !_won;
    _w->hint->set_visible(shown);
    _w->hint_sub->set_visible(shown);
}

void SectorGame::_hud_flight_state() {
    // Undoes _hud_win_state for a new attempt. Training swaps the heat bar and star meter for the
    // tutorial line. Hints are left to _set_hints, which knows whether the run is waiting.
    Widgets& w = *_w;
    w.clock->show();
    w.clock_halo->show();
    w.heat_bar->set_visible(!_tutorial);
    w.star_meter->set_visible(!_tutorial);
    w.sector_chip->show();
    w.fuel_title->show();
    w.fuel->show();
    w.tut->set_visible(_tutorial);
    w.pause_btn->show();
    w.orbit->hide();
    // A level without lenses has no jewels to count, so its counter stays hidden.
    _set_jewels_visible(!run.def.lenses.empty());
}

void SectorGame::_hud_win_state() {
    // _update_hud sets the pause button's visibility from _won every frame, so the button stays
    // hidden here only while _won is set.
    Widgets& w = *_w;
    w.sector_chip->hide();
    w.fuel_title->hide();
    w.fuel->hide();
    w.clock->hide();
    w.clock_halo->hide();
    w.heat_bar->hide();
    w.star_meter->hide();
    w.tut->hide();
    w.pause_btn->hide();
    _show_hints(false);
}

void SectorGame::_set_jewels_visible(bool on) {
    // The flag lets _update_hud skip building the text of a hidden counter. Switch the label
    // through this method, or the two drift apart.
    _jewels_shown = on;
    _w->jewel_label->set_visible(on);
}

// ---- every frame ----------------------------------------------------------------------------

std::string SectorGame::clock_text(double heat, bool training) {
    // From 10 up the heat is rounded up to whole numbers, so 12.3 reads "13"; below that it gets
    // one decimal, so 4.26 reads "4.3".
    if (training) return "TRAINING";
    // A win on the very step the heat runs out leaves it a hair below zero.
    heat = std::max(heat, 0.0);
    if (heat >= 10.0) return format("%d", int(std::ceil(heat)));
    return format("%.1f", heat);
}

double SectorGame::_star_threshold(int n) const {
    // The heat that must be left to earn `n` stars. The first star needs none, so any other `n`
    // gives 0.
    if (n == 3) return run.def.star3;
    if (n == 2) return run.def.star2;
    return 0.0;
}

void SectorGame::_update_hud() {
    Widgets& w = *_w;
    const double h = run.heat;
    // The warning beat needs a live flight: waiting, rewinding and a won level leave the clock
    // steady.
    const bool flying = run.status == SectorRun::Status::RUNNING && !_won && !_rewinding;

    const std::string text = clock_text(h, _tutorial);
    // The clock's width depends on its text, so it is measured and fitted again only when the text
    // changes.
    if (w.clock->text() != text) {
        w.clock->set_text(text);
        _fit_clock();
    }
    // Amber turns to ice as the frost grows; the factor 1.3 completes the change at a frost of
    // about 0.77.
    Color col = lerp(SectorArt::AMBER, SectorArt::ICE, float(std::clamp(_frost_amount() * 1.3, 0.0, 1.0)));
    double pulse = 0.0;
    // Swings between 0 and 1 once the heat is under 10, and faster under 5. At its peak the clock
    // goes 60 % of the way to white and the halo's alpha rises from 0.3 to 0.6.
    if (h < 10.0 && flying && !_tutorial) pulse = 0.5 + 0.5 * std::sin(_time * (h < 5.0 ? 8.0 : 5.0));
    _heat_pulse = pulse;
    col = lerp(col, Color::white(), float(pulse * 0.6));
    col.a = 1.0f;
    // Kept for _draw_heat_bar, so the bar takes the same colour and beat as the digits.
    _clock_col = col;
    w.clock->set_color(col);
    w.clock_halo->set_modulate(col.with_alpha(float(0.3 + 0.3 * pulse)));

    if (_jewels_shown) {
        const int total = int(run.def.lenses.size());
        // run.gems holds one bit per jewel, so counting the set bits gives the number taken:
        // binary 101 is two.
        const int taken = std::popcount(unsigned(run.gems));
        std::string jt = format("JEWELS  %d / %d", taken, total);
        if (total > 0 && taken >= total) jt += "   BRING HOME";
        set_text_if(w.jewel_label, jt);
    }
    w.pause_btn->set_visible(!_won);

    // The star meter: a star lost in flight pops.
    const int on_track = h >= run.def.star3 ? 3 : (h >= run.def.star2 ? 2 : 1);
    // Stars can drop between attempts too, so the pop needs a running flight. The count is still
    // updated on every call.
    if (on_track < _meter_stars && run.status == SectorRun::Status::RUNNING) _meter_pop = 1.0;
    _meter_stars = on_track;

    // Fuel pips: the slot that changed pops.
    if (run.fuel != _last_fuel) {
        // Spending and gaining mark the same pip: going from 3 to 2 or from 2 to 3 both give slot
        // 2. The range check covers changes that point outside the pop list.
        const int slot = run.fuel > _last_fuel ? run.fuel - 1 : run.fuel;
        if (slot >= 0 && slot < int(_pip_pop.size())) _pip_pop[size_t(slot)] = 1.0;
        _last_fuel = run.fuel;
    }

    // Sizing a card walks its whole tree; only an open one needs it.
    if (w.pause_overlay->is_visible() || w.win_panel->is_visible()) _fit_cards();
    // Runs every frame, card or not, because this call is also what removes the cover after a card
    // closes.
    _cover_under_card();
}

// A card that has finished fading in hides the backdrop and the world behind it (it lets
// 4 % through, too little to see them move): their images and sprites leave its inside out,
// which halves a software rasteriser's work on the results screen.
void SectorGame::_cover_under_card() {
    Widgets& w = *_w;
    // Stays empty unless every test below passes, and is handed to the layers either way, so an
    // old cover does not outlast its card.
    Rect2 covered;
    Control* card = w.open_card;
    // open_card still points at the last card after it closes, so visibility is tested further
    // down. With no card the casts yield null and the cover stays empty.
    Control* overlay = card ? dynamic_cast<Control*>(card->parent()) : nullptr;
    auto* panel = dynamic_cast<PanelContainer*>(card);
    const auto* style = panel ? dynamic_cast<const StyleBoxFlat*>(panel->style()) : nullptr;
    if (overlay && style && card->is_visible_in_tree() && overlay->opacity() >= 1.0f && card->opacity() >= 1.0f &&
        style->bg_color.a >= 0.95f) {
        // Inside the border all round, rounded corners included, and a pixel for its feather.
        const float r = style->corner_radius.top_left;
        const float b = style->border_width.left;
        // The largest plain rectangle inside rounded corners touches the inner arc on its
        // diagonal, r - (r - b) * 0.707 from each side. With r = 20 and b = 2 that is 7.3, plus
        // the pixel makes 8.3. With square corners the border width wins. One corner and one side
        // stand for all, so the style has to be uniform.
        const float inset = std::max(b, r - (r - b) * 0.70710678f) + 1.0f;
        const glm::vec2 size = card->size() - glm::vec2(2.0f * inset);
        if (size.x > 0.0f && size.y > 0.0f) {
            // The screen transform includes the scale from _fit_cards. The smaller corner and
            // absolute size keep the rectangle valid even if the transform flips an axis.
            const Transform2D t = card->screen_transform();
            const glm::vec2 a = t.xform(glm::vec2(inset)), z = t.xform(glm::vec2(inset) + size);
            covered = Rect2(glm::min(a, z), glm::abs(z - a));
        }
    }
    for (CanvasLayerNode* layer : {w.backdrop_layer, w.world, w.frost_layer}) layer->set_covered(covered);
}

// The clock stays between the sector chip and the pause button: a word as wide as
// "TRAINING" takes a smaller size on a small window.
void SectorGame::_fit_clock() {
    Widgets& w = *_w;
    int px = _tutorial ? 44 : 78;
    // Back to full size before measuring; otherwise a clock shrunk earlier would be measured small
    // and shrunk from the wrong width.
    w.clock->set_font_size(px);
    const float mid = w.hud->canvas_size().x * 0.5f;
    // Uses the minimum size, which answers for the label's new text without waiting for the chip
    // to be laid out.
    const float chip_right = w.sector_chip->position().x + w.sector_chip->minimum_size().x;
    const float pause_left = w.pause_btn->position().x;
    // The clock is centred, so the narrower side counts twice, less a 12 px gap. With an 800 px
    // window, the chip ending at 280 and the button at 698, room is 2 * (120 - 12) = 216; a word
    // 270 px wide at size 44 then drops to 35.
    const float room = 2.0f * (std::min(mid - chip_right, pause_left - mid) - 12.0f);
    const float wide = w.clock->text_size().x;
    float y = CLOCK_TOP;
    // Without any room the full size stays, as no scale would help. Otherwise the size stops at 16
    // px, even if the text is then still too wide.
    if (wide > room && room > 0.0f) {
        const int fitted = std::max(16, int(std::floor(float(px) * room / wide)));
        w.clock->set_font_size(fitted);
        if (const Font* f = w.clock->font()) y += 0.5f * (f->line_height(px) - f->line_height(fitted));  // same middle
    }
    place_line(w.clock, 0.0f, y);
}

void SectorGame::_tick_fuel_pops(double delta) {
    // A pop falls from 1 to 0 in about 0.45 s; _draw_fuel turns the value into the pip's swelling
    // and its ring.
    for (double& p : _pip_pop) p = std::max(0.0, p - 2.2 * delta);
}

void SectorGame::_tick_ui_timers(double delta) {
    Widgets& w = *_w;
    if (_bark_t > 0.0) {
        // Aiming hides the bark but does not use up its time, so the rest of it plays once the aim
        // ends.
        if (_aiming) {
            w.bark_panel->hide();
        } else {
            _bark_t -= delta;
            w.bark_panel->show();
            // Opaque until the last 0.4 s, then fading out: with 0.2 s left the opacity is 0.5.
            w.bark_panel->set_opacity(float(std::clamp(_bark_t / 0.4, 0.0, 1.0)));
            if (_bark_t <= 0.0) {
                _bark_t = 0.0;
                w.bark_panel->hide();
            }
        }
    }
    if (_toast_t > 0.0) {
        _toast_t -= delta;
        w.toast->set_opacity(float(std::clamp(_toast_t / 0.3, 0.0, 1.0)));
        // The toast climbs 30 px over its one second, from -170 through -185 at half time to -200.
        // Both offsets move together, as place_line set them equal.
        const float top = -170.0f - float(1.0 - std::max(0.0, _toast_t)) * 30.0f;
        w.toast->set_offset(Side::TOP, top);
        w.toast->set_offset(Side::BOTTOM, top);
        if (_toast_t <= 0.0) _toast_end();
    }
}

// ---- barks, toasts, the level card ----------------------------------------------------------

void SectorGame::_say(const Bark& bark) {
    Widgets& w = *_w;
    const Color col = speaker_color(bark.speaker);
    // The badge's style is recoloured in place, so the speaker's colour needs no new box for each
    // bark.
    auto* badge_style = dynamic_cast<StyleBoxFlat*>(w.bark_badge->style());
    if (badge_style) {
        badge_style->bg_color = col;
        badge_style->border_color = col;
    }
    // Takes the first byte as the badge letter, which suits names that begin with a plain ASCII
    // letter.
    w.bark_badge_letter->set_text(bark.speaker.empty() ? std::string("?") : bark.speaker.substr(0, 1));
    w.bark_speaker->set_text(bark.speaker);
    w.bark_speaker->set_color(col);
    w.bark_line->set_text(bark.line);
    // Has to follow the new texts, because the placement measures the speaker and the line.
    _place_bark();
    // A bark that arrives during an aim stays hidden, but its timer is still set below, so
    // _tick_ui_timers shows it afterwards.
    w.bark_panel->set_visible(!_aiming);
    w.bark_panel->set_opacity(1.0f);
    if (w.bark_tw) w.bark_tw->kill();
    w.bark_tw = pop(tree(), w.bark_panel, 0.9f, 0.2);
    _bark_t = BARK_TIME;
}

// The bark sits at the bottom, centred on the window where the fuel gauge leaves room,
// else beside it; a line too long for the room wraps into even lines.
void SectorGame::_place_bark() {
    Widgets& w = *_w;
    const glm::vec2 ui = w.hud->canvas_size();
    const float left = FUEL_RIGHT + 16.0f, right = ui.x - EDGE;
    Label* line = w.bark_line;
    // Clears the wrapping and width the previous bark may have left, which would falsify the
    // measurements below.
    line->set_autowrap(false);
    line->set_custom_minimum_size({0.0f, 0.0f});
    // What the panel needs besides the line: badge, speaker name, gaps and padding. It changes
    // with the speaker, so it is measured each time.
    const float fixed = w.bark_panel->minimum_size().x - line->minimum_size().x;
    const float room = std::min(BARK_LINE_MAX, right - left - fixed);
    const Font* font = line->font();
    if (font && line->text_size().x > room) {
        // Wrapping at the full room could leave one short word on the last line; the balanced
        // width gives lines of similar length within that room.
        const float even = font->balanced_wrap_width(line->text(), line->font_size(), room);
        line->set_autowrap(true);
        line->set_align(TextAlign::LEFT);
        line->set_custom_minimum_size({even, 0.0f});
    } else {
        line->set_align(TextAlign::CENTER);
    }
    const float width = w.bark_panel->minimum_size().x;
    // In a 1280 px window the limits are 256 and 1262. A 600 px panel stays centred at 640; a 900
    // px one would touch the gauge, so its centre moves to 706. The inner max keeps the upper
    // bound from falling below the lower one, which std::clamp does not allow.
    const float cx = std::clamp(ui.x * 0.5f, left + width * 0.5f, std::max(left + width * 0.5f, right - width * 0.5f));
    w.bark_panel->set_offsets(cx, -BARK_BOTTOM, cx, -BARK_BOTTOM);
}

void SectorGame::_hide_bark() {
    // The timer must go to zero as well, or the next tick would show the panel again.
    _bark_t = 0.0;
    _w->bark_panel->hide();
}

void SectorGame::_toast_show(const std::string& text, Color color) {
    // Replaces a toast still on screen: opacity, height and time all start afresh, since the old
    // one may have been half faded and raised.
    Widgets& w = *_w;
    w.toast->set_text(text);
    w.toast->set_color(color);
    w.toast->show();
    w.toast->set_opacity(1.0f);
    w.toast->set_offset(Side::TOP, -170.0f);
    w.toast->set_offset(Side::BOTTOM, -170.0f);
    _toast_t = 1.0;
}

void SectorGame::_toast_end() {
    _toast_t = 0.0;
    _w->toast->hide();
}

void SectorGame::_play_intro(const LevelDef& level) {
    Widgets& w = *_w;
    const int stage = SectorDefs::stage_of(sector_index);
    const bool stage_end = SectorDefs::is_stage_end(sector_index);
    const bool last = sector_index >= SectorDefs::count() - 1;
    std::string number, name = level.name;
    // Training comes first, so a tutorial level is announced as such even at a stage's end. Stage
    // and level count from 0 in the code and from 1 on screen.
    if (level.tutorial) {
        number = "TRAINING FLIGHT";
        name = "FIRST BURN";
    } else if (stage_end) {
        number = last ? std::string("FINAL LEVEL") : format("STAGE %d  \xC2\xB7  FINALE", stage + 1);
    } else {
        number = format("STAGE %d  \xC2\xB7  LEVEL %d", stage + 1, sector_index % SectorDefs::PER_STAGE + 1);
    }
    w.intro_number->set_text(number);
    w.intro_name->set_text(name);
    if (stage_end && !level.tutorial) {
        w.intro_number->set_color(FINALE_PINK);
        _sfx("thermal_warning", -10.0f, 0.7f);
    } else {
        w.intro_number->set_color(SectorArt::ICE.with_alpha(0.9f));
    }

    // An older intro's tween ends by hiding the card, which would cut this one short.
    if (w.intro_tw) w.intro_tw->kill();
    Control* card = w.intro;
    card->show();
    card->set_opacity(0.0f);
    // The steps run one after another: 0.25 s in, 0.9 s held, 0.4 s out, then the card is hidden
    // after 1.55 s.
    w.intro_tw = tree()->create_tween(this);
    auto set = [card](float a) { card->set_opacity(a); };
    w.intro_tw->tween_method<float>(set, 0.0f, 1.0f, 0.25);
    w.intro_tw->tween_interval(0.9);
    w.intro_tw->tween_method<float>(set, 1.0f, 0.0f, 0.4);
    w.intro_tw->tween_callback([card] { card->hide(); });
}

void SectorGame::_hide_intro() {
    // Stops the fade as well, so it does not go on changing a card that is already gone.
    if (_w->intro_tw) _w->intro_tw->kill();
    _w->intro->hide();
}

// ---- labels filled by the flow and the aim --------------------------------------------------

void SectorGame::_set_forecast_label(std::string_view text, Color color) {
    Label* l = _w->forecast;
    set_text_if(l, text);
    l->set_color(color);
    // Full opacity is restored each time, so a label faded earlier comes back readable.
    l->set_opacity(1.0f);
    l->show();
}

void SectorGame::_hide_forecast_label() { _w->forecast->hide(); }

void SectorGame::_tut_text(std::string_view text, Color color) {
    // Sets only words and colour; whether the line shows is decided by _hud_flight_state.
    set_text_if(_w->tut, text);
    _w->tut->set_color(color);
}

void SectorGame::_set_orbit_label(const std::string& text, float opacity) {
    _w->orbit->set_text(text);
    _w->orbit->set_opacity(opacity);
    _w->orbit->show();
}

void SectorGame::_set_orbit_opacity(float opacity) { _w->orbit->set_opacity(opacity); }

void SectorGame::_hide_orbit_label() { _w->orbit->hide(); }

void SectorGame::_show_cause(std::string_view cause) {
    Widgets& w = *_w;
    w.cause->set_text(std::string(cause));
    w.cause->set_opacity(1.0f);
    w.cause->show();
    if (w.cause_tw) w.cause_tw->kill();
    w.cause_tw = tree()->create_tween(this);
    Control* c = w.cause;
    // Set at once so the label does not appear at its old scale before the tween's first step.
    c->set_scale(1.25f);
    w.cause_tw->tween_method<float>([c](float s) { c->set_scale(s); }, 1.25f, 1.0f, 0.25)
        .set_trans(Trans::QUAD)
        .set_ease(EaseType::OUT);
}

void SectorGame::_hide_cause() {
    if (_w->cause_tw) _w->cause_tw->kill();
    _w->cause->hide();
}

// ---- the pause card -------------------------------------------------------------------------

void SectorGame::_open_pause_card() { _show_card(_w->pause_overlay, _w->pause_card); }

// Hides the overlay and leaves open_card as it is; _cover_under_card sees that the card is no
// longer visible and lifts its cover.
void SectorGame::_close_pause_card() { _w->pause_overlay->hide(); }

bool SectorGame::_on_pause_button(glm::vec2 window_pos) const {
    const Button* b = _w->pause_btn;
    // The position comes in window pixels while the HUD layer is scaled, so it is converted before
    // the test. A hidden button gives false.
    return b && b->is_visible_in_tree() && b->global_rect().has_point(_w->hud->to_layer(window_pos));
}

// ---- gauges ---------------------------------------------------------------------------------

void SectorGame::_draw_heat_bar(Canvas& c, Control* self) {
    const glm::vec2 size = self->size();
    const float w = size.x, h = size.y;
    // The floor of 1 under heat_max avoids a division by zero, and the clamp keeps the fill inside
    // the bar.
    const float frac = float(std::clamp(run.heat / std::max(1.0, run.heat_max), 0.0, 1.0));
    // Beats about once a second below a quarter of the heat. The tick count is cut to 100 s before
    // it becomes a float, which would lose the milliseconds of a large number.
    const float pulse = frac < 0.25f ? 0.5f + 0.5f * std::sin(float(Os::ticks_msec() % 100000) * 0.006f) : 0.0f;
    c.draw_rounded_rect(Rect2({0, 0}, size), CornerRadii(h * 0.5f), Color(0.02f, 0.01f, 0.05f, 0.7f));
    c.draw_rounded_border(Rect2({0, 0}, size), CornerRadii(h * 0.5f), SideWidths(1.5f),
                          _clock_col.with_alpha(0.3f + 0.45f * pulse));
    const float fw = w * frac;
    if (fw > 0.5f) {
        // The fill shrinks from both ends towards the middle: at half heat on the 360 px bar it is
        // 180 px wide and starts at 90.
        const Rect2 fill({(w - fw) * 0.5f, 3.0f}, {fw, h - 6.0f});
        c.push_material(SectorArt::additive());
        c.draw_texture_rect(SectorArt::glow_tex(), fill.grown(10.0f, 12.0f, 10.0f, 12.0f), _clock_col.with_alpha(0.35f));
        c.pop_material();
        c.draw_rounded_rect(fill, CornerRadii((h - 6.0f) * 0.5f), _clock_col);
    }
    for (float q : {0.25f, 0.5f, 0.75f})
        c.draw_line({w * q, 3.0f}, {w * q, h - 3.0f}, Color(1, 1, 1, 0.12f), 1.0f);
    for (int n : {3, 2}) {
        // Each star has a mark on both sides, where the fill's ends stand when the heat reaches
        // its threshold. At half of heat_max that is x = 90 and 270 on a 360 px bar. The marks dim
        // once the heat falls below them.
        const float tf = float(std::clamp(_star_threshold(n) / std::max(1.0, run.heat_max), 0.0, 1.0));
        const Color col(1, 1, 1, frac >= tf ? 0.85f : 0.25f);
        for (float side : {-1.0f, 1.0f}) {
            const float x = w * 0.5f + side * w * tf * 0.5f;
            c.draw_line({x, -3.0f}, {x, h + 3.0f}, col, n == 3 ? 2.5f : 1.5f);
        }
    }
}

void SectorGame::_draw_star_meter(Canvas& c, Control* self) {
    const float h = self->size().y;
    const float outer = 12.0f;
    glm::vec2 pts[10];
    for (int i = 0; i < 3; ++i) {
        const glm::vec2 centre(14.0f + float(i) * 28.0f, h * 0.5f);
        const bool held = i < _meter_stars;
        // After a loss the count has already dropped, so it is also the index of the star just
        // lost: from 3 to 2 marks the third. It is drawn as a white outline that starts at 1.6
        // times the size and shrinks as it fades.
        const bool lost = !held && i == _meter_stars && _meter_pop > 0.0;
        const float r = lost ? outer * float(1.0 + 0.6 * _meter_pop) : outer;
        star_points(centre, r, r * 0.45f, pts);
        if (held) {
            glow(c, centre, 22.0f, SectorArt::AMBER.with_alpha(0.35f));
            c.draw_polygon(pts, SectorArt::AMBER);
        } else if (lost) {
            c.draw_polyline(pts, Color(1, 1, 1, float(0.9 * _meter_pop)), 2.0f, true);
        } else {
            c.draw_polyline(pts, SectorArt::AMBER.with_alpha(0.35f), 1.5f, true);
        }
    }
}

void SectorGame::_draw_fuel(Canvas& c, Control* self) {
    const float cy = self->size().y * 0.5f;
    for (int i = 0; i < SectorRun::FUEL_MAX; ++i) {
        // The first pip sits 24 px in and the rest follow at 44 px, matching the width set in
        // _build_hud. _pip_pop needs an entry for every slot up to FUEL_MAX.
        const glm::vec2 centre(24.0f + float(i) * 44.0f, cy);
        const float pop_k = float(_pip_pop[size_t(i)]);
        if (i < run.fuel) {
            const float r = 17.0f * (1.0f + 0.35f * pop_k);
            glow(c, centre, r * 2.0f, SectorArt::GREEN.with_alpha(0.35f));
            c.draw_disc(centre, r, SectorArt::GREEN);
            c.draw_disc(centre + glm::vec2(-r * 0.3f, -r * 0.32f), r * 0.32f, Color(1, 1, 1, 0.55f));
        } else {
            c.draw_circle(centre, 15.0f, SectorArt::GREEN.with_alpha(0.3f), 2.0f);
        }
        // Drawn for full and empty slots alike, so gained and spent fuel both show it: as the pop
        // runs from 1 to 0 the ring widens from 18 to 44 px and fades away.
        if (pop_k > 0.0f) {
            const float k = 1.0f - pop_k;
            c.draw_circle(centre, 18.0f + 26.0f * k, Color(1, 1, 1, 0.8f * pop_k), 2.5f);
        }
    }
}


} // namespace kel::game
