// SettingsPanel: the volumes, the mouse controls, the display options, the subtitles of the
// overworld's radio and the overworld's key reference (worded for the device in hand).
// Every change is stored in the save at once and applied at once.
#pragma once

// The panel lives on its own overlay layer "SettingsLayer" at depth 80 (make_layer), hidden
// until open() and running through the program-wide pause. The overworld's world builder
// creates it beside its pause menu, whose "SETTINGS" button opens it; the main menu and the
// campaign play screen's pause card open the same panel. Where it stands decides a little:
//   OVERWORLD  every row; the cancel action and the back request are the pause menu's.
//   MAIN_MENU  every row, the overworld-only ones captioned as the surface expedition's
//              (the menu leads there); cancel and back close the panel.
//   CAMPAIGN   the overworld-only rows are left out; cancel and back close the panel. The
//              play screen builds this one through the screen registry (PATH) when its
//              pause card asks; it opens at once and its layer goes when it closes.
// Built in window pixels at the menus' interface scale, again when the window changes size.
//
// The rows stand on pages, one shown at a time under the title, each built by a function of
// its own (_build_general, _build_controls, ...), so a new group of options is a new section
// of a page or a new page:
//   GENERAL   the volumes, the mouse, the display options, the subtitles and the key reference
//   CONTROLS  every rebindable action's control, for the keyboard or the pad (ControlBindings)
//   ACCESS    hold or toggle, camera shake and flashes, colour vision, interface scale

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Signal.h"
#include "engine/gfx/Color.h"
#include "engine/ui/Control.h"
#include "game/services/ControlBindings.h"

#include <vector>

namespace kel {
class Button;
class CanvasLayerNode;
class CheckBox;
class Label;
class Slider;
} // namespace kel

namespace kel::game {

class SettingsPanel : public Control {
public:
    static constexpr const char* NAME = "SettingsPanel";
    static constexpr const char* LAYER_NAME = "SettingsLayer";
    static constexpr int LAYER = 80;
    /// Registered overlay: a "SettingsLayer" with a CAMPAIGN panel.
    static constexpr const char* PATH = "scenes/ui/Settings";
    /// Registered for the store screenshots: a main-menu panel open on the surface
    /// expedition's CONTROLS.
    static constexpr const char* CONTROLS_PATH = "scenes/ui/SettingsControls";

    static constexpr double DEF_MUSIC = 0.6;
    static constexpr double DEF_SFX = 0.8;
    static constexpr double DEF_SENS = 0.0022;
    static constexpr float ROW_W = 460.0f;    ///< panel width, interface px
    static constexpr float PANEL_H = 614.0f;  ///< panel height, interface px
    static constexpr Color PANEL_BG{0.03f, 0.05f, 0.1f, 0.96f};
    static constexpr Color PANEL_BORDER{1.0f, 0.72f, 0.35f, 0.35f};
    static constexpr double SENS_MIN = 0.0005, SENS_MAX = 0.01, SENS_STEP = 0.0005;
    static constexpr const char* REFERENCE =
        "WASD move \xc2\xb7 MOUSE look \xc2\xb7 SPACE jump \xc2\xb7 SHIFT sprint\n"
        "RIGHT-CLICK heat-hook \xc2\xb7 E interact \xc2\xb7 Q thermal pulse\n"
        "T astrolabe \xc2\xb7 ESC release mouse \xc2\xb7 TAB skip dialogue";
    /// The reference with a pad in hand; "{action}" becomes the pad's button.
    static constexpr const char* REFERENCE_PAD =
        "{move_forward} move \xc2\xb7 {look_right} look \xc2\xb7 {jump} jump \xc2\xb7 {sprint} sprint\n"
        "{hook_grapple} heat-hook \xc2\xb7 {interact} interact \xc2\xb7 {pulse} thermal pulse\n"
        "{astrolabe_toggle} astrolabe \xc2\xb7 {ui_pause} menu \xc2\xb7 {ui_focus_next} skip dialogue";

