// The overworld's interface parts on their hot paths: the Astrolabe's two 60 s
// forecasts (recomputed on a real change of aim), and one headless frame in
// the freeze with every part of the slice's interface and loop (HUD with its
// compass, subtitles, the coasting Astrolabe, the core loop's drains, the
// tutorial, the radio, the death card; readouts written, the compass
// projected and drawn, the canvas built) against the same frame of an empty
// screen. Counters: allocations per frame.
#include "engine/input/Input.h"
#include "engine/ui/Rects.h"
#include "game/app/Game.h"
#include "game/overworld/interface/DeathOverlay.h"
#include "game/overworld/interface/KelvarineHUD.h"
#include "game/overworld/interface/SubtitleDisplay.h"
#include "game/overworld/interface/TutorialSequence.h"
#include "game/overworld/loop/CoreLoopManager.h"
#include "game/overworld/planner/AstrolabeUI.h"
#include "game/overworld/radio/AudioIntegrator.h"
#include "support/game/WindowedGame.h"
#include "tests/game/overworld/SliceFixture.h"
#include "tests/support/CountingNew.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace kel;
using namespace kel::game;

void BM_AstrolabePathRecompute(benchmark::State& state) {
    AstrolabeUI planner;
    planner.sim = test::slice_map();
    planner.set_start_orbit({0.0, 0.0}, {34.0, 8.0});
    planner.preview_power = 1.0;
    double a = 0.0;
    for (auto _ : state) {
        a += 0.01;
        planner.preview_dir = {std::cos(a), std::sin(a)};
        planner.recompute_paths();
        benchmark::DoNotOptimize(planner.burn_path().back());
    }
    state.counters["points"] = double(planner.burn_path().size() + planner.coasting_path().size());
}
BENCHMARK(BM_AstrolabePathRecompute)->Unit(benchmark::kMicrosecond);

struct Slice {
    test::WindowedGame game{{1280, 720}, true};
    Node* screen = nullptr;
    test::FakeRunner* runner = nullptr;

    explicit Slice(bool with_ui) {
        if (!game.ok()) return;
        game.app().tree().screens().add("bench/Slice", [] {
            auto root = std::make_unique<Node>("SliceRoot");
            root->make<ColorRect>("Backdrop", Color(0.1f, 0.12f, 0.2f))->set_preset(Preset::FULL_RECT);
            return root;
        });
        if (!game.open("bench/Slice")) return;
        screen = game.screen();
        runner = screen->make<test::FakeRunner>();
        runner->set_position({4.0f, 1.6f, -40.0f});
        screen->make<test::FakeThruster>();
        Services& s = *Services::get();
        s.input_mode().set_mode(Mode::OVERWORLD);
        if (with_ui) {
            auto planner = std::make_unique<AstrolabeUI>();
            planner->sim = test::slice_map();
            planner->set_start_orbit({0.0, 0.0}, {34.0, 8.0});
            planner->dest_world = glm::dvec2(2400.0, -600.0);
            s.bus().register_ref("astrolabe", screen->add(std::move(planner)));
            screen->add(KelvarineHUD::instantiate());
            screen->add(SubtitleDisplay::instantiate());
            screen->make<DeathOverlay>();
            screen->make<TutorialSequence>();
            screen->make<AudioIntegrator>();
            auto* loop = screen->make<CoreLoopManager>();
            game.step(2);
            s.bus().set_current_phase(Phase::FREEZE);
            loop->freeze_timer = 20.0;
            s.bus().set_objective("SURVIVE THE FREEZE \u2014 STAY NEAR THE LIT THRUSTER");
            s.bus().radio_line.emit(1, "Here comes the freeze. Umbra drop pods inbound on the thruster.");
        }
        game.step(30);
    }
};

void run(benchmark::State& state, Slice& slice) {
    if (!slice.screen) {
        state.SkipWithError("could not start the bench screen");
        return;
    }
    long frames = 0, allocs = 0;
    for (auto _ : state) {
        // The runner walks, so the compass and the distance change every frame.
        slice.runner->set_position({4.0f + 0.01f * float(frames % 100), 1.6f, -40.0f});
        const long a0 = test::g_allocations.load();
        slice.game.app().step_frame(1.0 / 60.0);
        allocs += test::g_allocations.load() - a0;
        ++frames;
    }
    state.counters["allocs/frame"] = double(allocs) / double(std::max(1L, frames));
}

void BM_SliceFrameEmptyHeadless(benchmark::State& state) {
    Slice slice(false);
    run(state, slice);
}
BENCHMARK(BM_SliceFrameEmptyHeadless)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_SliceFrameInterfaceHeadless(benchmark::State& state) {
    Slice slice(true);
    run(state, slice);
}
BENCHMARK(BM_SliceFrameInterfaceHeadless)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The slice screen as the world builder makes it, in the freeze: the runner,
// the thruster and the troopers of the world are used where the level has
// them; stand-ins fill the parts the level does not have yet.
void BM_SliceFreezeFrameHeadless(benchmark::State& state) {
    test::WindowedGame game({1280, 720}, true);
    if (!game.ok() || !game.open(game::OVERWORLD_SCREEN)) {
        state.SkipWithError("could not start the overworld screen");
        return;
    }
    SceneTree& tree = game.app().tree();
    Node* screen = game.screen();
    game.step(3);
    if (!tree.find_node("CoreRunner")) screen->make<test::FakeRunner>();
    if (!tree.find_node("MainThruster")) screen->make<test::FakeThruster>();
    auto* runner = Node3D::as_3d(tree.find_node("CoreRunner"));
    auto* loop = tree.find<CoreLoopManager>("CoreLoopManager");
    auto* planner = Services::get()->bus().ref_as<AstrolabeUI>("astrolabe");
    if (!runner || !loop || !planner) {
        state.SkipWithError("the slice lacks its runner, core loop or planner");
        return;
    }
    // Charge at the pad, burn toward New Hearth, wait for the freeze.
    Services::get()->bus().set_cores_carried(3);
    game.step(2);
    runner->set_global_position({0.0f, 0.5f, -61.0f});
    Input::get().action_press("interact");
    game.step(200);
    Input::get().action_release("interact");
    planner->preview_dir = glm::normalize(*planner->dest_world - planner->planet_pos);
    planner->preview_power = 1.0;
    planner->_on_execute();
    game.step(170);
    if (loop->state != CoreLoopManager::S::FREEZE) {
        state.SkipWithError("the slice did not reach the freeze");
        return;
    }
    long frames = 0, allocs = 0;
    for (auto _ : state) {
        const long a0 = test::g_allocations.load();
        game.app().step_frame(1.0 / 60.0);
        allocs += test::g_allocations.load() - a0;
        ++frames;
    }
    state.counters["allocs/frame"] = double(allocs) / double(std::max(1L, frames));
    state.counters["freeze_s"] = loop->freeze_timer;
}
BENCHMARK(BM_SliceFreezeFrameHeadless)->Unit(benchmark::kMicrosecond)->Iterations(1200);

// Prints the usual table, then the headless freeze frame beside its goal.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_name.function_name != "BM_SliceFreezeFrameHeadless") continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (median || (r.run_type == Run::RT_Iteration && !have_median)) {
                freeze_us = r.GetAdjustedCPUTime();
                have_median = have_median || median;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double freeze_us = -1.0;
    bool have_median = false;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.freeze_us >= 0.0)
        std::printf("headless freeze frame CPU: %.0f us (goal <= 100 us)\n", reporter.freeze_us);
    benchmark::Shutdown();
    return 0;
}
