// The dynamic-resolution controller on synthetic frame times: off means full scale, a slow
// frame drops as far as its pixels say, raising waits for lasting headroom, the scale never
// leaves 50 ... 100 %, a hitch moves nothing, and a machine near its budget does not pump.
#include <gtest/gtest.h>

#include "engine/gfx3d/DynamicResolution.h"

#include <functional>
#include <set>

using kel::DynamicResolution;

namespace {

constexpr int W = DynamicResolution::WINDOW;

// A frame whose cost is `full_ms` at full scale and goes with the pixel count, plus `fixed_ms`.
double pixel_bound(const DynamicResolution& d, double full_ms, double fixed_ms = 0.0) {
    const double s = d.scale();
    return fixed_ms + full_ms * s * s;
}

// Feeds `frames` frames made by `cost`; returns every scale seen.
std::vector<float> run(DynamicResolution& d, int frames, const std::function<double()>& cost) {
    std::vector<float> seen;
    for (int i = 0; i < frames; ++i) seen.push_back(d.add_frame(cost()));
    return seen;
}

int changes(const std::vector<float>& scales) {
    int n = 0;
    for (size_t i = 1; i < scales.size(); ++i) n += scales[i] != scales[i - 1];
    return n;
}

} // namespace

TEST(DynamicResolution, OffOrUnmeasuredKeepsFullScale) {
    DynamicResolution d;
    EXPECT_FALSE(d.active());
    for (int i = 0; i < 200; ++i) EXPECT_EQ(d.add_frame(80.0), 1.0f);
    d.set_target_fps(60);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(d.add_frame(0.0), 1.0f) << "a frame not measured says nothing";
    for (int i = 0; i < 200; ++i) d.add_frame(80.0);
    EXPECT_LT(d.scale(), 1.0f);
    d.set_target_fps(0);
    EXPECT_EQ(d.scale(), 1.0f) << "turned off, the tier's own scale comes back at once";
}

TEST(DynamicResolution, DropsAsFarAsThePixelsSayInOneDecision) {
    // Cases: the full-scale frame cost (ms) at 60 fps, and the step it settles on.
    struct Case { double full_ms; int step; };
    for (const Case c : {Case{16.0, 5}, Case{17.4, 5}, Case{20.0, 4}, Case{30.0, 2}, Case{200.0, 0}}) {
        SCOPED_TRACE(c.full_ms);
        DynamicResolution d;
        d.set_target_fps(60);
        const auto first = run(d, W, [&] { return pixel_bound(d, c.full_ms); });
        EXPECT_EQ(d.step(), c.step) << "the first window decides at once";
        EXPECT_EQ(changes(first), c.step < DynamicResolution::STEPS ? 1 : 0);
        // Settled: it holds there (no raise while the next step would not leave headroom).
        const auto later = run(d, 40 * W, [&] { return pixel_bound(d, c.full_ms); });
        EXPECT_EQ(changes(later), 0);
        EXPECT_GE(d.scale(), DynamicResolution::MIN_SCALE);
    }
}

TEST(DynamicResolution, RaisesOneStepAtATimeOnlyAfterLastingHeadroom) {
    DynamicResolution d;
    d.set_target_fps(30);
    run(d, W, [] { return 500.0; });
    ASSERT_EQ(d.step(), 0);
    // The machine is free again: 10 ms at full scale.
    int frames_to_full = 0;
    std::vector<float> up;
    while (d.step() < DynamicResolution::STEPS && frames_to_full < 10000) {
        up.push_back(d.add_frame(pixel_bound(d, 10.0)));
        ++frames_to_full;
    }
    ASSERT_EQ(d.scale(), 1.0f);
    std::set<float> distinct(up.begin(), up.end());
    EXPECT_EQ(distinct.size(), size_t(DynamicResolution::STEPS + 1)) << "every step visited on the way up";
    // Each step waits for its settling window and three good ones.
    EXPECT_GE(frames_to_full, DynamicResolution::STEPS * (1 + DynamicResolution::RAISE_WINDOWS) * W - W);

    // One bad window in between starts the count of good ones again.
    DynamicResolution e;
    e.set_target_fps(60);
    run(e, W, [&] { return pixel_bound(e, 24.0); });
    const int low = e.step();
    ASSERT_LT(low, DynamicResolution::STEPS);
    run(e, W, [] { return 5.0; });              // settling window, skipped
    run(e, 2 * W, [] { return 5.0; });          // two good windows
    run(e, W, [] { return 16.5; });             // neither over budget nor with headroom
    run(e, 2 * W, [] { return 5.0; });          // two good windows again
    EXPECT_EQ(e.step(), low);
    run(e, W, [] { return 5.0; });
    EXPECT_EQ(e.step(), low + 1);
}

TEST(DynamicResolution, AHitchMovesNothing) {
    DynamicResolution d;
    d.set_target_fps(60);
    int i = 0;
    // One frame in every window takes 250 ms (a shader compiled, a level built); the rest 12.
    const auto scales = run(d, 50 * W, [&] { return ++i % W == 7 ? 250.0 : 12.0; });
    EXPECT_EQ(changes(scales), 0);
    EXPECT_EQ(d.scale(), 1.0f);
}

TEST(DynamicResolution, DoesNotPumpNearTheBudget) {
    // Cost hovering about the budget with noise, and a frame whose fixed (not pixel) part
    // is most of it, so lowering the resolution barely helps: it may settle low, but not swing.
    for (const double fixed : {0.0, 12.0}) {
        SCOPED_TRACE(fixed);
        DynamicResolution d;
        d.set_target_fps(60);
        unsigned seed = 12345;
        auto noise = [&] {
            seed = seed * 1103515245u + 12345u;
            return double((seed >> 16) % 1000) / 1000.0 - 0.5;   // -0.5 ... 0.5
        };
        run(d, 10 * W, [&] { return pixel_bound(d, 19.0 - fixed, fixed) + 2.0 * noise(); });
        const auto scales = run(d, 200 * W, [&] { return pixel_bound(d, 19.0 - fixed, fixed) + 2.0 * noise(); });
        EXPECT_LE(changes(scales), 1);
        for (float s : scales) {
            EXPECT_GE(s, DynamicResolution::MIN_SCALE);
            EXPECT_LE(s, DynamicResolution::MAX_SCALE);
        }
    }
}
