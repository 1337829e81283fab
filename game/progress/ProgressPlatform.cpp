/*
 * Calendar helpers for the save store: the local date, the day before a date, and its text form.
 */
#include "game/progress/ProgressPlatform.h"

#include "engine/core/Log.h"

#include <ctime>

namespace kel::game {

namespace {

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
    static const int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : DAYS[(m - 1) % 12];
}

} // namespace

std::string format_date(const CalendarDate& date) {
    return kel::format("%04d-%02d-%02d", date.year, date.month, date.day);
}

// Borrows from the month, then the year: 2024-03-01 gives 2024-02-29, and 2024-01-01 gives
// 2023-12-31.
CalendarDate previous_day(const CalendarDate& date) {
    CalendarDate d = date;
    if (d.day > 1) {
        --d.day;
    } else if (d.month > 1) {
        --d.month;
        d.day = days_in_month(d.year, d.month);
    } else {
        --d.year;
        d.month = 12;
        d.day = 31;
    }
    return d;
}

CalendarDate system_local_date() {
    std::time_t now = std::time(nullptr);
    std::tm local {};
    if (!localtime_r(&now, &local)) return {};
    // The C library counts years from 1900 and months from 0. When the conversion fails, the
    // default date 1970-01-01 is returned.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

} // namespace kel::game
