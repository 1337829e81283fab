#include "engine/input/InputPrompt.h"

#include <gtest/gtest.h>

using namespace kel;

TEST(InputPrompt, EachDeviceNamesTheControlAsItIsPrinted) {
    Input& in = Input::get();
    in.reset();
    in.install_default_actions();
    const char* text = "{ui_accept} OK  /  {ui_cancel} BACK  /  {ui_pause} PAUSE  /  {nothing}";
    struct Case { InputDevice device; PadKind kind; const char* want; };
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
    // A keyboard-only action on a pad, and a brace left open, stay as written.
    EXPECT_EQ(InputPrompt::format("{interact} USE", InputDevice::GAMEPAD, PadKind::XBOX), "{interact} USE");
    EXPECT_EQ(InputPrompt::format("open {ui_accept", InputDevice::KEYBOARD, PadKind::XBOX), "open {ui_accept");
    EXPECT_EQ(InputPrompt::key_glyph("Left Shift"), "[SHIFT]");
    EXPECT_EQ(InputPrompt::key_glyph("Left"), "[\xe2\x86\x90]");
    EXPECT_EQ(InputPrompt::mouse_glyph(MouseButton::RIGHT), "[RIGHT CLICK]");
    EXPECT_EQ(InputPrompt::axis_glyph(PadAxis::RIGHT_TRIGGER, PadKind::PLAYSTATION), "[R2]");
}
