/*
 * Reads the system's monotonic and wall clocks and turns Unix seconds into local calendar fields.
 */
#include "engine/platform/Os.h"

#include <chrono>
#include <ctime>

namespace kel {

std::uint64_t Os::ticks_msec() {
    // Set on the first call, so that call gives about 0 and later ones count from it.
    static const auto start = std::chrono::steady_clock::now();
    return std::uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

std::int64_t Os::unix_time() { return std::int64_t(std::time(nullptr)); }

LocalDateTime Os::local_at(std::int64_t unix_seconds) {
    std::time_t t = std::time_t(unix_seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    LocalDateTime d;
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    d.weekday = tm.tm_wday;
    d.dst = tm.tm_isdst > 0;
    return d;
}

LocalDateTime Os::local_now() { return local_at(unix_time()); }

} // namespace kel
