/*
 * Pins the reward economy: what a win pays and in which order, how the win streak and the daily
 * bonus grow, how a stored block is repaired, and how skins and trails turn into colours. Tests
 * built on RewardsTest share one open save manager; they put state straight into its JSON or play
 * wins through win(), then read the outcome back through Rewards. Where persistence matters, a
 * second manager is opened, so only what was really written counts. Setting the fixture's date
 * moves a test to another day. The calendar and trail colour tests need no save and stand alone.
 */
#include "SaveFixture.h"

#include "engine/core/Log.h"
#include "game/progress/Rewards.h"

#include <climits>
#include <cmath>
#include <map>
#include <tuple>

namespace kel::game::test {
namespace {

class RewardsTest : public SaveFixture {
protected:
    void SetUp() override {
        SaveFixture::SetUp();
        save = open();
    }

    // A win as the campaign screen reports it: the level's new best stars are
    // stored first, then the economy pays.
    WinPayout win(int level, int stars, int burns = 2, bool first_try = false, bool orb = false, int jewels = 0,
                  int available = 0) {
        // Must be read before the new stars are stored: on_win tells a first clear or a new best
        // by comparing with this old value, and after the store the two would be equal.
        const int prev = save->level_stars(level);
        // Stars only ever go up here. Winning with 2 on a level that holds 3 leaves 3 stored,
        // while on_win still receives 2 as this run's result.
        if (stars > prev) save->data["sector_stars"][std::to_string(level)] = stars;
        return Rewards::on_win(*save, level, stars, prev, burns, first_try, orb, jewels, available);
    }

    // Gives the live block inside the save, not a copy. The call also cleans the block in place,
    // so tests that want to see uncleaned data must query before calling it.
    json& block() { return Rewards::state(*save); }

