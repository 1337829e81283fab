// save_now of a full save document (10 board rows, 50 levels of stars, a full
// rewards block), disk sync included. The settings slider saves on every step,
// so what matters is the median and the slowest save against a 60 Hz frame.
// BM_StartWithHugeRewardsBlock: loading a hand-made save whose rewards block
// owns 100,000 items, plus the economy queries the first screens make.
//
// The save directory is a fresh folder under $KEL_BENCH_DIR (default: the
// system temporary directory); point it at the disk you care about.
#include "game/progress/ChronoSaveManager.h"
#include "game/progress/Rewards.h"
#include "game/progress/SaveFiles.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using kel::game::ChronoSaveManager;
using nlohmann::json;
namespace fs = std::filesystem;

// Writes straight into the JSON object that the manager holds, so no file is touched until
// save_now. Keys set here are overwritten and other keys stay as they were. Levels are keyed by
// their number as text, "0" to "49", because JSON object keys are strings.
void fill_full_document(json& d) {
    d["upgrades"] = {{"hook_range", 3}, {"thermal_suit", 2}, {"pulse_recharge", 1}, {"thruster_output", 1}};
    d["total_rewinds"] = 321;
    d["pilot"] = "ZED";
    for (int i = 0; i < 50; ++i) d["sector_stars"][std::to_string(i)] = 1 + i % 3;
    const char* tags[] = {"ZED", "AMY", "BOB", "CAT", "DAN", "EVE", "FOX", "GUS", "HAL", "IVY"};
    d["high_scores"] = json::array();
    // Rows are built in falling order of points: the first has 9000 at level 50, the last 9000 -
    // 2700 = 6300 at level 41.
    for (int i = 0; i < 10; ++i)
        d["high_scores"].push_back({{"tag", tags[i]}, {"points", 9000 - 300 * i}, {"level", 50 - i}, {"avatar", i % 6}});
    // The JSON library makes an object from a braced list when each element is a pair starting
    // with a string; the plain list of names under "owned" therefore stays an array.
    json r = {{"dust", 4321}, {"dust_total", 9876}, {"orbs", 12}, {"best_streak", 11}, {"daily_last", "2024-05-09"},
              {"daily_streak", 4}, {"best_daily", 8},
              {"owned", {"kelva", "comet", "coral", "glacier", "jungle", "ember", "candy", "gold", "sunset", "aurora",
                         "rose", "nebula", "prism"}},
              {"skin", "gold"}, {"trail", "prism"}};
    for (int i = 0; i < 50; ++i) r["one_burn"][std::to_string(i)] = true;
    for (int i = 0; i < 50; ++i) r["jewels"][std::to_string(i)] = true;
    for (const char* m : {"liftoff", "licence", "halfway", "home", "gazer", "constellation", "perfect", "oneanddone",
                          "sharpshooter", "onfire", "unstoppable", "treasure", "regular", "devoted", "timelord"})
        r["medals"][m] = true;
    // These keys run from "1" to "5", unlike the level keys, which start at "0".
    for (int i = 1; i <= 5; ++i) r["seen_story"][std::to_string(i)] = true;
    d["rewards"] = r;
}

// The real file system without the two syncs: shows what the disk sync costs.
class NoSyncFiles final : public kel::game::SaveFiles {
public:
    kel::game::FileRead read(const fs::path& p) override { return real().read(p); }
    int create(const fs::path& p, int& h) override { return real().create(p, h); }
    int write(int h, std::string_view b) override { return real().write(h, b); }
    // Returns 0 without forwarding, while create, write, close and rename still do their real
    // work, so the difference between the two save benchmarks is the cost of syncing.
    int sync(int) override { return 0; }
    int close(int h) override { return real().close(h); }
    int rename(const fs::path& a, const fs::path& b) override { return real().rename(a, b); }
    int sync_dir(const fs::path&) override { return 0; }
    void remove(const fs::path& p) override { real().remove(p); }

private:
    // Handles given out by create belong to this one object, so write and close have to be
    // forwarded to it as well.
    static kel::game::SaveFiles& real() { return kel::game::real_save_files(); }
};

