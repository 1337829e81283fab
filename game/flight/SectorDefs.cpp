/*
 * Reads the level, text and jewel files into one process-wide cache and answers queries about
 * levels, stages, prizes and remarks. The first catalogue query triggers the load, which parses
 * each raw level strictly, fills unreadable places with a practice flight, lays the text rows over
 * the levels by index and attaches jewels by level code. Parsers report their first fault through
 * a small record and return false, and the loader turns that into one log line. The order inside
 * the load matters, because later passes rely on slots that earlier ones filled. Prize and goal
 * rules work on the caller's values and never touch the cache.
 */
#include "game/flight/SectorDefs.h"

#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kel::game {

using nlohmann::json;

// ---- tables ------------------------------------------------------------------

const std::map<std::string, Bark, std::less<>> SectorDefs::FAIL_BARKS = {
    {std::string(SectorRun::CAUSE_FROZE), {"SLATE", "Core's frozen through. Reset and fly it again."}},
    {std::string(SectorRun::CAUSE_BLACK_HOLE), {"ARIS", "Nothing comes back out of that. Let's give it a wider berth."}},
    {std::string(SectorRun::CAUSE_CRASH), {"SLATE", "Giant took us. Give it more room next pass."}},
    {std::string(SectorRun::CAUSE_ASTEROID), {"SLATE", "Rock strike. Thread the gap cleaner."}},
    {std::string(SectorRun::CAUSE_VOID), {"ARIS", "We drifted off the charts! Bring us back toward the light."}},
    {std::string(SectorRun::CAUSE_BURNED), {"ARIS", "Too close! Embers warm us best from a distance."}},
};

const std::map<int, Bark> SectorDefs::WIN_BARKS = {
    {3, {"ARIS", "Perfect orbit! I can feel the ice starting to melt."}},
    {2, {"SLATE", "Clean capture. Heat to spare."}},
    {1, {"SLATE", "Cutting it close. We'll take it."}},
};

// ---- reading raw values --------------------------------------------------------

namespace {

// An empty levels list means "not loaded". stages is kept as raw JSON and starts as an array, so
// its size and indexing work before any file was read.
struct Cache {
    std::vector<LevelDef> levels;
    json stages = json::array();
};

Cache& cache() {
    static Cache c;
    return c;
}

// A level's numbers must be finite; its counts are truncated toward zero and refused,
// not clamped, outside the int range.
bool read_number(const json& j, double& out) {
    const std::optional<double> v = json_read::number(j);
    if (v) out = *v;
    return v.has_value();
}

bool read_int(const json& j, int& out) {
    const std::optional<int> v = json_read::int_in_range(j);
    if (v) out = *v;
    return v.has_value();
}

bool read_vec2(const json& j, glm::dvec2& out) {
    // Exactly two elements are required. The values go through x and y so that a bad second number
    // leaves out untouched.
    if (!j.is_array() || j.size() != 2) return false;
    double x = 0.0, y = 0.0;
    if (!read_number(j[0], x) || !read_number(j[1], y)) return false;
    out = {x, y};
    return true;
}

// Level texts are read as texts whatever the JSON type; null is no text. An optional
// key written as null counts as absent (json_read::find_present).
std::string as_text(const json& j) { return j.is_null() ? std::string() : json_read::text_form(j); }

// What is wrong with a raw record, for the caller's one error line.
struct Fault {
    std::string key;    ///< the faulty key ("" = the record itself)
    std::string range;  ///< the range a number left, when that is the fault

