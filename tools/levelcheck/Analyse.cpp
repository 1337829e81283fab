// Per-level checks: placement, the reference route, the guide direction, and
// the burn-space search that measures difficulty and proves stars and jewels.

#include "tools/levelcheck/LevelCheck.h"

#include "engine/core/Log.h"
#include "game/flight/SectorDefs.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace kel::levelcheck {

using game::Body;
using game::BodyKind;
using game::Outcome;
using game::SectorDefs;
using Status = SectorRun::Status;

// ---- search grids -----------------------------------------------------------------
//
// The one-burn grid is the difficulty measure: its winning share is what a
// player aiming at random would hit. It covers every direction, burn sizes
// from a nudge to a full pull, and burns made at the start or after a short
// coast (tap, then pull in flight). The two-burn grid is coarse: it only has
// to show what a second burn adds on levels that give one.

namespace {

constexpr double TWO_FIRST_ANGLE_STEP = 20.0;
constexpr double TWO_FIRST_MAGS[] = {0.4, 0.7, 1.0};
constexpr double TWO_SECOND_TIMES[] = {1.5, 3.0, 5.0, 8.0};
constexpr double TWO_SECOND_ANGLE_STEP = 30.0;
constexpr double TWO_SECOND_MAGS[] = {0.5, 1.0};

// Local refinement around a promising flight: +-2.5 degrees, +-0.05 of a full burn.
constexpr int REFINE_HALF = 5;
constexpr double REFINE_ANGLE_STEP = 0.5;
constexpr double REFINE_MAG_STEP = 0.01;
constexpr int REFINE_CANDIDATES = 4;

// How many 3-star flights are tried for a clean line before refining.
constexpr int CLEAN_CANDIDATES = 80;

// Items kept clear of the hazards around them, world units; placements
// closer than this look accidental.
constexpr double CLEARANCE = 6.0;
constexpr double POD_DRAWN_R = 14.0;   // half-diagonal of the pod's diamond, world units

constexpr double DEG = std::numbers::pi / 180.0;

struct Sample {
    Plan plan;
    Flight flight;
};

glm::dvec2 burn_dv(const Burn& b) {
    return glm::dvec2(std::cos(b.angle * DEG), std::sin(b.angle * DEG)) * (SectorRun::DV_MAX * b.mag);
}

double wrap_angle(double a) {
    a = std::fmod(a, 360.0);
    return a < 0.0 ? a + 360.0 : a;
}

// How far the planet is beyond the visible field (0 inside it), world units.
double beyond_field(const SectorRun& run) {
    const glm::dvec2 p = run.pos, size = run.def.size;
    return std::max({0.0, -p.x, p.x - size.x, -p.y, p.y - size.y});
}

// Flies `run` under `plan` from burn `next` on until the flight ends, reaches
// the time limit, or (stop_at >= 0) reaches the first step boundary at or
// after stop_at, before any burn due there. Same order as the route probe:
// burn when due, then step. `outside` keeps the farthest excursion off the field.
void drive(SectorRun& run, const Plan& plan, int& next, bool training, double stop_at, double& outside) {
    while (run.status == Status::RUNNING && run.t < FLIGHT_LIMIT) {
        if (stop_at >= 0.0 && run.t >= stop_at) return;
        while (next < plan.n && run.t >= plan.burns[next].t) {
            (void)run.try_burn(burn_dv(plan.burns[next]));
            ++next;
        }
        run.step();
        if (training) run.heat = run.heat_max;
        outside = std::max(outside, beyond_field(run));
    }
}

Flight result_of(const SectorRun& run, double outside) {
    Flight f;
    f.outside = outside;
    f.status = run.status;
    f.cause = run.fail_cause;
    f.heat = run.heat;
    f.stars = run.stars();
    f.gems = run.gems;
    f.burns = run.burns;
    f.t = run.t;
    return f;
}

// One scratch run per thread: its trail keeps its capacity between flights,
// so the step loop does not reallocate.
SectorRun& scratch() {
    thread_local SectorRun run;
    return run;
}

std::string flight_text(const Flight& f) {
    if (f.won()) return format("won %d* heat %.1f in %.1f s", f.stars, f.heat, f.t);
    if (f.status == Status::FAILED) return format("failed after %.1f s: %s", f.t, std::string(f.cause).c_str());
    return format("still open after %.1f s", f.t);
}

// ---- the search ---------------------------------------------------------------------

class Search {
public:
    Search(const LevelDef& level, int index) : _level(level) {
        _stage = SectorDefs::stage_of(index);
        _lenses = int(std::min(level.lenses.size(), size_t(SectorRun::MAX_LENSES)));
    }