    enum class Where { OVERWORLD, MAIN_MENU, CAMPAIGN };
    enum class Page { GENERAL, CONTROLS, ACCESS };
    using BindDevice = ControlBindings::Device;
    using BindPart = ControlBindings::Part;
    /// How long the CONTROLS page waits for a control before it gives up listening.
    static constexpr double LISTEN_SECONDS = 6.0;

    explicit SettingsPanel(Where where = Where::OVERWORLD);
    /// A panel that opens by itself once ready, on `page` (and, for CONTROLS, on `part`).
    SettingsPanel(Where where, Page page, ControlBindings::Part part);
    ~SettingsPanel() override;

    /// The overlay "SettingsLayer" at depth 80 holding a hidden "SettingsPanel"; both keep
    /// running through the pause.
    static std::unique_ptr<CanvasLayerNode> make_layer(Where where);
    static std::unique_ptr<CanvasLayerNode> make_layer(std::unique_ptr<SettingsPanel> panel);
    /// The panel inside a layer made by make_layer.
    static SettingsPanel* in_layer(CanvasLayerNode* layer);

    // ---- texts (shared with tests) ----
    /// "60%": the value × 100, rounded.
    static std::string percent_text(double v);
    /// "0.0022".
    static std::string sensitivity_text(double v);
    /// The sensitivity as players read it, 1 (slowest, 0.0005) to 10 (fastest, 0.01); a stored
    /// value beyond the slider reads 10.
    static int sensitivity_level(double v);
    /// The key reference for the device in hand: with a pad, REFERENCE_PAD worded with its
    /// buttons; else REFERENCE while the keys it names are the defaults, or worded from the
    /// bindings.
    static std::string reference_text();
    /// The render quality button's caption for a stored tier ("AUTO", "HIGH", "LOW").
    static std::string quality_text(std::string_view tier);
    /// The frame rate button's caption for a stored mode ("AUTO", "60 FPS", "30 FPS", "OFF").
    static std::string frame_rate_text(std::string_view mode);

    /// Shows the panel with every control set from the stored values (no change handler runs).
    void open();
    bool is_open() const { return is_visible(); }
    /// "BACK": hides the panel and emits closed.
    void back();
    /// "RESET DEFAULTS": the sliders to 60%, 80% and 0.0022, every box cleared, each through
    /// its setter (so the window becomes windowed and the frame cap goes).
    void reset_defaults();
    Where where() const { return _where; }

    // ---- pages ----
    void show_page(Page page);
    Page page() const { return _page; }

    // ---- CONTROLS ----
    /// Which device's controls the page lists and rebinds, and which part of the game's actions.
    void show_device(BindDevice device);
    void show_part(BindPart part);
    BindDevice shown_device() const { return _device; }
    BindPart shown_part() const { return _part; }
    /// The next key or mouse button (keyboard page) or pad button, trigger or stick push (pad
    /// page) becomes the action's control; Esc, the pad's Start, a left click or LISTEN_SECONDS
    /// without one give up.
    void listen(const std::string& action);
    bool is_listening() const { return !_listening.empty(); }
    /// Binds `control` to the action and saves, as a press while listening does; false when
    /// the control is refused (reserved for the menus, or of the other device).
    bool rebind(const std::string& action, const Input::Binding& control);
    /// "RESET CONTROLS": every action back to its default controls, saved.
    void reset_controls();

