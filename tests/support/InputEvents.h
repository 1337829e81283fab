// The input events the harnesses inject as a player's keys, mouse and fingers, built
// in one place so every harness sends them alike.
#pragma once

#include "engine/core/InputEvent.h"

#include <string>

namespace kel::test {

inline InputEvent key_event(const std::string& key_name, bool pressed, bool echo = false) {
    InputEvent e;
    e.type = InputType::KEY;
    e.key = key_name;
    e.pressed = pressed;
    e.echo = echo;
    return e;
}

inline InputEvent touch_event(TouchPhase phase, glm::vec2 pos, int index = 0) {
    InputEvent e;
    e.type = InputType::TOUCH;
    e.phase = phase;
    e.pressed = phase != TouchPhase::RELEASE;
    e.position = pos;
    e.index = index;
    return e;
}

inline InputEvent mouse_button_event(MouseButton b, bool pressed, glm::vec2 pos) {
    InputEvent e;
    e.type = InputType::MOUSE_BUTTON;
    e.button = b;
    e.pressed = pressed;
    e.position = pos;
    return e;
}

inline InputEvent mouse_motion_event(glm::vec2 pos, glm::vec2 rel) {
    InputEvent e;
    e.type = InputType::MOUSE_MOTION;
    e.position = pos;
    e.relative = rel;
    return e;
}

} // namespace kel::test
