// Volatile cores (taken once by touch or _collect, restored by a rewind, feeding the
// charge) and grapple anchors (their own collision layer, their glow).
#include "engine/gfx3d/StandardMaterial3D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene3d/MeshNode.h"
#include "engine/scene3d/PointLight3D.h"
#include "game/overworld/actors/ContinentalThruster.h"
#include "game/overworld/actors/GrappleAnchor.h"
#include "game/overworld/actors/VolatileCorePickup.h"
#include "game/overworld/loop/CoreLoopManager.h"
#include "tests/game/overworld/RunnerRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kel::test {
namespace {

using game::GrappleAnchor;
using game::VolatileCorePickup;

// The five cores where the world builder puts them.
constexpr glm::vec3 CORE_SPOTS[5] = {{-6, 1, -44}, {0, 1, -47}, {6, 1, -44}, {-12, 1, -50}, {12, 1, -50}};

// Each core is moved into the parent, which owns it from then on; the returned pointers are for
// looking and stay good while the parent keeps its children. Their order is that of CORE_SPOTS, so
// cores[4] stands at {12, 1, -50}.
std::vector<VolatileCorePickup*> add_cores(Node& parent) {
    std::vector<VolatileCorePickup*> cores;
    for (int i = 0; i < 5; ++i) {
        auto c = std::make_unique<VolatileCorePickup>("Core_" + std::to_string(i));
        c->set_position(CORE_SPOTS[i]);
        cores.push_back(parent.add(std::move(c)));
    }
    return cores;
}

TEST(VolatileCore, CollectCountsOnceAndHidesTheCore) {
    SliceFixture f;
    auto cores = add_cores(f.screen());
    std::vector<std::string> prompts;
    f.bus().prompt_changed.connect([&](const std::string& p) { prompts.push_back(p); });
    // The count starts at 1 so that the expected 2 can come only from one addition: a core that
    // set the count to 1 would fail, and one that counted both _collect calls would give 3.
    f.bus().set_cores_carried(1);
    VolatileCorePickup& c = *cores[0];
    EXPECT_TRUE(c.is_in_group("volatile_cores"));
    c._collect();
    c._collect();
    EXPECT_EQ(f.bus().cores_carried(), 2);
    EXPECT_TRUE(c.collected);
    EXPECT_TRUE(c.is_collected());
    EXPECT_FALSE(c.gem()->is_visible());
    EXPECT_FALSE(c.glow_light()->is_visible());
    EXPECT_EQ(prompts, std::vector<std::string>{""});
    // The gem and light are hidden as soon as _collect returns, but the end of monitoring is
    // checked two frames later, so a switch-off deferred past the call still passes.
    f.h.step(2);
    EXPECT_FALSE(c.is_monitoring());
}

TEST(VolatileCore, FloatsTurnsAndGlowsUntilTaken) {
    SliceFixture f;
    VolatileCorePickup& c = *add_cores(f.screen())[1];
    // The starting values lie outside the expected ranges on the wrong side, so the first sample
    // replaces them: 1.0 is above the highest bob, -1.0 below the lowest, 9.0 brighter than the
    // peak and 0.0 dimmer than the trough.
    float low = 1.0f, high = -1.0f, dim = 9.0f, bright = 0.0f;
    // 200 frames of 1/60 s are 3.33 s, which must hold a full swing of both bob and glow, or the
    // extremes below are not reached. The tolerances allow for a peak that falls between two
    // frames.
    for (int i = 0; i < 200; ++i) {
        f.h.step(1);
        low = std::min(low, c.gem()->position().y);
        high = std::max(high, c.gem()->position().y);
        dim = std::min(dim, c.glow_light()->energy);
        bright = std::max(bright, c.glow_light()->energy);
    }
    EXPECT_NEAR(low, -0.25f, 0.01f);
    EXPECT_NEAR(high, 0.25f, 0.01f);
    EXPECT_NEAR(dim, 1.4f, 0.02f);
    EXPECT_NEAR(bright, 2.2f, 0.02f);
    EXPECT_NEAR(c.bob_time, 200.0f / 60.0f, 1e-3f);
    // The turn is tied to the same clock as the bob: 1.5 rad/s over 3.33 s gives 5.0 rad, still
    // short of a full turn, so the angle can be compared without wrapping.
    EXPECT_NEAR(c.gem()->rotation().y, 1.5f * c.bob_time, 1e-3f);
    EXPECT_EQ(c.global_position(), CORE_SPOTS[1]);             // the core itself stays put
}

// The runner walks through two cores; a body that is not the player takes nothing.
TEST(VolatileCore, TouchByThePlayerCollectsAndARewindRestoresAll) {
    // The runner starts at x = -6, in line with Core_0 and 4 m short of it, so walking straight
    // ahead is enough to touch it.
    RunnerRig rig(flat_ground, {-6.0f, 0.0f, -40.0f});
    auto cores = add_cores(*rig.level);
    auto* crate = rig.level->make<CharacterBody>("Crate");
    // Cores float 1 m up while bodies are placed by the ground under them, hence the 1 m taken
    // off. The crate is a CharacterBody standing on Core_4, so it overlaps the core without being
    // the player.
    crate->set_position(CORE_SPOTS[4] - glm::vec3(0, 1, 0));
    rig.run_ticks(2, 60.0);
    rig.pilot->drive = [&](std::uint64_t) { Input::get().action_press("move_forward"); };
    rig.run_ticks(60, 60.0);  // 7 m down the course: through Core_0 at z = -44
    EXPECT_TRUE(cores[0]->collected);
    EXPECT_FALSE(cores[4]->collected);
    EXPECT_EQ(rig.f.bus().cores_carried(), 1);
    // The input is let go before the rewind. A held move_forward would carry the runner on during
    // the later ticks and off the core it is teleported to.
    rig.pilot->drive = nullptr;
    Input::get().release_all();
    // A second core is taken without a touch, so the rewind has to restore both ways of taking.
    // The loop below also covers cores that were not taken, which must come through the reset
    // unchanged.
    cores[2]->_collect();

    rig.f.bus().reset_run();
    EXPECT_EQ(rig.f.bus().cores_carried(), 0);
    for (auto* c : cores) {
        EXPECT_FALSE(c->collected);
        EXPECT_TRUE(c->gem()->is_visible());
        EXPECT_TRUE(c->is_monitoring());
    }
    // Back where it was, it can be taken again.
    rig.runner->teleport(CORE_SPOTS[0] - glm::vec3(0.0f, 1.0f, 0.0f));
    // Two physics ticks follow the teleport because the touch is found by the simulation, not by
    // the move itself.
    rig.run_ticks(2, 60.0);
    EXPECT_TRUE(cores[0]->collected);
    EXPECT_EQ(rig.f.bus().cores_carried(), 1);
}

// Three cores carried charge the thruster to a full tank: the loop spends them and lights
// the pilot, which brightens the vents.
TEST(VolatileCore, ThreeCoresChargeTheThrusterToFullFuel) {
    RunnerRig rig(flat_ground, {0.0f, 0.0f, -40.0f});
    auto cores = add_cores(*rig.level);
    auto* thruster = rig.level->add(game::ContinentalThruster::build_main());
    auto* loop = rig.f.add<game::CoreLoopManager>();
    rig.f.h.step(2);
    ASSERT_TRUE(loop->started);
    // The cores are taken by touch, one stop each, so the count the loop reads comes from the
    // pickups and not from a value set by the test.
    for (int i : {0, 1, 2}) {
        rig.runner->teleport(CORE_SPOTS[i] - glm::vec3(0.0f, 1.0f, 0.0f));
        rig.run_ticks(2, 60.0);
    }
    EXPECT_EQ(rig.f.bus().cores_carried(), 3);
    // The third core is already counted here; the loop needs a frame of its own to read the count
    // and go over to CHARGING.
    rig.f.h.step(1);
    EXPECT_EQ(loop->state, game::CoreLoopManager::S::CHARGING);
    // The thruster stands at z = -66, so the runner is 2 m across and 6 m along from its axis:
    // sqrt(4 + 36) = 6.32 m.
    rig.runner->teleport({2.0f, 0.2f, -60.0f});  // on the pad, 6.3 m from the thruster's axis
    // The ticks let the runner settle from 0.2 m onto the ground and be noticed near the thruster
    // before the key goes down.
    rig.run_ticks(10, 60.0);
    Input::get().action_press("interact");
    rig.f.h.step_seconds(3.1);
    Input::get().action_release("interact");
    EXPECT_EQ(rig.f.bus().cores_carried(), 0);
    EXPECT_FLOAT_EQ(rig.f.bus().thruster_fuel(), 100.0f);
    EXPECT_TRUE(thruster->pilot_lit());
    EXPECT_FLOAT_EQ(thruster->vent_strength(), 3.2f);
    EXPECT_EQ(loop->state, game::CoreLoopManager::S::BURN_READY);
}

// ---- anchors --------------------------------------------------------------------------------

TEST(GrappleAnchor, SitsOnItsOwnLayerSoOnlyRaysTestingItHitIt) {
    RunnerRig rig(flat_ground, {0.0f, 0.0f, 4.0f});
    auto a = std::make_unique<GrappleAnchor>("Anchor_Near");
    a->set_position({0.0f, 1.0f, -3.0f});
    auto* anchor = rig.level->add(std::move(a));
    // Layers are bit masks: the anchor's 2 shares no bit with a ray mask of 1, so that ray passes,
    // while ALL_LAYERS includes the bit. Its own mask of 0 means it looks for no collisions
    // itself.
    EXPECT_EQ(anchor->collision_layer(), 2u);
    EXPECT_EQ(anchor->collision_mask(), 0u);
    EXPECT_TRUE(anchor->is_in_group("grapple_anchors"));
    EXPECT_TRUE(anchor->is_hook_anchor());
    for (const char* n : {"AnchorMesh", "AnchorRing", "AnchorCol"}) EXPECT_NE(anchor->get_child_named(n), nullptr) << n;

    PhysicsWorld& w = PhysicsWorld::of(rig.f.h.tree());
    RayQuery q{{0.0f, 1.0f, 5.0f}, {0.0f, 1.0f, -10.0f}};
    // The ray starts at z = 5 and the runner stands at z = 4 on the same line; left in, it would
    // be the first thing hit.
    q.exclude = {rig.runner};
    q.collision_mask = 1;
    EXPECT_FALSE(w.intersect_ray(q));
    q.collision_mask = ALL_LAYERS;
    const RayHit hit = w.intersect_ray(q);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider, anchor);
    // The hit lies on the side facing the ray's start, 0.55 m in front of the centre: -3 + 0.55 =
    // -2.45.
    EXPECT_NEAR(hit.point.z, -3.0f + 0.55f, 1e-3f);

