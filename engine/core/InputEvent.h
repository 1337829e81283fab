// One input event as the engine delivers it to nodes: keys, mouse, touch,
// named actions, the system back request. Plain data, so it can be recorded,
// replayed and synthesised; header-only so the node tree can take it.
#pragma once

#include <glm/vec2.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace kel {

enum class InputType {
    KEY,           ///< keyboard key (SDL key name in `key`)
    MOUSE_BUTTON,  ///< mouse button or wheel step
    MOUSE_MOTION,  ///< pointer moved (relative motion also while captured)
    TOUCH,         ///< finger press / drag / release (also the mouse as one finger)
    ACTION,        ///< a named action pressed or released directly (synthetic), or by a stick
    BACK,          ///< the system back request (phone back button)
    PAD_BUTTON,    ///< a gamepad button (positions as on an Xbox pad: A is the bottom one)
    PAD_AXIS,      ///< a gamepad stick axis or trigger moved
    PAD_CONNECTION,///< a gamepad plugged in (pressed) or pulled out
};

enum class TouchPhase { PRESS, DRAG, RELEASE };
enum class MouseButton { NONE, LEFT, RIGHT, MIDDLE, WHEEL_UP, WHEEL_DOWN };
/// Gamepad buttons by position, whatever the pad prints on them.
enum class PadButton {
    NONE, A, B, X, Y, BACK, GUIDE, START, LEFT_STICK, RIGHT_STICK, LEFT_SHOULDER, RIGHT_SHOULDER,
    DPAD_UP, DPAD_DOWN, DPAD_LEFT, DPAD_RIGHT,
};
/// Stick axes run -1..1 (y grows downward, like the screen); triggers 0..1.
enum class PadAxis { NONE, LEFT_X, LEFT_Y, RIGHT_X, RIGHT_Y, LEFT_TRIGGER, RIGHT_TRIGGER };
/// The family of a pad, for the glyphs its prompts show.
enum class PadKind { GENERIC, XBOX, PLAYSTATION, NINTENDO };

struct InputEvent {
    InputType type = InputType::KEY;
    bool pressed = false;          ///< key / button / action / touch: down (true) or up
    bool echo = false;             ///< KEY press: a repeat of a key already held
    std::string key;               ///< KEY: SDL key name ("Escape", "W", "Space", "Return")
    MouseButton button = MouseButton::NONE;
    glm::vec2 position{0.0f};      ///< window pixels (mouse, touch)
    glm::vec2 relative{0.0f};      ///< MOUSE_MOTION: motion since the last event, pixels
    TouchPhase phase = TouchPhase::PRESS;
    int index = 0;                 ///< TOUCH: finger index
    bool cancelled = false;        ///< TOUCH release: the touch was cancelled by the system
    bool from_mouse = false;       ///< TOUCH: emulated from the mouse (one finger)
    std::string action;            ///< ACTION: action name
    float strength = 1.0f;         ///< ACTION: 0..1
    int pad = 0;                   ///< PAD_*: pad slot, 0 for the first pad plugged in
    PadButton pad_button = PadButton::NONE;
    PadAxis pad_axis = PadAxis::NONE;
    float axis_value = 0.0f;       ///< PAD_AXIS: -1..1 for a stick, 0..1 for a trigger
    PadKind pad_kind = PadKind::GENERIC; ///< PAD_CONNECTION: the pad's family
    std::string pad_name;          ///< PAD_CONNECTION: the pad's name as the system gives it
    bool synthetic = false;        ///< made by the game (touch controls, autopilot), not by a device
    /// Actions this event matches, filled in by the action map before dispatch.
    std::vector<std::string> actions;

    bool handled = false;          ///< set by a receiver to stop further delivery

    bool is_action(const std::string& name) const {
        return std::find(actions.begin(), actions.end(), name) != actions.end();
    }
    /// A press of the action; key repeats count only when `allow_echo` is set
    /// (a held key that steps a value, a radio skip).
    bool is_action_pressed(const std::string& name, bool allow_echo = false) const {
        return pressed && (allow_echo || !echo) && is_action(name);
    }
    bool is_action_released(const std::string& name) const { return !pressed && is_action(name); }
    bool is_touch_press() const { return type == InputType::TOUCH && phase == TouchPhase::PRESS; }
    bool is_touch_release() const { return type == InputType::TOUCH && phase == TouchPhase::RELEASE; }
    bool is_touch_drag() const { return type == InputType::TOUCH && phase == TouchPhase::DRAG; }
    bool is_pad() const {
        return type == InputType::PAD_BUTTON || type == InputType::PAD_AXIS || type == InputType::PAD_CONNECTION;
    }
    bool is_pointer() const {
        return type == InputType::TOUCH || type == InputType::MOUSE_BUTTON || type == InputType::MOUSE_MOTION;
    }
};

/// Standard action names of the user interface.
inline constexpr const char* ACTION_CANCEL = "ui_cancel";       ///< Escape, phone back, pad B
inline constexpr const char* ACTION_ACCEPT = "ui_accept";       ///< Enter, pad A
inline constexpr const char* ACTION_FOCUS_NEXT = "ui_focus_next"; ///< Tab, pad Back
inline constexpr const char* ACTION_FOCUS_PREV = "ui_focus_prev"; ///< Shift+Tab
/// Pausing gameplay: Escape and the pad's Start. Where B means something in play (the
/// overworld), gameplay pauses on this and leaves the cancel action to the panels.
inline constexpr const char* ACTION_PAUSE = "ui_pause";
/// Moving focus between controls: the arrow keys, the pad's d-pad and left stick.
inline constexpr const char* ACTION_UP = "ui_up";
inline constexpr const char* ACTION_DOWN = "ui_down";
inline constexpr const char* ACTION_LEFT = "ui_left";
inline constexpr const char* ACTION_RIGHT = "ui_right";
/// Looking around with a pad's right stick (strength: how far it is pushed); the mouse looks
/// by its motion instead.
inline constexpr const char* ACTION_LOOK_LEFT = "look_left";
inline constexpr const char* ACTION_LOOK_RIGHT = "look_right";
inline constexpr const char* ACTION_LOOK_UP = "look_up";
inline constexpr const char* ACTION_LOOK_DOWN = "look_down";

} // namespace kel
