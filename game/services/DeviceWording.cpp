#include "game/services/DeviceWording.h"

#include "engine/input/Input.h"
#include "engine/input/InputPrompt.h"
#include "game/services/ControlBindings.h"
#include "game/services/PlanetaryStateBus.h"

#include <algorithm>
#include <vector>

namespace kel::game {

namespace {

// Every wording alive, for names_on_screen (one thread; a handful at most).
std::vector<const DeviceWording*>& live_wordings() {
    static std::vector<const DeviceWording*> all;
    return all;
}

} // namespace

std::string DeviceWording::wording(const Text& text) {
    if (!text.pad) return text.keys;
    // A pad and the touch controls both name their buttons by glyph.
    const InputDevice d = InputPrompt::device();
    if (d == InputDevice::TOUCH) return InputPrompt::format(text.touch ? text.touch : text.pad);
    if (d == InputDevice::GAMEPAD) return InputPrompt::format(text.pad);
    // The keyboard's own text names the default keys; once one of them is rebound, the text
    // is the pad's, worded for the keyboard (the look is the mouse's, bound to no key).
    if (ControlBindings::keys_are_default(text.pad)) return text.keys;
    std::string words = text.pad;
    for (const char* look : {"{look_left}", "{look_right}", "{look_up}", "{look_down}"})
        for (size_t at; (at = words.find(look)) != std::string::npos;) words.replace(at, std::string(look).size(), "[MOUSE]");
    return InputPrompt::format(words, InputDevice::KEYBOARD, PadKind::GENERIC);
}

DeviceWording::DeviceWording(PlanetaryStateBus& bus) : _bus(bus) {
    live_wordings().push_back(this);
    _bus.objective_changed.connect(this, [this](const std::string& t) { _objective.shown = t; });
    _bus.prompt_changed.connect(this, [this](const std::string& t) { _prompt.shown = t; });
    Input::get().device_changed.connect(this, [this] { _reword(); });
}

DeviceWording::~DeviceWording() { std::erase(live_wordings(), this); }

bool DeviceWording::_names(const Line& line, std::string_view action) {
    if (!line.words || line.shown.empty() || line.shown != line.said) return false;
    const std::string_view pad = line.words->pad;
    const size_t at = pad.find(action);
    return at != std::string_view::npos && at > 0 && pad[at - 1] == '{' && at + action.size() < pad.size() &&
           pad[at + action.size()] == '}';
}

bool DeviceWording::names_on_screen(std::string_view action) {
    if (action.empty()) return false;
    return std::any_of(live_wordings().begin(), live_wordings().end(), [action](const DeviceWording* w) {
        return _names(w->_objective, action) || _names(w->_prompt, action);
    });
}

void DeviceWording::say_objective(const Text& text) { _say(_objective, text, &PlanetaryStateBus::set_objective); }

void DeviceWording::say_prompt(const Text& text) { _say(_prompt, text, &PlanetaryStateBus::set_prompt); }

void DeviceWording::_say(Line& line, const Text& text, void (PlanetaryStateBus::*set)(const std::string&)) {
    line.words = text.pad ? &text : nullptr;
    line.said = wording(text);
    (_bus.*set)(line.said);
}

// A pad picked up, or the keyboard again: the texts on screen name the controls in hand.
void DeviceWording::_reword() {
    if (_objective.words && _objective.shown == _objective.said) say_objective(*_objective.words);
    if (_prompt.words && _prompt.shown == _prompt.said) say_prompt(*_prompt.words);
}

} // namespace kel::game
