// The world's reactions: the sea's ice shows at 0.5 and bears weight from 0.72 (and is
// slippery), tectonic plates shift by the event's distance, ignore one while they move,
// carry the runner and shake the camera, and a fault rail lets the runner grind it while a
// body that cannot grind passes through untouched.
#include "engine/physics/CollisionShape.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/TriggerArea.h"
#include "engine/scene3d/ParticleEmitter3D.h"
#include "engine/scene3d/PathFollow3D.h"
#include "game/overworld/world/MagneticFaultLine.h"
#include "game/overworld/world/OceanFreezeController.h"
#include "game/overworld/world/TectonicPlate.h"
#include "tests/game/overworld/RunnerRig.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace kel::test {
namespace {

using game::MagneticFaultLine;
using game::OceanFreezeController;
using game::TectonicPlate;

// ---- the frozen sea -----------------------------------------------------------------------

bool hits_ice(SliceFixture& f, OceanFreezeController* sea, glm::vec3 at) {
    // The ray runs 10 m straight down, centred on the point. The hit body is compared by identity,
    // so ground or any other collider in the way counts as no ice.
    const RayHit hit = PhysicsWorld::of(f.h.tree()).intersect_ray({at + glm::vec3(0, 5, 0), at - glm::vec3(0, 5, 0)});
    return hit && hit.collider == sea->ice_collision_body.get();
}

TEST(OceanFreeze, TheIceShowsAtHalfAndBearsWeightFromSeventyTwoHundredths) {
    SliceFixture f;
    auto* sea = f.add<OceanFreezeController>();
    ASSERT_TRUE(sea->ice_collision_body);
    ASSERT_TRUE(sea->ice_collision_shape);
    EXPECT_FLOAT_EQ(sea->ice_collision_body->surface().friction, 0.08f);
    EXPECT_FLOAT_EQ(sea->ice_collision_body->surface().bounce, 0.05f);
    const glm::vec3 out_at_sea{40.0f, 0.0f, -20.0f};
    f.h.step(1);
    EXPECT_FALSE(sea->ice_collision_body->is_visible());
    EXPECT_FALSE(hits_ice(f, sea, out_at_sea));

    // One controller goes through the rows in turn, so their order is part of the test. 0.7 comes
    // after 1.0 to show that ice which has borne weight stops doing so below 0.72 while it stays
    // visible.
    struct Case {
        float solar;
        bool shown, solid;
    };
    for (const Case c : {Case{0.49f, false, false}, Case{0.6f, true, false}, Case{0.72f, true, true},
                         Case{1.0f, true, true}, Case{0.7f, true, false}, Case{0.0f, false, false}}) {
        SCOPED_TRACE(c.solar);
        f.bus().set_solar_distance(c.solar);
        // Visibility is checked before any frame has run, since it changes inside the
        // set_solar_distance call. Solidity needs the step below.
        EXPECT_EQ(sea->ice_collision_body->is_visible(), c.shown);
        f.h.step(1);  // the collision follows at the end of the frame
        EXPECT_EQ(sea->is_solid(), c.solid);
        EXPECT_EQ(hits_ice(f, sea, out_at_sea), c.solid);
    }
    // Asked back and forth inside one frame, it ends as last asked.
    f.bus().set_solar_distance(0.9f);
    // Both requests fall before the step, so a deferred change left over from 0.9 would show up
    // here as solid ice.
    f.bus().set_solar_distance(0.1f);
    f.h.step(1);
    EXPECT_FALSE(sea->is_solid());
}

TEST(OceanFreeze, TheRunnerSlidesOnTheIce) {
    // Braking distance from a sprint: on rock, then on the frozen sea.
    auto stop_distance = [](bool ice) {
        // Only the floor differs between the two runs. The start, speed and tick counts are the
        // same, so the distances can be compared.
        RunnerRig rig([ice](Node3D& level) {
            if (!ice) {
                flat_ground(level);
                return;
            }
            auto sea = std::make_unique<OceanFreezeController>();
            sea->sea_level = -0.06f;  // the ice's top at 0
            level.add(std::move(sea));
        }, {0.0f, 0.5f, 0.0f});
        // The sea has to be frozen before the runner comes down from 0.5 m. The single step lets
        // the collision become solid.
        if (ice) {
            rig.f.bus().set_solar_distance(1.0f);
            rig.f.h.step(1);
        }
        // The runner has to land first, or part of the measured distance would be flown and not
        // braked.
        rig.run_ticks(20, 60.0);
        rig.runner->velocity = {0.0f, 0.0f, -9.0f};
        // The runner slides towards -Z, so the start minus the end gives a positive distance.
        const float z0 = rig.runner->global_position().z;
        rig.run_ticks(180, 60.0);
        EXPECT_TRUE(rig.runner->is_on_floor());
        return z0 - rig.runner->global_position().z;
    };
    const float rock = stop_distance(false), ice = stop_distance(true);
    EXPECT_LT(rock, 1.5f);
    EXPECT_GT(ice, 5.0f * rock) << "rock " << rock << " ice " << ice;
}

// ---- tectonic plates ----------------------------------------------------------------------

TEST(TectonicPlate, ShiftsByTheEventsDistanceAndIgnoresOneWhileMoving) {
    SliceFixture f;
    // Holds one entry for each camera shake sent out, so its size also tells how many events the
    // plate acted on.
    std::vector<float> trauma;
    f.bus().camera_trauma.connect([&](float t) { trauma.push_back(t); });
    auto p = std::make_unique<TectonicPlate>();
    p->set_position({30.0f, 0.5f, 0.0f});
    auto* plate = f.screen().add(std::move(p));
    const glm::vec3 rest = plate->position();

    // 100 m or more from the epicentre (epicentre units are 50 m): nothing.
    f.bus().tectonic_event.emit(1.0f, glm::vec2(-70.0f / 50.0f, 0.0f));
    // The epicentre lies at x = -70 m and the plate at x = 30 m, so this is exactly the 100 m
    // limit, where the strength has fallen to 0.
    f.h.step(2);
    EXPECT_FALSE(plate->is_shifting);
    EXPECT_TRUE(trauma.empty());

    // 20 m away with intensity 1: local strength 0.8.
    f.bus().tectonic_event.emit(1.0f, glm::vec2(10.0f / 50.0f, 0.0f));
    // The epicentre is at x = 10 m, 20 m from the plate: 1 * (1 - 20 / 100) = 0.8. The shift
    // begins within the emit, with no step needed.
    ASSERT_TRUE(plate->is_shifting);
    ASSERT_EQ(trauma.size(), 1u);
    // The camera gets half the local strength: 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(trauma[0], 0.4f);
    const glm::vec3 to = plate->shift_target();
    const glm::vec3 off = to - rest;
    // The offset is held to its range and not to a fixed value: the strength scales 5 m sideways
    // and 3 m vertically down to 4 m and 2.4 m.
    EXPECT_LE(std::abs(off.x), 5.0f * 0.8f + 1e-4f);
    EXPECT_LE(std::abs(off.y), 3.0f * 0.8f + 1e-4f);
    EXPECT_LE(std::abs(off.z), 5.0f * 0.8f + 1e-4f);
    // With a zero offset the halfway and end checks below would pass without any movement.
    EXPECT_GT(glm::length(off), 0.01f);
    // This epicentre is at x = 30 m, right by the plate, so distance cannot be the reason that
    // nothing happens.
    f.bus().tectonic_event.emit(1.0f, glm::vec2(0.6f, 0.0f));  // while it moves: ignored
    EXPECT_EQ(trauma.size(), 1u);
    EXPECT_EQ(plate->shift_target(), to);

    f.h.step_seconds(1.0);
    EXPECT_TRUE(plate->is_shifting);
    EXPECT_NEAR(glm::distance(plate->position(), rest + off * 0.5f), 0.0f, 0.1f) << "linear, halfway at 1 s";
    // Together with the second above this makes 2.1 s, just past the 2 s that a shift takes.
    f.h.step_seconds(1.1);
    EXPECT_FALSE(plate->is_shifting);
    EXPECT_EQ(plate->position(), to);
    EXPECT_EQ(plate->original_position, to) << "the next shift starts from here";
    // Calling the handler directly gives its result, true when a shift starts. The plate is at
    // most 4 m from x = 30 on each horizontal axis, so it is still well in reach.
    EXPECT_TRUE(plate->on_tectonic_event(0.5f, glm::vec2(0.6f, 0.0f)));
    f.h.step_seconds(2.1);
    EXPECT_NE(plate->position(), to) << "shifts add up";
}

TEST(TectonicPlate, CarriesTheRunnerStandingOnIt) {
    // Filled in by the level builder while the rig is constructed. The level owns the plate, and
    // this pointer only observes it.
    TectonicPlate* plate = nullptr;
    RunnerRig rig(
        [&](Node3D& level) {
            flat_ground(level);
            auto p = std::make_unique<TectonicPlate>();
            p->plate_size = {6.0f, 1.0f, 6.0f};
            p->vertical_shift_range = 0.5f;  // stays clear of the ground under it
            p->set_position({0.0f, 0.5f, 0.0f});  // its top 1 m up
            plate = level.add(std::move(p));
        },
        {0.0f, 1.05f, 0.0f});
    rig.run_ticks(20, 60.0);
    ASSERT_TRUE(rig.runner->is_on_floor());
    EXPECT_EQ(rig.runner->floor_collider(), plate);
    const glm::vec3 before = rig.runner->global_position();
    // The epicentre is at the plate's own x and z, so the shift uses the full ranges.
    ASSERT_TRUE(plate->on_tectonic_event(1.0f, glm::vec2(0.0f)));
    // Must be worked out before the shift ends: original_position then becomes the target and the
    // difference would be zero.
    const glm::vec3 moved = plate->shift_target() - plate->original_position;
    rig.run_ticks(150, 60.0);
    EXPECT_FALSE(plate->is_shifting);
    const glm::vec3 after = rig.runner->global_position();
    // No input is given, so the runner's whole displacement has to come from the plate.
    EXPECT_NEAR(after.x - before.x, moved.x, 0.05f);
    EXPECT_NEAR(after.z - before.z, moved.z, 0.05f);
    EXPECT_NEAR(after.y - before.y, moved.y, 0.05f);
    EXPECT_EQ(rig.runner->floor_collider(), plate);
}

// ---- fault rails --------------------------------------------------------------------------

MagneticFaultLine* straight_rail(Node3D& level) {
    // Two points make a level rail 30 m long, 1.2 m above the ground and running towards -Z. The
    // level takes ownership, and the returned pointer stays usable as long as the rail is in it.
    auto r = std::make_unique<MagneticFaultLine>("Rail_A");
    r->curve.add_point({0.0f, 1.2f, -4.0f});
    r->curve.add_point({0.0f, 1.2f, -34.0f});
    return level.add(std::move(r));
}

TEST(MagneticFaultLine, TheRunnerGrindsItWithSparksAndIsFlungOffTheEnd) {
    MagneticFaultLine* rail = nullptr;
    RunnerRig rig(
        [&](Node3D& level) {
            flat_ground(level);
            rail = straight_rail(level);
        },
        {3.0f, 0.0f, -8.0f});
    ASSERT_NE(rail->grind_area(), nullptr);
    ASSERT_NE(rail->follower(), nullptr);
    rig.run_ticks(10, 60.0);
    // The area is built from many shapes along the curve, not from one box round the rail.
    EXPECT_GT(rail->grind_area()->active_shape_count(), 10);
    EXPECT_FALSE(rig.runner->is_grinding());
    // Walk sideways (left) into the rail while facing down it.
    Input::get().action_press("move_left");
    // Stops at the first grinding tick, and gives up after 120 so that a rail which does not catch
    // the runner fails the test and does not hang it.
    int ticks = 0;
    while (!rig.runner->is_grinding() && ticks++ < 120) rig.run_ticks(1, 60.0);
    // Released before the assertion, because a failed ASSERT leaves the test at once and the
    // shared Input would keep the key held.
    Input::get().action_release("move_left");
    ASSERT_TRUE(rig.runner->is_grinding());
    EXPECT_EQ(rail->rider(), rig.runner);
    rig.run_ticks(6, 60.0);
    EXPECT_TRUE(rail->sparks()->emitting());
    const glm::vec3 on = rig.runner->global_position();
    // The runner came from x = 3, so x = 0 means it was drawn onto the rail's centre line.
    EXPECT_NEAR(on.x, 0.0f, 0.01f);
    EXPECT_NEAR(on.y, 1.2f + game::CoreRunner::GRIND_RIDE_HEIGHT, 0.01f);
    EXPECT_NEAR(rig.runner->grind_speed(), 7.0f * 1.5f, 1e-3f) << "walking speed at least, times the rail's boost";
    EXPECT_NEAR(glm::distance(rail->sparks()->position(), rail->follower()->position()), 0.0f, 1e-3f);
    // Along -Z (the way it faces) to the end, and off with the rail's speed.
    rig.run_ticks(200, 60.0);
    EXPECT_FALSE(rig.runner->is_grinding());
    // Past the last curve point, so the runner has left the rail's end and not stopped on it.
    EXPECT_LT(rig.runner->global_position().z, -34.0f);
    EXPECT_FALSE(rail->sparks()->emitting());
    EXPECT_EQ(rail->rider(), nullptr);
}

TEST(MagneticFaultLine, AJumpLeavesTheRailAndABodyThatCannotGrindStartsNothing) {
    MagneticFaultLine* rail = nullptr;
    RunnerRig rig(
        [&](Node3D& level) {
            flat_ground(level);
            rail = straight_rail(level);
            auto* crate = level.make<CharacterBody>("Crate");
            // The capsule is raised by half its height, which puts its foot at the body's origin.
            // It spans y = 0 to 1.8 and so crosses the rail at 1.2.
            crate->add_shape(PhysicsShape::capsule(0.4f, 1.8f), Transform3D{glm::mat3(1.0f), {0.0f, 0.9f, 0.0f}});
            crate->set_position({0.0f, 0.0f, -30.0f});  // inside the rail's area from the start
        },
        {0.0f, 2.0f, -6.0f});  // dropping straight onto the rail
    rig.run_ticks(40, 60.0);
    ASSERT_TRUE(rig.runner->is_grinding());
    EXPECT_EQ(rail->rider(), rig.runner) << "the crate started nothing";
    // The key is pressed from the pilot's drive hook, so the press happens while the rig runs its
    // ticks.
    rig.pilot->drive = [](std::uint64_t) { Input::get().action_press("jump"); };
    rig.run_ticks(2, 60.0);
    // The release takes the same path and needs a tick of its own to run. It also keeps the key
    // from staying held in the shared Input.
    rig.pilot->drive = [](std::uint64_t) { Input::get().action_release("jump"); };
    rig.run_ticks(1, 60.0);
    EXPECT_FALSE(rig.runner->is_grinding());
    // Upward speed tells a jump from merely dropping off the rail.
    EXPECT_GT(rig.runner->velocity.y, 0.0f);
    rig.run_ticks(3, 60.0);
    EXPECT_FALSE(rail->sparks()->emitting());
}

} // namespace
} // namespace kel::test
