// The raw campaign files against their formats, key by key, so a typo is
// reported with its level and key instead of silently falling back.

#include "tools/levelcheck/LevelCheck.h"

#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "game/flight/SectorDefs.h"

#include <cctype>
#include <cmath>
#include <set>

namespace kel::levelcheck {

using nlohmann::json;
using game::SectorDefs;

namespace {

// The campaign the game's tables are written for (medals, goals, titles).
constexpr int CAMPAIGN_STAGES = 5;
// Follows PER_STAGE, so a change to the stage length also changes the number of levels expected in
// the file.
constexpr int CAMPAIGN_LEVELS = CAMPAIGN_STAGES * SectorDefs::PER_STAGE;

// Lengths that still read at a glance on the HUD and the level card.
constexpr size_t CODE_CHARS = 6;
// The limits are inclusive: a name with a size() of 22 passes and one of 23 is reported.
constexpr size_t NAME_CHARS = 22;
constexpr size_t BARK_CHARS = 72;
constexpr size_t HINT_CHARS = 56;

// Gathers faults instead of stopping at the first, so one run shows everything wrong with the
// files. The reading methods return true only when a usable value was found. Callers test that
// before any range check, which keeps one bad key from being reported twice.
class Checker {
public:
    std::vector<Problem> problems;

    void add(int level, std::string key, std::string what) {
        problems.push_back({level, std::move(key), std::move(what)});
    }

    // Reads one number. An absent key is a fault only when it is required, but a key that is
    // present with the wrong type is always reported. On failure *out is left alone, so the
    // caller's starting value remains.
    bool number(const json& obj, int level, const std::string& prefix, const char* key, bool required,
                double* out = nullptr) {
        const json* v = json_read::find(obj, key);
        if (!v) {
            if (required) add(level, prefix + key, "missing");
            return false;
        }
        const std::optional<double> d = json_read::number(*v);
        if (!d) {
            add(level, prefix + key, "not a number");
            return false;
        }
        if (out) *out = *d;
        return true;
    }

    // Checks the shape before touching the elements, because indexing past the end of a const JSON
    // array is undefined. The second number is looked at only if the first was good, so testing b
    // covers both. x and y are written together or not at all.
    bool vec2(const json& j, int level, const std::string& key, double* x = nullptr, double* y = nullptr) {
        const std::optional<double> a = j.is_array() && j.size() == 2 ? json_read::number(j[0]) : std::nullopt;
        const std::optional<double> b = a ? json_read::number(j[1]) : std::nullopt;
        if (!b) {
            add(level, key, "not a pair of numbers [x, y]");
            return false;
        }
        if (x) *x = *a;
        if (y) *y = *b;
        return true;
    }

    // A point that must lie on the visible playfield.
    void on_field(int level, const std::string& key, double x, double y) {
        // The edges count as inside, so (0, 0) passes and (-1, 0) does not. The test takes its
        // limits from SectorDefs::SIZE while the message spells them out, so a change of field
        // size must be made in both.
        if (x < 0.0 || x > SectorDefs::SIZE.x || y < 0.0 || y > SectorDefs::SIZE.y)
            add(level, key, format("(%.0f, %.0f) lies outside the 1600 x 700 field", x, y));
    }