    // ---- setters: store, save, apply ----
    void set_music_volume(double v);
    void set_sfx_volume(double v);
    void set_sensitivity(double v);
    void set_invert_y(bool on);
    void set_reduced_motion(bool on);
    void set_fullscreen(bool on);
    void set_battery_saver(bool on);
    void set_render_quality(std::string_view tier);
    void set_frame_rate(std::string_view mode);
    void set_master_volume(double v);
    /// One of PlayerOptions' switches (toggles, camera shake, screen flashes).
    void set_option(const char* key, bool on);
    void set_colour_vision(std::string_view mode);
    void set_interface_scale(double v);
    /// The stored master volume onto the Master bus (also at start-up).
    static void apply_master_volume();
    /// "OFF", "RED-GREEN", "BLUE-YELLOW".
    static std::string colour_vision_text(std::string_view mode);

    // ---- subtitles (the overworld's radio; SettingsPanelSubtitles.cpp) ----
    void set_subtitles_shown(bool on);
    /// 0 small, 1 medium, 2 large.
    void set_subtitle_size(int step);
    /// 0 .. 1, the box behind the words.
    void set_subtitle_background(float opacity);
    /// "SMALL", "MEDIUM", "LARGE".
    static std::string subtitle_size_text(int step);
    /// "NONE" for 0, else the opacity as a percentage.
    static std::string subtitle_background_text(float opacity);

    /// After "BACK" (or, outside the overworld, cancel or back).
    Signal<> closed;

protected:
    void ready() override;
    void process(double dt) override;
    void input(InputEvent& event) override;
    void notification(Notification what) override;

private:
    void _build();
    void _build_general(Control* list);
    void _build_controls(Control* list);
    void _build_access(Control* list);
    void _fill_access();
    void _fill_controls();
    bool _listen_input(InputEvent& event);
    void _stop_listening(const std::string& why);
    void _rebuild_soon(const std::string& focus);
    Label* _caption(Control* list, const char* name, const std::string& text);
    Slider* _slider_row(Control* list, const char* name, const char* text, Label** value);
    /// The volumes' row: label, slider and value on one line, so three fit where two did.
    Slider* _slider_line(Control* list, const char* name, const char* text, Label** value);
    CheckBox* _check_row(Control* list, const char* name, const char* text);
    Button* _button(Control* parent, const char* name, const char* text);
    void _fill_from_store();
    void _show_display_options();
    void _copy_to_runner();
    void _build_subtitle_rows(Control* list);
    void _show_subtitle_options();

    Where _where;
    bool _open_when_ready = false;
    Page _page = Page::GENERAL;
    BindDevice _device = BindDevice::KEYS;
    BindPart _part = BindPart::CAMPAIGN;
    std::string _listening;    // the action waiting for a control
    double _listen_left = 0.0;
    std::string _status;       // the CONTROLS page's last word (a swap, a refusal)
    struct BindRow {
        std::string action;
        Button* button = nullptr;
    };
    std::vector<BindRow> _bind_rows;
    Label* _status_label = nullptr;
    Control* _first_focus = nullptr;  // the page's first control, focused on open
    bool _rebuild_queued = false;
    std::string _focus_after;
    float _k = 1.0f;
    Control* _content = nullptr;  // rebuilt on resize
    Slider* _music = nullptr;
    Slider* _sfx = nullptr;
    Slider* _sens = nullptr;
    Label* _music_value = nullptr;
    Label* _sfx_value = nullptr;
    Label* _sens_value = nullptr;
    Label* _sens_level = nullptr;
    CheckBox* _invert = nullptr;
    CheckBox* _reduced = nullptr;
    CheckBox* _fullscreen = nullptr;
    CheckBox* _battery = nullptr;
    Button* _quality = nullptr;
    Button* _frame_rate = nullptr;
    Slider* _master = nullptr;
    Label* _master_value = nullptr;
    Slider* _scale = nullptr;
    Label* _scale_value = nullptr;
    Button* _colour = nullptr;
    std::vector<std::pair<const char*, CheckBox*>> _option_boxes;  // PlayerOptions key, its box
    Label* _reference = nullptr;
    CheckBox* _subs_shown = nullptr;
    Button* _subs_size = nullptr;
    Button* _subs_background = nullptr;
};

} // namespace kel::game
