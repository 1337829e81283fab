/*
 * Checks how saved progress is loaded, cleaned, changed and written back, and how flights are
 * scored and ranked. Most tests write a JSON document through the fixture, open a manager on it
 * and compare its data with what the load rules leave. Tests of changes also read the raw file or
 * open a second manager, because memory, file and next load can differ: a value may be stored as
 * given and clamped only on loading. The steps of a test share one save file, so each write
 * replaces what the step before it left.
 */
#include "SaveFixture.h"

#include "engine/core/Log.h"
#include "game/flight/SectorRun.h"
#include "game/progress/Rewards.h"

#include <climits>

namespace kel::game::test {
namespace {

using Save = ChronoSaveManager;

// The upgrades of a fresh save, with all four tracks present at level 0. An "upgrades" value that
// is not an object loads as this too.
json zero_upgrades() {
    return {{"hook_range", 0}, {"thermal_suit", 0}, {"pulse_recharge", 0}, {"thruster_output", 0}};
}

// ---- defaults and whole-file fallbacks ----------------------------------------

TEST_F(SaveFixture, NoFileGivesDefaultsAndWritesNothing) {
    auto save = open();
    EXPECT_EQ(save->data["version"], 3);
    EXPECT_EQ(save->data["pilot"], "AAA");
    EXPECT_EQ(save->data["avatar"], 0);
    EXPECT_EQ(save->data["high_scores"], json::array());
    EXPECT_EQ(save->data["upgrades"], zero_upgrades());
    EXPECT_EQ(save->data["sfx_volume"], 0.8);
    EXPECT_EQ(save->data["music_volume"], 0.6);
    EXPECT_EQ(save->data["mouse_sensitivity"], 0.0022);
    // Unlike the stars and upgrades, rewards have no default entry: the key is absent until there
    // is something to hold.
    EXPECT_FALSE(save->data.contains("rewards"));
    // Level 0 is open from the start, while level 1 waits for stars that a fresh save does not
    // have.
    EXPECT_TRUE(save->is_unlocked(0));
    EXPECT_FALSE(save->is_unlocked(1));
    EXPECT_EQ(save->total_stars(), 0);
    EXPECT_FALSE(fs::exists(save_file()));
    EXPECT_FALSE(fs::exists(temp_file()));
}

TEST_F(SaveFixture, UnusableFilesGiveDefaults) {
    // A sound document with values that differ from the defaults. Any key that slipped through
    // from a refused variant would show in the comparison.
    const json full = v3({{"sector_stars", {{"0", 3}}},
                          {"pilot", "ZED"},
                          {"rewards", {{"dust", 99}}},
                          {"high_scores", {{{"tag", "ZED"}, {"points", 4000}, {"level", 1}, {"avatar", 1}}}}});
    const std::string full_text = full.dump();
    // Each text makes the whole file unusable, so even its good keys are ignored. The version has
    // to be the number 3: 2, the text "3" and a missing version are all refused. In the last case
    // the byte c3 opens a two-byte UTF-8 character, but 28 cannot continue it.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"not json", "{not json at all!!!"},
        {"old version", [&] { json d = full; d["version"] = 2; return d.dump(); }()},
        {"version as text", [&] { json d = full; d["version"] = "3"; return d.dump(); }()},
        {"no version", [&] { json d = full; d.erase("version"); return d.dump(); }()},
        {"array document", "[1, 2, 3]"},
        {"string document", "\"hello\""},
        {"empty file", ""},
        {"truncated", full_text.substr(0, full_text.size() / 2)},
        {"invalid utf-8", "{\"version\": 3, \"pilot\": \"Z\xc3\x28Z\"}"},
    };
    // Has to be taken before the loop writes its first text, while there is still no file to load.
    const json defaults = open()->data;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_text(c.text);
        auto save = open();
        EXPECT_EQ(save->data, defaults);
        EXPECT_EQ(read_text(), c.text) << "loading must not touch the file";
    }
}