// Returns an empty path on failure, which callers must test before using it.
fs::path make_dir() {
    const char* base = std::getenv("KEL_BENCH_DIR");
    // mkdtemp overwrites the six X characters in place, so the template has to be a writable
    // string, and afterwards it holds the real folder name.
    std::string tmpl = ((base ? fs::path(base) : fs::temp_directory_path()) / "kel_bench_save_XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl;
}

// The platform keeps only a bare pointer to `files`, so the caller's object must outlive every
// manager made from it.
kel::game::ProgressPlatform platform_in(const fs::path& dir, kel::game::SaveFiles* files = nullptr) {
    kel::game::ProgressPlatform platform;
    platform.data_dir = dir;
    platform.level_count = [] { return 50; };
    platform.files = files;
    return platform;
}

// Times save_now alone, by hand, on one manager that stays open for the whole run; the same
// samples feed the benchmark's own time and the percentile counters.
void run(benchmark::State& state, kel::game::SaveFiles* files) {
    const fs::path dir = make_dir();
    if (dir.empty()) {
        state.SkipWithError("cannot create the save directory");
        return;
    }
    const kel::game::ProgressPlatform platform = platform_in(dir, files);
    ChronoSaveManager save(platform);
    fill_full_document(save.data);

    std::vector<double> ms;
    bool ok = true;
    int step = 0;
    for (auto _ : state) {
        // Changes the document before the clock starts, so consecutive saves differ: step 0 gives
        // 0.0, step 99 gives 0.99 and step 100 is back at 0.0.
        save.data["sfx_volume"] = (step++ % 100) / 100.0;  // a slider step
        auto t0 = std::chrono::steady_clock::now();
        // A failed save does not stop the loop; the flag stays false and the error is reported
        // once the loop is over.
        ok &= save.save_now();
        auto t1 = std::chrono::steady_clock::now();
        double s = std::chrono::duration<double>(t1 - t0).count();
        // The library expects seconds here, whereas the samples kept for the counters are in
        // milliseconds.
        state.SetIterationTime(s);
        ms.push_back(s * 1e3);
    }
    if (!ok) state.SkipWithError("save_now failed");
    std::sort(ms.begin(), ms.end());
    // Without samples, back() and size() - 1 would be invalid.
    if (!ms.empty()) {
        state.counters["median_ms"] = ms[ms.size() / 2];
        // With 500 samples this is index 495, the fifth slowest; the median above is index 250.
        state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
        state.counters["slowest_ms"] = ms.back();
    }
    state.counters["file_bytes"] = double(fs::file_size(save.save_path()));
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void BM_SaveNow(benchmark::State& state) { run(state, nullptr); }

void BM_SaveNowWithoutDiskSync(benchmark::State& state) {
    NoSyncFiles files;
    run(state, &files);
}

void BM_StartWithHugeRewardsBlock(benchmark::State& state) {
    const fs::path dir = make_dir();
    if (dir.empty()) {
        state.SkipWithError("cannot create the save directory");
        return;
    }
    const kel::game::ProgressPlatform platform = platform_in(dir);
    {
        // This manager lives only in the inner block, so the file is written and the manager gone
        // before the loop loads it afresh.
        ChronoSaveManager save(platform);
        fill_full_document(save.data);
        json& owned = save.data["rewards"]["owned"];
        // Names repeat after 50,000, so "item0" is added at i = 0 and again at i = 50000: the list
        // is long and also full of duplicates.
        for (int i = 0; i < 100000; ++i) owned.push_back("item" + std::to_string(i % 50000));
        if (!save.save_now()) state.SkipWithError("save_now failed");
    }
    using kel::game::Rewards;
    for (auto _ : state) {
        // Construction is inside the timed body, so each iteration pays for the load as well as
        // the queries.
        ChronoSaveManager save(platform);
        int sum = Rewards::dust(save) + int(Rewards::skin(save).price) + int(Rewards::trail(save).price);
        for (int level = 0; level < 50; ++level) sum += Rewards::has_one_burn(save, level);
        sum += Rewards::owns(save, "gold") + Rewards::daily_preview(save) + Rewards::medal_count(save);
        // Adding every answer into one sum and handing it over here keeps the compiler from
        // discarding the queries.
        benchmark::DoNotOptimize(sum);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

} // namespace

BENCHMARK(BM_StartWithHugeRewardsBlock)->Unit(benchmark::kMillisecond);
// UseManualTime makes the library use the times given to SetIterationTime, which leaves the slider
// step and the bookkeeping out. The fixed count gives the percentiles the same number of samples
// in each run.
BENCHMARK(BM_SaveNow)->UseManualTime()->Iterations(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveNowWithoutDiskSync)->UseManualTime()->Iterations(500)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
