// levelcheck: validates and flies the shipped campaign; exits 1 on any problem.
//
//   levelcheck [--resources=DIR] [--markdown] [--level=N]... [--verbose] [--jobs=N]
//
// --resources  folder holding data/ (default: the current folder)
// --markdown   print the page for docs/levels.md instead of the plain table
// --level      check only these level indices (0-based); skips the cross-level checks
// --verbose    add the explorer's notes per level: suggested thresholds and guide
// --jobs       worker threads (default: the CPUs this process may run on)

#include "tools/levelcheck/LevelCheck.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "game/flight/SectorDefs.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <sched.h>

namespace {

using namespace kel::levelcheck;
using kel::game::SectorDefs;

int cpus_available() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

bool parse_int(const std::string& text, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 0 || v > 100000) return false;
    out = int(v);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string root = ".";
    bool markdown = false;
    AnalyseOptions opts;
    int jobs = cpus_available();
    std::vector<int> only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        int n = 0;
        if (a.rfind("--resources=", 0) == 0) root = a.substr(12);
        else if (a == "--markdown") markdown = true;
        else if (a == "--verbose") opts.verbose = true;
        else if (a.rfind("--jobs=", 0) == 0 && parse_int(a.substr(7), n) && n > 0) jobs = n;
        else if (a.rfind("--level=", 0) == 0 && parse_int(a.substr(8), n)) only.push_back(n);
        else {
            std::fprintf(stderr, "levelcheck: unknown argument %s\n"
                                 "usage: levelcheck [--resources=DIR] [--markdown] [--level=N]... [--verbose] [--jobs=N]\n",
                         a.c_str());
            return 2;
        }
    }
    const auto t0 = std::chrono::steady_clock::now();
    kel::Resources::set_root(root);

    RawFiles raw = read_files();
    std::vector<Problem> file_problems = validate_files(raw);

    // The catalogue as the game loads it; whatever it complains about is a fault too.
    int count = 0, loaded = 0;
    {
        kel::LogCapture capture(false);
        count = SectorDefs::count();
        for (const auto& line : capture.lines()) file_problems.push_back({-1, "SectorDefs", line.text});
    }
    // A level the game cannot read keeps its place with a stand-in flight.
    for (int i = 0; i < count; ++i) loaded += SectorDefs::get_sector(i).stand_in ? 0 : 1;
    const int raw_count = raw.levels && raw.levels->is_object() && raw.levels->contains("levels") &&
                                  (*raw.levels)["levels"].is_array()
                              ? int((*raw.levels)["levels"].size()) : 0;
    CampaignInfo campaign;
    for (int s = 0; s < SectorDefs::stage_count(); ++s) campaign.stages.push_back({SectorDefs::stage_name(s)});
    if (raw_count > 0)
        for (const auto& lv : (*raw.levels)["levels"])
            campaign.codes.push_back(lv.is_object() && lv.contains("code") && lv["code"].is_string()
                                         ? lv["code"].get<std::string>() : std::string());

    std::vector<LevelReport> reports;
    if (loaded != raw_count) {
        file_problems.push_back({-1, "levels", kel::format("the game loads %d of the %d levels; fix the errors above first",
                                                           loaded, raw_count)});
    } else {
        std::vector<int> todo;
        for (int i = 0; i < count; ++i)
            if (only.empty() || std::find(only.begin(), only.end(), i) != only.end()) todo.push_back(i);
        std::vector<LevelDef> levels;
        for (int i : todo) levels.push_back(SectorDefs::get_sector(i));
        reports.resize(todo.size());

        // Levels are independent; workers take the next one until none is left.
        std::atomic<size_t> next{0};
        auto worker = [&]() {
            for (size_t k; (k = next.fetch_add(1)) < todo.size();) reports[k] = analyse_level(todo[k], levels[k], opts);
        };
        std::vector<std::thread> pool;
        for (int j = 1; j < std::min<int>(jobs, int(todo.size())); ++j) pool.emplace_back(worker);
        worker();
        for (std::thread& t : pool) t.join();

        // File faults that belong to a level are shown with that level.
        std::vector<Problem> campaign_wide;
        for (Problem& p : file_problems) {
            auto it = std::find_if(reports.begin(), reports.end(), [&](const LevelReport& r) { return r.index == p.level; });
            if (it != reports.end()) it->problems.insert(it->problems.begin(), p);
            else if (p.level < 0 || only.empty()) campaign_wide.push_back(p);
        }
        file_problems = std::move(campaign_wide);
        if (only.empty()) check_campaign(reports);
    }

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    campaign.problems = file_problems;
    const std::string out = markdown ? markdown_report(reports, campaign) : text_report(reports, campaign, seconds);
    std::fwrite(out.data(), 1, out.size(), stdout);

    bool ok = file_problems.empty();
    for (const LevelReport& r : reports) ok = ok && r.ok();
    return ok ? 0 : 1;
}
