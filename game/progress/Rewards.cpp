/*
 * Pays out dust, medals and daily bonuses for wins, and handles buying and equipping skins and
 * trails. All of it lives in the "rewards" block of the save document, apart from the win streak
 * and some statistics kept elsewhere in the save. Calls that change the block first pass it
 * through a repair step and then edit it in place, while queries read the stored block through the
 * same field rules without altering it. A win updates the counters first and checks medals
 * afterwards, so a medal can be granted by the very win that reaches its goal.
 */
#include "game/progress/Rewards.h"

#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"
#include "game/flight/SectorDefs.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kel::game {

using nlohmann::json;
using namespace json_read;

// Each row holds id, title, description, statistic, goal and pay. The statistic must be a name
// that stat_value knows, because an unknown one reads as 0 and the goal is never met. The id is
// the key stored in the save, so changing it would let the medal be granted again.
const std::array<Medal, 15> Rewards::MEDALS = {{
    {"liftoff", "LIFT-OFF", "Clear your first level", "cleared", 1, 25},
    {"licence", "DRIVER'S LICENCE", "Clear 10 levels", "cleared", 10, 50},
    {"halfway", "HALFWAY HOME", "Clear 25 levels", "cleared", 25, 100},
    {"home", "NEW HOME", "Clear all 50 levels", "cleared", 50, 300},
    {"gazer", "STARGAZER", "Earn 30 stars", "stars", 30, 60},
    {"constellation", "CONSTELLATION", "Earn 90 stars", "stars", 90, 150},
    {"perfect", "PERFECT SKY", "Earn all 150 stars", "stars", 150, 500},
    {"oneanddone", "ONE AND DONE", "Win 5 levels with a single burn", "one_burns", 5, 60},
    {"sharpshooter", "SHARPSHOOTER", "Win 25 levels with a single burn", "one_burns", 25, 200},
    {"onfire", "ON FIRE", "Win 5 in a row without a rewind", "best_streak", 5, 80},
    {"unstoppable", "UNSTOPPABLE", "Win 10 in a row without a rewind", "best_streak", 10, 200},
    {"treasure", "TREASURE HUNTER", "Grab 10 bonus orbs", "orbs", 10, 80},
    {"regular", "REGULAR", "Fly on 3 days in a row", "best_daily", 3, 80},
    {"devoted", "DEVOTED", "Fly on 7 days in a row", "best_daily", 7, 250},
    {"timelord", "TIME LORD", "Rewind 100 times. It happens.", "rewinds", 100, 50},
}};

// The first row is what skin() returns when the equipped id matches no row. Skins and trails share
// one list of owned ids, so an id must be unique across both tables.
const std::array<Skin, 7> Rewards::SKINS = {{
    {"kelva", "KELVARINE", 0, 3.0, {0.02f, 0.13f, 0.38f}, {0.07f, 0.34f, 0.7f}, {0.16f, 0.52f, 0.24f}, {0.58f, 0.5f, 0.3f}, {0.35f, 0.65f, 1.0f}},
    {"coral", "CORAL REEF", 150, 5.0, {0.0f, 0.25f, 0.36f}, {0.1f, 0.72f, 0.74f}, {0.95f, 0.5f, 0.45f}, {1.0f, 0.85f, 0.62f}, {0.4f, 0.95f, 0.9f}},
    {"glacier", "WINTER GLASS", 300, 8.0, {0.16f, 0.3f, 0.55f}, {0.5f, 0.78f, 0.95f}, {0.82f, 0.86f, 0.98f}, {0.72f, 0.66f, 0.95f}, {0.7f, 0.8f, 1.0f}},
    {"jungle", "EMERALD", 450, 11.0, {0.0f, 0.16f, 0.2f}, {0.04f, 0.42f, 0.42f}, {0.1f, 0.62f, 0.2f}, {0.5f, 0.9f, 0.3f}, {0.45f, 1.0f, 0.6f}},
    {"ember", "EMBERWORLD", 650, 14.0, {0.35f, 0.04f, 0.0f}, {1.0f, 0.42f, 0.08f}, {0.12f, 0.08f, 0.1f}, {0.34f, 0.22f, 0.2f}, {1.0f, 0.55f, 0.25f}},
    {"candy", "CANDY PLANET", 900, 17.0, {0.55f, 0.15f, 0.45f}, {1.0f, 0.5f, 0.78f}, {0.55f, 0.95f, 0.8f}, {0.85f, 0.75f, 1.0f}, {1.0f, 0.6f, 0.9f}},
    {"gold", "GOLDEN AGE", 1500, 21.0, {0.02f, 0.04f, 0.18f}, {0.1f, 0.16f, 0.45f}, {0.85f, 0.6f, 0.15f}, {1.0f, 0.9f, 0.5f}, {1.0f, 0.82f, 0.4f}},
}};