    // The runner walks straight through it.
    rig.pilot->drive = [&](std::uint64_t) { Input::get().action_press("move_forward"); };
    // 90 ticks are 1.5 s, about 10 m at the runner's pace. From z = 4 that ends well past the
    // anchor's far side at -3.55, whereas a solid anchor would have stopped it near -2.
    rig.run_ticks(90, 60.0);
    EXPECT_LT(rig.runner->global_position().z, -4.0f);
}

TEST(GrappleAnchor, GlowBreathesAndBrightensWhileAimedAt) {
    RunnerRig rig(flat_ground);
    auto a = std::make_unique<GrappleAnchor>("Anchor_Mid");
    a->set_position({0.0f, 1.62f, -12.0f});  // straight ahead at eye height
    auto* anchor = rig.level->add(std::move(a));
    rig.f.input_mode().set_mode(game::Mode::PAUSE);  // not aiming: the plain breath
    float lo = 9.0f, hi = 0.0f;
    // The breath follows sin(3t), whose period is 2.09 s, so 150 frames (2.5 s) take in a full
    // cycle with both its low, 1.8 - 0.8 = 1.0, and its high, 1.8 + 0.8 = 2.6.
    for (int i = 0; i < 150; ++i) {
        rig.f.h.step(1);
        lo = std::min(lo, anchor->material()->emission_strength());
        hi = std::max(hi, anchor->material()->emission_strength());
    }
    EXPECT_NEAR(lo, 1.0f, 0.02f);
    EXPECT_NEAR(hi, 2.6f, 0.02f);
    EXPECT_NEAR(anchor->material()->emission_strength(), 1.8f + 0.8f * std::sin(3.0f * anchor->pulse_time), 1e-4f);

    rig.f.input_mode().set_mode(game::Mode::OVERWORLD);
    rig.f.h.step(30);
    EXPECT_TRUE(anchor->is_aimed_at());
    // The plain breath is worked out from the same pulse_time and taken as the base, so the extra
    // 1.5 has to come from being aimed at, whatever point of the cycle the 30 frames end on.
    EXPECT_GT(anchor->material()->emission_strength(), 1.8f + 0.8f * std::sin(3.0f * anchor->pulse_time) + 1.5f);
}

} // namespace
} // namespace kel::test
