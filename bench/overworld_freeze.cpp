// The freeze as the player sees it, and the flora's share of a frame:
//
//   BM_FloraSubmit/high|low  CPU cost of handing the five flora batches (the whole garden on the
//                            real terrain, seen from the pad down the course) to the renderer on
//                            the null device: the walk, per-instance culling and range, the low
//                            tier's thinning, the draw lists (goal <= 0.3 ms)
//   BM_FreezeFrameGL/high|low  one whole frame of the real slice screen in the freeze at
//                            1280 x 720 on this machine's GL: 21 Umbra troopers (the drop and
//                            three squads) beaming at the thruster, the flora, the frozen sea,
//                            the HUD (goals as the renderer's: 33 ms high, 16.6 ms low)
//
// Each goal is printed beside its figure at the end (the frame's median with repetitions),
// with the draw calls (goal <= 100) and the process's resident memory after the frames
// (goal <= 150 MB on either tier at 1280 x 720). KEL_BENCH_PASSES=1 adds each pass's
// milliseconds (shadow_ms, opaque_ms, post_ms, ...), every pass finished before the next.
//
//   ./build/bench/bench_overworld_freeze
//   LP_NUM_THREADS=2 taskset -c 2,3 ./build/bench/bench_overworld_freeze   (as on a two-core machine)
//   LP_NUM_THREADS=1 taskset -c 2 ./build/bench/bench_overworld_freeze     (single thread: low <= 25 ms)
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <string>

#include "bench/PassCounters.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneTree.h"
#include "engine/gfx/RenderDevice.h"
#include "engine/scene3d/Camera3D.h"
#include "engine/scene3d/SceneRenderer3D.h"
#include "game/app/Game.h"
#include "game/overworld/actors/CoreRunner.h"
#include "game/overworld/actors/UmbraEncounter.h"
#include "game/overworld/actors/UmbraSpawner.h"
#include "game/overworld/actors/UmbraTrooper.h"
#include "game/overworld/world/FloraSpawner.h"
#include "game/overworld/world/TerrainGenerator.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "support/game/WindowedGame.h"

namespace {

using namespace kel;

constexpr int W = 1280, H = 720;

// VmRSS of this process, MB.
double resident_mb() {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            double kb = 0.0;
            in >> kb;
            return kb / 1024.0;
        }
        std::getline(in, key);
    }
    return 0.0;
}

// CPU time of every thread of this process, ms.
double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

