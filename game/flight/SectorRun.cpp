#include "game/flight/SectorRun.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kel::game {

namespace {

// Squared distances throughout: these tests run for every body, rock, pod and
// jewel on every step of every forecast.
inline double dist2(glm::dvec2 a, glm::dvec2 b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// d2 < r^2 for a positive reach; a non-positive reach never touches.
inline bool reaches(double d2, double r) { return r > 0.0 && d2 < r * r; }

// Whether a body ends the flight at squared distance d2 (win or crash). The
// step and `check_position` both use this, so they cannot disagree.
// `zone_gain` scales the stars' warm zones: 1 but in a forecast that took a zone orb.
inline bool body_touches(const Body& b, double d2, double zone_gain) {
    switch (b.kind) {
    case BodyKind::STAR: return reaches(d2, b.zone * zone_gain);
    case BodyKind::BLACK_HOLE: return reaches(d2, b.radius);   // swallows the centre only
    case BodyKind::GIANT:
    case BodyKind::EMBER: return reaches(d2, b.radius + SectorRun::PLANET_R);
    case BodyKind::OTHER: break;
    }
    return false;
}

inline bool rock_touches(const Asteroid& a, double d2) { return reaches(d2, a.r + SectorRun::PLANET_R); }

// Written as "inside" so that a non-finite position is lost to the void.
inline bool inside_field(const LevelDef& level, glm::dvec2 p) {
    constexpr double M = SectorRun::BOUNDS_MARGIN;
    return p.x >= -M && p.x < level.size.x + M && p.y >= -M && p.y < level.size.y + M;
}

constexpr double POD_TOUCH2 = (SectorRun::PLANET_R + SectorRun::POD_R) * (SectorRun::PLANET_R + SectorRun::POD_R);
constexpr double GEM_TOUCH2 = (SectorRun::PLANET_R + SectorRun::GEM_R) * (SectorRun::PLANET_R + SectorRun::GEM_R);
constexpr double BONUS_TOUCH2 = (SectorRun::PLANET_R + SectorRun::BONUS_R) * (SectorRun::PLANET_R + SectorRun::BONUS_R);
constexpr double DEG = std::numbers::pi / 180.0;

// Rounding allowance of a clearance measured between magnitudes a and b: far
// above the error of a distance in a 2000-unit field, far below anything a
// player could see.
inline double slack(double a, double b) { return 1e-6 + 1e-9 * (std::abs(a) + std::abs(b)); }

} // namespace

// Forecasts fly hundreds of steps per frame through a field that is mostly
// empty. After a full round of contact tests at `anchor`, `room` is how far
// the planet may move (in Manhattan length, which bounds the true distance)
// before any ring, pod, jewel, body, rock or bound could answer differently;
// until then the step only drains heat with the same ember count. Only
// throw-away flights use it: their record cannot change under them.
struct SectorRun::_Clearance {
    glm::dvec2 anchor{0.0};
    double room = -1.0;      // <= 0: test in full
    int embers_inside = 0;   // rings around `anchor`
};

std::string_view bonus_type_text(BonusOrb::Type type) {
    switch (type) {
    case BonusOrb::Type::HEAT: return "heat";
    case BonusOrb::Type::FUEL: return "fuel";
    case BonusOrb::Type::ZONE: return "zone";
    case BonusOrb::Type::NONE: break;
    }
    return "";
}

std::string_view outcome_text(Outcome outcome) {
    switch (outcome) {
    case Outcome::GOAL: return "goal";
    case Outcome::CRASH: return "crash";
    case Outcome::OPEN: break;
    }
    return "open";
}

// ---- attempt lifecycle -------------------------------------------------------

void SectorRun::setup(LevelDef level) {
    def = std::move(level);
    wells.clear();
    wells.reserve(def.bodies.size());
    for (const Body& b : def.bodies) wells.push_back({b.pos, b.mass, b.kind_name(), b.radius});
    pos = def.start_pos;
    vel = def.start_vel;
    heat = def.heat;
    heat_max = def.heat;
    fuel = def.fuel;
    t = 0.0;
    status = Status::READY;
    fail_cause = {};
    pods_taken.assign(def.pods.size(), false);
    burns = 0;
    gems = 0;
    trail.clear();
    trail.push_back(pos);
    _step_count = 0;
    _zone_gain = 1.0;
}

void SectorRun::start() {
    if (status == Status::READY) status = Status::RUNNING;
}

glm::dvec2 SectorRun::clamp_dv(glm::dvec2 dv) {
    const double len = std::sqrt(dv.x * dv.x + dv.y * dv.y);
    if (len > DV_MAX) return dv * (DV_MAX / len);
    return dv;
}

std::string_view SectorRun::try_burn(glm::dvec2 dv) {
    if (status != Status::RUNNING) return "NOT RUNNING";
    if (fuel <= 0) return "NO FUEL";
    vel += clamp_dv(dv);
    fuel -= 1;
    burns += 1;
    return "";
}

// ---- the step ------------------------------------------------------------------

void SectorRun::step() {
    if (status != Status::RUNNING) return;
    _advance(wells, def, true, nullptr);
}

void SectorRun::_advance(std::span<const OrbitalSim::Well> field, const LevelDef& level, bool keep_trail,
                         _Clearance* clear) {
    const auto moved = OrbitalSim::step(pos, vel, field, SIM_DT);
    pos = moved.first;
    vel = moved.second;
    t += SIM_DT;
    _step_count += 1;
    if (keep_trail && _step_count % 2 == 0) trail.push_back(pos);

    const bool untouchable = clear && clear->room > 0.0 &&
                             std::abs(pos.x - clear->anchor.x) + std::abs(pos.y - clear->anchor.y) < clear->room;
    if (untouchable) {
        // Nothing can be touched: only the heat moves, warmed by the same rings.
        double h = heat - HEAT_DRAIN * SIM_DT;
        for (int k = 0; k < clear->embers_inside; ++k) h += EMBER_HEAT * SIM_DT;
        heat = std::min(h, heat_max);
    } else {
        _contacts(level);
        if (status != Status::RUNNING) return;
    }
    if (heat <= 0.0) {
        heat = 0.0;
        status = Status::FAILED;
        fail_cause = CAUSE_FROZE;
        return;
    }
    if (clear && !untouchable) _measure_clearance(*clear, level, pos, pods_taken, gems, _zone_gain);
}

// Out of line so that the step's force sums keep their registers.
[[gnu::noinline]] void SectorRun::_contacts(const LevelDef& level) {
    // Works on locals: `level` may be this run's own record, so every store to
    // a member would otherwise force the compiler to reload the record.
    const glm::dvec2 p = pos;
    const double zone_gain = _zone_gain;
    glm::dvec2 v = vel;

    // One pass over the bodies: ember warmth now, and whether any body could
    // end the flight (classified exactly, first match, further down).
    double h = heat - HEAT_DRAIN * SIM_DT;
    bool touch = false;
    for (const Body& b : level.bodies) {
        const double d2 = dist2(p, b.pos);
        if (b.kind == BodyKind::EMBER && b.ring > 0.0 && d2 < b.ring * b.ring) h += EMBER_HEAT * SIM_DT;
        touch |= body_touches(b, d2, zone_gain);
    }
    heat = std::min(h, heat_max);

    // A pod touched with a full tank is used up all the same.
    const size_t pod_n = std::min(level.pods.size(), pods_taken.size());
    for (size_t i = 0; i < pod_n; ++i) {
        if (!(dist2(p, level.pods[i]) < POD_TOUCH2) || pods_taken[i]) continue;
        pods_taken[i] = true;
        fuel = std::min(fuel + 1, FUEL_MAX);
    }

    const size_t lens_n = std::min(level.lenses.size(), size_t(MAX_LENSES));
    int g = gems;
    for (size_t i = 0; i < lens_n; ++i) {
        const int bit = 1 << i;
        if (!(dist2(p, level.lenses[i].pos) <= GEM_TOUCH2) || (g & bit)) continue;
        g |= bit;
        const double a = level.lenses[i].turn * DEG;
        const double c = std::cos(a);
        const double s = std::sin(a);
        v = {v.x * c - v.y * s, v.x * s + v.y * c};
    }
    gems = g;
    vel = v;

    for (const Asteroid& rock : level.asteroids) touch |= rock_touches(rock, dist2(p, rock.pos));
    touch |= !inside_field(level, p);

    // Reaching a warm zone wins even on the step the heat runs out, and a
    // crash is reported before freezing.
    if (!touch) return;
    const PositionCheck where = _check_position(level, p, zone_gain);
    if (where.kind == Outcome::GOAL) {
        status = Status::WON;
    } else if (where.kind == Outcome::CRASH) {
        status = Status::FAILED;
        fail_cause = where.cause;
    }
}

PositionCheck SectorRun::check_position(const LevelDef& level, glm::dvec2 p) {
    return _check_position(level, p, 1.0);
}

PositionCheck SectorRun::_check_position(const LevelDef& level, glm::dvec2 p, double zone_gain) {
    for (const Body& b : level.bodies) {
        if (!body_touches(b, dist2(p, b.pos), zone_gain)) continue;
        // A star's own disc is never a crash: it only has its zone.
        switch (b.kind) {
        case BodyKind::STAR: return {Outcome::GOAL, {}};
        case BodyKind::BLACK_HOLE: return {Outcome::CRASH, CAUSE_BLACK_HOLE};
        case BodyKind::GIANT: return {Outcome::CRASH, CAUSE_CRASH};
        case BodyKind::EMBER: return {Outcome::CRASH, CAUSE_BURNED};
        case BodyKind::OTHER: break;
        }
    }
    for (const Asteroid& rock : level.asteroids)
        if (rock_touches(rock, dist2(p, rock.pos))) return {Outcome::CRASH, CAUSE_ASTEROID};
    if (!inside_field(level, p)) return {Outcome::CRASH, CAUSE_VOID};
    return {Outcome::OPEN, {}};
}

namespace {

void measure(double& room, double d2, double r) {
    if (!(r > 0.0)) return;   // never touches
    const double d = std::sqrt(d2);
    room = std::min(room, std::abs(d - r) - slack(d, r));
}

} // namespace

void SectorRun::_measure_clearance(_Clearance& c, const LevelDef& level, glm::dvec2 p,
                                   const std::vector<bool>& pods_taken, int gems, double zone_gain) {
    constexpr double M = BOUNDS_MARGIN;
    double room = std::min(std::min(p.x + M, level.size.x + M - p.x), std::min(p.y + M, level.size.y + M - p.y)) -
                  slack(p.x, p.y);
    int embers = 0;
    for (const Body& b : level.bodies) {
        const double d2 = dist2(p, b.pos);
        switch (b.kind) {
        case BodyKind::STAR: measure(room, d2, b.zone * zone_gain); break;
        case BodyKind::BLACK_HOLE: measure(room, d2, b.radius); break;
        case BodyKind::GIANT: measure(room, d2, b.radius + PLANET_R); break;
        case BodyKind::EMBER:
            measure(room, d2, b.radius + PLANET_R);
            measure(room, d2, b.ring);
            if (reaches(d2, b.ring)) ++embers;
            break;
        case BodyKind::OTHER: break;
        }
    }
    for (const Asteroid& rock : level.asteroids) measure(room, dist2(p, rock.pos), rock.r + PLANET_R);
    const size_t pod_n = std::min(level.pods.size(), pods_taken.size());
    for (size_t i = 0; i < pod_n; ++i)
        if (!pods_taken[i]) measure(room, dist2(p, level.pods[i]), PLANET_R + POD_R);
    const size_t lens_n = std::min(level.lenses.size(), size_t(MAX_LENSES));
    for (size_t i = 0; i < lens_n; ++i)
        if (!(gems & (1 << i))) measure(room, dist2(p, level.lenses[i].pos), PLANET_R + GEM_R);
    c.anchor = p;
    c.room = room;   // NaN (a lost position) compares false and keeps testing
    c.embers_inside = embers;
}

// ---- pick-ups, grade -------------------------------------------------------------

bool SectorRun::collect_bonus(BonusOrb& orb) { return _collect(orb, true); }

bool SectorRun::_collect(BonusOrb& orb, bool grow_record) {
    if (orb.empty() || orb.taken) return false;
    if (!(dist2(pos, orb.pos) <= BONUS_TOUCH2)) return false;   // exactly 44.0 still takes it
    orb.taken = true;
    switch (orb.type) {
    case BonusOrb::Type::HEAT:
        heat_max += 6.0;
        heat += 6.0;
        break;
    case BonusOrb::Type::FUEL:
        fuel = std::min(fuel + 1, FUEL_MAX);
        break;
    case BonusOrb::Type::ZONE:
        // The attempt grows its own record, where the screen draws the zones from;
        // a forecast flies against its parent's record and grows a factor instead.
        if (grow_record) {
            for (Body& b : def.bodies)
                if (b.kind == BodyKind::STAR) b.zone *= ZONE_GROWTH;
        } else {
            _zone_gain *= ZONE_GROWTH;
        }
        break;
    case BonusOrb::Type::NONE:
        break;
    }
    return true;
}

int SectorRun::stars() const { return _stars(def); }

int SectorRun::_stars(const LevelDef& level) const {
    if (status != Status::WON) return 0;
    if (heat >= level.star3) return 3;
    if (heat >= level.star2) return 2;
    return 1;
}

// ---- forecast -----------------------------------------------------------------------

Forecast SectorRun::preview(glm::dvec2 dv, double horizon, const BonusOrb& orb) const {
    Forecast out;
    preview(out, dv, horizon, orb);
    return out;
}

void SectorRun::preview(Forecast& out, glm::dvec2 dv, double horizon, const BonusOrb& orb) const {
    // The copy flies against this run's record; a zone orb it takes grows its
    // zone factor, never the record, so no forecast copies the level.
    const LevelDef& level = def;

    // The copy is kept between forecasts (one per thread): made afresh, its record and
    // arrays would allocate on every frame the finger moves.
    thread_local SectorRun copy;
    copy.pos = pos;
    copy.vel = vel;
    copy.heat = heat;
    copy.heat_max = heat_max;
    copy.fuel = fuel;
    copy.t = 0.0;
    copy.status = Status::RUNNING;
    copy.fail_cause = {};
    copy.pods_taken.assign(pods_taken.begin(), pods_taken.end());
    copy.burns = 0;
    copy.gems = gems;
    copy.trail.clear();
    copy._step_count = 0;
    copy._zone_gain = _zone_gain;
    if (dv != glm::dvec2(0.0)) (void)copy.try_burn(dv);   // "NO FUEL": the forecast coasts
    BonusOrb orb_copy = orb;
    _Clearance clear;

    const int steps = OrbitalSim::whole_steps(horizon, SIM_DT);
    const bool training = level.tutorial;
    out.points.clear();
    out.points.reserve(size_t(std::min(steps, 1 << 20)) / 4 + 2);
    out.points.push_back(pos);
    for (int i = 0; i < steps; ++i) {
        copy._advance(wells, level, false, &clear);
        if (training) copy.heat = copy.heat_max;
        if (!orb_copy.empty() && !orb_copy.taken && copy._collect(orb_copy, false))
            clear.room = -1.0;   // a zone orb grows the zones: measure afresh
        const bool running = copy.status == Status::RUNNING;
        if (i % 4 == 3 || !running || i == steps - 1) out.points.push_back(copy.pos);
        if (!running) break;
    }
    out.end = copy.status == Status::WON ? Outcome::GOAL
            : copy.status == Status::FAILED ? Outcome::CRASH
            : Outcome::OPEN;
    out.cause = copy.fail_cause;
    out.eta = copy.t;
    out.stars = copy._stars(level);
    out.fuel = copy.fuel;
    out.gems = copy.gems;
    out.velocity = copy.vel;
}

// ---- reference route ------------------------------------------------------------------

glm::dvec2 SectorRun::route_dv(const Route& route) {
    const double a = route.angle * DEG;
    return glm::dvec2(std::cos(a), std::sin(a)) * (DV_MAX * route.mag);
}

SectorRun::RouteFlight SectorRun::fly_route(const LevelDef& level, double max_t, int keep_every) {
    SectorRun run;
    run.setup(level);
    run.start();
    RouteFlight out;
    if (keep_every > 0) out.kept.reserve(size_t(std::min(OrbitalSim::whole_steps(max_t, SIM_DT), 1 << 20) / keep_every) + 1);
    _Clearance clear;
    const glm::dvec2 dv = level.route ? route_dv(*level.route) : glm::dvec2(0.0);
    while (run.status == Status::RUNNING && run.t < max_t) {
        if (level.route && !out.burned && run.t >= level.route->burn_t) out.burned = run.try_burn(dv).empty();
        run._advance(run.wells, run.def, false, &clear);
        if (keep_every > 0 && run._step_count % keep_every == 0) out.kept.push_back(run.pos);
    }
    out.status = run.status;
    out.fail_cause = run.fail_cause;
    out.t = run.t;
    out.stars = run.stars();
    return out;
}

// ---- orbit capture ------------------------------------------------------------------------

SectorRun::Insertion::Insertion(const Body& star, glm::dvec2 entry_pos, glm::dvec2 entry_vel, double planet_radius) {
    center = star.pos;
    const glm::dvec2 rel = entry_pos - center;
    const double dist = std::sqrt(rel.x * rel.x + rel.y * rel.y);
    entry_angle = std::atan2(rel.y, rel.x);
    // At the star's very centre there is no radial direction; enter at rest
    // rather than with NaN speeds that would poison the whole path.
    if (dist > 0.0) {
        radial_speed = (entry_vel.x * rel.x + entry_vel.y * rel.y) / dist;
        entry_omega = (rel.x * entry_vel.y - rel.y * entry_vel.x) / (dist * dist);
    }
    radius = std::max(star.radius + planet_radius + 9.0, dist * 0.68);
    gap = dist - radius;
    damping = std::max(4.6, -radial_speed / std::max(gap, 0.01));
    const double r2 = radius * radius + OrbitalSim::SOFTENING2;
    omega = std::sqrt(OrbitalSim::G * star.mass / (r2 * std::sqrt(r2)));
    if (entry_omega < 0.0) omega = -omega;
}

glm::dvec2 SectorRun::Insertion::position_at(double s) const {
    const double r = radius + (gap + (radial_speed + damping * gap) * s) * std::exp(-damping * s);
    const double th = entry_angle + omega * s + (entry_omega - omega) * (1.0 - std::exp(-4.0 * s)) / 4.0;
    return center + glm::dvec2(std::cos(th), std::sin(th)) * r;
}

} // namespace kel::game
