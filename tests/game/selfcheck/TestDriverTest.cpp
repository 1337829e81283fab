// The self-check (--gates) on the real slice screen, headless: a gate that fails through the
// shipped code path, the player's save surviving a run, and a slice missing the parts the
// gates drive.
#include "engine/core/SceneTree.h"
#include "game/app/Game.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/selfcheck/TestDriver.h"
#include "game/services/Services.h"
#include "game/selfcheck/LogLines.h"
#include "engine/ui/Label.h"
#include "game/menus/MainMenu.h"
#include "support/game/GameHarness.h"
#include "support/game/WindowedGame.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <vector>
#include <iterator>
#include <string>

namespace kel::test {
namespace {

using game::ChronoSaveManager;

// Returns the file's exact bytes; a file that cannot be opened gives an empty string, not an
// error. Do not point it at a FIFO: opening one for reading blocks until a writer appears.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Asks Services on each call because every test builds a harness of its own; call it only once
// that harness exists.
ChronoSaveManager& save() { return game::Services::get()->save(); }

/// Runs frames until the program asks to quit (at most `frames`); the exit code, or -1.
int run_until_quit(GameHarness& h, int frames = 600) {
    // A false return from step means the program has asked to quit, and only then is the exit code
    // read.
    for (int i = 0; i < frames; ++i)
        if (!h.step(1)) return h.tree().exit_code();
    // Still running after the last frame. The value differs from both real outcomes here, 0 and 1,
    // so a test can also expect it, as the one with the whole level does.
    return -1;
}

// With each track at its maximum a rewind has no level left to award, so G5 sees the total stay at
// 14 and fails, while the other eight gates must still pass.
TEST(Gates, AMaxedSaveFailsTheRewindGateOnlyAndExitsWithOne) {
    GameHarness h({"--gates"});
    // The levels go into the live store after the harness is built and before the screen starts,
    // so the gates already see them when they begin.
    for (const game::UpgradeTrack& t : ChronoSaveManager::TRACKS) save().data["upgrades"][t.key] = t.max;
    save().save_now();
    ASSERT_TRUE(h.start(game::OVERWORLD_SCREEN));
    // The exit code is a flag and not a count of failures: the bare slice further down fails five
    // gates and also ends with 1.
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
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the document must open with G1, laid out exactly like this.
    EXPECT_EQ(doc.rfind("{\n  \"gates\": [\n    {\n      \"gate\": \"G1_pickup_once\",\n      \"pass\": true,\n"
                        "      \"detail\": \"before=0 after=1\"\n    },\n",
                        0),
              0u)
        << doc;
    // The ordered type keeps the keys as the file has them. The plain json type sorts them, which
    // would put "failures" before "gates" and break both the last-key check and the comparison
    // with the printed line.
    const auto parsed = nlohmann::ordered_json::parse(doc);
    EXPECT_EQ(parsed["failures"], 1);
    ASSERT_EQ(parsed["gates"].size(), 9u);
    // Index 4 counts from zero, so this is the fifth gate run.
    EXPECT_EQ(parsed["gates"][4]["gate"], "G5_rewind_once");
    EXPECT_EQ(parsed["gates"][4]["pass"], false);
    EXPECT_EQ(std::prev(parsed.end()).key(), "failures");
    // The compact line printed just before is the same document.
    EXPECT_TRUE(has_line(h, parsed.dump()));
}

// The player's files before and after a run: their bytes and the file itself (a
// replacement through rename would be a new inode).
struct FileState {
    // The inode is needed beside the bytes because a save rewritten with equal content through a
    // rename would pass a comparison of bytes alone.
    std::string bytes;
    ino_t inode = 0;
    bool operator==(const FileState&) const = default;
};
FileState state_of(const std::filesystem::path& p) {
    // Zeroed first, so a failed stat leaves inode 0; a missing file therefore compares as empty
    // bytes with inode 0.
    struct stat st {};
    ::stat(p.c_str(), &st);
    return {read_file(p), st.st_ino};
}

/// Every entry of `dir` by name.
std::set<std::string> names_in(const std::filesystem::path& dir) {
    // Directory order is unspecified, and the set makes the result comparable with a fixed list.
    // Only the top level is listed, so what a subfolder holds does not show.
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// The upgrade levels add up to 2 + 1 + 0 + 3 = 6, which is where the "up 6->7" of G5 comes from.
// The layout is part of the test: the same values dumped again by the JSON library would give
// other bytes.
const char* const PLAYERS_SAVE = R"({"version": 3, "sector_stars": {"0": 3, "1": 2, "7": 1}, "last_level": 7,
  "tutorial_done": true, "seen_intro": true, "pilot": "KEL", "avatar": 4,
  "high_scores": [{"tag": "KEL", "points": 4600, "level": 1, "avatar": 4}],
  "rewards": {"stardust": 1234, "owned": ["skin_ember"]},
  "upgrades": {"hook_range": 2, "thermal_suit": 1, "pulse_recharge": 0, "thruster_output": 3},
  "total_rewinds": 5, "music_volume": 0.25}
)";

TEST(Gates, ThePlayersFilesAreOnlyReadAndTheResultsGoBesideThem) {
    FileState save_before, copy_before;
    {
        // The callback fills the data folder before the game reads it, which is why the store
        // already holds this pilot when the constructor returns.
        GameHarness h({"--gates"}, [](const std::filesystem::path& dir) {
            std::ofstream(dir / ChronoSaveManager::SAVE_FILE, std::ios::binary) << PLAYERS_SAVE;
            // A damaged save the player had before is not the gates' to replace either.
            std::ofstream(dir / ChronoSaveManager::DAMAGED_COPY, std::ios::binary) << "{\"version\": 3, \"pilot\": \"OLD\"";
        });
        const std::filesystem::path data = h.data_dir();
        // The baseline is taken before the gates get their first frame.
        save_before = state_of(data / ChronoSaveManager::SAVE_FILE);
        copy_before = state_of(data / ChronoSaveManager::DAMAGED_COPY);
        EXPECT_EQ(save().data["pilot"], "KEL") << "the gates start from the player's progress";
        EXPECT_NE(save().save_path().parent_path(), data) << "but keep their store elsewhere";

        ASSERT_TRUE(h.start(game::OVERWORLD_SCREEN));
        EXPECT_EQ(run_until_quit(h), 0) << h.log().all();
        EXPECT_TRUE(has_line(h, "=== RESULTS: 9/9 passed ===")) << h.log().all();
        // G5 granted the weakest track a level and G6 wrote junk over the save, in the scratch store.
        EXPECT_TRUE(h.log().contains("  [PASS] G5_rewind_once up 6->7(up=true)"));
        EXPECT_TRUE(has_line(h, "  [PASS] G6_save_robust roundtrip=true corrupt_recovery=true"));
        EXPECT_FALSE(h.log().contains("damaged")) << "the gates' own junk is no news for the player";
        // Equal bytes and an equal inode together rule out both a changed file and a replaced one.
        EXPECT_EQ(state_of(data / ChronoSaveManager::SAVE_FILE), save_before);
        EXPECT_EQ(state_of(data / ChronoSaveManager::DAMAGED_COPY), copy_before);
        const auto results = nlohmann::json::parse(read_file(data / game::TestDriver::RESULTS_FILE));
        EXPECT_EQ(results["failures"], 0);
        // Beside them only the results and the scratch folder, which goes with the run.
        std::set<std::string> names = names_in(data);
        // Does two jobs: it checks that exactly one scratch folder exists, and it removes that
        // varying name so that the rest can be compared exactly below.
        EXPECT_EQ(std::erase_if(names, [](const std::string& n) { return n.rfind("gates-scratch-", 0) == 0; }), 1u);
        EXPECT_EQ(names, (std::set<std::string>{ChronoSaveManager::SAVE_FILE, ChronoSaveManager::DAMAGED_COPY,
                                                game::TestDriver::RESULTS_FILE}));
    }
}

// Two saves that cannot be loaded, one cut short and one that is no regular file. Both must leave
// the run at nine passes and stay in place, with no damaged copy set aside in the player's folder.
TEST(Gates, ABrokenOrUnreadableSaveOfThePlayersIsLeftAsItWas) {
    const std::string broken = "{\"version\": 3, \"sector_stars\": {\"0\": 3";
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO in place of the save" : "a save cut short");
        GameHarness h({"--gates"}, [&](const std::filesystem::path& dir) {
            const auto path = dir / ChronoSaveManager::SAVE_FILE;
            // A plain read of a FIFO with no writer would hang the run. The assertion returns from
            // this callback only, not from the test.
            if (fifo) ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            else std::ofstream(path, std::ios::binary) << broken;
        });
        const auto path = h.data_dir() / ChronoSaveManager::SAVE_FILE;
        ASSERT_TRUE(h.start(game::OVERWORLD_SCREEN));
        EXPECT_EQ(run_until_quit(h), 0) << h.log().all();
        EXPECT_TRUE(has_line(h, "=== RESULTS: 9/9 passed ===")) << h.log().all();
        // Only the file type is checked for the FIFO, since reading it here would block the test
        // itself.
        if (fifo) EXPECT_TRUE(std::filesystem::is_fifo(path));
        else EXPECT_EQ(read_file(path), broken);
        EXPECT_FALSE(std::filesystem::exists(h.data_dir() / ChronoSaveManager::DAMAGED_COPY));
    }
}