void BM_FloraSubmit(benchmark::State& state) {
    Resources::set_root(KEL_SOURCE_DIR);
    SceneTree ground;  // the terrain lives outside the drawn tree: only the plants are measured
    auto* terrain = ground.root()->add(std::make_unique<game::TerrainGenerator>());
    SceneTree tree;
    tree.set_viewport_size({float(W), float(H)});
    auto screen = std::make_unique<Node3D>("Garden");
    Node3D* world = screen.get();
    tree.change_screen_to(std::move(screen), "bench/Garden");
    tree._flush_screen_change();
    auto flora = std::make_unique<game::FloraSpawner>();
    flora->terrain = terrain;
    auto* garden = world->add(std::move(flora));
    auto* cam = world->make<Camera3D>("Eye");
    cam->set_position({0.0f, 1.6f, 3.0f});
    cam->look_at({0.0f, 2.0f, -40.0f});
    cam->set_fov(70.0f);
    auto dev = RenderDevice::create_null({W, H});
    SceneRenderer3D renderer(*dev);
    renderer.renderer().set_quality(state.range(0) ? QualityTier::LOW : QualityTier::HIGH);
    for (auto _ : state) {
        tree.end_frame();
        renderer.render(tree, tree.root(), {W, H});
    }
    const RenderStats3D& s = renderer.renderer().stats();
    state.counters["planted"] = double(garden->trees_planted() * 3 + garden->shrooms_planted() * 2 + garden->reeds_planted());
    state.counters["instances"] = double(s.instances_drawn);
    state.counters["draw_calls"] = double(s.draw_calls);
    state.SetLabel(state.range(0) ? "low" : "high");
}
BENCHMARK(BM_FloraSubmit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FreezeFrameGL(benchmark::State& state) {
    test::WindowedGame game({W, H});
    if (!game.ok() || !game.open(game::OVERWORLD_SCREEN)) {
        state.SkipWithError("no GL context (SDL offscreen driver unavailable)");
        return;
    }
    game.step(3);
    SceneTree& tree = game.app().tree();
    SceneRenderer3D::of(tree)->renderer().set_quality(state.range(0) ? QualityTier::LOW : QualityTier::HIGH);
    game::Services::get()->bus().set_solar_distance(1.0f);
    if (auto* enc = tree.find<game::UmbraEncounter>("UmbraEncounter")) enc->begin_encounter(3);
    if (auto* spawner = tree.find<game::UmbraSpawner>("UmbraSpawner"))
        for (int i = 0; i < 3; ++i) {
            spawner->squad_size_min = spawner->squad_size_max = 6;
            spawner->spawn_radius = 24.0f;  // near enough to arrive while measured
            spawner->spawn_squad();
        }
    auto* runner = tree.find<game::CoreRunner>("CoreRunner");
    auto place = [&] {
        runner->revive({9.0f, 0.05f, -54.0f});
        runner->set_view_angles(0.62f, 0.1f);
    };
    place();
    game.step(360);  // the troopers land and walk in
    place();
    game.step(5);
    game.finish();
    Renderer3D& r3 = SceneRenderer3D::of(tree)->renderer();
    const bool passes = std::getenv("KEL_BENCH_PASSES") != nullptr;
    r3.set_pass_timing(passes);
    PassTimes3D sum;
    int timed = 0;
    const double cpu_start = process_cpu_ms();
    for (auto _ : state) {
        game.step(1);
        game.finish();
        sum += r3.stats().pass_ms;
        ++timed;
    }
    r3.set_pass_timing(false);
    // Every thread's CPU time (llvmpipe's included) per frame: what the frame costs whatever
    // else the machine runs; on two otherwise idle cores the frame takes at least half of it.
    if (timed) state.counters["cpu_all_ms"] = (process_cpu_ms() - cpu_start) / timed;
    if (passes) report_pass_times(state, sum, timed);
    const RenderStats3D& s = r3.stats();
    state.counters["troopers"] = double(tree.get_nodes_in_group("umbra_troopers").size());
    int beaming = 0;
    for (Node* n : tree.get_nodes_in_group("umbra_troopers"))
        if (auto* t = dynamic_cast<game::UmbraTrooper*>(n)) beaming += t->is_channeling();
    state.counters["beaming"] = double(beaming);
    state.counters["draw_calls"] = double(s.draw_calls);
    state.counters["shadow_calls"] = double(s.shadow_draw_calls);
    state.counters["post_calls"] = double(s.post_draw_calls);
    state.counters["triangles"] = double(s.triangles);
    state.counters["instances"] = double(s.instances_drawn);
    state.counters["rss_mb"] = resident_mb();
    state.SetLabel(state.range(0) ? "low" : "high");
}
BENCHMARK(BM_FreezeFrameGL)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

// Prints the usual table, then each goal beside its figure.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    struct Figure {
        double ms = 0.0, cpu_all_ms = 0.0, draw_calls = 0.0, rss_mb = 0.0;
        bool median = false;
    };
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_name.function_name != "BM_FreezeFrameGL") continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (!median && r.run_type != Run::RT_Iteration) continue;
            Figure& f = figures[r.run_name.args];
            if (f.median && !median) continue;
            f.median = median;
            f.ms = r.GetAdjustedRealTime();
            auto counter = [&](const char* name) {
                const auto it = r.counters.find(name);
                return it == r.counters.end() ? 0.0 : double(it->second);
            };
            f.draw_calls = counter("draw_calls");
            f.cpu_all_ms = counter("cpu_all_ms");
            f.rss_mb = counter("rss_mb");
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, Figure> figures;   // by argument: "0" high, "1" low
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* threads = std::getenv("LP_NUM_THREADS");
    for (const auto& [arg, f] : reporter.figures) {
        const bool low = arg == "1";
        std::printf("freeze frame %s, %s threads: %.1f ms (goal <= %s ms on two cores%s; CPU of all threads %.1f ms); "
                    "draw calls %.0f (goal <= 100); resident %.0f MB (goal <= 150)\n",
                    low ? "low" : "high", threads ? threads : "all", f.ms, low ? "16.6" : "33",
                    low ? ", <= 25 on one" : "", f.cpu_all_ms, f.draw_calls, f.rss_mb);
    }
    benchmark::Shutdown();
    return 0;
}
