/*
 * Turns input events into held actions with a strength and press and release edges. An event first
 * passes through annotate, which lists the actions its control is bound to; feed then drops
 * repeats and passes real changes to _set, which counts holders. Stick and trigger movement
 * instead makes _update_axis_actions read the pads again and queue ACTION events for the edges.
 * Both ways end in _settle, which stamps edges with the frame and tick numbers given by
 * begin_frame and begin_tick, so those must run before the input they are to cover.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>

namespace kel {

Input& Input::get() {
    static Input input;
    return input;
}

// Indexing creates an empty binding list for a new action and leaves the bindings of a known one
// alone.
void Input::add_action(const std::string& action) { _actions[action]; }

void Input::bind_key(const std::string& action, const std::string& key) { _actions[action].push_back({key, MouseButton::NONE}); }

void Input::bind_mouse(const std::string& action, MouseButton button) { _actions[action].push_back({"", button}); }

void Input::bind_pad_button(const std::string& action, PadButton button) {
    Binding b;
    b.pad_button = button;
    _actions[action].push_back(b);
}

void Input::bind_pad_axis(const std::string& action, PadAxis axis, int direction, float threshold) {
    Binding b;
    b.axis = axis;
    // A direction of 0 counts as +1. The cap of 0.95 keeps 1 - threshold above zero, which
    // _update_axis_actions divides by.
    b.direction = direction < 0 ? -1 : 1;
    b.threshold = std::clamp(threshold, 0.0f, 0.95f);
    _actions[action].push_back(b);
}

const std::vector<Input::Binding>& Input::bindings(const std::string& action) const {
    // The result is a reference, so a missing action needs an empty list that outlives the call.
    // Looking up with find keeps a query from creating the action.
    static const std::vector<Binding> none;
    auto it = _actions.find(action);
    return it == _actions.end() ? none : it->second;
}

std::vector<std::string> Input::keys_for(const std::string& action) const {
    std::vector<std::string> out;
    auto it = _actions.find(action);
    if (it != _actions.end())
        for (const auto& b : it->second)
            if (!b.key.empty()) out.push_back(b.key);
    return out;
}

// Bindings are appended, so a second call without reset would list each control twice. One control
// may serve several actions: Escape gives both ACTION_CANCEL and ACTION_PAUSE, and a press reports
// both.
void Input::install_default_actions() {
    bind_key(ACTION_CANCEL, "Escape");
    bind_key(ACTION_CANCEL, "AC Back");  // the phone's back button as a key
    bind_pad_button(ACTION_CANCEL, PadButton::B);
    bind_key(ACTION_ACCEPT, "Return");
    bind_key(ACTION_ACCEPT, "Keypad Enter");
    bind_pad_button(ACTION_ACCEPT, PadButton::A);
    bind_key(ACTION_PAUSE, "Escape");
    bind_pad_button(ACTION_PAUSE, PadButton::START);
    bind_key(ACTION_FOCUS_NEXT, "Tab");
    bind_pad_button(ACTION_FOCUS_NEXT, PadButton::BACK);
    // Focus moves: arrows, d-pad, and the left stick pushed well past its deadzone.
    const struct { const char* action; const char* key; PadButton dpad; PadAxis axis; int dir; } moves[] = {
        {ACTION_UP, "Up", PadButton::DPAD_UP, PadAxis::LEFT_Y, -1},
        {ACTION_DOWN, "Down", PadButton::DPAD_DOWN, PadAxis::LEFT_Y, 1},
        {ACTION_LEFT, "Left", PadButton::DPAD_LEFT, PadAxis::LEFT_X, -1},
        {ACTION_RIGHT, "Right", PadButton::DPAD_RIGHT, PadAxis::LEFT_X, 1},
    };
    for (const auto& m : moves) {
        bind_key(m.action, m.key);
        bind_pad_button(m.action, m.dpad);
        bind_pad_axis(m.action, m.axis, m.dir, Gamepad::PRESS_POINT);
    }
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
    bind_key("star_map_toggle", "M");
    bind_key("crouch", "C");
    bind_key("crouch", "Left Ctrl");
    // ... and on a pad, the usual layout: the left stick moves and the right one looks; A
    // jumps, B crouches, X interacts, Y opens the Astrolabe; the right trigger fires the
    // heat-hook and the right shoulder the pulse; the left trigger fires the thruster; the
    // left shoulder or a click of the left stick sprints.
    const struct { const char* action; PadAxis axis; int dir; } sticks[] = {
        {"move_forward", PadAxis::LEFT_Y, -1}, {"move_back", PadAxis::LEFT_Y, 1},
        {"move_left", PadAxis::LEFT_X, -1},    {"move_right", PadAxis::LEFT_X, 1},
        {ACTION_LOOK_UP, PadAxis::RIGHT_Y, -1}, {ACTION_LOOK_DOWN, PadAxis::RIGHT_Y, 1},
        {ACTION_LOOK_LEFT, PadAxis::RIGHT_X, -1}, {ACTION_LOOK_RIGHT, PadAxis::RIGHT_X, 1},
    };
    // No threshold is passed, so these start at STICK_DEADZONE. With the left stick at 0.3 down,
    // move_back is held at strength (0.3 - 0.2) / 0.8 = 0.125, while ACTION_DOWN waits for 0.5.
    for (const auto& st : sticks) bind_pad_axis(st.action, st.axis, st.dir);
    bind_pad_button("jump", PadButton::A);
    bind_pad_button("crouch", PadButton::B);
    bind_pad_button("interact", PadButton::X);
    bind_pad_button("astrolabe_toggle", PadButton::Y);
    bind_pad_axis("hook_grapple", PadAxis::RIGHT_TRIGGER, 1, Gamepad::PRESS_POINT);
    bind_pad_button("pulse", PadButton::RIGHT_SHOULDER);
    bind_pad_axis("thruster_fire", PadAxis::LEFT_TRIGGER, 1, Gamepad::PRESS_POINT);
    bind_pad_button("sprint", PadButton::LEFT_SHOULDER);
    bind_pad_button("sprint", PadButton::LEFT_STICK);
}

void Input::set_bindings(const std::string& action, std::vector<Binding> bindings) {
    // Let go first: the release of a key no longer bound would never reach the action.
    if (is_action_pressed(action)) {
        State& s = _state[action];
        s.holders = 0;
        _set(action, false, 0.0f, false);
    }
    _actions[action] = std::move(bindings);
    // Emitted after the new list is in place, so listeners that read bindings() see the new
    // controls.
    device_changed.emit();
}

const std::vector<Input::Binding>& Input::default_bindings(const std::string& action) const {
    static const std::vector<Binding> none;
    auto it = _defaults.find(action);
    return it == _defaults.end() ? none : it->second;
}

// Relies on remember_defaults having run: actions missing from _defaults are gone afterwards.
// Inside the loop _set looks up a name that already exists, so the map does not grow while it is
// walked.
void Input::restore_defaults() {
    for (auto& [name, s] : _state)
        if (s.pressed) {
            s.holders = 0;
            _set(name, false, 0.0f, false);
        }
    _actions = _defaults;
    device_changed.emit();
}

// Held actions vanish here without a release edge, and listeners of device_changed are dropped.
// The pointer hooks and the last mouse position stay.
void Input::reset() {
    _actions.clear();
    _defaults.clear();
    _state.clear();
    _keys_down.clear();
    _buttons_down.clear();
    _synthetic.clear();
    _pads.clear();
    _derived.clear();
    _device = InputDevice::MOUSE;
    _last_pad = -1;
    device_changed.disconnect_all();
    _captured = false;
    _keyboard_claimed = false;
    _frame = 0;
    _tick = UINT64_MAX;
    _next_tick = 0;
    _in_tick = false;
}

// Axis events get no names here, because whether an action starts depends on its threshold and on
// the other pads; feed works that out through _update_axis_actions.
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
                         (ev.type == InputType::MOUSE_BUTTON && b.button != MouseButton::NONE && b.button == ev.button) ||
                         (ev.type == InputType::PAD_BUTTON && b.pad_button != PadButton::NONE &&
                          b.pad_button == ev.pad_button);
            if (match) {
                ev.actions.push_back(name);
                // One match is enough: an action listed twice in the event would gain two holders
                // from a single press.
                break;
            }
        }
}

// Bound controls are counted: with W and Up both down, move_forward has two holders and survives
// the release of one. A direct press only ensures at least one holder, and a direct release drops
// them all.
void Input::_set(const std::string& action, bool pressed, float strength, bool from_binding) {
    State& s = _state[action];
    if (from_binding) {
        // Stops at zero because a forced release may already have cleared the count while the key
        // was still down.
        s.holders = std::max(0, s.holders + (pressed ? 1 : -1));
    } else {
        s.holders = pressed ? std::max(1, s.holders) : 0;
        if (!pressed) s.axis_held = false;  // a forced release lets go of the stick's hold too
    }
    // Releasing one of several bound controls keeps the strength for those still held.
    if (!from_binding || pressed) s.held_strength = strength;
    _settle(s);
}

// The one place where pressed changes, so every edge is stamped here. Holders and axes are joined
// by taking the larger strength: a key at 1 outweighs a stick at 0.4.
void Input::_settle(State& s) {
    const bool pressed = s.holders > 0 || s.axis_held;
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
    const float held = s.holders > 0 ? s.held_strength : 0.0f;
    const float axis = s.axis_held ? s.axis_strength : 0.0f;
    s.strength = pressed ? std::max(held, axis) : 0.0f;
}

void Input::feed(const InputEvent& ev) {
    switch (ev.type) {
    case InputType::KEY:
        if (ev.echo) return;
        if (ev.pressed && !ev.synthetic) _note_device(InputDevice::KEYBOARD);
        // The set lets through only real changes. A second press without a release between would
        // raise the holders to 2, and the single release would then leave the action stuck down.
        if (ev.pressed) {
            if (!_keys_down.insert(ev.key).second) return;  // already held
        } else if (_keys_down.erase(ev.key) == 0) {
            return;  // released after a forced release: nothing held
        }
        for (const auto& a : ev.actions) _set(a, ev.pressed, 1.0f, true);
        break;
    case InputType::MOUSE_BUTTON:
        _mouse_pos = ev.position;
        if (ev.pressed && !ev.synthetic) _note_device(InputDevice::MOUSE);
        // A wheel step is momentary, so it holds nothing; its action names still travel in the
        // event.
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
        // A real hand on the mouse, not the jitter of a desk bumped while playing with a pad.
        if (!ev.synthetic && std::fabs(ev.relative.x) + std::fabs(ev.relative.y) >= 6.0f)
            _note_device(InputDevice::MOUSE);
        break;
    case InputType::TOUCH:
        if (ev.phase == TouchPhase::PRESS && !ev.from_mouse && !ev.synthetic) _note_device(InputDevice::TOUCH);
        break;
    case InputType::ACTION:
        _set(ev.action, ev.pressed, std::clamp(ev.strength, 0.0f, 1.0f), false);
        break;
    case InputType::PAD_CONNECTION:
        if (ev.pressed) {
            Pad& pad = _pads[ev.pad];
            pad.kind = ev.pad_kind;
            _note_device(InputDevice::GAMEPAD, ev.pad);
        } else {
            _pad_gone(ev.pad);
        }
        break;
    case InputType::PAD_BUTTON: {
        if (!is_pad_connected(ev.pad)) _pads[ev.pad];  // a script that skipped the plug-in
        if (ev.pressed) _note_device(InputDevice::GAMEPAD, ev.pad);
        _pad_button(ev.pad, ev.pad_button, ev.pressed, ev.actions);
        break;
    }
    case InputType::PAD_AXIS: {
        // Tested before the lookup, which would otherwise create a pad entry for an event that
        // says nothing.
        if (ev.pad_axis == PadAxis::NONE) return;
        Pad& pad = _pads[ev.pad];
        const float lo = Gamepad::is_trigger(ev.pad_axis) ? 0.0f : -1.0f;
        pad.axes[size_t(ev.pad_axis)] = std::clamp(ev.axis_value, lo, 1.0f);
        // Only a push to half way counts as using the pad, so a stick resting near 0.1 does not
        // switch the prompts. Smaller values are still stored and can hold actions.
        if (std::fabs(ev.axis_value) >= Gamepad::PRESS_POINT) _note_device(InputDevice::GAMEPAD, ev.pad);
        _update_axis_actions(ev.pad_axis);
        break;
    }
    default:
        break;
    }
}

// Held buttons are kept per pad, so the same button down on two pads gives its actions two
// holders. The caller supplies the annotated actions.
void Input::_pad_button(int pad, PadButton button, bool pressed, const std::vector<std::string>& actions) {
    std::set<int>& held = _pads[pad].buttons;
    if (pressed) {
        if (!held.insert(int(button)).second) return;  // already held
    } else if (held.erase(int(button)) == 0) {
        return;  // released after a forced release: nothing held
    }
    for (const auto& a : actions) _set(a, pressed, 1.0f, true);
}

void Input::_pad_gone(int pad) {
    auto it = _pads.find(pad);
    if (it == _pads.end()) return;
    // Whatever the pad held is let go, as if its buttons and sticks came back to rest.
    for (int b : std::set<int>(it->second.buttons)) {
        InputEvent up;
        up.type = InputType::PAD_BUTTON;
        up.pad_button = PadButton(b);
        annotate(up);
        _pad_button(pad, up.pad_button, false, up.actions);
    }
    // The pad must be gone before the axes are read again, or its last deflection would keep
    // holding actions. Other pads can still hold them. The loop below relies on the axes being
    // numbered without gaps.
    _pads.erase(it);
    for (int a = int(PadAxis::LEFT_X); a <= int(PadAxis::RIGHT_TRIGGER); ++a) _update_axis_actions(PadAxis(a));
    if (_last_pad == pad) {
        // Falls back to the connected pad with the lowest slot number.
        _last_pad = _pads.empty() ? -1 : _pads.begin()->first;
        if (_device == InputDevice::GAMEPAD && _pads.empty()) _device = InputDevice::KEYBOARD;
        device_changed.emit();
    }
}

void Input::_update_axis_actions(PadAxis axis) {
    for (const auto& [name, list] : _actions) {
        bool bound = false;
        for (const auto& b : list) bound |= b.axis == axis;
        if (!bound) continue;
        State& s = _state[name];
        bool held = false;
        float strength = 0.0f;
        // Looks at all axis bindings of the action, not just the one that moved, since the result
        // replaces the whole hold; otherwise moving one axis would drop what another still holds.
        for (const auto& b : list) {
            if (b.axis == PadAxis::NONE) continue;
            // Let go a little below the point of pressing, so a stick at the edge never chatters.
            const float hyst = std::min(Gamepad::PRESS_HYSTERESIS, b.threshold * 0.5f);
            // With threshold 0.5 the hold starts at 0.5 and ends below 0.4; with 0.2 it ends below
            // 0.1. Halving the threshold as a limit keeps the lower point from falling under zero.
            const float start = s.axis_held ? b.threshold - hyst : b.threshold;
            for (const auto& [slot, pad] : _pads) {
                // The sign turns a push in the bound direction positive: -0.8 on LEFT_Y becomes
                // 0.8 for direction -1. An axis at rest is refused below even when the threshold
                // is 0.
                const float v = pad.axes[size_t(b.axis)] * float(b.direction);
                if (v <= 0.0f || v < start) continue;
                held = true;
                strength = std::max(strength, std::clamp((v - b.threshold) / (1.0f - b.threshold), 0.0f, 1.0f));
            }
        }
        const bool was = s.pressed;
        s.axis_held = held;
        s.axis_strength = strength;
        _settle(s);
        // Compares the whole action, so a stick pushed while a key already holds it queues
        // nothing.
        if (s.pressed != was) {
            InputEvent edge;
            edge.type = InputType::ACTION;
            edge.action = name;
            edge.actions = {name};
            edge.pressed = s.pressed;
            edge.strength = s.strength;
            _derived.push_back(std::move(edge));
        }
    }
}

// Without a pad number _last_pad stays, so the pad family is remembered while the keyboard or
// mouse is in use.
void Input::_note_device(InputDevice device, int pad) {
    const PadKind before = last_pad_kind();
    const InputDevice was = _device;
    _device = device;
    if (pad >= 0) _last_pad = pad;
    if (was != _device || before != last_pad_kind()) device_changed.emit();
}

std::vector<InputEvent> Input::take_derived() {
    // Swapping empties the queue before the caller walks the events, so any queued meanwhile wait
    // for the next call.
    std::vector<InputEvent> out;
    out.swap(_derived);
    return out;
}

PadKind Input::pad_kind(int pad) const {
    auto it = _pads.find(pad);
    return it == _pads.end() ? PadKind::GENERIC : it->second.kind;
}

PadKind Input::last_pad_kind() const { return pad_kind(_last_pad >= 0 ? _last_pad : _pads.empty() ? -1 : _pads.begin()->first); }

bool Input::is_pad_button_pressed(int pad, PadButton b) const {
    auto it = _pads.find(pad);
    return it != _pads.end() && it->second.buttons.count(int(b)) != 0;
}

float Input::pad_axis(int pad, PadAxis axis) const {
    auto it = _pads.find(pad);
    return it == _pads.end() || axis == PadAxis::NONE ? 0.0f : it->second.axes[size_t(axis)];
}

// No deadzone is applied. Only vectors longer than 1 are scaled: (1, 1) becomes about (0.71,
// 0.71), while (0.3, 0.4) is returned as it is.
glm::vec2 Input::pad_stick(bool right) const {
    const int pad = is_pad_connected(_last_pad) ? _last_pad : _pads.empty() ? -1 : _pads.begin()->first;
    glm::vec2 v(pad_axis(pad, right ? PadAxis::RIGHT_X : PadAxis::LEFT_X), pad_axis(pad, right ? PadAxis::RIGHT_Y : PadAxis::LEFT_Y));
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    return len > 1.0f ? v / len : v;
}

bool Input::is_action_pressed(const std::string& action) const {
    auto it = _state.find(action);
    return it != _state.end() && it->second.pressed;
}

// Compares stamps instead of the held state, so a tap already released still counts. After
// begin_frame(10, 42) a press is stamped with tick 42 and seen once begin_tick(42) runs; one made
// inside that tick is stamped 43.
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

// Opposing actions cancel out: both fully held give 0.
float Input::get_axis(const std::string& negative, const std::string& positive) const {
    return get_action_strength(positive) - get_action_strength(negative);
}

// Stays down until something releases it; there is no time limit.
void Input::action_press(const std::string& action, float strength) { _set(action, true, std::clamp(strength, 0.0f, 1.0f), false); }

void Input::action_release(const std::string& action) { _set(action, false, 0.0f, false); }

void Input::release_all() {
    // Clearing the stick's hold also brings back the full threshold: one left at 0.45 on a 0.5
    // binding must reach 0.5 before it presses again.
    for (auto& [name, s] : _state)
        if (s.pressed) {
            s.holders = 0;
            _set(name, false, 0.0f, false);
        }
    // Held keys and pad buttons are forgotten too, so their later release does nothing; a
    // stick still pushed takes hold again with its next movement.
    _keys_down.clear();
    _buttons_down.clear();
    for (auto& [slot, pad] : _pads) pad.buttons.clear();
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
    // Stored at once, so mouse_position() is right before any motion event arrives, even with no
    // warp hook installed.
    _mouse_pos = position;
    if (_pointer.warp) _pointer.warp(position);
}

void Input::warp_mouse_to_center() {
    // Does nothing without a centre hook, as there is no position to go to.
    if (_pointer.center) warp_mouse(_pointer.center());
}

} // namespace kel
