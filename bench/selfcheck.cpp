// The overworld's self-check and autopilot, each run whole, headless, from the program's
// boot to its quit: --gates (the budget is 10 s of wall time) and --demo (60 s of wall time;
// counter: the game time at which the autopilot quit, the slice's completion plus its 4.5 s
// grace).
#include "engine/core/SceneTree.h"
#include "game/app/Game.h"
#include "support/game/GameHarness.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kel;

/// Boots the game with `args`, enters the slice and runs frames until the program quits.
/// False if it does not within `limit` seconds of game time.
bool run_to_quit(const std::vector<std::string>& args, double limit, double& game_seconds) {
    test::GameHarness h(args);
    if (!h.start(game::OVERWORLD_SCREEN)) return false;
    while (h.step(1))
        if (h.tree().time() > limit) return false;
    game_seconds = h.tree().time();
    return true;
}

void BM_GatesRun(benchmark::State& state) {
    double game_seconds = 0.0;
    for (auto _ : state)
        if (!run_to_quit({"--gates"}, 10.0, game_seconds)) {
            state.SkipWithError("the gates did not end");
            return;
        }
    state.counters["game_s"] = game_seconds;
}
BENCHMARK(BM_GatesRun)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DemoRun(benchmark::State& state) {
    double game_seconds = 0.0;
    for (auto _ : state)
        if (!run_to_quit({"--demo"}, 250.0, game_seconds)) {
            state.SkipWithError("the autopilot did not end");
            return;
        }
    state.counters["game_s"] = game_seconds;
}
BENCHMARK(BM_DemoRun)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
