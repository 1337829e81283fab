#include "game/menus/SettingsPanel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/ui/Button.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Label.h"
#include "engine/ui/Range.h"
#include "engine/ui/Rects.h"
#include "game/art/SectorArt.h"
#include "game/menus/MenuStyle.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/services/DisplayOptions.h"
#include "game/services/MusicDirector.h"
#include "game/services/RunnerSettings.h"
#include "game/services/Services.h"
#include "game/services/Sfx.h"

namespace kel::game {

namespace {

constexpr Color INK{0.86f, 0.89f, 0.96f};        // row labels
constexpr Color VALUE_INK{1.0f, 0.86f, 0.62f};   // the numbers at the right of the sliders
constexpr Color REFERENCE_INK{0.62f, 0.68f, 0.8f};

ChronoSaveManager* save_store() { return Services::get() ? &Services::get()->save() : nullptr; }

bool stored_flag(const char* key) {
    ChronoSaveManager* save = save_store();
    return save && json_read::truthy_or(save->get_setting(key, false), false);
}

void store(const char* key, const nlohmann::json& value) {
    if (ChronoSaveManager* save = save_store()) save->set_setting(key, value);
}

// The panel's look at interface scale k: amber check boxes and slider fill, sizes scaled.
ThemeRef panel_theme(float k) {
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

} // namespace

SettingsPanel::SettingsPanel(Where where) : Control(NAME), _where(where) {
    set_preset(Preset::FULL_RECT);
    set_process_mode(ProcessMode::ALWAYS);
    hide();
}

SettingsPanel::~SettingsPanel() = default;

std::unique_ptr<CanvasLayerNode> SettingsPanel::make_layer(Where where) {
    auto layer = std::make_unique<CanvasLayerNode>(LAYER_NAME, LAYER);
    layer->set_process_mode(ProcessMode::ALWAYS);
    layer->add(std::make_unique<SettingsPanel>(where));
    return layer;
}

SettingsPanel* SettingsPanel::in_layer(CanvasLayerNode* layer) {
    return layer ? dynamic_cast<SettingsPanel*>(layer->get_child_named(NAME)) : nullptr;
}

// ---- texts ------------------------------------------------------------------------------------

std::string SettingsPanel::percent_text(double v) { return format("%d%%", int(std::lround(v * 100.0))); }

std::string SettingsPanel::sensitivity_text(double v) { return format("%.4f", v); }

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
    _build();
    if (Services* s = Services::get())
        s->display().changed.connect(this, [this] {
            if (is_open()) _show_display_options();
        });
    if (_where == Where::CAMPAIGN) open();
}

Label* SettingsPanel::_caption(Control* list, const char* name, const std::string& text) {
    auto* l = list->add(MenuStyle::label(name, text, 13, SectorArt::AMBER, _k, 0.55f, 3));
    l->set_custom_minimum_size({0.0f, std::round(17.0f * _k)});
    l->set_valign(VAlign::BOTTOM);
    return l;
}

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
    l->gui_event.connect(this, [box](InputEvent& ev, glm::vec2) {
        const bool click = ev.type == InputType::MOUSE_BUTTON && ev.button == MouseButton::LEFT && ev.pressed;
        if (!click && !(ev.is_touch_press() && !ev.from_mouse)) return;
        ev.handled = true;
        box->set_pressed(!box->is_pressed());
    });
    return box;
}

Button* SettingsPanel::_button(Control* parent, const char* name, const char* text) {
    auto* b = parent->make<Button>(name, text);
    MenuStyle::dress_button(*b, _k, 15);
    b->set_custom_minimum_size({0.0f, std::max(MenuStyle::MIN_TOUCH, std::round(40.0f * _k))});
    return b;
}