// The screen holds a root node and the driver and nothing else. Gates that look for a missing part
// must report it by name and let the run go on to its results line.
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
    // The pattern starts at the closing bracket, so it matches a pass as well as a failure: G5
    // must report once in total.
    EXPECT_EQ(h.log().count("] G5_rewind_once"), 1);
}

// The packaged resources with the level scene replaced: `scene` is its text, nullptr for
// no file at all. Everything else is linked to the real resources.
class ResourcesWithLevelScene {
public:
    // A null scene writes no file, which is a different case from an empty one.
    explicit ResourcesWithLevelScene(const char* scene) {
        const std::filesystem::path src = KEL_SOURCE_DIR;
        for (const char* top : {"data", "shaders", "audio", "art"})
            std::filesystem::create_directory_symlink(src / top, _dir / top);
        // These are real folders because linking "scenes" or "3d" whole would send the write below
        // through the link, into the source tree. The sibling folders are therefore linked one at
        // a time.
        std::filesystem::create_directories(_dir / "scenes" / "3d");
        for (const char* sub : {"ui", "story"}) std::filesystem::create_directory_symlink(src / "scenes" / sub, _dir / "scenes" / sub);
        if (scene) std::ofstream(_dir / "scenes/3d/Overworld3D.json", std::ios::binary) << scene;
    }
    // The tests declare this object before the harness that receives the argument, so the folder
    // is destroyed after the game that reads from it.
    std::string arg() const { return "--resources=" + _dir.path().string(); }

private:
    TempDir _dir;
};

