// A frame of the play screen while the player aims must not churn the heap:
// the canvas, the tree walk, text layout and the shape fills reuse their
// buffers, and the forecast and its label are remade in place, so a steady frame
// allocates at most a couple of small blocks. Counted with the global operator
// new of this test binary.
#include "tests/support/CountingNew.h"
#include "SectorTestKit.h"

#include "engine/gfx/nodes/CanvasRenderer.h"

#include <algorithm>
#include <cstdlib>

using namespace sector_test;
using kel::game::SectorDefs;

namespace {

// The level with the most to draw, among the first stage's (forecasts shown) or all.
int heaviest_level(bool first_stage) {
    int best = 0;
    size_t best_w = 0;
    const int last = first_stage ? std::min(9, SectorDefs::count()) : SectorDefs::count();
    for (int i = 0; i < last; ++i) {
        const auto l = SectorDefs::get_sector(i);
        const size_t w = l.bodies.size() * 4 + l.asteroids.size() + l.lenses.size() * 3 + l.pods.size() * 2;
        if (w > best_w) best_w = w, best = i;
    }
    return best;
}

} // namespace

TEST(SectorFrameAllocations, AimingFramesWithEveryPassDrawnStayLight) {
    for (const bool first_stage : {true, false}) {
        const int level = heaviest_level(first_stage);
        SCOPED_TRACE(level);
        Screen s({}, level);
        ASSERT_NE(s.g, nullptr);
        // Headless, the installed renderer still builds the whole canvas every frame.
        ASSERT_NE(kel::CanvasRenderer::install(s.h.app()), nullptr);
        s.tap();
        s.step(90);
        s.h.touch(kel::TouchPhase::PRESS, {640, 360});
        s.h.touch(kel::TouchPhase::DRAG, {520, 420});
        s.step(5);
        ASSERT_TRUE(s.g->_aiming);

        constexpr int FRAMES = 60;
        long allocations = 0, bytes = 0;
        for (int i = 0; i < FRAMES; ++i) {
            // A pixel of finger movement each frame: the forecast and its label are made anew.
            s.h.touch(kel::TouchPhase::DRAG, {520.0f + float(i % 2), 420.0f});
            const long a0 = kel::test::g_allocations.load(), b0 = kel::test::g_bytes.load();
            s.step();
            allocations += kel::test::g_allocations.load() - a0;
            bytes += kel::test::g_bytes.load() - b0;
        }
        ASSERT_TRUE(s.g->_aiming) << "the flight ended while aiming";
        EXPECT_GT(kel::CanvasRenderer::of(s.h.tree())->canvas().stats().vertices, 1000u) << "nothing was drawn";
        // Today about 15 blocks and 4 KB on the first-stage level, 3 and 0.5 KB on the
        // crowded one; before the buffers were reused, 87 and 517 blocks of ~20 KB.
        EXPECT_LE(double(allocations) / FRAMES, 2.0) << "the forecast and its label are remade in place";
        EXPECT_LE(bytes / FRAMES, 1024);
    }
}

// Every level, with a zone orb lying on the forecast's path so that each forecast
// takes it: once the first frames have grown the buffers, an aiming frame allocates
// nothing at all. (A zone orb used to make every forecast copy the whole level.)
TEST(SectorFrameAllocations, SteadyAimingFramesAllocateNothingOnAnyLevel) {
    Screen s;
    ASSERT_NE(kel::CanvasRenderer::install(s.h.app()), nullptr);
    for (int level = 0; level < SectorDefs::count(); ++level) {
        SCOPED_TRACE(level);
        s.open(level);
        ASSERT_NE(s.g, nullptr);
        s.step(2);
        s.h.touch(kel::TouchPhase::PRESS, {640, 360});
        s.h.touch(kel::TouchPhase::DRAG, {560, 400});
        s.step(3);
        ASSERT_TRUE(s.g->_aiming);
        const bool forecasts = s.g->_preview.has_value() && s.g->_preview->points.size() > 12;
        if (!s.g->_tutorial) {
            // On the forecast's path where there is one, else beside the planet.
            const glm::dvec2 at = forecasts ? s.g->_preview->points[10] : s.g->run.pos + glm::dvec2(60.0, 0.0);
            s.g->_bonus = kel::game::BonusOrb{at, kel::game::BonusOrb::Type::ZONE, false};
        }
        // Warm-up: the forecast, its label and the canvas grow their buffers.
        for (int i = 0; i < 20; ++i) {
            s.h.touch(kel::TouchPhase::DRAG, {560.0f + float(i % 3), 400.0f});
            s.step();
        }
        long allocations = 0, bytes = 0;
        for (int i = 0; i < 30; ++i) {
            s.h.touch(kel::TouchPhase::DRAG, {560.0f + float(i % 3), 400.0f});
            const long a0 = kel::test::g_allocations.load(), b0 = kel::test::g_bytes.load();
            s.step();
            allocations += kel::test::g_allocations.load() - a0;
            bytes += kel::test::g_bytes.load() - b0;
        }
        ASSERT_TRUE(s.g->_aiming) << "the aim ended early";
        if (forecasts && !s.g->_tutorial) {
            EXPECT_FALSE(s.g->_bonus.taken) << "only the forecasts may take the orb";
        }
        EXPECT_EQ(allocations, 0) << bytes << " bytes in 30 frames";
    }
}
