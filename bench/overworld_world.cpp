// The overworld slice's world: building the whole screen (the terrain's 40401 height
// samples with its collision, the course, every part of the table), sampling the terrain
// field alone, and one headless frame of the idle world after the hand-over (nothing
// pressed, the thaw running). Rendered frames are measured by the renderer's benchmark.
#include "game/app/Game.h"
#include "game/overworld/MainGameController.h"
#include "game/overworld/TerrainField.h"
#include "support/game/GameHarness.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kel;

void BM_TerrainFieldSample(benchmark::State& state) {
    for (auto _ : state) {
        game::TerrainField field;
        benchmark::DoNotOptimize(field.heights().data());
    }
}
BENCHMARK(BM_TerrainFieldSample)->Unit(benchmark::kMillisecond);

void BM_TerrainChunks(benchmark::State& state) {
    game::TerrainField field;
    for (auto _ : state) benchmark::DoNotOptimize(field.build_chunks().size());
}
BENCHMARK(BM_TerrainChunks)->Unit(benchmark::kMillisecond);

// The screen's whole build: from the switch to its first frame's start.
void BM_WorldBuild(benchmark::State& state) {
    test::GameHarness h;
    for (auto _ : state) {
        if (!h.start(game::OVERWORLD_SCREEN)) {
            state.SkipWithError("no overworld screen");
            return;
        }
        state.PauseTiming();
        h.tree().change_screen(game::BOOT_SCREEN);
        h.step(1);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_WorldBuild)->Unit(benchmark::kMillisecond);

void BM_IdleWorldFrame(benchmark::State& state) {
    test::GameHarness h;
    if (!h.start(game::OVERWORLD_SCREEN)) {
        state.SkipWithError("no overworld screen");
        return;
    }
    h.step(120);  // past world_ready and the first seconds of the thaw
    for (auto _ : state) h.step(1);
}
BENCHMARK(BM_IdleWorldFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