// Half of the text opens the outer object and never closes it, so it cannot parse, however the
// real scene changes.
std::string cut_short_level_scene() {
    const std::string whole = read_file(std::filesystem::path(KEL_SOURCE_DIR) / "scenes/3d/Overworld3D.json");
    return whole.substr(0, whole.size() / 2);
}

// One way for the level to be unusable. `problem` is the shared tail of two messages, the
// world_build gate's and the overworld's own, so both tests use the same table.
struct BrokenScene {
    const char* what;
    std::string text;  // "" with `missing`
    bool missing;
    const char* problem;
};

// The cases fail at successive stages: opening the file, parsing it, and finding the runner in a
// world that was built from valid JSON.
std::vector<BrokenScene> broken_scenes() {
    return {{"missing", "", true, "level scene: cannot open scenes/3d/Overworld3D.json"},
            {"cut short", cut_short_level_scene(), false,
             "level scene: scenes/3d/Overworld3D.json is not a JSON object (damaged or cut short)"},
            {"without a runner", R"({"type": "Node3D", "name": "Level"})", false,
             "runner: no \"CoreRunner\" in the built world"}};
}

TEST(Gates, ALevelThatDidNotLoadFailsTheGatesNamingWhatIsMissing) {
    for (const BrokenScene& c : broken_scenes()) {
        SCOPED_TRACE(c.what);
        ResourcesWithLevelScene res(c.missing ? nullptr : c.text.c_str());
        GameHarness h({"--gates", res.arg()});
        ASSERT_TRUE(h.start(game::OVERWORLD_SCREEN));
        EXPECT_EQ(run_until_quit(h), 1) << h.log().all();
        EXPECT_TRUE(h.log().contains(std::string("  [FAIL] world_build ") + c.problem)) << h.log().all();
        // world_build joins the usual nine gates, hence ten. How many of them pass is left open,
        // as it may differ between the three cases.
        EXPECT_TRUE(h.log().contains("=== RESULTS: ") && h.log().contains("/10 passed ===")) << h.log().all();
        const auto results = nlohmann::json::parse(read_file(h.data_dir() / game::TestDriver::RESULTS_FILE));
        // The build failure has to come first in the report, ahead of G1.
        EXPECT_EQ(results["gates"][0]["gate"], "world_build");
        EXPECT_EQ(results["gates"][0]["pass"], false);
    }
}