// The first row is the fallback for trail(). The white colours of "prism" are not what gets drawn
// from trail_colors, which computes that trail's colours from position and time.
const std::array<Trail, 6> Rewards::TRAILS = {{
    {"comet", "ICE COMET", 0, {0.35f, 0.6f, 1.0f}, {0.75f, 0.9f, 1.0f}},
    {"sunset", "SUNSET", 120, {1.0f, 0.45f, 0.3f}, {1.0f, 0.85f, 0.55f}},
    {"aurora", "AURORA", 250, {0.2f, 1.0f, 0.6f}, {0.7f, 1.0f, 0.95f}},
    {"rose", "ROSE GOLD", 400, {1.0f, 0.4f, 0.7f}, {1.0f, 0.85f, 0.8f}},
    {"nebula", "NEBULA", 600, {0.6f, 0.3f, 1.0f}, {0.9f, 0.75f, 1.0f}},
    {"prism", "PRISM", 1200, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
}};

namespace {

// These two ids count as owned even when the save does not list them, so there is something to
// equip in an empty save.
constexpr const char* DEFAULT_SKIN = "kelva";
constexpr const char* DEFAULT_TRAIL = "comet";
constexpr const char* INT_FIELDS[] = {"dust", "dust_total", "orbs", "best_streak", "daily_streak", "best_daily"};
// Sets are stored as JSON objects that map each member to true, which makes a lookup a plain key
// search.
constexpr const char* SET_FIELDS[] = {"one_burn", "jewels", "medals", "seen_story"};

// The stored block as it is; null (read as empty) when there is none.
const json& stored_block(const ChronoSaveManager& save) { return member(save.data, "rewards"); }

// Field by field, the cleaning rule: clean() builds the block from these, and
// the read-only queries read a stored block through them.
int int_field(const json& block, const char* key) { return std::max(0, int_saturating_or(member(block, key), 0)); }

// A missing block or set reads as null at each step, so the lookup ends in false without separate
// checks.
bool in_set(const json& block, const char* set, const std::string& key) {
    return truthy_or(member(member(block, set), key.c_str()), false);
}

int set_size(const json& block, const char* set) {
    int n = 0;
    for (const json& v : member(block, set))  // a null (missing set) has no elements
        if (truthy_or(v, false)) ++n;
    return n;
}

// Ids that are not strings are compared by their text form, the same form clean() stores, so a
// query gives the same answer before and after the block is repaired.
bool owned_has(const json& block, std::string_view id) {
    if (id == DEFAULT_SKIN || id == DEFAULT_TRAIL) return true;
    const json& owned = member(block, "owned");
    if (!owned.is_array()) return false;
    for (const json& v : owned)
        if (v.is_string() ? v.get_ref<const std::string&>() == id : text_form(v) == id) return true;
    return false;
}

// Checks ownership only, not whether the id belongs to the right table. An owned id of the wrong
// kind passes here and is caught by the table search in skin() or trail().
std::string equipped(const json& block, const char* key, const char* fallback) {
    const json& v = member(block, key);
    std::string id = v.is_null() ? std::string(fallback) : text_form(v);
    return owned_has(block, id) ? id : std::string(fallback);
}

std::string daily_last(const json& block) {
    const json& last = member(block, "daily_last");
    return last.is_null() ? std::string() : text_form(last);
}

// Indexing creates a missing key as null, which then counts as 0. The amount may be negative, as
// when buy() takes the price.
void add_to(json& block, const char* key, std::int64_t amount) {
    block[key] = add_saturated(int_saturating_or(block[key], 0), amount);
}

// Halves move away from zero, so 112.5 becomes 113. Adding to 0 serves only to saturate the 64-bit
// result to int.
int round_half_away(double v) { return add_saturated(0, std::llround(v)); }

// h, s, v in 0..1 -> RGB.
glm::vec3 hsv(double h, double s, double v) {
    // The hue circle is cut into six sectors, with f as the position inside one. A hue of 0.5
    // gives hh = 3, sector 3 and f = 0, so with full saturation and value the result is (0, 1, 1),
    // cyan.
    double hh = (h - std::floor(h)) * 6.0;
    int sector = int(hh) % 6;
    double f = hh - std::floor(hh);
    double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
    double r, g, b;
    switch (sector) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
    }
    return {float(r), float(g), float(b)};
}

} // namespace

