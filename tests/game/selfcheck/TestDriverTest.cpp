// The self-check (--gates) on the real slice screen, headless: a gate that fails through the
// shipped code path, the player's save surviving a run, and a slice missing the parts the
// gates drive.
#include "engine/core/SceneTree.h"
#include "game/app/Game.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/selfcheck/TestDriver.h"
#include "game/services/Services.h"
#include "game/selfcheck/LogLines.h"
#include "support/game/GameHarness.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <string>

namespace kel::test {
namespace {

using game::ChronoSaveManager;

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ChronoSaveManager& save() { return game::Services::get()->save(); }

/// Runs frames until the program asks to quit (at most `frames`); the exit code, or -1.
int run_until_quit(GameHarness& h, int frames = 600) {
    for (int i = 0; i < frames; ++i)
        if (!h.step(1)) return h.tree().exit_code();
    return -1;
}

TEST(Gates, AMaxedSaveFailsTheRewindGateOnlyAndExitsWithOne) {
    GameHarness h({"--gates"});
    for (const game::UpgradeTrack& t : ChronoSaveManager::TRACKS) save().data["upgrades"][t.key] = t.max;
    save().save_now();
    ASSERT_TRUE(h.start(game::OVERWORLD_SCREEN));
    EXPECT_EQ(run_until_quit(h), 1);

    const std::string out = h.log().text(LogLevel::PRINT);
    EXPECT_NE(out.find("=== KELVARINE BEHAVIORAL GATES ===\n"), std::string::npos);
    EXPECT_EQ(h.log().count("  [PASS] "), 8);
    // The thruster-output upgrade at its top is part of G4's expected burn.
    EXPECT_TRUE(has_line(h, "  [PASS] G4_burn_once dv_err=0.000 fuel=40")) << out;
    EXPECT_TRUE(
        has_line(h, "  [FAIL] G5_rewind_once up 14->14(up=false) thermal=true(100.0) solar=true(0.00) cores=true(0)"))
        << out;
    EXPECT_TRUE(has_line(h, "=== RESULTS: 8/9 passed ===")) << out;

    // The results file: two-space indentation, keys in the report's order.
    const std::string doc = read_file(h.data_dir() / game::TestDriver::RESULTS_FILE);
    EXPECT_EQ(doc.rfind("{\n  \"gates\": [\n    {\n      \"gate\": \"G1_pickup_once\",\n      \"pass\": true,\n"
                        "      \"detail\": \"before=0 after=1\"\n    },\n",
                        0),
              0u)
        << doc;
    const auto parsed = nlohmann::ordered_json::parse(doc);
    EXPECT_EQ(parsed["failures"], 1);
    ASSERT_EQ(parsed["gates"].size(), 9u);
    EXPECT_EQ(parsed["gates"][4]["gate"], "G5_rewind_once");
    EXPECT_EQ(parsed["gates"][4]["pass"], false);
    EXPECT_EQ(std::prev(parsed.end()).key(), "failures");
    // The compact line printed just before is the same document.
    EXPECT_TRUE(has_line(h, parsed.dump()));
}

TEST(Gates, ThePlayersSaveSurvivesARunByteForByte) {
    GameHarness h({"--gates"});
    nlohmann::json& d = save().data;
    d["sector_stars"] = {{"0", 3}, {"1", 2}, {"7", 1}};
    d["last_level"] = 7;
    d["tutorial_done"] = true;
    d["seen_intro"] = true;
    d["pilot"] = "KEL";
    d["avatar"] = 4;
    d["high_scores"] = nlohmann::json::array({{{"tag", "KEL"}, {"points", 4600}, {"level", 1}, {"avatar", 4}}});
    d["rewards"] = {{"stardust", 1234}, {"owned", {"skin_ember"}}};
    d["upgrades"] = {{"hook_range", 2}, {"thermal_suit", 1}, {"pulse_recharge", 0}, {"thruster_output", 3}};
    d["total_rewinds"] = 5;
    d["music_volume"] = 0.25;
    ASSERT_TRUE(save().save_now());
    const std::string before = read_file(save().save_path());
    // A damaged save the player had before is not the gates' to replace.
    { std::ofstream(save().damaged_copy_path(), std::ios::binary) << "{\"version\": 3, \"pilot\": \"OLD\""; }

    ASSERT_TRUE(h.start(game::OVERWORLD_SCREEN));
    EXPECT_EQ(run_until_quit(h), 0) << h.log().all();
    EXPECT_TRUE(has_line(h, "=== RESULTS: 9/9 passed ===")) << h.log().all();
    // G5 granted the weakest track one level, G6 reset everything; neither stays.
    EXPECT_TRUE(h.log().contains("  [PASS] G5_rewind_once up 6->7(up=true)"));

    const std::string after = read_file(save().save_path());
    const auto was = nlohmann::json::parse(before), is = nlohmann::json::parse(after);
    for (const char* key : {"sector_stars", "last_level", "tutorial_done", "seen_intro", "pilot", "avatar", "high_scores",
                            "rewards", "upgrades", "total_rewinds", "music_volume"})
        EXPECT_EQ(is[key].dump(2), was[key].dump(2)) << key;
    EXPECT_EQ(after, before);
    EXPECT_EQ(read_file(save().damaged_copy_path()), "{\"version\": 3, \"pilot\": \"OLD\"");
    EXPECT_FALSE(h.log().contains("damaged")) << "the gates' own junk is no news for the player";
}

TEST(Gates, ABrokenSaveThePlayerHadStaysInItsCopyAndTheSaveIsValidAfterwards) {
    GameHarness h({"--gates"});
    const std::string broken = "{\"version\": 3, \"sector_stars\": {\"0\": 3";
    { std::ofstream(save().save_path(), std::ios::binary) << broken; }
    save().load_save();  // as at start-up: the store warns and keeps a copy
    ASSERT_EQ(h.log().count("is damaged"), 1);
    ASSERT_TRUE(h.start(game::OVERWORLD_SCREEN));
    EXPECT_EQ(run_until_quit(h), 0) << h.log().all();
    EXPECT_TRUE(has_line(h, "=== RESULTS: 9/9 passed ===")) << h.log().all();
    EXPECT_EQ(h.log().count("is damaged"), 1) << "only the player's own damage is reported";
    EXPECT_EQ(read_file(save().damaged_copy_path()), broken);
    const auto doc = nlohmann::json::parse(read_file(save().save_path()));
    EXPECT_EQ(doc["version"], 3);
    EXPECT_EQ(doc["upgrades"]["hook_range"], 0);
}

TEST(Gates, ASaveFileTheStoreCannotReadIsLeftAlone) {
    GameHarness h({"--gates"});
    // There but not readable as a file (as a save without read permission would be, which
    // root cannot make): the store plays from the defaults and never writes over it.
    ASSERT_EQ(::mkfifo(save().save_path().c_str(), 0600), 0);
    save().load_save();
    ASSERT_TRUE(h.start(game::OVERWORLD_SCREEN));
    EXPECT_EQ(run_until_quit(h), 1);
    EXPECT_TRUE(has_line(h, "  [FAIL] G6_save_robust save file unreadable, left alone")) << h.log().all();
    EXPECT_TRUE(has_line(h, "=== RESULTS: 8/9 passed ==="));
    EXPECT_TRUE(std::filesystem::is_fifo(save().save_path()));
}

TEST(Gates, ASliceWithoutItsPartsFailsTheirGatesInsteadOfCrashing) {
    GameHarness h;
    h.tree().screens().add("test/Bare", [] {
        auto root = std::make_unique<Node>("Bare");
        root->make<game::TestDriver>();
        return root;
    });
    ASSERT_TRUE(h.start("test/Bare"));
    EXPECT_EQ(run_until_quit(h), 1);
    for (const char* line : {"  [FAIL] G1_pickup_once Core_0 not found", "  [FAIL] G2_burn_reject astrolabe missing",
                             "  [FAIL] G3_cancel_clean astrolabe missing", "  [FAIL] G4_burn_once astrolabe missing",
                             "  [FAIL] G5_rewind_once CoreLoopManager missing", "=== RESULTS: 4/9 passed ==="})
        EXPECT_TRUE(has_line(h, line)) << line << h.log().all();
    EXPECT_EQ(h.log().count("] G5_rewind_once"), 1);
}

} // namespace
} // namespace kel::test
