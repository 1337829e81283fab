// The tutorial's five steps, their order, and its indifference to rewinds.
#include "engine/input/InputPrompt.h"
#include "game/art/SectorArt.h"
#include "game/overworld/interface/TouchControls.h"
#include "game/overworld/interface/TutorialSequence.h"
#include "game/overworld/loop/CoreLoopManager.h"
#include "game/overworld/radio/AudioIntegrator.h"
#include "tests/game/overworld/SliceFixture.h"

#include <gtest/gtest.h>

#include <iterator>

namespace kel::test {
namespace {

using game::TutorialSequence;

/// Plugs in a pad of that family: it counts as the device in hand.
void plug_pad(SliceFixture& f, PadKind kind) {
    InputEvent e;
    e.type = InputType::PAD_CONNECTION;
    e.pad_kind = kind;
    e.pressed = true;
    f.h.app().inject(e);
    f.h.step(1);
}

class TutorialTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.bus().objective_changed.connect([this](const std::string& t) { objective = t; });
        f.bus().prompt_changed.connect([this](const std::string& t) { prompt = t; });
        runner = f.add<FakeRunner>();
        runner->spawn = {0.0f, 1.0f, 0.0f};
        runner->set_position(runner->spawn);
        f.add<Node3D>("Waymark_Jump")->set_position({0.0f, 1.2f, -16.0f});
        f.add<Node3D>("Waymark_GapFar")->set_position({0.0f, 1.2f, -38.0f});
        radio = f.add<game::AudioIntegrator>();
        tutorial = f.add<TutorialSequence>();
    }
    SliceFixture f;
    FakeRunner* runner = nullptr;
    game::AudioIntegrator* radio = nullptr;
    TutorialSequence* tutorial = nullptr;
    std::string objective, prompt;
};

// Under the red-green palette the anchors glow pale, and the grapple step says so.
TEST_F(TutorialTest, TheGrappleStepNamesTheAnchorsAsThePaletteDrawsThem) {
    game::SectorArt::set_colour_vision("red_green");
    f.h.step(1);
    runner->set_position({0.0f, 1.0f, -37.0f});
    f.h.step(3);
    runner->set_position({0.0f, 1.2f, -13.5f});
    f.h.step(1);
    ASSERT_EQ(tutorial->step, 2);
    EXPECT_EQ(objective, "GRAPPLE THE GAP \u2014 AIM AT A PALE ANCHOR, RIGHT-CLICK");
    game::SectorArt::set_colour_vision("off");
}

TEST_F(TutorialTest, StepsRunInOrderAndEndWithTheFirstCore) {
    f.h.step(1);
    ASSERT_TRUE(tutorial->started());
    EXPECT_EQ(runner->yaw, 0.0f);
    EXPECT_FLOAT_EQ(runner->pitch, -0.08f);
    EXPECT_EQ(tutorial->step, 0);
    EXPECT_EQ(objective, "ORIENTATION \u2014 LOOK AROUND (MOUSE)");
    EXPECT_EQ(prompt, "WASD: move \u00b7 MOUSE: look \u00b7 SHIFT: sprint");

    // Straight to the far side of the gap: only the first step moves on.
    runner->set_position({0.0f, 1.0f, -37.0f});
    f.h.step(3);
    EXPECT_EQ(tutorial->step, 1);
    EXPECT_EQ(objective, "CROSS THE ROCK \u2014 JUMP WITH SPACE");

    runner->set_position({0.0f, 1.2f, -13.5f});
    f.h.step(1);
    EXPECT_EQ(tutorial->step, 2);
    EXPECT_EQ(objective, "GRAPPLE THE GAP \u2014 AIM AT A BLUE ANCHOR, RIGHT-CLICK");
    EXPECT_TRUE(radio->was_played("first_hook"));

    runner->set_position({0.0f, 1.2f, -34.0f});
    f.h.step(1);
    EXPECT_EQ(tutorial->step, 3);
    EXPECT_EQ(prompt, "Cores glow gold. You need 3 to charge the thruster.");
    f.h.step(10);
    EXPECT_EQ(tutorial->step, 3);
    f.bus().set_cores_carried(1);
    f.h.step(1);
    EXPECT_EQ(tutorial->step, 4);
    EXPECT_TRUE(tutorial->done);
    EXPECT_EQ(objective, "KEEP HARVESTING \u2014 THEN CHARGE THE THRUSTER");
    EXPECT_EQ(prompt, "");
}