// Builds a complete block from whatever is stored, null included, and drops keys it does not know,
// so a new field has to be added here or it is lost at the next repair. Cleaning a clean block
// must give an equal one, because state() relies on that to leave it untouched.
json Rewards::clean(const json& stored) {
    json out = json::object();
    for (const char* key : INT_FIELDS) out[key] = int_field(stored, key);
    for (const char* key : SET_FIELDS) {
        json set = json::object();
        const json& in = member(stored, key);
        // Only objects have iterator keys; calling key() while walking an array would throw.
        if (in.is_object())
            for (auto it = in.begin(); it != in.end(); ++it)
                if (truthy_or(it.value(), false)) set[it.key()] = true;
        out[key] = std::move(set);
    }

    json owned = json::array();
    // Keeps the first copy of each id and the stored order, so ["coral", "coral"] becomes "coral"
    // followed by the two defaults.
    std::unordered_set<std::string> seen;
    const json& stored_owned = member(stored, "owned");
    if (stored_owned.is_array())
        for (const json& v : stored_owned) {
            std::string id = text_form(v);
            if (seen.insert(id).second) owned.push_back(std::move(id));
        }
    for (const char* id : {DEFAULT_SKIN, DEFAULT_TRAIL})
        if (seen.insert(id).second) owned.push_back(id);
    out["owned"] = std::move(owned);

    // Ownership is checked against the stored block, not the new one. The outcome is the same,
    // since the defaults count as owned either way.
    out["skin"] = equipped(stored, "skin", DEFAULT_SKIN);
    out["trail"] = equipped(stored, "trail", DEFAULT_TRAIL);
    out["daily_last"] = daily_last(stored);
    return out;
}

// The entry point for code that edits the block. A missing block starts as null and is filled with
// defaults, so callers can index the known fields without checking that they exist.
json& Rewards::state(ChronoSaveManager& save) {
    json& slot = save.data["rewards"];
    // Replace only what needs repair: callers hold references into a clean
    // block across further Rewards calls, and a rebuilt block would leave them dangling.
    json cleaned = clean(slot);
    if (cleaned != slot) slot = std::move(cleaned);
    return slot;
}

int Rewards::dust(const ChronoSaveManager& save) { return int_field(stored_block(save), "dust"); }

bool Rewards::has_one_burn(const ChronoSaveManager& save, int level) {
    return in_set(stored_block(save), "one_burn", std::to_string(level));
}

int Rewards::one_burn_count(const ChronoSaveManager& save) { return set_size(stored_block(save), "one_burn"); }

// A level counts as cleared once it has at least one star, so entries of 0 are skipped.
int Rewards::cleared_count(const ChronoSaveManager& save) {
    const json& stars = member(save.data, "sector_stars");
    int n = 0;
    if (stars.is_object())
        for (const json& v : stars)
            if (int_saturating_or(v, 0) > 0) ++n;
    return n;
}

