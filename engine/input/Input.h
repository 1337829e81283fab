// The action map and the live input state: named actions bound to keys, mouse
// buttons and gamepad buttons and axes, pressed/released/strength, "just pressed"
// per frame and per fixed tick, forced release, and synthetic events fed back into
// the same path as real ones. It also knows the gamepads plugged in and which device
// the player used last, so prompts can name the right key or button (InputPrompt).
// One instance per program (Input::get()).
//
// A stick or trigger bound to an action holds it while deflected past the binding's
// threshold, with a strength rescaled from there to 1; each time that makes the action
// go down or up, an ACTION event for it is queued (take_derived) so that nodes see stick
// presses as events, as they see keys.
#pragma once

#include "engine/core/InputEvent.h"
#include "engine/core/Signal.h"
#include "engine/input/Gamepad.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kel {

/// The kind of device the player used last.
enum class InputDevice { KEYBOARD, MOUSE, TOUCH, GAMEPAD };

class Input {
public:
    static Input& get();

    /// One way to press an action: a key, a mouse button, a pad button, or one direction
    /// of a pad axis.
    struct Binding {
        std::string key;                           ///< SDL key name, or empty
        MouseButton button = MouseButton::NONE;
        PadButton pad_button = PadButton::NONE;
        PadAxis axis = PadAxis::NONE;
        int direction = 1;                         ///< axis: +1 or -1 (triggers +1)
        float threshold = 0.0f;                    ///< axis: deflection where the action starts

        bool is_keyboard() const { return !key.empty() || button != MouseButton::NONE; }
        bool is_pad() const { return pad_button != PadButton::NONE || axis != PadAxis::NONE; }
        /// The same control (the threshold aside).
        bool same_control(const Binding& o) const {
            return key == o.key && button == o.button && pad_button == o.pad_button && axis == o.axis &&
                   (axis == PadAxis::NONE || direction == o.direction);
        }
    };

    // ---- the action map ----------------------------------------------------
    void add_action(const std::string& action);
    bool has_action(const std::string& action) const { return _actions.count(action) != 0; }
    /// Binds an SDL key name ("W", "Space", "Left Shift", "Escape") to an action.
    void bind_key(const std::string& action, const std::string& key);
    void bind_mouse(const std::string& action, MouseButton button);
    /// Binds a button of any pad.
    void bind_pad_button(const std::string& action, PadButton button);
    /// Binds one direction of a stick axis or a trigger of any pad: the action is held
    /// from `threshold` on, its strength rising from 0 there to 1 at full deflection.
    void bind_pad_axis(const std::string& action, PadAxis axis, int direction,
                       float threshold = Gamepad::STICK_DEADZONE);
    std::vector<std::string> keys_for(const std::string& action) const;
    /// Every binding of an action, in the order they were made (empty if none).
    const std::vector<Binding>& bindings(const std::string& action) const;
    /// The interface actions (cancel, accept, pause, focus moves) on keys and pads, and the
    /// overworld's movement and ability actions on the keys the game's prompts name and on
    /// the usual pad layout.
    void install_default_actions();
    /// Forgets every action, binding and held state (tests).
    void reset();

    // ---- rebinding ----------------------------------------------------------
    /// Replaces every binding of an action (held state is let go first, so nothing stays
    /// stuck down) and emits device_changed, for prompts to name the new controls.
    void set_bindings(const std::string& action, std::vector<Binding> bindings);
    /// Takes the bindings made so far as the defaults that restore_defaults comes back to.
    void remember_defaults() { _defaults = _actions; }
    /// The remembered bindings of an action (empty if none were remembered).
    const std::vector<Binding>& default_bindings(const std::string& action) const;
    /// Every action back to its remembered bindings (one device_changed).
    void restore_defaults();

    // ---- state --------------------------------------------------------------
    /// Fills event.actions with the actions the event matches.
    void annotate(InputEvent& event) const;
    /// Updates the held state from an annotated event.
    void feed(const InputEvent& event);

    bool is_action_pressed(const std::string& action) const;
    /// In process: pressed during this frame's input. In physics_process:
    /// pressed since the previous tick began, at any frame rate; every press
    /// is seen by exactly one tick, the first to start after it (a press made
    /// inside a tick counts for the next one). True also when the action was
    /// already released again (a tap shorter than a tick).
    bool is_action_just_pressed(const std::string& action) const;
    /// The same for releases.
    bool is_action_just_released(const std::string& action) const;
    float get_action_strength(const std::string& action) const;
    /// -1..1 from two opposing actions (e.g. move_left / move_right).
    float get_axis(const std::string& negative, const std::string& positive) const;

    /// Presses or releases an action directly (touch controls, autopilot).
    void action_press(const std::string& action, float strength = 1.0f);
    void action_release(const std::string& action);
    /// Forced release of every held action and key (mode switches, focus loss).
    void release_all();

    bool is_key_pressed(const std::string& key) const { return _keys_down.count(key) != 0; }
    bool is_mouse_button_pressed(MouseButton b) const { return _buttons_down.count(int(b)) != 0; }
    glm::vec2 mouse_position() const { return _mouse_pos; }

