/*
 * Checks how prompt texts are filled in: each {action} is replaced by the bracketed name of the
 * control bound to it, chosen by the device and the kind of pad passed in. The bindings come from
 * the shared Input object, so it is reset and given the default actions first.
 */
#include "engine/input/InputPrompt.h"

#include <gtest/gtest.h>

using namespace kel;

TEST(InputPrompt, EachDeviceNamesTheControlAsItIsPrinted) {
    Input& in = Input::get();
    in.reset();
    in.install_default_actions();
    // {nothing} names no action, so it must come back with its braces.
    const char* text = "{ui_accept} OK  /  {ui_cancel} BACK  /  {ui_pause} PAUSE  /  {nothing}";
    struct Case { InputDevice device; PadKind kind; const char* want; };
    // Touch gets the keyboard's names. On a Nintendo pad accept prints [B] and cancel [A]: the
    // bindings stay the same, only the printed label changes.
    const Case cases[] = {
        {InputDevice::KEYBOARD, PadKind::GENERIC, "[ENTER] OK  /  [ESC] BACK  /  [ESC] PAUSE  /  {nothing}"},
        {InputDevice::TOUCH, PadKind::GENERIC, "[ENTER] OK  /  [ESC] BACK  /  [ESC] PAUSE  /  {nothing}"},
        {InputDevice::GAMEPAD, PadKind::XBOX, "[A] OK  /  [B] BACK  /  [MENU] PAUSE  /  {nothing}"},
        {InputDevice::GAMEPAD, PadKind::PLAYSTATION,
         "[\xe2\x9c\x95] OK  /  [\xe2\x97\x8b] BACK  /  [OPTIONS] PAUSE  /  {nothing}"},
        {InputDevice::GAMEPAD, PadKind::NINTENDO, "[B] OK  /  [A] BACK  /  [+] PAUSE  /  {nothing}"},
        {InputDevice::GAMEPAD, PadKind::GENERIC, "[A] OK  /  [B] BACK  /  [START] PAUSE  /  {nothing}"},
    };
    for (const auto& c : cases) EXPECT_EQ(InputPrompt::format(text, c.device, c.kind), c.want) << c.want;
    // The overworld's prompts: "HOLD [E] TO CHARGE" becomes the pad's own button.
    const char* slice = "HOLD {interact} TO CHARGE  /  {hook_grapple} HOOK  /  {move_forward} MOVE";
    // move_forward answers to both W and Up, but a prompt shows a single key.
    EXPECT_EQ(InputPrompt::format(slice, InputDevice::KEYBOARD, PadKind::GENERIC),
              "HOLD [E] TO CHARGE  /  [RIGHT CLICK] HOOK  /  [W] MOVE");
    // For a stick the prompt names the stick, not the direction.
    EXPECT_EQ(InputPrompt::format(slice, InputDevice::GAMEPAD, PadKind::XBOX),
              "HOLD [X] TO CHARGE  /  [RT] HOOK  /  [L-STICK] MOVE");
    EXPECT_EQ(InputPrompt::format(slice, InputDevice::GAMEPAD, PadKind::PLAYSTATION),
              "HOLD [\xe2\x96\xa1] TO CHARGE  /  [R2] HOOK  /  [L-STICK] MOVE");
    EXPECT_EQ(InputPrompt::format(slice, InputDevice::GAMEPAD, PadKind::NINTENDO),
              "HOLD [Y] TO CHARGE  /  [ZR] HOOK  /  [L-STICK] MOVE");
    // An action with no pad binding, and a brace left open, stay as written.
    in.add_action("map_zoom");
    // Only a key is bound, so on a pad there is nothing to print.
    in.bind_key("map_zoom", "Z");
    EXPECT_EQ(InputPrompt::format("{map_zoom} ZOOM", InputDevice::GAMEPAD, PadKind::XBOX), "{map_zoom} ZOOM");
    EXPECT_EQ(InputPrompt::format("open {ui_accept", InputDevice::KEYBOARD, PadKind::XBOX), "open {ui_accept");
    EXPECT_EQ(InputPrompt::key_glyph("Left Shift"), "[SHIFT]");
    // "Left" is also the start of "Left Shift", so the whole key name has to decide.
    EXPECT_EQ(InputPrompt::key_glyph("Left"), "[\xe2\x86\x90]");
    EXPECT_EQ(InputPrompt::mouse_glyph(MouseButton::RIGHT), "[RIGHT CLICK]");
    EXPECT_EQ(InputPrompt::axis_glyph(PadAxis::RIGHT_TRIGGER, PadKind::PLAYSTATION), "[R2]");
}