    Flight run(const Plan& p) {
        Flight f = fly(_level, p);
        _flown += 1;
        return f;
    }

    // Records a flight for the objectives; the grid samples also count toward difficulty.
    void keep(const Plan& p, const Flight& f) { _samples.push_back({p, f}); }

    void one_burn_grid(long& samples, long& wins) {
        const int angles = int(std::lround(360.0 / GRID_ANGLE_STEP));
        for (double t : GRID_TIMES)
            for (double mag : GRID_MAGS)
                for (int a = 0; a < angles; ++a) {
                    const Plan p = Plan::one(t, a * GRID_ANGLE_STEP, mag);
                    const Flight f = run(p);
                    samples += 1;
                    if (f.won()) wins += 1;
                    keep(p, f);
                }
    }

    // Shares each first burn's flight up to every second-burn time, then branches.
    void two_burn_grid(long& samples, long& wins) {
        const bool training = _level.tutorial;
        const int first_angles = int(std::lround(360.0 / TWO_FIRST_ANGLE_STEP));
        const int second_angles = int(std::lround(360.0 / TWO_SECOND_ANGLE_STEP));
        SectorRun prefix;
        for (double mag1 : TWO_FIRST_MAGS)
            for (int a1 = 0; a1 < first_angles; ++a1) {
                const Burn first{0.0, a1 * TWO_FIRST_ANGLE_STEP, mag1};
                const Plan lead = Plan::one(0.0, first.angle, first.mag);
                prefix.setup(_level);
                prefix.start();
                int next = 0;
                double prefix_out = 0.0;
                for (double t2 : TWO_SECOND_TIMES) {
                    drive(prefix, lead, next, training, t2, prefix_out);
                    if (prefix.status != Status::RUNNING || prefix.t >= FLIGHT_LIMIT) break;
                    for (double mag2 : TWO_SECOND_MAGS)
                        for (int a2 = 0; a2 < second_angles; ++a2) {
                            const Plan p = Plan::two(first, {t2, a2 * TWO_SECOND_ANGLE_STEP, mag2});
                            SectorRun& r = scratch();
                            r = prefix;
                            int n2 = 1;
                            double out = prefix_out;
                            drive(r, p, n2, training, -1.0, out);
                            const Flight f = result_of(r, out);
                            _flown += 1;
                            samples += 1;
                            if (f.won()) wins += 1;
                            keep(p, f);
                        }
                }
            }
    }

    // A local grid around the last burn of `p` (angle and size).
    void refine(const Plan& p) {
        const int last = p.n - 1;
        if (last < 0) return;
        for (int da = -REFINE_HALF; da <= REFINE_HALF; ++da)
            for (int dm = -REFINE_HALF; dm <= REFINE_HALF; ++dm) {
                if (da == 0 && dm == 0) continue;
                Plan q = p;
                q.burns[last].angle = wrap_angle(p.burns[last].angle + da * REFINE_ANGLE_STEP);
                const double mag = p.burns[last].mag + dm * REFINE_MAG_STEP;
                if (mag <= 0.0 || mag > 1.0 + 1e-9) continue;
                q.burns[last].mag = std::min(mag, 1.0);
                keep(q, run(q));
            }
    }