TEST(OverworldStart, ALevelThatDidNotLoadEndsAHeadlessRunWithExitCodeOne) {
    for (const BrokenScene& c : broken_scenes()) {
        SCOPED_TRACE(c.what);
        ResourcesWithLevelScene res(c.missing ? nullptr : c.text.c_str());
        GameHarness h({"--overworld", res.arg()});
        ASSERT_TRUE(h.start(game::OVERWORLD_SCREEN));
        EXPECT_EQ(run_until_quit(h, 10), 1) << h.log().all();
        // A count of one also shows that the message is not repeated on later frames.
        EXPECT_EQ(h.log().count(std::string("Overworld: the slice cannot be played: ") + c.problem), 1) << h.log().all();
    }
    // The whole level: the same run plays on.
    GameHarness h({"--overworld"});
    ASSERT_TRUE(h.start(game::OVERWORLD_SCREEN));
    EXPECT_EQ(run_until_quit(h, 10), -1) << h.log().all();
}

// The same failure with a window must not end the program as the headless run does: the player
// lands in the menu, with the reason shown there.
TEST(OverworldStart, AWindowedRunGoesBackToTheMenuWhichSaysWhy) {
    ResourcesWithLevelScene res(nullptr);
    // Created before the game so that messages from its startup are captured too.
    LogCapture log;
    WindowedGame game({640, 360}, false, {res.arg()});
    if (!game.ok()) GTEST_SKIP() << "no GL window here";
    ASSERT_TRUE(game.open(game::OVERWORLD_SCREEN));
    game.step(3);
    auto* menu = dynamic_cast<game::MainMenu*>(game.screen());
    ASSERT_NE(menu, nullptr) << "still on " << (game.screen() ? game.screen()->name() : "nothing");
    EXPECT_EQ(menu->notice(),
              "THE SURFACE EXPEDITION COULD NOT START: level scene: cannot open scenes/3d/Overworld3D.json");
    auto* label = dynamic_cast<Label*>(menu->find_node("NoticeLabel"));
    ASSERT_NE(label, nullptr);
    // Checks visibility through the parents as well, since a visible label under a hidden one
    // would show nothing.
    EXPECT_TRUE(label->is_visible_in_tree());
    EXPECT_FALSE(game.app().tree().quit_requested());
    EXPECT_EQ(log.count("Overworld: the slice cannot be played: level scene: cannot open scenes/3d/Overworld3D.json"), 1);
}

} // namespace
} // namespace kel::test
