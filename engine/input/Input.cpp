#include "engine/input/Input.h"

#include <algorithm>

namespace kel {

Input& Input::get() {
    static Input input;
    return input;
}

void Input::add_action(const std::string& action) { _actions[action]; }

void Input::bind_key(const std::string& action, const std::string& key) { _actions[action].push_back({key, MouseButton::NONE}); }

void Input::bind_mouse(const std::string& action, MouseButton button) { _actions[action].push_back({"", button}); }

std::vector<std::string> Input::keys_for(const std::string& action) const {
    std::vector<std::string> out;
    auto it = _actions.find(action);
    if (it != _actions.end())
        for (const auto& b : it->second)
            if (!b.key.empty()) out.push_back(b.key);
    return out;
}

void Input::install_default_actions() {
    bind_key(ACTION_CANCEL, "Escape");
    bind_key(ACTION_CANCEL, "AC Back");  // the phone's back button as a key
    bind_key(ACTION_ACCEPT, "Return");
    bind_key(ACTION_ACCEPT, "Keypad Enter");
    bind_key(ACTION_FOCUS_NEXT, "Tab");
    // The overworld, on the keys its prompts name.
    bind_key("move_forward", "W");
    bind_key("move_forward", "Up");
    bind_key("move_back", "S");
    bind_key("move_back", "Down");
    bind_key("move_left", "A");
    bind_key("move_left", "Left");
    bind_key("move_right", "D");
    bind_key("move_right", "Right");
    bind_key("jump", "Space");
    bind_key("sprint", "Left Shift");
    bind_key("sprint", "Right Shift");
    bind_key("interact", "E");
    bind_mouse("hook_grapple", MouseButton::RIGHT);
    bind_key("hook_grapple", "G");
    bind_key("pulse", "Q");
    bind_key("astrolabe_toggle", "T");
    bind_key("thruster_fire", "F");
    bind_key("crouch", "C");
    bind_key("crouch", "Left Ctrl");
}

void Input::reset() {
    _actions.clear();
    _state.clear();
    _keys_down.clear();
    _buttons_down.clear();
    _synthetic.clear();
    _captured = false;
    _keyboard_claimed = false;
    _frame = 0;
    _tick = UINT64_MAX;
    _next_tick = 0;
    _in_tick = false;
}

void Input::annotate(InputEvent& ev) const {
    ev.actions.clear();
    if (ev.type == InputType::ACTION) {
        ev.actions.push_back(ev.action);
        return;
    }
    if (ev.type == InputType::BACK) {
        ev.actions.push_back(ACTION_CANCEL);
        return;
    }
    for (const auto& [name, bindings] : _actions)
        for (const auto& b : bindings) {
            bool match = (ev.type == InputType::KEY && !b.key.empty() && b.key == ev.key) ||
                         (ev.type == InputType::MOUSE_BUTTON && b.key.empty() && b.button == ev.button);
            if (match) {
                ev.actions.push_back(name);
                break;
            }
        }
}

void Input::_set(const std::string& action, bool pressed, float strength, bool from_binding) {
    State& s = _state[action];
    if (from_binding) {
        s.holders = std::max(0, s.holders + (pressed ? 1 : -1));
        pressed = s.holders > 0;
    } else {
        s.holders = pressed ? std::max(1, s.holders) : 0;
    }
    // A change is stamped with this frame and with the next tick to begin:
    // that tick is the first to run after it, whatever the frame rate.
    if (pressed && !s.pressed) {
        s.press_frame = _frame;
        s.press_tick = _next_tick;
    } else if (!pressed && s.pressed) {
        s.release_frame = _frame;
        s.release_tick = _next_tick;
    }
    s.pressed = pressed;
    s.strength = pressed ? strength : 0.0f;
}

void Input::feed(const InputEvent& ev) {
    switch (ev.type) {
    case InputType::KEY:
        if (ev.echo) return;
        if (ev.pressed) {
            if (!_keys_down.insert(ev.key).second) return;  // already held
        } else if (_keys_down.erase(ev.key) == 0) {
            return;  // released after a forced release: nothing held
        }
        for (const auto& a : ev.actions) _set(a, ev.pressed, 1.0f, true);
        break;
    case InputType::MOUSE_BUTTON:
        _mouse_pos = ev.position;
        if (ev.button == MouseButton::WHEEL_UP || ev.button == MouseButton::WHEEL_DOWN) return;
        if (ev.pressed) {
            if (!_buttons_down.insert(int(ev.button)).second) return;
        } else if (_buttons_down.erase(int(ev.button)) == 0) {
            return;
        }
        for (const auto& a : ev.actions) _set(a, ev.pressed, 1.0f, true);
        break;
    case InputType::MOUSE_MOTION:
        _mouse_pos = ev.position;
        break;
    case InputType::ACTION:
        _set(ev.action, ev.pressed, std::clamp(ev.strength, 0.0f, 1.0f), false);
        break;
    default:
        break;
    }
}

bool Input::is_action_pressed(const std::string& action) const {
    auto it = _state.find(action);
    return it != _state.end() && it->second.pressed;
}

bool Input::is_action_just_pressed(const std::string& action) const {
    auto it = _state.find(action);
    if (it == _state.end()) return false;
    return _in_tick ? it->second.press_tick == _tick : it->second.press_frame == _frame;
}

bool Input::is_action_just_released(const std::string& action) const {
    auto it = _state.find(action);
    if (it == _state.end()) return false;
    return _in_tick ? it->second.release_tick == _tick : it->second.release_frame == _frame;
}

float Input::get_action_strength(const std::string& action) const {
    auto it = _state.find(action);
    return it == _state.end() ? 0.0f : it->second.strength;
}

float Input::get_axis(const std::string& negative, const std::string& positive) const {
    return get_action_strength(positive) - get_action_strength(negative);
}

void Input::action_press(const std::string& action, float strength) { _set(action, true, std::clamp(strength, 0.0f, 1.0f), false); }

void Input::action_release(const std::string& action) { _set(action, false, 0.0f, false); }

void Input::release_all() {
    for (auto& [name, s] : _state)
        if (s.pressed) {
            s.holders = 0;
            _set(name, false, 0.0f, false);
        }
    // Held keys are forgotten too, so their later key-up does nothing.
    _keys_down.clear();
    _buttons_down.clear();
}

std::vector<InputEvent> Input::take_synthetic() {
    std::vector<InputEvent> out;
    out.swap(_synthetic);
    return out;
}

void Input::set_mouse_captured(bool captured) {
    _captured = captured;
    if (_pointer.capture) _pointer.capture(captured);
}

void Input::warp_mouse(glm::vec2 position) {
    _mouse_pos = position;
    if (_pointer.warp) _pointer.warp(position);
}

void Input::warp_mouse_to_center() {
    if (_pointer.center) warp_mouse(_pointer.center());
}

} // namespace kel
