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

/// One whole run with `args`; it must end within `limit` seconds of game time.
void BM_Run(benchmark::State& state, const std::vector<std::string>& args, double limit) {
    double game_seconds = 0.0;
    for (auto _ : state)
        if (!run_to_quit(args, limit, game_seconds)) {
            state.SkipWithError("the run did not end");
            return;
        }
    state.counters["game_s"] = game_seconds;
}
BENCHMARK_CAPTURE(BM_Run, gates, std::vector<std::string>{"--gates"}, 10.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Run, demo, std::vector<std::string>{"--demo"}, 250.0)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
