// SectorDefs: the campaign's level catalogue, read once from the packaged data
// files, and the fixed tables around levels (stages, prizes, jewel goals, barks).
#pragma once

// Shared functions only, with a process-wide cache. The cache is filled on the
// first query that needs it (and retried while it holds no level) and never
// changes afterwards; every reader gets its own deep copy of a level. Where
// the files are found is the resource root of kel::Resources.

#include "game/flight/LevelDef.h"
#include "game/flight/SectorRun.h"

#include <glm/vec2.hpp>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kel::game {

/// One row of the prize table: held while the player's total stars >= `stars`.
struct Prize {
    int stars;               ///< total stars that unlock it
    std::string_view id;     ///< "heat1", "fuel1", ...
    std::string_view name;   ///< shown to the player
    std::string_view desc;   ///< one-line effect, shown to the player
};

class SectorDefs {
public:
    static constexpr std::string_view DATA_PATH = "data/levels.json";       ///< stages and levels
    static constexpr std::string_view TEXT_PATH = "data/level_text.json";   ///< names, barks, hints
    static constexpr std::string_view LENSES_PATH = "data/lenses.json";     ///< jewels and guide per level code
    static constexpr glm::dvec2 SIZE{1600.0, 700.0};                        ///< every playfield, world units
    static constexpr int PER_STAGE = 10;                                    ///< levels per stage

    static constexpr std::array<Prize, 6> PRIZES{{
        {10, "heat1", "HEAT SHIELD", "+3 s of core heat on every level"},
        {25, "fuel1", "BIGGER TANK", "+1 starting fuel"},
        {45, "zone1", "WIDE ORBIT", "Warm zones 12% wider"},
        {70, "heat2", "HEAT SHIELD II", "+3 s more core heat"},
        {100, "fuel2", "RESERVE TANK", "+1 more starting fuel"},
        {130, "zone2", "GRAVITY NET", "Warm zones 12% wider again"},
    }};

    /// The jewel goal of stage index 0 ... 4.
    static constexpr std::array<std::string_view, 5> JEWEL_GOALS{
        "BRING HOME A JEWEL", "BRING HOME ALL JEWELS", "ALL JEWELS + 2 STARS",
        "ALL JEWELS + 3 STARS", "ALL JEWELS + 3 STARS IN ONE BURN"};

    /// Remark for each failure cause text (SectorRun::CAUSE_*).
    static const std::map<std::string, Bark, std::less<>> FAIL_BARKS;
    /// Remark for a win of 3, 2 or 1 stars.
    static const std::map<int, Bark> WIN_BARKS;

    // ---- the catalogue (these four load the files when no level is loaded) ----
    static int count();
    /// Deep copy of level clamp(index, 0, count - 1); the empty record when there are none.
    static LevelDef get_sector(int index);
    static int stage_count();
    /// The stage's "name"; "" outside 0 ... stage_count - 1 or without a name.
    static std::string stage_name(int stage);

    // ---- numbering ----
    static int stage_of(int index) { return index / PER_STAGE; }
    static bool is_stage_end(int index) { return (index + 1) % PER_STAGE == 0; }
    /// "S-L" as shown to the player: index 0 is "1-1", index 49 is "5-10".
    static std::string level_label(int index);

    // ---- prizes and goals ----
    /// Every prize held at `total_stars`, in table order.
    static std::vector<Prize> prizes_for(int total_stars);
    /// The first prize not yet held; nullopt when all are.
    static std::optional<Prize> next_prize(int total_stars);
    /// Applies the held prizes to `level` in place (heat, fuel up to FUEL_MAX, star zones).
    static LevelDef& apply_prizes(LevelDef& level, int total_stars);
    static bool meets_jewel_goal(int stage, int taken, int available, int stars, int burns);

    /// The remark for a failure cause; nullptr for a text that is not a cause.
    static const Bark* fail_bark(std::string_view cause);
    /// The remark for a win of `stars` (1 ... 3); nullptr otherwise.
    static const Bark* win_bark(int stars);

    /// The intro film's fixed demo level (a fresh record on every call).
    static LevelDef intro_demo_def();

    /// Drops the cache so the next query reads the files again (tests, a new resource root).
    static void _reset();
};

} // namespace kel::game
