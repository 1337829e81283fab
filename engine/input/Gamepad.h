// Gamepad facts shared by the action map, recorded input and the prompts: the names of
// buttons, axes and pad families as they are written in scripts, and the stick deadzone.
#pragma once

#include "engine/core/InputEvent.h"

#include <optional>
#include <string>
#include <string_view>

namespace kel {

class Gamepad {
public:
    Gamepad() = delete;

    /// Stick deflection under which a stick counts as centred (worn sticks rest near 0.1).
    static constexpr float STICK_DEADZONE = 0.2f;
    /// Deflection at which a stick or trigger counts as a press of a digital action
    /// (menu moves); it lets go again 0.1 below, so a stick resting at the edge never chatters.
    static constexpr float PRESS_POINT = 0.5f;
    static constexpr float PRESS_HYSTERESIS = 0.1f;

    /// "a", "b", "x", "y", "back", "guide", "start", "left_stick", "right_stick",
    /// "left_shoulder", "right_shoulder", "dpad_up", "dpad_down", "dpad_left", "dpad_right".
    static const char* button_name(PadButton b);
    static std::optional<PadButton> button_from(std::string_view name);
    /// "left_x", "left_y", "right_x", "right_y", "left_trigger", "right_trigger".
    static const char* axis_name(PadAxis a);
    static std::optional<PadAxis> axis_from(std::string_view name);
    /// "generic", "xbox", "playstation", "nintendo".
    static const char* kind_name(PadKind k);
    static std::optional<PadKind> kind_from(std::string_view name);
    static bool is_trigger(PadAxis a) { return a == PadAxis::LEFT_TRIGGER || a == PadAxis::RIGHT_TRIGGER; }
};

} // namespace kel
