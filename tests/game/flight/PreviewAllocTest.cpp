// The forecast runs every frame while the player aims, so its step loop must
// not allocate: the allocations of a preview must not grow with its horizon.
#include "tests/support/CountingNew.h"
#include "game/flight/SectorRun.h"

#include "FlightTestKit.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kel::game;
using flight_test::body;

namespace {

long allocations_of(const SectorRun& run, double horizon, const BonusOrb& orb) {
    const long before = kel::test::g_allocations.load();
    const Forecast f = run.preview({30.0, -20.0}, horizon, orb);
    const long used = kel::test::g_allocations.load() - before;
    EXPECT_EQ(f.end, Outcome::OPEN) << "the forecast must fly its whole horizon";
    return used;
}

} // namespace

TEST(PreviewAllocations, DoNotGrowWithTheHorizon) {
    LevelDef level = flight_test::open_level();
    level.start_pos = {200.0, 350.0};
    level.start_vel = {10.0, 0.0};
    level.heat = 60.0;
    level.bodies = {body(BodyKind::GIANT, {800, 120}, 1, 30), body(BodyKind::EMBER, {300, 600}, 1, 10, 0, 60),
                    body(BodyKind::BLACK_HOLE, {1300, 600}, 1, 18), body(BodyKind::STAR, {1400, 150}, 1, 40, 80)};
    level.asteroids = {{{600, 600}, 20}, {{700, 600}, 20}};
    level.pods = {{220, 350}, {900, 500}};
    level.lenses = {{{205, 350}, 0}, {{1000, 500}, 10}};
    SectorRun run;
    run.setup(level);
    run.start();
    const BonusOrb none;
    const BonusOrb zone{{210, 350}, BonusOrb::Type::ZONE, false};
    for (const BonusOrb& orb : {none, zone}) {
        SCOPED_TRACE(bonus_type_text(orb.type));
        (void)allocations_of(run, 12.0, orb);  // the kept copy of the attempt grows its arrays once
        const long short_one = allocations_of(run, 0.5, orb);
        const long long_one = allocations_of(run, 12.0, orb);
        EXPECT_EQ(long_one, short_one);
        EXPECT_LE(long_one, 1);   // the result's points: a zone orb copies nothing
    }
}

// Remade every frame into the same record, as the play screen does, a forecast allocates
// nothing at all once its arrays have grown.
TEST(PreviewAllocations, RemadeInPlaceAllocateNothing) {
    LevelDef level = flight_test::open_level();
    level.start_pos = {200.0, 350.0};
    level.heat = 60.0;
    level.pods = {{900, 500}};
    level.bodies = {body(BodyKind::GIANT, {800, 120}, 1, 30), body(BodyKind::STAR, {1400, 150}, 1, 40, 80)};
    SectorRun run;
    run.setup(level);
    run.start();
    const BonusOrb zone{{260, 340}, BonusOrb::Type::ZONE, false};   // on the forecast's path
    for (const BonusOrb& orb : {BonusOrb{}, zone}) {
        SCOPED_TRACE(bonus_type_text(orb.type));
        Forecast f;
        run.preview(f, {30.0, -20.0}, 12.0, orb);
        const long before = kel::test::g_allocations.load();
        for (int i = 0; i < 10; ++i) run.preview(f, {30.0 + i, -20.0}, 12.0, orb);
        EXPECT_EQ(kel::test::g_allocations.load() - before, 0);
        EXPECT_GT(f.points.size(), 100u);
    }
}
