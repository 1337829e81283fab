/*
 * Checks how level data becomes playable levels, and how bad data is reported without shifting the
 * levels around it. The catalogue loads on the first query and is then kept, so a test points the
 * resource root at a directory, clears the cache, starts a log capture and only then asks a
 * question. The broken-file tests build that directory from a copy of the fixture campaign and
 * change one thing in it. The table tests at the end call the prize, goal, numbering and bark
 * functions directly and need no such setup.
 */
#include "game/flight/SectorDefs.h"

#include "FlightTestKit.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace kel::game;
using flight_test::TempRoot;
using nlohmann::json;

namespace {

// Points the catalogue at `root` with a cold cache.
void use_root(const std::filesystem::path& root) {
    // The root alone is not enough: levels already loaded from an earlier directory would go on
    // answering until _reset drops them.
    kel::Resources::set_root(root);
    SectorDefs::_reset();
}

// Parses the file anew on each call, so a test can mutate its document without touching the shared
// fixture or the document of the next case. A file that does not parse throws and fails the test.
json campaign_doc(const char* file) {
    return json::parse(flight_test::read_file(flight_test::campaign_root() / "data" / file));
}

// Runs a test against the unmodified fixture campaign. Clearing the cache on both sides keeps
// levels of an earlier test out of this one, and these levels out of the next.
class Campaign : public testing::Test {
protected:
    void SetUp() override { use_root(flight_test::campaign_root()); }
    void TearDown() override { SectorDefs::_reset(); }
};

} // namespace

// ---- the fixture campaign -------------------------------------------------------------

TEST_F(Campaign, CountsStagesAndClampsIndices) {
    // The capture has to exist before count(), because that first query does the loading and would
    // do the logging.
    kel::LogCapture log;
    EXPECT_EQ(SectorDefs::count(), 4);
    // An index outside the list is clamped to its ends: -3 gives the first level and 1000 the last
    // of the four. Stage names are not clamped but come back empty.
    EXPECT_EQ(SectorDefs::get_sector(-3).code, "T1");
    EXPECT_EQ(SectorDefs::get_sector(0).code, "T1");
    EXPECT_EQ(SectorDefs::get_sector(2).code, "B3");
    EXPECT_EQ(SectorDefs::get_sector(1000).code, "C4");
    EXPECT_EQ(SectorDefs::stage_count(), 2);
    EXPECT_EQ(SectorDefs::stage_name(0), "THE COLD REACH");
    EXPECT_EQ(SectorDefs::stage_name(1), "EMBER FIELDS");
    EXPECT_EQ(SectorDefs::stage_name(2), "");
    EXPECT_EQ(SectorDefs::stage_name(-1), "");
    // A good campaign loads in silence, and neither a clamped index nor an unknown stage is worth
    // a log line.
    EXPECT_EQ(log.all(), "");
}

