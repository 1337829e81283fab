// The tutorial's five steps, their order, and its indifference to rewinds.
#include "game/overworld/AudioIntegrator.h"
#include "game/overworld/CoreLoopManager.h"
#include "game/overworld/TutorialSequence.h"
#include "tests/game/overworld/SliceFixture.h"

#include <gtest/gtest.h>

namespace kel::test {
namespace {

using game::TutorialSequence;

// The signal handlers keep only the latest objective and prompt, so each test compares against
// whatever was emitted last.
class TutorialTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Connected before any node is added, so texts sent while the nodes start up are caught
        // too.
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
    // At z -37 the runner is 1 from the gap's waymark but 21 past the jump's, and three frames
    // still leave step 1 waiting: steps can't be skipped by position.
    f.h.step(3);
    EXPECT_EQ(tutorial->step, 1);
    EXPECT_EQ(objective, "CROSS THE ROCK \u2014 JUMP WITH SPACE");

    // 2.5 short of the jump waymark at z -16, which is near enough to finish step 1.
    runner->set_position({0.0f, 1.2f, -13.5f});
    f.h.step(1);
    EXPECT_EQ(tutorial->step, 2);
    EXPECT_EQ(objective, "GRAPPLE THE GAP \u2014 AIM AT A BLUE ANCHOR, RIGHT-CLICK");
    EXPECT_TRUE(radio->was_played("first_hook"));

    // 4 short of the far waymark at z -38.
    runner->set_position({0.0f, 1.2f, -34.0f});
    f.h.step(1);
    EXPECT_EQ(tutorial->step, 3);
    EXPECT_EQ(prompt, "Cores glow gold. You need 3 to charge the thruster.");
    // Standing still for ten frames changes nothing, as step 3 waits for the carried core count.
    f.h.step(10);
    EXPECT_EQ(tutorial->step, 3);
    f.bus().set_cores_carried(1);
    f.h.step(1);
    EXPECT_EQ(tutorial->step, 4);
    EXPECT_TRUE(tutorial->done);
    EXPECT_EQ(objective, "KEEP HARVESTING \u2014 THEN CHARGE THE THRUSTER");
    EXPECT_EQ(prompt, "");
}

TEST_F(TutorialTest, ARewindNeitherRestartsNorSkipsAStep) {
    f.h.step(1);
    runner->set_position({0.0f, 1.0f, -8.0f});
    f.h.step(1);
    ASSERT_EQ(tutorial->step, 1);
    // Added only once step 1 is reached; from here its objective text replaces the tutorial's.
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
    // Queueing and then skipping leaves the cue counted as played with the radio silent.
    radio->queue_radio("first_hook");
    radio->skip_current();
    f.h.step(1);
    runner->set_position({0.0f, 1.0f, -14.0f});
    // z -14 is both away from the spawn and 2 from the jump waymark, so steps 0 and 1 finish
    // within two frames.
    f.h.step(2);
    ASSERT_EQ(tutorial->step, 2);
    // Silence after reaching step 2 shows the cue was not started again.
    EXPECT_FALSE(radio->playing());
}

} // namespace
} // namespace kel::test