// Maps a medal's statistic name to its current value. Some values come from the rewards block and
// others from the save itself. None depends on dust or on medals already held.
int Rewards::stat_value(const ChronoSaveManager& save, std::string_view stat) {
    if (stat == "cleared") return cleared_count(save);
    if (stat == "stars") return save.total_stars();
    if (stat == "one_burns") return one_burn_count(save);
    if (stat == "best_streak" || stat == "orbs" || stat == "best_daily")
        return int_field(stored_block(save), std::string(stat).c_str());
    if (stat == "rewinds") return int_saturating_or(member(save.data, "total_rewinds"), 0);
    return 0;
}

// The higher threshold is tested first, otherwise a long streak would stop at 1.5.
double Rewards::streak_mult(int n) { return n >= STREAK_X2 ? 2.0 : n >= STREAK_X15 ? 1.5 : 1.0; }

std::string Rewards::today(const ChronoSaveManager& save) { return format_date(save.local_date()); }

std::string Rewards::yesterday(const ChronoSaveManager& save) { return format_date(previous_day(save.local_date())); }

bool Rewards::daily_ready(const ChronoSaveManager& save) { return daily_last(stored_block(save)) != today(save); }

// Uses the same day count and pay formula as on_win, so the two must change together. The figure
// describes the next bonus only while daily_ready is true: after the claim the stored date is
// today, not yesterday, and the count falls back to day 1.
int Rewards::daily_preview(const ChronoSaveManager& save) {
    const json& block = stored_block(save);
    int day = daily_last(block) == yesterday(save) ? add_saturated(int_field(block, "daily_streak"), 1) : 1;
    // The product is formed in 64 bits, so a saturated streak cannot overflow before the cap
    // applies.
    return std::min<std::int64_t>(PAY_DAILY + std::int64_t(PAY_DAILY_STEP) * (day - 1), PAY_DAILY_MAX);
}

// Changes the streak in memory only; nothing is saved here.
void Rewards::on_fail(ChronoSaveManager& save) { save.win_streak = 0; }