TEST_F(Campaign, ConvertsTheRawLevel) {
    const LevelDef a2 = SectorDefs::get_sector(1);
    EXPECT_FALSE(a2.empty());
    // Level 1 is used for most of the conversion because it has an asteroid, a pod, a route and
    // unknown keys all at once.
    EXPECT_EQ(a2.size, glm::dvec2(1600, 700));
    EXPECT_EQ(a2.start_pos, glm::dvec2(150, 550));
    EXPECT_EQ(a2.start_vel, glm::dvec2(40, -10));
    EXPECT_EQ(a2.heat, 24.5);
    EXPECT_EQ(a2.fuel, 2);   // 2.9 truncated
    EXPECT_EQ(a2.stage, 1);
    EXPECT_FALSE(a2.tutorial);
    EXPECT_EQ(a2.star3, 14.0);
    ASSERT_EQ(a2.bodies.size(), 2u);
    EXPECT_EQ(a2.bodies[0].kind, BodyKind::GIANT);
    EXPECT_EQ(a2.bodies[0].radius, 50.0);
    const json tint = json::parse(R"({"tint": [0.8, 0.5, 0.3]})");
    EXPECT_EQ(a2.bodies[0].extra, tint);   // unknown body keys carried
    EXPECT_EQ(a2.bodies[1].zone, 110.0);
    // Compares addresses: goal_star points into the level's own body list, so the pointer lasts
    // only as long as that list is neither resized nor destroyed.
    EXPECT_EQ(a2.goal_star(), &a2.bodies[1]);
    ASSERT_EQ(a2.asteroids.size(), 1u);
    EXPECT_EQ(a2.asteroids[0].r, 20.0);
    EXPECT_EQ(a2.pods, std::vector<glm::dvec2>(1, glm::dvec2(450, 480)));
    EXPECT_EQ(a2.extra, json::parse(R"({"music": "calm"})"));   // unknown level keys carried, an asteroid's dropped
    // The asserts on optional members stop the test here, since reading through an empty optional
    // is undefined.
    ASSERT_TRUE(a2.route);
    EXPECT_EQ(a2.route->angle, -20.0);
    EXPECT_EQ(a2.route->mag, 0.6);
    EXPECT_EQ(a2.route->burn_t, 0.5);
    // Texts from level_text.json override the data file's name.
    EXPECT_EQ(a2.name, "THE GIANT'S SHOULDER");
    ASSERT_TRUE(a2.bark);
    EXPECT_EQ(a2.bark->speaker, "SLATE");
    EXPECT_EQ(a2.bark->line, "Use the giant. Don't touch it.");
    EXPECT_EQ(a2.hint, "BEND AROUND THE GIANT");
    // A route without stones: a guide direction, no jewels.
    EXPECT_EQ(a2.lens_pull, -30);
    // The pull and the jewels are independent: this level has a pull of -30 although no jewel lies
    // on it.
    EXPECT_TRUE(a2.lenses.empty());

    const LevelDef b3 = SectorDefs::get_sector(2);
    EXPECT_EQ(b3.lens_pull, 45);
    ASSERT_EQ(b3.lenses.size(), 2u);
    EXPECT_EQ(b3.lenses[0].pos, glm::dvec2(500, 240));
    EXPECT_EQ(b3.lenses[0].turn, -90);
    EXPECT_EQ(b3.lenses[1].turn, 30);
    EXPECT_EQ(b3.bodies[0].ring, 90.0);
    EXPECT_EQ(b3.bodies[1].kind, BodyKind::OTHER);
    // A kind the game does not know becomes OTHER but keeps its own word, so the name from the
    // data is still available.
    EXPECT_EQ(b3.bodies[1].kind_name(), "nebula");
    EXPECT_EQ(b3.hint, "FLY THROUGH THE EMBER'S RING");   // values after the fourth ignored

    // A three-value text row leaves the name alone and gives no bark or hint;
    // a code missing from the jewel file gives no jewels and pull 0.
    const LevelDef c4 = SectorDefs::get_sector(3);
    EXPECT_EQ(c4.name, "EVENT HORIZON");
    EXPECT_FALSE(c4.bark);
    EXPECT_FALSE(c4.hint);
    EXPECT_EQ(c4.lens_pull, 0);
    EXPECT_TRUE(c4.lenses.empty());
    EXPECT_FALSE(c4.route);

    EXPECT_TRUE(SectorDefs::get_sector(0).tutorial);
}

TEST_F(Campaign, GetSectorHandsOutDeepCopies) {
    LevelDef mine = SectorDefs::get_sector(2);
    // Taken before any change, so it holds the values that the later copy has to match.
    const LevelDef pristine = SectorDefs::get_sector(2);
    // 150 stars bring the whole set of prizes, which changes heat, fuel and the star zones of this
    // copy in one go.
    SectorDefs::apply_prizes(mine, 150);
    mine.bodies[2].zone = 1.0;
    mine.bodies[0].extra["scratch"] = true;
    // Removes the very body whose zone was just changed. The next copy must still have three
    // bodies, and the third must still have its zone of 120.
    mine.bodies.pop_back();
    mine.lenses[0].turn = 7;
    mine.pods.clear();
    mine.extra["scratch"] = 1;
    mine.name = "CHANGED";
    // If the copies shared any nested list or JSON object with the catalogue, one of the changes
    // above would show up here.
    const LevelDef again = SectorDefs::get_sector(2);
    EXPECT_EQ(again.heat, pristine.heat);
    EXPECT_EQ(again.fuel, pristine.fuel);
    ASSERT_EQ(again.bodies.size(), 3u);
    EXPECT_EQ(again.bodies[2].zone, 120.0);
    EXPECT_EQ(again.bodies[0].extra, pristine.bodies[0].extra);
    EXPECT_EQ(again.lenses[0].turn, -90);
    EXPECT_EQ(again.pods.size(), 2u);
    EXPECT_EQ(again.extra, pristine.extra);
    EXPECT_EQ(again.name, "WARM HANDS");
}

