#include "game/services/InputMode.h"

#include <utility>

namespace kel::game {

InputMode::InputMode(InputModeHost host) : _host(std::move(host)) {}

void InputMode::set_mode(Mode mode) {
    if (mode == _mode) return;
    const Mode old = _mode;
    _mode = mode;
    if (_host.set_pointer_captured) {
        if (mode != Mode::OVERWORLD)
            _host.set_pointer_captured(false);
        else if (!_host.demo)
            _host.set_pointer_captured(true);
    }
    // Walking the world, Tab skips radio lines even with buttons on screen.
    if (_host.claim_keyboard) _host.claim_keyboard(mode == Mode::OVERWORLD);
    // A key held across the switch would otherwise stay "down" in the new
    // context (walking on after the pause menu closes).
    if (_host.release_action)
        for (std::string_view action : HELD_ACTIONS) _host.release_action(action);
    mode_changed.emit(int(old), int(mode));
}

void InputMode::unhandled_input(const UnhandledInput& event) {
    if (!event.focus_next_pressed && !event.tab_pressed) return;
    if (_host.is_paused && _host.is_paused()) return;
    if (_host.skip_radio_dialogue) _host.skip_radio_dialogue();
}

} // namespace kel::game
