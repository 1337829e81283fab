// Reading a save file as it grows: start-up must stay linear in the file's size, however a
// hostile or damaged file is shaped. Each benchmark runs at 10^4, 10^5 and 10^6 entries
// and reports its fitted complexity (it should read O(N)).
// BM_LoadEmptyObjectsInUnknownKey: N empty objects in an array under a key the game
//   drops ({"version":3,"junk":[{},{},...]}), the shape that once took 20 s at 400,000.
// BM_LoadBoardRows: N high-score rows ("high_scores", all but ten dropped). At 10^6 rows
//   the file is past the 16 MB limit and is refused without being read.
// BM_LoadOversizedFile: a 50 MB file, refused.
//
// The save directory is a fresh folder under $KEL_BENCH_DIR (default: the system
// temporary directory).
#include "engine/core/Log.h"
#include "game/progress/ChronoSaveManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using kel::game::ChronoSaveManager;
namespace fs = std::filesystem;

fs::path make_dir() {
    const char* base = std::getenv("KEL_BENCH_DIR");
    std::string tmpl = ((base ? fs::path(base) : fs::temp_directory_path()) / "kel_bench_load_XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl;
}

void load_loop(benchmark::State& state, const std::string& text) {
    const fs::path dir = make_dir();
    if (dir.empty()) {
        state.SkipWithError("cannot create the save directory");
        return;
    }
    std::ofstream(dir / ChronoSaveManager::SAVE_FILE, std::ios::binary) << text;
    kel::game::ProgressPlatform platform;
    platform.data_dir = dir;
    platform.level_count = [] { return 50; };
    kel::LogCapture quiet(false);  // the refusal's warning, once per iteration
    for (auto _ : state) {
        ChronoSaveManager save(platform);
        benchmark::DoNotOptimize(save.data);
    }
    state.SetComplexityN(state.range(0));
    state.counters["file_MB"] = double(text.size()) / 1e6;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void BM_LoadEmptyObjectsInUnknownKey(benchmark::State& state) {
    std::string text = "{\"version\":3,\"junk\":[";
    for (int64_t i = 0; i < state.range(0); ++i) text += i ? ",{}" : "{}";
    text += "]}";
    load_loop(state, text);
}

void BM_LoadBoardRows(benchmark::State& state) {
    std::string text = "{\"version\":3,\"high_scores\":[";
    for (int64_t i = 0; i < state.range(0); ++i) {
        if (i) text += ',';
        text += "{\"tag\":\"ABC\",\"points\":" + std::to_string(1 + i % 10000) + ",\"level\":1,\"avatar\":0}";
    }
    text += "]}";
    load_loop(state, text);
}

void BM_LoadOversizedFile(benchmark::State& state) {
    std::string text = "{\"version\":3,\"junk\":\"";
    text.append(size_t(state.range(0)) << 20, 'x');
    text += "\"}";
    load_loop(state, text);
}

} // namespace

BENCHMARK(BM_LoadEmptyObjectsInUnknownKey)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBoardRows)->RangeMultiplier(10)->Range(10'000, 1'000'000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOversizedFile)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
