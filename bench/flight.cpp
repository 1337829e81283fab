// Flight core timings: (a) 720 bare velocity-Verlet steps, (b) one 12 s aim
// forecast on a busy level, (c) setup plus a 60 s reference-route probe.
// The forecast's target is at most 1.1x the bare steps on the same wells.
#include "tests/support/CountingNew.h"
#include "game/flight/SectorRun.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

using namespace kel::game;

namespace {

// The last two arguments default to 0, so a call names them just where they matter: EMBER passes
// zone 0 to reach its ring of 70, STAR stops at a zone of 90.
Body body(BodyKind kind, glm::dvec2 pos, double mass, double radius, double zone = 0.0, double ring = 0.0) {
    Body b;
    b.kind = kind;
    b.pos = pos;
    b.mass = mass;
    b.radius = radius;
    b.zone = zone;
    b.ring = ring;
    return b;
}

// 4 bodies, 6 asteroids, 3 pods, 2 jewels; the forecast flies all 720 steps.
LevelDef busy_level() {
    LevelDef d;
    d.is_empty = false;
    d.code = "BENCH";
    d.start_pos = {180.0, 560.0};
    d.start_vel = {30.0, 20.0};
    d.heat = 40.0;
    d.fuel = 3;
    d.star3 = 20.0;
    d.star2 = 10.0;
    // After the position come mass, radius, zone and ring: GIANT has mass 30 and radius 40.
    d.bodies = {body(BodyKind::GIANT, {620, 300}, 30, 40), body(BodyKind::EMBER, {380, 420}, 4, 10, 0, 70),
                body(BodyKind::BLACK_HOLE, {1050, 560}, 20, 18), body(BodyKind::STAR, {1400, 260}, 25, 40, 90)};
    d.asteroids = {{{300, 150}, 20}, {{820, 120}, 18}, {{900, 640}, 22},
                   {{1200, 450}, 16}, {{520, 620}, 20}, {{1250, 120}, 24}};
    d.pods = {{250, 300}, {760, 520}, {1100, 330}};
    d.lenses = {{{450, 200}, 20}, {{980, 250}, -30}};
    d.route = Route{-25.0, 0.7, 0.5};
    return d;
}

// Shared by the bare steps, the forecast and the attempt's steps, so that all three set off with
// the same push and their times can be compared.
const glm::dvec2 AIM_DV{30.0, -12.0};

void BM_BareVerlet720(benchmark::State& state) {
    SectorRun run;
    run.setup(busy_level());
    const auto& wells = run.wells;
    // Worked out once before the loop, so neither the setup nor the clamping counts towards the
    // bare steps.
    const glm::dvec2 v0 = run.vel + SectorRun::clamp_dv(AIM_DV);
    // The counter is global and keeps running; taking the difference across the loop leaves the
    // setup's allocations out.
    const long allocs0 = kel::test::g_allocations.load();
    for (auto _ : state) {
        // Every iteration restarts from the same state and so flies the same path.
        glm::dvec2 p = run.pos, v = v0;
        // 720 steps cover the 12 s that BM_Preview12s asks for; change both together or the
        // printed ratio loses its meaning.
        for (int i = 0; i < 720; ++i) {
            const auto pv = OrbitalSim::step(p, v, wells, SectorRun::SIM_DT);
            p = pv.first;
            v = pv.second;
        }
        // Without a use of the results the compiler could drop the whole integration.
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(v);
    }
    state.counters["allocs/iter"] = double(kel::test::g_allocations.load() - allocs0) / double(state.iterations());
}

void BM_Preview12s(benchmark::State& state) {
    SectorRun run;
    run.setup(busy_level());
    run.start();
    const Forecast check = run.preview(AIM_DV, 12.0);
    // A forecast that ended early would take fewer steps and make the ratio look too good. The 181
    // points fit one per four steps plus the start: 720 / 4 + 1.
    if (check.end != Outcome::OPEN || check.points.size() != 181) {
        state.SkipWithError("bench level: the forecast must fly all 720 steps");
        return;
    }
    const long allocs0 = kel::test::g_allocations.load();
    for (auto _ : state) {
        Forecast f = run.preview(AIM_DV, 12.0);
        benchmark::DoNotOptimize(f.points.data());
    }
    state.counters["allocs/iter"] = double(kel::test::g_allocations.load() - allocs0) / double(state.iterations());
}

void BM_SetupAndRouteProbe60s(benchmark::State& state) {
    const LevelDef level = busy_level();
    // Flown once ahead of the allocation count; its time and status feed the counters after the
    // loop.
    const SectorRun::RouteFlight check = SectorRun::fly_route(level);
    const long allocs0 = kel::test::g_allocations.load();
    for (auto _ : state) {
        SectorRun::RouteFlight f = SectorRun::fly_route(level, 60.0, 6);   // setup with a deep copy, then fly
        benchmark::DoNotOptimize(f.kept.data());
    }
    state.counters["allocs/iter"] = double(kel::test::g_allocations.load() - allocs0) / double(state.iterations());
    // Adding 0.5 rounds to the nearest step: a quotient of 719.9999 gives 720, where plain
    // truncation would give 719.
    state.counters["steps"] = double(int(check.t / SectorRun::SIM_DT + 0.5));
    state.counters["status"] = double(int(check.status));
}

// For reference: the attempt's own step, which runs every contact test every step.
void BM_RunStep720(benchmark::State& state) {
    SectorRun run;
    run.setup(busy_level());
    run.start();
    // Reserved up front so that trail growth up to 400 entries allocates nothing in the timed
    // steps; clear() below keeps this capacity.
    run.trail.reserve(400);
    // Taken after start(), this copy is what each iteration rewinds to.
    const SectorRun start = run;
    long allocs = 0;
    for (auto _ : state) {
        // The rewind is kept out of the measured time.
        state.PauseTiming();
        run.pos = start.pos;
        run.vel = start.vel + SectorRun::clamp_dv(AIM_DV);
        run.heat = start.heat;
        run.fuel = start.fuel;
        run.gems = 0;
        run.pods_taken = start.pods_taken;
        // The previous 720 steps may have ended the attempt, so the status is put back as well.
        run.status = SectorRun::Status::RUNNING;
        run.trail.clear();
        // Read after the rewind, so that just the 720 steps add to the sum in allocs.
        const long before = kel::test::g_allocations.load();
        state.ResumeTiming();
        for (int i = 0; i < 720; ++i) run.step();
        allocs += kel::test::g_allocations.load() - before;
        benchmark::DoNotOptimize(run.pos);
    }
    state.counters["allocs/iter"] = double(allocs) / double(state.iterations());
}

// main looks up the first two by function name, so renaming either means changing its find() calls
// too.
BENCHMARK(BM_BareVerlet720)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Preview12s)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetupAndRouteProbe60s)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunStep720)->Unit(benchmark::kMicrosecond);

// Prints the usual table, then the forecast-to-floor ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Collects one time per function name for main, then hands the runs on so the normal table
    // still appears.
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median stands for the benchmark, else its one run.
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const std::string& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                times[name] = r.GetAdjustedRealTime();
                // Once set, a single run can no longer overwrite the median.
                medians[name] = true;
            } else if (r.run_type == Run::RT_Iteration && !medians[name]) {
                times[name] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
    std::map<std::string, bool> medians;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A command-line filter or a skipped run can leave either entry out; the ratio is then not
    // printed. Both are registered in microseconds, so 54 against 50 prints 1.08.
    const auto a = reporter.times.find("BM_BareVerlet720");
    const auto b = reporter.times.find("BM_Preview12s");
    if (a != reporter.times.end() && b != reporter.times.end() && a->second > 0.0)
        std::printf("preview / bare steps = %.2f (goal <= 1.10)\n", b->second / a->second);
    benchmark::Shutdown();
    return 0;
}
