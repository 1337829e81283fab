/*
 * Turns action names into bracketed labels. format() cuts a text at its braces and asks glyph()
 * about each name; glyph() looks through the bindings held by Input and hands the first control
 * that suits the device to the key, mouse, pad or axis function. An empty string means that
 * nothing can be shown, and format() then keeps the braces as written. The one state kept here is
 * the table of touch glyphs, which set_touch_glyph() fills and glyph() reads before it looks at
 * bindings.
 */
#include "engine/input/InputPrompt.h"

#include <map>

#include <cctype>

namespace kel {

namespace {

std::string bracket(const std::string& s) { return "[" + s + "]"; }

// What each family prints on a button, by position.
struct Face {
    // The tables in face_of() are filled by position, so a field added or moved here must be added
    // or moved in each of them too.
    const char* south;
    const char* east;
    const char* west;
    const char* north;
    const char* back;
    const char* start;
    const char* l_shoulder;
    const char* r_shoulder;
    const char* l_trigger;
    const char* r_trigger;
    const char* l_click;
    const char* r_click;
};

// The tables are static, so the returned reference stays valid after the call. GENERIC leaves the
// switch and shares the final return with a value outside the enum.
const Face& face_of(PadKind kind) {
    static const Face xbox{"A", "B", "X", "Y", "VIEW", "MENU", "LB", "RB", "LT", "RT", "LS", "RS"};
    static const Face generic{"A", "B", "X", "Y", "BACK", "START", "LB", "RB", "LT", "RT", "LS", "RS"};
    static const Face playstation{"\xe2\x9c\x95", "\xe2\x97\x8b", "\xe2\x96\xa1", "\xe2\x96\xb3", "SHARE", "OPTIONS",
                                  "L1", "R1", "L2", "R2", "L3", "R3"};
    // The letters trade places because the fields are positions: PadButton::A reads south, which
    // gives "[B]" here and "[A]" on an Xbox pad.
    static const Face nintendo{"B", "A", "Y", "X", "\xe2\x88\x92", "+", "L", "R", "ZL", "ZR", "LS", "RS"};
    switch (kind) {
    case PadKind::XBOX: return xbox;
    case PadKind::PLAYSTATION: return playstation;
    case PadKind::NINTENDO: return nintendo;
    case PadKind::GENERIC: break;
    }
    return generic;
}

} // namespace

// Names in the table match exactly, case included, and left and right modifiers share one label.
// Other names are put in capitals, so "Space" gives "[SPACE]".
std::string InputPrompt::key_glyph(const std::string& key) {
    static const struct { const char* sdl; const char* shown; } named[] = {
        {"Return", "ENTER"},       {"Keypad Enter", "ENTER"}, {"Escape", "ESC"},
        {"Left Shift", "SHIFT"},   {"Right Shift", "SHIFT"},  {"Left Ctrl", "CTRL"},
        {"Right Ctrl", "CTRL"},    {"Left Alt", "ALT"},       {"Right Alt", "ALT"},
        {"Up", "\xe2\x86\x91"},    {"Down", "\xe2\x86\x93"},  {"Left", "\xe2\x86\x90"},
        {"Right", "\xe2\x86\x92"}, {"AC Back", "BACK"},
    };
    for (const auto& n : named)
        if (key == n.sdl) return bracket(n.shown);
    std::string up = key;
    // toupper() is undefined for a negative value other than EOF, which a plain char can hold for
    // a non-ASCII byte, hence the cast.
    for (char& c : up) c = char(std::toupper(static_cast<unsigned char>(c)));
    return bracket(up);
}

std::string InputPrompt::mouse_glyph(MouseButton b) {
    switch (b) {
    case MouseButton::LEFT: return bracket("LEFT CLICK");
    case MouseButton::RIGHT: return bracket("RIGHT CLICK");
    case MouseButton::MIDDLE: return bracket("MIDDLE CLICK");
    case MouseButton::WHEEL_UP:
    case MouseButton::WHEEL_DOWN: return bracket("WHEEL");
    case MouseButton::NONE: break;
    }
    return "";
}

std::string InputPrompt::pad_glyph(PadButton b, PadKind kind) {
    const Face& f = face_of(kind);
    switch (b) {
    case PadButton::A: return bracket(f.south);
    case PadButton::B: return bracket(f.east);
    case PadButton::X: return bracket(f.west);
    case PadButton::Y: return bracket(f.north);
    case PadButton::BACK: return bracket(f.back);
    case PadButton::START: return bracket(f.start);
    case PadButton::GUIDE: return bracket("HOME");
    case PadButton::LEFT_STICK: return bracket(f.l_click);
    case PadButton::RIGHT_STICK: return bracket(f.r_click);
    case PadButton::LEFT_SHOULDER: return bracket(f.l_shoulder);
    case PadButton::RIGHT_SHOULDER: return bracket(f.r_shoulder);
    case PadButton::DPAD_UP: return bracket("D-PAD \xe2\x86\x91");
    case PadButton::DPAD_DOWN: return bracket("D-PAD \xe2\x86\x93");
    case PadButton::DPAD_LEFT: return bracket("D-PAD \xe2\x86\x90");
    case PadButton::DPAD_RIGHT: return bracket("D-PAD \xe2\x86\x92");
    case PadButton::NONE: break;
    }
    return "";
}

// Both axes of a stick give the same label, since a prompt names the stick and not a direction.
// Only the triggers depend on the pad family.
std::string InputPrompt::axis_glyph(PadAxis a, PadKind kind) {
    const Face& f = face_of(kind);
    switch (a) {
    case PadAxis::LEFT_X:
    case PadAxis::LEFT_Y: return bracket("L-STICK");
    case PadAxis::RIGHT_X:
    case PadAxis::RIGHT_Y: return bracket("R-STICK");
    case PadAxis::LEFT_TRIGGER: return bracket(f.l_trigger);
    case PadAxis::RIGHT_TRIGGER: return bracket(f.r_trigger);
    case PadAxis::NONE: break;
    }
    return "";
}

std::string InputPrompt::glyph(const std::string& action) {
    const Input& in = Input::get();
    return glyph(action, in.last_device(), in.last_pad_kind());
}

namespace {
// A static inside a function is built on the first call, so a glyph can be set even while other
// globals are still being initialised.
std::map<std::string, std::string>& touch_glyphs() {
    static std::map<std::string, std::string> glyphs;
    return glyphs;
}
} // namespace

void InputPrompt::set_touch_glyph(const std::string& action, const std::string& glyph) {
    // The entry is erased rather than stored empty, because glyph() returns whatever it finds and
    // would never reach the keyboard wording.
    if (glyph.empty()) touch_glyphs().erase(action);
    else touch_glyphs()[action] = glyph;
}

// Bindings are tried in order, and one with nothing for this device is passed over. Within a
// binding a pad button wins over an axis, and a key over a mouse button. Touch without a glyph of
// its own takes the keyboard branch.
std::string InputPrompt::glyph(const std::string& action, InputDevice device, PadKind kind) {
    if (device == InputDevice::TOUCH)
        if (auto it = touch_glyphs().find(action); it != touch_glyphs().end()) return it->second;
    for (const Input::Binding& b : Input::get().bindings(action)) {
        if (device == InputDevice::GAMEPAD) {
            if (b.pad_button != PadButton::NONE) return pad_glyph(b.pad_button, kind);
            if (b.axis != PadAxis::NONE) return axis_glyph(b.axis, kind);
        } else {
            if (!b.key.empty()) return key_glyph(b.key);
            if (b.button != MouseButton::NONE) return mouse_glyph(b.button);
        }
    }
    return "";
}

std::string InputPrompt::format(std::string_view text) {
    const Input& in = Input::get();
    return format(text, in.last_device(), in.last_pad_kind());
}

std::string InputPrompt::format(std::string_view text, InputDevice device, PadKind kind) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('{', i);
        // With no opening brace, close becomes npos as well, so the one test below covers both a
        // missing "{" and a missing "}".
        const size_t close = open == std::string_view::npos ? open : text.find('}', open);
        if (close == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, open - i));
        // In "HOLD {interact} TO CHARGE" open is 5 and close is 14, so the name is the 8
        // characters from 6, and the search goes on at 15. The inserted glyph is not searched
        // again.
        const std::string name(text.substr(open + 1, close - open - 1));
        const std::string g = glyph(name, device, kind);
        out += g.empty() ? std::string(text.substr(open, close - open + 1)) : g;
        i = close + 1;
    }
    return out;
}

} // namespace kel
