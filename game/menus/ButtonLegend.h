// ButtonLegend: the short line at the bottom of a menu that names its buttons for the device
// in hand ("[ENTER] SELECT  [ESC] BACK" at the keyboard, "[A] SELECT  [B] BACK" on a pad).
#pragma once

// With the mouse or a touch screen the line is empty: what to press is on the screen. It is
// worded again whenever the player picks up another device or rebinds a control.

#include "engine/input/Input.h"
#include "engine/ui/Label.h"

#include <string>
#include <utility>
#include <vector>

namespace kel::game {

class ButtonLegend : public Label {
public:
    static constexpr const char* NAME = "ButtonLegend";
    /// What the menu's buttons do: an action and the word for it.
    using Entries = std::vector<std::pair<std::string, std::string>>;
    /// The usual entries: move, select, back.
    static Entries menu_entries();

    /// A legend at the bottom centre of its parent, at interface scale k.
    ButtonLegend(Entries entries, float k);

    /// The line for a device ("" for the mouse and touch).
    static std::string text_for(const Entries& entries, InputDevice device, PadKind kind);

protected:
    void ready() override;

private:
    void _reword();
    Entries _entries;
};

} // namespace kel::game
