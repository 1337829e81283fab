/*
 * Translates pad buttons, axes and families to their script names and back. Each public function
 * hands one constant table to name_in or value_in, so both directions read the same entries and
 * cannot drift apart.
 */
#include "engine/input/Gamepad.h"

#include <array>
#include <utility>

namespace kel {

namespace {

// The length is written out: an entry too many fails to compile, while a length too large leaves a
// null name for value_in to compare against.
constexpr std::array<std::pair<PadButton, const char*>, 15> BUTTONS{{
    {PadButton::A, "a"},
    {PadButton::B, "b"},
    {PadButton::X, "x"},
    {PadButton::Y, "y"},
    {PadButton::BACK, "back"},
    {PadButton::GUIDE, "guide"},
    {PadButton::START, "start"},
    {PadButton::LEFT_STICK, "left_stick"},
    {PadButton::RIGHT_STICK, "right_stick"},
    {PadButton::LEFT_SHOULDER, "left_shoulder"},
    {PadButton::RIGHT_SHOULDER, "right_shoulder"},
    {PadButton::DPAD_UP, "dpad_up"},
    {PadButton::DPAD_DOWN, "dpad_down"},
    {PadButton::DPAD_LEFT, "dpad_left"},
    {PadButton::DPAD_RIGHT, "dpad_right"},
}};

constexpr std::array<std::pair<PadAxis, const char*>, 6> AXES{{
    {PadAxis::LEFT_X, "left_x"},
    {PadAxis::LEFT_Y, "left_y"},
    {PadAxis::RIGHT_X, "right_x"},
    {PadAxis::RIGHT_Y, "right_y"},
    {PadAxis::LEFT_TRIGGER, "left_trigger"},
    {PadAxis::RIGHT_TRIGGER, "right_trigger"},
}};

constexpr std::array<std::pair<PadKind, const char*>, 4> KINDS{{
    {PadKind::GENERIC, "generic"},
    {PadKind::XBOX, "xbox"},
    {PadKind::PLAYSTATION, "playstation"},
    {PadKind::NINTENDO, "nintendo"},
}};

// E comes from both the table and the value, so searching a table with another enum's value does
// not compile. A value without an entry gives "none".
template <class E, size_t N>
const char* name_in(const std::array<std::pair<E, const char*>, N>& table, E value) {
    for (const auto& [v, n] : table)
        if (v == value) return n;
    return "none";
}

// Compares the text exactly, so "A" does not find "a". "none" has no entry and gives nullopt, so
// it does not convert back.
template <class E, size_t N>
std::optional<E> value_in(const std::array<std::pair<E, const char*>, N>& table, std::string_view name) {
    for (const auto& [v, n] : table)
        if (name == n) return v;
    return std::nullopt;
}

} // namespace

const char* Gamepad::button_name(PadButton b) { return name_in(BUTTONS, b); }
std::optional<PadButton> Gamepad::button_from(std::string_view name) { return value_in(BUTTONS, name); }
const char* Gamepad::axis_name(PadAxis a) { return name_in(AXES, a); }
std::optional<PadAxis> Gamepad::axis_from(std::string_view name) { return value_in(AXES, name); }
const char* Gamepad::kind_name(PadKind k) { return name_in(KINDS, k); }
std::optional<PadKind> Gamepad::kind_from(std::string_view name) { return value_in(KINDS, name); }

} // namespace kel
