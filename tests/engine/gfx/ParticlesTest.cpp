// 2D particles: one-shot bursts and continuous emitters, simulated without drawing.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/gfx/Canvas.h"
#include "engine/gfx/Particles2D.h"

namespace kel {
namespace {

constexpr float PI = 3.14159265f;

// The common base that tests copy and then alter. The direction (0, -1) points up because y grows
// downwards, and the fixed seed keeps the random draws the same from run to run.
ParticleSettings burst_settings() {
    ParticleSettings s;
    s.amount = 40;
    s.lifetime = 1.0f;
    s.one_shot = true;
    s.explosiveness = 0.92f;
    s.direction = {0.0f, -1.0f};
    s.spread_degrees = 30.0f;
    s.speed_min = 60.0f;
    s.speed_max = 220.0f;
    s.damping_min = 36.0f;
    s.damping_max = 198.0f;
    s.scale_min = 0.3f;
    s.scale_max = 0.5f;
    s.scale_over_life = {1.0f, 0.0f};
    s.color_ramp = Gradient::evenly_spaced({Color(1, 0, 0), Color(0, 0, 1)});
    s.seed = 7;
    return s;
}

TEST(Particles, BurstEmitsItsAmountInsideTheConeAndEnds) {
    Particles2D p(burst_settings());
    EXPECT_EQ(p.alive_count(), 0) << "idle until fired";
    p.set_position({100, 100});
    p.restart();
    // One millisecond is well inside the emission window of 0.08 s, so some of the 40 particles
    // must be out, but not yet the full amount.
    p.update(0.001f);
    int early = p.alive_count();
    p.update(0.1f); // past the emission window of (1 - 0.92) x 1 s
    EXPECT_GT(early, 0);
    EXPECT_LT(early, 40);
    EXPECT_EQ(p.alive_count(), 40);
    for (const auto& q : p.particles()) {
        // Negating y makes straight up the zero angle. Damping slows a particle along its own path
        // without turning it, so the emission cone still holds after 0.1 s.
        float off_axis = std::atan2(q.vel.x, -q.vel.y) * 180.0f / PI; // angle from straight up
        EXPECT_LE(std::fabs(off_axis), 30.0f + 0.5f);
        EXPECT_GE(q.scale, 0.3f);
        EXPECT_LE(q.scale, 0.5f);
        EXPECT_GE(q.damping, 36.0f);
        EXPECT_LE(q.damping, 198.0f);
        float speed = glm::length(q.vel);
        // There is no lower bound to check: damping may already have brought a particle below
        // speed_min, for example 60 - 198 x 0.1 = 40.2.
        EXPECT_LE(speed, 220.0f);
    }
    // Total time is now 1.101 s. The last particle leaves by 0.08 s and lives 1 s, so it is gone
    // by 1.08 s.
    p.update(1.0f);
    EXPECT_EQ(p.alive_count(), 0);
    EXPECT_FALSE(p.emitting()) << "a one-shot cycle ends after its lifetime";
    EXPECT_TRUE(p.finished());
    // Firing again emits a fresh cycle.
    p.restart();
    p.update(0.1f);
    EXPECT_EQ(p.alive_count(), 40);
}

TEST(Particles, WorldSpaceParticlesStayWhereEmitted) {
    for (bool local : {false, true}) {
        ParticleSettings s = burst_settings();
        // With no speed of their own, particles can shift only by following the emitter.
        s.speed_min = s.speed_max = 0.0f;
        s.local_coords = local;
        Particles2D p(s);
        p.set_position({50, 50});
        p.restart();
        p.update(0.1f);
        p.set_position({300, 50});
        Canvas c;
        c.begin({400, 200});
        p.draw(c);
        ASSERT_GT(c.vertices().size(), 0u);
        // The mean x of the vertices stands for the particles' position: 300 if they follow the
        // emitter, 50 if they stay where they were emitted.
        float x = 0;
        for (const auto& v : c.vertices()) x += v.pos.x;
        x /= float(c.vertices().size());
        EXPECT_NEAR(x, local ? 300.0f : 50.0f, 1.0f) << (local ? "local" : "world");
    }
}

TEST(Particles, DampingSlowsAndScaleShrinksToZero) {
    ParticleSettings s = burst_settings();
    s.explosiveness = 1.0f;
    s.speed_min = s.speed_max = 100.0f;
    s.damping_min = s.damping_max = 50.0f;
    s.texture = make_white_texture(8);
    Particles2D p(s);
    p.restart();
    p.update(0.5f);
    // Linear slowing: at an age of 0.5 s the speed should be 100 - 50 x 0.5 = 75.
    for (const auto& q : p.particles()) EXPECT_NEAR(glm::length(q.vel), 100.0f - 50.0f * q.age, 1.5f);
    // Near the end of life the drawn quads are tiny and their colour is the last ramp stop.
    p.update(0.49f);
    Canvas c;
    c.begin({400, 400});
    p.draw(c);
    ASSERT_FALSE(c.vertices().empty());
    // Each quad has four vertices, and i and i + 2 are opposite corners. The limit is 8 pixels x
    // the largest scale 0.5 x 5 % left of life x 1.5 for the diagonal, or 0.3 pixels.
    for (size_t i = 0; i + 3 < c.vertices().size(); i += 4) {
        EXPECT_LT(glm::length(c.vertices()[i + 2].pos - c.vertices()[i].pos), 8.0f * 0.5f * 0.05f * 1.5f);
        // Red is in the lowest byte of the packed colour and blue in the third.
        Color col = Color::rgba8(int(c.vertices()[i].color & 255), 0, int((c.vertices()[i].color >> 16) & 255));
        EXPECT_GT(col.b, 0.95f);
    }
}

TEST(Particles, ContinuousEmitterOnACircleWithOrbitAndRadialAcceleration) {
    ParticleSettings s;
    s.amount = 60;
    s.lifetime = 2.0f;
    s.shape = EmissionShape::CIRCLE_SURFACE;
    s.emission_radius = 50.0f;
    s.seed = 3;
    const glm::vec2 at(200, 200);

    // After a time t: turned by orbit x 2 pi x t, out to 50 + radial x t^2 / 2.
    struct Case { const char* name; float orbit, radial; };
    const Case cases[] = {{"orbit only", 0.25f, 0.0f}, {"radial only", 0.0f, 20.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.orbit_speed_min = s.orbit_speed_max = c.orbit;
        s.radial_accel_min = s.radial_accel_max = c.radial;
        Particles2D p(s);
        p.set_position(at);
        p.set_emitting(true);
        p.update(1.0f / 60.0f);
        ASSERT_GT(p.alive_count(), 0);
        // A copy, because the particle itself moves on in the updates below.
        const auto first = p.particles()[0];
        EXPECT_NEAR(glm::length(first.pos - at), 50.0f, 0.01f);
        for (int i = 0; i < 60; ++i) p.update(1.0f / 60.0f);
        const auto later = p.particles()[0]; // the oldest stays first
        // Taking the remainder by a full turn brings the difference into -pi..pi, so crossing the
        // atan2 seam does not look like a large turn.
        float turned = std::remainder(std::atan2(later.pos.y - at.y, later.pos.x - at.x) -
                                          std::atan2(first.pos.y - at.y, first.pos.x - at.x),
                                      2 * PI);
        float t = later.age - first.age;
        EXPECT_NEAR(turned, c.orbit * 2 * PI * t, 0.01f);
        // After about one second, a radial acceleration of 20 gives 50 + 20 x 1 / 2 = 60.
        EXPECT_NEAR(glm::length(later.pos - at), 50.0f + c.radial * later.age * later.age / 2, 0.25f);
        // Steady state: about `amount` particles alive, still emitting.
        for (int i = 0; i < 240; ++i) p.update(1.0f / 60.0f);
        EXPECT_TRUE(p.emitting());
        EXPECT_NEAR(p.alive_count(), 60, 2);
    }
}

} // namespace
} // namespace kel