TEST_F(Campaign, TrainingRouteWins) {
    // The fixture's training route is a real solution, as every shipped one must be.
    const SectorRun::RouteFlight flight = SectorRun::fly_route(SectorDefs::get_sector(0));
    // A won run alone would not prove the route, since a level might be won by drifting; the burn
    // must really have fired.
    EXPECT_TRUE(flight.burned);
    EXPECT_EQ(int(flight.status), int(SectorRun::Status::WON));
    EXPECT_EQ(flight.stars, 3);
}

// ---- missing and broken files --------------------------------------------------------------

TEST(SectorDefsFiles, MissingTextAndJewelFilesArePassedOver) {
    TempRoot root;
    root.copy_campaign();
    root.remove("level_text.json");
    root.remove("lenses.json");
    // Starts from the parsed fixture and takes one key away, so the level differs from a good one
    // in nothing else.
    json doc = campaign_doc("levels.json");
    doc["levels"][3].erase("code");   // no code needed without the jewel file
    root.write("levels.json", doc.dump());
    use_root(root.dir());
    kel::LogCapture log;
    ASSERT_EQ(SectorDefs::count(), 4);
    const LevelDef a2 = SectorDefs::get_sector(1);
    // Without a text row the name written in the level data itself is used, while bark and hint
    // have no such fallback.
    EXPECT_EQ(a2.name, "GIANT'S SHOULDER");
    EXPECT_FALSE(a2.bark);
    EXPECT_FALSE(a2.hint);
    EXPECT_EQ(a2.lens_pull, 0);
    EXPECT_TRUE(SectorDefs::get_sector(2).lenses.empty());
    EXPECT_EQ(SectorDefs::get_sector(3).code, "");
    // Both side files are optional: their absence is not an error and leaves no line in the log.
    EXPECT_EQ(log.all(), "");
    SectorDefs::_reset();
}

