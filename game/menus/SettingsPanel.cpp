/*
 * Builds the settings card in code, one page at a time, and carries changes from its controls to
 * the save, the audio, the display and the running game. A control's signal calls a public setter,
 * which stores or applies the value and updates the text beside it; in the other direction, the
 * fill methods read the current values and set the controls silently, so that showing a value does
 * not store it again. Changing page, device or part, or resizing the window, throws the content
 * away and builds it anew, so pointers to controls last for one build and may be null. What must
 * outlive a rebuild, such as the page, the row being listened to and the status text, is kept in
 * members of the panel. While a binding row listens, input goes to it before anything else in the
 * panel.
 */
#include "game/menus/SettingsPanel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"
#include "engine/input/Gamepad.h"
#include "engine/input/InputPrompt.h"
#include "engine/core/SceneTree.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/ui/Button.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Label.h"
#include "engine/ui/Range.h"
#include "engine/ui/Rects.h"
#include "game/art/SectorArt.h"
#include "game/menus/ButtonLegend.h"
#include "game/menus/MenuStyle.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/progress/PlayerOptions.h"
#include "engine/audio/AudioServer.h"
#include "engine/audio/Decibel.h"
#include "engine/input/Input.h"
#include "game/services/DisplayOptions.h"
#include "game/services/SubtitleOptions.h"
#include "game/services/MusicDirector.h"
#include "game/services/RunnerSettings.h"
#include "game/services/Services.h"
#include "game/services/Sfx.h"

