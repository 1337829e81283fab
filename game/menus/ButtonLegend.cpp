/*
 * Turns a list of action and word pairs into one line of button hints for the input device in use,
 * worded once when the label is ready and again from the same stored entries on each device
 * change.
 */
#include "game/menus/ButtonLegend.h"

#include "engine/input/InputPrompt.h"
#include "game/menus/MenuStyle.h"

#include <cmath>

namespace kel::game {

ButtonLegend::Entries ButtonLegend::menu_entries() {
    return {{"move", "MOVE"}, {ACTION_ACCEPT, "SELECT"}, {ACTION_CANCEL, "BACK"}};
}

ButtonLegend::ButtonLegend(Entries entries, float k) : Label(NAME), _entries(std::move(entries)) {
    set_font(MenuStyle::font(0.3f, 1, k));
    set_font_size(MenuStyle::font_px(12, k));
    set_color(Color{0.7f, 0.76f, 0.88f, 0.9f});
    set_align(TextAlign::CENTER);
    set_mouse_filter(MouseFilter::IGNORE);
    set_anchors(0.0f, 1.0f, 1.0f, 1.0f);
    // Both offsets count up from the parent's bottom edge: at k = 1.5 the line spans 33 to 6 units
    // above it.
    set_offsets(0.0f, -std::round(22.0f * k), 0.0f, -std::round(4.0f * k));
}

std::string ButtonLegend::text_for(const Entries& entries, InputDevice device, PadKind kind) {
    if (device != InputDevice::KEYBOARD && device != InputDevice::GAMEPAD) return "";
    std::string out;
    for (const auto& [action, words] : entries) {
        std::string g;
        // "move" is answered here and never reaches the glyph lookup.
        if (action == "move") g = device == InputDevice::GAMEPAD ? "[D-PAD]" : "[\xe2\x86\x91\xe2\x86\x93\xe2\x86\x90\xe2\x86\x92]";
        else g = InputPrompt::glyph(action, device, kind);
        if (g.empty()) continue;
        // Tests the text so far, not the index, so a skipped first entry leaves no leading gap.
        if (!out.empty()) out += "    ";
        out += g + " " + words;
    }
    return out;
}

void ButtonLegend::ready() {
    Label::ready();
    _reword();
    Input::get().device_changed.connect(this, [this] { _reword(); });
}

void ButtonLegend::_reword() { set_text(text_for(_entries, InputPrompt::device(), Input::get().last_pad_kind())); }

} // namespace kel::game