    // A wrong mass in the third body reads: "bodies[2].mass" out of range (0 to 1000000). With an
    // empty range the same key is reported as missing or invalid.
    std::string text() const {
        if (!range.empty()) return format("\"%s\" out of range (%s)", key.c_str(), range.c_str());
        return format("missing or invalid \"%s\"", key.c_str());
    }
    // Places this fault inside `outer` ("bodies[2]" + "mass").
    void nest(const std::string& outer) { key = key.empty() ? outer : outer + "." + key; }
};

// Replaces the whole fault record and returns false in every case, so a parser can report and
// leave in one statement, and "test || fail(...)" records a fault just when the test fails.
bool fail(Fault& bad, std::string key, std::string range = "") {
    bad = {std::move(key), std::move(range)};
    return false;
}

// Bounds of the numbers a level may hold. The playfield is 1600 x 700 and the
// void begins 140 beyond it, so these are generous; what they keep out are
// values that no level means and that break the flight (a heat of 0 freezes
// at once, a radius of 1e308 overflows the collision tests).
struct Limit {
    // hi itself is allowed in every range; just the lower end can be open. The text is written by
    // hand and goes into the log, so it has to be edited together with the numbers.
    double lo, hi;
    bool lo_open;  ///< lo itself is not allowed
    const char* text;
};
constexpr Limit COORD{-1e5, 1e5, false, "-100000 to 100000"};
constexpr Limit SPEED{-1e4, 1e4, false, "-10000 to 10000"};
constexpr Limit SECONDS{0.0, 3600.0, false, "0 to 3600"};
constexpr Limit HEAT{0.0, 3600.0, true, "above 0, up to 3600"};
// hi follows SectorRun::FUEL_MAX but the text is a literal, so a change of that constant needs a
// change here too.
constexpr Limit FUEL{0.0, double(SectorRun::FUEL_MAX), false, "0 to 5"};
constexpr Limit MASS{0.0, 1e6, false, "0 to 1000000"};
constexpr Limit EXTENT{0.0, 1e4, true, "above 0, up to 10000"};
constexpr Limit DEGREES{-360.0, 360.0, false, "-360 to 360"};
constexpr Limit FRACTION{0.0, 1.0, false, "0 to 1"};

// NaN fails these comparisons and counts as outside. With an open lower end, 0 is refused for
// HEAT, while FUEL accepts it.
bool within(double v, const Limit& l) { return (l.lo_open ? v > l.lo : v >= l.lo) && v <= l.hi; }

// A number (or a point) under `key`: missing or mistyped, or out of its range,
// is a fault.
bool read_in(const json* v, const Limit& l, double& out, Fault& bad, const std::string& key) {
    // A null pointer stands for a key that was not found, so callers can pass a lookup result
    // straight in. On a range fault out already holds the refused value, so the caller must drop
    // the record it was filling.
    if (!v || !read_number(*v, out)) return fail(bad, key);
    return within(out, l) || fail(bad, key, l.text);
}

// The range is tested after truncation: a fuel of -0.5 becomes 0 and passes, where read_in would
// refuse the same number.
bool read_int_in(const json* v, const Limit& l, int& out, Fault& bad, const std::string& key) {
    if (!v || !read_int(*v, out)) return fail(bad, key);
    return within(out, l) || fail(bad, key, l.text);
}

// Both coordinates share one limit, and the fault names the point as a whole, not the axis that
// left the range.
bool read_point(const json* v, const Limit& l, glm::dvec2& out, Fault& bad, const std::string& key) {
    if (!v || !read_vec2(*v, out)) return fail(bad, key);
    return (within(out.x, l) && within(out.y, l)) || fail(bad, key, l.text);
}

// Converts one raw body; on a fault names the key and returns false.
bool parse_body(const json& raw, Body& body, Fault& bad) {
    // The empty key says that the body itself is at fault; parse_level then nests it, giving
    // "bodies[2]" without a trailing dot.
    if (!raw.is_object()) return fail(bad, "");
    const json* kind = json_read::find(raw, "kind");
    if (!kind || !kind->is_string()) return fail(bad, "kind");
    body.kind = body_kind_from_text(kind->get_ref<const std::string&>());
    if (!read_point(json_read::find(raw, "pos"), COORD, body.pos, bad, "pos")) return false;
    if (!read_in(json_read::find(raw, "mass"), MASS, body.mass, bad, "mass")) return false;
    if (!read_in(json_read::find(raw, "radius"), EXTENT, body.radius, bad, "radius")) return false;
    // The run tests a star's zone and an ember's ring on every step.
    const json* v = json_read::find(raw, "zone");
    // A star without a zone reaches read_in with a null pointer and faults there. On other kinds
    // the key may be missing, but a zone that is present must still be valid. The ring below
    // follows the same pattern for embers.
    if ((v || body.kind == BodyKind::STAR) && !read_in(v, EXTENT, body.zone, bad, "zone")) return false;
    v = json_read::find(raw, "ring");
    if ((v || body.kind == BodyKind::EMBER) && !read_in(v, EXTENT, body.ring, bad, "ring")) return false;
    body.extra = json::object();
    for (auto it = raw.begin(); it != raw.end(); ++it) {
        const std::string& k = it.key();
        // Keys held in typed fields are left out of extra. The kind text is the exception: for
        // BodyKind::OTHER the enum no longer tells which text was read, so the text stays in
        // extra.
        const bool typed = k == "pos" || k == "mass" || k == "radius" || k == "zone" || k == "ring" ||
                           (k == "kind" && body.kind != BodyKind::OTHER);
        if (!typed) body.extra[k] = it.value();
    }
    return true;
}

// Converts one raw level. On a fault, `bad` names the key ("" when the level
// itself is not an object) and the result is false.
bool parse_level(const json& raw, bool code_required, LevelDef& level, Fault& bad) {
    if (!raw.is_object()) return fail(bad, "");
    // Starts from a fresh record, so optional keys that are absent keep the defaults of LevelDef
    // and nothing from an earlier use of level survives.
    level = LevelDef{};
    level.is_empty = false;
    level.size = SectorDefs::SIZE;

    if (!read_point(json_read::find(raw, "start_pos"), COORD, level.start_pos, bad, "start_pos")) return false;
    if (!read_point(json_read::find(raw, "start_vel"), SPEED, level.start_vel, bad, "start_vel")) return false;

    const json* v = json_read::find(raw, "bodies");
    if (!v || !v->is_array()) return fail(bad, "bodies");
    level.bodies.reserve(v->size());
    for (size_t i = 0; i < v->size(); ++i) {
        Body b;
        // The first faulty body ends the whole level; a level is never kept with some of its
        // bodies left out. Asteroids and pods below are held to the same rule.
        if (!parse_body((*v)[i], b, bad)) {
            bad.nest("bodies[" + std::to_string(i) + "]");
            return false;
        }
        level.bodies.push_back(std::move(b));
    }

    v = json_read::find(raw, "asteroids");
    if (!v || !v->is_array()) return fail(bad, "asteroids");
    for (size_t i = 0; i < v->size(); ++i) {
        const json& a = (*v)[i];
        Asteroid rock;
        const std::string at = "asteroids[" + std::to_string(i) + "]";
        if (!a.is_object()) return fail(bad, at);
        if (!read_point(json_read::find(a, "pos"), COORD, rock.pos, bad, at + ".pos")) return false;
        if (!read_in(json_read::find(a, "r"), EXTENT, rock.r, bad, at + ".r")) return false;
        level.asteroids.push_back(rock);
    }

    v = json_read::find(raw, "pods");
    if (!v || !v->is_array()) return fail(bad, "pods");
    for (size_t i = 0; i < v->size(); ++i) {
        glm::dvec2 p;
        // A pod is a bare [x, y] pair, not an object, so the element itself is passed as the point
        // and the key is just its index.
        if (!read_point(&(*v)[i], COORD, p, bad, "pods[" + std::to_string(i) + "]")) return false;
        level.pods.push_back(p);
    }

    if (!read_in(json_read::find(raw, "heat"), HEAT, level.heat, bad, "heat")) return false;
    if (!read_int_in(json_read::find(raw, "fuel"), FUEL, level.fuel, bad, "fuel")) return false;
    v = json_read::find(raw, "stage");
    if (!v || !read_int(*v, level.stage)) return fail(bad, "stage");

    if ((v = json_read::find_present(raw, "tutorial"))) {
        if (!v->is_boolean()) return fail(bad, "tutorial");
        level.tutorial = v->get<bool>();
    }
    // The code is the key into the jewel file, so it is mandatory while that file is loaded, and a
    // null is then a fault. Without the file, a missing or null code is accepted.
    v = code_required ? json_read::find(raw, "code") : json_read::find_present(raw, "code");
    if (v || code_required) {
        if (!v || !v->is_string()) return fail(bad, "code");
        level.code = v->get<std::string>();
    }
    if ((v = json_read::find_present(raw, "name"))) {
        if (!v->is_string()) return fail(bad, "name");
        level.name = v->get<std::string>();
    }
    // The && chain faults only when the key is present and bad; an absent threshold keeps its
    // default.
    if ((v = json_read::find_present(raw, "star3")) && !read_in(v, SECONDS, level.star3, bad, "star3")) return false;
    if ((v = json_read::find_present(raw, "star2")) && !read_in(v, SECONDS, level.star2, bad, "star2")) return false;

    v = json_read::find_present(raw, "route");
    if (v || level.tutorial) {
        // Training levels draw their guide from the route, so they need one.
        if (!v || !v->is_object()) return fail(bad, "route");
        // Filled as a local and assigned once all three numbers have passed, so level.route never
        // holds a partly read route.
        Route r;
        if (!read_in(json_read::find(*v, "angle"), DEGREES, r.angle, bad, "route.angle")) return false;
        if (!read_in(json_read::find(*v, "mag"), FRACTION, r.mag, bad, "route.mag")) return false;
        if (!read_in(json_read::find(*v, "burn_t"), SECONDS, r.burn_t, bad, "route.burn_t")) return false;
        level.route = r;
    }

    // Derived keys ("size", "bark", "hint", "lenses", "lens_pull") come from
    // the constants and the other two files, never from the raw level.
    static constexpr std::string_view KNOWN[] = {
        "start_pos", "start_vel", "bodies", "asteroids", "pods", "heat", "fuel", "stage", "tutorial",
        "code", "name", "star3", "star2", "route", "size", "bark", "hint", "lenses", "lens_pull"};
    // Keeps unknown keys for later readers instead of refusing them. The derived keys are in KNOWN
    // too, so a raw "hint" or "lenses" is dropped here and does not reach extra.
    for (auto it = raw.begin(); it != raw.end(); ++it)
        if (std::find(std::begin(KNOWN), std::end(KNOWN), it.key()) == std::end(KNOWN))
            level.extra[it.key()] = it.value();
    return true;
}

// One route of the jewel file into `level`; false (and no change) when malformed.
bool apply_route(const json& route, LevelDef& level, Fault& bad) {
    if (!route.is_object()) return fail(bad, "");
    int pull = 0;
    if (const json* v = json_read::find_present(route, "pull"); v && !read_int_in(v, DEGREES, pull, bad, "pull"))
        return false;
    // Stones are gathered in a local list and pull in a local number. If the third stone is
    // malformed, the first two are discarded with it and the level stays as it was.
    std::vector<Lens> stones;
    if (const json* v = json_read::find_present(route, "stones")) {
        if (!v->is_array()) return fail(bad, "stones");
        for (size_t i = 0; i < v->size(); ++i) {
            const json& s = (*v)[i];
            const std::string at = "stones[" + std::to_string(i) + "]";
            Lens lens;
            // A stone is the triple [x, y, turn]. The size test must come first, since the reads
            // after it index the array; turn is truncated, so 90.7 becomes 90.
            if (!s.is_array() || s.size() != 3 || !read_number(s[0], lens.pos.x) || !read_number(s[1], lens.pos.y) ||
                !read_int(s[2], lens.turn))
                return fail(bad, at);
            if (!within(lens.pos.x, COORD) || !within(lens.pos.y, COORD)) return fail(bad, at, COORD.text);
            // Position and turn share the key "stones[i]", so the word "turn" in the range text
            // tells the two faults apart in the log.
            if (!within(lens.turn, DEGREES)) return fail(bad, at, "turn " + std::string(DEGREES.text));
            stones.push_back(lens);
        }
    }
    level.lens_pull = pull;
    level.lenses.insert(level.lenses.end(), stones.begin(), stones.end());
    return true;
}

std::optional<json> read_json(std::string_view path) {
    std::optional<std::string> text = Resources::read_text(path);
    if (!text) return std::nullopt;
    // Passing false turns exceptions off. A discarded value is not an object, so the callers'
    // is_object test catches broken syntax and a wrong top-level type alike, while nullopt means
    // that no text was read.
    return json::parse(*text, nullptr, false);   // a parse error gives a "discarded" value
}

// Clears the cache before reading, so each early return leaves levels empty and the next query
// tries again. Since levels stays empty until the last loop, nothing called from here may use
// count() or get_sector(): that would start the load again without end.
void load() {
    Cache& c = cache();
    c.levels.clear();
    c.stages = json::array();

    const std::string data_path(SectorDefs::DATA_PATH);
    std::optional<json> doc = read_json(SectorDefs::DATA_PATH);
    if (!doc) {
        log_error(format("SectorDefs: cannot open %s", data_path.c_str()));
        return;
    }
    if (!doc->is_object()) {
        log_error(format("SectorDefs: %s is not valid JSON", data_path.c_str()));
        return;
    }
    if (const json* st = json_read::find_present(*doc, "stages")) {
        if (st->is_array()) c.stages = *st;
        else log_error(format("SectorDefs: %s: \"stages\" is not a list", data_path.c_str()));
    }

    // Read first: while the jewel file is there, every level needs its code.
    const std::string lens_path(SectorDefs::LENSES_PATH);
    // A jewel file that cannot be read is not logged: levels then load without stones. One that is
    // not an object is logged and reset, which also lifts the demand for codes in parse_level.
    std::optional<json> lenses = read_json(SectorDefs::LENSES_PATH);
    if (lenses && !lenses->is_object()) {
        log_error(format("SectorDefs: %s is not valid JSON", lens_path.c_str()));
        lenses.reset();
    }

    std::vector<std::optional<LevelDef>> raw_levels;
    if (const json* lv = json_read::find_present(*doc, "levels")) {
        if (!lv->is_array()) {
            log_error(format("SectorDefs: %s: \"levels\" is not a list", data_path.c_str()));
        } else {
            // One slot per entry in the file, readable or not, so that slot i, text row i and
            // level index i stay the same thing.
            raw_levels.resize(lv->size());
            for (size_t i = 0; i < lv->size(); ++i) {
                LevelDef level;
                Fault bad;
                if (parse_level((*lv)[i], lenses.has_value(), level, bad)) {
                    raw_levels[i] = std::move(level);
                } else if (bad.key.empty()) {
                    log_error(format("SectorDefs: %s level %d: not an object", data_path.c_str(), int(i)));
                } else {
                    log_error(format("SectorDefs: %s level %d: %s", data_path.c_str(), int(i), bad.text().c_str()));
                }
            }
        }
    }

    // A level that cannot be read keeps its place with a stand-in flight, so
    // the levels after it keep their indices: stored stars, the board and the
    // unlock chain are all keyed by index.
    if (std::any_of(raw_levels.begin(), raw_levels.end(), [](const auto& l) { return l.has_value(); }))
        for (std::optional<LevelDef>& slot : raw_levels)
            if (!slot) {
                // With three entries and a bad one at index 1, the catalogue still has three
                // levels and the last keeps index 2. If no entry was readable, the slots stay
                // empty and the catalogue too.
                slot = SectorDefs::intro_demo_def();
                slot->name = "UNCHARTED SECTOR";
                slot->stand_in = true;
            }

    // Text rows follow the file's level order, one row per level.
    const std::string text_path(SectorDefs::TEXT_PATH);
    if (std::optional<json> text = read_json(SectorDefs::TEXT_PATH); text && !text->is_object()) {
        log_error(format("SectorDefs: %s is not valid JSON", text_path.c_str()));
    } else if (text) {
        const json* rows = json_read::find(*text, "levels");
        if (!rows || !rows->is_array()) {
            log_error(format("SectorDefs: %s: \"levels\" is not a list", text_path.c_str()));
        } else {
            // Surplus text rows are ignored, and levels without a row keep the name from the level
            // file.
            const size_t n = std::min(rows->size(), raw_levels.size());
            for (size_t i = 0; i < n; ++i) {
                const json& row = (*rows)[i];
                // A row needs four entries: name, speaker, line and hint. A shorter one is skipped
                // whole, so the level keeps what it had.
                if (!raw_levels[i] || !row.is_array() || row.size() < 4) continue;
                LevelDef& level = *raw_levels[i];
                level.name = as_text(row[0]);
                level.bark = Bark{as_text(row[1]), as_text(row[2])};
                level.hint = as_text(row[3]);
            }
        }
    }

    for (std::optional<LevelDef>& slot : raw_levels) {
        if (!slot) continue;
        LevelDef& level = *slot;
        // The level's own hint and bark would describe a layout that is not there.
        if (level.stand_in) {
            // Runs after the text pass so that it replaces the row's hint and bark. The name is
            // left alone: it is the row's name when there is a usable row, otherwise UNCHARTED
            // SECTOR.
            level.hint = std::string("THIS CHART IS DAMAGED. A PRACTICE FLIGHT STANDS IN.");
            level.bark = Bark{"SLATE", "This chart's garbled. We'll fly a practice line instead."};
        }
        if (lenses && !level.stand_in) {
            auto it = lenses->find(level.code);
            Fault bad;
            // A code without an entry is no error and gives no stones. A malformed entry is logged
            // and costs the level its jewels, not its place in the catalogue.
            if (it != lenses->end() && !apply_route(*it, level, bad)) {
                log_error(format("SectorDefs: %s \"%s\": %s", lens_path.c_str(), level.code.c_str(),
                                 bad.key.empty() ? "not an object" : bad.text().c_str()));
            }
            if (level.lenses.size() > size_t(SectorRun::MAX_LENSES)) {
                log_error(format("SectorDefs: %s \"%s\": more than %d stones, the rest are ignored",
                                 lens_path.c_str(), level.code.c_str(), SectorRun::MAX_LENSES));
                level.lenses.resize(size_t(SectorRun::MAX_LENSES));
            }
        }
        c.levels.push_back(std::move(level));
    }
    if (c.levels.empty()) log_error(format("SectorDefs: %s holds no usable level", data_path.c_str()));
}

void ensure_loaded() {
    // The test looks at levels alone: a file that gave stages but no level is read again on the
    // next query.
    if (cache().levels.empty()) load();
}

} // namespace

