// The overworld slice's world: building the whole screen (the terrain's 40401 height
// samples with its mesh and collision, the course, every part of the table), sampling the
// terrain field alone, one headless frame of the idle world after the hand-over (nothing
// pressed, the thaw running), and one rendered 1280 x 720 frame from the launch pad on this
// machine's GL on each quality tier (the frame waits for the GPU; counters: triangles and
// draw calls of the 3D passes).
#include "engine/scene3d/SceneRenderer3D.h"
#include "game/app/Game.h"
#include "game/overworld/loop/MainGameController.h"
#include "game/overworld/world/TerrainField.h"
#include "support/game/GameHarness.h"
#include "support/game/WindowedGame.h"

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

void BM_TerrainMeshData(benchmark::State& state) {
    game::TerrainField field;
    for (auto _ : state) benchmark::DoNotOptimize(field.mesh_data().positions.data());
}
BENCHMARK(BM_TerrainMeshData)->Unit(benchmark::kMillisecond);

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

void BM_RenderedPadFrame(benchmark::State& state) {
    test::WindowedGame game({1280, 720});
    if (!game.ok() || !game.open(game::OVERWORLD_SCREEN)) {
        state.SkipWithError("no GL context here");
        return;
    }
    Renderer3D& r = SceneRenderer3D::of(game.app().tree())->renderer();
    r.set_quality(state.range(0) == 0 ? QualityTier::HIGH : QualityTier::LOW);
    game.step(30);
    game.finish();
    for (auto _ : state) {
        game.step(1);
        game.finish();
    }
    state.SetLabel(quality_tier_name(r.quality()));
    state.counters["triangles"] = double(r.stats().triangles);
    state.counters["draw_calls"] = double(r.stats().draw_calls);
}
BENCHMARK(BM_RenderedPadFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
