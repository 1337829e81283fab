// The Umbra: the freeze's drop (timing, places, the heat drain with one and several troopers,
// the cleared threat, pending drops cancelled by a reset), the trooper's fall, walk and beam,
// holding still outside gameplay, the runner's pulse reaching 12 m and no further, and the
// spawner's squads.
#include "engine/physics/StaticBody.h"
#include "engine/scene3d/MeshNode.h"
#include "game/overworld/actors/CoreRunner.h"
#include "game/overworld/actors/UmbraEncounter.h"
#include "game/overworld/actors/UmbraSpawner.h"
#include "game/overworld/actors/UmbraTrooper.h"
#include "tests/game/overworld/SliceFixture.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>

namespace kel::test {
namespace {

using game::Phase;
using game::UmbraEncounter;
using game::UmbraSpawner;
using game::UmbraTrooper;

// Expected bearings and distances are measured from this point. The fake thruster is added without
// a position, so the tests rely on it standing here by itself.
constexpr glm::vec3 THRUSTER{0.0f, 0.0f, -66.0f};

class UmbraTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Connected before anything is added, so prompts sent while the nodes are being set up are
        // recorded too.
        f.bus().prompt_changed.connect([this](const std::string& p) { prompts.push_back(p); });
        auto* ground = f.add<StaticBody>("Ground");
        // The box is 1 m thick and centred at -0.5, which puts its top at y = 0, the height a
        // landed trooper is expected at. It reaches 150 m to each side of its centre.
        ground->set_position({0.0f, -0.5f, -40.0f});
        ground->add_shape(PhysicsShape::box({300.0f, 1.0f, 300.0f}));
        thruster = f.add<FakeThruster>();
        encounter = f.add<UmbraEncounter>();
        f.input_mode().set_mode(game::Mode::OVERWORLD);
    }
    // The encounter keeps ownership. at() throws for a trooper that has not dropped yet, so a
    // mistimed test fails there instead of reading past the end.
    UmbraTrooper* trooper(int i) { return encounter->troopers.at(size_t(i)).get(); }
    // Height is left out, so a trooper in the air measures the same as one on the ground below it.
    float horizontal_distance(const Node3D* n) const {
        const glm::vec3 d = n->global_position() - THRUSTER;
        return glm::length(glm::vec2(d.x, d.z));
    }

    SliceFixture f;
    FakeThruster* thruster = nullptr;
    UmbraEncounter* encounter = nullptr;
    std::vector<std::string> prompts;
};

TEST_F(UmbraTest, TheDropComesOneTrooperEveryFourTenthsAroundTheThruster) {
    encounter->begin_encounter(3);
    EXPECT_TRUE(encounter->spawned_once);
    EXPECT_TRUE(encounter->channeling);
    ASSERT_EQ(encounter->troopers.size(), 1u) << "the first one at once";
    EXPECT_EQ(prompts.back(), UmbraEncounter::DROP_PROMPT);
    // The first drop is immediate and the others are due at 0.4 and 0.8 s. The steps look at 0.39,
    // 0.44 and 0.84 s, just before the second, just after it, and just after the third.
    f.h.step_seconds(0.39);
    EXPECT_EQ(encounter->troopers.size(), 1u);
    f.h.step_seconds(0.05);
    EXPECT_EQ(encounter->troopers.size(), 2u);
    f.h.step_seconds(0.4);
    ASSERT_EQ(encounter->troopers.size(), 3u);
    EXPECT_EQ(encounter->pending_drops(), 0);
    for (int i = 0; i < 3; ++i) {
        UmbraTrooper* t = trooper(i);
        EXPECT_EQ(t->name(), "Umbra_" + std::to_string(i));
        EXPECT_TRUE(t->is_in_group("umbra_troopers"));
        const glm::vec3 d = t->global_position() - THRUSTER;
        // The three stand a third of a turn apart, starting at 0.4 rad: 0.4, 2.49 and 4.59. atan2
        // answers between -pi and pi, so remainder folds the last one to 4.59 - 6.28 = -1.69
        // before comparing.
        const float bearing = 0.4f + 2.0f * 3.14159265f * float(i) / 3.0f;
        EXPECT_NEAR(std::atan2(d.z, d.x), std::remainder(bearing, 2.0f * 3.14159265f), 1e-3f) << i;
        // The first trooper has been in the air for 0.84 s and still measures 16 m: walking does
        // not begin until it has landed.
        EXPECT_NEAR(horizontal_distance(t), 16.0f, 1e-3f);
    }
    EXPECT_GT(trooper(2)->global_position().y, 20.0f) << "the last one has only begun to fall from 24 m";

    // One drop per attempt; a reset allows the next.
    encounter->begin_encounter(3);
    // A second is longer than the 0.8 s a whole drop takes, so a repeated call that queued more
    // troopers would show up in the count.
    f.h.step_seconds(1.0);
    EXPECT_EQ(encounter->troopers.size(), 3u);
    encounter->full_reset();
    f.h.step(1);
    EXPECT_TRUE(encounter->troopers.empty());
    EXPECT_EQ(f.h.tree().get_nodes_in_group("umbra_troopers").size(), 0u) << "removed at the end of the frame";
    encounter->begin_encounter(2);
    f.h.step_seconds(0.5);
    EXPECT_EQ(encounter->troopers.size(), 2u);
}