// ---- catalogue ------------------------------------------------------------------

int SectorDefs::count() {
    ensure_loaded();
    return int(cache().levels.size());
}

LevelDef SectorDefs::get_sector(int index) {
    ensure_loaded();
    const std::vector<LevelDef>& levels = cache().levels;
    // Must come before the clamp, whose upper bound would be -1 with no levels, below its lower
    // bound. With 50 levels, index -3 gives level 0 and index 99 gives level 49.
    if (levels.empty()) return LevelDef{};
    return levels[size_t(std::clamp(index, 0, int(levels.size()) - 1))];
}

int SectorDefs::stage_count() {
    ensure_loaded();
    return int(cache().stages.size());
}

std::string SectorDefs::stage_name(int stage) {
    ensure_loaded();
    const json& stages = cache().stages;
    // The sign is tested before the cast, because a negative stage would turn into a huge size_t.
    if (stage < 0 || size_t(stage) >= stages.size()) return "";
    const json& s = stages[size_t(stage)];
    if (!s.is_object()) return "";
    const json* name = json_read::find_present(s, "name");
    return name ? as_text(*name) : "";
}

void SectorDefs::_reset() {
    cache().levels.clear();
    cache().stages = json::array();
}

std::string SectorDefs::level_label(int index) {
    // Index 23 gives 23 / 10 + 1 = 3 and 23 % 10 + 1 = 4, so "3-4". The index is not clamped to
    // the catalogue.
    return format("%d-%d", stage_of(index) + 1, index % PER_STAGE + 1);
}