// Each step in the keyboard's exact wording and, with a pad in hand (a PlayStation pad
// here), naming the pad's controls; the step on screen is worded again at once when the
// player changes device, and steps that name no control read the same on both.
TEST_F(TutorialTest, StepsNameThePadsControlsWhenAPadWasUsedLast) {
    struct Case {
        const char *keys_objective, *keys_prompt, *pad_objective, *pad_prompt;
        glm::vec3 next;  // where the runner goes for the next step
    };
    const Case cases[] = {
        {"ORIENTATION \u2014 LOOK AROUND (MOUSE)", "WASD: move \u00b7 MOUSE: look \u00b7 SHIFT: sprint",
         "ORIENTATION \u2014 LOOK AROUND [R-STICK]", "[L-STICK]: move \u00b7 [R-STICK]: look \u00b7 [L1]: sprint",
         {0.0f, 1.0f, -8.0f}},
        {"CROSS THE ROCK \u2014 JUMP WITH SPACE", "SPACE to jump \u00b7 coyote-time is forgiving",
         "CROSS THE ROCK \u2014 JUMP WITH [\u2715]", "[\u2715] to jump \u00b7 coyote-time is forgiving",
         {0.0f, 1.2f, -14.0f}},
        {"GRAPPLE THE GAP \u2014 AIM AT A BLUE ANCHOR, RIGHT-CLICK",
         "Crosshair turns VALID near anchors \u00b7 release with right-click again",
         "GRAPPLE THE GAP \u2014 AIM AT A BLUE ANCHOR, PULL [R2]",
         "Crosshair turns VALID near anchors \u00b7 release with [R2] again", {0.0f, 1.2f, -36.0f}},
        {"HARVEST VOLATILE CORES \u2014 WALK INTO THE GOLD LIGHT", "Cores glow gold. You need 3 to charge the thruster.",
         "HARVEST VOLATILE CORES \u2014 WALK INTO THE GOLD LIGHT", "Cores glow gold. You need 3 to charge the thruster.",
         {0.0f, 1.2f, -36.0f}},
    };
    f.h.step(1);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        ASSERT_EQ(tutorial->step, i);
        // Reached with the keyboard, then a pad picked up; and the other way round.
        const bool pad_first = i % 2 == 1;
        EXPECT_EQ(objective, pad_first ? c.pad_objective : c.keys_objective);
        EXPECT_EQ(prompt, pad_first ? c.pad_prompt : c.keys_prompt);
        if (pad_first) {
            f.h.tap_key("W");
            f.h.step(1);
        } else {
            plug_pad(f, PadKind::PLAYSTATION);
        }
        EXPECT_EQ(objective, pad_first ? c.keys_objective : c.pad_objective);
        EXPECT_EQ(prompt, pad_first ? c.keys_prompt : c.pad_prompt);
        runner->set_position(c.next);
        f.h.step(1);
    }
    f.bus().set_cores_carried(1);
    f.h.step(1);
    ASSERT_TRUE(tutorial->done);

    // A text another part put up since stays through a change of device.
    f.bus().set_objective("HARVEST VOLATILE CORES  (1/3)");
    f.h.tap_key("W");
    f.h.step(1);
    plug_pad(f, PadKind::XBOX);
    EXPECT_EQ(objective, "HARVEST VOLATILE CORES  (1/3)");
    EXPECT_EQ(prompt, "");
}

// Played by finger, the steps name the buttons on screen and what a finger does with them:
// the grapple is a tap, not a trigger's pull, and nothing names a key or the mouse.
TEST_F(TutorialTest, OnATouchScreenTheStepsNameTheButtonsOnScreen) {
    f.add<game::TouchControls>();
    f.input_mode().set_mode(game::Mode::OVERWORLD);
    f.h.step(1);
    f.h.touch(TouchPhase::PRESS, {900.0f, 300.0f});
    f.h.step(1);
    f.h.touch(TouchPhase::RELEASE, {900.0f, 300.0f});
    f.h.step(1);
    ASSERT_EQ(InputPrompt::device(), InputDevice::TOUCH);
    const struct {
        const char *objective, *prompt;
        glm::vec3 next;
    } cases[] = {
        {"ORIENTATION \u2014 LOOK AROUND [DRAG]", "[LEFT THUMB]: move \u00b7 [DRAG]: look \u00b7 [S]: sprint",
         {0.0f, 1.0f, -8.0f}},
        {"CROSS THE ROCK \u2014 JUMP WITH [J]", "[J] to jump \u00b7 coyote-time is forgiving", {0.0f, 1.2f, -14.0f}},
        {"GRAPPLE THE GAP \u2014 AIM AT A BLUE ANCHOR, TAP [G]",
         "Crosshair turns VALID near anchors \u00b7 release with [G] again", {0.0f, 1.2f, -36.0f}},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(tutorial->step, i);
        EXPECT_EQ(objective, cases[i].objective);
        EXPECT_EQ(prompt, cases[i].prompt);
        runner->set_position(cases[i].next);
        f.h.step(1);
    }
    // A pad picked up mid-step: its own verb again.
    plug_pad(f, PadKind::XBOX);
    EXPECT_EQ(objective, "HARVEST VOLATILE CORES \u2014 WALK INTO THE GOLD LIGHT");
    EXPECT_EQ(game::DeviceWording::wording({"A", "PULL {hook_grapple}", "TAP {hook_grapple}"}), "PULL [RT]");
}

TEST_F(TutorialTest, ARewindNeitherRestartsNorSkipsAStep) {
    f.h.step(1);
    runner->set_position({0.0f, 1.0f, -8.0f});
    f.h.step(1);
    ASSERT_EQ(tutorial->step, 1);
    auto* loop = f.add<game::CoreLoopManager>();
    f.h.step(2);
    loop->on_rewind_requested();  // the runner is revived at the pad
    f.h.step(5);
    EXPECT_EQ(tutorial->step, 1);
    EXPECT_FALSE(tutorial->done);
    // The core loop's objective is the last written.
    EXPECT_EQ(objective, "HARVEST VOLATILE CORES  (0/3)");
}

TEST_F(TutorialTest, TheGrappleCueIsIgnoredWhenAlreadyPlayed) {
    radio->queue_radio("first_hook");
    radio->skip_current();
    f.h.step(1);
    runner->set_position({0.0f, 1.0f, -14.0f});
    f.h.step(2);
    ASSERT_EQ(tutorial->step, 2);
    EXPECT_FALSE(radio->playing());
}

} // namespace
} // namespace kel::test
