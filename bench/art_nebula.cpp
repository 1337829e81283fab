// The nebula backdrop a screen builds on entry (nebula_rect): its two 512 x 512 seamless
// noise textures. The first entry of a run generates the pixels (goal: both under 40 ms);
// every later entry reuses them and only makes its own texture objects and material.
#include <benchmark/benchmark.h>

#include "engine/core/Resources.h"
#include "engine/gfx/Noise.h"
#include "game/art/SectorArt.h"

using namespace kel;
using kel::game::SectorArt;

namespace {

NoiseParams nebula_params(uint32_t seed, float freq) {
    NoiseParams p;
    p.seed = seed;
    p.frequency = freq;
    p.size = 512;
    p.octaves = 5;
    return p;
}

// What the first nebula_rect of a run pays: both images generated from nothing.
void BM_NebulaNoisePairGenerated(benchmark::State& state) {
    const NoiseParams a = nebula_params(1311, 0.0035f), b = nebula_params(77, 0.007f);
    for (auto _ : state) {
        Image ia = make_noise_image(a);
        Image ib = make_noise_image(b);
        benchmark::DoNotOptimize(ia.pixels.data());
        benchmark::DoNotOptimize(ib.pixels.data());
    }
}
BENCHMARK(BM_NebulaNoisePairGenerated)->Unit(benchmark::kMillisecond);

// Every later screen entry: the whole nebula_rect with the pixels already cached.
void BM_NebulaRectCached(benchmark::State& state) {
    Resources::set_root(KEL_SOURCE_DIR);
    SectorArt::nebula_rect(); // warms the pixel cache and loads the shader source
    for (auto _ : state) {
        auto rect = SectorArt::nebula_rect();
        benchmark::DoNotOptimize(rect.get());
    }
}
BENCHMARK(BM_NebulaRectCached)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
