// Texts that name a control, worded for the device in hand. Each comes as written for the
// keyboard (the mouse reads it too) and, where it names a control, with the pad's buttons
// in place of "{action}" (through InputPrompt), picked when a pad was used last; a touch
// screen reads the pad's words with its on-screen buttons, or words of its own where a
// finger does something else than a pad's thumb ("TAP" where a trigger is pulled).
//
// A DeviceWording puts such texts up as the bus's objective and prompt and words them again
// at once when the player changes device, while they are still the ones shown: any text
// another part puts up since replaces them for good.
#pragma once

#include "engine/core/Signal.h"

#include <string>
#include <string_view>

namespace kel::game {

class PlanetaryStateBus;

class DeviceWording : public Tracked {
public:
    /// One text in its wordings; `pad` null: it names no control, the same on every device.
    /// `touch` null: a touch screen reads `pad`. Both name the same actions.
    struct Text {
        const char* keys;
        const char* pad = nullptr;
        const char* touch = nullptr;
    };
    /// The text for the device in use (InputPrompt::device()): a pad's, or a touch
    /// screen's (its on-screen buttons), fill the controls of `pad` (`touch`) in.
    static std::string wording(const Text& text);

    /// Whether an objective or prompt on screen now, put up by any DeviceWording, names the
    /// control `action` (its pad wording has "{action}"): the radio does not say it again.
    static bool names_on_screen(std::string_view action);

    explicit DeviceWording(PlanetaryStateBus& bus);
    ~DeviceWording();
    DeviceWording(const DeviceWording&) = delete;
    DeviceWording& operator=(const DeviceWording&) = delete;

    /// Sets the bus's objective (prompt) to `text`, worded for the device in use. `text`
    /// must outlive the wording (the tables of texts are constants).
    void say_objective(const Text& text);
    void say_prompt(const Text& text);

private:
    struct Line {
        const Text* words = nullptr;  // the last text said with a control in it
        std::string said, shown;
    };
    void _say(Line& line, const Text& text, void (PlanetaryStateBus::*set)(const std::string&));
    void _reword();
    static bool _names(const Line& line, std::string_view action);

    PlanetaryStateBus& _bus;
    Line _objective, _prompt;
};

} // namespace kel::game