TEST_F(UmbraTest, EachStandingTrooperDrainsHalfAHeatPerSecond) {
    EXPECT_FLOAT_EQ(encounter->channeling_drain(), 0.0f) << "idle";
    encounter->begin_encounter(3);
    EXPECT_FLOAT_EQ(encounter->channeling_drain(), 0.5f) << "drains from the moment it is dropped";
    // After a second the three are out, the last since 0.8 s, which gives 3 x 0.5 = 1.5. Troopers
    // count toward the drain while still falling.
    f.h.step_seconds(1.0);
    EXPECT_FLOAT_EQ(encounter->channeling_drain(), 1.5f);
    // No frame runs between these hits, and the defeated troopers keep their places in the list
    // meanwhile, so the indices 1 and 2 still mean the same troopers.
    trooper(0)->hit_by_pulse();
    trooper(1)->hit_by_pulse();
    trooper(1)->hit_by_pulse();  // a second hit changes nothing
    EXPECT_FLOAT_EQ(encounter->channeling_drain(), 0.5f);
    EXPECT_NE(prompts.back(), UmbraEncounter::CLEARED_PROMPT);
    trooper(2)->hit_by_pulse();
    EXPECT_FLOAT_EQ(encounter->channeling_drain(), 0.0f);
    EXPECT_FALSE(encounter->channeling);
    EXPECT_EQ(prompts.back(), UmbraEncounter::CLEARED_PROMPT);
    f.h.step(1);
    EXPECT_EQ(f.h.tree().get_nodes_in_group("umbra_troopers").size(), 0u);
    EXPECT_NE(f.h.tree().find_node("UmbraBurst"), nullptr) << "the shards outlive the trooper";
}

// The threat is cleared when nobody stands and nobody is still due. Looking at the standing
// troopers alone would end it here after the first hit, and the later two would then arrive
// without draining.
TEST_F(UmbraTest, TheFirstTrooperFallingBeforeTheOthersDropDoesNotClearTheThreat) {
    encounter->begin_encounter(3);
    trooper(0)->hit_by_pulse();
    EXPECT_TRUE(encounter->channeling) << "two more are on their way";
    f.h.step_seconds(1.0);
    // Two arrived after the first fell: 2 x 0.5 = 1.0.
    EXPECT_FLOAT_EQ(encounter->channeling_drain(), 1.0f);
}

TEST_F(UmbraTest, ARewindCancelsTheDropsStillWaiting) {
    encounter->begin_encounter(3);
    f.h.step_seconds(0.2);
    EXPECT_EQ(encounter->pending_drops(), 2);
    f.bus().reset_run();  // reset_transient: the encounter clears itself
    EXPECT_FALSE(encounter->spawned_once);
    // The waiting drops were due 0.2 and 0.6 s after the reset, so 1.5 s would have let both
    // through had their timers survived.
    f.h.step_seconds(1.5);
    EXPECT_TRUE(encounter->troopers.empty()) << "no trooper falls into the new attempt";
    EXPECT_EQ(f.h.tree().get_nodes_in_group("umbra_troopers").size(), 0u);
    EXPECT_FLOAT_EQ(encounter->channeling_drain(), 0.0f);
}

