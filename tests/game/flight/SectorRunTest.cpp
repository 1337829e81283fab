/*
 * Drives a flight through its parts: setup and start, burns, the contact test, one step at a time,
 * bonus orbs, forecasts, the reference route and the final orbit. An attempt begins READY, needs
 * start() before step() has any effect, and ends as WON or FAILED. The forecast tests fly the same
 * course twice, once by preview and once by hand, and demand equal results, so a rule changed in
 * only one of the two shows up here. Most levels start from an empty one with the planet at rest
 * at (800, 350), to which a test adds only what it needs.
 */
#include "game/flight/SectorRun.h"

#include "FlightTestKit.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <random>

using namespace kel::game;
using flight_test::body;
using flight_test::open_level;
using Status = SectorRun::Status;

namespace {

// One sixtieth of a second, so 12 s are 720 steps and a speed of 60 moves the planet by one unit a
// step.
constexpr double DT = SectorRun::SIM_DT;

// Returns a run that is already flying. The two calls must come in this order, since start() only
// acts on a run that setup() has made READY.
SectorRun running(const LevelDef& level) {
    SectorRun run;
    run.setup(level);
    run.start();
    return run;
}

} // namespace

// ---- setup, start, burns ---------------------------------------------------------

TEST(SectorRun, SetupStartsAFreshAttempt) {
    LevelDef level = open_level();
    level.bodies = {body(BodyKind::GIANT, {300, 300}, 50, 40), body(BodyKind::STAR, {1300, 300}, 20, 40, 100)};
    level.pods = {{500, 500}, {600, 500}};
    level.lenses = {{{700, 200}, 45}};
    SectorRun run = running(level);
    // Flies for a while first, so that heat, time, trail and step count have left their initial
    // values and the second setup has something to clear.
    for (int i = 0; i < 50; ++i) run.step();
    run.setup(level);
    EXPECT_EQ(run.status, Status::READY);
    EXPECT_EQ(run.pos, level.start_pos);
    EXPECT_EQ(run.heat, 50.0);
    EXPECT_EQ(run.heat_max, 50.0);
    EXPECT_EQ(run.fuel, 3);
    EXPECT_EQ(run.t, 0.0);
    EXPECT_EQ(run.fail_cause, "");
    EXPECT_EQ(run.pods_taken, std::vector<bool>(2, false));
    // The trail is never empty after setup: it opens with the starting point.
    EXPECT_EQ(run.trail, std::vector<glm::dvec2>{level.start_pos});
    EXPECT_EQ(run._step_count, 0);
    EXPECT_EQ(run.lenses().size(), 1u);
    // The wells are made from the bodies in list order. That order matters, as the pull is summed
    // in it and the last bits depend on it.
    ASSERT_EQ(run.wells.size(), 2u);
    EXPECT_EQ(run.wells[0].kind, "giant");
    EXPECT_EQ(run.wells[1].kind, "star");
    EXPECT_EQ(run.wells[1].mass, 20.0);
    EXPECT_EQ(run.wells[1].radius, 40.0);
}

TEST(SectorRun, StepDoesNothingUnlessRunning) {
    SectorRun run;
    run.setup(open_level());
    // Gives the planet a speed, so that standing still proves the step was skipped.
    run.vel = {60.0, 0.0};
    run.step();
    EXPECT_EQ(run.pos, open_level().start_pos);
    EXPECT_EQ(run.t, 0.0);
    run.start();
    // Set by hand, as only the reaction of start() to a finished run matters here.
    run.status = Status::WON;
    run.start();   // only READY starts
    EXPECT_EQ(run.status, Status::WON);
}

// An empty result means that the burn took place; otherwise the text says why not, and velocity,
// fuel and burn count stay as they were.
TEST(SectorRun, TryBurn) {
    struct Case {
        const char* name;
        bool start;
        int fuel;
        glm::dvec2 dv;
        std::string_view result;
        glm::dvec2 added;
    };
    // The last row shortens a burn of length 300 to the limit of 95: 180 * 95 / 300 = 57 and 240 *
    // 95 / 300 = 76. It still costs one unit of fuel, as does the small one.
    const Case cases[] = {
        {"before start", false, 3, {10, 0}, "NOT RUNNING", {0, 0}},
        {"empty tank", true, 0, {10, 0}, "NO FUEL", {0, 0}},
        {"small burn", true, 3, {30, -40}, "", {30, -40}},
        {"clamped to DV_MAX", true, 3, {180, -240}, "", {57, -76}},   // length 300 -> 95, same direction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelDef level = open_level();
        level.fuel = c.fuel;
        level.start_vel = {5.0, 5.0};
        SectorRun run;
        run.setup(level);
        if (c.start) run.start();
        EXPECT_EQ(run.try_burn(c.dv), c.result);
        // The burn is added to the starting speed of (5, 5) and does not replace it.
        EXPECT_NEAR(run.vel.x, 5.0 + c.added.x, 1e-12);
        EXPECT_NEAR(run.vel.y, 5.0 + c.added.y, 1e-12);
        const bool burned = c.result.empty();
        EXPECT_EQ(run.fuel, burned ? c.fuel - 1 : c.fuel);
        EXPECT_EQ(run.burns, burned ? 1 : 0);
    }
    EXPECT_NEAR(glm::length(SectorRun::clamp_dv({180, -240})), 95.0, 1e-12);
}

