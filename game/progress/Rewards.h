// The stardust economy: what a campaign win pays, streaks, daily warmth,
// medals and the cosmetics shop. Stateless operations over the save store.
#pragma once

#include "game/progress/ChronoSaveManager.h"

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kel::game {

/// A planet skin: the planet shader's parameters and its shop entry.
struct Skin {
    const char* id;
    const char* name;
    int price;           ///< stardust
    double seed;         ///< noise seed of the planet shader
    glm::vec3 ocean_deep, ocean_shallow, land_low, land_high, atmo_tint;  ///< RGB 0..1
};

/// A trail: the broad glow ("wide") and the thin bright centre ("core").
struct Trail {
    const char* id;
    const char* name;
    int price;  ///< stardust
    glm::vec3 wide, core;  ///< RGB 0..1; "prism" cycles instead, see trail_colors
};

struct Medal {
    const char* id;
    const char* name;
    const char* desc;
    const char* stat;  ///< stat_value name
    int goal;
    int pay;           ///< stardust paid once when earned
};

/// One itemised reason of a payout.
struct PayLine {
    std::string label;
    int amount = 0;
    std::string color;  ///< "amber", "green", "ice" or "gold"

    bool operator==(const PayLine&) const = default;
};

/// What on_win paid and why.
struct WinPayout {
    std::vector<PayLine> lines;  ///< in paying order
    double mult = 1.0;           ///< streak multiplier applied to base
    int streak = 0;              ///< the win streak after this win
    int total = 0;               ///< everything paid: base x mult, daily warmth, medals
    int base = 0;                ///< sum of the lines before the multiplier and daily warmth
    std::vector<Medal> medals;   ///< medals earned by this win
    bool one_burn_new = false;   ///< this win earned the level's one-burn badge
    int daily_day = 0;           ///< day of daily warmth paid, 0 when none
};

/// Where apply_skin writes: a material's named shader parameters. The app
/// adapts the renderer's planet material to it.
class ShaderParameterSink {
public:
    virtual ~ShaderParameterSink() = default;
    virtual void set_shader_parameter(std::string_view name, float value) = 0;
    virtual void set_shader_parameter(std::string_view name, const glm::vec3& value) = 0;
};

/// Every operation takes the save store that holds the rewards block. The
/// block is repaired on every read (state), and changes are saved at once.
class Rewards {
public:
    static constexpr int PAY_FIRST_CLEAR = 25;
    static constexpr int PAY_CLEAR = 10;
    static constexpr int PAY_PER_STAR = 5;
    static constexpr int PAY_NEW_STAR = 10;
    static constexpr int PAY_ONE_BURN_NEW = 30;
    static constexpr int PAY_ONE_BURN = 15;
    static constexpr int PAY_FIRST_TRY = 10;
    static constexpr int PAY_JEWEL_BADGE = 30;
    static constexpr int PAY_JEWEL = 15;
    static constexpr int PAY_CHAIN = 25;
    static constexpr int PAY_ORB = 10;
    static constexpr int PAY_FINALE = 60;
    static constexpr int PAY_DAILY = 50;
    static constexpr int PAY_DAILY_STEP = 10;
    static constexpr int PAY_DAILY_MAX = 100;
    static constexpr int STREAK_X15 = 3;
    static constexpr int STREAK_X2 = 6;

    /// In checking and listing order.
    static const std::array<Medal, 15> MEDALS;
    /// In shop order; the first is owned from the start and the fallback.
    static const std::array<Skin, 7> SKINS;
    static const std::array<Trail, 6> TRAILS;

    /// The cleaned rewards block; it is the object held in `save.data`, so a
    /// caller that changes it must call save.save_now(). Repairs the block
    /// only where it needs it (the save store cleans it on load and every
    /// change here keeps it clean), so references into it stay valid.
    static nlohmann::json& state(ChronoSaveManager& save);
    /// A stored block (any JSON value) rebuilt by the cleaning rule, in time
    /// linear in its size.
    static nlohmann::json clean(const nlohmann::json& stored);

    // The read-only queries below read the block as the cleaning rule would
    // have it, without changing it.
    static int dust(const ChronoSaveManager& save);
    static bool has_one_burn(const ChronoSaveManager& save, int level);
    static int one_burn_count(const ChronoSaveManager& save);
    static int cleared_count(const ChronoSaveManager& save);
    static int stat_value(const ChronoSaveManager& save, std::string_view stat);
    static double streak_mult(int n);
    /// The current win streak (run-time only).
    static int streak(const ChronoSaveManager& save) { return save.win_streak; }

    static std::string today(const ChronoSaveManager& save);
    static std::string yesterday(const ChronoSaveManager& save);
    static bool daily_ready(const ChronoSaveManager& save);
    static int daily_preview(const ChronoSaveManager& save);

    static void on_fail(ChronoSaveManager& save);
    /// Pays a campaign win of level index `level` and saves.
    static WinPayout on_win(ChronoSaveManager& save, int level, int stars, int prev_best, int burns, bool first_try,
                            bool orb, int jewels = 0, int available = 0);
    /// Grants (and pays into the balance) every medal whose goal is now met.
    /// Does not save.
    static std::vector<Medal> check_medals(ChronoSaveManager& save);
    static int medal_count(const ChronoSaveManager& save);

    static bool owns(const ChronoSaveManager& save, std::string_view id);
    static bool buy(ChronoSaveManager& save, std::string_view id, int price);
    /// kind "skin" or "trail"; ignored unless `id` is owned.
    static void equip(ChronoSaveManager& save, std::string_view kind, std::string_view id);
    static const Skin& skin(const ChronoSaveManager& save);
    static const Trail& trail(const ChronoSaveManager& save);
    /// Sets "seed" and the five colours of `skin` on the planet material;
    /// nothing when `material` is null.
    static void apply_skin(ShaderParameterSink* material, const Skin& skin);
    static void apply_skin(const ChronoSaveManager& save, ShaderParameterSink* material);
    /// [wide, core] at place f along the path (0 oldest .. 1 at the planet)
    /// and `time` seconds of the screen's clock.
    static std::array<glm::vec3, 2> trail_colors(const Trail& trail, double f, double time);

    static bool seen_story(const ChronoSaveManager& save, int chapter);
    static void mark_story(ChronoSaveManager& save, int chapter);
};

} // namespace kel::game