TEST(SectorDefsFiles, BrokenLevelsAreReportedAndKeepTheirPlace) {
    // One way of spoiling the campaign with its expected outcome. The mutation gets both
    // documents, so a case may damage the levels, the jewels or neither.
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*mutate)(json& levels, json& lenses);
        // Levels counted after the load. A broken level still counts, so this stays 4 unless no
        // level at all can be used.
        int count;
        std::string error;   // "" = no error line
        std::vector<std::string> codes;   // codes of the loaded levels, in order ("" = a stand-in)
    };
    // Two kinds of fault are told apart: a key that is absent or of the wrong type, and a value of
    // the right type outside its range. Indices in the messages start at 0 and name the exact
    // element, as in bodies[1].zone. A fault in the jewel file names the level's code instead, and
    // the level itself is kept, so those cases still list all four codes.
    const Case cases[] = {
        {"missing heat", [](json& l, json&) { l["levels"][1].erase("heat"); }, 4,
         "SectorDefs: data/levels.json level 1: missing or invalid \"heat\"", {"T1", "", "B3", "C4"}},
        {"fuel as text", [](json& l, json&) { l["levels"][2]["fuel"] = "4"; }, 4,
         "SectorDefs: data/levels.json level 2: missing or invalid \"fuel\"", {"T1", "A2", "", "C4"}},
        {"fuel beyond int", [](json& l, json&) { l["levels"][2]["fuel"] = 1e12; }, 4,
         "SectorDefs: data/levels.json level 2: missing or invalid \"fuel\"", {"T1", "A2", "", "C4"}},
        {"body mass as text", [](json& l, json&) { l["levels"][3]["bodies"][0]["mass"] = "heavy"; }, 4,
         "SectorDefs: data/levels.json level 3: missing or invalid \"bodies[0].mass\"", {"T1", "A2", "B3", ""}},
        {"star without zone", [](json& l, json&) { l["levels"][3]["bodies"][1].erase("zone"); }, 4,
         "SectorDefs: data/levels.json level 3: missing or invalid \"bodies[1].zone\"", {"T1", "A2", "B3", ""}},
        {"pod of three numbers", [](json& l, json&) { l["levels"][2]["pods"][1] = {1, 2, 3}; }, 4,
         "SectorDefs: data/levels.json level 2: missing or invalid \"pods[1]\"", {"T1", "A2", "", "C4"}},
        {"training level without route", [](json& l, json&) { l["levels"][0].erase("route"); }, 4,
         "SectorDefs: data/levels.json level 0: missing or invalid \"route\"", {"", "A2", "B3", "C4"}},
        {"no code beside the jewel file", [](json& l, json&) { l["levels"][1].erase("code"); }, 4,
         "SectorDefs: data/levels.json level 1: missing or invalid \"code\"", {"T1", "", "B3", "C4"}},
        {"level not an object", [](json& l, json&) { l["levels"][0] = 5; }, 4,
         "SectorDefs: data/levels.json level 0: not an object", {"", "A2", "B3", "C4"}},
        // Values of the right type that no level can mean.
        {"no heat", [](json& l, json&) { l["levels"][1]["heat"] = 0; }, 4,
         "SectorDefs: data/levels.json level 1: \"heat\" out of range (above 0, up to 3600)", {"T1", "", "B3", "C4"}},
        {"heat -1e308", [](json& l, json&) { l["levels"][1]["heat"] = -1e308; }, 4,
         "SectorDefs: data/levels.json level 1: \"heat\" out of range (above 0, up to 3600)", {"T1", "", "B3", "C4"}},
        {"fuel -1", [](json& l, json&) { l["levels"][1]["fuel"] = -1; }, 4,
         "SectorDefs: data/levels.json level 1: \"fuel\" out of range (0 to 5)", {"T1", "", "B3", "C4"}},
        {"radius 1e308", [](json& l, json&) { l["levels"][3]["bodies"][0]["radius"] = 1e308; }, 4,
         "SectorDefs: data/levels.json level 3: \"bodies[0].radius\" out of range (above 0, up to 10000)",
         {"T1", "A2", "B3", ""}},
        {"zone 0", [](json& l, json&) { l["levels"][3]["bodies"][1]["zone"] = 0; }, 4,
         "SectorDefs: data/levels.json level 3: \"bodies[1].zone\" out of range (above 0, up to 10000)",
         {"T1", "A2", "B3", ""}},
        {"start far away", [](json& l, json&) { l["levels"][2]["start_pos"] = {1e308, 0}; }, 4,
         "SectorDefs: data/levels.json level 2: \"start_pos\" out of range (-100000 to 100000)",
         {"T1", "A2", "", "C4"}},
        {"rock of no size", [](json& l, json&) { l["levels"][1]["asteroids"] = {{{"pos", {5, 5}}, {"r", -2}}}; }, 4,
         "SectorDefs: data/levels.json level 1: \"asteroids[0].r\" out of range (above 0, up to 10000)",
         {"T1", "", "B3", "C4"}},
        {"route burn twice the limit", [](json& l, json&) { l["levels"][0]["route"]["mag"] = 2; }, 4,
         "SectorDefs: data/levels.json level 0: \"route.mag\" out of range (0 to 1)", {"", "A2", "B3", "C4"}},
        {"bad stone", [](json&, json& j) { j["B3"]["stones"][1] = "x"; }, 4,
         "SectorDefs: data/lenses.json \"B3\": missing or invalid \"stones[1]\"", {"T1", "A2", "B3", "C4"}},
        {"stone turning 400 degrees", [](json&, json& j) { j["B3"]["stones"][0][2] = 400; }, 4,
         "SectorDefs: data/lenses.json \"B3\": \"stones[0]\" out of range (turn -360 to 360)",
         {"T1", "A2", "B3", "C4"}},
        {"route not an object", [](json&, json& j) { j["A2"] = 3; }, 4,
         "SectorDefs: data/lenses.json \"A2\": not an object", {"T1", "A2", "B3", "C4"}},
        {"every level broken", [](json& l, json&) { for (json& lv : l["levels"]) lv.erase("pods"); }, 0,
         "SectorDefs: data/levels.json holds no usable level", {}},
        {"null optional keys", [](json& l, json&) { l["levels"][1]["route"] = nullptr; l["levels"][1]["name"] = nullptr; },
         4, "", {"T1", "A2", "B3", "C4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempRoot root;
        root.copy_campaign();
        // Parsed again for each case, because the mutation changes the documents in place.
        json levels = campaign_doc("levels.json");
        json lenses = campaign_doc("lenses.json");
        c.mutate(levels, lenses);
        root.write("levels.json", levels.dump());
        root.write("lenses.json", lenses.dump());
        use_root(root.dir());
        // A new capture for each case, so lines of the case before cannot satisfy or spoil the
        // checks below.
        kel::LogCapture log;
        ASSERT_EQ(SectorDefs::count(), c.count);
        std::vector<std::string> codes;
        // A broken level answers with an empty code at its own index, so the list shows both which
        // level was dropped and that its neighbours did not move up.
        for (int i = 0; i < c.count; ++i) codes.push_back(SectorDefs::get_sector(i).code);
        EXPECT_EQ(codes, c.codes);
        const std::string errors = log.text(kel::LogLevel::ERROR);
        if (c.error.empty()) {
            EXPECT_EQ(errors, "");
        } else {
            // A search and not an equality, since a campaign without a usable level may log more
            // than the summary line. The newline at the end makes sure that the message stops
            // there and does not merely begin this way.
            EXPECT_NE(errors.find(c.error + "\n"), std::string::npos) << errors;
            if (c.count > 0) {
                // The code queries above would repeat the message if each of them loaded the files
                // again.
                EXPECT_EQ(log.lines().size(), 1u) << errors;   // one line, loaded once
            }
        }
    }
    SectorDefs::_reset();
}

TEST(SectorDefsFiles, DroppedLevelKeepsItsIndexAndTextRow) {
    TempRoot root;
    root.copy_campaign();
    json levels = campaign_doc("levels.json");
    // Zero has the right type but lies outside the allowed range, so the level is dropped although
    // its key is present.
    levels["levels"][1]["heat"] = 0;
    root.write("levels.json", levels.dump());
    use_root(root.dir());
    kel::LogCapture log;
    ASSERT_EQ(SectorDefs::count(), 4);
    // Text rows belong to positions in the file. If the dropped level left the list, the one at
    // index 2 would be called THE GIANT'S SHOULDER.
    EXPECT_EQ(SectorDefs::get_sector(0).name, "FIRST LIGHT");
    EXPECT_EQ(SectorDefs::get_sector(2).name, "WARM HANDS");
    EXPECT_EQ(SectorDefs::get_sector(3).code, "C4");
    // The stand-in is a whole, flyable level under the row's name.
    const LevelDef gap = SectorDefs::get_sector(1);
    EXPECT_FALSE(gap.empty());
    EXPECT_TRUE(gap.stand_in);
    EXPECT_FALSE(SectorDefs::get_sector(2).stand_in);
    EXPECT_EQ(gap.name, "THE GIANT'S SHOULDER");
    // With a star to reach and some heat to spend, the replacement can be flown and won, so a
    // player is not stuck at the gap.
    EXPECT_NE(gap.goal_star(), nullptr);
    EXPECT_GT(gap.heat, 0.0);
    ASSERT_TRUE(gap.hint);
    // Only a fragment is checked, which leaves the rest of the wording free to change.
    EXPECT_NE(gap.hint->find("DAMAGED"), std::string::npos);
    SectorDefs::_reset();
}

TEST(SectorDefsFiles, BrokenTextFileIsReported) {
    // Read as raw text, not parsed, because one case needs it cut in the middle.
    const std::string good = flight_test::read_file(flight_test::campaign_root() / "data" / "level_text.json");
    // The first two cases share a message: a document that parses but is not an object is treated
    // like one that does not parse. Only an object whose rows have the wrong type gets a message
    // of its own.
    const struct {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"cut short", good.substr(0, good.size() / 2), "SectorDefs: data/level_text.json is not valid JSON"},
        {"a list", "[[\"A\", \"B\", \"C\", \"D\"]]", "SectorDefs: data/level_text.json is not valid JSON"},
        {"rows not a list", "{\"levels\": 4}", "SectorDefs: data/level_text.json: \"levels\" is not a list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempRoot root;
        root.copy_campaign();
        root.write("level_text.json", c.text);
        use_root(root.dir());
        kel::LogCapture log;
        ASSERT_EQ(SectorDefs::count(), 4);
        // Equality with a single line also proves that the other queries and checks of the load
        // had nothing to add.
        EXPECT_EQ(log.text(kel::LogLevel::ERROR), std::string(c.error) + "\n");
        EXPECT_EQ(SectorDefs::get_sector(1).name, "GIANT'S SHOULDER") << "the name from data/levels.json stays";
    }
    SectorDefs::_reset();
}

TEST(SectorDefsFiles, UnreadableCatalogueStaysEmptyAndRetries) {
    // Unlike a broken level, each of these leaves nothing to play at all.
    struct Case {
        const char* name;
        const char* text;   // nullptr = no file
        const char* error;
    };
    const Case cases[] = {
        {"missing", nullptr, "SectorDefs: cannot open data/levels.json"},
        {"a list", "[1, 2, 3]", "SectorDefs: data/levels.json is not valid JSON"},
        {"cut short", "{\"levels\": [", "SectorDefs: data/levels.json is not valid JSON"},
        {"empty", "", "SectorDefs: data/levels.json is not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempRoot root;
        // With no text nothing is written, so the directory stays without a level file.
        if (c.text) root.write("levels.json", c.text);
        use_root(root.dir());
        kel::LogCapture log;
        // The four queries from here on each find an empty catalogue, try to load it and log one
        // error. Adding a query to this block means raising both counts of 4 below.
        EXPECT_EQ(SectorDefs::count(), 0);
        // There is nothing to clamp the index to, so an empty level is returned.
        EXPECT_TRUE(SectorDefs::get_sector(3).empty());
        EXPECT_EQ(SectorDefs::stage_name(0), "");
        EXPECT_EQ(SectorDefs::stage_count(), 0);
        EXPECT_EQ(log.count(c.error), 4);   // every query tries again
        EXPECT_EQ(log.lines().size(), 4u);
        // Once the file is good, the next query loads it.
        root.copy_campaign();
        // No _reset comes before this query: a failed load is not remembered, so the repaired file
        // is picked up by itself. The line count stays at 4 because the successful load logs
        // nothing.
        EXPECT_EQ(SectorDefs::count(), 4);
        EXPECT_EQ(log.lines().size(), 4u);
    }
    SectorDefs::_reset();
}

TEST(SectorDefsFiles, BrokenJewelFileIsReported) {
    TempRoot root;
    root.copy_campaign();
    // Parses as JSON but is a list and not an object keyed by level code.
    root.write("lenses.json", "[\"B3\"]");
    json levels = campaign_doc("levels.json");
    // A level without a code would be dropped if the jewel file were good, since jewels are looked
    // up by that code. Here there is nothing to look up, so the level has to survive.
    levels["levels"][3].erase("code");   // a broken jewel file does not demand codes
    root.write("levels.json", levels.dump());
    use_root(root.dir());
    kel::LogCapture log;
    ASSERT_EQ(SectorDefs::count(), 4);
    EXPECT_TRUE(SectorDefs::get_sector(2).lenses.empty());
    EXPECT_EQ(log.text(kel::LogLevel::ERROR), "SectorDefs: data/lenses.json is not valid JSON\n");
    SectorDefs::_reset();
}

// ---- tables ------------------------------------------------------------------------------------

TEST(SectorDefsTables, PrizesByTotalStars) {
    // One total of stars with the prizes it brings. The rows sit on both sides of a threshold
    // where it matters: 9 and 10 for the first prize, 129 and 130 for the last.
    struct Case {
        int total;
        std::vector<std::string_view> held;
        std::string_view next;   // "" = all held
        double heat_bonus;
        // Tank sizes after the prizes for levels that start with 2 and with 4. The second shows
        // the cap: two tank prizes turn 2 into 4, but 4 only into 5.
        int fuel_from_2, fuel_from_4;
        double zone_factor;
    };
    // Effects of the same kind add up: a heat prize is worth 3 and two give 6. Zone prizes
    // multiply instead, so a zone of 100 becomes 112 with one and 125.44 with two.
    const Case cases[] = {
        {9, {}, "HEAT SHIELD", 0.0, 2, 4, 1.0},
        {10, {"heat1"}, "BIGGER TANK", 3.0, 2, 4, 1.0},
        {45, {"heat1", "fuel1", "zone1"}, "HEAT SHIELD II", 3.0, 3, 5, 1.12},
        {129, {"heat1", "fuel1", "zone1", "heat2", "fuel2"}, "GRAVITY NET", 6.0, 4, 5, 1.12},
        {130, {"heat1", "fuel1", "zone1", "heat2", "fuel2", "zone2"}, "", 6.0, 4, 5, 1.12 * 1.12},
        {150, {"heat1", "fuel1", "zone1", "heat2", "fuel2", "zone2"}, "", 6.0, 4, 5, 1.12 * 1.12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " stars");
        std::vector<std::string_view> held;
        for (const Prize& p : SectorDefs::prizes_for(c.total)) held.push_back(p.id);
        EXPECT_EQ(held, c.held);
        const std::optional<Prize> next = SectorDefs::next_prize(c.total);
        // An empty name stands for no further prize, so the table needs no optional of its own.
        EXPECT_EQ(next ? next->name : "", c.next);

        LevelDef level = flight_test::open_level();
        level.heat = 20.0;
        // Two stars with a giant between them, so that stopping at the first star or growing every
        // body would be noticed.
        level.bodies = {flight_test::body(BodyKind::STAR, {0, 0}, 1, 10, 100),
                        flight_test::body(BodyKind::GIANT, {0, 0}, 1, 10, 50),
                        flight_test::body(BodyKind::STAR, {0, 0}, 1, 10, 80)};
        for (int fuel : {2, 4}) {
            level.fuel = fuel;
            // The prizes change the level they are given, so a second round on the same object
            // would add them twice.
            LevelDef copy = level;
            LevelDef& out = SectorDefs::apply_prizes(copy, c.total);
            // The function returns its argument and not a copy, which lets a caller chain it.
            EXPECT_EQ(&out, &copy);
            EXPECT_EQ(copy.fuel, fuel == 2 ? c.fuel_from_2 : c.fuel_from_4);
            EXPECT_EQ(copy.heat, 20.0 + c.heat_bonus);
            // Compared with a small tolerance, unlike the heat: 1.12 is not exact in binary, and
            // the order of the multiplications may change the last bit.
            EXPECT_DOUBLE_EQ(copy.bodies[0].zone, 100.0 * c.zone_factor);
            EXPECT_DOUBLE_EQ(copy.bodies[2].zone, 80.0 * c.zone_factor);
            EXPECT_EQ(copy.bodies[1].zone, 50.0);   // only stars have warm zones
        }
    }
}

TEST(SectorDefsTables, JewelGoals) {
    struct Case {
        int stage, taken, available, stars, burns;
        bool met;
    };
    // The goals tighten by stage, and the pairs of rows differ only in what decides. At stage 4,
    // three jewels and three stars fail with two burns and pass with one. A run without stars
    // fails even where a single jewel would do.
    const Case cases[] = {
        {0, 1, 3, 1, 3, true},    // any jewel
        {0, 0, 3, 3, 1, false},
        {0, 1, 3, 0, 1, false},   // no stars, no goal
        {1, 2, 3, 3, 1, false},   // all of them
        {1, 3, 3, 1, 2, true},
        {2, 3, 3, 1, 1, false},   // all + 2 stars
        {2, 3, 3, 2, 4, true},
        {3, 3, 3, 2, 1, false},   // all + 3 stars
        {3, 3, 3, 3, 2, true},
        {4, 3, 3, 3, 2, false},   // all + 3 stars in one burn
        {4, 3, 3, 3, 1, true},
        {4, 2, 3, 3, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SectorDefs::meets_jewel_goal(c.stage, c.taken, c.available, c.stars, c.burns), c.met)
            << "stage " << c.stage << " taken " << c.taken << "/" << c.available << " stars " << c.stars
            << " burns " << c.burns;
    EXPECT_EQ(SectorDefs::JEWEL_GOALS[4], "ALL JEWELS + 3 STARS IN ONE BURN");
}

TEST(SectorDefsTables, Numbering) {
    // Fifty levels in stages of ten, indexed from 0, so a stage ends at each index whose last
    // digit is 9.
    for (int i = 0; i < 50; ++i) {
        const bool end = i == 9 || i == 19 || i == 29 || i == 39 || i == 49;
        EXPECT_EQ(SectorDefs::is_stage_end(i), end) << i;
        EXPECT_EQ(SectorDefs::stage_of(i), i / 10) << i;
    }
    EXPECT_EQ(SectorDefs::stage_of(49), 4);
    EXPECT_EQ(SectorDefs::level_label(0), "1-1");
    // Both parts of a label count from 1: index 19 is stage 19 / 10 + 1 = 2 and level 19 % 10 + 1
    // = 10.
    EXPECT_EQ(SectorDefs::level_label(19), "2-10");
    EXPECT_EQ(SectorDefs::level_label(49), "5-10");
}

TEST(SectorDefsTables, BarksHaveTheirSpeakers) {
    const std::pair<std::string_view, const char*> fails[] = {
        {SectorRun::CAUSE_FROZE, "SLATE"},  {SectorRun::CAUSE_BLACK_HOLE, "ARIS"},
        {SectorRun::CAUSE_CRASH, "SLATE"},  {SectorRun::CAUSE_ASTEROID, "SLATE"},
        {SectorRun::CAUSE_VOID, "ARIS"},    {SectorRun::CAUSE_BURNED, "ARIS"},
    };
    // Together with the six lookups below, this keeps the table from gaining an entry that no
    // listed cause covers.
    EXPECT_EQ(SectorDefs::FAIL_BARKS.size(), 6u);
    for (const auto& [cause, speaker] : fails) {
        const Bark* b = SectorDefs::fail_bark(cause);
        // Stops before the pointer is read, as a cause without a bark yields null.
        ASSERT_NE(b, nullptr) << cause;
        EXPECT_EQ(b->speaker, speaker) << cause;
        EXPECT_FALSE(b->line.empty());
    }
    EXPECT_EQ(SectorDefs::fail_bark("LOST IN THOUGHT"), nullptr);
    EXPECT_EQ(SectorDefs::win_bark(3)->speaker, "ARIS");
    EXPECT_EQ(SectorDefs::win_bark(2)->speaker, "SLATE");
    EXPECT_EQ(SectorDefs::win_bark(1)->speaker, "SLATE");
    // No stars means that the run was not won, so there is nothing to say.
    EXPECT_EQ(SectorDefs::win_bark(0), nullptr);
}

TEST(SectorDefsTables, IntroDemoLevel) {
    // Asked for without setting a root first, since the test expects fixed values and not those of
    // a campaign.
    const LevelDef d = SectorDefs::intro_demo_def();
    EXPECT_FALSE(d.empty());
    EXPECT_EQ(d.name, "DEMO");
    EXPECT_EQ(d.size, glm::dvec2(1600, 700));
    EXPECT_EQ(d.start_pos, glm::dvec2(180, 520));
    EXPECT_EQ(d.start_vel, glm::dvec2(60, -14));
    ASSERT_EQ(d.bodies.size(), 2u);
    EXPECT_EQ(d.bodies[0].kind, BodyKind::GIANT);
    EXPECT_EQ(d.bodies[0].pos, glm::dvec2(760, 300));
    EXPECT_EQ(d.bodies[0].mass, 55.0);
    EXPECT_EQ(d.bodies[0].radius, 48.0);
    EXPECT_EQ(d.bodies[1].kind, BodyKind::STAR);
    EXPECT_EQ(d.bodies[1].pos, glm::dvec2(1360, 430));
    EXPECT_EQ(d.bodies[1].mass, 20.0);
    EXPECT_EQ(d.bodies[1].zone, 120.0);
    EXPECT_TRUE(d.asteroids.empty() && d.pods.empty() && d.lenses.empty());
    EXPECT_FALSE(d.route || d.bark || d.hint || d.tutorial);
    EXPECT_EQ(d.heat, 40.0);
    EXPECT_EQ(d.fuel, 3);
    // With 40 heat at the start and thresholds of 1 and 0.5, nearly any arrival at the star earns
    // three stars.
    EXPECT_EQ(d.star3, 1.0);
    EXPECT_EQ(d.star2, 0.5);
}