    template <class Pred>
    bool clean(const Plan& p, Pred pred, double* worst_heat) {
        const Flight centre = run(p);
        if (!pred(centre)) return false;
        double worst = centre.heat;
        for (int b = 0; b < p.n; ++b) {
            std::vector<Plan> around;
            for (double s : {-1.0, 1.0}) {
                Plan q = p;
                q.burns[b].angle = wrap_angle(p.burns[b].angle + s * AIM_TOL_DEG);
                around.push_back(q);
                q = p;
                q.burns[b].mag = std::clamp(p.burns[b].mag + s * MAG_TOL, 0.01, 1.0);
                if (q.burns[b].mag != p.burns[b].mag) around.push_back(q);
                // A burn at the start is made on release, exactly at t = 0.
                if (p.burns[b].t > 0.0) {
                    q = p;
                    q.burns[b].t = std::max(0.0, p.burns[b].t + s * TIME_TOL);
                    around.push_back(q);
                }
            }
            for (const Plan& q : around) {
                const Flight f = run(q);
                if (!pred(f)) return false;
                worst = std::min(worst, f.heat);
            }
        }
        if (worst_heat) *worst_heat = worst;
        return true;
    }

    bool goal_met(const Flight& f) const {
        if (!f.won()) return false;
        return SectorDefs::meets_jewel_goal(_stage, std::popcount(unsigned(f.gems)), _lenses, f.stars, f.burns);
    }

    // Samples ordered best first by a key; only those passing `filter`.
    template <class Filter, class Key>
    std::vector<Sample> best(Filter filter, Key key, size_t count) const {
        std::vector<const Sample*> pool;
        for (const Sample& s : _samples)
            if (filter(s)) pool.push_back(&s);
        std::stable_sort(pool.begin(), pool.end(), [&](const Sample* a, const Sample* b) { return key(*a) > key(*b); });
        std::vector<Sample> out;
        for (size_t i = 0; i < pool.size() && out.size() < count; ++i) out.push_back(*pool[i]);
        return out;
    }

    const std::vector<Sample>& samples() const { return _samples; }
    long flown() const { return _flown; }
    int stage() const { return _stage; }
    int lens_count() const { return _lenses; }

private:
    const LevelDef& _level;
    int _stage = 0;
    int _lenses = 0;
    std::vector<Sample> _samples;
    long _flown = 0;
};

// ---- placement ----------------------------------------------------------------------

double crash_distance(const Body& b) {
    switch (b.kind) {
    case BodyKind::BLACK_HOLE: return b.radius;
    case BodyKind::GIANT:
    case BodyKind::EMBER: return b.radius + SectorRun::PLANET_R;
    default: return 0.0;
    }
}

void check_placement(const LevelDef& level, int index, std::vector<Problem>& out) {
    auto add = [&](std::string key, std::string what) { out.push_back({index, std::move(key), std::move(what)}); };

    // The start: clear of every hazard, warm zone, ember ring and the void.
    const game::PositionCheck start = SectorRun::check_position(level, level.start_pos);
    if (start.kind == Outcome::GOAL) add("start_pos", "starts inside the warm zone");
    else if (start.kind == Outcome::CRASH) add("start_pos", "starts inside a hazard: " + std::string(start.cause));
    for (size_t k = 0; k < level.bodies.size(); ++k) {
        const Body& b = level.bodies[k];
        const double d = glm::length(level.start_pos - b.pos);
        if (b.kind == BodyKind::EMBER && d < b.ring) add("start_pos", format("starts inside the ring of bodies[%d]", int(k)));
        if (b.kind != BodyKind::STAR && d < crash_distance(b) + CLEARANCE * 4)
            add("start_pos", format("starts against bodies[%d]", int(k)));
    }
    for (size_t k = 0; k < level.asteroids.size(); ++k)
        if (glm::length(level.start_pos - level.asteroids[k].pos) < level.asteroids[k].r + SectorRun::PLANET_R + CLEARANCE * 4)
            add("start_pos", format("starts against asteroids[%d]", int(k)));

    // Bodies apart from each other, rocks off the bodies.
    for (size_t a = 0; a < level.bodies.size(); ++a) {
        const Body& A = level.bodies[a];
        for (size_t b = a + 1; b < level.bodies.size(); ++b) {
            const Body& B = level.bodies[b];
            if (glm::length(A.pos - B.pos) < A.radius + B.radius + 2 * SectorRun::PLANET_R + CLEARANCE)
                add(format("bodies[%d]", int(b)), format("overlaps bodies[%d]", int(a)));
        }
        for (size_t k = 0; k < level.asteroids.size(); ++k) {
            const auto& r = level.asteroids[k];
            const double reach = A.kind == BodyKind::STAR ? A.zone : A.radius + CLEARANCE;
            if (glm::length(r.pos - A.pos) < reach + r.r)
                add(format("asteroids[%d]", int(k)), format("sits on bodies[%d]%s", int(a), A.kind == BodyKind::STAR ? "'s warm zone" : ""));
        }
    }

    // Pick-ups must be reachable: not inside a hazard, a warm zone (the flight
    // ends there) or a rock.
    auto reachable = [&](glm::dvec2 p, double item_r, const std::string& key) {
        for (size_t k = 0; k < level.bodies.size(); ++k) {
            const Body& b = level.bodies[k];
            const double d = glm::length(p - b.pos);
            if (b.kind == BodyKind::STAR && d < b.zone + item_r) add(key, "touches the warm zone; the flight ends before it");
            else if (b.kind != BodyKind::STAR && d < crash_distance(b) + item_r)
                add(key, format("cannot be reached without touching bodies[%d]", int(k)));
        }
        for (size_t k = 0; k < level.asteroids.size(); ++k)
            if (glm::length(p - level.asteroids[k].pos) < level.asteroids[k].r + item_r + CLEARANCE)
                add(key, format("overlaps asteroids[%d]", int(k)));
        if (glm::length(p - level.start_pos) < item_r + SectorRun::PLANET_R + CLEARANCE * 4)
            add(key, "is taken at the start without flying");
    };
    // Drawn sizes: a pod's diamond, a jewel's gem.
    for (size_t k = 0; k < level.pods.size(); ++k) reachable(level.pods[k], POD_DRAWN_R, format("pods[%d]", int(k)));
    for (size_t k = 0; k < level.lenses.size(); ++k) reachable(level.lenses[k].pos, SectorRun::GEM_R, format("stones[%d]", int(k)));
    for (size_t a = 0; a < level.lenses.size(); ++a)
        for (size_t b = a + 1; b < level.lenses.size(); ++b)
            if (glm::length(level.lenses[a].pos - level.lenses[b].pos) < 2 * (SectorRun::GEM_R + SectorRun::PLANET_R))
                add(format("stones[%d]", int(b)), format("close enough to stones[%d] to be taken in one pass", int(a)));
}

} // namespace

