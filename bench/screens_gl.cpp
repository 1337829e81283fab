// One drawn frame of every screen at 1280 x 720 with real GL (SDL's offscreen driver:
// Mesa llvmpipe), each frame finished before the next starts, so the time is what a
// frame costs, not how fast frames can be queued. The figure that matters is the CPU
// time with the rasteriser on the calling thread, which does not depend on how busy the
// machine's other cores are:
//
//   LP_NUM_THREADS=0 ./build/bench/bench_screens_gl
//
// (with the process CPU time counted, llvmpipe's own threads are included otherwise).
//
// To see what a part of a screen costs, name nodes to hide before the measured frames:
//
//   KEL_BENCH_HIDE=World,WinCard LP_NUM_THREADS=0 ./build/bench/bench_screens_gl --benchmark_filter=Results
//
// After the table each screen's frame is printed beside its goal (16.6 ms on two cores).
// KEL_BENCH_SHOT=DIR keeps each screen's last measured frame as DIR/<benchmark>.png, to
// compare the look before and after a change (drawn at a fixed shader time).
#include "game/menus/Hangar.h"
#include "game/menus/LevelSelect.h"
#include "game/menus/MainMenu.h"
#include "game/sector/SectorGame.h"
#include "game/story/IntroCinematic.h"
#include "game/story/StoryBridge.h"
#include "support/game/WindowedGame.h"

#include <benchmark/benchmark.h>

#include "engine/gfx/nodes/CanvasLayerNode.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kel;
using namespace kel::game;

const glm::vec2 CENTRE{640.0f, 360.0f};

// The benchmark running, for the name of its picture.
const char* g_screen = "";

// Hides the screen's nodes named in KEL_BENCH_HIDE (comma-separated), so the frames measure
// the screen without them; an unknown name is reported.
void hide_named(test::WindowedGame& game) {
    const char* names = std::getenv("KEL_BENCH_HIDE");
    Node* screen = game.screen();
    if (!names || !screen) return;
    std::string_view rest(names);
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view name = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (name.empty()) continue;
        Node* node = screen->find_node(name);
        if (auto* item = dynamic_cast<CanvasItem*>(node)) item->hide();
        else if (auto* layer = dynamic_cast<CanvasLayerNode*>(node)) layer->hide();
        else std::fprintf(stderr, "KEL_BENCH_HIDE: no node \"%.*s\" on this screen\n", int(name.size()), name.data());
    }
    game.step(2);
}

// Opens `path` in a fresh windowed game, runs `setup` (warm-up frames, input), then
// measures finished frames.
void run_screen(benchmark::State& state, const std::string& path, const std::function<void(test::WindowedGame&)>& setup) {
    test::WindowedGame game({1280, 720});
    if (!game.ok()) {
        state.SkipWithError("no GL context (SDL offscreen driver unavailable)");
        return;
    }
    if (!game.open(path)) {
        state.SkipWithError("screen not registered");
        return;
    }
    game.step(30);
    if (setup) setup(game);
    hide_named(game);
    game.finish();
    for (auto _ : state) {
        game.step(1);
        game.finish();
    }
    state.counters["draw_calls"] = double(game.renderer()->device().stats().draw_calls);
    if (const char* dir = std::getenv("KEL_BENCH_SHOT")) {
        // At a fixed shader time and drawn whole, so two runs give the same picture.
        RenderDevice& device = game.renderer()->device();
        device.set_shader_time(10.0);
        device.set_draw_caches(false);
        std::filesystem::create_directories(dir);
        game.app().draw_frame();
        device.save_screenshot(std::filesystem::path(dir) / (std::string(g_screen) + ".png"));
    }
}

void BM_MainMenu(benchmark::State& state) {
    MainMenu::film_played = true;
    run_screen(state, MainMenu::PATH, [](test::WindowedGame& g) { g.step(120); });
}

// The main menu under one of its overlays.
void menu_overlay(benchmark::State& state, void (MainMenu::*open)()) {
    MainMenu::film_played = true;
    run_screen(state, MainMenu::PATH, [open](test::WindowedGame& g) {
        g.step(120);
        if (auto* m = dynamic_cast<MainMenu*>(g.screen())) (m->*open)();
        g.step(60);
    });
}

void BM_Settings(benchmark::State& state) { menu_overlay(state, &MainMenu::open_settings); }
void BM_HighScores(benchmark::State& state) { menu_overlay(state, &MainMenu::open_high_scores); }
void BM_Credits(benchmark::State& state) { menu_overlay(state, &MainMenu::open_credits); }

void BM_LevelSelect(benchmark::State& state) { run_screen(state, LevelSelect::PATH, {}); }

