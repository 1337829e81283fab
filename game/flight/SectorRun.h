// SectorRun: one attempt at one campaign level, without drawing or input:
// the fixed 60 Hz flight step, pick-ups, win and failure tests, stars, forecasts.
#pragma once

// Time: the owner calls `step` once per SIM_DT of flight; the run has no clock
// of its own beyond `t`. A forecast (`preview`) flies a throw-away copy of the
// attempt through the very same step code, so what the player is shown is what
// the flight will do, bit for bit. The copy shares the run's wells and record
// (a zone orb it takes grows a factor of its own, not the record) and keeps no
// trail, so a forecast made into a kept result never allocates. Throw-away flights also skip
// the contact tests while the planet is provably out of reach of everything;
// the run's own `step` always tests in full, so a record changed between steps
// is always seen.
//
// The run owns its record (`def`): the play screen draws from `run.def`, where
// a zone orb's growth shows. Bodies become wells at `setup`; change a level by
// setting it up again.

#include "game/flight/LevelDef.h"
#include "game/flight/OrbitalSim.h"

#include <glm/vec2.hpp>

#include <string_view>
#include <vector>

namespace kel::game {

/// A bonus orb of one attempt. A default-made orb (type NONE) is "no orb".
struct BonusOrb {
    enum class Type { NONE, HEAT, FUEL, ZONE };
    glm::dvec2 pos{0.0};     ///< centre, world units
    Type type = Type::NONE;  ///< NONE = the attempt has no orb
    bool taken = false;      ///< set once the planet touched it

    bool empty() const { return type == Type::NONE; }
};
/// "heat", "fuel", "zone"; "" for NONE.
std::string_view bonus_type_text(BonusOrb::Type type);

/// Result of a position test and of a forecast's end.
enum class Outcome { OPEN, GOAL, CRASH };
/// "open", "goal", "crash".
std::string_view outcome_text(Outcome outcome);

/// What `check_position` found: kind, and a cause text when it is CRASH.
struct PositionCheck {
    Outcome kind = Outcome::OPEN;
    std::string_view cause;  ///< one of SectorRun::CAUSE_*, or "" unless CRASH
};

/// What `preview` foresees.
struct Forecast {
    std::vector<glm::dvec2> points;   ///< now, then every 4th step (1/15 s apart), then the end
    Outcome end = Outcome::OPEN;      ///< GOAL if the copy won, CRASH if it failed (freezing too)
    std::string_view cause;           ///< the copy's fail cause ("" unless CRASH)
    double eta = 0.0;                 ///< seconds from now to the forecast's end
    int stars = 0;                    ///< stars of the foreseen win (0 unless GOAL)
    int fuel = 0;                     ///< fuel left at the end
    int gems = 0;                     ///< jewel bit mask at the end
    glm::dvec2 velocity{0.0};         ///< velocity at the end, units / s
};

class SectorRun {
public:
    static constexpr double SIM_DT = 1.0 / 60.0;      ///< one step, seconds
    static constexpr double PLANET_R = 14.0;          ///< planet collision radius, world units
    static constexpr double HEAT_DRAIN = 1.0;         ///< heat lost per second of flight
    static constexpr double EMBER_HEAT = 4.0;         ///< heat gained per second inside one ember's ring
    static constexpr double DV_MAX = 95.0;            ///< largest burn, units / s
    static constexpr int FUEL_MAX = 5;                ///< most burns the planet holds
    static constexpr double POD_R = 18.0;             ///< fuel pod radius, world units
    static constexpr double BONUS_R = 30.0;           ///< bonus orb radius, world units
    static constexpr double GEM_R = 22.0;             ///< jewel radius, world units
    static constexpr double BOUNDS_MARGIN = 140.0;    ///< void starts this far outside the playfield, world units
    static constexpr double ZONE_GROWTH = 1.25;       ///< a zone orb scales every warm zone by this
    static constexpr int MAX_LENSES = 31;             ///< jewels a run can track in `gems`; later ones are inert

    static constexpr std::string_view CAUSE_FROZE = "THE CORE FROZE SOLID";
    static constexpr std::string_view CAUSE_BLACK_HOLE = "SWALLOWED BY A BLACK HOLE";
    static constexpr std::string_view CAUSE_CRASH = "CRASHED INTO A GAS GIANT";
    static constexpr std::string_view CAUSE_ASTEROID = "HIT AN ASTEROID";
    static constexpr std::string_view CAUSE_VOID = "LOST TO THE VOID";
    static constexpr std::string_view CAUSE_BURNED = "FLEW INTO A STAR";   ///< embers

    /// Numbered 0 ... 3 in this order (log lines print the number).
    enum class Status { READY, RUNNING, WON, FAILED };

    /// A flight of a level's reference route (`fly_route`).
    struct RouteFlight {
        std::vector<glm::dvec2> kept;     ///< the position after every `keep_every`-th step
        Status status = Status::READY;    ///< when the flight stopped
        std::string_view fail_cause;      ///< as the run had it
        double t = 0.0;                   ///< seconds flown
        int stars = 0;                    ///< stars if it won
        bool burned = false;              ///< the route's burn was made
    };

