/*
 * Holds the gravity code to exact bits wherever two callers must agree, and to a tolerance where
 * only the physics matters. A list of wells feeds the acceleration sum, step turns that into a new
 * position and velocity, and predict repeats step with an optional burn at the beginning. The
 * loops here feed step's result back in as its next input, so a rounding difference in one step
 * would carry on into the later ones.
 */
#include "game/flight/OrbitalSim.h"

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using kel::game::OrbitalSim;
using Well = OrbitalSim::Well;

namespace {

std::vector<Well> three_wells() {
    return {{{400.0, 300.0}, 60.0, "star", 40.0},
            {{900.0, 200.0}, 25.0, "giant", 30.0},
            {{700.0, 600.0}, 90.0, "black_hole", 18.0}};
}

// Compares the stored bits instead of the values: unlike ==, this tells 0.0 from -0.0 and accepts
// two NaNs with equal bits. It relies on the vector being two doubles without padding.
bool same_bits(glm::dvec2 a, glm::dvec2 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

TEST(OrbitalSim, EmptyFieldIsStraightLineAndKineticEnergy) {
    OrbitalSim sim;
    EXPECT_EQ(sim.accel_at({12.0, -7.0}), glm::dvec2(0.0));
    // Without any pull a step is p + v * dt: 10 + 30 * 0.5 = 25 and 20 - 60 * 0.5 = -10, with the
    // velocity unchanged.
    const auto [p, v] = OrbitalSim::step({10.0, 20.0}, {30.0, -60.0}, sim.wells, 0.5);
    EXPECT_EQ(p, glm::dvec2(25.0, -10.0));
    EXPECT_EQ(v, glm::dvec2(30.0, -60.0));
    EXPECT_DOUBLE_EQ(sim.energy({1.0, 1.0}, {3.0, 4.0}), 12.5);
}

TEST(OrbitalSim, NoSingularityAtAWellsCentre) {
    OrbitalSim sim;
    sim.wells = {{{100.0, 200.0}, 40.0, "star", 10.0}};
    EXPECT_EQ(sim.accel_at({100.0, 200.0}), glm::dvec2(0.0));
    // The softening adds 25 under the root, so the distance at the centre counts as 5 and the
    // potential stays finite.
    EXPECT_DOUBLE_EQ(sim.energy({100.0, 200.0}, {0.0, 0.0}), -OrbitalSim::G * 40.0 / 5.0);
    // Softened strength one unit off the centre: G m d / (d^2 + 25)^1.5.
    const glm::dvec2 a = sim.accel_at({101.0, 200.0});
    EXPECT_NEAR(a.x, -OrbitalSim::G * 40.0 / std::pow(26.0, 1.5), 1e-9);
    EXPECT_EQ(a.y, 0.0);
}

TEST(OrbitalSim, ForceSumsWellsInListOrder) {
    // Swapping the wells may change the last bits; the sum must be the plain
    // left-to-right one so that any caller can reproduce it.
    const auto wells = three_wells();
    const glm::dvec2 p{512.5, 401.25};
    glm::dvec2 expect{0.0};
    for (const Well& w : wells) {
        const glm::dvec2 d = w.pos - p;
        const double r2 = d.x * d.x + d.y * d.y + OrbitalSim::SOFTENING2;
        // Keep this grouping in line with _accel: regrouping the factors can change the rounding,
        // and the comparison below is of bits.
        expect += d * (OrbitalSim::G * w.mass / (r2 * std::sqrt(r2)));
    }
    EXPECT_TRUE(same_bits(OrbitalSim::_accel(wells, p), expect));
}

TEST(OrbitalSim, CircularOrbitKeepsEnergyOver3600Steps) {
    OrbitalSim sim;
    sim.wells = {{{0.0, 0.0}, 100.0, "star", 10.0}};
    glm::dvec2 p{200.0, 0.0};
    // The circular speed sqrt(G * M / r) leaves out the softening, which adds 25 to r^2 = 40000,
    // so the orbit is only nearly circular. The tolerances below leave room for that.
    glm::dvec2 v{0.0, std::sqrt(OrbitalSim::G * 100.0 / 200.0)};
    const double e0 = sim.energy(p, v);
    // At 1/30 s a step this is two minutes of flight. The returned pair is complete before tie
    // writes it back, so both new values come from the old state.
    for (int i = 0; i < 3600; ++i) std::tie(p, v) = OrbitalSim::step(p, v, sim.wells, OrbitalSim::FIXED_DT);
    EXPECT_LT(std::abs(sim.energy(p, v) - e0), 0.005 * std::abs(e0));
    EXPECT_NEAR(glm::length(p), 200.0, 20.0);   // still in orbit, not flung out
}

TEST(OrbitalSim, SameStartSameBits) {
    OrbitalSim sim;
    sim.wells = three_wells();
    auto fly = [&] {
        glm::dvec2 p{150.0, 500.0}, v{55.0, -20.0};
        for (int i = 0; i < 2000; ++i) std::tie(p, v) = OrbitalSim::step(p, v, sim.wells, 1.0 / 60.0);
        return std::pair{p, v};
    };
    const auto a = fly();
    const auto b = fly();
    EXPECT_TRUE(same_bits(a.first, b.first));
    EXPECT_TRUE(same_bits(a.second, b.second));
}

TEST(OrbitalSim, PredictIsTheStepLoop) {
    OrbitalSim sim;
    sim.wells = three_wells();
    const glm::dvec2 p0{150.0, 500.0}, v0{55.0, -20.0};
    const auto path = sim.predict(p0, v0, 10.0);
    // 10 s at 30 steps a second is 300 steps, plus the start itself as point 0.
    ASSERT_EQ(path.size(), 301u);
    EXPECT_TRUE(same_bits(path[0], p0));
    glm::dvec2 p = p0, v = v0;
    for (size_t i = 1; i < path.size(); ++i) {
        std::tie(p, v) = OrbitalSim::step(p, v, sim.wells, OrbitalSim::FIXED_DT);
        ASSERT_TRUE(same_bits(path[i], p)) << "diverged at step " << i;
    }
}

TEST(OrbitalSim, PredictStepCountsAndBurn) {
    OrbitalSim sim;   // empty field: positions follow from the kicks alone
    const double dt = OrbitalSim::FIXED_DT;
    struct Case {
        double horizon, burn_duration;
        size_t points;
        double final_speed;   // speed after the last kick, along +x
    };
    const Case cases[] = {
        {0.02, 0.0, 1, 0.0},          // shorter than one step: the start only
        {60.0, 0.0, 1801, 0.0},
        {60.0, 3.0, 1801, 90.0 * 30.0 * dt},   // 3.0 s burns on 90 steps
        {1.0, 100.0, 31, 30.0 * 30.0 * dt},    // burn longer than the horizon: every step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "horizon " << c.horizon << " burn " << c.burn_duration);
        const auto path = sim.predict({0.0, 0.0}, {0.0, 0.0}, c.horizon, {30.0, 0.0}, c.burn_duration);
        ASSERT_EQ(path.size(), c.points);
        // A path with only its start has no second-last point, and size() - 2 would wrap around.
        if (c.points > 1) {
            // The drift uses the speed just after the kick, so the last two points give the final
            // speed: 90 kicks of 30 / 30 reach 90.
            const double speed = (path.back().x - path[path.size() - 2].x) / dt;
            EXPECT_NEAR(speed, c.final_speed, 1e-9);
        }
    }
    // Kick before drift: after n kicked steps x = dt^2 * a * n(n+1)/2.
    const auto path = sim.predict({0.0, 0.0}, {0.0, 0.0}, 1.0, {30.0, 0.0}, 100.0);
    // With n = 30 this is 30 * 465 / 900 = 15.5; drifting before the kick would give a smaller
    // sum.
    EXPECT_NEAR(path.back().x, dt * dt * 30.0 * (30.0 * 31.0 / 2.0), 1e-9);
}

TEST(OrbitalSim, WholeStepsTruncatesAndGuards) {
    // 1/60 has no exact double, so a quotient that fell a hair short would be cut to 719 here.
    EXPECT_EQ(OrbitalSim::whole_steps(12.0, 1.0 / 60.0), 720);
    EXPECT_EQ(OrbitalSim::whole_steps(5.0, 1.0 / 60.0), 300);
    EXPECT_EQ(OrbitalSim::whole_steps(60.0, OrbitalSim::FIXED_DT), 1800);
    EXPECT_EQ(OrbitalSim::whole_steps(3.0, OrbitalSim::FIXED_DT), 90);
    EXPECT_EQ(OrbitalSim::whole_steps(-1.0, OrbitalSim::FIXED_DT), 0);
    // Converting NaN to an integer is undefined in C++, so it has to be caught before the cast.
    EXPECT_EQ(OrbitalSim::whole_steps(std::nan(""), OrbitalSim::FIXED_DT), 0);
}