// ---- position test ----------------------------------------------------------------------

TEST(SectorRun, CheckPosition) {
    LevelDef level = open_level();
    // The bodies stand far enough apart for each probe to test one rule, except for the last two,
    // which share a spot on purpose.
    level.bodies = {
        body(BodyKind::BLACK_HOLE, {300, 200}, 90, 18),
        body(BodyKind::GIANT, {300, 500}, 50, 40),
        body(BodyKind::EMBER, {700, 200}, 5, 10, 0, 80),
        body(BodyKind::STAR, {1200, 350}, 20, 40, 100),
        body(BodyKind::OTHER, {700, 500}, 5, 60),
        // A star listed before a black hole on the same spot: the first match wins.
        body(BodyKind::STAR, {1000, 600}, 5, 10, 30),
        body(BodyKind::BLACK_HOLE, {1000, 600}, 5, 30),
    };
    level.asteroids = {{{500, 350}, 20}};
    struct Case {
        glm::dvec2 p;
        Outcome kind;
        std::string_view cause;
    };
    // Contacts count only below the limit, so each pair of rows lies just inside and exactly on
    // it. The planet adds 14 to most bodies: 40 + 14 = 54 for the giant, 10 + 14 = 24 for the
    // ember, 20 + 14 = 34 for the asteroid. The black hole uses its bare 18 and the star its zone
    // of 100. A NaN fails every comparison, so the bounds must be tested as not being inside for
    // it to end in the void.
    const Case cases[] = {
        {{317.9, 200}, Outcome::CRASH, SectorRun::CAUSE_BLACK_HOLE},   // black hole: centre only
        {{318.0, 200}, Outcome::OPEN, ""},
        {{353.9, 500}, Outcome::CRASH, SectorRun::CAUSE_CRASH},        // giant: radius + planet
        {{354.0, 500}, Outcome::OPEN, ""},
        {{723.9, 200}, Outcome::CRASH, SectorRun::CAUSE_BURNED},       // ember: radius + planet
        {{724.0, 200}, Outcome::OPEN, ""},
        {{1210, 350}, Outcome::GOAL, ""},                              // inside the star's own disc
        {{1299.9, 350}, Outcome::GOAL, ""},
        {{1300, 350}, Outcome::OPEN, ""},
        {{700, 500}, Outcome::OPEN, ""},                               // unknown kinds never collide
        {{1000, 600}, Outcome::GOAL, ""},
        {{533.9, 350}, Outcome::CRASH, SectorRun::CAUSE_ASTEROID},
        {{534.0, 350}, Outcome::OPEN, ""},
        {{-140.0, 350}, Outcome::OPEN, ""},                            // the void: [-140, size + 140)
        {{-140.001, 350}, Outcome::CRASH, SectorRun::CAUSE_VOID},
        {{1739.999, 350}, Outcome::OPEN, ""},
        {{1740.0, 350}, Outcome::CRASH, SectorRun::CAUSE_VOID},
        {{800, -140.0}, Outcome::OPEN, ""},
        {{800, 839.999}, Outcome::OPEN, ""},
        {{800, 840.0}, Outcome::CRASH, SectorRun::CAUSE_VOID},
        {{std::nan(""), 350}, Outcome::CRASH, SectorRun::CAUSE_VOID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at (" << c.p.x << ", " << c.p.y << ")");
        // Needs only a level and a point, no run, so no step can move the planet off the limit
        // under test.
        const PositionCheck got = SectorRun::check_position(level, c.p);
        EXPECT_EQ(outcome_text(got.kind), outcome_text(c.kind));
        EXPECT_EQ(got.cause, c.cause);
    }
}

// ---- one step ------------------------------------------------------------------------------

TEST(SectorRun, HeatDrainsAndEmberRingsAddUp) {
    struct Case {
        int rings;
        double per_step;
    };
    // A step costs 1/60 of heat and each ring in reach gives 4/60, so one ring nets 3/60 and two
    // net 7/60.
    for (const Case c : {Case{0, -1.0 / 60}, Case{1, 3.0 / 60}, Case{2, 7.0 / 60}}) {
        SCOPED_TRACE(testing::Message() << c.rings << " rings");
        LevelDef level = open_level();
        level.heat = 20.0;
        // Massless embers: heat only, no pull.
        for (int i = 0; i < c.rings; ++i)
            level.bodies.push_back(body(BodyKind::EMBER, {800.0 + 30 * i, 250.0}, 0.0, 5.0, 0.0, 200.0));
        SectorRun run = running(level);
        // Well below the maximum of 20, so that the gain is not cut off.
        run.heat = 10.0;
        run.step();
        EXPECT_NEAR(run.heat, 10.0 + c.per_step, 1e-12);
        // Just 0.01 below the maximum: with a ring the step would reach 20.04 or more and has to
        // stop at 20.
        run.heat = 20.0 - 0.01;
        run.step();
        EXPECT_EQ(run.heat, c.rings ? 20.0 : 20.0 - 0.01 - 1.0 / 60);   // never above heat_max
    }
}

TEST(SectorRun, TrailKeepsEverySecondStep) {
    SectorRun run = running(open_level());
    run.vel = {60.0, 0.0};
    for (int i = 0; i < 7; ++i) run.step();
    // The seventh step is odd and leaves no point. At one unit a step, the point of step 6 lies at
    // 806.
    ASSERT_EQ(run.trail.size(), 4u);   // start, after steps 2, 4, 6
    EXPECT_NEAR(run.trail[3].x, 806.0, 1e-9);
    EXPECT_EQ(run._step_count, 7);
}

TEST(SectorRun, FuelPods) {
    struct Case {
        // The planet does not move in this level, so the offset is still the distance when the
        // step checks it.
        double offset;   // pod distance from the planet after one step
        int fuel_before;
        bool taken;
        int fuel_after;
    };
    // The reach ends just below 32: a pod at exactly that distance is left alone.
    const Case cases[] = {
        {31.9, 2, true, 3},
        {32.0, 2, false, 2},
        {10.0, 5, true, 5},   // full tank: used up all the same
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " fuel " << c.fuel_before);
        LevelDef level = open_level();
        level.pods = {{800.0, 350.0 + c.offset}};
        level.fuel = c.fuel_before;
        SectorRun run = running(level);
        run.step();
        EXPECT_EQ(run.pods_taken[0], c.taken);
        EXPECT_EQ(run.fuel, c.fuel_after);
        if (c.taken) {
            // Room in the tank again, so that a second pick-up would show as 2.
            run.fuel = 1;
            run.step();   // still touching: a pod is never taken twice
            EXPECT_EQ(run.fuel, 1);
        }
    }
}

