// The action map and the live input state: named actions bound to keys and
// mouse buttons, pressed/released/strength, "just pressed" per frame and per
// fixed tick, forced release, and synthetic events fed back into the same
// path as real ones. One instance per program (Input::get()).
#pragma once

#include "engine/input/InputEvent.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kel {

class Input {
public:
    static Input& get();

    // ---- the action map ----------------------------------------------------
    void add_action(const std::string& action);
    bool has_action(const std::string& action) const { return _actions.count(action) != 0; }
    /// Binds an SDL key name ("W", "Space", "Left Shift", "Escape") to an action.
    void bind_key(const std::string& action, const std::string& key);
    void bind_mouse(const std::string& action, MouseButton button);
    std::vector<std::string> keys_for(const std::string& action) const;
    /// The interface actions (cancel, accept, focus) and the overworld's
    /// movement and ability actions on the keys the game's prompts name.
    void install_default_actions();
    /// Forgets every action, binding and held state (tests).
    void reset();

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
    struct Binding {
        std::string key;                        // empty for mouse bindings
        MouseButton button = MouseButton::NONE;
    };
    struct State {
        bool pressed = false;
        float strength = 0.0f;
        std::uint64_t press_frame = UINT64_MAX, press_tick = UINT64_MAX;
        std::uint64_t release_frame = UINT64_MAX, release_tick = UINT64_MAX;
        int holders = 0;  // keys/buttons holding it
    };
    void _set(const std::string& action, bool pressed, float strength, bool from_binding);

    std::map<std::string, std::vector<Binding>> _actions;
    std::map<std::string, State> _state;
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
