// Gamepads through SDL's game-controller API, driven headless by SDL's virtual joystick:
// plugging in and out, buttons and sticks as actions, and record / replay of all of it.
#include "engine/input/Input.h"
#include "support/AppHarness.h"
#include "support/VirtualPad.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace kel;
using kel::test::AppHarness;
using kel::test::TempDir;
using kel::test::VirtualPad;

namespace {

// Writes down the pad events and action edges it is given, to compare runs.
struct PadLog : Node {
    PadLog() : Node("PadLog") {}
    std::vector<std::string> seen;
    void unhandled_input(InputEvent& e) override {
        std::ostringstream s;
        if (e.type == InputType::PAD_CONNECTION) s << "pad " << e.pad << (e.pressed ? " in " : " out ") << int(e.pad_kind);
        else if (e.type == InputType::PAD_BUTTON) s << "button " << int(e.pad_button) << " " << e.pressed;
        else if (e.type == InputType::ACTION) s << "action " << e.action << " " << e.pressed;
        else return;
        seen.push_back(s.str());
    }
};

PadLog* start(AppHarness& h) {
    Input::get().install_default_actions();
    Input::get().bind_pad_axis("thrust", PadAxis::RIGHT_TRIGGER, 1, 0.1f);
    h.tree().screens().add("test/pads", [] { return std::make_unique<PadLog>(); });
    EXPECT_TRUE(h.start("test/pads"));
    return h.find<PadLog>("PadLog");
}

} // namespace

TEST(Gamepad, PlugPressPushAndPullOut) {
    AppHarness h;
    PadLog* log = start(h);
    Input& in = Input::get();
    int changes = 0;
    in.device_changed.connect([&] { ++changes; });
    {
        VirtualPad pad(h, PadKind::PLAYSTATION);
        ASSERT_TRUE(pad.ok());
        h.step();
        ASSERT_TRUE(in.is_pad_connected(0));
        EXPECT_EQ(in.pad_kind(0), PadKind::PLAYSTATION);
        EXPECT_EQ(in.last_device(), InputDevice::GAMEPAD);
        EXPECT_EQ(changes, 1);
        EXPECT_FLOAT_EQ(in.pad_axis(0, PadAxis::RIGHT_TRIGGER), 0.0f);  // a trigger at rest is not pulled

        pad.set(PadButton::A, true);
        h.step();
        EXPECT_TRUE(in.is_action_pressed(ACTION_ACCEPT));
        pad.stick(false, {0.0f, 0.9f});   // the left stick down: a menu move down
        pad.set(PadAxis::RIGHT_TRIGGER, 0.82f);
        h.step();
        EXPECT_TRUE(in.is_action_pressed(ACTION_DOWN));
        EXPECT_NEAR(in.get_action_strength("thrust"), 0.8f, 0.01f);  // past its 0.1 threshold
        EXPECT_NEAR(in.pad_stick(false).y, 0.9f, 0.001f);
        pad.unplug();  // with A still held and the stick pushed
        h.step();
    }
    EXPECT_FALSE(in.is_pad_connected(0));
    EXPECT_FALSE(in.is_action_pressed(ACTION_ACCEPT));
    EXPECT_FALSE(in.is_action_pressed(ACTION_DOWN));
    EXPECT_FALSE(in.is_action_pressed("thrust"));
    EXPECT_NE(in.last_device(), InputDevice::GAMEPAD);
    // SDL itself brings a pad that goes back to rest before it reports it gone.
    const std::vector<std::string> want = {"pad 0 in 2",       "button 1 1",       "action ui_down 1", "action thrust 1",
                                           "action ui_down 0", "action thrust 0", "button 1 0",       "pad 0 out 0"};
    std::vector<std::string> seen;  // the overworld's own stick actions aside
    for (const auto& line : log->seen)
        if (line.rfind("action", 0) != 0 || line.find("ui_down") != std::string::npos ||
            line.find("thrust") != std::string::npos)
            seen.push_back(line);
    EXPECT_EQ(seen, want);
}

TEST(Gamepad, RecordedPadInputReplaysTheSame) {
    TempDir dir;
    const std::string file = (dir.path() / "pad.jsonl").string();
    std::vector<std::string> live;
    {
        AppHarness h({"--record=" + file});
        PadLog* log = start(h);
        VirtualPad pad(h, PadKind::XBOX);
        ASSERT_TRUE(pad.ok());
        h.step(2);
        pad.tap(PadButton::DPAD_RIGHT);
        pad.stick(false, {-0.8f, 0.1f});
        h.step(3);
        pad.stick(false, {0.0f, 0.0f});
        h.step();
        pad.unplug();
        h.step();
        live = log->seen;
    }
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(R"("type":"pad_connection")"), std::string::npos);
    EXPECT_NE(text.str().find(R"("button":"dpad_right")"), std::string::npos);
    EXPECT_NE(text.str().find(R"("axis":"left_x")"), std::string::npos);

    AppHarness replay({"--replay=" + file});
    ASSERT_TRUE(replay.ok()) << replay.error();
    PadLog* log = start(replay);
    replay.step(12);
    EXPECT_EQ(log->seen, live);
    EXPECT_GE(live.size(), 6u);  // plug, d-pad down and up, the stick's left move and back, out
}