TEST(SectorRun, JewelsTurnTheHeadingOnce) {
    struct Case {
        // The turns are in degrees and positive ones go clockwise on the screen, because y grows
        // downward.
        std::vector<int> turns;   // jewels all under the planet
        glm::dvec2 vel_after;
        // One bit for each jewel by its place in the list, so 0b11 means that both were taken. A
        // jewel with a turn of 0 sets its bit as well.
        int gems;
    };
    const Case cases[] = {
        {{-90}, {0, -100}, 0b1},          // left turn: up the screen
        {{90}, {0, 100}, 0b1},            // right turn: down the screen
        {{90, 90}, {-100, 0}, 0b11},      // both act in one step, in order
        {{180, 0}, {-100, 0}, 0b11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.turns.size() << " jewels, first turn " << c.turns[0]);
        LevelDef level = open_level();
        // At 100 / 60 units a step the planet is about 8 from the jewels after the first step and
        // closer after the second.
        for (int turn : c.turns) level.lenses.push_back({{810.0, 350.0}, turn});
        level.start_vel = {100.0, 0.0};
        SectorRun run = running(level);
        run.step();
        EXPECT_NEAR(run.vel.x, c.vel_after.x, 1e-9);
        EXPECT_NEAR(run.vel.y, c.vel_after.y, 1e-9);
        EXPECT_EQ(run.gems, c.gems);
        const glm::dvec2 v = run.vel;
        run.step();   // still in reach: no second turn
        EXPECT_EQ(run.vel, v);
    }
    // Reach is inclusive at exactly 36.
    LevelDef level = open_level();
    // One jewel sits on the limit and the other half a unit beyond it, and the planet is at rest,
    // so only bit 0 may be set.
    level.lenses = {{{800.0, 350.0 + 36.0}, 45}, {{800.0, 350.0 - 36.5}, 45}};
    SectorRun run = running(level);
    run.step();
    EXPECT_EQ(run.gems, 0b01);
}

