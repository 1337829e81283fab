// The per-pass milliseconds the 3D benchmarks report beside their frame time (set
// KEL_BENCH_PASSES to have the renderer finish and time each pass).
#pragma once

#include "engine/gfx3d/Frame3D.h"

#include <benchmark/benchmark.h>

namespace kel {

/// Counters shadow_ms … post_ms: the average of `sum` over `frames` timed frames.
inline void report_pass_times(benchmark::State& state, const PassTimes3D& sum, int frames) {
    if (frames <= 0) return;
    const double n = frames;
    state.counters["shadow_ms"] = sum.shadow / n;
    state.counters["sky_ms"] = sum.sky / n;
    state.counters["opaque_ms"] = sum.opaque / n;
    state.counters["background_ms"] = sum.background / n;
    state.counters["translucent_ms"] = sum.translucent / n;
    state.counters["post_ms"] = sum.post / n;
}

} // namespace kel