    std::unique_ptr<ChronoSaveManager> save;
};

// Gives a braced list a type: EXPECT_EQ cannot deduce one from bare braces, and the call's
// parentheses keep the commas from splitting the macro's arguments.
std::vector<PayLine> lines(std::initializer_list<PayLine> l) { return l; }

TEST_F(RewardsTest, FreshSave) {
    EXPECT_EQ(Rewards::dust(*save), 0);
    EXPECT_TRUE(Rewards::owns(*save, "kelva"));
    EXPECT_TRUE(Rewards::owns(*save, "comet"));
    EXPECT_FALSE(Rewards::owns(*save, "gold"));
    EXPECT_STREQ(Rewards::skin(*save).id, "kelva");
    EXPECT_STREQ(Rewards::trail(*save).id, "comet");
    EXPECT_TRUE(Rewards::daily_ready(*save));
    EXPECT_EQ(Rewards::daily_preview(*save), 50);
    EXPECT_EQ(Rewards::medal_count(*save), 0);
    EXPECT_FALSE(fs::exists(save_file())) << "reading the block writes nothing";
}

TEST_F(RewardsTest, ReferencesIntoTheBlockSurviveLaterCalls) {
    win(3, 2, 1);  // a one-burn win fills "one_burn"
    const json& one_burn = block()["one_burn"];
    // The address is kept because equal contents would not show a rebuild. If a later call
    // replaced the object, callers holding a reference would be left with a dangling one.
    const json* before = &one_burn;
    EXPECT_TRUE(Rewards::has_one_burn(*save, 3));
    Rewards::stat_value(*save, "orbs");
    Rewards::daily_preview(*save);
    EXPECT_EQ(&block()["one_burn"], before);  // not rebuilt under the caller
    EXPECT_TRUE(one_burn.contains("3"));
}

TEST_F(RewardsTest, BlockIsCleanedOnLoadAndReadOnlyQueriesChangeNothing) {
    // A big hand-made block: every item twice, extra keys, values to repair.
    json owned = json::array();
    // The modulo makes the second 10000 entries repeat the first, so cleaning has to drop
    // duplicates in a list of 20000.
    for (int i = 0; i < 20000; ++i) owned.push_back("item" + std::to_string(i % 10000));
    owned.push_back("gold");
    write_doc(v3({{"rewards",
                   {{"dust", -5}, {"owned", owned}, {"skin", "gold"}, {"trail", "nebula"}, {"extra", 1},
                    {"medals", {{"liftoff", true}, {"gazer", 0}}}, {"one_burn", {{"4", 1}}}}}}));
    auto loaded = open();
    const ChronoSaveManager& c = *loaded;
    const json& stored = c.data.at("rewards");
    EXPECT_EQ(stored.at("owned").size(), 10003u) << "10000 items, gold, kelva, comet";
    EXPECT_FALSE(stored.contains("extra"));
    // Cleaning must be idempotent: a second pass over a cleaned block changes nothing, otherwise
    // the data would shift at each load.
    EXPECT_EQ(stored, Rewards::clean(stored)) << "clean as loaded";

    // A deep copy of the whole document, compared after the queries below, so a change outside the
    // rewards block would show as well.
    const json before = c.data;
    EXPECT_EQ(Rewards::dust(c), 0);
    EXPECT_TRUE(Rewards::owns(c, "item9999"));
    EXPECT_STREQ(Rewards::skin(c).id, "gold");
    EXPECT_STREQ(Rewards::trail(c).id, "comet") << "nebula is not owned";
    EXPECT_EQ(Rewards::medal_count(c), 1);
    EXPECT_TRUE(Rewards::has_one_burn(c, 4));
    EXPECT_EQ(Rewards::stat_value(c, "one_burns"), 1);
    EXPECT_TRUE(Rewards::daily_ready(c));
    EXPECT_EQ(Rewards::daily_preview(c), 50);
    EXPECT_FALSE(Rewards::seen_story(c, 1));
    EXPECT_EQ(c.data, before);

    // A block put into the save directly reads as its cleaned form would.
    save->data["rewards"] = {{"dust", 2.7},         {"owned", {"gold", 5}},
                             {"skin", 5},           {"trail", "prism"},
                             {"daily_last", 9},     {"seen_story", {{"2", "yes"}, {"3", true}}},
                             {"orbs", -3},          {"medals", {{"liftoff", 2}}}};
    // The const reference keeps these queries from repairing the block as they go; they have to
    // work out the cleaned answer from the raw values.
    const ChronoSaveManager& dirty = *save;
    // Ids are copied into std::string so that the tuples compare text; raw char pointers would
    // compare addresses.
    const auto answers = [&] {
        return std::tuple(Rewards::dust(dirty), Rewards::owns(dirty, "5"), Rewards::owns(dirty, "prism"),
                          std::string(Rewards::skin(dirty).id), std::string(Rewards::trail(dirty).id),
                          Rewards::seen_story(dirty, 2), Rewards::seen_story(dirty, 3), Rewards::stat_value(dirty, "orbs"),
                          Rewards::medal_count(dirty), Rewards::daily_ready(dirty));
    };
    // Has to run before block(), which repairs the data and would leave nothing dirty to read.
    const auto read_dirty = answers();
    block();  // cleans it
    EXPECT_EQ(read_dirty, answers());
    // By position: 2.7 is cut to 2, the number 5 in the list is owned as "5", prism is not owned
    // so comet is used, "yes" does not count as a flag but true does, -3 orbs read as 0, the medal
    // value 2 counts as held, and a last day of 9 does not block today's bonus.
    EXPECT_EQ(read_dirty, std::tuple(2, true, false, std::string("kelva"), std::string("comet"), false, true, 0, 1, true));
}

TEST_F(RewardsTest, FirstWinEver) {
    WinPayout p = win(0, 3, 1, true);
    EXPECT_EQ(p.lines, lines({{"FIRST CLEAR", 25, "amber"},
                              {"3 STARS", 15, "amber"},
                              {"ONE BURN BADGE", 30, "ice"},
                              {"FIRST TRY", 10, "green"},
                              {"DAILY WARMTH  DAY 1", 50, "gold"}}));
    // 25 + 15 + 30 + 10. The daily line is in the list but stays out of the base, since the streak
    // multiplier must not touch it.
    EXPECT_EQ(p.base, 80);
    EXPECT_EQ(p.streak, 1);
    EXPECT_EQ(p.mult, 1.0);
    EXPECT_EQ(p.daily_day, 1);
    EXPECT_TRUE(p.one_burn_new);
    ASSERT_EQ(p.medals.size(), 1u);
    EXPECT_STREQ(p.medals[0].id, "liftoff");
    // Base 80 at a multiplier of 1.0, plus 50 daily, plus 25 for the liftoff medal, which has no
    // pay line of its own.
    EXPECT_EQ(p.total, 155);
    EXPECT_EQ(Rewards::dust(*save), 155);

    // on_win saved: a new store reads the same block.
    auto reread = open();
    EXPECT_EQ(Rewards::state(*reread), block());
    EXPECT_EQ(Rewards::dust(*reread), 155);
    EXPECT_TRUE(Rewards::has_one_burn(*reread, 0));
    EXPECT_EQ(Rewards::state(*reread)["dust_total"], 155);
}

TEST_F(RewardsTest, EveryLineInOrder) {
    // Stage 0's last level, first clear, with everything at once.
    WinPayout p = win(9, 2, 1, true, true, 3, 3);
    EXPECT_EQ(p.lines, lines({{"FIRST CLEAR", 25, "amber"},
                              {"2 STARS", 10, "amber"},
                              {"ONE BURN BADGE", 30, "ice"},
                              {"FIRST TRY", 10, "green"},
                              {"JEWEL BADGE", 30, "gold"},
                              {"JEWEL CHAIN", 70, "gold"},
                              {"BONUS ORB", 10, "gold"},
                              {"STAGE FINALE", 60, "gold"},
                              {"DAILY WARMTH  DAY 1", 50, "gold"}}));
    // The eight lines before the daily one: 25 + 10 + 30 + 10 + 30 + 70 + 10 + 60.
    EXPECT_EQ(p.base, 245);
    EXPECT_EQ(block()["orbs"], 1);
    EXPECT_EQ(block()["jewels"], json({{"9", true}}));

    // Again on a later day: no first clear, finale or badges.
    date = {2024, 5, 11};
    // The level already holds 2 stars, so this run is a plain clear, yet the star line pays for
    // the 1 star just earned. The badge payments of 30 fall back to 15 for the burn and 15 for the
    // single jewel.
    p = win(9, 1, 1, false, false, 1, 3);
    EXPECT_EQ(p.lines, lines({{"CLEAR", 10, "amber"},
                              {"1 STAR", 5, "amber"},
                              {"ONE BURN", 15, "ice"},
                              {"JEWEL", 15, "gold"},
                              {"DAILY WARMTH  DAY 2", 60, "gold"}}));
}

TEST_F(RewardsTest, NewBestAndJewelCases) {
    // A stored star makes the level count as cleared, so the next win is a CLEAR that can still
    // beat the old best.
    save->data["sector_stars"]["4"] = 1;
    WinPayout p = win(4, 3);
    EXPECT_EQ(p.lines[0], (PayLine{"CLEAR", 10, "amber"}));
    EXPECT_EQ(p.lines[2], (PayLine{"NEW BEST", 20, "green"}));

    p = win(4, 2);  // below the stored 3: no NEW BEST
    for (const auto& l : p.lines) EXPECT_NE(l.label, "NEW BEST");

    // The badge rule tightens by stage, with ten levels to a stage: level 10 opens stage 2 and
    // level 40 stage 5. Levels 40 and 41 differ only in burns, 2 against 1, and only the one-burn
    // run earns the badge. The jewel pay ignores that rule: one jewel gives 15, two give 55 and
    // three give 70.
    const struct {
        int level, stars, burns, jewels, available;
        bool badge;
        int jewel_pay;
    } cases[] = {
        {0, 1, 2, 1, 3, true, 15},    // stage 1: any jewel
        {10, 3, 2, 2, 3, false, 55},  // stage 2: all of them
        {11, 3, 2, 3, 3, true, 70},
        {40, 3, 2, 3, 3, false, 70},  // stage 5: in one burn
        {41, 3, 1, 3, 3, true, 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " jewels " << c.jewels);
        p = win(c.level, c.stars, c.burns, false, false, c.jewels, c.available);
        bool badge = false;
        int jewel_pay = 0;
        for (const auto& l : p.lines) {
            if (l.label == "JEWEL BADGE") badge = true;
            if (l.label == "JEWEL" || l.label == "JEWEL CHAIN") jewel_pay = l.amount;
        }
        EXPECT_EQ(badge, c.badge);
        // Line amounts are listed before the streak multiplier. The level 0 case is already the
        // third win in a row, with 1.5 in force, and its jewel line still reads 15.
        EXPECT_EQ(jewel_pay, c.jewel_pay);
        // The block records a level only when its badge was earned, not whenever a jewel was
        // collected; that record is what stops a second payment.
        EXPECT_EQ(block()["jewels"].contains(std::to_string(c.level)), c.badge);
    }
    p = win(0, 1, 2, false, false, 1, 3);  // the badge is paid once per level
    for (const auto& l : p.lines) EXPECT_NE(l.label, "JEWEL BADGE");
}

TEST_F(RewardsTest, StreakMultiplier) {
    // Base 45 each time: CLEAR 10, 3 STARS 15, FIRST TRY 10, BONUS ORB 10.
    save->data["sector_stars"]["5"] = 3;
    // Indexed by wins already made: the step to 1.5 comes with the third win and the step to 2.0
    // with the sixth.
    const double want_mult[] = {1.0, 1.0, 1.5, 1.5, 1.5, 2.0, 2.0};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(testing::Message() << "win " << i + 1);
        WinPayout p = win(5, 3, 2, true, true);
        EXPECT_EQ(p.base, 45);
        EXPECT_EQ(p.streak, i + 1);
        EXPECT_EQ(p.mult, want_mult[i]);
        int medals = 0;
        // Medals may fall due at different wins, so their pay is summed and taken off the total to
        // leave the multiplied base alone.
        for (const Medal& m : p.medals) medals += m.pay;
        // The date does not move inside the loop, so daily_day is nonzero for the first win only,
        // and day 1 pays 50.
        const int daily = p.daily_day ? 50 : 0;
        // 45 * 1.5 is 67.5, which is paid as 68; 45 * 2 is 90.
        EXPECT_EQ(p.total - medals - daily, i < 2 ? 45 : i < 5 ? 68 : 90);
    }
    // The next day's warmth is added on top, not multiplied.
    date = {2024, 5, 11};
    WinPayout p = win(5, 3, 2, true, true);
    EXPECT_EQ(p.mult, 2.0);
    EXPECT_EQ(p.daily_day, 2);
    EXPECT_TRUE(p.medals.empty());
    EXPECT_EQ(p.total, 90 + 60);