TEST(SectorRun, WinsOnTheStepTheHeatRunsOut) {
    struct Case {
        const char* name;
        double star_x;   // star zone 100 around (star_x, 350); the planet ends the step at x = 801
        double ember_x;  // a burning ember there instead, or 0
        Status status;
        std::string_view cause;
    };
    // The planet moves one unit to 801. The star at 900.5 is then 99.5 away, inside its zone of
    // 100, and the one at 901.5 is not. The ember at 810 is touched at a distance of 9, while its
    // ring of 5 is too small to give any heat.
    const Case cases[] = {
        {"reaches the zone", 900.5, 0, Status::WON, ""},
        {"misses the zone", 901.5, 0, Status::FAILED, SectorRun::CAUSE_FROZE},
        {"crash beats freezing", 1500, 810, Status::FAILED, SectorRun::CAUSE_BURNED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelDef level = open_level();
        level.bodies = {body(BodyKind::STAR, {c.star_x, 350}, 0.0, 40, 100)};
        if (c.ember_x > 0) level.bodies.push_back(body(BodyKind::EMBER, {c.ember_x, 350}, 0.0, 10, 0, 5));
        level.start_vel = {60.0, 0.0};
        // Exactly the heat of one step, so the tank of heat empties in the same step that decides
        // the flight. Contacts have to be judged before freezing.
        level.heat = 1.0 / 60.0;
        level.star3 = 1.0;
        level.star2 = 0.5;
        SectorRun run = running(level);
        run.step();
        EXPECT_EQ(int(run.status), int(c.status));
        EXPECT_EQ(run.fail_cause, c.cause);
        EXPECT_LE(run.heat, 1e-12);
        // A win with no heat left is below both star thresholds but still earns one star.
        EXPECT_EQ(run.stars(), c.status == Status::WON ? 1 : 0);
    }
}

TEST(SectorRun, StarsByHeatLeft) {
    LevelDef level = open_level();
    level.star3 = 20.0;
    level.star2 = 10.0;
    SectorRun run;
    run.setup(level);
    struct Case {
        Status status;
        double heat;
        int stars;
    };
    // Both thresholds are inclusive. The status comes first: plenty of heat brings nothing unless
    // the run is won, and a win gives one star even if the heat has dipped below zero.
    const Case cases[] = {{Status::WON, 20.0, 3}, {Status::WON, 19.99, 2}, {Status::WON, 10.0, 2},
                          {Status::WON, 9.99, 1},  {Status::WON, -0.001, 1}, {Status::RUNNING, 30, 0},
                          {Status::FAILED, 30, 0}};
    for (const Case& c : cases) {
        run.status = c.status;
        run.heat = c.heat;
        EXPECT_EQ(run.stars(), c.stars) << "heat " << c.heat;
    }
}

// ---- bonus orb ---------------------------------------------------------------------------------

TEST(SectorRun, CollectBonus) {
    struct Case {
        BonusOrb orb;
        bool taken;
        double heat, heat_max;
        int fuel;
        double zone;
    };
    // Exactly at the limit of the orb's reach, which still counts; the row with 844.01 is just
    // outside.
    const glm::dvec2 at44{800.0 + 44.0, 350.0};
    // A heat orb raises the current heat and its maximum by 6, a fuel orb adds one burn, and a
    // zone orb multiplies the zones by 1.25.
    const Case cases[] = {
        {BonusOrb{}, false, 30, 50, 3, 100},
        {BonusOrb{at44, BonusOrb::Type::HEAT, true}, false, 30, 50, 3, 100},        // already taken
        {BonusOrb{{844.01, 350}, BonusOrb::Type::HEAT, false}, false, 30, 50, 3, 100},
        {BonusOrb{at44, BonusOrb::Type::HEAT, false}, true, 36, 56, 3, 100},        // exactly 44 still takes it
        {BonusOrb{at44, BonusOrb::Type::FUEL, false}, true, 30, 50, 4, 100},
        {BonusOrb{at44, BonusOrb::Type::ZONE, false}, true, 30, 50, 3, 125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << bonus_type_text(c.orb.type) << " at x " << c.orb.pos.x);
        LevelDef level = open_level();
        level.bodies = {body(BodyKind::STAR, {100, 100}, 0, 40, 100), body(BodyKind::GIANT, {1500, 100}, 0, 40),
                        body(BodyKind::STAR, {1500, 600}, 0, 40, 100)};
        SectorRun run;
        // Left READY on purpose: collecting an orb does not depend on the run being under way.
        run.setup(level);
        run.heat = 30.0;
        // A copy, because collecting marks the orb as taken and the table is const.
        BonusOrb orb = c.orb;
        EXPECT_EQ(run.collect_bonus(orb), c.taken);
        EXPECT_EQ(orb.taken, c.orb.taken || c.taken);
        EXPECT_EQ(run.heat, c.heat);
        EXPECT_EQ(run.heat_max, c.heat_max);
        EXPECT_EQ(run.fuel, c.fuel);
        // A zone orb has to grow every star, not only the first or the nearest, and leave the
        // giant between them alone.
        EXPECT_EQ(run.def.bodies[0].zone, c.zone);
        EXPECT_EQ(run.def.bodies[2].zone, c.zone);
        EXPECT_EQ(run.def.bodies[1].zone, 0.0);
    }
    SectorRun full;
    LevelDef level = open_level();
    level.fuel = SectorRun::FUEL_MAX;
    full.setup(level);
    BonusOrb orb{{800, 350}, BonusOrb::Type::FUEL, false};
    // On a full tank the orb is used up without effect, as a pod would be.
    EXPECT_TRUE(full.collect_bonus(orb));
    EXPECT_EQ(full.fuel, SectorRun::FUEL_MAX);
}

// ---- forecast ---------------------------------------------------------------------------------------

namespace {

// A busy level: a giant to bend around, an ember ring, pods and jewels along the way.
LevelDef busy_level() {
    LevelDef level = open_level();
    level.start_pos = {150.0, 500.0};
    level.start_vel = {70.0, -15.0};
    level.heat = 25.0;
    level.bodies = {body(BodyKind::GIANT, {650, 300}, 40, 40), body(BodyKind::EMBER, {420, 470}, 4, 10, 0, 90),
                    body(BodyKind::STAR, {1350, 350}, 25, 40, 100)};
    level.asteroids = {{{1000, 650}, 20}};
    level.pods = {{300, 470}, {900, 200}};
    level.lenses = {{{520, 420}, 20}, {{1100, 300}, -30}};
    return level;
}

// The parts of a run that a forecast might disturb, compared by value. A new field of SectorRun
// that changes in flight belongs here and in snap() too, or a forecast that alters it goes
// unnoticed.
struct Snapshot {
    glm::dvec2 pos, vel;
    double heat, heat_max, t;
    int fuel, gems, burns, steps;
    Status status;
    std::vector<bool> pods;
    // Only the length is kept, which is enough to notice points being added.
    size_t trail;
    std::vector<double> zones;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snap(const SectorRun& r) {
    // The values are matched to the members by position, so this list must follow the order of the
    // struct.
    Snapshot s{r.pos, r.vel, r.heat, r.heat_max, r.t, r.fuel, r.gems, r.burns, r._step_count, r.status,
               r.pods_taken, r.trail.size(), {}};
    for (const Body& b : r.def.bodies) s.zones.push_back(b.zone);
    return s;
}

} // namespace

TEST(SectorRunPreview, LeavesTheRunUntouched) {
    const BonusOrb orbs[] = {
        BonusOrb{},
        BonusOrb{{300, 470}, BonusOrb::Type::HEAT, false},
        BonusOrb{{300, 470}, BonusOrb::Type::ZONE, false},   // taken early in the forecast
    };
    for (const BonusOrb& orb : orbs) {
        SCOPED_TRACE(bonus_type_text(orb.type));
        SectorRun run = running(busy_level());
        // Moves the run off its starting state, so that a forecast that reset it would be caught.
        for (int i = 0; i < 20; ++i) run.step();
        const Snapshot before = snap(run);
        const BonusOrb orb_before = orb;
        // Passed in place of the const entry, so that the forecast could mark it as taken if it
        // did not work on a copy.
        BonusOrb real_orb = orb;
        const Forecast f = run.preview({40.0, -10.0}, 12.0, real_orb);
        EXPECT_TRUE(snap(run) == before);
        EXPECT_EQ(real_orb.taken, orb_before.taken);
        EXPECT_GT(f.points.size(), 2u);
    }
}

TEST(SectorRunPreview, ZoneOrbGrowsOnlyTheForecastsZones) {
    // The planet passes 110 from the star: outside its zone of 100, inside 125.
    LevelDef level = open_level();
    level.start_pos = {200.0, 240.0};
    level.start_vel = {90.0, 0.0};
    // A massless star bends nothing, so the planet keeps to y = 240 and its closest distance is
    // 350 - 240 = 110.
    level.bodies = {body(BodyKind::STAR, {1000, 350}, 0.0, 40, 100)};
    const SectorRun run = running(level);
    BonusOrb orb{{260, 240}, BonusOrb::Type::ZONE, false};
    // The baseline without the orb: in 12 s the planet covers 1080 units and passes the star, but
    // misses the zone.
    EXPECT_EQ(run.preview({0, 0}, 12.0).end, Outcome::OPEN);
    // The orb lies on the path well before the star, and the zone grows to 125 in time.
    const Forecast f = run.preview({0, 0}, 12.0, orb);
    EXPECT_EQ(f.end, Outcome::GOAL);
    EXPECT_EQ(run.def.bodies[0].zone, 100.0);
    EXPECT_FALSE(orb.taken);
    // The grown zones stay with that forecast: the next one without the orb misses again.
    EXPECT_EQ(run.preview({0, 0}, 12.0).end, Outcome::OPEN);
}

TEST(SectorRunPreview, PointCounts) {
    // 181: start plus every 4th of 720 steps (the last one is step 720).
    LevelDef calm = open_level();
    calm.start_vel = {20.0, 0.0};
    const SectorRun a = running(calm);
    const Forecast open12 = a.preview({0, 0}, 12.0);
    EXPECT_EQ(open12.end, Outcome::OPEN);
    ASSERT_EQ(open12.points.size(), 181u);
    EXPECT_NEAR(open12.points.back().x, 800.0 + 20.0 * 12.0, 1e-9);
    // The time is a sum of sixtieths, so it is only near 12.
    EXPECT_NEAR(open12.eta, 12.0, 1e-9);
    EXPECT_EQ(open12.cause, "");

    // 4: start, after steps 4 and 8, and the crash into the void on step 10.
    LevelDef edge = open_level();
    edge.start_pos = {-130.5, 350.0};
    // One unit a step from -130.5: step 9 reaches -139.5, still inside the border at -140, and
    // step 10 reaches -140.5.
    edge.start_vel = {-60.0, 0.0};
    const SectorRun b = running(edge);
    const Forecast crash = b.preview({0, 0}, 12.0);
    EXPECT_EQ(crash.end, Outcome::CRASH);
    EXPECT_EQ(crash.cause, SectorRun::CAUSE_VOID);
    // The step that ends the forecast adds a point even when it is not a fourth one, so the drawn
    // path reaches the crash.
    ASSERT_EQ(crash.points.size(), 4u);
    EXPECT_NEAR(crash.points[1].x, -134.5, 1e-9);
    EXPECT_NEAR(crash.points[2].x, -138.5, 1e-9);
    EXPECT_NEAR(crash.points[3].x, -140.5, 1e-9);
    EXPECT_NEAR(crash.eta, 10.0 / 60.0, 1e-12);

    // A 5 s forecast with a horizon that does not divide by four ends on its last step.
    const Forecast short5 = a.preview({0, 0}, 0.1);   // 6 steps: start, step 4, step 6
    EXPECT_EQ(short5.points.size(), 3u);
}

TEST(SectorRunPreview, ForeseesExactlyWhatTheFlightDoes) {
    SectorRun run = running(busy_level());
    for (int i = 0; i < 15; ++i) run.step();
    const glm::dvec2 dv{35.0, 25.0};
    // The forecast applies the burn itself, so it has to be asked before the real burn. The other
    // way round it would burn twice.
    const Forecast f = run.preview(dv, 8.0);
    ASSERT_EQ(run.try_burn(dv), "");
    int steps = 0;
    // 8 s are 480 steps, the same horizon as the forecast, unless the flight ends sooner.
    while (run.status == Status::RUNNING && steps < 480) {
        run.step();
        ++steps;
    }
    EXPECT_EQ(f.points.back(), run.pos);   // bit for bit, pick-ups and turns included
    EXPECT_EQ(f.velocity, run.vel);
    EXPECT_EQ(f.gems, run.gems);
    EXPECT_EQ(f.fuel, run.fuel);
    EXPECT_EQ(f.stars, run.stars());
    // Only the time has a tolerance; the values above must be equal to the last bit.
    EXPECT_NEAR(f.eta, steps * DT, 1e-9);
}

TEST(SectorRunPreview, MatchesTheFlightFromRandomStarts) {
    // Forecasts skip contact tests while nothing is in reach; whatever the
    // start, burn and orb, the forecast must still end exactly where the flight does.
    LevelDef level = busy_level();
    level.bodies.push_back(body(BodyKind::EMBER, {900, 450}, 3, 8, 0, 120));
    level.bodies.push_back(body(BodyKind::BLACK_HOLE, {1150, 550}, 30, 18));
    level.asteroids.push_back({{760, 420}, 25});
    level.pods.push_back({1200, 250});
    level.lenses.push_back({{820, 520}, 90});
    // A fixed seed repeats the same rounds on one platform. The standard leaves the distribution's
    // method open, so another library may draw other starts from it.
    std::mt19937 rng(7u);
    std::uniform_real_distribution<double> x(0, 1600), y(0, 700), sp(-90, 90), unit(0, 1);
    int ends[3] = {0, 0, 0};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // The braces fix the order of the two draws from left to right, which function arguments
        // would not.
        level.start_pos = {x(rng), y(rng)};
        level.start_vel = {sp(rng), sp(rng)};
        // About one round in seven is a training flight, where the heat is refilled after each
        // step.
        level.tutorial = unit(rng) < 0.15;
        const glm::dvec2 dv{sp(rng), sp(rng)};
        BonusOrb orb;
        if (unit(rng) < 0.6) {
            orb.pos = {x(rng), y(rng)};
            // Gives 1, 2 or 3, the types after the empty one. The remainder guards against a draw
            // that rounds up to 1.0, which would yield 3 before the 1 is added.
            orb.type = BonusOrb::Type(1 + int(unit(rng) * 3) % 3);
        }
        SectorRun run = running(level);
        // Asked while the run is untouched; the loop below then flies the same burn on the real
        // one.
        const Forecast f = run.preview(dv, 12.0, orb);

        (void)run.try_burn(dv);
        std::vector<glm::dvec2> points{run.pos};
        for (int i = 0; i < 720 && run.status == Status::RUNNING; ++i) {
            // This order has to match the forecast: step, then refill the heat in training, then
            // collect the orb. An orb taken before the step, for example, would grow the zones one
            // step too early.
            run.step();
            if (level.tutorial) run.heat = run.heat_max;
            run.collect_bonus(orb);
            // Steps 4, 8, 12 and so on, plus the last one flown. One condition joins them, so a
            // step that meets several of them adds a single point.
            if (i % 4 == 3 || run.status != Status::RUNNING || i == 719) points.push_back(run.pos);
        }
        // Ends the test at the first difference, as the later rounds would only repeat it.
        ASSERT_EQ(f.points, points);
        EXPECT_EQ(f.velocity, run.vel);
        EXPECT_EQ(f.gems, run.gems);
        EXPECT_EQ(f.fuel, run.fuel);
        EXPECT_EQ(f.cause, run.fail_cause);
        EXPECT_EQ(f.stars, run.stars());
        EXPECT_NEAR(f.eta, run.t, 1e-9);
        // Indexed by the outcome's value, which needs the three outcomes to be numbered 0 to 2.
        ++ends[int(f.end)];
    }
    // The sample must reach every ending, or it proves little.
    EXPECT_GT(ends[int(Outcome::OPEN)], 10);
    EXPECT_GT(ends[int(Outcome::GOAL)], 10);
    EXPECT_GT(ends[int(Outcome::CRASH)], 10);
}

TEST(SectorRunPreview, StartsTheCopyAndReportsTheEnd) {
    LevelDef level = open_level();
    level.start_vel = {0.0, 0.0};
    level.bodies = {body(BodyKind::STAR, {1100, 350}, 0.0, 40, 100)};
    // With an empty tank the burn is refused, and a planet at rest beside a massless star stays
    // where it is.
    level.fuel = 0;
    SectorRun waiting;
    waiting.setup(level);   // still READY: the forecast flies anyway
    const Forecast coast = waiting.preview({95, 0}, 5.0);
    EXPECT_EQ(coast.end, Outcome::OPEN);   // no fuel: the burn is ignored, it coasts
    EXPECT_EQ(coast.points.back(), level.start_pos);

    level.fuel = 2;
    waiting.setup(level);
    const Forecast go = waiting.preview({95, 0}, 12.0);
    EXPECT_EQ(go.end, Outcome::GOAL);
    // The burn is paid for in the forecast's copy, while the waiting run stays READY.
    EXPECT_EQ(go.fuel, 1);
    EXPECT_EQ(go.stars, 3);
    EXPECT_NEAR(go.eta, 127.0 / 60.0, 1e-9);   // 200 units at 95 / 60 per step: inside the zone on step 127
    EXPECT_EQ(waiting.status, Status::READY);
}

TEST(SectorRunPreview, TrainingForecastNeverFreezes) {
    LevelDef level = open_level();
    level.tutorial = true;
    // Enough for about 30 steps, far less than the 720 of the forecast, so only the refill in
    // training can carry it to the end.
    level.heat = 0.5;
    const SectorRun run = running(level);
    EXPECT_EQ(run.preview({0, 0}, 12.0).end, Outcome::OPEN);
    level.tutorial = false;
    const Forecast cold = running(level).preview({0, 0}, 12.0);
    // Freezing is reported as a crash, and only the cause tells the two apart.
    EXPECT_EQ(cold.end, Outcome::CRASH);
    EXPECT_EQ(cold.cause, SectorRun::CAUSE_FROZE);
}

// ---- reference route ----------------------------------------------------------------------

TEST(SectorRun, FlyRouteKeepsEverySixthStep) {
    LevelDef level = open_level();
    level.start_pos = {200.0, 350.0};
    level.bodies = {body(BodyKind::STAR, {1300, 350}, 0.0, 40, 150)};   // massless: nothing moves before the burn
    // A burn at angle 0 with full strength after half a second, straight toward the star.
    level.route = Route{0.0, 1.0, 0.5};
    const SectorRun::RouteFlight flight = SectorRun::fly_route(level);
    EXPECT_TRUE(flight.burned);
    EXPECT_EQ(int(flight.status), int(Status::WON));
    EXPECT_GE(flight.kept.size(), 8u);
    // Nothing moves before the burn at 0.5 s: kept points of steps 6 ... 30 sit at the start.
    EXPECT_EQ(flight.kept[3], level.start_pos);
    // Kept points start at step 6, so index 5 is step 36 at 0.6 s, shortly after the burn, while
    // index 3 is step 24.
    EXPECT_GT(flight.kept[5].x, 200.0);

    // The probe as the play screen would write it, step by step.
    LevelDef busy = busy_level();
    busy.route = Route{-15.0, 0.8, 1.0};
    SectorRun probe = running(busy);
    std::vector<glm::dvec2> kept;
    bool burned = false;
    while (probe.status == Status::RUNNING && probe.t < 60.0) {
        // Burns before the step, at the first step where the time has come. The flag is set only
        // by a burn that was accepted, so a refused one is tried again.
        if (!burned && probe.t >= busy.route->burn_t) burned = probe.try_burn(SectorRun::route_dv(*busy.route)).empty();
        probe.step();
        if (probe._step_count % 6 == 0) kept.push_back(probe.pos);
    }
    const SectorRun::RouteFlight busy_flight = SectorRun::fly_route(busy);
    // Exact equality, so fly_route has to burn on the same step and keep the same points as this
    // loop.
    EXPECT_EQ(busy_flight.kept, kept);
    EXPECT_EQ(int(busy_flight.status), int(probe.status));
    EXPECT_EQ(busy_flight.fail_cause, probe.fail_cause);
    EXPECT_EQ(busy_flight.t, probe.t);

    level.route.reset();
    // The second argument limits the flight. Without a route there is no burn, and a massless star
    // leaves the planet drifting until the time is up.
    const SectorRun::RouteFlight drift = SectorRun::fly_route(level, 2.0);
    EXPECT_FALSE(drift.burned);
    // Sixtieths summed fall a hair short of 2.0 after 120 steps, so one more is flown.
    EXPECT_GE(drift.t, 2.0);
    EXPECT_LT(drift.t, 2.0 + DT);
    // Steps 6 to 120 give 20 points; the extra step 121 is not a sixth one.
    EXPECT_EQ(drift.kept.size(), 20u);
}

// ---- orbit capture ----------------------------------------------------------------------------

TEST(SectorRunInsertion, SettlesOntoTheOrbit) {
    const Body star = body(BodyKind::STAR, {1000, 400}, 25, 40, 120);
    struct Case {
        const char* name;
        glm::dvec2 entry, vel;
        double radius;   // expected final radius
    };
    // The orbit is 0.68 of the entry distance, but at least the star's radius plus the planet's 21
    // plus 9. From 110 that is 74.8, above the minimum of 70; from 50 it would be 34, so 70
    // applies.
    const Case cases[] = {
        {"from outside, approaching", {1110, 400}, {-60, 40}, 110 * 0.68},
        {"already inside (negative gap)", {1050, 400}, {-10, -30}, 40 + 21 + 9},
        {"clockwise on screen", {1000, 280}, {50, 5}, 120 * 0.68},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SectorRun::Insertion ins(star, c.entry, c.vel, 21.0);
        EXPECT_NEAR(ins.radius, c.radius, 1e-9);
        // The path has to begin exactly where the flight ended, or the planet would jump on
        // screen.
        const glm::dvec2 p0 = ins.position_at(0.0);
        EXPECT_NEAR(p0.x, c.entry.x, 1e-9);
        EXPECT_NEAR(p0.y, c.entry.y, 1e-9);
        const glm::dvec2 rel = c.entry - star.pos;
        // The sign of the cross product gives the sense of rotation. In the second case 50 * -30
        // is negative, so omega must be negative too.
        EXPECT_EQ(ins.omega < 0, rel.x * c.vel.y - rel.y * c.vel.x < 0);   // keeps the sense of rotation
        EXPECT_NEAR(glm::length(ins.position_at(4.0) - star.pos), ins.radius, 1e-3);
        // Critically damped: the distance moves monotonically toward the orbit, never past it.
        double prev = glm::length(p0 - star.pos);
        // Samples the same 4 s that the check above expects the planet to need for settling.
        for (int i = 1; i <= 200; ++i) {
            const double d = glm::length(ins.position_at(i * 0.02) - star.pos);
            if (ins.gap < 0) {
                EXPECT_LE(d, ins.radius + 1e-9);
                // An entry moving inward may dip further in before it turns, so steady growth is
                // asked for only without such a speed.
                if (ins.radial_speed >= 0) {
                    EXPECT_GE(d, prev - 1e-9);
                }
            } else {
                EXPECT_GE(d, ins.radius - 1e-9);
            }
            prev = d;
        }
    }
    const SectorRun::Insertion inside(star, {1050, 400}, {-10, -30}, 21.0);
    EXPECT_LT(inside.gap, 0.0);
    // It entered at 50 with an orbit of 70, so after a second it has to be farther out than at the
    // start.
    EXPECT_GT(glm::length(inside.position_at(1.0) - star.pos), 50.0);   // moved outward

    // At the star's very centre the path stays finite.
    const SectorRun::Insertion centre(star, star.pos, {10, 0}, 21.0);
    const glm::dvec2 p = centre.position_at(0.5);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}
