// The continental thruster's stages (dark, pilot lit, burning, shut down) as the vents, the
// flames, the light and the exhaust show them, driven through the state bus.
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene3d/MeshNode.h"
#include "engine/scene3d/ParticleEmitter3D.h"
#include "engine/scene3d/PointLight3D.h"
#include "game/overworld/actors/ContinentalThruster.h"
#include "tests/game/overworld/SliceFixture.h"

#include <gtest/gtest.h>

namespace kel::test {
namespace {

using game::ContinentalThruster;

struct ThrusterRig {
    ThrusterRig() {
        thruster = f.screen().add(ContinentalThruster::build_main());
        f.bus().camera_trauma.connect([this](float v) { shakes.push_back(v); });
    }
    SliceFixture f;
    ContinentalThruster* thruster = nullptr;
    std::vector<float> shakes;
};

TEST(ContinentalThruster, IsBuiltWithItsPartsGroupsAndCollision) {
    ThrusterRig r;
    ContinentalThruster& t = *r.thruster;
    EXPECT_EQ(t.name(), "MainThruster");
    EXPECT_EQ(t.global_position(), glm::vec3(0.0f, 0.0f, -66.0f));
    EXPECT_TRUE(t.is_in_group("charge_thruster"));
    EXPECT_TRUE(t.is_in_group("continental_thrusters"));
    for (const char* n : {"Apron", "Body", "Pylon_0", "Pylon_3", "Collar", "VentStrip_0", "VentStrip_3", "Nozzle",
                          "Beacon", "BeaconMesh", "ExhaustParticles", "FlameMesh", "PilotFlame", "PilotLight"})
        EXPECT_NE(t.get_child_named(n), nullptr) << n;
    // Solid: the apron underfoot and the body's cylinder.
    PhysicsWorld& w = PhysicsWorld::of(r.f.h.tree());
    for (glm::vec3 from : {glm::vec3(5.0f, 1.0f, -66.0f), glm::vec3(0.0f, 7.0f, -56.0f)}) {
        const RayHit hit = w.intersect_ray({from, from + (from.y > 5.0f ? glm::vec3(0, 0, -10) : glm::vec3(0, -2, 0))});
        EXPECT_EQ(hit.collider, &t);
    }
    EXPECT_EQ(t.exhaust()->settings().amount, 140);
    EXPECT_FALSE(t.exhaust()->emitting());
    EXPECT_FALSE(t.flame()->is_visible());
    EXPECT_FALSE(t.pilot_flame()->is_visible());
    EXPECT_EQ(t.pilot_light()->energy, 0.0f);
    EXPECT_FLOAT_EQ(t.vent_strength(), 2.2f);

    // Every pylon leans its top 0.3 rad in toward the body.
    for (int i = 0; i < 4; ++i) {
        auto* p = Node3D::as_3d(t.get_child_named("Pylon_" + std::to_string(i)));
        const glm::vec3 out = glm::normalize(glm::vec3(p->position().x, 0.0f, p->position().z));
        const glm::vec3 up = p->transform().basis[1];
        EXPECT_NEAR(std::acos(up.y), 0.3f, 1e-4f);
        EXPECT_LT(glm::dot(up, out), 0.0f);
        EXPECT_NEAR(glm::length(glm::vec2(p->position().x, p->position().z)), 5.2f, 1e-4f);
    }
}

TEST(ContinentalThruster, VentsFlamesAndLightFollowEachStage) {
    ThrusterRig r;
    ContinentalThruster& t = *r.thruster;
    t.ignite_pilot();
    EXPECT_FLOAT_EQ(t.vent_strength(), 3.2f);
    EXPECT_TRUE(t.pilot_flame()->is_visible());
    EXPECT_EQ(t.pilot_light()->energy, 2.5f);
    EXPECT_TRUE(t.exhaust()->emitting());
    EXPECT_EQ(t.exhaust()->settings().speed_max, 6.0f);  // the pilot's gentle plume
    r.f.h.step_seconds(2.0);
    EXPECT_GT(t.exhaust()->system.alive(), 100);

    r.f.bus().fire_thruster(0, 1.0f, 0.0);
    EXPECT_TRUE(t.is_burning);
    EXPECT_FLOAT_EQ(t.vent_strength(), 6.5f);
    EXPECT_FALSE(t.pilot_flame()->is_visible());
    EXPECT_TRUE(t.flame()->is_visible());
    EXPECT_EQ(t.flame()->scale(), glm::vec3(3.0f, 4.0f, 3.0f));
    // It grows up out of the nozzle (which ends at 16.4 m): its base stays at 15 m.
    EXPECT_FLOAT_EQ(t.flame()->position().y - 0.5f * ContinentalThruster::FLAME_HEIGHT * t.flame()->scale().y, 15.0f);
    EXPECT_EQ(t.pilot_light()->energy, 7.0f);
    EXPECT_EQ(t.pilot_light()->range, 34.0f);
    EXPECT_EQ(t.exhaust()->settings().speed_max, 18.0f);
    EXPECT_EQ(r.shakes, std::vector<float>{1.0f});

    r.f.h.step_seconds(4.9);
    EXPECT_TRUE(t.is_burning);
    r.f.h.step_seconds(0.2);
    EXPECT_FALSE(t.is_burning);
    EXPECT_FLOAT_EQ(t.vent_strength(), 2.2f);
    EXPECT_FALSE(t.flame()->is_visible());
    EXPECT_FALSE(t.pilot_flame()->is_visible());  // the pilot is not lit again
    EXPECT_EQ(t.pilot_light()->energy, 0.0f);
    EXPECT_FALSE(t.exhaust()->emitting());
    r.f.h.step_seconds(2.0);
    EXPECT_EQ(t.exhaust()->system.alive(), 0);

    t.ignite_pilot();  // a later charge lights it with the main plume it now holds
    EXPECT_TRUE(t.pilot_flame()->is_visible());
    EXPECT_EQ(t.exhaust()->settings().speed_max, 18.0f);
}

TEST(ContinentalThruster, AnswersOnlyItsIdOnceAtATimeAndCapsTheIntensity) {
    ThrusterRig r;
    ContinentalThruster& t = *r.thruster;
    r.f.bus().fire_thruster(1, 1.0f, 0.0);
    EXPECT_FALSE(t.is_burning);
    EXPECT_FLOAT_EQ(t.vent_strength(), 2.2f);

    r.f.bus().fire_thruster(0, 2.0f, 0.0);
    EXPECT_EQ(t.current_intensity, 1.0f);
    EXPECT_EQ(t.flame()->scale(), glm::vec3(3.0f, 4.0f, 3.0f));
    EXPECT_EQ(r.shakes, std::vector<float>{1.0f});
    r.f.h.step_seconds(3.0);
    r.f.bus().fire_thruster(0, 0.5f, 0.0);  // ignored mid-burn: no new timer, no shake
    t.ignite_pilot();                        // ignored too
    EXPECT_FALSE(t.pilot_flame()->is_visible());
    EXPECT_EQ(r.shakes.size(), 1u);
    r.f.h.step_seconds(2.1);
    EXPECT_FALSE(t.is_burning);

    r.f.bus().fire_thruster(0, 0.5f, 0.0);  // half power burns twice as long
    r.f.h.step_seconds(9.9);
    EXPECT_TRUE(t.is_burning);
    r.f.h.step_seconds(0.2);
    EXPECT_FALSE(t.is_burning);
}

} // namespace
} // namespace kel::test
