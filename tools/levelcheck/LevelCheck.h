// levelcheck: proves that the shipped campaign plays as designed. It validates
// the three level files, flies every level's reference route and searches its burn space.
#pragma once

// Index
//   Problems    - one fault found, with the level index and the key it concerns
//   Validation  - the raw files against their formats (validate_files)
//   Flights     - burn plans flown through SectorRun exactly as the game flies them
//   Analysis    - per-level checks and the burn-space search (analyse_level)
//   Campaign    - checks across levels: difficulty curve, stage starts (check_campaign)
//   Report      - the text table and the Markdown page
//
// Every flight goes through the game's own SectorRun (setup, start, try_burn,
// step), so what the checker proves is what a player can fly. The search is a
// fixed grid plus local refinement; nothing is random, so two runs print the
// same table whatever the number of worker threads.

#include "game/flight/LevelDef.h"
#include "game/flight/SectorRun.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kel::levelcheck {

using game::LevelDef;
using game::SectorRun;

// ---- Problems -------------------------------------------------------------------

/// One fault. `level` is the 0-based level index, or -1 for a file-wide fault.
struct Problem {
    int level = -1;
    std::string key;    ///< the JSON key or check concerned ("bodies[2].zone", "route", ...)
    std::string what;   ///< what is wrong, in a few words
};

// ---- Validation -----------------------------------------------------------------

/// The three campaign files as read from the resource root; a file that is
/// missing or does not parse is nullopt (and reported by validate_files).
struct RawFiles {
    std::optional<nlohmann::json> levels;
    std::optional<nlohmann::json> text;
    std::optional<nlohmann::json> lenses;
    std::vector<Problem> read_problems;   ///< missing or unparsable files
};

/// Reads data/levels.json, data/level_text.json and data/lenses.json.
RawFiles read_files();

/// Checks the raw files against their formats: required keys and types, every
/// body's kind and fields, codes unique and present in the jewel file, four
/// texts per row, plus the campaign's own rules (counts, speakers, one goal star).
std::vector<Problem> validate_files(const RawFiles& files);

// ---- Flights --------------------------------------------------------------------

/// One burn of a plan: made at the first step boundary with run time >= `t`.
struct Burn {
    double t = 0.0;      ///< run time of the burn, seconds
    double angle = 0.0;  ///< direction, degrees (0 = +x, 90 = down the screen)
    double mag = 0.0;    ///< size as a fraction of SectorRun::DV_MAX
};

/// Up to two burns, in time order. No burns = a pure coast.
struct Plan {
    Burn burns[2];
    int n = 0;

    static Plan one(double t, double angle, double mag) { return Plan{{{t, angle, mag}, {}}, 1}; }
    static Plan two(Burn a, Burn b) { return Plan{{a, b}, 2}; }
    std::string text() const;   ///< "12.0° 80% @0.0s" (and "+ ..." for a second burn)
};

/// How a flight ended.
struct Flight {
    SectorRun::Status status = SectorRun::Status::READY;
    std::string_view cause;   ///< SectorRun's fail cause
    double heat = 0.0;        ///< heat left at the end, seconds
    int stars = 0;            ///< 0 unless won
    int gems = 0;             ///< jewel bit mask
    int burns = 0;            ///< burns actually made
    double t = 0.0;           ///< seconds flown
    double outside = 0.0;     ///< farthest the planet went beyond the visible field, world units

    bool won() const { return status == SectorRun::Status::WON; }
};

/// Time limit of every checker flight, as the play screen's route probe uses.
inline constexpr double FLIGHT_LIMIT = 60.0;

/// Flies a plan on a fresh attempt at `level`. Training levels keep their heat
/// full after every step, as the play screen does.
Flight fly(const LevelDef& level, const Plan& plan);

// ---- Analysis -------------------------------------------------------------------