// Takes prev_best as the star count from before this win, where 0 means the level was never
// cleared. Passing the already updated best would lose the first-clear, new-best and finale lines.
// The steps run in a fixed order: pay lines, streak multiplier, daily bonus, medals, then one
// save.
WinPayout Rewards::on_win(ChronoSaveManager& save, int level, int stars, int prev_best, int burns, bool first_try,
                          bool orb, int jewels, int available) {
    WinPayout out;
    // This reference stays valid through check_medals, which calls state() again but finds the
    // block already clean and does not replace it.
    json& block = state(save);
    const std::string key = std::to_string(level);

    if (prev_best == 0)
        out.lines.push_back({"FIRST CLEAR", PAY_FIRST_CLEAR, "amber"});
    else
        out.lines.push_back({"CLEAR", PAY_CLEAR, "amber"});
    out.lines.push_back({kel::format("%d STAR%s", stars, stars == 1 ? "" : "S"), PAY_PER_STAR * stars, "amber"});
    // Pays for the improvement only: going from 1 star to 3 pays PAY_NEW_STAR twice. A first clear
    // has no earlier result to beat and is left out.
    if (stars > prev_best && prev_best > 0)
        out.lines.push_back({"NEW BEST", PAY_NEW_STAR * (stars - prev_best), "green"});
    // The badge and its larger line are given once per level, and later single-burn wins get the
    // repeat line instead.
    if (burns == 1) {
        if (!block["one_burn"].contains(key)) {
            block["one_burn"][key] = true;
            out.lines.push_back({"ONE BURN BADGE", PAY_ONE_BURN_NEW, "ice"});
            out.one_burn_new = true;
        } else {
            out.lines.push_back({"ONE BURN", PAY_ONE_BURN, "ice"});
        }
    }
    if (first_try) out.lines.push_back({"FIRST TRY", PAY_FIRST_TRY, "green"});
    if (jewels > 0) {
        // The badge needs the stage's goal and is given once per level. The jewel pay below does
        // not depend on it and comes with each win that has jewels.
        if (SectorDefs::meets_jewel_goal(SectorDefs::stage_of(level), jewels, available, stars, burns) &&
            !block["jewels"].contains(key)) {
            block["jewels"][key] = true;
            out.lines.push_back({"JEWEL BADGE", PAY_JEWEL_BADGE, "gold"});
        }
        // With 3 jewels the line is worth 3 times PAY_JEWEL plus one PAY_CHAIN, so the chain bonus
        // does not grow with the count.
        if (jewels >= 2)
            out.lines.push_back({"JEWEL CHAIN", PAY_JEWEL * jewels + PAY_CHAIN, "gold"});
        else
            out.lines.push_back({"JEWEL", PAY_JEWEL, "gold"});
    }
    if (orb) {
        out.lines.push_back({"BONUS ORB", PAY_ORB, "gold"});
        add_to(block, "orbs", 1);
    }
    if (prev_best == 0 && SectorDefs::is_stage_end(level)) out.lines.push_back({"STAGE FINALE", PAY_FINALE, "gold"});

    // Summed before the daily line is added, which keeps the daily bonus out of the multiplied
    // base.
    for (const PayLine& line : out.lines) out.base = add_saturated(out.base, line.amount);

    // Raised before the multiplier is read, so the win that reaches a threshold already earns the
    // higher rate.
    save.win_streak = add_saturated(save.win_streak, 1);
    block["best_streak"] = std::max(int_saturating_or(block["best_streak"], 0), save.win_streak);
    out.streak = save.win_streak;
    out.mult = streak_mult(save.win_streak);
    // A base of 75 at 1.5 gives 112.5, which is paid as 113.
    std::int64_t total = round_half_away(out.base * out.mult);

    const std::string now = today(save);
    // Only the first win of a day gets in here. If the last one was yesterday the streak grows by
    // one, otherwise it restarts at 1: after day 2 yesterday, today is day 3 and pays PAY_DAILY
    // plus two steps, up to the cap.
    if (block["daily_last"] != now) {
        int day = block["daily_last"] == yesterday(save) ? add_saturated(int_saturating_or(block["daily_streak"], 0), 1)
                                                         : 1;
        block["daily_streak"] = day;
        block["best_daily"] = std::max(int_saturating_or(block["best_daily"], 0), day);
        block["daily_last"] = now;
        int pay = int(std::min<std::int64_t>(PAY_DAILY + std::int64_t(PAY_DAILY_STEP) * (day - 1), PAY_DAILY_MAX));
        out.lines.push_back({kel::format("DAILY WARMTH  DAY %d", day), pay, "gold"});
        total += pay;
        out.daily_day = day;
    }

    // Has to come before medal pay joins total, because check_medals adds that pay to the block
    // itself and it would otherwise be counted twice.
    add_to(block, "dust", total);
    add_to(block, "dust_total", total);

    out.medals = check_medals(save);
    // From here on total is only the figure reported to the caller.
    for (const Medal& m : out.medals) total += m.pay;
    out.total = add_saturated(0, total);

    save.save_now();
    return out;
}

// Grants each medal at most once and pays it at once, but does not save; the caller has to. One
// pass is enough, because a medal's pay cannot raise any statistic that another medal looks at.
std::vector<Medal> Rewards::check_medals(ChronoSaveManager& save) {
    std::vector<Medal> granted;
    json& block = state(save);  // stat_value only reads, so this stays valid
    for (const Medal& m : MEDALS) {
        // Testing for the key alone suffices, as the repair step keeps only entries that are true.
        if (block["medals"].contains(m.id)) continue;
        if (stat_value(save, m.stat) < m.goal) continue;
        block["medals"][m.id] = true;
        add_to(block, "dust", m.pay);
        add_to(block, "dust_total", m.pay);
        granted.push_back(m);
    }
    return granted;
}