// ---- flights ------------------------------------------------------------------------------

std::string Plan::text() const {
    if (n == 0) return "coast";
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += " + ";
        s += format("%.1f° %.0f%% @%.2fs", burns[i].angle, burns[i].mag * 100.0, burns[i].t);
    }
    return s;
}

Flight fly(const LevelDef& level, const Plan& plan) {
    SectorRun& run = scratch();
    run.setup(level);
    run.start();
    int next = 0;
    double outside = 0.0;
    drive(run, plan, next, level.tutorial, -1.0, outside);
    return result_of(run, outside);
}

// ---- the analysis -------------------------------------------------------------------------

namespace {

bool is_win(const Sample& s) { return s.flight.won(); }
double by_heat(const Sample& s) { return s.flight.heat; }

// One level's analysis, step by step in the order analyse_level runs them: the start, the
// coast and the route; the burn-space search; a clean 3-star line; the jewels and the
// stage's jewel goal; the guide's full pull; the verdicts; and, for the designer, what
// the search saw.
class Analysis {
public:
    Analysis(int index, const LevelDef& level, const AnalyseOptions& opts)
        : _index(index), _level(level), _opts(opts), _search(level, index) {
        rep.index = index;
        rep.label = SectorDefs::level_label(index);
        rep.code = level.code;
        rep.name = level.name;
        rep.tutorial = level.tutorial;
        rep.fuel = level.fuel;
        rep.heat = level.heat;
        rep.star3 = level.star3;
        rep.star2 = level.star2;
        rep.jewels = int(level.lenses.size());
        _stage = _search.stage();
        _lens_n = _search.lens_count();
    }

    void check_start_and_route();
    void search_burn_space();
    void find_clean_three_star_line();
    void bring_jewels_home();
    void meet_the_jewel_goal();
    void check_the_guide();
    void judge();
    void note_what_the_search_saw();