    /// Closed-form capture path of a planet that reached a warm zone into a
    /// circular orbit: critically damped radius, angular speed blended in.
    struct Insertion {
        glm::dvec2 center{0.0};     ///< the star's position
        double radius = 0.0;        ///< final orbit radius, world units
        double omega = 0.0;         ///< signed angular speed of the final orbit, rad / s
        double entry_angle = 0.0;   ///< radians
        double entry_omega = 0.0;   ///< signed angular speed at entry, rad / s
        double gap = 0.0;           ///< entry distance minus `radius` (negative when inside it)
        double radial_speed = 0.0;  ///< speed away from the star at entry, units / s
        double damping = 0.0;       ///< per second

        Insertion() = default;
        /// From the star body, the planet's state at the win, and its drawn radius (21.0 on screen).
        Insertion(const Body& star, glm::dvec2 entry_pos, glm::dvec2 entry_vel, double planet_radius);
        /// Planet position `s` seconds after the win.
        glm::dvec2 position_at(double s) const;
    };

    // ---- the attempt (fields in the game's order) ----
    LevelDef def;                            ///< the level being flown; owned, so draw zones etc. from here
    std::vector<OrbitalSim::Well> wells;     ///< one well per body, in body order
    glm::dvec2 pos{0.0};                     ///< planet position, world units
    glm::dvec2 vel{0.0};                     ///< planet velocity, units / s
    double heat = 0.0;                       ///< core heat left, seconds
    double heat_max = 0.0;                   ///< ceiling of `heat`: start heat plus heat orbs
    int fuel = 0;                            ///< burns left
    double t = 0.0;                          ///< seconds flown
    Status status = Status::READY;
    std::string_view fail_cause;             ///< a CAUSE_* text, or ""
    std::vector<bool> pods_taken;            ///< one per pod of the level
    int burns = 0;                           ///< burns made
    int gems = 0;                            ///< bit i set = jewel i of def.lenses taken
    std::vector<glm::dvec2> trail;           ///< the start, then every second step's position
    int _step_count = 0;                     ///< steps made

    /// The level's jewels (the run reads them from its record).
    const std::vector<Lens>& lenses() const { return def.lenses; }

    /// Fresh attempt at `level` (taken by value: pass a copy, or move one in).
    void setup(LevelDef level);
    /// READY becomes RUNNING; otherwise nothing.
    void start();
    /// `dv` shortened to length DV_MAX if longer.
    static glm::dvec2 clamp_dv(glm::dvec2 dv);
    /// "" on success; "NOT RUNNING" or "NO FUEL" and no change otherwise.
    std::string_view try_burn(glm::dvec2 dv);
    /// One SIM_DT step while RUNNING; nothing otherwise.
    void step();
    /// Goal, crash (with cause) or open for `p` in `level`; first match wins.
    static PositionCheck check_position(const LevelDef& level, glm::dvec2 p);
    /// Takes `orb` when the planet touches it; whatever the status.
    bool collect_bonus(BonusOrb& orb);
    /// Flies a copy `horizon` seconds ahead with burn `dv` (zero = coast);
    /// this run and `orb` are left untouched.
    Forecast preview(glm::dvec2 dv, double horizon, const BonusOrb& orb = BonusOrb{}) const;
    /// The same into `out`, reusing its point array: remade every frame, a forecast then
    /// allocates nothing, whatever the orb.
    void preview(Forecast& out, glm::dvec2 dv, double horizon, const BonusOrb& orb = BonusOrb{}) const;
    /// 0 unless WON; else 3, 2 or 1 by the heat left.
    int stars() const;

    /// Flies `level`'s reference route in a throw-away run for up to `max_t`
    /// seconds, keeping the position after every `keep_every`-th step. A level
    /// without a route is flown without a burn.
    static RouteFlight fly_route(const LevelDef& level, double max_t = 60.0, int keep_every = 6);
    /// The burn of a route: direction `angle` degrees, length DV_MAX * `mag`.
    static glm::dvec2 route_dv(const Route& route);

private:
    struct _Clearance;
    // Warm zones of the record times this: 1 but in a forecast's copy that took a zone orb.
    double _zone_gain = 1.0;
    // The one step, shared by `step` and the forecast copy, which passes the
    // parent's wells and record and keeps no trail. With `clear`, the contact
    // tests are skipped while they provably cannot change their answers.
    void _advance(std::span<const OrbitalSim::Well> field, const LevelDef& level, bool keep_trail,
                  _Clearance* clear);
    // Every pick-up and contact test of one step at `pos`.
    void _contacts(const LevelDef& level);
    static void _measure_clearance(_Clearance& c, const LevelDef& level, glm::dvec2 p,
                                   const std::vector<bool>& pods_taken, int gems, double zone_gain);
    static PositionCheck _check_position(const LevelDef& level, glm::dvec2 p, double zone_gain);
    // A zone orb grows this run's record with `grow_record`, else its `_zone_gain`.
    bool _collect(BonusOrb& orb, bool grow_record);
    int _stars(const LevelDef& level) const;
};

} // namespace kel::game