    EXPECT_EQ(Rewards::streak(*save), 8);
    Rewards::on_fail(*save);
    EXPECT_EQ(Rewards::streak(*save), 0);
    // The fail cleared the running streak, so this win counts as the first again; the record of 8
    // is kept apart and survives.
    EXPECT_EQ(win(5, 3, 2, true, true).mult, 1.0);
    EXPECT_EQ(block()["best_streak"], 8);
    EXPECT_EQ(open()->data["rewards"]["best_streak"], 8);

    EXPECT_EQ(Rewards::streak_mult(0), 1.0);
    EXPECT_EQ(Rewards::streak_mult(2), 1.0);
    EXPECT_EQ(Rewards::streak_mult(3), 1.5);
    EXPECT_EQ(Rewards::streak_mult(5), 1.5);
    EXPECT_EQ(Rewards::streak_mult(6), 2.0);
}

TEST_F(RewardsTest, DailyWarmth) {
    // The streak goes on only if the stored day is exactly the day before today; otherwise, as
    // with unreadable text, it restarts at day 1. Pay is 50 on day 1 and 10 more per further day
    // up to 100, so day 5 gives 90 and days 6 and 7 both give 100.
    const struct {
        const char* name;
        CalendarDate today;
        const char* last;
        int streak;
        int want_day;
        int want_pay;
    } cases[] = {
        {"day 6 after five", {2024, 5, 10}, "2024-05-09", 5, 6, 100},
        {"day 7", {2024, 5, 10}, "2024-05-09", 6, 7, 100},
        {"day 2", {2024, 5, 10}, "2024-05-09", 1, 2, 60},
        {"two days ago", {2024, 5, 10}, "2024-05-08", 5, 1, 50},
        {"never", {2024, 5, 10}, "", 0, 1, 50},
        {"month end", {2024, 6, 1}, "2024-05-31", 2, 3, 70},
        {"leap day", {2024, 3, 1}, "2024-02-29", 3, 4, 80},
        {"no leap day", {2023, 3, 1}, "2023-02-28", 3, 4, 80},
        {"century, no leap day", {2100, 3, 1}, "2100-02-28", 1, 2, 60},
        {"year end", {2025, 1, 1}, "2024-12-31", 4, 5, 90},
        {"a year ago", {2025, 5, 10}, "2024-05-09", 4, 1, 50},
        {"garbage", {2024, 5, 10}, "yesterday", 4, 1, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        date = c.today;
        // Replaces the whole block, so nothing the previous case paid or recorded carries over.
        // Fields left out are filled in when the block is cleaned.
        save->data["rewards"] = {{"daily_last", c.last}, {"daily_streak", c.streak}, {"best_daily", 6}};
        EXPECT_TRUE(Rewards::daily_ready(*save));
        // Asked before the win: the preview has to promise the same amount that the win then pays.
        EXPECT_EQ(Rewards::daily_preview(*save), c.want_pay);
        WinPayout p = win(20, 1);
        EXPECT_EQ(p.daily_day, c.want_day);
        EXPECT_EQ(p.lines.back(), (PayLine{kel::format("DAILY WARMTH  DAY %d", c.want_day), c.want_pay, "gold"}));
        EXPECT_EQ(block()["daily_streak"], c.want_day);
        EXPECT_EQ(block()["daily_last"], format_date(c.today));
        // The record only rises: with 6 stored, day 7 lifts it to 7 and the shorter streaks leave
        // it at 6.
        EXPECT_EQ(block()["best_daily"], std::max(6, c.want_day));
        EXPECT_FALSE(Rewards::daily_ready(*save));

        // A second win the same day pays no warmth.
        p = win(20, 1);
        EXPECT_EQ(p.daily_day, 0);
        for (const auto& l : p.lines) EXPECT_EQ(l.label.find("DAILY"), std::string::npos);
    }
}

TEST(CalendarDates, PreviousDayAndFormat) {
    // Covers month and year ends and the century rule: 2000 is a leap year, 1900 is not. The last
    // days, 31 March, 27 October and 3 November 2024, are ones on which clocks change in Europe or
    // the United States, where stepping back by 24 local hours can go wrong.
    const struct {
        CalendarDate day, before;
    } cases[] = {
        {{2024, 5, 10}, {2024, 5, 9}},   {{2024, 5, 1}, {2024, 4, 30}},  {{2024, 3, 1}, {2024, 2, 29}},
        {{2023, 3, 1}, {2023, 2, 28}},   {{2000, 3, 1}, {2000, 2, 29}},  {{1900, 3, 1}, {1900, 2, 28}},
        {{2025, 1, 1}, {2024, 12, 31}},  {{2024, 8, 1}, {2024, 7, 31}},  {{2024, 3, 31}, {2024, 3, 30}},
        {{2024, 10, 27}, {2024, 10, 26}}, {{2024, 11, 3}, {2024, 11, 2}},
    };
    for (const auto& c : cases) EXPECT_EQ(format_date(previous_day(c.day)), format_date(c.before)) << format_date(c.day);
    // Years are padded to four digits, so the text form has a fixed width.
    EXPECT_EQ(format_date({987, 2, 3}), "0987-02-03");
}

TEST_F(RewardsTest, CleaningRule) {
    // One bad value per kind of repair. Counters are cut to whole numbers and held within 0 to
    // INT_MAX; flag maps keep true and nonzero numbers as true and drop false, 0, text and null; a
    // map of the wrong type becomes empty. The owned list loses its duplicates but keeps its
    // order, with the two starting items added at the end. A skin or trail that is not owned goes
    // back to its default, and unknown keys disappear.
    save->data["rewards"] = {{"dust", -5},
                             {"dust_total", 2.7},
                             {"orbs", "many"},
                             {"best_streak", 1e12},
                             {"one_burn", {{"3", true}, {"4", false}, {"5", 1}, {"6", 0}, {"7", "yes"}, {"8", nullptr}}},
                             {"jewels", json::array({"1"})},
                             {"owned", {"gold", "gold", "coral", 5}},
                             {"skin", "ember"},
                             {"trail", 9},
                             {"daily_last", 20240509},
                             {"secret", 1}};
    const std::string before = fs::exists(save_file()) ? read_text() : "";
    const json& b = block();
    EXPECT_EQ(b, json({{"dust", 0},
                       {"dust_total", 2},
                       {"orbs", 0},
                       {"best_streak", INT_MAX},
                       {"daily_streak", 0},
                       {"best_daily", 0},
                       {"one_burn", {{"3", true}, {"5", true}}},
                       {"jewels", json::object()},
                       {"medals", json::object()},
                       {"seen_story", json::object()},
                       {"owned", {"gold", "coral", "5", "kelva", "comet"}},
                       {"skin", "kelva"},
                       {"trail", "comet"},
                       {"daily_last", "20240509"}}));
    EXPECT_EQ(&b, &save->data["rewards"]) << "state is the block held in the save";
    EXPECT_EQ(fs::exists(save_file()) ? read_text() : "", before) << "cleaning writes nothing";

    // A block that is not an object at all is replaced by the defaults, rather than throwing or
    // staying as it was.
    for (const json& stored : {json(nullptr), json("junk"), json::array({1})}) {
        save->data["rewards"] = stored;
        EXPECT_EQ(block()["owned"], json({"kelva", "comet"}));
        EXPECT_EQ(block()["dust"], 0);
    }
    // A missing key is treated the same way: asking for the block creates it.
    save->data.erase("rewards");
    EXPECT_EQ(block()["skin"], "kelva");
}

TEST_F(RewardsTest, ShopAndEquip) {
    save->data["rewards"] = {{"dust", 150}};
    EXPECT_FALSE(Rewards::buy(*save, "glacier", 300));
    // At a price of 0 the dust would suffice, so only the ownership check can refuse this.
    EXPECT_FALSE(Rewards::buy(*save, "kelva", 0)) << "owned already";
    // A price equal to the balance is accepted and leaves exactly 0.
    EXPECT_TRUE(Rewards::buy(*save, "coral", 150));
    EXPECT_EQ(Rewards::dust(*save), 0);
    EXPECT_EQ(block()["dust_total"], 0) << "purchases do not lower the total";

    Rewards::equip(*save, "skin", "glacier");  // not owned: ignored
    EXPECT_STREQ(Rewards::skin(*save).id, "kelva");
    Rewards::equip(*save, "skin", "coral");
    EXPECT_STREQ(Rewards::skin(*save).name, "CORAL REEF");
    // A slot name other than the known ones must not add a key to the block.
    Rewards::equip(*save, "hat", "coral");
    EXPECT_FALSE(block().contains("hat"));

    // Nothing here saves explicitly, so finding the item, the chosen skin and the spent dust again
    // shows that buy and equip write the file themselves.
    auto reread = open();
    EXPECT_TRUE(Rewards::owns(*reread, "coral"));
    EXPECT_STREQ(Rewards::skin(*reread).id, "coral");
    EXPECT_EQ(Rewards::dust(*reread), 0);

    // Owned but unknown ids fall back to the first rows.
    save->data["rewards"] = {{"owned", {"mystery"}}, {"skin", "mystery"}, {"trail", "mystery"}};
    EXPECT_STREQ(Rewards::skin(*save).id, "kelva");
    EXPECT_STREQ(Rewards::trail(*save).id, "comet");
    // Cleaning keeps the id because it is owned; the fallback happens only at lookup, so the
    // stored choice is not overwritten.
    EXPECT_EQ(block()["skin"], "mystery");
}

// Stands in for a material and keeps the last value set under each name, so a test can check both
// the values and that no extra parameter was sent.
class RecordingMaterial : public ShaderParameterSink {
public:
    void set_shader_parameter(std::string_view name, float value) override { floats[std::string(name)] = value; }
    void set_shader_parameter(std::string_view name, const glm::vec3& value) override { vecs[std::string(name)] = value; }
    std::map<std::string, float> floats;
    std::map<std::string, glm::vec3> vecs;
};

TEST_F(RewardsTest, ApplySkin) {
    RecordingMaterial mat;
    Rewards::apply_skin(*save, &mat);
    EXPECT_EQ(mat.floats, (std::map<std::string, float>{{"seed", 3.0f}}));
    // Asserted first because operator[] on a map inserts a missing name, which would hide a
    // parameter that was never set.
    ASSERT_EQ(mat.vecs.size(), 5u);
    EXPECT_EQ(mat.vecs["ocean_deep"], glm::vec3(0.02f, 0.13f, 0.38f));
    EXPECT_EQ(mat.vecs["atmo_tint"], glm::vec3(0.35f, 0.65f, 1.0f));

    // This overload takes the skin directly, so neither a save nor ownership is involved, and its
    // values overwrite those recorded above.
    Rewards::apply_skin(&mat, Rewards::SKINS[6]);
    EXPECT_EQ(mat.floats["seed"], 21.0f);
    EXPECT_EQ(mat.vecs["land_high"], glm::vec3(1.0f, 0.9f, 0.5f));
    Rewards::apply_skin(nullptr, Rewards::SKINS[1]);  // no material: nothing
}

TEST(TrailColors, PlainAndPrism) {
    const Trail& sunset = Rewards::TRAILS[1];
    // A plain trail ignores both the position and the time and returns its two table colours
    // unchanged.
    auto c = Rewards::trail_colors(sunset, 0.3, 12.0);
    EXPECT_EQ(c[0], sunset.wide);
    EXPECT_EQ(c[1], sunset.core);

    const Trail& prism = Rewards::TRAILS[5];
    ASSERT_STREQ(prism.id, "prism");
    // Position 0 at time 0 is hue 0, red. The strongest channel is 1.0 and the others 0.3, and the
    // core mixes that colour toward white: 0.3 + 0.7 * 0.55 = 0.685.
    c = Rewards::trail_colors(prism, 0.0, 0.0);
    EXPECT_NEAR(c[0].r, 1.0f, 1e-6f);
    EXPECT_NEAR(c[0].g, 0.3f, 1e-6f);
    EXPECT_NEAR(c[0].b, 0.3f, 1e-6f);
    EXPECT_NEAR(c[1].g, 0.3f + 0.7f * 0.55f, 1e-6f);  // 55% toward white

    // hue 1/3 (green) at f 0, time -4/3: the cycle drifts with time.
    c = Rewards::trail_colors(prism, 0.0, -4.0 / 3.0);
    EXPECT_NEAR(c[0].r, 0.3f, 1e-5f);
    EXPECT_NEAR(c[0].g, 1.0f, 1e-5f);

    // Runs the cycle over both ends of the trail and over very large times, since a hue that is
    // not wrapped correctly would push a channel out of range.
    for (double t : {0.0, 0.1, 3.9, 1e3, 1e7, 123456.789})
        for (double f : {0.0, 0.25, 0.5, 0.999, 1.0}) {
            auto p = Rewards::trail_colors(prism, f, t);
            for (const glm::vec3& col : p)
                for (int i = 0; i < 3; ++i) {
                    // The lower bound holds for the core as well, because mixing toward white can
                    // only raise a channel.
                    EXPECT_GE(col[i], 0.3f - 1e-5f) << "f " << f << " t " << t;
                    EXPECT_LE(col[i], 1.0f + 1e-6f);
                }
            EXPECT_NEAR(std::max({p[0].r, p[0].g, p[0].b}), 1.0f, 1e-5f) << "value stays 1.0";
        }
}

TEST_F(RewardsTest, MedalsAndStats) {
    for (int i = 0; i < 100; ++i) save->add_rewind();
    EXPECT_EQ(Rewards::stat_value(*save, "rewinds"), 100);
    EXPECT_EQ(Rewards::medal_count(*save), 0) << "not at the rewind itself";

    for (int i = 0; i < 10; ++i) save->data["sector_stars"][std::to_string(20 + i)] = 3;
    // An entry with 0 stars must not count as a cleared level, so the count below stays at 10.
    save->data["sector_stars"]["40"] = 0;
    EXPECT_EQ(Rewards::cleared_count(*save), 10);
    EXPECT_EQ(Rewards::stat_value(*save, "stars"), 30);
    EXPECT_EQ(Rewards::stat_value(*save, "bogus"), 0);

    // The level already holds 3 stars, so the base is only 10 + 15. The win is also the moment
    // when the goals reached earlier are turned into medals, four at once.
    WinPayout p = win(20, 3);
    std::vector<std::string> ids;
    for (const Medal& m : p.medals) ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"liftoff", "licence", "gazer", "timelord"}));
    EXPECT_EQ(p.base, 25);
    EXPECT_EQ(p.total, p.base + 50 + 25 + 50 + 60 + 50);  // base, daily warmth, four medals
    EXPECT_EQ(Rewards::medal_count(*save), 4);
    // The win already awarded what was due; a second check finds nothing, so no medal is paid
    // twice.
    EXPECT_TRUE(Rewards::check_medals(*save).empty());
    EXPECT_EQ(Rewards::dust(*save), p.total);
}

TEST_F(RewardsTest, StoryChapters) {
    EXPECT_FALSE(Rewards::seen_story(*save, 2));
    Rewards::mark_story(*save, 2);
    EXPECT_TRUE(Rewards::seen_story(*save, 2));
    auto reread = open();
    EXPECT_TRUE(Rewards::seen_story(*reread, 2));
    EXPECT_FALSE(Rewards::seen_story(*reread, 3));
}

TEST_F(RewardsTest, ResetProgressKeepsTheEconomy) {
    win(0, 3, 1, true);
    // A copy, not a reference: the block is live, so a reference would follow whatever the reset
    // did and the comparison would prove nothing.
    const json kept = block();
    save->reset_progress();
    EXPECT_EQ(Rewards::state(*open()), kept);
    // Won again after the reset: a first clear again, but no second badge.
    date = {2024, 5, 11};
    // The reset cleared the stars but not the record of one-burn levels, so the two lines differ:
    // the clear pays as a first one, the burn as a repeat.
    WinPayout p = win(0, 3, 1);
    EXPECT_EQ(p.lines[0].label, "FIRST CLEAR");
    EXPECT_EQ(p.lines[2].label, "ONE BURN");
}

} // namespace
} // namespace kel::game::test