    LevelReport rep;

private:
    void problem(std::string key, std::string what) { rep.problems.push_back({_index, std::move(key), std::move(what)}); }
    void note(std::string line) {
        if (_opts.verbose) rep.notes.push_back(std::move(line));
    }
    // Up to stage 4 any winning flight may meet the jewel goal; the last stage asks for
    // a single burn.
    bool one_burn_only(const Sample& s) const { return _stage < 4 || s.plan.n == 1; }
    int jewels_home() {
        int mask = 0;
        for (const Sample& s : _search.samples())
            if (s.flight.won()) mask |= s.flight.gems;
        return mask;
    }
    bool find_goal();
    void try_clean_three(const std::vector<Sample>& candidates);
    // Designer notes.
    void note_pull_arcs(int& best_len, int& best_mid);
    double clean_one_burn(bool at_start, Plan& plan);

    int _index;
    const LevelDef& _level;
    const AnalyseOptions& _opts;
    Search _search;
    int _stage = 0;
    int _lens_n = 0;
    int _home = 0;  // jewels some winning flight brings home (bit mask)
};

// A start that ends by itself leaves no time to aim; a coast must not win; the reference
// route, flown exactly as the play screen's bonus-orb probe does, must.
void Analysis::check_start_and_route() {
    check_placement(_level, _index, rep.problems);
    {
        SectorRun r;
        r.setup(_level);
        const game::Forecast f = r.preview(glm::dvec2(0.0), 1.5);
        if (f.end == Outcome::CRASH)
            problem("start_pos", format("doomed without a burn: %s after %.2f s", std::string(f.cause).c_str(), f.eta));
        else if (f.end == Outcome::GOAL) problem("start_pos", "reaches the warm zone within 1.5 s without a burn");
    }
    const Flight coast = _search.run(Plan{});
    if (coast.won()) problem("start_vel", "the level is won by coasting, without any burn");
    note("coast: " + flight_text(coast));

    if (!_level.route) {
        problem("route", "missing");
        return;
    }
    const SectorRun::RouteFlight probe = SectorRun::fly_route(_level, FLIGHT_LIMIT, 6);
    const Plan rp = Plan::one(_level.route->burn_t, _level.route->angle, _level.route->mag);
    rep.route = _search.run(rp);
    if (probe.status != Status::WON || probe.stars < 1)
        problem("route", "the reference route does not win: " +
                             (probe.status == Status::FAILED ? std::string(probe.fail_cause) : std::string("still open at 60 s")));
    else if (!_level.tutorial && (rep.route.status != probe.status || rep.route.stars != probe.stars))
        problem("route", "the checker's flight and the route probe disagree");
    if (rep.route.won() && rep.route.outside > OFF_FIELD_MAX)
        problem("route", format("the reference route strays %.0f beyond the visible field", rep.route.outside));
    if (probe.status == Status::WON && probe.kept.size() < 8)
        note("route is too short for a bonus orb (fewer than 8 probe points)");
    note("route " + rp.text() + ": " + flight_text(rep.route));
}

// The grids of one and two burns, the difficulty and the heat of the winning flights.
void Analysis::search_burn_space() {
    _search.one_burn_grid(rep.samples, rep.wins);
    if (_level.fuel >= 2) _search.two_burn_grid(rep.two_burn_samples, rep.two_burn_wins);
    rep.difficulty = std::log2(double(rep.samples) / std::max(0.5, double(rep.wins)));

    std::vector<double> heats;
    long three = 0;
    for (const Sample& s : _search.samples())
        if (s.plan.n == 1 && s.flight.won()) {
            heats.push_back(s.flight.heat);
            if (s.flight.stars == 3) three += 1;
        }
    if (!heats.empty()) {
        std::sort(heats.begin(), heats.end());
        rep.median_heat = heats[heats.size() / 2];
        rep.three_share = double(three) / double(heats.size());
    }
}

void Analysis::try_clean_three(const std::vector<Sample>& candidates) {
    auto three = [](const Flight& f) { return f.won() && f.stars == 3; };
    for (const Sample& s : candidates) {
        double worst = 0.0;
        if (_search.clean(s.plan, three, &worst) && worst > rep.clean_heat) {
            rep.three_clean = true;
            rep.three_plan = s.plan;
            rep.clean_heat = worst;
            if (!_opts.verbose) return;  // one clean line is proof enough
        }
    }
}

// 3 stars on a clean line: the flight and its sloppy neighbours all keep 3 stars.
void Analysis::find_clean_three_star_line() {
    auto threes = [&](size_t n) {
        return _search.best([](const Sample& s) { return s.flight.won() && s.flight.stars == 3; }, by_heat, n);
    };
    try_clean_three(threes(CLEAN_CANDIDATES));
    if (!rep.three_clean || _opts.verbose) {
        for (const Sample& s : _search.best(is_win, by_heat, REFINE_CANDIDATES)) _search.refine(s.plan);
        try_clean_three(threes(CLEAN_CANDIDATES));
    }
}

// Each jewel brought home by some winning flight, refining the flights that touch it.
void Analysis::bring_jewels_home() {
    _home = jewels_home();
    for (int j = 0; j < _lens_n; ++j) {
        if (_home & (1 << j)) continue;
        const int bit = 1 << j;
        auto cands = _search.best([bit](const Sample& s) { return (s.flight.gems & bit) != 0; },
                                  [](const Sample& s) { return (s.flight.won() ? 1000.0 : 0.0) + s.flight.t; },
                                  REFINE_CANDIDATES);
        for (const Sample& s : cands) _search.refine(s.plan);
        _home = jewels_home();
    }
    rep.jewels_home = _home;
}

bool Analysis::find_goal() {
    auto g = _search.best([&](const Sample& s) { return _search.goal_met(s.flight) && one_burn_only(s); }, by_heat, 1);
    if (g.empty()) return false;
    rep.goal = true;
    rep.goal_plan = g[0].plan;
    rep.goal_flight = g[0].flight;
    return true;
}

// The stage's jewel goal, and the best flight found anywhere.
void Analysis::meet_the_jewel_goal() {
    auto goal_key = [](const Sample& s) {
        return std::popcount(unsigned(s.flight.gems)) * 1000.0 +
               (s.flight.won() ? 100.0 + s.flight.stars * 20.0 + s.flight.heat : 0.0);
    };
    if (_lens_n > 0 && !find_goal()) {
        for (const Sample& s : _search.best([&](const Sample& s) { return s.flight.gems != 0 && one_burn_only(s); },
                                            goal_key, REFINE_CANDIDATES * 2))
            _search.refine(s.plan);
        find_goal();
    }
    if (auto b = _search.best(is_win, by_heat, 1); !b.empty()) {
        rep.best_heat = b[0].flight.heat;
        rep.best_plan = b[0].plan;
    }
}

// The guide: a full pull at the start along "lens_pull" must win, also a little off.
void Analysis::check_the_guide() {
    if (_level.tutorial) return;
    const int pull = _level.lens_pull;
    rep.pull = _search.run(Plan::one(0.0, pull, 1.0));
    rep.pull_clean = rep.pull.won() && _search.run(Plan::one(0.0, pull - AIM_TOL_DEG, 1.0)).won() &&
                     _search.run(Plan::one(0.0, pull + AIM_TOL_DEG, 1.0)).won();
    if (!rep.pull.won()) problem("pull", format("a full pull along %d° does not win: %s", pull, flight_text(rep.pull).c_str()));
    else if (!rep.pull_clean) problem("pull", format("a full pull along %d° wins only when exact", pull));
    else if (rep.pull.outside > OFF_FIELD_MAX)
        problem("pull", format("the guide's flight strays %.0f beyond the visible field", rep.pull.outside));
}

// Verdicts on the level's design.
void Analysis::judge() {
    if (rep.wins == 0) problem("search", "no sampled one-burn flight wins");
    if (!_level.tutorial) {
        if (!rep.three_clean) problem("star3", format("3 stars (%.1f s) cannot be reached on a clean line", _level.star3));
        if (rep.wins > 0 && _level.star3 < rep.median_heat)
            problem("star3", format("%.1f s is below the median winning flight (%.1f s): 3 stars would not need a clean line",
                                    _level.star3, rep.median_heat));
        if (rep.wins > 0 && _level.star2 > rep.median_heat)
            problem("star2", format("%.1f s is above the median winning flight (%.1f s): a decent flight should earn 2 stars",
                                    _level.star2, rep.median_heat));
        if (_lens_n == 0) problem("stones", "no jewels: the jewel badge cannot be earned");
    }
    for (int j = 0; j < _lens_n; ++j)
        if (!(_home & (1 << j))) problem(format("stones[%d]", j), "no winning flight brings this jewel home");
    if (_lens_n > 0 && !rep.goal)
        problem("stones", format("the jewel goal \"%s\" cannot be met",
                                 std::string(SectorDefs::JEWEL_GOALS[size_t(std::min(_stage, 4))]).c_str()));
    if (_index == 1) {
        bool left = false, right = false;
        for (const auto& l : _level.lenses) (l.turn < 0 ? left : right) = true;
        if (!left || !right) problem("stones", "the jewel lesson needs a left-turning and a right-turning jewel");
    }
    if (_index == 4) {
        bool both = false;
        for (const Sample& s : _search.samples()) both = both || (s.flight.won() && std::popcount(unsigned(s.flight.gems)) >= 2);
        if (_lens_n != 2) problem("stones", "the threading lesson has exactly two jewels");
        else if (!both) problem("stones", "no winning flight threads both jewels");
    }
}

// Full pulls at the start, by direction: where the guide can point. The suggestion is the
// middle of the arc (3 degrees or wider) whose worst flight keeps the most heat, so the
// guide shows a fast, forgiving line.
void Analysis::note_pull_arcs(int& best_len, int& best_mid) {
    std::string arcs;
    int run_start = 0;
    double arc_worst = 0.0, best_worst = -1.0;
    bool in_arc = false;
    best_len = best_mid = 0;
    for (int a = -180; a <= 180; ++a) {
        const Flight f = a < 180 ? _search.run(Plan::one(0.0, a, 1.0)) : Flight{};
        const bool win = f.won() && f.outside <= OFF_FIELD_MAX;
        if (win && !in_arc) {
            run_start = a;
            in_arc = true;
            arc_worst = f.heat;
        } else if (win) {
            arc_worst = std::min(arc_worst, f.heat);
        }
        if (!win && in_arc) {
            arcs += format(" [%d..%d]", run_start, a - 1);
            const int len = a - run_start;
            const double worst = len >= 3 ? arc_worst : -1.0;
            if (len >= 3 && worst > best_worst) {
                best_worst = worst;
                best_len = len;
                best_mid = (run_start + a - 1) / 2;
            }
            in_arc = false;
        }
    }
    note("full pulls that win:" + (arcs.empty() ? std::string(" none") : arcs) +
         (best_len ? format(" -> suggest pull %d", best_mid) : std::string()));
}

// The best clean single burn (only ones made at the start when asked: a route the ghost
// drag or a first pull can show); the heat its worst neighbour keeps, or -1.
double Analysis::clean_one_burn(bool at_start, Plan& plan) {
    double best_worst = -1.0;
    auto pool = _search.best([&](const Sample& s) { return s.flight.won() && s.plan.n == 1 && s.flight.outside <= OFF_FIELD_MAX &&
                                                           (!at_start || s.plan.burns[0].t == 0.0); },
                             by_heat, 150);
    for (const Sample& s : pool) {
        double worst = 0.0;
        if (_search.clean(s.plan, [](const Flight& f) { return f.won(); }, &worst) && worst > best_worst) {
            best_worst = worst;
            plan = s.plan;
        }
    }
    return best_worst;
}

// For the designer: what the search saw, and figures to tune the level's data by.
void Analysis::note_what_the_search_saw() {
    note(format("grid: %ld of %ld one-burn flights win (%.2f%%), difficulty %.2f; two-burn %ld of %ld", rep.wins, rep.samples,
                100.0 * rep.wins / std::max(1L, rep.samples), rep.difficulty, rep.two_burn_wins, rep.two_burn_samples));
    note(format("heat of winning one-burn flights: median %.1f, best %.1f (%s); 3-star share %.0f%%", rep.median_heat,
                rep.best_heat, rep.best_plan.text().c_str(), rep.three_share * 100.0));
    if (rep.three_clean) note(format("clean 3-star line %s keeps %.1f s", rep.three_plan.text().c_str(), rep.clean_heat));

    // Cleanest lines at any star count, for thresholds and the route.
    double clean_best = -1.0;
    Plan clean_plan;
    for (const Sample& s : _search.best(is_win, by_heat, 150)) {
        double worst = 0.0;
        if (_search.clean(s.plan, [](const Flight& f) { return f.won(); }, &worst) && worst > clean_best) {
            clean_best = worst;
            clean_plan = s.plan;
        }
    }
    if (clean_best >= 0.0) note(format("best clean winning line %s keeps at least %.1f s", clean_plan.text().c_str(), clean_best));

    int best_len = 0, best_mid = 0;
    note_pull_arcs(best_len, best_mid);
    Plan any_plan, start_plan;
    const double any_heat = clean_one_burn(false, any_plan);
    const double start_heat = clean_one_burn(true, start_plan);
    note(format("clean one-burn line %s keeps %.1f s; from the start %s keeps %.1f s", any_plan.text().c_str(), any_heat,
                start_plan.text().c_str(), start_heat));

    // Flights that bring every jewel home: the best one, and the best clean one (one burn
    // only where the stage's goal asks for it).
    const int all_mask = _lens_n > 0 ? (1 << _lens_n) - 1 : 0;
    double jewels_best = -1.0, jewels_clean = -1.0;
    Plan jewels_plan;
    if (all_mask) {
        auto all_home = [&](const Flight& f) { return f.won() && (f.gems & all_mask) == all_mask; };
        auto pool = _search.best([&](const Sample& s) { return all_home(s.flight) && one_burn_only(s); }, by_heat, 150);
        if (!pool.empty()) jewels_best = pool[0].flight.heat;
        for (const Sample& s : pool) {
            double worst = 0.0;
            if (_search.clean(s.plan, all_home, &worst) && worst > jewels_clean) {
                jewels_clean = worst;
                jewels_plan = s.plan;
            }
        }
        if (jewels_clean >= 0.0)
            note(format("clean line home with every jewel: %s keeps %.1f s", jewels_plan.text().c_str(), jewels_clean));
    }
    const double clean_t = any_heat >= 0.0 ? _search.run(any_plan).t : -1.0;
    note(format("suggest {\"route\": [%.1f, %.2f, 0], \"clean_one\": %.2f, \"clean_t\": %.2f, \"clean_start\": %.2f, \"median\": %.2f, "
                "\"jewels_best\": %.2f, \"jewels_clean\": %.2f, \"pull_arc\": %d, \"pull_mid\": %d, \"diff\": %.3f}",
                start_plan.burns[0].angle, start_plan.burns[0].mag, any_heat, clean_t, start_heat, rep.median_heat, jewels_best,
                jewels_clean, best_len, best_mid, rep.difficulty));

    for (int j = 0; j < _lens_n; ++j) {
        auto b = _search.best([j](const Sample& s) { return s.flight.won() && (s.flight.gems & (1 << j)); },
                              [](const Sample& s) { return s.flight.stars * 100.0 + s.flight.heat; }, 1);
        if (!b.empty()) note(format("jewel %d: %s -> %s", j, b[0].plan.text().c_str(), flight_text(b[0].flight).c_str()));
    }
    if (rep.goal)
        note("jewel goal: " + rep.goal_plan.text() + " -> " + flight_text(rep.goal_flight) +
             format(" jewels %d/%d", std::popcount(unsigned(rep.goal_flight.gems)), _lens_n));
    note(format("flights flown: %ld", _search.flown()));
}

} // namespace

LevelReport analyse_level(int index, const LevelDef& level, const AnalyseOptions& opts) {
    Analysis a(index, level, opts);
    a.check_start_and_route();
    a.search_burn_space();
    a.find_clean_three_star_line();
    a.bring_jewels_home();
    a.meet_the_jewel_goal();
    a.check_the_guide();
    a.judge();
    if (opts.verbose) a.note_what_the_search_saw();
    return std::move(a.rep);
}

} // namespace kel::levelcheck
