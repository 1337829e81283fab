#include "engine/platform/StartupProfile.h"

#include "engine/core/Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace kel {

namespace {

using clock = std::chrono::steady_clock;

struct Mark {
    const char* what;
    clock::time_point at;
};

struct Record {
    clock::time_point main = clock::now();  // the first mark (run_game marks right away)
    std::vector<Mark> marks;
    bool on = false, done = false;
};

Record& record() {
    static Record r;
    return r;
}

// How long before now the process began, ms; < 0 where the system does not say (no /proc).
// /proc gives the start in clock ticks since boot (10 ms on most systems): good enough to
// show what the loader and the libraries' own start cost before main.
double process_age_ms() {
#if defined(CLOCK_BOOTTIME)
    std::ifstream in("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t paren = text.rfind(')');
    if (paren == std::string::npos) return -1.0;
    std::istringstream rest(text.substr(paren + 2));
    std::string field;
    // Fields after the name start at 3 (state); the start time is field 22.
    for (int i = 3; i < 22; ++i) rest >> field;
    unsigned long long start_ticks = 0;
    if (!(rest >> start_ticks)) return -1.0;
    const long hz = sysconf(_SC_CLK_TCK);
    timespec now{};
    if (hz <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1.0;
    const double now_ms = double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
    return now_ms - double(start_ticks) * 1e3 / double(hz);
#else
    return -1.0;
#endif
}

double ms(clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

} // namespace

void StartupProfile::begin() { record().main = clock::now(); }

void StartupProfile::enable(bool on) { record().on = on; }
bool StartupProfile::enabled() { return record().on; }

void StartupProfile::mark(const char* what) {
    Record& r = record();
    if (r.done) return;
    r.marks.push_back({what, clock::now()});
}

std::string StartupProfile::line() {
    Record& r = record();
    const clock::time_point now = clock::now();
    const double age = process_age_ms();  // process start → now
    const double before_main = age >= 0.0 ? age - ms(now - r.main) : -1.0;
    std::string out = "Start-up:";
    char buf[96];
    if (before_main >= 0.0) {
        std::snprintf(buf, sizeof buf, " process to main ~%.0f ms |", before_main);
        out += buf;
    }
    clock::time_point last = r.main;
    for (const Mark& m : r.marks) {
        std::snprintf(buf, sizeof buf, " %s +%.1f", m.what, ms(m.at - last));
        out += buf;
        last = m.at;
    }
    const clock::time_point end = r.marks.empty() ? now : r.marks.back().at;
    std::snprintf(buf, sizeof buf, " | main to first frame %.1f ms", ms(end - r.main));
    out += buf;
    if (before_main >= 0.0) {
        std::snprintf(buf, sizeof buf, ", from process start ~%.0f ms", before_main + ms(end - r.main));
        out += buf;
    }
    // The same clock as CLOCK_MONOTONIC: a launcher that noted the time it started the
    // program gets the whole span to the frame exactly.
    std::snprintf(buf, sizeof buf, " (frame at monotonic %.6f s)",
                  std::chrono::duration<double>(end.time_since_epoch()).count());
    out += buf;
    return out;
}

void StartupProfile::frame_shown() {
    Record& r = record();
    if (r.done) return;
    mark("first frame");
    r.done = true;
    if (r.on) log_print(line());
}

} // namespace kel
