#include "game/services/DeviceWording.h"

#include "engine/input/Input.h"
#include "engine/input/InputPrompt.h"
#include "game/services/PlanetaryStateBus.h"

namespace kel::game {

std::string DeviceWording::wording(const Text& text) {
    const InputDevice d = InputPrompt::device();
    return text.pad && (d == InputDevice::GAMEPAD || d == InputDevice::TOUCH) ? InputPrompt::format(text.pad)
                                                                              : std::string(text.keys);
}

DeviceWording::DeviceWording(PlanetaryStateBus& bus) : _bus(bus) {
    _bus.objective_changed.connect(this, [this](const std::string& t) { _objective.shown = t; });
    _bus.prompt_changed.connect(this, [this](const std::string& t) { _prompt.shown = t; });
    Input::get().device_changed.connect(this, [this] { _reword(); });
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