void BM_Hangar(benchmark::State& state) { run_screen(state, Hangar::PATH, {}); }

// `heat`: a share of the core's heat left when flying (the frost grows as it falls; below
// ten seconds the edges flash).
void sector(benchmark::State& state, int level, bool aim, bool fly, double heat = 1.0) {
    SectorGame::requested_level = level;
    run_screen(state, SectorGame::PATH, [aim, fly, heat](test::WindowedGame& g) {
        g.step(90);
        if (fly) {
            g.touch(TouchPhase::PRESS, CENTRE);
            g.touch(TouchPhase::RELEASE, CENTRE);
            g.step(2);
            if (auto* s = dynamic_cast<SectorGame*>(g.screen())) s->run.heat = s->run.heat_max * heat;
            g.step(2);
        }
        if (aim) {
            g.touch(TouchPhase::PRESS, CENTRE);
            g.step(1);
            g.touch(TouchPhase::DRAG, CENTRE + glm::vec2(-120.0f, 60.0f));
            g.step(4);
        }
    });
}

void BM_SectorWaiting(benchmark::State& state) { sector(state, 4, false, false); }
void BM_SectorAiming(benchmark::State& state) { sector(state, 4, true, false); }
void BM_SectorFlying(benchmark::State& state) { sector(state, 4, false, true); }
void BM_SectorCrowdedAiming(benchmark::State& state) { sector(state, 33, true, false); }
void BM_SectorFreezingAiming(benchmark::State& state) { sector(state, 4, true, true, 0.25); }

// The results card of a first clear, its tally revealed.
void BM_SectorResults(benchmark::State& state) {
    SectorGame::requested_level = 4;
    run_screen(state, SectorGame::PATH, [&state](test::WindowedGame& g) {
        g.step(90);
        g.touch(TouchPhase::PRESS, CENTRE);
        g.touch(TouchPhase::RELEASE, CENTRE);
        g.step(2);
        auto* s = dynamic_cast<SectorGame*>(g.screen());
        const Body* star = s ? s->run.def.goal_star() : nullptr;
        if (!star) return state.SkipWithError("level 4 has no goal star");
        s->run.pos = star->pos + glm::dvec2(star->zone - 2.0, 0.0);
        s->run.vel = glm::dvec2(0.0, -20.0);
        g.step(int(4.0 * 60));
        if (!s->_win_shown) state.SkipWithError("no results card");
    });
}

void BM_IntroFreeze(benchmark::State& state) {
    IntroCinematic::return_to_menu = true;
    run_screen(state, IntroCinematic::PATH, [](test::WindowedGame& g) {
        g.step(int(9.0 * 60));  // the sun dies, the countdown runs, frost on the window
    });
}

void BM_StoryChapter(benchmark::State& state) {
    StoryBridge::chapter = 2;
    StoryBridge::next_level = -1;
    StoryBridge::return_to_levels = true;
    run_screen(state, StoryBridge::PATH, [](test::WindowedGame& g) { g.step(int(5.0 * 60)); });
}

#define SCREEN(fn)                                                                                   \
    const auto* fn##_reg = benchmark::RegisterBenchmark(#fn, [](benchmark::State& s) {                 \
                               g_screen = #fn;                                                         \
                               fn(s);                                                                  \
                           })                                                                          \
                               ->Unit(benchmark::kMillisecond)                                         \
                               ->Iterations(60)                                                        \
                               ->MeasureProcessCPUTime()
SCREEN(BM_MainMenu);
SCREEN(BM_Settings);
SCREEN(BM_HighScores);
SCREEN(BM_Credits);
SCREEN(BM_LevelSelect);
SCREEN(BM_Hangar);
SCREEN(BM_SectorWaiting);
SCREEN(BM_SectorAiming);
SCREEN(BM_SectorFlying);
SCREEN(BM_SectorCrowdedAiming);
SCREEN(BM_SectorFreezingAiming);
SCREEN(BM_SectorResults);
SCREEN(BM_IntroFreeze);
SCREEN(BM_StoryChapter);

// Prints the usual table, then each screen's frame beside the goal.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                lines.push_back({r.run_name.function_name, r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()});
        ConsoleReporter::ReportRuns(runs);
    }
    struct Line {
        std::string name;
        double wall_ms, cpu_ms;
    };
    std::vector<Line> lines;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* threads = std::getenv("LP_NUM_THREADS");
    for (const auto& l : reporter.lines)
        std::printf("%-24s %6.1f ms a frame, CPU of all threads %6.1f ms, %s rasteriser threads (goal <= 16.6 ms on two cores)\n",
                    l.name.c_str(), l.wall_ms, l.cpu_ms, threads ? threads : "all");
    benchmark::Shutdown();
    return 0;
}
