/*
 * Turns an escape's measurements into a score from 0 to 100, then a letter. Each part that took
 * place adds a clamped, rounded entry, and the score is their plain average, so skipped parts cost
 * nothing. Letters are compared through order, where 0 marks an unknown rank.
 */
#include "game/overworld/finale/EscapeRank.h"

#include <algorithm>
#include <cmath>

namespace kel::game {

namespace {

int clamp_score(double v) { return int(std::lround(std::clamp(v, 0.0, 100.0))); }

} // namespace

int EscapeRank::score(const EscapeMeasures& m) {
    int sum = 0, stages = 0;
    auto add = [&](double v) {
        sum += clamp_score(v);
        ++stages;
    };
    // This part adds two entries, so it weighs double: a latched dive with half the venting gives
    // 100 and 50.
    if (m.supernova) {
        add(m.dive_latched ? 100.0 : 0.0);
        add(100.0 * m.vented_seconds / VENT_FULL_SECONDS);
    }
    if (m.weaved) add(100.0 - double(HIT_COST * m.debris_hits));
    if (m.braked) {
        // Popped in good time scores full; later, less; never popped, nothing.
        const double late = std::max(0.0, m.brake_seconds - BRAKE_FULL_SECONDS) / BRAKE_FULL_SECONDS;
        // At twice BRAKE_FULL_SECONDS late is 1 and the entry 50; from three times on it is 0.
        add(m.clutch_popped ? 100.0 - 50.0 * late : 0.0);
    }
    // The test also guards the division below it.
    if (m.park_seconds > 0.0) add(100.0 * m.park_held_seconds / m.park_seconds);
    return stages ? int(std::lround(double(sum) / double(stages))) : 0;
}

std::string EscapeRank::rank_for_score(int s) {
    if (s >= S_FROM) return "S";
    if (s >= A_FROM) return "A";
    if (s >= B_FROM) return "B";
    return "C";
}

std::string EscapeRank::rank(const EscapeMeasures& m) { return rank_for_score(score(m)); }

int EscapeRank::order(const std::string& r) {
    if (r == "S") return 4;
    if (r == "A") return 3;
    if (r == "B") return 2;
    if (r == "C") return 1;
    return 0;
}

// Ties return a, and a known rank beats an unknown one.
std::string EscapeRank::better(const std::string& a, const std::string& b) {
    if (order(a) == 0 && order(b) == 0) return "";
    return order(a) >= order(b) ? a : b;
}

std::string EscapeRank::victory_line(const std::string& r) {
    return "ORBIT LOCKED \u2014 " + (order(r) ? r : std::string("C")) + "-RANK PARKING!";
}

} // namespace kel::game