/// Tolerances of a "clean line": a flight counts as clean when every burn may
/// be off by this much (one quantity at a time, both ways) and the result holds.
inline constexpr double AIM_TOL_DEG = 1.0;   ///< burn direction, degrees
inline constexpr double MAG_TOL = 0.03;      ///< burn size, fraction of DV_MAX (about 7 px of drag)
inline constexpr double TIME_TOL = 0.1;      ///< time of a burn made in flight, seconds

/// How far the reference route and the guide's flight may stray beyond the
/// visible field into the void margin (which the window may not show).
inline constexpr double OFF_FIELD_MAX = 40.0;  ///< world units

/// The one-burn grid, the difficulty measure: every direction, burn sizes from
/// a nudge to a full pull, burned at the start or after a short coast.
inline constexpr double GRID_ANGLE_STEP = 2.0;   ///< degrees between sampled directions
inline constexpr double GRID_MAGS[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0};
inline constexpr double GRID_TIMES[] = {0.0, 0.75, 1.5, 3.0, 5.0};   ///< burn times, seconds

/// What the checker learnt about one level.
struct LevelReport {
    int index = 0;
    std::string label;       ///< "1-1"
    std::string code;
    std::string name;
    bool tutorial = false;
    int fuel = 0;
    double heat = 0.0;
    double star3 = 0.0;
    double star2 = 0.0;
    int jewels = 0;          ///< jewels in the level

    Flight route;            ///< the reference route, flown as the bonus-orb probe flies it
    Flight pull;             ///< full burn at the start along "lens_pull" (non-training levels)
    bool pull_clean = false; ///< the pull also wins AIM_TOL_DEG either side

    long samples = 0;        ///< one-burn grid flights (the difficulty measure)
    long wins = 0;           ///< of those, the winning ones
    double difficulty = 0.0; ///< log2(samples / wins): each point halves the winning share
    long two_burn_samples = 0;
    long two_burn_wins = 0;

    double best_heat = -1.0;     ///< most heat left by any winning flight found (-1: none)
    Plan best_plan;
    double median_heat = 0.0;    ///< median heat left of the winning grid flights
    double three_share = 0.0;    ///< share of winning grid flights that earn 3 stars

    bool three_clean = false;    ///< 3 stars reachable on a clean line
    Plan three_plan;
    double clean_heat = -1.0;    ///< heat the clean 3-star line keeps even when flown sloppily

    int jewels_home = 0;         ///< bit mask: jewels brought home by some winning flight
    bool goal = false;           ///< the stage's jewel goal can be met
    Plan goal_plan;
    Flight goal_flight;

    std::vector<Problem> problems;
    std::vector<std::string> notes;   ///< explorer output (--verbose)

    bool ok() const { return problems.empty(); }
};

struct AnalyseOptions {
    bool verbose = false;   ///< also work out suggestions (thresholds, pull) for the designer
};

/// Every per-level check and the burn-space search for level `index`.
LevelReport analyse_level(int index, const LevelDef& level, const AnalyseOptions& opts);

// ---- Campaign -------------------------------------------------------------------

/// Checks across levels (difficulty rising within each stage and dipping at
/// each stage start); appends problems to the reports of the levels concerned.
void check_campaign(std::vector<LevelReport>& reports);

// ---- Report ---------------------------------------------------------------------

struct StageInfo {
    std::string name;
};

/// What a report needs besides the level reports: stage names, faults that
/// belong to no analysed level, and every level's code as the file gives it
/// (so a fault is named by its code even when the level could not be loaded).
struct CampaignInfo {
    std::vector<StageInfo> stages;
    std::vector<Problem> problems;
    std::vector<std::string> codes;
};

/// The level table, the stage summary and every problem, as plain text.
std::string text_report(const std::vector<LevelReport>& reports, const CampaignInfo& campaign, double seconds);
/// The same as a Markdown page for docs/levels.md.
std::string markdown_report(const std::vector<LevelReport>& reports, const CampaignInfo& campaign);

} // namespace kel::levelcheck