void SettingsPanel::_build() {
    const std::string focused = MenuStyle::focused_under(_content);
    if (_content) {
        remove_child(_content);
        _content = nullptr;
    }
    _k = MenuStyle::scale_for(tree()->viewport_size());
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

    auto* center = _content->make<Center>("SettingsCenter");
    center->set_preset(Preset::FULL_RECT);
    center->set_mouse_filter(MouseFilter::IGNORE);
    auto style = StyleBoxFlat::make(PANEL_BG, PANEL_BORDER, 1.0f, std::round(8.0f * k));
    style->set_content_margins(std::round(24.0f * k), std::round(12.0f * k));
    style->shadow_color = Color{0.0f, 0.0f, 0.0f, 0.5f};
    style->shadow_size = std::round(18.0f * k);
    auto* card = center->make<PanelContainer>("SettingsCard", style);
    card->set_custom_minimum_size({std::round(ROW_W * k), overworld_rows ? std::round(PANEL_H * k) : 0.0f});
    auto* list = card->make<VBox>("SettingsList", int(std::lround(2.0f * k)));
    list->set_mouse_filter(MouseFilter::IGNORE);

    auto* title = list->add(MenuStyle::label("SettingsTitle", "SETTINGS", 21, Color{1.0f, 0.93f, 0.82f}, k, 0.8f, 4));
    title->set_align(TextAlign::CENTER);

    _caption(list, "AudioCaption", "AUDIO");
    _music = _slider_row(list, "Music", "MUSIC VOLUME", &_music_value);
    _music->set_range(0.0, 1.0, 0.05);
    _music->value_changed.connect(this, [this](double v) { set_music_volume(v); });
    _sfx = _slider_row(list, "Sfx", "SFX VOLUME", &_sfx_value);
    _sfx->set_range(0.0, 1.0, 0.05);
    _sfx->value_changed.connect(this, [this](double v) { set_sfx_volume(v); });

    _sens = nullptr;
    _invert = nullptr;
    if (overworld_rows) {
        _caption(list, "ControlsCaption", _where == Where::OVERWORLD ? "CONTROLS" : "SURFACE EXPEDITION CONTROLS");
        _sens = _slider_row(list, "Sensitivity", "MOUSE SENSITIVITY", &_sens_value);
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
    _quality->set_custom_minimum_size({std::round(96.0f * k), std::round(24.0f * k)});
    _quality->pressed.connect(this, [this] {
        const std::string now = Services::get() ? Services::get()->display().render_quality() : "auto";
        set_render_quality(DisplayOptions::next_quality(now));
    });

    // The frame rate the 3D world's resolution bends to hold: AUTO → 60 FPS → 30 FPS → OFF.
    auto* fline = list->make<HBox>("FrameRateRow", 0);
    fline->set_mouse_filter(MouseFilter::IGNORE);
    auto* fl = fline->add(MenuStyle::label("FrameRateLabel", "FRAME RATE (3D RESOLUTION ADAPTS)", 15, INK, k, 0.35f, 1));
    fl->set_h_size_flags(SizeFlags::EXPAND_FILL);
    fl->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    _frame_rate = fline->make<Button>("FrameRateButton", "AUTO");
    MenuStyle::dress_button(*_frame_rate, k, 13);
    _frame_rate->set_custom_minimum_size({std::round(96.0f * k), std::round(24.0f * k)});
    _frame_rate->pressed.connect(this, [this] {
        const std::string now = Services::get() ? Services::get()->display().frame_rate() : "auto";
        set_frame_rate(DisplayOptions::next_frame_rate(now));
    });

    if (overworld_rows) {
        _caption(list, "ReferenceCaption", _where == Where::OVERWORLD ? "CONTROLS REFERENCE" : "SURFACE EXPEDITION KEYS");
        auto* ref = list->add(MenuStyle::label("ControlsReference", REFERENCE, 11.5f, REFERENCE_INK, k, 0.2f, 0));
        ref->set_autowrap(true);
        ref->set_line_spacing(std::round(1.0f * k));
    }

    // The buttons sit at the bottom of the card.
    auto* spacer = list->make<Control>("SettingsSpacer");
    spacer->set_mouse_filter(MouseFilter::IGNORE);
    spacer->set_v_size_flags(SizeFlags::EXPAND_FILL);
        auto* buttons = list->make<HBox>("SettingsButtons", int(std::lround(12.0f * k)));
    buttons->set_mouse_filter(MouseFilter::IGNORE);
    auto* reset = _button(buttons, "ResetDefaultsButton", "RESET DEFAULTS");
    reset->set_h_size_flags(SizeFlags::EXPAND_FILL);
    reset->pressed.connect(this, [this] { reset_defaults(); });
    auto* back_button = _button(buttons, "SettingsBackButton", "BACK");
    back_button->set_h_size_flags(SizeFlags::EXPAND_FILL);
    back_button->pressed.connect(this, [this] { back(); });

    if (is_open()) _fill_from_store();
    MenuStyle::refocus(_content, focused);
}

// ---- open and close -----------------------------------------------------------------------------

void SettingsPanel::open() {
    show();
    _fill_from_store();
    if (_music) _music->grab_focus();
}

void SettingsPanel::back() {
    if (!is_open()) return;
    if (_music) _music->release_focus();
    hide();
    closed.emit();
    if (_where == Where::CAMPAIGN && parent()) parent()->queue_free();
}

void SettingsPanel::_fill_from_store() {
    Services* s = Services::get();
    ChronoSaveManager* save = save_store();
    const double music = s ? s->music().get_volume() : DEF_MUSIC;
    const double sfx = s ? s->sfx().get_volume() : DEF_SFX;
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
    }
    if (_invert) _invert->set_pressed_no_signal(stored_flag("invert_y"));
    _reduced->set_pressed_no_signal(stored_flag("reduced_motion"));
    _show_display_options();
}