    // Catches misspelt optional keys, which no check for a missing key would notice: "tutoral" is
    // reported here. A new key in the format has to be added to the caller's list, or every file
    // that uses it fails.
    void unknown_keys(const json& obj, int level, const std::string& prefix, std::initializer_list<const char*> known) {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            bool found = false;
            for (const char* k : known) found = found || it.key() == k;
            if (!found) add(level, prefix + it.key(), "unknown key");
        }
    }
};

// Digits, spaces and punctuation are not lower case, so "LEVEL 1-2" passes and "Level" does not.
// The bytes are read as unsigned because std::islower is undefined for negative values.
bool has_lower(const std::string& s) {
    for (unsigned char c : s)
        if (std::islower(c)) return true;
    return false;
}

// The path in `at`, such as "bodies[2]", is put before every key to give "bodies[2].zone". `stars`
// belongs to the caller and adds up over all the level's bodies.
void check_body(Checker& c, const json& b, int level, const std::string& at, int& stars) {
    if (!b.is_object()) return c.add(level, at, "not an object");
    auto kind_it = b.find("kind");
    std::string kind;
    // After either fault kind stays empty, which keeps the test for unknown kinds below from
    // reporting the same body again.
    if (kind_it == b.end()) c.add(level, at + ".kind", "missing");
    else if (!kind_it->is_string()) c.add(level, at + ".kind", "not a text");
    else kind = kind_it->get<std::string>();
    const bool known_kind = kind == "star" || kind == "giant" || kind == "black_hole" || kind == "ember";
    if (!kind.empty() && !known_kind) c.add(level, at + ".kind", "\"" + kind + "\" is not star, giant, black_hole or ember");
    if (kind == "star") ++stars;

    auto pos = b.find("pos");
    double x = 0.0, y = 0.0;
    if (pos == b.end()) c.add(level, at + ".pos", "missing");
    else if (c.vec2(*pos, level, at + ".pos", &x, &y)) c.on_field(level, at + ".pos", x, y);

    double mass = 0.0, radius = 0.0;
    // The range is tested only after a successful read, so a missing mass is reported as missing
    // and not also as too small.
    if (c.number(b, level, at + ".", "mass", true, &mass) && mass <= 0.0) c.add(level, at + ".mass", "must be above 0");
    if (c.number(b, level, at + ".", "radius", true, &radius) && radius <= 0.0)
        c.add(level, at + ".radius", "must be above 0");

    double zone = 0.0, ring = 0.0;
    const bool has_zone = b.contains("zone");
    const bool has_ring = b.contains("ring");
    if (kind == "star") {
        // A zone equal to the radius fails as well: with radius 30, a zone of 30 is refused and 31
        // passes. If the radius could not be read it is still 0 here, so the zone only has to be
        // above 0.
        if (c.number(b, level, at + ".", "zone", true, &zone) && zone <= radius)
            c.add(level, at + ".zone", "the warm zone must reach beyond the star's disc");
    } else if (has_zone) {
        c.add(level, at + ".zone", "only stars have a warm zone");
    }
    if (kind == "ember") {
        // The planet has a size of its own, so the ring is measured against the ember's radius
        // plus PLANET_R. A ring no larger than that would lie wholly within the distance at which
        // the planet crashes.
        if (c.number(b, level, at + ".", "ring", true, &ring) && ring <= radius + SectorRun::PLANET_R)
            c.add(level, at + ".ring", "the warming ring must reach beyond the ember's crash distance");
    } else if (has_ring) {
        c.add(level, at + ".ring", "only embers have a warming ring");
    }
    c.unknown_keys(b, level, at + ".", {"kind", "pos", "mass", "radius", "zone", "ring"});
}

// Checks one level, carrying on after each fault so that a single run lists them all. i is the
// 0-based position in the file and decides which stage the level belongs to and whether it must be
// the training flight. `codes` is shared by all the calls, which is how a repeated code is found.
void check_level(Checker& c, const json& lv, int i, std::set<std::string>& codes, bool& any_tutorial) {
    if (!lv.is_object()) return c.add(i, "", "not an object");
    const std::string none;

    // Both pairs are required, but only start_pos is held to the field. start_vel may have any
    // values, negative ones included.
    for (const char* key : {"start_pos", "start_vel"}) {
        auto it = lv.find(key);
        double x = 0.0, y = 0.0;
        if (it == lv.end()) c.add(i, key, "missing");
        else if (c.vec2(*it, i, key, &x, &y) && std::string_view(key) == "start_pos") c.on_field(i, key, x, y);
    }

    auto bodies = lv.find("bodies");
    int stars = 0;
    if (bodies == lv.end()) c.add(i, "bodies", "missing");
    else if (!bodies->is_array()) c.add(i, "bodies", "not a list");
    else {
        for (size_t k = 0; k < bodies->size(); ++k) check_body(c, (*bodies)[k], i, format("bodies[%d]", int(k)), stars);
        // One star keeps the goal readable at once; the game would take the last.
        if (stars != 1) c.add(i, "bodies", format("%d stars; a level has exactly one goal star", stars));
    }

    auto rocks = lv.find("asteroids");
    if (rocks == lv.end()) c.add(i, "asteroids", "missing");
    else if (!rocks->is_array()) c.add(i, "asteroids", "not a list");
    else {
        // A bad asteroid is reported under its own index and the loop goes on to the next.
        for (size_t k = 0; k < rocks->size(); ++k) {
            const json& a = (*rocks)[k];
            const std::string at = format("asteroids[%d]", int(k));
            if (!a.is_object()) {
                c.add(i, at, "not an object");
                continue;
            }
            auto p = a.find("pos");
            double x = 0.0, y = 0.0, r = 0.0;
            if (p == a.end()) c.add(i, at + ".pos", "missing");
            else if (c.vec2(*p, i, at + ".pos", &x, &y)) c.on_field(i, at + ".pos", x, y);
            if (c.number(a, i, at + ".", "r", true, &r) && r <= 0.0) c.add(i, at + ".r", "must be above 0");
            c.unknown_keys(a, i, at + ".", {"pos", "r"});
        }
    }

    auto pods = lv.find("pods");
    if (pods == lv.end()) c.add(i, "pods", "missing");
    else if (!pods->is_array()) c.add(i, "pods", "not a list");
    else {
        // A pod is a bare [x, y] pair with no keys of its own, so its fault is filed under
        // "pods[k]" itself.
        for (size_t k = 0; k < pods->size(); ++k) {
            double x = 0.0, y = 0.0;
            const std::string at = format("pods[%d]", int(k));
            if (c.vec2((*pods)[k], i, at, &x, &y)) c.on_field(i, at, x, y);
        }
    }

    double heat = 0.0, fuel = 0.0, stage = 0.0, star3 = 0.0, star2 = 0.0;
    // The result is kept because star3 is compared with the heat further down, and that comparison
    // means nothing if the heat could not be read.
    const bool h = c.number(lv, i, none, "heat", true, &heat);
    if (h && heat <= 0.0) c.add(i, "heat", "must be above 0");
    // Read as a double so that a fraction can be seen and refused: 2.5 differs from its floor of
    // 2. The upper limit is the game's own FUEL_MAX.
    if (c.number(lv, i, none, "fuel", true, &fuel) &&
        (fuel != std::floor(fuel) || fuel < 1.0 || fuel > SectorRun::FUEL_MAX))
        c.add(i, "fuel", format("must be a whole number 1 ... %d", SectorRun::FUEL_MAX));
    // The stage is fixed by the position in the file: the first PER_STAGE levels must say 1, the
    // next PER_STAGE must say 2. Moving a level across a stage border therefore means changing
    // this key too.
    if (c.number(lv, i, none, "stage", true, &stage) && stage != double(i / SectorDefs::PER_STAGE + 1))
        c.add(i, "stage", format("is %g; level %d belongs to stage %d", stage, i, i / SectorDefs::PER_STAGE + 1));
    const bool s3 = c.number(lv, i, none, "star3", true, &star3);
    const bool s2 = c.number(lv, i, none, "star2", true, &star2);
    // Together with the next check this keeps 0 < star2 < star3 < heat. With heat 20, star3 12 and
    // star2 6 pass, while star2 12 fails because equal thresholds are refused.
    if (s3 && s2 && !(star2 > 0.0 && star2 < star3)) c.add(i, "star2", "must lie between 0 and star3");
    if (s3 && h && star3 >= heat) c.add(i, "star3", "must lie below the starting heat");

    bool tutorial = false;
    // The key is optional and its absence counts as false. Later levels can leave it out, but the
    // first one must set it to true.
    if (auto t = lv.find("tutorial"); t != lv.end()) {
        if (!t->is_boolean()) c.add(i, "tutorial", "not a boolean");
        else tutorial = t->get<bool>();
    }
    if (tutorial) any_tutorial = true;
    // Fails in both directions: a first level that is not the training flight, and any later one
    // that is.
    if (tutorial != (i == 0)) c.add(i, "tutorial", i == 0 ? "the first level is the training flight" : "only the first level is a training flight");

    auto code = lv.find("code");
    if (code == lv.end()) c.add(i, "code", "missing");
    else if (!code->is_string() || code->get<std::string>().empty()) c.add(i, "code", "not a non-empty text");
    else {
        const std::string s = code->get<std::string>();
        // Too long a code is still entered in the set, so one code can be reported for its length
        // and for being a repeat.
        if (s.size() > CODE_CHARS) c.add(i, "code", format("\"%s\" is longer than %d characters", s.c_str(), int(CODE_CHARS)));
        // insert reports false in its second value when the code was already there, so the fault
        // falls on the later of the two levels.
        if (!codes.insert(s).second) c.add(i, "code", "\"" + s + "\" is used by an earlier level");
    }
    // Optional in the level file, so only a wrong type is a fault.
    if (auto n = lv.find("name"); n != lv.end() && !n->is_string()) c.add(i, "name", "not a text");

    auto route = lv.find("route");
    if (route == lv.end()) c.add(i, "route", "missing (bonus orbs and the training guide fly it)");
    else if (!route->is_object()) c.add(i, "route", "not an object");
    else {
        double angle = 0.0, mag = 0.0, burn_t = 0.0;
        c.number(*route, i, "route.", "angle", true, &angle);
        // Zero is refused because a route without a burn size would be no burn, and 1 is a full
        // burn.
        if (c.number(*route, i, "route.", "mag", true, &mag) && !(mag > 0.0 && mag <= 1.0))
            c.add(i, "route.mag", "must lie in (0, 1]");
        if (c.number(*route, i, "route.", "burn_t", true, &burn_t)) {
            if (burn_t < 0.0) c.add(i, "route.burn_t", "must not be negative");
            // A training flight cannot be started by a tap, so its one burn starts it.
            if (tutorial && burn_t != 0.0) c.add(i, "route.burn_t", "a training route burns at the start (0)");
        }
        c.unknown_keys(*route, i, "route.", {"angle", "mag", "burn_t"});
    }
    c.unknown_keys(lv, i, none,
                   {"start_pos", "start_vel", "bodies", "asteroids", "pods", "heat", "fuel", "stage", "tutorial",
                    "code", "name", "star3", "star2", "route"});
}

// Besides checking the file, it fills codes_in_order with one entry per level, which the checks of
// the other two files depend on.
void check_levels_file(Checker& c, const json& doc, std::vector<std::string>& codes_in_order) {
    if (!doc.is_object()) return c.add(-1, "levels.json", "not a JSON object");
    auto stages = doc.find("stages");
    // A bad stage list does not stop the work: the levels below are checked all the same.
    if (stages == doc.end() || !stages->is_array()) {
        c.add(-1, "stages", "missing or not a list");
    } else {
        if (int(stages->size()) != CAMPAIGN_STAGES) c.add(-1, "stages", format("%d stages; the campaign has %d", int(stages->size()), CAMPAIGN_STAGES));
        for (size_t s = 0; s < stages->size(); ++s) {
            const json& st = (*stages)[s];
            const std::string at = format("stages[%d]", int(s));
            if (!st.is_object()) c.add(-1, at, "not an object");
            else if (!st.contains("name") || !st["name"].is_string() || st["name"].get<std::string>().empty())
                c.add(-1, at + ".name", "missing or not a text");
            else if (has_lower(st["name"].get<std::string>())) c.add(-1, at + ".name", "stage names are capitals");
        }
    }
    auto levels = doc.find("levels");
    if (levels == doc.end() || !levels->is_array()) return c.add(-1, "levels", "missing or not a list");
    // A wrong count is reported once, and every level that is there is still checked.
    if (int(levels->size()) != CAMPAIGN_LEVELS) c.add(-1, "levels", format("%d levels; the campaign has %d", int(levels->size()), CAMPAIGN_LEVELS));
    std::set<std::string> codes;
    bool any_tutorial = false;
    for (size_t i = 0; i < levels->size(); ++i) {
        check_level(c, (*levels)[i], int(i), codes, any_tutorial);
        const json& lv = (*levels)[i];
        // A level without a usable code adds an empty string, so that entry i always belongs to
        // level i. The tests run in this order because operator[] on a const object requires the
        // key to exist.
        codes_in_order.push_back(lv.is_object() && lv.contains("code") && lv["code"].is_string()
                                     ? lv["code"].get<std::string>() : std::string());
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "stages" && it.key() != "levels") c.add(-1, it.key(), "unknown key in levels.json");
}

// Rows carry no code and belong to levels by position: row i is the text of level i. Inserting a
// level therefore means inserting a row at the same place.
void check_text_file(Checker& c, const json& doc, size_t level_count) {
    if (!doc.is_object()) return c.add(-1, "level_text.json", "not a JSON object");
    auto rows = doc.find("levels");
    if (rows == doc.end() || !rows->is_array()) return c.add(-1, "level_text.json levels", "missing or not a list");
    // A difference in length does not end the check, and each row present is still looked at.
    if (rows->size() != level_count)
        c.add(-1, "level_text.json levels", format("%d rows for %d levels", int(rows->size()), int(level_count)));
    std::set<std::string> names;
    for (size_t i = 0; i < rows->size(); ++i) {
        const json& row = (*rows)[i];
        const int lv = int(i);
        if (!row.is_array() || row.size() != 4) {
            c.add(lv, "level_text", "a row is [name, speaker, bark line, hint]: four texts");
            continue;
        }
        bool texts = true;
        // The short circuit matters: get<std::string>() throws on a value that is not a text, so
        // the type is tested first.
        for (const json& v : row) texts = texts && v.is_string() && !v.get<std::string>().empty();
        if (!texts) {
            c.add(lv, "level_text", "every value of the row must be a non-empty text");
            // Skips the row, because the reads below need four texts.
            continue;
        }
        const std::string name = row[0].get<std::string>(), speaker = row[1].get<std::string>(),
                          line = row[2].get<std::string>(), hint = row[3].get<std::string>();
        if (name.size() > NAME_CHARS) c.add(lv, "level_text[0]", format("name longer than %d characters", int(NAME_CHARS)));
        if (has_lower(name)) c.add(lv, "level_text[0]", "names are capitals");
        // As with codes, the later of two equal names gets the fault.
        if (!names.insert(name).second) c.add(lv, "level_text[0]", "\"" + name + "\" is used by an earlier level");
        if (speaker != "ARIS" && speaker != "SLATE") c.add(lv, "level_text[1]", "speaker is ARIS or SLATE");
        if (line.size() > BARK_CHARS) c.add(lv, "level_text[2]", format("bark longer than %d characters", int(BARK_CHARS)));
        if (hint.size() > HINT_CHARS) c.add(lv, "level_text[3]", format("hint longer than %d characters", int(HINT_CHARS)));
        if (has_lower(hint)) c.add(lv, "level_text[3]", "hints are capitals, like every HUD line");
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "levels") c.add(-1, it.key(), "unknown key in level_text.json");
}

// Entries are found by level code, not by position, so reordering the levels leaves this file
// valid. Changing a code means renaming its entry as well, or it is reported twice: once as
// missing and once as a code of no level.
void check_lenses_file(Checker& c, const json& doc, const std::vector<std::string>& codes) {
    if (!doc.is_object()) return c.add(-1, "lenses.json", "not a JSON object");
    for (size_t i = 0; i < codes.size(); ++i) {
        const int lv = int(i);
        // A level with a missing or unusable code was already reported in check_level, and there
        // is nothing to look up.
        if (codes[i].empty()) continue;
        auto it = doc.find(codes[i]);
        if (it == doc.end()) {
            c.add(lv, "lenses.json", "no entry for code \"" + codes[i] + "\"");
            continue;
        }
        const json& r = *it;
        const std::string at = "lenses[" + codes[i] + "].";
        if (!r.is_object()) {
            c.add(lv, at, "not an object");
            continue;
        }
        double pull = 0.0;
        // The first level is the training flight and may do without a pull, though one that is
        // given must still be valid. The upper end is exclusive: 359 passes, 360 does not, and
        // 90.5 fails for not being whole.
        if (c.number(r, lv, at, "pull", i != 0, &pull) && (pull != std::floor(pull) || pull < -180.0 || pull >= 360.0))
            c.add(lv, at + "pull", "a whole number of degrees in -180 ... 359");
        // Stones are optional, so a missing list is no fault.
        auto stones = r.find("stones");
        if (stones != r.end()) {
            if (!stones->is_array()) c.add(lv, at + "stones", "not a list");
            else {
                for (size_t k = 0; k < stones->size(); ++k) {
                    const json& s = (*stones)[k];
                    const std::string sk = at + format("stones[%d]", int(k));
                    // The size is settled before any element is read. A row of the wrong shape
                    // leaves all three values empty and falls into the single fault below.
                    const bool three = s.is_array() && s.size() == 3;
                    const std::optional<double> x = three ? json_read::number(s[0]) : std::nullopt;
                    const std::optional<double> y = three ? json_read::number(s[1]) : std::nullopt;
                    const std::optional<double> t = three ? json_read::number(s[2]) : std::nullopt;
                    if (!x || !y || !t) {
                        c.add(lv, sk, "a stone is [x, y, turn]");
                        continue;
                    }
                    c.on_field(lv, sk, *x, *y);
                    const double turn = *t;
                    // Allows the whole numbers from -180 to 180 except 0, so -180 passes and 181
                    // does not.
                    if (turn != std::floor(turn) || turn == 0.0 || std::abs(turn) > 180.0)
                        c.add(lv, sk, "turn is a whole number of degrees, not 0, at most 180 either way");
                }
            }
        }
        c.unknown_keys(r, lv, at, {"pull", "stones"});
    }
    // The reverse of the loop above: it finds entries that no level uses, such as one left behind
    // after a code was changed.
    std::set<std::string> known(codes.begin(), codes.end());
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (!known.count(it.key())) c.add(-1, "lenses.json " + it.key(), "code of no level");
}

// Either failure adds a file-wide problem and returns nullopt, so the caller can go on with the
// remaining files.
std::optional<json> read_one(std::string_view path, std::vector<Problem>& problems) {
    std::optional<std::string> text = Resources::read_text(path);
    if (!text) {
        problems.push_back({-1, std::string(path), "cannot open " + Resources::path(path).string()});
        return std::nullopt;
    }
    // The last argument turns exceptions off. Broken JSON then comes back as a discarded value,
    // which is tested next, instead of ending the program.
    json doc = json::parse(*text, nullptr, false);
    if (doc.is_discarded()) {
        problems.push_back({-1, std::string(path), "is not valid JSON"});
        return std::nullopt;
    }
    return doc;
}

} // namespace

// The three reads do not depend on each other, and one run can report several missing or broken
// files. Nothing is checked here beyond whether the text parses.
RawFiles read_files() {
    RawFiles f;
    f.levels = read_one(SectorDefs::DATA_PATH, f.read_problems);
    f.text = read_one(SectorDefs::TEXT_PATH, f.read_problems);
    f.lenses = read_one(SectorDefs::LENSES_PATH, f.read_problems);
    return f;
}

std::vector<Problem> validate_files(const RawFiles& files) {
    Checker c;
    // Starting from the read problems puts them at the head of the list and keeps a file that was
    // not read from passing unnoticed, since its check is skipped below.
    c.problems = files.read_problems;
    std::vector<std::string> codes;
    size_t level_count = 0;
    if (files.levels) {
        // Has to come first: it fills the codes, whose number gives the expected rows of the text
        // file and whose values are the keys expected in the lens file.
        check_levels_file(c, *files.levels, codes);
        level_count = codes.size();
    }
    if (files.text) check_text_file(c, *files.text, level_count);
    if (files.lenses) check_lenses_file(c, *files.lenses, codes);
    return c.problems;
}

} // namespace kel::levelcheck
