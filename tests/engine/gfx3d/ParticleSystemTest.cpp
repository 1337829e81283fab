// CPU particles with a seeded generator: how many are emitted and alive, how long they live,
// one-shot rounds and restart, and where they go.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/gfx3d/ParticleSystem3D.h"

using namespace kel;

namespace {
// Steps seeded particle systems at a fixed 60 updates a second and checks counts, lifetimes and
// paths. Each test fills the settings before the first update, since emission begins with it, then
// advances time with run() and reads alive(), emitted_total() or instances(). Time is counted in
// steps, not taken from a clock, so results do not depend on how fast the machine is.
constexpr double DT = 1.0 / 60.0;
// Rounds to whole steps: 0.7 s gives 42. Without the added 0.5, a quotient just under 42 would be
// cut to 41.
void run(ParticleSystem3D& p, double seconds, const glm::mat4& at = glm::mat4(1.0f)) {
    for (int i = 0, n = int(seconds / DT + 0.5); i < n; ++i) p.update(DT, at);
}
} // namespace

TEST(ParticleSystem3D, ContinuousEmissionKeepsAmountAliveOverALifetime) {
    ParticleSystem3D p(7);
    p.settings.amount = 140;
    p.settings.lifetime = 1.4f;
    run(p, 0.7);
    EXPECT_NEAR(p.alive(), 70, 2) << "evenly: half the round after half the lifetime";
    run(p, 2.0);
    EXPECT_NEAR(p.alive(), 140, 2);
    // 270 emitted in 2.7 s, the dead included, while about 140 are alive.
    EXPECT_NEAR(double(p.emitted_total()), 140.0 * 2.7 / 1.4, 3.0);
}

TEST(ParticleSystem3D, LifetimeRandomnessShortensLivesWithinItsShare) {
    ParticleSystem3D p(3);
    p.settings.amount = 200;
    p.settings.lifetime = 1.0f;
    p.settings.explosiveness = 1.0f;
    p.settings.one_shot = true;
    p.settings.lifetime_randomness = 0.5f;
    p.update(DT, glm::mat4(1.0f));
    EXPECT_EQ(p.alive(), 200) << "explosive: the whole round at once";
    // With the first update this makes 28 steps, 0.47 s, short of the shortest life of 0.5 s; the
    // next two runs reach 0.77 s and 1.07 s, past the longest.
    run(p, 0.45);
    EXPECT_EQ(p.alive(), 200) << "nobody dies before half the lifetime";
    run(p, 0.3);
    EXPECT_GT(p.alive(), 40);
    EXPECT_LT(p.alive(), 160);
    run(p, 0.3);
    EXPECT_EQ(p.alive(), 0);
    EXPECT_FALSE(p.emitting()) << "a one-shot stops after its round";
    run(p, 1.0);
    EXPECT_EQ(p.emitted_total(), 200u);
    p.restart();
    EXPECT_TRUE(p.emitting());
    p.update(DT, glm::mat4(1.0f));
    EXPECT_EQ(p.alive(), 200) << "restart fires the round again";
}

TEST(ParticleSystem3D, SeededRunsRepeatAndParticlesFollowDirectionGravityAndRamp) {
    auto make = [] {
        ParticleSystem3D p(42);
        p.settings.amount = 50;
        p.settings.lifetime = 2.0f;
        p.settings.direction = {0, 1, 0};
        p.settings.spread_degrees = 10.0f;
        p.settings.speed_min = 3.0f;
        p.settings.speed_max = 6.0f;
        p.settings.gravity = {0, 2.0f, 0};
        p.settings.scale_min = 0.25f;
        p.settings.scale_max = 0.5f;
        p.settings.color_ramp = Gradient::evenly_spaced({Color(1, 0.62f, 0.2f, 1), Color(0.35f, 0.55f, 1, 0)});
        return p;
    };
    ParticleSystem3D a = make(), b = make();
    glm::mat4 at = glm::translate(glm::mat4(1.0f), glm::vec3(0, 15.6f, -66));
    run(a, 1.0, at);
    run(b, 1.0, at);
    ASSERT_EQ(a.alive(), b.alive());
    for (size_t i = 0; i < a.instances().size(); ++i) {
        const Instance3D &ia = a.instances()[i], &ib = b.instances()[i];
        // Exact equality, not nearness: the same seed, settings and steps must repeat the same
        // path.
        EXPECT_EQ(ia.origin(), ib.origin());
        // Up from the emitter, within the spread, and carried on by upward gravity.
        glm::vec3 d = ia.origin() - glm::vec3(0, 15.6f, -66);
        EXPECT_GE(d.y, 0.0f);
        // tan 10° is about 0.18, and gravity adds to y alone, so the ratio stays under 0.2.
        EXPECT_LE(std::abs(d.x), d.y * 0.2f + 1e-4f);
        EXPECT_GE(ia.max_scale(), 0.25f - 1e-5f);
        EXPECT_LE(ia.max_scale(), 0.5f + 1e-5f);
        EXPECT_LE(ia.color.a, 1.0f);
        EXPECT_GT(ia.color.r, 0.3f);
    }
    // The oldest (first) particle has aged half its life: its ramp is half way.
    EXPECT_NEAR(a.instances()[0].color.a, 0.5f, 0.05f);
}
