#include "game/flight/SectorDefs.h"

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

struct Cache {
    std::vector<LevelDef> levels;
    json stages = json::array();
};

Cache& cache() {
    static Cache c;
    return c;
}

bool read_number(const json& j, double& out) {
    if (!j.is_number()) return false;
    const double v = j.get<double>();
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

// Numbers truncated toward zero; out-of-range values are refused rather than
// cast (the cast would be undefined).
bool read_int(const json& j, int& out) {
    double v = 0.0;
    if (!read_number(j, v)) return false;
    if (!(v > -2147483649.0 && v < 2147483648.0)) return false;
    out = int(v);
    return true;
}

bool read_vec2(const json& j, glm::dvec2& out) {
    if (!j.is_array() || j.size() != 2) return false;
    double x = 0.0, y = 0.0;
    if (!read_number(j[0], x) || !read_number(j[1], y)) return false;
    out = {x, y};
    return true;
}

// Level texts are read as texts whatever the JSON type.
std::string as_text(const json& j) {
    if (j.is_string()) return j.get<std::string>();
    if (j.is_null()) return "";
    return j.dump(-1, ' ', false, json::error_handler_t::replace);   // never throws
}

const json* find_key(const json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// An optional key written as null counts as absent.
const json* find_optional(const json& obj, const char* key) {
    const json* v = find_key(obj, key);
    return v && !v->is_null() ? v : nullptr;
}

// Records the faulty key ("" = the value itself) for the caller's error line.
bool fail(std::string& bad, std::string key) {
    bad = std::move(key);
    return false;
}

// Converts one raw body; on a fault names the key and returns false.
bool parse_body(const json& raw, Body& body, std::string& bad) {
    if (!raw.is_object()) return fail(bad, "");
    const json* kind = find_key(raw, "kind");
    if (!kind || !kind->is_string()) return fail(bad, "kind");
    body.kind = body_kind_from_text(kind->get_ref<const std::string&>());
    const json* v = find_key(raw, "pos");
    if (!v || !read_vec2(*v, body.pos)) return fail(bad, "pos");
    v = find_key(raw, "mass");
    if (!v || !read_number(*v, body.mass)) return fail(bad, "mass");
    v = find_key(raw, "radius");
    if (!v || !read_number(*v, body.radius)) return fail(bad, "radius");
    // The run tests a star's zone and an ember's ring on every step.
    v = find_key(raw, "zone");
    if ((v || body.kind == BodyKind::STAR) && (!v || !read_number(*v, body.zone))) return fail(bad, "zone");
    v = find_key(raw, "ring");
    if ((v || body.kind == BodyKind::EMBER) && (!v || !read_number(*v, body.ring))) return fail(bad, "ring");
    body.extra = json::object();
    for (auto it = raw.begin(); it != raw.end(); ++it) {
        const std::string& k = it.key();
        const bool typed = k == "pos" || k == "mass" || k == "radius" || k == "zone" || k == "ring" ||
                           (k == "kind" && body.kind != BodyKind::OTHER);
        if (!typed) body.extra[k] = it.value();
    }
    return true;
}

// Converts one raw level. On a fault, `bad` names the key ("" when the level
// itself is not an object) and the result is false.
bool parse_level(const json& raw, bool code_required, LevelDef& level, std::string& bad) {
    if (!raw.is_object()) return fail(bad, "");
    level = LevelDef{};
    level.is_empty = false;
    level.size = SectorDefs::SIZE;

    const json* v = find_key(raw, "start_pos");
    if (!v || !read_vec2(*v, level.start_pos)) return fail(bad, "start_pos");
    v = find_key(raw, "start_vel");
    if (!v || !read_vec2(*v, level.start_vel)) return fail(bad, "start_vel");

    v = find_key(raw, "bodies");
    if (!v || !v->is_array()) return fail(bad, "bodies");
    level.bodies.reserve(v->size());
    for (size_t i = 0; i < v->size(); ++i) {
        Body b;
        std::string sub;
        if (!parse_body((*v)[i], b, sub)) {
            bad = "bodies[" + std::to_string(i) + "]" + (sub.empty() ? "" : "." + sub);
            return false;
        }
        level.bodies.push_back(std::move(b));
    }

    v = find_key(raw, "asteroids");
    if (!v || !v->is_array()) return fail(bad, "asteroids");
    for (size_t i = 0; i < v->size(); ++i) {
        const json& a = (*v)[i];
        Asteroid rock;
        const std::string at = "asteroids[" + std::to_string(i) + "]";
        if (!a.is_object()) return fail(bad, at);
        const json* p = find_key(a, "pos");
        if (!p || !read_vec2(*p, rock.pos)) return fail(bad, at + ".pos");
        const json* r = find_key(a, "r");
        if (!r || !read_number(*r, rock.r)) return fail(bad, at + ".r");
        level.asteroids.push_back(rock);
    }

    v = find_key(raw, "pods");
    if (!v || !v->is_array()) return fail(bad, "pods");
    for (size_t i = 0; i < v->size(); ++i) {
        glm::dvec2 p;
        if (!read_vec2((*v)[i], p)) return fail(bad, "pods[" + std::to_string(i) + "]");
        level.pods.push_back(p);
    }

    v = find_key(raw, "heat");
    if (!v || !read_number(*v, level.heat)) return fail(bad, "heat");
    v = find_key(raw, "fuel");
    if (!v || !read_int(*v, level.fuel)) return fail(bad, "fuel");
    v = find_key(raw, "stage");
    if (!v || !read_int(*v, level.stage)) return fail(bad, "stage");

    if ((v = find_optional(raw, "tutorial"))) {
        if (!v->is_boolean()) return fail(bad, "tutorial");
        level.tutorial = v->get<bool>();
    }
    v = code_required ? find_key(raw, "code") : find_optional(raw, "code");
    if (v || code_required) {
        if (!v || !v->is_string()) return fail(bad, "code");
        level.code = v->get<std::string>();
    }
    if ((v = find_optional(raw, "name"))) {
        if (!v->is_string()) return fail(bad, "name");
        level.name = v->get<std::string>();
    }
    if ((v = find_optional(raw, "star3")) && !read_number(*v, level.star3)) return fail(bad, "star3");
    if ((v = find_optional(raw, "star2")) && !read_number(*v, level.star2)) return fail(bad, "star2");

    v = find_optional(raw, "route");
    if (v || level.tutorial) {
        // Training levels draw their guide from the route, so they need one.
        if (!v || !v->is_object()) return fail(bad, "route");
        Route r;
        const json* f = find_key(*v, "angle");
        if (!f || !read_number(*f, r.angle)) return fail(bad, "route.angle");
        f = find_key(*v, "mag");
        if (!f || !read_number(*f, r.mag)) return fail(bad, "route.mag");
        f = find_key(*v, "burn_t");
        if (!f || !read_number(*f, r.burn_t)) return fail(bad, "route.burn_t");
        level.route = r;
    }

    // Derived keys ("size", "bark", "hint", "lenses", "lens_pull") come from
    // the constants and the other two files, never from the raw level.
    static constexpr std::string_view KNOWN[] = {
        "start_pos", "start_vel", "bodies", "asteroids", "pods", "heat", "fuel", "stage", "tutorial",
        "code", "name", "star3", "star2", "route", "size", "bark", "hint", "lenses", "lens_pull"};
    for (auto it = raw.begin(); it != raw.end(); ++it)
        if (std::find(std::begin(KNOWN), std::end(KNOWN), it.key()) == std::end(KNOWN))
            level.extra[it.key()] = it.value();
    return true;
}

// One route of the jewel file into `level`; false (and no change) when malformed.
bool apply_route(const json& route, LevelDef& level, std::string& bad) {
    if (!route.is_object()) return fail(bad, "");
    int pull = 0;
    if (const json* v = find_optional(route, "pull"); v && !read_int(*v, pull)) return fail(bad, "pull");
    std::vector<Lens> stones;
    if (const json* v = find_optional(route, "stones")) {
        if (!v->is_array()) return fail(bad, "stones");
        for (size_t i = 0; i < v->size(); ++i) {
            const json& s = (*v)[i];
            Lens lens;
            if (!s.is_array() || s.size() != 3 || !read_number(s[0], lens.pos.x) ||
                !read_number(s[1], lens.pos.y) || !read_int(s[2], lens.turn))
                return fail(bad, "stones[" + std::to_string(i) + "]");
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
    return json::parse(*text, nullptr, false);   // a parse error gives a "discarded" value
}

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
    if (const json* st = find_optional(*doc, "stages")) {
        if (st->is_array()) c.stages = *st;
        else log_error(format("SectorDefs: %s: \"stages\" is not a list", data_path.c_str()));
    }

    // Read first: while the jewel file is there, every level needs its code.
    const std::string lens_path(SectorDefs::LENSES_PATH);
    std::optional<json> lenses = read_json(SectorDefs::LENSES_PATH);
    if (lenses && !lenses->is_object()) {
        log_error(format("SectorDefs: %s is not valid JSON", lens_path.c_str()));
        lenses.reset();
    }

    std::vector<std::optional<LevelDef>> raw_levels;
    if (const json* lv = find_optional(*doc, "levels")) {
        if (!lv->is_array()) {
            log_error(format("SectorDefs: %s: \"levels\" is not a list", data_path.c_str()));
        } else {
            raw_levels.resize(lv->size());
            for (size_t i = 0; i < lv->size(); ++i) {
                LevelDef level;
                std::string bad;
                if (parse_level((*lv)[i], lenses.has_value(), level, bad)) {
                    raw_levels[i] = std::move(level);
                } else if (bad.empty()) {
                    log_error(format("SectorDefs: %s level %d: not an object", data_path.c_str(), int(i)));
                } else {
                    log_error(format("SectorDefs: %s level %d: missing or invalid \"%s\"", data_path.c_str(),
                                     int(i), bad.c_str()));
                }
            }
        }
    }

    // Text rows follow the file's level order, so a skipped level does not
    // shift the names of the ones after it.
    if (std::optional<json> text = read_json(SectorDefs::TEXT_PATH); text && text->is_object()) {
        if (const json* rows = find_key(*text, "levels"); rows && rows->is_array()) {
            const size_t n = std::min(rows->size(), raw_levels.size());
            for (size_t i = 0; i < n; ++i) {
                const json& row = (*rows)[i];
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
        if (lenses) {
            auto it = lenses->find(level.code);
            std::string bad;
            if (it != lenses->end() && !apply_route(*it, level, bad)) {
                log_error(format("SectorDefs: %s \"%s\": %s%s%s", lens_path.c_str(), level.code.c_str(),
                                 bad.empty() ? "not an object" : "missing or invalid \"", bad.c_str(),
                                 bad.empty() ? "" : "\""));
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
    if (stage < 0 || size_t(stage) >= stages.size()) return "";
    const json& s = stages[size_t(stage)];
    if (!s.is_object()) return "";
    const json* name = find_optional(s, "name");
    return name ? as_text(*name) : "";
}

void SectorDefs::_reset() {
    cache().levels.clear();
    cache().stages = json::array();
}

std::string SectorDefs::level_label(int index) {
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
    for (const Prize& p : PRIZES)
        if (p.stars > total_stars) return p;
    return std::nullopt;
}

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
    if (taken <= 0 || stars <= 0 || (stage >= 1 && taken != available)) return false;
    if (stage >= 2 && stars < std::min(stage, 3)) return false;
    return stage < 4 || burns == 1;
}

const Bark* SectorDefs::fail_bark(std::string_view cause) {
    auto it = FAIL_BARKS.find(cause);
    return it == FAIL_BARKS.end() ? nullptr : &it->second;
}

const Bark* SectorDefs::win_bark(int stars) {
    auto it = WIN_BARKS.find(stars);
    return it == WIN_BARKS.end() ? nullptr : &it->second;
}

// ---- intro demo ------------------------------------------------------------------------

LevelDef SectorDefs::intro_demo_def() {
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