int Rewards::medal_count(const ChronoSaveManager& save) { return set_size(stored_block(save), "medals"); }

bool Rewards::owns(const ChronoSaveManager& save, std::string_view id) { return owned_has(stored_block(save), id); }

// The price comes from the caller and is not looked up in the tables. Having exactly the price is
// enough. An id already owned returns false, the same as too little dust, and nothing is charged.
bool Rewards::buy(ChronoSaveManager& save, std::string_view id, int price) {
    json& block = state(save);
    if (owned_has(block, id) || int_saturating_or(block["dust"], 0) < price) return false;
    // Only the balance drops; dust_total keeps counting everything earned. Widening before the
    // negation avoids overflow for the lowest int.
    add_to(block, "dust", -std::int64_t(price));
    block["owned"].push_back(std::string(id));
    save.save_now();
    return true;
}

// The kind doubles as the key written to the block, so anything but the two known names is refused
// before it could overwrite another field. An id that is not owned is ignored without a save.
void Rewards::equip(ChronoSaveManager& save, std::string_view kind, std::string_view id) {
    if (kind != "skin" && kind != "trail") return;
    json& block = state(save);
    if (!owned_has(block, id)) return;
    block[std::string(kind)] = std::string(id);
    save.save_now();
}

// The returned reference points into the static table, so it stays valid when the save changes.
const Skin& Rewards::skin(const ChronoSaveManager& save) {
    const std::string id = equipped(stored_block(save), "skin", DEFAULT_SKIN);
    for (const Skin& s : SKINS)
        if (id == s.id) return s;
    return SKINS[0];
}

const Trail& Rewards::trail(const ChronoSaveManager& save) {
    const std::string id = equipped(stored_block(save), "trail", DEFAULT_TRAIL);
    for (const Trail& t : TRAILS)
        if (id == t.id) return t;
    return TRAILS[0];
}

// A null material is skipped. The parameter names have to match those the shader declares.
void Rewards::apply_skin(ShaderParameterSink* material, const Skin& skin) {
    if (!material) return;
    material->set_shader_parameter("seed", float(skin.seed));
    material->set_shader_parameter("ocean_deep", skin.ocean_deep);
    material->set_shader_parameter("ocean_shallow", skin.ocean_shallow);
    material->set_shader_parameter("land_low", skin.land_low);
    material->set_shader_parameter("land_high", skin.land_high);
    material->set_shader_parameter("atmo_tint", skin.atmo_tint);
}

void Rewards::apply_skin(const ChronoSaveManager& save, ShaderParameterSink* material) { apply_skin(material, skin(save)); }

// Other trails return their table colours, and prism turns through the hues, one full circle every
// 4 units of time. With f = 0.5 and time = 2 the hue is 0.4 - 0.5 = -0.1, which wraps to 0.9.
std::array<glm::vec3, 2> Rewards::trail_colors(const Trail& trail, double f, double time) {
    if (std::string_view(trail.id) != "prism") return {trail.wide, trail.core};
    double hue = f * 0.8 - time * 0.25;
    hue -= std::floor(hue);
    if (!(hue >= 0.0 && hue < 1.0)) hue = 0.0;  // rounding at -0.0 .. or a non-finite clock
    glm::vec3 wide = hsv(hue, 0.7, 1.0);
    // Moves the wide colour 55 percent of the way to white, so a channel at 0.3 becomes 0.685.
    glm::vec3 core = wide + (glm::vec3(1.0f) - wide) * 0.55f;
    return {wide, core};
}

bool Rewards::seen_story(const ChronoSaveManager& save, int chapter) {
    return in_set(stored_block(save), "seen_story", std::to_string(chapter));
}

// Marking a chapter twice leaves the set as it was, but each call still saves.
void Rewards::mark_story(ChronoSaveManager& save, int chapter) {
    state(save)["seen_story"][std::to_string(chapter)] = true;
    save.save_now();
}

} // namespace kel::game