void SettingsPanel::_show_display_options() {
    Services* s = Services::get();
    _fullscreen->set_pressed_no_signal(s ? s->display().fullscreen() : false);
    _battery->set_pressed_no_signal(s ? s->display().battery_saver() : false);
    _quality->set_text(quality_text(s ? s->display().render_quality() : "auto"));
    _frame_rate->set_text(frame_rate_text(s ? s->display().frame_rate() : "auto"));
}

void SettingsPanel::reset_defaults() {
    _music->set_value_no_signal(DEF_MUSIC);
    _music_value->set_text(percent_text(DEF_MUSIC));
    _sfx->set_value_no_signal(DEF_SFX);
    _sfx_value->set_text(percent_text(DEF_SFX));
    if (_sens) {
        _sens->set_value_no_signal(DEF_SENS);
        _sens_value->set_text(sensitivity_text(DEF_SENS));
    }
    set_music_volume(DEF_MUSIC);
    set_sfx_volume(DEF_SFX);
    set_sensitivity(DEF_SENS);
    // Boxes cleared silently, then each setter runs with false.
    if (_invert) _invert->set_pressed_no_signal(false);
    set_invert_y(false);
    _reduced->set_pressed_no_signal(false);
    set_reduced_motion(false);
    _fullscreen->set_pressed_no_signal(false);
    set_fullscreen(false);
    _battery->set_pressed_no_signal(false);
    set_battery_saver(false);
    set_render_quality("auto");
    set_frame_rate("auto");
}

// ---- setters ------------------------------------------------------------------------------------

void SettingsPanel::set_music_volume(double v) {
    if (Services* s = Services::get()) s->music().set_volume(float(v));
    if (_music_value) _music_value->set_text(percent_text(v));
}

void SettingsPanel::set_sfx_volume(double v) {
    if (Services* s = Services::get()) s->sfx().set_volume(float(v));
    if (_sfx_value) _sfx_value->set_text(percent_text(v));
}

void SettingsPanel::set_sensitivity(double v) {
    store("mouse_sensitivity", v);
    if (_sens_value) _sens_value->set_text(sensitivity_text(v));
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
    if (Services* s = Services::get()) s->display().set_fullscreen(on);
}

void SettingsPanel::set_battery_saver(bool on) {
    if (Services* s = Services::get()) s->display().set_battery_saver(on);
}

void SettingsPanel::set_render_quality(std::string_view tier) {
    if (Services* s = Services::get()) s->display().set_render_quality(tier);
    if (_quality) _quality->set_text(quality_text(tier));
}

void SettingsPanel::set_frame_rate(std::string_view mode) {
    if (Services* s = Services::get()) s->display().set_frame_rate(mode);
    if (_frame_rate) _frame_rate->set_text(frame_rate_text(mode));
}

void SettingsPanel::_copy_to_runner() {
    if (!tree()) return;
    auto* runner = dynamic_cast<RunnerSettings*>(tree()->find_node("CoreRunner"));
    ChronoSaveManager* save = save_store();
    if (!runner || !save) return;
    runner->mouse_sensitivity = json_read::number_or(save->get_setting("mouse_sensitivity", DEF_SENS), DEF_SENS);
    runner->invert_y = stored_flag("invert_y");
    runner->reduced_motion = stored_flag("reduced_motion");
}

// ---- input and resizing ---------------------------------------------------------------------------

void SettingsPanel::input(InputEvent& event) {
    // In the overworld the pause menu's owner answers cancel; elsewhere an open overlay
    // closes first.
    if (_where == Where::OVERWORLD || !is_open()) return;
    const bool back_request = event.type == InputType::BACK && event.pressed;
    if (back_request || event.is_action_pressed(ACTION_CANCEL)) {
        event.handled = true;
        back();
    }
}

void SettingsPanel::notification(Notification what) {
    Control::notification(what);
    if (what == Notification::WINDOW_RESIZED && is_ready()) _build();
}

} // namespace kel::game