TEST_F(UmbraTest, TroopersLandWalkToTheThrusterAndBeamIntoIt) {
    encounter->begin_encounter(3);
    UmbraTrooper* t = trooper(0);
    // The fall from 24 m takes between 0.8 and 1.8 s. By the last look, 4.8 s after the drop, the
    // trooper has also walked the 10 m from its 16 m ring to its 6 m beam range.
    f.h.step_seconds(0.8);
    EXPECT_FALSE(t->is_on_floor()) << "still falling";
    EXPECT_FALSE(t->is_channeling());
    f.h.step_seconds(1.0);
    EXPECT_TRUE(t->is_on_floor());
    EXPECT_NEAR(t->global_position().y, 0.0f, 0.05f);
    EXPECT_LT(horizontal_distance(t), 16.0f) << "walking in";
    f.h.step_seconds(3.0);
    ASSERT_TRUE(t->is_channeling());
    EXPECT_LE(horizontal_distance(t), 6.0f);
    EXPECT_GT(horizontal_distance(t), 5.8f) << "it stops as soon as it is in range";
    // The beam spans from its chest to the thruster's flank.
    const Transform3D& beam = t->beam()->global_transform();
    const glm::vec3 from = t->global_position() + glm::vec3(0.0f, 1.2f, 0.0f);
    const glm::vec3 to = THRUSTER + glm::vec3(0.0f, 3.0f, 0.0f);
    // The beam mesh is centred on its origin and stretched along its Y axis, so the origin must be
    // the midpoint and the Y column as long as the gap. From 6 m out, 1.2 m up to 3 m up, that is
    // sqrt(36 + 3.24) = 6.26 m.
    EXPECT_NEAR(glm::distance(beam.origin, (from + to) * 0.5f), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::length(beam.basis[1]), glm::distance(from, to), 1e-3f);
    // A dot product of +1 also fixes the sign: Y points from the trooper to the thruster, not
    // back.
    EXPECT_NEAR(glm::dot(glm::normalize(beam.basis[1]), glm::normalize(to - from)), 1.0f, 1e-4f);
    // The figure faces the thruster (its -Z toward it).
    const glm::vec3 facing = -t->figure()->global_transform().basis[2];
    glm::vec3 want = THRUSTER - t->global_position();
    // Only the heading is compared; the height is dropped so that a small offset from the ground
    // cannot tilt the wanted direction.
    want.y = 0.0f;
    EXPECT_GT(glm::dot(glm::normalize(facing), glm::normalize(want)), 0.999f);
}

TEST_F(UmbraTest, OutsideGameplayEveryTrooperHangsWhereItIs) {
    encounter->begin_encounter(3);
    // At 1 s the third trooper has been falling for just 0.2 s, so the hold is tested on one in
    // mid-air as well as on those dropped earlier.
    f.h.step_seconds(1.0);
    f.input_mode().set_mode(game::Mode::ASTROLABE);
    std::vector<glm::vec3> before;
    for (int i = 0; i < 3; ++i) before.push_back(trooper(i)->global_position());
    EXPECT_GT(before[2].y, 1.0f) << "one is still in the air";
    f.h.step_seconds(2.0);
    // Exact equality is meant: two seconds of even slight gravity or walking would change a
    // position. The check after the return to OVERWORLD then shows that the fall resumes.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(trooper(i)->global_position(), before[size_t(i)]) << i;
    f.input_mode().set_mode(game::Mode::OVERWORLD);
    f.h.step_seconds(0.5);
    EXPECT_LT(trooper(2)->global_position().y, before[2].y);
}

TEST_F(UmbraTest, TheRunnersPulseReachesTwelveMetresAndNoFurther) {
    auto r = std::make_unique<game::CoreRunner>();
    r->set_position(THRUSTER + glm::vec3(0.0f, 0.0f, 20.0f));
    auto* runner = f.screen().add(std::move(r));
    encounter->begin_encounter(3);
    f.h.step_seconds(1.0);
    f.input_mode().set_mode(game::Mode::ASTROLABE);  // hold them where the test puts them
    // Read after the runner has had its second on the ground, so the distances below are measured
    // from where it really stands when it pulses.
    const glm::vec3 at = runner->global_position();
    trooper(0)->set_position(at + glm::vec3(11.9f, 0.0f, 0.0f));
    // 11.9 m and 12.3 m bracket the 12 m reach closely from both sides and in different
    // directions; the third trooper, at 25 m, is far out.
    trooper(1)->set_position(at + glm::vec3(0.0f, 0.0f, -12.3f));
    trooper(2)->set_position(at + glm::vec3(-25.0f, 0.0f, 0.0f));
    // The pulse comes a frame after the troopers are moved, so that it finds them at their new
    // places.
    f.h.step(1);
    ASSERT_TRUE(runner->thermal_pulse());
    EXPECT_TRUE(trooper(0)->defeated);
    EXPECT_FALSE(trooper(1)->defeated);
    EXPECT_FALSE(trooper(2)->defeated);
    EXPECT_FLOAT_EQ(encounter->channeling_drain(), 1.0f);
}

