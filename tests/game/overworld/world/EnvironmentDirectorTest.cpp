// The light follows the sun's distance: the tables' stops and blends, the sun's elevation,
// the fixed look set on creation, and changes too small to re-light the world.
#include "engine/scene3d/DirectionalLight3D.h"
#include "engine/scene3d/WorldEnvironment.h"
#include "game/overworld/world/EnvironmentDirector.h"
#include "tests/game/overworld/SliceFixture.h"

#include <gtest/gtest.h>

#include <glm/trigonometric.hpp>

namespace kel::test {
namespace {

using game::EnvironmentDirector;
using Look = EnvironmentDirector::Look;

// Compares each channel within an absolute 1e-5, since a blended colour need not match its literal
// to the last bit.
void expect_color(Color a, Color b) {
    EXPECT_NEAR(a.r, b.r, 1e-5f);
    EXPECT_NEAR(a.g, b.g, 1e-5f);
    EXPECT_NEAR(a.b, b.b, 1e-5f);
}

// One index reads every table, so a stop is a whole row: energy, colours, pitch, fog, glow and
// exposure belong together. Valid stops here are 0 to 2, for s = 0, 0.5 and 1.
void expect_look(const Look& got, int stop) {
    EXPECT_FLOAT_EQ(got.sun_energy, EnvironmentDirector::SUN_ENERGY[stop]);
    expect_color(got.sun_color, EnvironmentDirector::SUN_COLOR[stop]);
    EXPECT_FLOAT_EQ(got.sun_pitch, EnvironmentDirector::SUN_PITCH[stop]);
    expect_color(got.ambient_color, EnvironmentDirector::AMB_COLOR[stop]);
    EXPECT_FLOAT_EQ(got.ambient_energy, EnvironmentDirector::AMB_ENERGY[stop]);
    EXPECT_FLOAT_EQ(got.fog_density, EnvironmentDirector::FOG_DENSITY[stop]);
    expect_color(got.fog_color, EnvironmentDirector::FOG_ALBEDO[stop]);
    EXPECT_FLOAT_EQ(got.glow_intensity, EnvironmentDirector::GLOW_INT[stop]);
    EXPECT_FLOAT_EQ(got.exposure, EnvironmentDirector::EXPOSURE[stop]);
}

TEST(EnvironmentDirector, TheStopsAndTheBlendsBetweenThem) {
    expect_look(EnvironmentDirector::look_at(0.0f), 0);
    expect_look(EnvironmentDirector::look_at(0.5f), 1);
    expect_look(EnvironmentDirector::look_at(1.0f), 2);
    // Past the last stop the look holds instead of extrapolating, so s = 7 gives the same row as s
    // = 1.
    expect_look(EnvironmentDirector::look_at(7.0f), 2);
    // 0.75 lies halfway between stops 1 and 2, so each expected value is the plain mean of the two
    // rows.
    const Look q = EnvironmentDirector::look_at(0.75f);
    EXPECT_FLOAT_EQ(q.sun_energy, (1.15f + 0.55f) / 2.0f);
    EXPECT_FLOAT_EQ(q.fog_density, (0.017f + 0.028f) / 2.0f);
    expect_color(q.sun_color, Color(0.71f, 0.575f, 0.65f));
    const Look early = EnvironmentDirector::look_at(0.25f);
    // Halfway between stops 0 and 1: the pitches 38 and 24 degrees average to 31.
    EXPECT_FLOAT_EQ(early.sun_pitch, 31.0f);
    EXPECT_FLOAT_EQ(early.exposure, 1.025f);
}

TEST(EnvironmentDirector, LightsItsSiblingsAsTheSunFades) {
    SliceFixture f;
    auto* level = f.add<Node3D>("Level");
    auto* sun = level->make<DirectionalLight3D>("SunLight");
    // The pitch of -0.5 is there to be overwritten; the heading of 2.2 must survive, as checked
    // below.
    sun->set_rotation({-0.5f, 2.2f, 0.0f});
    auto* world = level->make<WorldEnvironment>("WorldEnvironment");
    auto* d = level->make<EnvironmentDirector>();
    // No frame has been stepped yet, so the director must have found both siblings by the time
    // make returns.
    ASSERT_EQ(d->sun(), sun);
    ASSERT_EQ(d->environment(), world);

    // The fixed look, then s = 0.
    const Environment& e = world->environment;
    ASSERT_NE(e.sky, nullptr);
    EXPECT_EQ(e.sky->shader()->kind(), Shader3DKind::SKY);
    EXPECT_TRUE(e.glow_enabled);
    EXPECT_TRUE(e.fog_enabled);
    EXPECT_FLOAT_EQ(e.glow_bloom, 0.08f);
    EXPECT_FLOAT_EQ(e.contrast, 1.06f);
    EXPECT_FLOAT_EQ(e.saturation, 1.1f);
    EXPECT_TRUE(sun->shadow_enabled);
    EXPECT_FLOAT_EQ(sun->shadow_max_distance, 70.0f);
    EXPECT_FLOAT_EQ(d->last_applied(), 0.0f);
    EXPECT_FLOAT_EQ(sun->energy, 2.6f);
    EXPECT_FLOAT_EQ(e.exposure, 1.0f);
    // The table holds the sun's elevation in positive degrees, while the node takes negative
    // radians about x to shine downwards.
    EXPECT_NEAR(sun->rotation().x, -glm::radians(38.0f), 1e-6f);
    EXPECT_NEAR(sun->rotation().y, 2.2f, 1e-6f) << "the sun keeps its heading";

    f.bus().set_solar_distance(0.5f);
    // The new distance reaches the light during a step, so each change on the bus needs one before
    // the checks.
    f.h.step(1);
    EXPECT_FLOAT_EQ(sun->energy, 1.15f);
    EXPECT_FLOAT_EQ(e.fog_density, 0.017f);
    EXPECT_FLOAT_EQ(e.ambient_energy, 0.55f);
    EXPECT_NEAR(sun->rotation().x, -glm::radians(24.0f), 1e-6f);

    // 0.002 or less does not touch the lighting; more does.
    f.bus().set_solar_distance(0.5015f);
    f.h.step(1);
    // The change is 0.0015, so the applied value stays at 0.5 and not at the distance that was
    // skipped.
    EXPECT_FLOAT_EQ(d->last_applied(), 0.5f);
    EXPECT_FLOAT_EQ(sun->energy, 1.15f);
    // Measured from the applied 0.5 this is a change of 0.003 and passes the threshold; measured
    // from the skipped 0.5015 it would be only 0.0015. Slow drift therefore adds up until it
    // re-lights the world.
    f.bus().set_solar_distance(0.503f);
    f.h.step(1);
    EXPECT_FLOAT_EQ(d->last_applied(), 0.503f);
    EXPECT_LT(sun->energy, 1.15f);

    f.bus().set_solar_distance(1.0f);
    f.h.step(1);
    EXPECT_FLOAT_EQ(sun->energy, 0.55f);
    EXPECT_FLOAT_EQ(e.exposure, 1.4f);
    expect_color(e.fog_color, Color(0.34f, 0.44f, 0.7f));
}

TEST(EnvironmentDirector, WithoutSiblingsItDoesNothingHarmful) {
    SliceFixture f;
    auto* d = f.add<EnvironmentDirector>();
    f.bus().set_solar_distance(0.9f);
    f.h.step(2);
    EXPECT_EQ(d->sun(), nullptr);
    // The distance is still recorded as applied when there is no sun or environment to write to.
    EXPECT_FLOAT_EQ(d->last_applied(), 0.9f);
}

} // namespace
} // namespace kel::test
