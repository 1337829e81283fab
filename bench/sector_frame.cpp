// One frame of the play screen while the player aims on the heaviest level:
// the aim forecast rebuilt every frame (the finger moves a pixel each frame),
// the full HUD, every drawing pass built into the canvas. Headless (CPU only,
// the canvas still built), and with real GL through SDL's offscreen driver at
// 1280 x 720 where a context can be had. Counters: bytes and allocations per
// frame, to see that a steady frame does not churn the heap.
#include "tests/support/CountingNew.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "game/flight/SectorDefs.h"
#include "game/sector/SectorGame.h"
#include "support/game/WindowedGame.h"

#include <benchmark/benchmark.h>


namespace {

using kel::game::SectorDefs;
using kel::game::SectorGame;

// The level with the most to draw and to fly through, among those that still
// show forecasts (they fade out over the first stage) or among all.
int heaviest_level(bool with_forecast) {
    int best = 0;
    size_t best_w = 0;
    const int last = with_forecast ? std::min(9, SectorDefs::count()) : SectorDefs::count();
    for (int i = 0; i < last; ++i) {
        const auto l = SectorDefs::get_sector(i);
        const size_t w = l.bodies.size() * 4 + l.asteroids.size() + l.lenses.size() * 3 + l.pods.size() * 2;
        if (w > best_w) best_w = w, best = i;
    }
    return best;
}

struct Game {
    kel::test::WindowedGame game;
    kel::App* app = nullptr;
    kel::CanvasRenderer* renderer = nullptr;
    SectorGame* g = nullptr;
    bool gl = false;
    bool ok = false;

    explicit Game(bool headless, bool with_forecast = true) : game({1280, 720}, headless), gl(!headless) {
        if (!game.ok()) return;
        app = &game.app();
        renderer = game.renderer();
        SectorGame::requested_level = heaviest_level(with_forecast);
        game.open(SectorGame::PATH);
        g = dynamic_cast<SectorGame*>(game.screen());
        if (!g) return;
        // Start flying with a coast, wait out the level card, then hold a pull.
        touch(kel::TouchPhase::PRESS, {640, 360});
        touch(kel::TouchPhase::RELEASE, {640, 360});
        game.step(90);
        touch(kel::TouchPhase::PRESS, {640, 360});
        touch(kel::TouchPhase::DRAG, {520, 420});
        game.step(5);
        game.finish();
        ok = g->_aiming;
    }
    void touch(kel::TouchPhase phase, glm::vec2 p) { game.touch(phase, p); }
};

void run_frames(benchmark::State& state, Game& game) {
    long frames = 0;
    long allocs = 0, bytes = 0;
    long long rebuilt = 0;
    for (auto _ : state) {
        // The finger moves a pixel each frame, so the aim forecast is made anew.
        game.touch(kel::TouchPhase::DRAG, {520.0f + float(frames % 2), 420.0f});
        const double tick_before = game.g->_forecast_tick;
        const glm::dvec2 dv_before = game.g->_forecast_dv;
        const long a0 = kel::test::g_allocations.load(), b0 = kel::test::g_bytes.load();
        game.app->step_frame(1.0 / 60.0);
        allocs += kel::test::g_allocations.load() - a0;
        bytes += kel::test::g_bytes.load() - b0;
        // A GL frame counts once the rasteriser has drawn it.
        if (game.gl) game.game.finish();
        rebuilt += (game.g->_forecast_dv != dv_before || game.g->_forecast_tick != tick_before) ? 1 : 0;
        ++frames;
        if (!game.g->_aiming || game.g->run.status != kel::game::SectorRun::Status::RUNNING) {
            state.SkipWithError("the flight ended while aiming; pick a longer level");
            break;
        }
    }
    state.counters["level"] = double(game.g->sector_index);
    state.counters["allocs/frame"] = double(allocs) / double(std::max(1L, frames));
    state.counters["bytes/frame"] = double(bytes) / double(std::max(1L, frames));
    state.counters["forecast_rebuilt"] = double(rebuilt) / double(std::max(1L, frames));
    if (game.renderer) state.counters["canvas_vertices"] = double(game.renderer->canvas().stats().vertices);
}

void BM_SectorAimFrameHeadless(benchmark::State& state) {
    Game game(true);
    if (!game.ok) {
        state.SkipWithError("could not start the play screen");
        return;
    }
    run_frames(state, game);
}
BENCHMARK(BM_SectorAimFrameHeadless)->Unit(benchmark::kMicrosecond)->Iterations(600);

// The screen's own frame update alone (flight, forecasts, HUD upkeep,
// camera), without the engine's input, tree walk and drawing: what the play
// screen itself costs and allocates.
void BM_SectorAimFrameScreenOnly(benchmark::State& state) {
    Game game(true);
    if (!game.ok) {
        state.SkipWithError("could not start the play screen");
        return;
    }
    long frames = 0, allocs = 0, bytes = 0;
    for (auto _ : state) {
        game.g->_drag_now = glm::vec2(520.0f + float(frames % 2), 420.0f);
        const long a0 = kel::test::g_allocations.load(), b0 = kel::test::g_bytes.load();
        game.g->frame(1.0 / 60.0);
        allocs += kel::test::g_allocations.load() - a0;
        bytes += kel::test::g_bytes.load() - b0;
        ++frames;
    }
    state.counters["allocs/frame"] = double(allocs) / double(std::max(1L, frames));
    state.counters["bytes/frame"] = double(bytes) / double(std::max(1L, frames));
}
BENCHMARK(BM_SectorAimFrameScreenOnly)->Unit(benchmark::kMicrosecond)->Iterations(600);

// The most crowded level of the campaign (forecasts are gone by then, so this
// measures the drawing of rocks, bodies and their halos).
void BM_SectorAimFrameCrowdedHeadless(benchmark::State& state) {
    Game game(true, false);
    if (!game.ok) {
        state.SkipWithError("could not start the play screen");
        return;
    }
    run_frames(state, game);
}
BENCHMARK(BM_SectorAimFrameCrowdedHeadless)->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_SectorAimFrameGL1280x720(benchmark::State& state) {
    Game game(false);
    if (!game.ok) {
        state.SkipWithError("no GL context (SDL offscreen driver unavailable)");
        return;
    }
    run_frames(state, game);
}
BENCHMARK(BM_SectorAimFrameGL1280x720)->Unit(benchmark::kMillisecond)->Iterations(120)->UseRealTime();

// The same with the nebula backdrop hidden: how much of the GL frame is the
// one full-window backdrop shader.
void BM_SectorAimFrameGL1280x720NoBackdrop(benchmark::State& state) {
    Game game(false);
    if (!game.ok) {
        state.SkipWithError("no GL context (SDL offscreen driver unavailable)");
        return;
    }
    if (auto* layer = dynamic_cast<kel::CanvasLayerNode*>(game.g->find_node("Backdrop"))) layer->hide();
    run_frames(state, game);
}
BENCHMARK(BM_SectorAimFrameGL1280x720NoBackdrop)->Unit(benchmark::kMillisecond)->Iterations(120)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