TEST_F(UmbraTest, ATrooperThatFallsOutOfTheWorldIsRemoved) {
    auto t = std::make_unique<UmbraTrooper>("Stray");
    t->set_position({500.0f, 5.0f, 500.0f});  // beyond the ground
    // This one is hung directly under the encounter and not dropped by it, so its removal has to
    // be the trooper's own doing. It starts outside the ground box, which ends at x = 150.
    encounter->add(std::move(t));
    f.h.step_seconds(3.0);
    EXPECT_EQ(f.h.find("Stray"), nullptr);
}

TEST_F(UmbraTest, TheSpawnerDropsAtMostThreeSquadsThatDrainNothing) {
    auto* spawner = f.screen().add(std::make_unique<UmbraSpawner>(1234));
    f.bus().set_current_phase(Phase::THAW);
    // 12 s is more than the 10 s that bring the first squad in the freeze, so a wait that also ran
    // during the thaw would be caught.
    f.h.step_seconds(12.0);
    EXPECT_EQ(spawner->active_squads, 0) << "only in the freeze";
    f.bus().set_current_phase(Phase::FREEZE);
    EXPECT_TRUE(spawner->is_active);
    f.h.step_seconds(9.9);
    EXPECT_EQ(spawner->active_squads, 0);
    f.h.step_seconds(0.2);
    EXPECT_EQ(spawner->active_squads, 1) << "10 s into the freeze";
    // Squad members drop one after another, so the size of 3 to 6 is checked once the rest have
    // had time to follow the first.
    f.h.step_seconds(2.0);
    const auto first = spawner->troopers();
    ASSERT_GE(first.size(), 3u);
    ASSERT_LE(first.size(), 6u);
    for (UmbraTrooper* t : first) {
        EXPECT_TRUE(t->is_in_group("umbra_troopers"));
        const glm::vec3 d = t->global_position() - THRUSTER;
        // A squad's centre lies within 60 m of the thruster and each member up to 10 m off it in x
        // and in z. The far corner is 10 x sqrt(2) = 14.14 m away, giving at most 74.14 m; walking
        // only brings them nearer.
        EXPECT_LE(glm::length(glm::vec2(d.x, d.z)), 60.0f + 10.0f * 1.4143f);
    }
    EXPECT_FLOAT_EQ(encounter->channeling_drain(), 0.0f) << "squads drain no heat";
    f.h.step_seconds(60.0);
    EXPECT_EQ(spawner->active_squads, 3);
    // One trooper is beaten first, so the reset has to cope with a squad that is no longer whole.
    first.front()->hit_by_pulse();
    f.h.step(1);
    // A new attempt takes the squads away.
    f.bus().reset_run();
    EXPECT_FALSE(spawner->is_active);
    f.h.step(1);
    EXPECT_TRUE(spawner->troopers().empty());
    EXPECT_EQ(f.h.tree().get_nodes_in_group("umbra_troopers").size(), 0u);
    f.bus().set_current_phase(Phase::FREEZE);
    f.h.step_seconds(30.0);
    // The reset removes the troopers but does not give back the count, so the limit of three holds
    // across attempts; 30 s is three times the wait for a first squad.
    EXPECT_EQ(spawner->active_squads, 3) << "no more squads in its life";
}

TEST_F(UmbraTest, ASquadStillDroppingIsCancelledByAReset) {
    auto* spawner = f.screen().add(std::make_unique<UmbraSpawner>(99));
    // Calling spawn_squad directly skips both the phase and the 10 s wait. The first member is
    // there at once, and since a squad has at least three, two or more are still due.
    ASSERT_TRUE(spawner->spawn_squad());
    EXPECT_EQ(spawner->troopers().size(), 1u);
    EXPECT_GE(spawner->pending_members(), 2);
    f.bus().reset_run();
    f.h.step_seconds(2.5);
    EXPECT_TRUE(spawner->troopers().empty());
    EXPECT_EQ(f.h.tree().get_nodes_in_group("umbra_troopers").size(), 0u);
}

} // namespace
} // namespace kel::test