// ---- prizes, goals, barks ----------------------------------------------------------

std::vector<Prize> SectorDefs::prizes_for(int total_stars) {
    std::vector<Prize> held;
    for (const Prize& p : PRIZES)
        if (p.stars <= total_stars) held.push_back(p);
    return held;
}

std::optional<Prize> SectorDefs::next_prize(int total_stars) {
    // Relies on PRIZES being sorted by rising stars: at 45 stars the first row above is the one at
    // 70. At 130 or more there is none left.
    for (const Prize& p : PRIZES)
        if (p.stars > total_stars) return p;
    return std::nullopt;
}

// Bonuses add to what the level holds, so call this once per fresh copy; a second call would add
// them again. At 130 stars heat gains 6, fuel gains 2 up to the cap, and a star zone of 120 grows
// by 1.12 * 1.12 to about 150.5. A new prize id has no effect until it gets a branch here.
LevelDef& SectorDefs::apply_prizes(LevelDef& level, int total_stars) {
    double heat_bonus = 0.0;
    int fuel_bonus = 0;
    double zone_factor = 1.0;
    for (const Prize& p : prizes_for(total_stars)) {
        if (p.id == "heat1" || p.id == "heat2") heat_bonus += 3.0;
        else if (p.id == "fuel1" || p.id == "fuel2") fuel_bonus += 1;
        else if (p.id == "zone1" || p.id == "zone2") zone_factor *= 1.12;
    }
    level.heat = level.heat + heat_bonus;
    level.fuel = std::min(level.fuel + fuel_bonus, SectorRun::FUEL_MAX);
    for (Body& b : level.bodies)
        if (b.kind == BodyKind::STAR) b.zone = b.zone * zone_factor;
    return level;
}