// ---- load rules, key by key ---------------------------------------------------

TEST_F(SaveFixture, LoadRulesPerKey) {
    // A number outside its range is clamped, and a value of the wrong type gives the default.
    // Counters drop their fraction and stop at INT_MAX, so 2.7 loads as 2 and 1e30 as INT_MAX. A
    // switch takes a number as true unless it is zero, but the text "yes" gives its default. Star
    // keys must read as whole numbers and keep their spelling: "+7" and "-2" stay, while "1.5",
    // "x" and the empty key go.
    const struct {
        const char* key;
        // Written as the document's one key besides what v3 adds, so no other setting can affect
        // the result.
        json stored;
        // What data holds right after loading. For objects this covers the entries too: a star
        // count of 5 becomes 3, one given as text loses its entry, and an unknown upgrade is
        // dropped while the missing ones are filled in with 0.
        json loaded;
    } cases[] = {
        {"sfx_volume", -1, 0.0},
        {"sfx_volume", 2.5, 1.0},
        {"sfx_volume", "loud", 0.8},
        {"music_volume", 0.25, 0.25},
        {"music_volume", json::array(), 0.6},
        {"mouse_sensitivity", 1, 0.02},
        {"mouse_sensitivity", 0, 0.0005},
        {"mouse_sensitivity", nullptr, 0.0022},
        {"invert_y", true, true},
        {"fullscreen", 1, true},
        {"battery_saver", "yes", false},
        {"reduced_motion", json::object(), false},
        {"render_quality", "low", "low"},
        {"render_quality", "HIGH", "auto"},
        {"render_quality", 1, "auto"},
        {"seen_intro", true, true},
        {"tutorial_done", 0.0, false},
        {"best_result", 5, 1},
        {"best_result", -2, 0},
        {"total_rewinds", -4, 0},
        {"total_rewinds", 2.7, 2},
        {"total_rewinds", 1e30, INT_MAX},
        {"total_rewinds", 18446744073709551615ull, INT_MAX},
        {"total_runs_completed", 7, 7},
        {"best_sector_reached", 12, 12},
        {"best_sector_reached", "12", 0},
        {"last_level", 5000, 999},
        {"last_level", -3, 0},
        {"last_level", 41.9, 41},
        {"sector_stars",
         {{"0", 5}, {"x", 2}, {"3", -1}, {"+7", 2}, {"-2", 1}, {"1.5", 1}, {"", 1}, {"4", "abc"}, {"5", 2.9}},
         {{"0", 3}, {"3", 0}, {"+7", 2}, {"-2", 1}, {"5", 2}}},
        {"sector_stars", json::array({1, 2}), json::object()},
        {"upgrades",
         {{"hook_range", 9}, {"thermal_suit", -1}, {"pulse_recharge", 2.9}, {"bogus", 3}},
         {{"hook_range", 4}, {"thermal_suit", 0}, {"pulse_recharge", 2}, {"thruster_output", 0}}},
        {"upgrades", "lots", zero_upgrades()},
        // Cleaned by the economy's rule as it loads.
        {"rewards",
         {{"dust", 5}, {"anything", {1, 2}}, {"owned", {"gold", "gold"}}},
         {{"dust", 5}, {"dust_total", 0}, {"orbs", 0}, {"best_streak", 0}, {"daily_streak", 0}, {"best_daily", 0},
          {"one_burn", json::object()}, {"jewels", json::object()}, {"medals", json::object()},
          {"seen_story", json::object()}, {"owned", {"gold", "kelva", "comet"}}, {"skin", "kelva"},
          {"trail", "comet"}, {"daily_last", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.dump());
        write_doc(v3({{c.key, c.stored}}));
        EXPECT_EQ(open()->data[c.key], c.loaded);
    }
}

TEST_F(SaveFixture, DroppedKeys) {
    // An unknown key goes, whatever its value. Rewards that are an array and not an object go as
    // well, and no default takes their place.
    write_doc(v3({{"cheat_mode", true}, {"rewards", {1, 2}}}));
    auto save = open();
    EXPECT_FALSE(save->data.contains("cheat_mode"));
    EXPECT_FALSE(save->data.contains("rewards"));

    // A key set through set_setting reaches the file but not the next load.
    save->set_setting("window_scale", 2);
    // The raw file is read first: it shows that the setting was written, so its absence below is
    // the work of the load.
    EXPECT_EQ(read_doc()["window_scale"], 2);
    EXPECT_FALSE(open()->data.contains("window_scale"));
}

TEST_F(SaveFixture, PilotAndAvatarRule) {
    // A tag is exactly three capitals from A to Z, and an avatar a whole number from 0 to 5. A bad
    // avatar costs only itself, so "ZED" with 6 loads as ZED with 0. A bad tag costs both: "abc"
    // with the valid avatar 3 loads as AAA with 0. 2.0 passes as whole, but "2" and true do not
    // count as numbers.
    const struct {
        json pilot;
        json avatar;
        const char* want_pilot;
        int want_avatar;
    } cases[] = {
        {"ZED", 5, "ZED", 5},     {"ZED", 2.0, "ZED", 2},   {"ZED", 2.5, "ZED", 0}, {"ZED", 6, "ZED", 0},
        {"ZED", -1, "ZED", 0},    {"ZED", "2", "ZED", 0},   {"ZED", true, "ZED", 0}, {"abc", 3, "AAA", 0},
        {"ZE", 3, "AAA", 0},      {"ZEDD", 3, "AAA", 0},    {"Z3D", 3, "AAA", 0},   {"Z D", 3, "AAA", 0},
        {"ÄBC", 3, "AAA", 0},     {7, 3, "AAA", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pilot.dump() + " / " + c.avatar.dump());
        write_doc(v3({{"pilot", c.pilot}, {"avatar", c.avatar}}));
        auto save = open();
        EXPECT_EQ(save->data["pilot"], c.want_pilot);
        EXPECT_EQ(save->data["avatar"], c.want_avatar);
    }
}

// ---- the board ----------------------------------------------------------------

json row(const char* tag, json points, json level = 1, json avatar = 0) {
    // Points, level and avatar are taken as json and not int, so that a test can also build rows
    // with fractions or text in them.
    return {{"tag", tag}, {"points", points}, {"level", level}, {"avatar", avatar}};
}

// Keeps the board's order, so comparing the result checks the ranking as well as who is on it.
std::vector<std::string> tags_of(const json& board) {
    std::vector<std::string> out;
    for (const auto& r : board) out.push_back(r["tag"]);
    return out;
}

TEST_F(SaveFixture, BoardRowsAreValidatedOnLoad) {
    // A row needs a valid tag, whole points from 1 to 10500 and a whole level from 1 to 50, or it
    // is dropped. BBB is one point over and KKK exactly on both upper bounds. 1200.5 fails where
    // 1200.0 passes. A bad avatar does not cost the row: the 9 and the "x" just become 0.
    write_doc(v3({{"high_scores",
                   {row("AAA", 0), row("BBB", 10501), row("CCC", 500, 0), row("DDD", 500, 51), row("EE", 500),
                    row("fff", 500), row("GGG", 1200.5), row("HHH", "900"), row("III", 900, 2.5), json("JJJ"),
                    json::object(), row("KKK", 10500, 50, 9), row("LLL", 1, 1, 3.0), row("MMM", 1200.0, 50.0, "x")}}}));
    auto save = open();
    // The survivors come out by points and not in file order, which had LLL before MMM.
    EXPECT_EQ(save->data["high_scores"],
              json({row("KKK", 10500, 50, 0), row("MMM", 1200, 50, 0), row("LLL", 1, 1, 3)}));
}

TEST_F(SaveFixture, BoardLoadRanksCollapsesAndCuts) {
    json rows = json::array();
    // Twelve tags in rising order, then a higher row for AAA, whose first row
    // has already been pushed off the board, and one for BBB that is too low.
    const char* tags[] = {"AAA", "BBB", "CCC", "DDD", "EEE", "FFF", "GGG", "HHH", "III", "JJJ", "KKK", "LLL"};
    // Points run from 100 for AAA to 1200 for LLL. With ten places, AAA and BBB have fallen off by
    // the end of the loop.
    for (int i = 0; i < 12; ++i) rows.push_back(row(tags[i], 100 * (i + 1), 1, 1));
    rows.push_back(row("AAA", 5000, 1, 2));
    // 200 is below the lowest row left on the board, so BBB stays off.
    rows.push_back(row("BBB", 200, 1, 4));
    write_doc(v3({{"high_scores", rows}}));
    auto save = open();
    const json& board = save->data["high_scores"];
    ASSERT_EQ(board.size(), 10u);
    // AAA's 5000 takes the top and pushes out CCC with 300, which leaves DDD with 400 in last
    // place.
    EXPECT_EQ(tags_of(board), (std::vector<std::string>{"AAA", "LLL", "KKK", "JJJ", "III", "HHH", "GGG", "FFF", "EEE",
                                                        "DDD"}));
    EXPECT_EQ(board[0]["points"], 5000);
    EXPECT_EQ(board[0]["avatar"], 2);
}

TEST_F(SaveFixture, EqualPointsRankBelowInFileOrder) {
    // The avatars tell rows of one tag apart: AAA must come out with 1, from its first row, and
    // BBB with 5, from its second.
    write_doc(v3({{"high_scores", {row("AAA", 700, 1, 1), row("BBB", 700), row("CCC", 900), row("DDD", 700),
                                   row("AAA", 700, 1, 2), row("BBB", 800, 1, 5)}}}));
    // AAA's second row of equal points is ignored; BBB's higher one replaces its first.
    EXPECT_EQ(open()->data["high_scores"],
              json({row("CCC", 900), row("BBB", 800, 1, 5), row("AAA", 700, 1, 1), row("DDD", 700)}));
}

// ---- scoring and record_flight ------------------------------------------------

TEST(FlightPoints, Formula) {
    // Points are 100 per level, 1000 per star, 500 for a single burn, 500 per jewel and up to 1000
    // for the share of heat left. The share is clamped to 0 to 1 and its points are rounded: 999
    // of 2000 gives 499.5 and so 500.
    const struct {
        int level, stars, burns;
        double heat, heat_max;
        int jewels, points;
    } cases[] = {
        {1, 3, 1, 60.0, 60.0, 0, 4600},     // 100 + 3000 + 500 + 1000
        {1, 3, 2, 60.0, 60.0, 0, 4100},     // no one-burn bonus
        {1, 1, 1, 999.0, 2000.0, 0, 2100},  // heat ratio 0.4995 rounds half up: +500
        {1, 1, 1, 998.8, 2000.0, 0, 2099},  // 0.4994 -> +499
        {1, 1, 3, 90.0, 60.0, 0, 2100},     // ratio clamped to 1
        {1, 1, 3, -5.0, 60.0, 0, 1100},     // and to 0
        {1, 1, 3, 5.0, 0.0, 0, 1100},       // no capacity: nothing for heat
        {50, 3, 1, 60.0, 60.0, 2, 10500},   // the load bound
        {12, 2, 4, 30.0, 60.0, 1, 4200},    // 1200 + 2000 + 500 + 500
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " heat " << c.heat << "/" << c.heat_max);
        EXPECT_EQ(Save::flight_points(c.level, c.stars, c.burns, c.heat, c.heat_max, c.jewels), c.points);
    }
}

// Builds a finished run by hand, with no flight behind it. Stars follow from the heat itself and
// not from its share of heat_max: 30 of 60 earns two stars, since it lies between 20 and 40.
SectorRun won_run(double heat, double heat_max, int burns) {
    SectorRun run;
    run.def.star3 = 40.0;
    run.def.star2 = 20.0;
    run.status = SectorRun::Status::WON;
    run.heat = heat;
    run.heat_max = heat_max;
    run.burns = burns;
    return run;
}

TEST_F(SaveFixture, RecordFlightScoresTheRunAndSavesWhenItRanks) {
    auto save = open();
    // The score goes to the selected pilot, so the choice has to come before record_flight. The
    // avatar 4 ends up in the board row.
    save->select_pilot("ZED", 4);
    FlightScore s = save->record_flight(1, won_run(60.0, 60.0, 1), 0);
    EXPECT_EQ(s.points, 4600);
    EXPECT_EQ(s.rank, 1);
    EXPECT_EQ(s.tag, "ZED");
    EXPECT_EQ(read_doc()["high_scores"], json({row("ZED", 4600, 1, 4)}));

    // Two stars at heat 30 of 60, two burns, one jewel, level 3.
    save->select_pilot("AMY", 1);
    s = save->record_flight(3, won_run(30.0, 60.0, 2), 1);
    EXPECT_EQ(s.points, 300 + 2000 + 500 + 500);
    EXPECT_EQ(s.rank, 2);
    // Read through a new manager, so the second score must have been saved and must also pass the
    // load rules in the same order.
    EXPECT_EQ(tags_of(open()->data["high_scores"]), (std::vector<std::string>{"ZED", "AMY"}));
}

TEST_F(SaveFixture, RankingRule) {
    json ten = json::array();
    const char* tags[] = {"AAA", "BBB", "CCC", "DDD", "EEE", "FFF", "GGG", "HHH", "III", "JJJ"};
    // The even steps of 500 let scores below land exactly on a row or between two. CCC has 8000
    // and DDD 7500.
    for (int i = 0; i < 10; ++i) ten.push_back(row(tags[i], 9000 - 500 * i));  // 9000 ... 4500
    // A full board at or above the new points: rank 0 and no write.
    write_doc(v3({{"pilot", "ZED"}, {"high_scores", ten}}));
    const std::string before = read_text();
    auto save = open();
    FlightScore s = save->record_flight(1, won_run(25.0, 100.0, 2), 0);  // 100 + 2000 + 250
    EXPECT_EQ(s.rank, 0);
    EXPECT_EQ(s.points, 2350);
    // Comparing the text byte for byte would also catch a rewrite that left the scores alone but
    // filled in the defaults.
    EXPECT_EQ(read_text(), before);

    // Equal to the lowest row on a full board: it would be 11th.
    s = open()->record_flight(1, won_run(90.0, 100.0, 1), 0);  // 100 + 3000 + 500 + 900
    EXPECT_EQ(s.points, 4500);
    EXPECT_EQ(s.rank, 0);
    EXPECT_EQ(read_text(), before);

    // Own row at or above: rank 0 even though the score would fit lower.
    write_doc(v3({{"pilot", "CCC"}, {"high_scores", ten}}));
    save = open();
    s = save->record_flight(5, won_run(100.0, 100.0, 1), 0);  // 500 + 3000 + 500 + 1000
    // 5000 beats JJJ's 4500, but CCC already stands at 8000, and a pilot has one row, the best.
    EXPECT_EQ(s.points, 5000);
    EXPECT_EQ(s.rank, 0);
    EXPECT_EQ(save->data["high_scores"], ten);

    // Beating the own row: the old row goes, the new one takes its place.
    s = save->record_flight(50, won_run(100.0, 100.0, 1), 2);  // 5000 + 3000 + 1000 + 500 + 1000
    EXPECT_EQ(s.points, 10500);
    EXPECT_EQ(s.rank, 1);
    // CCC's old row made room for the new one, so nobody drops out and JJJ is still tenth.
    EXPECT_EQ(tags_of(save->data["high_scores"]),
              (std::vector<std::string>{"CCC", "AAA", "BBB", "DDD", "EEE", "FFF", "GGG", "HHH", "III", "JJJ"}));

    // A new score equal to existing rows goes below them; the last row drops.
    write_doc(v3({{"pilot", "ZED"}, {"high_scores", ten}}));
    save = open();
    s = save->record_flight(30, won_run(100.0, 100.0, 1), 0);  // 3000 + 3000 + 500 + 1000 = 7500
    EXPECT_EQ(s.points, 7500);
    EXPECT_EQ(s.rank, 5);  // below DDD's 7500
    EXPECT_EQ(save->data["high_scores"].size(), 10u);
    // Index 4 is rank 5. The ten old rows and ZED make eleven, so JJJ's 4500 is cut and III
    // becomes the last.
    EXPECT_EQ(save->data["high_scores"][4]["tag"], "ZED");
    EXPECT_EQ(save->data["high_scores"][9]["tag"], "III");
}

TEST_F(SaveFixture, SelectPilot) {
    write_doc(v3({{"high_scores", {row("ZED", 900, 1, 0), row("AMY", 800, 1, 3)}}}));
    auto save = open();
    save->select_pilot("zed", 2);
    EXPECT_EQ(save->data["pilot"], "AAA");
    // This holds whether or not the refused call wrote the file: a document without the key gives
    // null, which is not "zed" either.
    EXPECT_NE(read_doc()["pilot"], "zed") << "an invalid tag must not be saved";

    save->select_pilot("ZED", 2);
    EXPECT_EQ(save->data["pilot"], "ZED");
    EXPECT_EQ(save->data["avatar"], 2);
    // Choosing a pilot also puts the new avatar on that pilot's board row, here 0 to 2. The
    // points, the order and AMY's row stay as they were.
    EXPECT_EQ(read_doc()["high_scores"], json({row("ZED", 900, 1, 2), row("AMY", 800, 1, 3)}));

    save->select_pilot("AMY", 6);  // not a mascot: avatar 0
    EXPECT_EQ(read_doc()["avatar"], 0);
    EXPECT_EQ(read_doc()["high_scores"][1]["avatar"], 0);
}

// ---- upgrades -------------------------------------------------------------------

TEST_F(SaveFixture, AwardHookUpgradeOrderAndGuard) {
    auto save = open();
    // The awards go round the four tracks in a fixed order and skip full ones. Pulse and thruster
    // end at 3, so after twelve awards only the hook and the suit have room for a fourth level: 4
    // + 4 + 3 + 3 = 14 awards.
    const std::vector<std::string> expected = {
        "hook_range", "thermal_suit", "pulse_recharge", "thruster_output", "hook_range", "thermal_suit", "pulse_recharge",
        "thruster_output", "hook_range", "thermal_suit", "pulse_recharge", "thruster_output", "hook_range", "thermal_suit"};
    // The number is what guards against a double award, so it has to rise before each new one.
    int rewind = 0;
    for (const std::string& key : expected) {
        ++rewind;
        const int before = save->upgrade_level(key);
        ASSERT_TRUE(save->award_hook_upgrade(rewind)) << "award " << rewind;
        EXPECT_EQ(save->upgrade_level(key), before + 1) << "award " << rewind;
        // A second call within the same rewind changes nothing.
        const json snapshot = save->data;
        EXPECT_FALSE(save->award_hook_upgrade(rewind));
        EXPECT_EQ(save->data, snapshot);
    }
    EXPECT_TRUE(save->all_maxed());
    // The number is raised to 15 so that this refusal comes from the full tracks and not from the
    // repeat guard.
    EXPECT_FALSE(save->award_hook_upgrade(++rewind));
    EXPECT_EQ(open()->data["upgrades"],
              json({{"hook_range", 4}, {"thermal_suit", 4}, {"pulse_recharge", 3}, {"thruster_output", 3}}));
}

TEST_F(SaveFixture, RefusedAwardStillUsesUpTheRewind) {
    write_doc(v3({{"upgrades", {{"hook_range", 4}, {"thermal_suit", 4}, {"pulse_recharge", 3}, {"thruster_output", 3}}}}));
    auto save = open();
    EXPECT_FALSE(save->award_hook_upgrade(1));
    // Edited in memory to open a place. Without it, the refusal below could be put down to full
    // tracks and would say nothing about the guard.
    save->data["upgrades"]["thruster_output"] = 0;  // room again, same rewind
    EXPECT_FALSE(save->award_hook_upgrade(1));
    EXPECT_TRUE(save->award_hook_upgrade(2));
    // The other three tracks are still full, so the award can only land here.
    EXPECT_EQ(save->upgrade_level("thruster_output"), 1);
}

TEST_F(SaveFixture, UpgradeQueriesAndSummary) {
    auto save = open();
    EXPECT_EQ(save->upgrade_summary(), "None yet \u2014 the Chrono-Core keeps what you earn.");
    // An unknown track name is harmless: level and amount are 0, and an award is refused without
    // adding an entry.
    EXPECT_EQ(save->upgrade_level("jetpack"), 0);
    EXPECT_EQ(save->upgrade_amount("jetpack"), 0.0);
    EXPECT_FALSE(save->award_track("jetpack"));

    EXPECT_TRUE(save->award_track("hook_range"));
    EXPECT_TRUE(save->award_track("hook_range"));
    EXPECT_TRUE(save->award_track("pulse_recharge"));
    // Tracks still at 0 are left out, and the others keep their fixed order with a middle dot
    // between them.
    EXPECT_EQ(save->upgrade_summary(), "HEAT-HOOK RANGE 2 \u00b7 PULSE CAPACITOR 1");
    // Level 2 of the hook gives 10, and below, level 1 of the pulse gives 2 and level 3 of the
    // thruster 45.
    EXPECT_EQ(save->get_hook_bonus(), 10.0);
    EXPECT_EQ(save->upgrade_amount("pulse_recharge"), 2.0);
    EXPECT_EQ(open()->upgrade_level("hook_range"), 2) << "award_track saves";

    for (int i = 0; i < 3; ++i) save->award_track("thruster_output");
    EXPECT_FALSE(save->award_track("thruster_output"));
    EXPECT_EQ(save->upgrade_amount("thruster_output"), 45.0);
    EXPECT_FALSE(save->all_maxed());
}

// ---- settings, results, reset, creation -----------------------------------------

TEST_F(SaveFixture, SettingsAndCounters) {
    auto save = open();
    // The stored default 0.8 wins over the caller's 0.1. The fallback is for keys that data does
    // not have.
    EXPECT_EQ(save->get_setting("sfx_volume", 0.1), 0.8);
    EXPECT_EQ(save->get_setting("missing", "fallback"), "fallback");
    save->set_setting("sfx_volume", 7);  // stored without a check
    EXPECT_EQ(read_doc()["sfx_volume"], 7);
    EXPECT_EQ(open()->data["sfx_volume"], 1.0) << "clamped again on load";

    // A lost run does not raise the completed count, yet the result is still written: there was no
    // file before, apart from what set_setting saved.
    save->mark_result(false);
    EXPECT_EQ(read_doc()["total_runs_completed"], 0);
    save->mark_result(true);
    save->mark_result(true);
    save->add_rewind();
    json doc = read_doc();
    EXPECT_EQ(doc["best_result"], 1);
    EXPECT_EQ(doc["total_runs_completed"], 2);
    EXPECT_EQ(doc["total_rewinds"], 1);
}

TEST_F(SaveFixture, StarsAndUnlocks) {
    write_doc(v3({{"sector_stars", {{"0", 3}, {"1", 0}, {"2", 2}, {"+3", 1}}}}));
    auto save = open();
    EXPECT_EQ(save->level_stars(0), 3);
    EXPECT_EQ(save->level_stars(3), 0) << "\"+3\" is kept under its own key";
    // 3 + 0 + 2 + 1: the total adds up all entries, "+3" included, though a lookup by level number
    // does not find that one.
    EXPECT_EQ(save->total_stars(), 6);
    // A level opens with a star on the one before it. Level 2 stays shut although it has two stars
    // of its own, because level 1 has none.
    EXPECT_TRUE(save->is_unlocked(1));
    EXPECT_FALSE(save->is_unlocked(2));
    EXPECT_TRUE(save->is_unlocked(3));
}

TEST_F(SaveFixture, ResetProgressKeepsEverythingElse) {
    write_doc(v3({{"sector_stars", {{"0", 3}, {"1", 2}}},
                  {"tutorial_done", true},
                  {"last_level", 14},
                  {"seen_intro", true},
                  {"pilot", "ZED"},
                  {"avatar", 3},
                  {"total_rewinds", 9},
                  {"sfx_volume", 0.3},
                  {"upgrades", {{"hook_range", 2}}},
                  {"high_scores", {row("ZED", 900)}},
                  {"rewards", {{"dust", 400}, {"owned", {"gold"}}, {"medals", {{"liftoff", true}}}}}}));
    auto save = open();
    // Copied after loading, so it already holds the cleaned rewards and the filled-in upgrades.
    // Three keys are then changed, and any other difference fails the test.
    json expected = save->data;
    save->reset_progress();
    expected["sector_stars"] = json::object();
    expected["tutorial_done"] = false;
    expected["last_level"] = 0;
    // Opening again shows that the reset was saved without a separate save_now.
    EXPECT_EQ(open()->data, expected);
}

TEST_F(SaveFixture, CreationSetsFrameCapAndWritesNothing) {
    write_doc(v3({{"battery_saver", true}}));
    const std::string before = read_text();
    open();
    EXPECT_EQ(read_text(), before);
    write_doc(v3({{"battery_saver", false}}));
    open();
    // One entry for each manager created, in order: 30 with the battery saver on and 0 with it
    // off.
    EXPECT_EQ(frame_caps, (std::vector<int>{30, 0}));
}

TEST_F(SaveFixture, FileFormat) {
    auto save = open();
    // Changed directly in data, which writes nothing by itself, so save_now is needed to bring it
    // to the file.
    save->data["sector_stars"]["4"] = 2;
    ASSERT_TRUE(save->save_now());
    const std::string text = read_text();
    EXPECT_EQ(text, save->data.dump(2)) << "pretty-printed with two spaces";
    // Searching backwards from position 0 can match only at the start, so this checks how the text
    // begins.
    EXPECT_EQ(text.rfind("{\n  \"", 0), 0u);
    // The temporary file must not be left behind once the save has succeeded.
    EXPECT_FALSE(fs::exists(temp_file()));
    EXPECT_EQ(open()->data, save->data);
}

TEST_F(SaveFixture, BadTextInDataCostsOneCharacterNotTheSave) {
    auto save = open();
    // Has to be in place before the setting is stored, or a complaint logged during that save
    // would be missed.
    LogCapture logs;
    save->set_setting("note", std::string("caf\xe9"));  // Latin-1, not UTF-8
    EXPECT_FALSE(logs.contains("Save")) << logs.all();
    // The lone byte e9 is replaced by U+FFFD, which is ef bf bd in UTF-8. The three letters before
    // it survive.
    EXPECT_EQ(read_doc()["note"], "caf\xef\xbf\xbd");
}

} // namespace
} // namespace kel::game::test
