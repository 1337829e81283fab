// The waypoint tracker's target per phase, resolved from the running screen.
#include "tests/game/overworld/SliceFixture.h"

#include <gtest/gtest.h>

namespace kel::test {
namespace {

using game::Phase;
using kel::InputEvent;
using kel::InputType;
using kel::PadKind;
using game::WaypointTracker;

class WaypointTrackerTest : public ::testing::Test {
protected:
    WaypointTracker& tracker() { return f.services().waypoints(); }
    SliceFixture f;
};

TEST_F(WaypointTrackerTest, TargetFollowsThePhase) {
    auto* runner = f.add<FakeRunner>();
    runner->set_position({10.0f, 1.0f, -40.0f});
    f.add<FakeCore>("Core_0", glm::vec3(-6.0f, 1.0f, -44.0f));
    auto* right = f.add<FakeCore>("Core_2", glm::vec3(6.0f, 1.0f, -44.0f));
    f.add<FakeCore>("Core_4", glm::vec3(12.0f, 1.0f, -50.0f));
    auto* thruster = f.add<FakeThruster>();
    std::vector<std::string> announced;
    tracker().target_changed.connect([&](std::string n, glm::vec3) { announced.push_back(n); });

    f.bus().set_current_phase(Phase::THAW);
    EXPECT_EQ(tracker().target_name(), "VOLATILE CORES");
    EXPECT_TRUE(tracker().has_target());
    EXPECT_EQ(tracker().target_position(), right->position());
    EXPECT_NEAR(tracker().distance_from_player(), glm::distance(runner->position(), right->position()), 1e-4);

    // Taking a core does not move the target until the next objective.
    right->collected = true;
    EXPECT_EQ(tracker().target_position(), right->position());
    f.bus().set_objective("anything");
    EXPECT_EQ(tracker().target_position(), glm::vec3(12.0f, 1.0f, -50.0f));

    f.bus().set_cores_carried(3);
    f.bus().set_objective("CHARGE");
    EXPECT_EQ(tracker().target_name(), "THRUSTER PAD");
    EXPECT_EQ(tracker().target_position(), thruster->position());

    f.bus().set_current_phase(Phase::BURN);
    EXPECT_EQ(tracker().target_name(), "ASTROLABE (T)");
    EXPECT_FALSE(tracker().has_target());
    EXPECT_EQ(tracker().distance_from_player(), -1.0f);

    f.bus().set_current_phase(Phase::FREEZE);
    EXPECT_EQ(tracker().target_name(), "LIT THRUSTER");
    f.bus().set_current_phase(Phase::SLICE_COMPLETE);
    EXPECT_EQ(tracker().target_name(), "");
    EXPECT_FALSE(tracker().has_target());
    EXPECT_EQ(announced, (std::vector<std::string>{"VOLATILE CORES", "VOLATILE CORES", "THRUSTER PAD", "ASTROLABE (T)",
                                                   "LIT THRUSTER", ""}));
}

TEST_F(WaypointTrackerTest, MissingPartsFallBack) {
    f.bus().set_current_phase(Phase::THAW);
    EXPECT_EQ(tracker().target_position(), WaypointTracker::CORE_FIELD_CENTER);
    EXPECT_EQ(tracker().distance_from_player(), -1.0f);  // no runner
    f.bus().set_current_phase(Phase::FREEZE);
    EXPECT_EQ(tracker().target_position(), WaypointTracker::THRUSTER_FALLBACK);
}

// The burn's target is named after the control that opens the Astrolabe on the device in
// hand, and renamed (announced, unmoved) when the player changes device; a target that
// names no control is neither renamed nor resolved again by a change of device.
TEST_F(WaypointTrackerTest, TheAstrolabeTargetNamesTheDevicesControl) {
    struct Case {
        bool pad;
        PadKind kind;
        const char* name;
    };
    const Case cases[] = {
        {false, PadKind::GENERIC, "ASTROLABE (T)"},   {true, PadKind::XBOX, "ASTROLABE [Y]"},
        {true, PadKind::PLAYSTATION, "ASTROLABE [\u25b3]"}, {true, PadKind::NINTENDO, "ASTROLABE [X]"},
        {false, PadKind::GENERIC, "ASTROLABE (T)"},
    };
    std::vector<std::string> announced;
    tracker().target_changed.connect([&](std::string n, glm::vec3) { announced.push_back(n); });
    auto use = [&](const Case& c) {
        InputEvent e;
        if (c.pad) {  // a pad of that family plugged in, each in a slot of its own
            e.type = InputType::PAD_CONNECTION;
            e.pad = int(c.kind);
            e.pad_kind = c.kind;
        } else {
            e.type = InputType::KEY;
            e.key = "W";
        }
        e.pressed = true;
        f.h.app().inject(e);
        f.h.step(1);
    };
    f.bus().set_current_phase(Phase::BURN);
    std::vector<std::string> expected{"ASTROLABE (T)"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use(c);
        EXPECT_EQ(tracker().target_name(), c.name);
        EXPECT_FALSE(tracker().has_target());
        EXPECT_EQ(tracker().target_position(), glm::vec3(0.0f));
        if (expected.back() != c.name) expected.push_back(c.name);
    }
    EXPECT_EQ(announced, expected);

    // Entering the burn with a pad in hand names the pad's button at once.
    f.bus().set_current_phase(Phase::FREEZE);
    use(cases[1]);
    f.bus().set_current_phase(Phase::BURN);
    EXPECT_EQ(tracker().target_name(), "ASTROLABE [Y]");

    // The core field's target stays where it was resolved, whatever the device.
    auto* core = f.add<FakeCore>("Core_0", glm::vec3(-6.0f, 1.0f, -44.0f));
    f.bus().set_current_phase(Phase::THAW);
    core->collected = true;
    announced.clear();
    use(cases[0]);
    EXPECT_EQ(tracker().target_name(), "VOLATILE CORES");
    EXPECT_EQ(tracker().target_position(), core->position());
    EXPECT_TRUE(announced.empty());
}

} // namespace
} // namespace kel::test