bool SectorDefs::meets_jewel_goal(int stage, int taken, int available, int stars, int burns) {
    // The taken test also refuses a level without jewels, where 0 of 0 would otherwise count as
    // all. Stage 0 is content with a single jewel and a win.
    if (taken <= 0 || stars <= 0 || (stage >= 1 && taken != available)) return false;
    // Stage 2 asks for 2 stars and stage 3 for 3; the min holds stage 4 at 3 stars, and the line
    // below adds its single burn.
    if (stage >= 2 && stars < std::min(stage, 3)) return false;
    return stage < 4 || burns == 1;
}

const Bark* SectorDefs::fail_bark(std::string_view cause) {
    // The table's std::less<> lets the string_view be looked up without building a string. The
    // returned pointer refers to the static table, so callers must not free it.
    auto it = FAIL_BARKS.find(cause);
    return it == FAIL_BARKS.end() ? nullptr : &it->second;
}

const Bark* SectorDefs::win_bark(int stars) {
    auto it = WIN_BARKS.find(stars);
    return it == WIN_BARKS.end() ? nullptr : &it->second;
}

// ---- intro demo ------------------------------------------------------------------------

LevelDef SectorDefs::intro_demo_def() {
    // Also the flight that load() puts in place of unreadable levels, so a change to this layout
    // changes those levels as well. It is built from constants alone and must not query the
    // catalogue.
    LevelDef d;
    d.is_empty = false;
    d.name = "DEMO";
    d.size = SIZE;
    d.start_pos = {180.0, 520.0};
    d.start_vel = {60.0, -14.0};
    Body giant;
    giant.kind = BodyKind::GIANT;
    giant.pos = {760.0, 300.0};
    giant.mass = 55.0;
    giant.radius = 48.0;
    Body star;
    star.kind = BodyKind::STAR;
    star.pos = {1360.0, 430.0};
    star.mass = 20.0;
    star.radius = 40.0;
    star.zone = 120.0;
    d.bodies = {giant, star};
    d.heat = 40.0;
    d.fuel = 3;
    d.star3 = 1.0;
    d.star2 = 0.5;
    return d;
}

} // namespace kel::game
