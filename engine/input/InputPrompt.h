// How the game's prompts name a control on the device the player used last: a key as
// printed on it ("[SPACE]", "[E]", "[RIGHT CLICK]"), a pad button as that family of pads
// prints it (the bottom face button is "[A]" on an Xbox pad, "[✕]" on a PlayStation one
// and "[B]" on a Nintendo one), a stick ("[L-STICK]") or a trigger ("[RT]", "[R2]", "[ZR]").
//
// A prompt text names actions in braces and is formatted when shown, and again whenever
// the device changes (Input::device_changed), so a pad plugged in mid-game turns "[E]" into
// "[X]" at once:
//
//   label->set_text(InputPrompt::format("HOLD {interact} TO CHARGE"));
//   Input::get().device_changed.connect(this, [this] { _refresh_prompts(); });
//
// On touch the keyboard's names are given (so a text never has holes); a screen with a
// wording of its own for touch asks InputPrompt::device() first.
#pragma once

#include "engine/input/Input.h"

#include <string>
#include <string_view>

namespace kel {

class InputPrompt {
public:
    InputPrompt() = delete;

    /// The device prompts are for now (Input::last_device()).
    static InputDevice device() { return Input::get().last_device(); }
    /// The glyph of the action's first binding on the device in use, or on the given one;
    /// "" when the action has no binding there.
    static std::string glyph(const std::string& action);
    static std::string glyph(const std::string& action, InputDevice device, PadKind kind);
    /// `text` with every "{action}" replaced by its glyph; a name with no binding on the
    /// device, or no such action, is left as written.
    static std::string format(std::string_view text);
    static std::string format(std::string_view text, InputDevice device, PadKind kind);

    /// One control as prompts name it, brackets included.
    /// On a touch screen the controls are the buttons on the screen: their glyphs (the
    /// button's letter in brackets, "[J]") are given by whoever draws them; "" forgets one.
    /// An action with none is worded as on the keyboard.
    static void set_touch_glyph(const std::string& action, const std::string& glyph);
    static std::string key_glyph(const std::string& sdl_key);
    static std::string mouse_glyph(MouseButton button);
    static std::string pad_glyph(PadButton button, PadKind kind);
    static std::string axis_glyph(PadAxis axis, PadKind kind);
};

} // namespace kel