    /// Gameplay owns the keyboard: the user interface then leaves key and
    /// action events alone (no focused control gets them, Tab and the arrows
    /// move no focus), so they reach the game's nodes even while focusable
    /// controls are on screen. Off at first.
    void set_keyboard_claimed(bool on) { _keyboard_claimed = on; }
    bool is_keyboard_claimed() const { return _keyboard_claimed; }

    /// Stick presses and releases made by the last fed events, as ACTION events already
    /// applied to the state (the app dispatches them without feeding them again).
    std::vector<InputEvent> take_derived();

    // ---- gamepads and the device in use --------------------------------------
    bool is_pad_connected(int pad) const { return _pads.count(pad) != 0; }
    int pad_count() const { return int(_pads.size()); }
    PadKind pad_kind(int pad) const;
    bool is_pad_button_pressed(int pad, PadButton b) const;
    float pad_axis(int pad, PadAxis axis) const;
    /// A stick (left or right) of the pad used last, or of the first one plugged in: x right,
    /// y down, length at most 1; zero without a pad.
    glm::vec2 pad_stick(bool right) const;
    /// The device of the player's last real input (keys, the mouse, a touch, a pad);
    /// synthetic events do not count. Plugging a pad in counts as using it.
    InputDevice last_device() const { return _device; }
    /// The family of the pad used last (meaningful while last_device() is GAMEPAD).
    PadKind last_pad_kind() const;
    /// Emitted when last_device() or last_pad_kind() changes, or a binding does, for prompts
    /// to redo their text.
    Signal<> device_changed;

    // ---- synthetic events and pointer capture --------------------------------
    /// Queues an event that the app delivers like a real one (next delivery round).
    void parse_input_event(InputEvent event) { _synthetic.push_back(std::move(event)); }
    std::vector<InputEvent> take_synthetic();

    /// Pointer capture: hidden, held in the window, motion reported as
    /// relative. Releasing it shows the pointer again where it was.
    void set_mouse_captured(bool captured);
    bool is_mouse_captured() const { return _captured; }
    /// Moves the pointer to a point of the window (pixels), or to its centre.
    void warp_mouse(glm::vec2 position);
    void warp_mouse_to_center();
    /// The platform's side of capture and warping (the app installs them;
    /// `center` gives the window centre in pixels).
    struct PointerHooks {
        std::function<void(bool)> capture;
        std::function<void(glm::vec2)> warp;
        std::function<glm::vec2()> center;
    };
    void set_pointer_hooks(PointerHooks hooks) { _pointer = std::move(hooks); }

    // ---- clock (driven by the app loop) --------------------------------------
    /// Starts a frame; `next_tick` is the number the next fixed tick will have
    /// (the tree's physics_frame()), so presses in this frame count for it.
    void begin_frame(std::uint64_t frame, std::uint64_t next_tick) {
        _frame = frame;
        _next_tick = next_tick;
        _in_tick = false;
    }
    void begin_frame(std::uint64_t frame) { begin_frame(frame, _next_tick); }
    void begin_tick(std::uint64_t tick) {
        _tick = tick;
        _next_tick = tick + 1;
        _in_tick = true;
    }
    void end_tick() { _in_tick = false; }

private:
    struct State {
        bool pressed = false;
        float strength = 0.0f;
        std::uint64_t press_frame = UINT64_MAX, press_tick = UINT64_MAX;
        std::uint64_t release_frame = UINT64_MAX, release_tick = UINT64_MAX;
        int holders = 0;              // keys/buttons holding it
        float held_strength = 0.0f;   // what the holders give (1, or a direct press's strength)
        bool axis_held = false;       // a stick or trigger holds it
        float axis_strength = 0.0f;
    };
    struct Pad {
        PadKind kind = PadKind::GENERIC;
        std::array<float, 7> axes{};  // by PadAxis
        std::set<int> buttons;        // held PadButtons
    };
    void _set(const std::string& action, bool pressed, float strength, bool from_binding);
    /// Recomputes pressed and strength from the holders and the axes; stamps the edges.
    void _settle(State& s);
    /// Re-reads every action bound to `axis` from all pads; queues their edges.
    void _update_axis_actions(PadAxis axis);
    void _pad_button(int pad, PadButton button, bool pressed, const std::vector<std::string>& actions);
    void _pad_gone(int pad);
    void _note_device(InputDevice device, int pad = -1);

    std::map<std::string, std::vector<Binding>> _actions;
    std::map<std::string, std::vector<Binding>> _defaults;
    std::map<std::string, State> _state;
    std::map<int, Pad> _pads;          // by pad slot
    std::vector<InputEvent> _derived;
    InputDevice _device = InputDevice::MOUSE;
    int _last_pad = -1;
    std::set<std::string> _keys_down;
    std::set<int> _buttons_down;
    glm::vec2 _mouse_pos{0.0f};
    std::vector<InputEvent> _synthetic;
    PointerHooks _pointer;
    bool _captured = false;
    bool _keyboard_claimed = false;
    std::uint64_t _frame = 0, _tick = UINT64_MAX, _next_tick = 0;
    bool _in_tick = false;
};

} // namespace kel
