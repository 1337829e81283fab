// The waypoint tracker's target per phase, resolved from the running screen.
#include "tests/game/overworld/SliceFixture.h"

#include <gtest/gtest.h>

namespace kel::test {
namespace {

using game::Phase;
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

} // namespace
} // namespace kel::test