namespace kel::game {

namespace {

constexpr Color INK{0.86f, 0.89f, 0.96f};        // row labels
constexpr Color VALUE_INK{1.0f, 0.86f, 0.62f};   // the numbers at the right of the sliders
// Fainter than the row labels: for the key reference and the raw sensitivity figure, which are
// secondary reading.
constexpr Color REFERENCE_INK{0.62f, 0.68f, 0.8f};

// Null while no Services exist; the readers below then fall back on default values and the writers
// do nothing.
ChronoSaveManager* save_store() { return Services::get() ? &Services::get()->save() : nullptr; }

// A setting that was never written reads as false, and so does any flag when there is no save.
bool stored_flag(const char* key) {
    ChronoSaveManager* save = save_store();
    return save && json_read::truthy_or(save->get_setting(key, false), false);
}

void store(const char* key, const nlohmann::json& value) {
    if (ChronoSaveManager* save = save_store()) save->set_setting(key, value);
}

// The panel's look at interface scale k: amber check boxes and slider fill, sizes scaled.
ThemeRef panel_theme(float k) {
    // Works on a copy, so the amber look stays with this panel and the shared default theme is
    // left alone.
    ThemeRef t = Theme::default_theme()->copy();
    const float r = std::round(4.0f * k);
    t->check_box = StyleBoxFlat::make({0.06f, 0.08f, 0.14f, 1.0f}, SectorArt::AMBER.with_alpha(0.6f),
                                      std::max(1.0f, std::round(1.5f * k)), r);
    t->check_box_checked = StyleBoxFlat::make(SectorArt::AMBER.darkened(0.25f), SectorArt::AMBER,
                                              std::max(1.0f, std::round(1.5f * k)), r);
    t->check_mark_color = Color{0.05f, 0.04f, 0.08f};
    t->check_box_size = std::round(20.0f * k);
    t->slider_track = StyleBoxFlat::make({0.12f, 0.15f, 0.24f, 1.0f}, Color::transparent(), 0.0f, std::round(3.0f * k));
    t->slider_fill = StyleBoxFlat::make(SectorArt::AMBER.darkened(0.1f), Color::transparent(), 0.0f, std::round(3.0f * k));
    t->slider_grabber_color = Color{1.0f, 0.93f, 0.82f};
    t->slider_grabber_radius = std::round(8.0f * k);
    t->slider_track_height = std::max(3.0f, std::round(5.0f * k));
    return t;
}

// A small button for the page tabs, choices and binding rows: the menus' look, thinner.
void dress_small(Button& b, float k, float font_size, Color accent = SectorArt::AMBER) {
    // The full dressing comes first because it sets its own margins; the loop then narrows them
    // from 18 x 8 to 10 x 3 interface px in the four button states. The minimum height is still
    // the large one, so callers set a smaller size afterwards.
    MenuStyle::dress_button(b, k, font_size, accent);
    for (ButtonState st : {ButtonState::NORMAL, ButtonState::HOVER, ButtonState::PRESSED, ButtonState::DISABLED})
        if (StyleBox* style = b.style(st)) style->set_content_margins(std::round(10.0f * k), std::round(3.0f * k));
}

} // namespace

std::string SettingsPanel::reference_text() {
    // The device last used decides the wording: with a pad in hand the pad text is taken and the
    // keyboard bindings are not looked at.
    if (InputPrompt::device() == InputDevice::GAMEPAD) return InputPrompt::format(REFERENCE_PAD);
    // The written reference names the default keys; once one is rebound it is worded from
    // the bindings instead.
    static constexpr const char* WORDED =
        "{move_forward}{move_left}{move_back}{move_right} move \xc2\xb7 MOUSE look \xc2\xb7 {jump} jump \xc2\xb7 {sprint} sprint\n"
        "{hook_grapple} heat-hook \xc2\xb7 {interact} interact \xc2\xb7 {pulse} thermal pulse\n"
        "{astrolabe_toggle} astrolabe \xc2\xb7 ESC release mouse \xc2\xb7 TAB skip dialogue";
    // The check looks at the actions named in braces in WORDED, so a change to any other binding
    // leaves the written reference in place.
    if (ControlBindings::keys_are_default(WORDED)) return REFERENCE;
    return InputPrompt::format(WORDED, InputDevice::KEYBOARD, PadKind::GENERIC);
}

// Sets state but builds nothing, since the layout needs the tree's viewport size; ready() does
// that. The panel starts hidden, and processing in ALWAYS mode keeps it working while the game is
// paused. In the campaign it opens by itself once ready, elsewhere it waits for open().
SettingsPanel::SettingsPanel(Where where) : Control(NAME), _where(where) {
    set_preset(Preset::FULL_RECT);
    set_process_mode(ProcessMode::ALWAYS);
    set_process(true);
    hide();
    _open_when_ready = where == Where::CAMPAIGN;
    _part = where == Where::OVERWORLD ? BindPart::SURFACE : BindPart::CAMPAIGN;
}

// Opens straight at a given page, wherever it is used. The part asked for is ignored in the
// campaign, because the row that switches parts is not built there and the player could not get
// back from the surface bindings.
SettingsPanel::SettingsPanel(Where where, Page page, ControlBindings::Part part) : SettingsPanel(where) {
    _open_when_ready = true;
    _page = page;
    _part = where == Where::CAMPAIGN ? BindPart::CAMPAIGN : part;
}

SettingsPanel::~SettingsPanel() = default;

std::unique_ptr<CanvasLayerNode> SettingsPanel::make_layer(Where where) {
    return make_layer(std::make_unique<SettingsPanel>(where));
}

// The layer takes ownership of the panel, so freeing the layer frees both; back() relies on this
// in the campaign. The layer is set to ALWAYS as well, to match the panel in a paused tree.
std::unique_ptr<CanvasLayerNode> SettingsPanel::make_layer(std::unique_ptr<SettingsPanel> panel) {
    auto layer = std::make_unique<CanvasLayerNode>(LAYER_NAME, LAYER);
    layer->set_process_mode(ProcessMode::ALWAYS);
    layer->add(std::move(panel));
    return layer;
}

// Finds the panel by its fixed NAME among the layer's children, and gives null for a null layer or
// one holding no such panel.
SettingsPanel* SettingsPanel::in_layer(CanvasLayerNode* layer) {
    return layer ? dynamic_cast<SettingsPanel*>(layer->get_child_named(NAME)) : nullptr;
}

// ---- texts ------------------------------------------------------------------------------------

std::string SettingsPanel::percent_text(double v) { return format("%d%%", int(std::lround(v * 100.0))); }

std::string SettingsPanel::sensitivity_text(double v) { return format("%.4f", v); }

// Maps the range from SENS_MIN to SENS_MAX onto whole steps 1 to 10, clamping first so a stored
// value outside the range still reads 1 or 10. The middle of the range gives t = 0.5, 9 x 0.5 =
// 4.5, which rounds to 5 and reads as 6.
int SettingsPanel::sensitivity_level(double v) {
    const double t = (std::clamp(v, SENS_MIN, SENS_MAX) - SENS_MIN) / (SENS_MAX - SENS_MIN);
    return 1 + int(std::lround(9.0 * t));
}

// An unknown tier reads as AUTO, so an odd stored value still yields a caption.
std::string SettingsPanel::quality_text(std::string_view tier) {
    if (tier == "high") return "HIGH";
    if (tier == "low") return "LOW";
    return "AUTO";
}

std::string SettingsPanel::frame_rate_text(std::string_view mode) {
    if (mode == "60" || mode == "30") return std::string(mode) + " FPS";
    if (mode == "off") return "OFF";
    return "AUTO";
}

// ---- building ---------------------------------------------------------------------------------

void SettingsPanel::ready() {
    // The controls must exist before the handlers below are connected and before open() fills
    // them.
    _build();
    // A pad picked up, or the keyboard again: the reference names the controls in hand.
    Input::get().device_changed.connect(this, [this] {
        // The reference is present on the GENERAL page outside the campaign; on other pages the
        // pointer is null and the device change needs no work here.
        if (_reference) _reference->set_text(reference_text());
    });
    if (Services* s = Services::get())
        s->display().changed.connect(this, [this] {
            // A closed panel is left alone, because open() reads the display's state afresh.
            if (is_open()) _show_display_options();
        });
    // Comes last, since opening fills the controls and gives one of them focus.
    if (_open_when_ready) open();
}

// The text sits at the bottom of its box, so spare height falls above it and separates the section
// from the one before.
Label* SettingsPanel::_caption(Control* list, const char* name, const std::string& text) {
    auto* l = list->add(MenuStyle::label(name, text, 13, SectorArt::AMBER, _k, 0.55f, 3));
    l->set_custom_minimum_size({0.0f, std::round(17.0f * _k)});
    l->set_valign(VAlign::BOTTOM);
    return l;
}

// The two-storey form: label and value share a line, and the slider lies below at full width. The
// value label comes back through the out parameter because the setters rewrite it. Names are built
// from the given stem, so "Sensitivity" yields "SensitivityRow", which _build_general() looks up.
Slider* SettingsPanel::_slider_row(Control* list, const char* name, const char* text, Label** value) {
    auto* line = list->make<HBox>(std::string(name) + "Row", 0);
    line->set_mouse_filter(MouseFilter::IGNORE);
    auto* l = line->add(MenuStyle::label(std::string(name) + "Label", text, 15, INK, _k, 0.35f, 1));
    l->set_h_size_flags(SizeFlags::EXPAND_FILL);
    *value = line->add(MenuStyle::label(std::string(name) + "Value", "", 15, VALUE_INK, _k, 0.35f, 1));
    (*value)->set_align(TextAlign::RIGHT);
    auto* slider = list->make<Slider>(std::string(name) + "Slider");
    slider->set_custom_minimum_size({0.0f, std::round(18.0f * _k)});
    slider->set_focus_mode(FocusMode::ALL);
    return slider;
}

// The one-line form, which saves height where several sliders follow each other.
Slider* SettingsPanel::_slider_line(Control* list, const char* name, const char* text, Label** value) {
    auto* line = list->make<HBox>(std::string(name) + "Row", int(std::lround(10.0f * _k)));
    line->set_mouse_filter(MouseFilter::IGNORE);
    auto* l = line->add(MenuStyle::label(std::string(name) + "Label", text, 15, INK, _k, 0.35f, 1));
    // Fixed widths for the label here and the value below make the sliders of neighbouring lines
    // start and end at the same place, whatever the text.
    l->set_custom_minimum_size({std::round(150.0f * _k), 0.0f});
    l->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    auto* slider = line->make<Slider>(std::string(name) + "Slider");
    slider->set_custom_minimum_size({0.0f, std::round(20.0f * _k)});
    slider->set_h_size_flags(SizeFlags::EXPAND_FILL);
    slider->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    slider->set_focus_mode(FocusMode::ALL);
    *value = line->add(MenuStyle::label(std::string(name) + "Value", "", 15, VALUE_INK, _k, 0.35f, 1));
    (*value)->set_align(TextAlign::RIGHT);
    (*value)->set_custom_minimum_size({std::round(48.0f * _k), 0.0f});
    (*value)->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    return slider;
}

CheckBox* SettingsPanel::_check_row(Control* list, const char* name, const char* text) {
    auto* line = list->make<HBox>(std::string(name) + "Row", 0);
    line->set_mouse_filter(MouseFilter::IGNORE);
    auto* l = line->add(MenuStyle::label(std::string(name) + "Label", text, 15, INK, _k, 0.35f, 1));
    l->set_h_size_flags(SizeFlags::EXPAND_FILL);
    l->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    auto* box = line->make<CheckBox>(std::string(name) + "Check");
    box->set_focus_mode(FocusMode::ALL);
    box->set_focus_style(MenuStyle::focus_ring(_k, SectorArt::DUST, 4.0f * _k));
    box->set_custom_minimum_size({std::round(30.0f * _k), std::round(22.0f * _k)});
    // The whole row is the target: a press on the label toggles the box too.
    l->set_mouse_filter(MouseFilter::STOP);
    // The raw pointer to the box is usable here because box and label sit in the same row and are
    // replaced together.
    l->gui_event.connect(this, [box](InputEvent& ev, glm::vec2) {
        const bool click = ev.type == InputType::MOUSE_BUTTON && ev.button == MouseButton::LEFT && ev.pressed;
        // A touch made from a mouse press is refused, as the click itself already counts; taking
        // both would toggle the box twice and leave it unchanged.
        if (!click && !(ev.is_touch_press() && !ev.from_mouse)) return;
        ev.handled = true;
        // Uses the signalling form, unlike the fill methods, so the setter connected to the box
        // runs just as if the box itself had been pressed.
        box->set_pressed(!box->is_pressed());
    });
    return box;
}

Button* SettingsPanel::_button(Control* parent, const char* name, const char* text) {
    auto* b = parent->make<Button>(name, text);
    MenuStyle::dress_button(*b, _k, 15);
    // Replaces the taller minimum from dress_button(): 40 interface px, but no less than the 44 px
    // touch limit, so at k 1 the limit is what counts.
    b->set_custom_minimum_size({0.0f, std::max(MenuStyle::MIN_TOUCH, std::round(40.0f * _k))});
    return b;
}

void SettingsPanel::_build() {
    // Must be read before the old content is removed; afterwards no control under it could be
    // found by name.
    const std::string focused = MenuStyle::focused_under(_content);
    if (_content) {
        remove_child(_content);
        _content = nullptr;
    }
    // These pointed into the content just removed. A page builder sets those of its own page
    // again, so elsewhere in the class a null pointer means the control is not on the page now
    // shown, and the setters test for that.
    _music = _sfx = _sens = nullptr;
    _music_value = _sfx_value = _sens_value = nullptr;
    _invert = _reduced = _fullscreen = _battery = nullptr;
    _quality = nullptr;
    _frame_rate = nullptr;
    _sens_level = nullptr;
    _master = _scale = nullptr;
    _master_value = _scale_value = nullptr;
    _colour = nullptr;
    _option_boxes.clear();
    _bind_rows.clear();
    _status_label = nullptr;
    _reference = nullptr;
    _subs_shown = nullptr;
    _subs_size = _subs_background = nullptr;

    // Worked out anew on each build, so a resize or a changed interface scale takes effect by
    // building again.
    _k = MenuStyle::panel_scale(tree()->viewport_size(), {ROW_W, PANEL_H});
    const float k = _k;
    const bool overworld_rows = _where != Where::CAMPAIGN;

    _content = make<Control>("SettingsContent");
    _content->set_preset(Preset::FULL_RECT);
    _content->set_mouse_filter(MouseFilter::IGNORE);
    _content->set_theme(panel_theme(k));

    // A scrim over the whole window takes every pointer event, so nothing beneath reacts.
    auto* scrim = _content->add(std::make_unique<ColorRect>("SettingsScrim", Color{0.0f, 0.0f, 0.0f, 0.82f}));
    scrim->set_preset(Preset::FULL_RECT);
    scrim->set_mouse_filter(MouseFilter::STOP);
    _content->add(std::make_unique<ButtonLegend>(ButtonLegend::menu_entries(), k));

    auto* center = _content->make<Center>("SettingsCenter");
    center->set_preset(Preset::FULL_RECT);
    center->set_mouse_filter(MouseFilter::IGNORE);
    auto style = StyleBoxFlat::make(PANEL_BG, PANEL_BORDER, 1.0f, std::round(8.0f * k));
    style->set_content_margins(std::round(24.0f * k), std::round(12.0f * k));
    style->shadow_color = Color{0.0f, 0.0f, 0.0f, 0.5f};
    style->shadow_size = std::round(18.0f * k);
    auto* card = center->make<PanelContainer>("SettingsCard", style);
    // A fixed height keeps the card from jumping when the player moves between tabs. The
    // campaign's GENERAL page lacks the sensitivity, subtitle and reference rows, so there the
    // card shrinks to its contents instead.
    const bool full_height = overworld_rows || _page != Page::GENERAL;
    card->set_custom_minimum_size({std::round(ROW_W * k), full_height ? std::round(PANEL_H * k) : 0.0f});
    auto* list = card->make<VBox>("SettingsList", int(std::lround(2.0f * k)));
    list->set_mouse_filter(MouseFilter::IGNORE);

    // The title, with the page tabs at its sides.
    auto* head = list->make<HBox>("SettingsHead", int(std::lround(6.0f * k)));
    head->set_mouse_filter(MouseFilter::IGNORE);
    auto* title = head->add(MenuStyle::label("SettingsTitle", "SETTINGS", 19, Color{1.0f, 0.93f, 0.82f}, k, 0.8f, 3));
    title->set_h_size_flags(SizeFlags::EXPAND_FILL);
    // The names here are repeated in show_page(), which uses them to put focus back after the
    // rebuild; the two must stay the same.
    const struct { Page page; const char* name; const char* text; } tabs[] = {
        {Page::GENERAL, "GeneralTab", "GENERAL"},
        {Page::CONTROLS, "ControlsTab", "CONTROLS"},
        {Page::ACCESS, "AccessTab", "ACCESS"},
    };
    Button* current_tab = nullptr;
    for (const auto& t : tabs) {
        const bool on = _page == t.page;
        // The page shown is told by a mark as well as by its colour.
        auto* b = head->make<Button>(t.name, on ? std::string("\xe2\x96\xb8 ") + t.text : std::string(t.text));
        dress_small(*b, k, 11, on ? SectorArt::AMBER : Color{0.55f, 0.6f, 0.72f});
        b->set_font(MenuStyle::font(0.6f, 1, k));
        for (ButtonState st : {ButtonState::NORMAL, ButtonState::HOVER, ButtonState::PRESSED, ButtonState::DISABLED})
            if (StyleBox* style = b->style(st)) style->set_content_margins(std::round(7.0f * k), std::round(3.0f * k));
        // Has to follow dress_small(), whose full-size minimum would make the title line too tall.
        b->set_custom_minimum_size({0.0f, std::round(24.0f * k)});
        b->set_v_size_flags(SizeFlags::SHRINK_CENTER);
        // The handler outlives this loop and the local table, so it takes the page by value.
        const Page page = t.page;
        b->pressed.connect(this, [this, page] { show_page(page); });
        if (on) current_tab = b;
    }
    // A starting value: the page builder called next puts its own first control here.
    _first_focus = current_tab;

    if (_page == Page::CONTROLS) _build_controls(list);
    else if (_page == Page::ACCESS) _build_access(list);
    else _build_general(list);

    // The buttons sit at the bottom of the card.
    auto* spacer = list->make<Control>("SettingsSpacer");
    spacer->set_mouse_filter(MouseFilter::IGNORE);
    // Takes up the height left over, which pushes the buttons down on pages with few rows.
    spacer->set_v_size_flags(SizeFlags::EXPAND_FILL);
    auto* buttons = list->make<HBox>("SettingsButtons", int(std::lround(12.0f * k)));
    buttons->set_mouse_filter(MouseFilter::IGNORE);
    // The two resets are separate: on CONTROLS the button restores bindings and leaves the
    // settings alone, on the other pages it is the reverse.
    if (_page == Page::CONTROLS) {
        auto* reset = _button(buttons, "ResetControlsButton", "RESET CONTROLS");
        reset->set_h_size_flags(SizeFlags::EXPAND_FILL);
        reset->pressed.connect(this, [this] { reset_controls(); });
    } else {
        // Shown on both GENERAL and ACCESS, and it resets the settings of both, not just those in
        // view.
        auto* reset = _button(buttons, "ResetDefaultsButton", "RESET DEFAULTS");
        reset->set_h_size_flags(SizeFlags::EXPAND_FILL);
        reset->pressed.connect(this, [this] { reset_defaults(); });
    }
    auto* back_button = _button(buttons, "SettingsBackButton", "BACK");
    back_button->set_h_size_flags(SizeFlags::EXPAND_FILL);
    back_button->pressed.connect(this, [this] { back(); });

    // A hidden panel is filled later by open(). After a resize with the panel open, this puts the
    // values into the new controls.
    if (is_open()) _fill_from_store();
    // Comes last, when the new controls exist; an empty name, meaning focus was elsewhere, changes
    // nothing.
    MenuStyle::refocus(_content, focused);
}

void SettingsPanel::_build_general(Control* list) {
    const float k = _k;
    const bool overworld_rows = _where != Where::CAMPAIGN;

    _caption(list, "AudioCaption", "AUDIO");
    _master = _slider_line(list, "Master", "MASTER", &_master_value);
    // The range is set before the handler is connected, here and for the other sliders, so that
    // any adjustment of the value to the new range cannot reach the setter and overwrite what the
    // player has stored.
    _master->set_range(0.0, 1.0, 0.05);
    _master->value_changed.connect(this, [this](double v) { set_master_volume(v); });
    _music = _slider_line(list, "Music", "MUSIC VOLUME", &_music_value);
    _music->set_range(0.0, 1.0, 0.05);
    _music->value_changed.connect(this, [this](double v) { set_music_volume(v); });
    _sfx = _slider_line(list, "Sfx", "SFX VOLUME", &_sfx_value);
    _sfx->set_range(0.0, 1.0, 0.05);
    _sfx->value_changed.connect(this, [this](double v) { set_sfx_volume(v); });
    _first_focus = _master;

    // Mouse look belongs to the surface part, so the campaign has no such rows and leaves _sens,
    // _sens_level and _invert null.
    if (overworld_rows) {
        _caption(list, "ControlsCaption", _where == Where::OVERWORLD ? "CONTROLS" : "SURFACE EXPEDITION CONTROLS");
        _sens = _slider_row(list, "Sensitivity", "MOUSE SENSITIVITY", &_sens_value);
        // A plain 1-10 first, the stored value after it in small type.
        if (auto* row = dynamic_cast<Control*>(list->find_node("SensitivityRow"))) {
            _sens_level = row->add(MenuStyle::label("SensitivityLevel", "", 15, VALUE_INK, k, 0.35f, 1));
            _sens_level->set_custom_minimum_size({std::round(34.0f * k), 0.0f});
            // The new label was added at the end; index 1 moves it between the caption and the raw
            // value, so the line reads caption, level, value.
            row->move_child(_sens_level, 1);
            _sens_value->set_font_size(MenuStyle::font_px(11, k));
            _sens_value->set_color(REFERENCE_INK);
            _sens_value->set_v_size_flags(SizeFlags::SHRINK_CENTER);
        }
        _sens->set_range(SENS_MIN, SENS_MAX, SENS_STEP);
        _sens->value_changed.connect(this, [this](double v) { set_sensitivity(v); });
        _invert = _check_row(list, "Invert", "INVERT Y AXIS");
        _invert->toggled.connect(this, [this](bool on) { set_invert_y(on); });
    }

    _caption(list, "DisplayCaption", "DISPLAY");
    _reduced = _check_row(list, "ReducedMotion", "REDUCED MOTION (no camera shake)");
    _reduced->toggled.connect(this, [this](bool on) { set_reduced_motion(on); });
    _fullscreen = _check_row(list, "Fullscreen", "FULLSCREEN");
    _fullscreen->toggled.connect(this, [this](bool on) { set_fullscreen(on); });
    _battery = _check_row(list, "BatterySaver", "BATTERY SAVER (30 FPS CAP)");
    _battery->toggled.connect(this, [this](bool on) { set_battery_saver(on); });

    // The 3D renderer's quality tier: a button that steps AUTO → HIGH → LOW.
    auto* qline = list->make<HBox>("QualityRow", 0);
    qline->set_mouse_filter(MouseFilter::IGNORE);
    auto* ql = qline->add(MenuStyle::label("QualityLabel", "3D RENDER QUALITY", 15, INK, k, 0.35f, 1));
    ql->set_h_size_flags(SizeFlags::EXPAND_FILL);
    ql->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    _quality = qline->make<Button>("QualityButton", "AUTO");
    MenuStyle::dress_button(*_quality, k, 13);
    // Set after the dressing, which would otherwise force the button to the full touch height and
    // stretch the row.
    _quality->set_custom_minimum_size({std::round(96.0f * k), std::round(24.0f * k)});
    // The current tier is read from the display at the moment of the press, not from the caption,
    // so the step stays right if something else changed the tier. Without services it starts from
    // "auto".
    _quality->pressed.connect(this, [this] {
        const std::string now = Services::get() ? Services::get()->display().render_quality() : "auto";
        set_render_quality(DisplayOptions::next_quality(now));
    });

    // The frame rate the 3D world's resolution bends to hold: AUTO → 60 FPS → 30 FPS → OFF.
    auto* fline = list->make<HBox>("FrameRateRow", 0);
    fline->set_mouse_filter(MouseFilter::IGNORE);
    auto* fl = fline->add(MenuStyle::label("FrameRateLabel", "FRAME RATE", 15, INK, k, 0.35f, 1));
    fl->set_h_size_flags(SizeFlags::EXPAND_FILL);
    fl->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    _frame_rate = fline->make<Button>("FrameRateButton", "AUTO");
    MenuStyle::dress_button(*_frame_rate, k, 13);
    _frame_rate->set_custom_minimum_size({std::round(96.0f * k), std::round(24.0f * k)});
    _frame_rate->pressed.connect(this, [this] {
        // Steps from the display's own mode, in the same way as the quality button.
        const std::string now = Services::get() ? Services::get()->display().frame_rate() : "auto";
        set_frame_rate(DisplayOptions::next_frame_rate(now));
    });

    if (overworld_rows) {
        _build_subtitle_rows(list);
        _caption(list, "ReferenceCaption", _where == Where::OVERWORLD ? "CONTROLS REFERENCE" : "SURFACE EXPEDITION KEYS");
        _reference = list->add(MenuStyle::label("ControlsReference", reference_text(), 11.5f, REFERENCE_INK, k, 0.2f, 0));
        // The reference can be longer than the card is wide, above all when rebound keys have long
        // names, so it wraps.
        _reference->set_autowrap(true);
        _reference->set_line_spacing(std::round(1.0f * k));
    }
}

// Builds the rows for one device and one part at a time, as chosen in _device and _part. Binding
// buttons are created with empty text, and _fill_controls() at the end words them.
void SettingsPanel::_build_controls(Control* list) {
    const float k = _k;
    // Keyboard or pad, and (where both parts are played from here) campaign or surface.
    auto switch_row = [&](const char* name) {
        auto* row = list->make<HBox>(name, int(std::lround(8.0f * k)));
        row->set_mouse_filter(MouseFilter::IGNORE);
        return row;
    };
    // Makes one half of a two-way switch. The chosen half gets the mark and the amber accent;
    // since that is fixed when the button is made, picking the other half calls for a rebuild.
    auto choice = [&](Control* row, const char* name, const char* text, bool on, auto&& pick) {
        auto* b = row->make<Button>(name, on ? std::string("\xe2\x96\xb8 ") + text : std::string(text));
        dress_small(*b, k, 12, on ? SectorArt::AMBER : Color{0.55f, 0.6f, 0.72f});
        b->set_custom_minimum_size({0.0f, std::round(24.0f * k)});
        b->set_h_size_flags(SizeFlags::EXPAND_FILL);
        b->pressed.connect(this, pick);
        return b;
    };
    auto* devices = switch_row("BindDeviceRow");
    Button* keys = choice(devices, "KeyboardBindingsButton", "KEYBOARD & MOUSE", _device == BindDevice::KEYS,
                          [this] { show_device(BindDevice::KEYS); });
    Button* pad = choice(devices, "PadBindingsButton", "GAMEPAD", _device == BindDevice::PAD,
                         [this] { show_device(BindDevice::PAD); });
    // Focus starts on the device now shown, so a press of the accept button at once changes
    // nothing the player can see.
    Button* first = _device == BindDevice::KEYS ? keys : pad;
    // In the campaign the constructors have set _part to CAMPAIGN, so no switch is offered.
    if (_where != Where::CAMPAIGN) {
        auto* parts = switch_row("BindPartRow");
        choice(parts, "CampaignBindingsButton", "CAMPAIGN", _part == BindPart::CAMPAIGN,
               [this] { show_part(BindPart::CAMPAIGN); });
        choice(parts, "SurfaceBindingsButton", "SURFACE EXPEDITION", _part == BindPart::SURFACE,
               [this] { show_part(BindPart::SURFACE); });
    }

    for (const ControlBindings::Action& a : ControlBindings::actions()) {
        // The table holds actions of both parts; this keeps those of the part on show, in the
        // table's order.
        if (a.part != _part) continue;
        auto* line = list->make<HBox>(std::string(a.action) + "Row", 0);
        line->set_mouse_filter(MouseFilter::IGNORE);
        auto* l = line->add(MenuStyle::label(std::string(a.action) + "Label", a.label, 13.5f, INK, k, 0.35f, 1));
        l->set_h_size_flags(SizeFlags::EXPAND_FILL);
        l->set_v_size_flags(SizeFlags::SHRINK_CENTER);
        auto* b = line->make<Button>(std::string(a.action) + "Binding", "");
        dress_small(*b, k, 12);
        b->set_custom_minimum_size({std::round(190.0f * k), std::round(22.0f * k)});
        // A copy of its own for the handler, which runs long after this loop.
        const std::string action = a.action;
        b->pressed.connect(this, [this, action] { listen(action); });
        // Remembers which button belongs to which action, so that texts can be rewritten without a
        // rebuild when a binding changes.
        _bind_rows.push_back({action, b});
    }
    _status_label = list->add(MenuStyle::label("ControlsStatus", "", 11.5f, VALUE_INK, k, 0.25f, 0));
    _status_label->set_autowrap(true);
    // Height is kept free even when the line is empty, so a message appearing does not push the
    // rows about.
    _status_label->set_custom_minimum_size({0.0f, std::round(30.0f * k)});
    _first_focus = first;
    _fill_controls();
}

// Rewrites the binding rows and the status line from the present state, and is called after each
// change to either. A row being listened to shows the prompt in place of its bindings.
void SettingsPanel::_fill_controls() {
    // With no pad connected the buttons still need names, and the Xbox ones are used.
    const PadKind kind = Input::get().pad_count() > 0 ? Input::get().last_pad_kind() : PadKind::XBOX;
    for (const BindRow& row : _bind_rows) {
        if (row.action == _listening) {
            row.button->set_text(_device == BindDevice::KEYS ? "PRESS A KEY" : "PRESS A BUTTON");
            continue;
        }
        std::string text;
        std::vector<std::string> seen;  // both Shift keys read "[SHIFT]": named once
        for (const Input::Binding& b : ControlBindings::on(row.action, _device)) {
            const std::string g = ControlBindings::describe(b, kind);
            if (std::find(seen.begin(), seen.end(), g) != seen.end()) continue;
            seen.push_back(g);
            if (!text.empty()) text += " ";
            text += g;
        }
        // An action with nothing bound on this device shows a dash, so the button does not look
        // broken or empty.
        row.button->set_text(text.empty() ? "\xe2\x80\x94" : text);
    }
    // The hint tells how to give up while listening, or what to do when there is nothing to
    // report. After a rebinding, _status holds the outcome and nothing is listening, so the hint
    // is empty and the outcome stands alone.
    if (_status_label) {
        std::string hint;
        if (!_listening.empty())
            hint = _device == BindDevice::KEYS ? "ESC OR A LEFT CLICK GIVES UP" : "START GIVES UP";
        else if (_status.empty())
            hint = "PICK AN ACTION, THEN PRESS ITS NEW " + std::string(_device == BindDevice::KEYS ? "KEY" : "BUTTON");
        _status_label->set_text(_status.empty() ? hint : _status + (hint.empty() ? "" : "\n" + hint));
    }
}

// ---- pages and rebinding ------------------------------------------------------------------------

void SettingsPanel::show_page(Page page) {
    // Takes effect in two steps: the page changes now, the controls at the end of the frame.
    _page = page;
    _rebuild_soon(page == Page::GENERAL ? "GeneralTab" : page == Page::CONTROLS ? "ControlsTab" : "AccessTab");
}

void SettingsPanel::_build_access(Control* list) {
    const float k = _k;
    // The handler keeps the key as a pointer, not as a copy of its text, so a key given here must
    // live as long as the box. The pair is also listed in _option_boxes, which is how
    // _fill_access() finds each box's setting.
    auto option = [&](const char* name, const char* text, const char* key) {
        CheckBox* box = _check_row(list, name, text);
        box->toggled.connect(this, [this, key](bool on) { set_option(key, on); });
        _option_boxes.emplace_back(key, box);
        return box;
    };
    _caption(list, "HoldCaption", "HOLD OR TOGGLE");
    CheckBox* first = option("AimToggle", "CAMPAIGN AIM: CLICK, MOVE, CLICK", PlayerOptions::AIM_TOGGLE);
    // Sprint and charge are surface actions; the campaign panel leaves them out and keeps the aim
    // option.
    if (_where != Where::CAMPAIGN) {
        option("SprintToggle", "SPRINT: PRESS TO START AND STOP", PlayerOptions::SPRINT_TOGGLE);
        option("ChargeToggle", "CHARGE THRUSTER: PRESS, NOT HOLD", PlayerOptions::CHARGE_TOGGLE);
    }
    _caption(list, "MotionCaption", "MOTION AND LIGHT");
    option("CameraShake", "CAMERA SHAKE", PlayerOptions::CAMERA_SHAKE);
    option("ScreenFlash", "SCREEN FLASHES", PlayerOptions::SCREEN_FLASH);

    _caption(list, "SeeingCaption", "SEEING");
    auto* cline = list->make<HBox>("ColourVisionRow", 0);
    cline->set_mouse_filter(MouseFilter::IGNORE);
    auto* cl = cline->add(MenuStyle::label("ColourVisionLabel", "COLOUR VISION", 15, INK, k, 0.35f, 1));
    cl->set_h_size_flags(SizeFlags::EXPAND_FILL);
    cl->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    _colour = cline->make<Button>("ColourVisionButton", "OFF");
    MenuStyle::dress_button(*_colour, k, 13);
    _colour->set_custom_minimum_size({std::round(150.0f * k), std::round(24.0f * k)});
    _colour->pressed.connect(this, [this] {
        const std::string now = save_store() ? PlayerOptions::colour_vision(*save_store()) : "off";
        // Steps off, red_green, blue_yellow and round to off; the last branch also brings any
        // other value back to off.
        set_colour_vision(now == "off" ? "red_green" : now == "red_green" ? "blue_yellow" : "off");
    });
    _scale = _slider_row(list, "InterfaceScale", "INTERFACE SCALE", &_scale_value);
    _scale->set_range(PlayerOptions::SCALE_MIN, PlayerOptions::SCALE_MAX, PlayerOptions::SCALE_STEP);
    _scale->value_changed.connect(this, [this](double v) { set_interface_scale(v); });
    _first_focus = first;
}

// Sets boxes and slider without signals, so that opening the page does not store the values it has
// just read. With no save it shows the defaults from PlayerOptions, which need not be false.
void SettingsPanel::_fill_access() {
    ChronoSaveManager* save = save_store();
    for (auto& [key, box] : _option_boxes)
        box->set_pressed_no_signal(save ? PlayerOptions::flag(*save, key) : PlayerOptions::default_flag(key));
    const std::string colour = save ? PlayerOptions::colour_vision(*save) : "off";
    if (_colour) _colour->set_text(colour_vision_text(colour));
    const double scale = save ? PlayerOptions::interface_scale(*save) : PlayerOptions::DEF_SCALE;
    if (_scale) {
        _scale->set_value_no_signal(scale);
        _scale_value->set_text(percent_text(scale));
    }
}

std::string SettingsPanel::colour_vision_text(std::string_view mode) {
    if (mode == "red_green") return "RED-GREEN";
    if (mode == "blue_yellow") return "BLUE-YELLOW";
    return "OFF";
}

void SettingsPanel::show_device(BindDevice device) {
    _device = device;
    _rebuild_soon(device == BindDevice::KEYS ? "KeyboardBindingsButton" : "PadBindingsButton");
}

void SettingsPanel::show_part(BindPart part) {
    _part = part;
    _rebuild_soon(part == BindPart::CAMPAIGN ? "CampaignBindingsButton" : "SurfaceBindingsButton");
}

// The button pressed to get here is among what a rebuild replaces, so the rebuild waits for
// the end of the frame, and then focuses the control of that name again.
void SettingsPanel::_rebuild_soon(const std::string& focus) {
    // The row that was listening is about to be replaced, and an old message would make no sense
    // on the new page.
    _listening.clear();
    _status.clear();
    _focus_after = focus;
    // Several requests in one frame share one rebuild. If CONTROLS and then ACCESS are asked for,
    // the build runs once, reads _page as ACCESS, and focuses the name given last. Outside a tree
    // nothing is queued.
    if (_rebuild_queued || !tree()) return;
    _rebuild_queued = true;
    // The deferred call holds a bare this, and the panel may be freed before the frame ends; the
    // expired token then stops it before it touches a member.
    std::weak_ptr<void> life = life_token();
    tree()->call_deferred([this, life] {
        if (life.expired()) return;
        _rebuild_queued = false;
        _build();
        // Runs after _build(), so it overrides the focus that _build() itself restored. A panel
        // closed in the meantime must not take focus from the screen beneath.
        if (auto* c = dynamic_cast<Control*>(find_node(_focus_after)); c && is_open()) c->grab_focus();
    });
}

// Starts waiting for a new control; an unknown action is ignored. Calling it again for another row
// moves the prompt there and starts the countdown afresh, with no binding changed.
void SettingsPanel::listen(const std::string& action) {
    if (!ControlBindings::find(action)) return;
    _listening = action;
    _listen_left = LISTEN_SECONDS;
    _status.clear();
    _fill_controls();
}

// Ends the wait without touching the bindings. An empty reason brings the usual hint back, a text
// is shown in its place.
void SettingsPanel::_stop_listening(const std::string& why) {
    _listening.clear();
    _status = why;
    _fill_controls();
}

// Binds a control to an action and reports the outcome in the status line. It returns false for an
// unknown action, without touching the panel, and for a control that ControlBindings refuses; in
// the second case the listening ends and the message says so.
bool SettingsPanel::rebind(const std::string& action, const Input::Binding& control) {
    const ControlBindings::Action* entry = ControlBindings::find(action);
    if (!entry) return false;
    const PadKind kind = Input::get().pad_count() > 0 ? Input::get().last_pad_kind() : PadKind::XBOX;
    const std::string shown = ControlBindings::describe(control, kind);
    const ControlBindings::Result r = ControlBindings::rebind(action, control);
    // Cleared before either branch redraws, or the row would go on showing the prompt instead of
    // its binding.
    _listening.clear();
    if (!r.ok) {
        _status = shown + " STAYS WITH THE MENUS";
        _fill_controls();
        return false;
    }
    // Reached after a successful change alone, so a refused control writes nothing to the save.
    if (ChronoSaveManager* save = save_store()) ControlBindings::store(*save);
    // The control already belonged to another action and the two changed places. With [F] taken
    // from SPRINT, which receives [SPACE], the line reads "[F] WAS SPRINT: SWAPPED, SPRINT IS NOW
    // [SPACE]". If the other action is left with nothing on this device, it says UNBOUND.
    if (!r.swapped_with.empty()) {
        const ControlBindings::Action* other = ControlBindings::find(r.swapped_with);
        std::string now;
        for (const Input::Binding& b : ControlBindings::on(r.swapped_with, _device)) now += (now.empty() ? "" : " ") + ControlBindings::describe(b, kind);
        _status = shown + " WAS " + std::string(other ? other->label : r.swapped_with.c_str()) + ": SWAPPED, " +
                  (other ? other->label : r.swapped_with.c_str()) + " IS NOW " + (now.empty() ? "UNBOUND" : now);
    } else {
        _status = std::string(entry->label) + " IS NOW " + shown;
    }
    _fill_controls();
    return true;
}

void SettingsPanel::reset_controls() {
    if (_listening.size()) _listening.clear();
    // Takes neither device nor part, so the reset is not limited to the rows on show.
    ControlBindings::reset();
    if (ChronoSaveManager* save = save_store()) ControlBindings::store(*save);
    _status = "EVERY CONTROL IS BACK ON ITS DEFAULT";
    _fill_controls();
}

// The press that answers a listening row: a key or a mouse button on the keyboard page, a
// pad button or a stick or trigger pushed past the press point on the pad page. Everything
// else is swallowed while listening, so no menu reacts to the keys being tried.
bool SettingsPanel::_listen_input(InputEvent& ev) {
    // False means the event was not wanted and input() may go on with it; once a row listens, the
    // answer is true for any event, used or not.
    if (_listening.empty()) return false;
    ev.handled = true;
    // A copy, because rebind() takes the name by reference and clears _listening along the way.
    const std::string action = _listening;
    switch (ev.type) {
    case InputType::KEY:
        // Releases and key repeats do not count. The release of the key that pressed the row's
        // button arrives after listening has begun, and must not become the new binding.
        if (!ev.pressed || ev.echo) return true;
        // Gives up on both pages, so Escape cannot be chosen as a binding here. Other keys are
        // swallowed without effect on the pad page.
        if (ev.key == "Escape" || ev.key == "AC Back") {
            _stop_listening("");
        } else if (_device == BindDevice::KEYS) {
            Input::Binding b;
            b.key = ev.key;
            rebind(action, b);
        }
        return true;
    case InputType::MOUSE_BUTTON:
        if (!ev.pressed) return true;
        // The left button is kept for giving up; right and middle can be bound, on the keyboard
        // page.
        if (ev.button == MouseButton::LEFT) {
            _stop_listening("");
        } else if (_device == BindDevice::KEYS && (ev.button == MouseButton::RIGHT || ev.button == MouseButton::MIDDLE)) {
            Input::Binding b;
            b.button = ev.button;
            rebind(action, b);
        }
        return true;
    case InputType::TOUCH:
        // A touch made from the mouse is left to the mouse case above, which already decides what
        // that press means.
        if (ev.phase == TouchPhase::PRESS && !ev.from_mouse) _stop_listening("");
        return true;
    case InputType::BACK:
        if (ev.pressed) _stop_listening("");
        return true;
    case InputType::PAD_BUTTON:
        if (!ev.pressed) return true;
        // START gives up on both pages. B does so on the keyboard page alone, since on the pad
        // page it is a button the player may want to bind.
        if (ev.pad_button == PadButton::START || (_device == BindDevice::KEYS && ev.pad_button == PadButton::B)) {
            _stop_listening("");
        } else if (_device == BindDevice::PAD) {
            Input::Binding b;
            b.pad_button = ev.pad_button;
            rebind(action, b);
        }
        return true;
    case InputType::PAD_AXIS:
        // The absolute value lets a stick count in both directions, and the threshold keeps slight
        // movement or drift from being taken as an answer.
        if (_device == BindDevice::PAD && std::fabs(ev.axis_value) >= Gamepad::PRESS_POINT) {
            // The binding is made from text: the axis name with a minus for a negative value, else
            // a plus. The two directions of a stick are thus separate controls. If the text does
            // not parse, listening goes on.
            if (auto b = ControlBindings::parse(std::string(Gamepad::axis_name(ev.pad_axis)) + (ev.axis_value < 0 ? "-" : "+"),
                                                BindDevice::PAD))
                rebind(action, *b);
        }
        return true;
    default:
        return true;  // actions made from sticks, motion: nothing while listening
    }
}

void SettingsPanel::process(double dt) {
    // The countdown runs in seconds while a row listens and costs nothing otherwise. It ends the
    // wait for a player who has no way to answer, for example on the pad page with no pad at hand.
    if (_listening.empty()) return;
    _listen_left -= dt;
    if (_listen_left <= 0.0) _stop_listening("NOTHING PRESSED: THE CONTROL IS UNCHANGED");
}

// ---- open and close -----------------------------------------------------------------------------

void SettingsPanel::open() {
    // Values are read again on each opening, because volumes, display modes or options may have
    // changed while the panel was hidden.
    show();
    _fill_from_store();
    if (_first_focus) _first_focus->grab_focus();
}

void SettingsPanel::back() {
    // A second call does nothing, so closed is not emitted twice for one closing.
    if (!is_open()) return;
    _listening.clear();
    if (_first_focus) _first_focus->release_focus();
    hide();
    // Emitted after hiding, so a listener finds the panel already closed. The next line still uses
    // the panel, so a listener must not destroy it on the spot.
    closed.emit();
    // In the campaign the layer is made for one use and goes with the panel. The freeing is queued
    // because this code is still running inside the panel, often from its own button.
    if (_where == Where::CAMPAIGN && parent()) parent()->queue_free();
}

// Fills the controls of the page in _page, which must have been built first: the sliders of the
// GENERAL page are used without a null test.
void SettingsPanel::_fill_from_store() {
    if (_page == Page::CONTROLS) {
        _fill_controls();
        return;
    }
    if (_page == Page::ACCESS) {
        _fill_access();
        return;
    }
    Services* s = Services::get();
    ChronoSaveManager* save = save_store();
    // Music and effects volumes come from the running services, the master volume from the save,
    // since that is where its setter puts it.
    const double music = s ? s->music().get_volume() : DEF_MUSIC;
    const double sfx = s ? s->sfx().get_volume() : DEF_SFX;
    const double master = save ? PlayerOptions::master_volume(*save) : PlayerOptions::DEF_MASTER;
    _master->set_value_no_signal(master);
    _master_value->set_text(percent_text(master));
    _music->set_value_no_signal(music);
    _music_value->set_text(percent_text(music));
    _sfx->set_value_no_signal(sfx);
    _sfx_value->set_text(percent_text(sfx));
    if (_sens) {
        // The handle sits at the nearest step; the label keeps the stored value.
        const double sens = save ? json_read::number_or(save->get_setting("mouse_sensitivity", DEF_SENS), DEF_SENS)
                                 : DEF_SENS;
        _sens->set_value_no_signal(sens);
        _sens_value->set_text(sensitivity_text(sens));
        if (_sens_level) _sens_level->set_text(std::to_string(sensitivity_level(sens)));
    }
    if (_invert) _invert->set_pressed_no_signal(stored_flag("invert_y"));
    _reduced->set_pressed_no_signal(stored_flag("reduced_motion"));
    _show_display_options();
    _show_subtitle_options();
}

void SettingsPanel::_show_display_options() {
    // The four display controls are built together on the GENERAL page, so testing one of them
    // answers for the others.
    if (!_fullscreen) return;
    Services* s = Services::get();
    _fullscreen->set_pressed_no_signal(s ? s->display().fullscreen() : false);
    _battery->set_pressed_no_signal(s ? s->display().battery_saver() : false);
    _quality->set_text(quality_text(s ? s->display().render_quality() : "auto"));
    _frame_rate->set_text(frame_rate_text(s ? s->display().frame_rate() : "auto"));
}

void SettingsPanel::reset_defaults() {
    // Controls on show are moved silently first, then the setters run whether or not the controls
    // exist. From the ACCESS page _music is null, yet the volumes are still reset.
    if (_music) {
        _music->set_value_no_signal(DEF_MUSIC);
        _music_value->set_text(percent_text(DEF_MUSIC));
        _sfx->set_value_no_signal(DEF_SFX);
        _sfx_value->set_text(percent_text(DEF_SFX));
    }
    if (_sens) {
        _sens->set_value_no_signal(DEF_SENS);
        _sens_value->set_text(sensitivity_text(DEF_SENS));
        if (_sens_level) _sens_level->set_text(std::to_string(sensitivity_level(DEF_SENS)));
    }
    set_music_volume(DEF_MUSIC);
    set_sfx_volume(DEF_SFX);
    set_sensitivity(DEF_SENS);
    // Boxes cleared silently, then each setter runs with false.
    if (_invert) _invert->set_pressed_no_signal(false);
    set_invert_y(false);
    if (_reduced) _reduced->set_pressed_no_signal(false);
    set_reduced_motion(false);
    if (_fullscreen) _fullscreen->set_pressed_no_signal(false);
    set_fullscreen(false);
    if (_battery) _battery->set_pressed_no_signal(false);
    set_battery_saver(false);
    // This setter and the next write their button's caption themselves, so no separate step is
    // needed.
    set_render_quality("auto");
    set_frame_rate("auto");
    // The additions beside the volumes and on the ACCESS page come back too.
    set_master_volume(PlayerOptions::DEF_MASTER);
    if (_master) _master->set_value_no_signal(PlayerOptions::DEF_MASTER);
    for (const char* key : {PlayerOptions::AIM_TOGGLE, PlayerOptions::SPRINT_TOGGLE, PlayerOptions::CHARGE_TOGGLE,
                            PlayerOptions::CAMERA_SHAKE, PlayerOptions::SCREEN_FLASH})
        set_option(key, PlayerOptions::default_flag(key));
    set_colour_vision("off");
    ChronoSaveManager* save = save_store();
    // Setting the scale makes every screen lay itself out again, so it is skipped when the scale
    // is already at its default.
    if (save && PlayerOptions::interface_scale(*save) != PlayerOptions::DEF_SCALE) set_interface_scale(PlayerOptions::DEF_SCALE);
    // The setters used above do not move the option boxes, so on the ACCESS page they are read
    // back from the save.
    if (_page == Page::ACCESS) _fill_access();
    if (_subs_shown) {
        const SubtitleOptions defaults;
        defaults.store(save_store());
        _show_subtitle_options();
    }
}

// ---- setters ------------------------------------------------------------------------------------

void SettingsPanel::set_music_volume(double v) {
    // The value goes to the service; nothing is written to the settings from here.
    if (Services* s = Services::get()) s->music().set_volume(float(v));
    if (_music_value) _music_value->set_text(percent_text(v));
}

void SettingsPanel::set_sfx_volume(double v) {
    if (Services* s = Services::get()) s->sfx().set_volume(float(v));
    if (_sfx_value) _sfx_value->set_text(percent_text(v));
}

void SettingsPanel::set_sensitivity(double v) {
    // Stored before _copy_to_runner(), which reads the value back from the save and would
    // otherwise hand over the old one. The same order holds in the setters below.
    store("mouse_sensitivity", v);
    if (_sens_value) _sens_value->set_text(sensitivity_text(v));
    if (_sens_level) _sens_level->set_text(std::to_string(sensitivity_level(v)));
    _copy_to_runner();
}

void SettingsPanel::set_invert_y(bool on) {
    store("invert_y", on);
    _copy_to_runner();
}

void SettingsPanel::set_reduced_motion(bool on) {
    store("reduced_motion", on);
    _copy_to_runner();
}

void SettingsPanel::set_fullscreen(bool on) {
    // Asks the display alone; the check box is set from the display's own state in
    // _show_display_options(), so it shows what is really in force.
    if (Services* s = Services::get()) s->display().set_fullscreen(on);
}

void SettingsPanel::set_battery_saver(bool on) {
    if (Services* s = Services::get()) s->display().set_battery_saver(on);
}

void SettingsPanel::set_render_quality(std::string_view tier) {
    if (Services* s = Services::get()) s->display().set_render_quality(tier);
    // The caption follows the request even when there are no services to apply it.
    if (_quality) _quality->set_text(quality_text(tier));
}

void SettingsPanel::set_frame_rate(std::string_view mode) {
    if (Services* s = Services::get()) s->display().set_frame_rate(mode);
    if (_frame_rate) _frame_rate->set_text(frame_rate_text(mode));
}

void SettingsPanel::set_master_volume(double v) {
    // Has to be stored first, as apply_master_volume() takes no argument and reads the volume from
    // the save.
    store(PlayerOptions::MASTER_VOLUME, std::clamp(v, 0.0, 1.0));
    apply_master_volume();
    if (_master_value) _master_value->set_text(percent_text(v));
}

void SettingsPanel::apply_master_volume() {
    Services* s = Services::get();
    if (!s) return;
    AudioServer& audio = s->audio();
    const int master = audio.bus_index("Master");
    // A missing bus gives a negative index and is passed over. The bus works in decibels while the
    // setting is linear: 1.0 becomes 0 dB and 0.5 about -6 dB.
    if (master >= 0) audio.set_bus_volume_db(master, linear_to_db(float(PlayerOptions::master_volume(s->save()))));
}

void SettingsPanel::set_option(const char* key, bool on) {
    // Of these options, camera shake and sprint toggle are handed to a running player at once; for
    // the others this writes the save.
    store(key, on);
    _copy_to_runner();
}

void SettingsPanel::set_colour_vision(std::string_view mode) {
    // An unknown mode becomes "off" before it is stored, shown or passed on, so the three cannot
    // disagree.
    const std::string m = PlayerOptions::is_colour_vision(mode) ? std::string(mode) : "off";
    store(PlayerOptions::COLOUR_VISION, m);
    SectorArt::set_colour_vision(m);
    if (_colour) _colour->set_text(colour_vision_text(m));
}

void SettingsPanel::set_interface_scale(double v) {
    // Rounded to a tenth and then held within the limits: 1.26 becomes 12.6, then 13, then 1.3.
    // The rounding also removes the small errors a slider's steps build up.
    const double f = std::clamp(std::round(v * 10.0) / 10.0, PlayerOptions::SCALE_MIN, PlayerOptions::SCALE_MAX);
    store(PlayerOptions::INTERFACE_SCALE, f);
    if (_scale_value) _scale_value->set_text(percent_text(f));
    SectorArt::set_interface_scale(float(f));
    // Every screen lays itself out again, as after a window resize; not inside the slider's
    // own change, which that rebuild replaces.
    if (tree()) {
        std::weak_ptr<void> life = life_token();
        tree()->call_deferred([this, life] {
            // The tree is asked for again because the panel may have been taken out of it while
            // the call waited. The notice comes back to this panel too, whose notification() then
            // rebuilds it at the new scale.
            if (!life.expired() && tree()) tree()->notify_all(Notification::WINDOW_RESIZED);
        });
    }
}

void SettingsPanel::_copy_to_runner() {
    if (!tree()) return;
    // The player is present in the tree only in some screens. Where it is absent nothing is
    // copied, and the values stay in the save.
    auto* runner = dynamic_cast<RunnerSettings*>(tree()->find_node("CoreRunner"));
    ChronoSaveManager* save = save_store();
    if (!runner || !save) return;
    // The five fields are refreshed together whichever setter called, so the runner matches the
    // save as a whole.
    runner->mouse_sensitivity = json_read::number_or(save->get_setting("mouse_sensitivity", DEF_SENS), DEF_SENS);
    runner->invert_y = stored_flag("invert_y");
    runner->reduced_motion = stored_flag("reduced_motion");
    runner->camera_shake = PlayerOptions::flag(*save, PlayerOptions::CAMERA_SHAKE);
    runner->sprint_toggle = PlayerOptions::flag(*save, PlayerOptions::SPRINT_TOGGLE);
}

// ---- input and resizing ---------------------------------------------------------------------------

void SettingsPanel::input(InputEvent& event) {
    // Tested before the check on _where, so rebinding also works in the overworld, where cancel is
    // otherwise left to someone else. A key being tried is used up here and cannot close the
    // panel.
    if (is_open() && _listen_input(event)) return;
    // In the overworld the pause menu's owner answers cancel; elsewhere an open overlay
    // closes first.
    if (_where == Where::OVERWORLD || !is_open()) return;
    const bool back_request = event.type == InputType::BACK && event.pressed;
    if (back_request || event.is_action_pressed(ACTION_CANCEL)) {
        // Marked before closing, so the same press does not also act on the screen beneath.
        event.handled = true;
        back();
    }
}

void SettingsPanel::notification(Notification what) {
    Control::notification(what);
    // Before ready() there is nothing to rebuild, and ready() will build at the current size
    // anyway. A row that is listening survives the rebuild: _listening is a member, and
    // _fill_controls() shows the prompt again on the new button.
    if (what == Notification::WINDOW_RESIZED && is_ready()) _build();
}

} // namespace kel::game
