// The whole program as a script runs it: switches that cannot be honoured and
// outputs that cannot be written end with a clear error and a failing exit code.
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "game/app/Game.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <unistd.h>

using namespace kel;

namespace {

// Sets (a value) or unsets (nullopt) an environment variable for one scope.
class EnvFor {
public:
    // The old value is copied into a string before setenv or unsetenv runs, because the pointer
    // from getenv may not stay valid once the environment changes. _old stays empty when the
    // variable was not set at all, which is a different state from being set to an empty string.
    EnvFor(const char* name, std::optional<std::string> value) : _name(name) {
        if (const char* old = std::getenv(name)) _old = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    // Puts back exactly what was there: a variable that had been unset is unset again, not left as
    // an empty string.
    ~EnvFor() {
        if (_old) setenv(_name, _old->c_str(), 1);
        else unsetenv(_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; the callers here pass string
    // literals.
    const char* _name;
    std::optional<std::string> _old;
};

// run_game with these switches (plus the packaged resources) over the data folder below
// `home` (the environment as it is when `home` is null); its exit code.
int run_in(const std::filesystem::path* home, std::vector<std::string> args) {
    // The optional lets the guard exist only when a home is given, yet last until run_game has
    // returned. emplace builds it in place; assigning a temporary would restore the old value as
    // soon as that temporary was destroyed.
    std::optional<EnvFor> xdg;
    if (home) xdg.emplace("XDG_DATA_HOME", home->string());
    // The command line and the input are shared by the whole process, so both are cleared or one
    // run's switches and input state would reach the next.
    CommandLine::program() = CommandLine();
    Input::get().reset();
    // The program name must come first, as argv[0]; the caller's switches follow the resources
    // switch in their own order.
    args.insert(args.begin(), {"kelvarine", std::string("--resources=") + KEL_SOURCE_DIR});
    // These pointers lead into the strings of args, so args must not change from here until
    // run_game returns.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return game::run_game(int(argv.size()), argv.data());
}

// run_game with these switches over a private data folder.
int run(std::vector<std::string> args) {
    // Held in a local so that the folder outlasts the run; run_in only borrows its path.
    test::TempDir home;
    return run_in(&home.path(), std::move(args));
}

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string, not an error.
std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ExitCode, QuitAfterThatCannotBeHonouredIsAUsageError) {
    // A replay that quits with 7 on frame 3 tells a run that started from one that did not.
    test::TempDir dir;
    ASSERT_TRUE(test::write_file(dir / "quit.jsonl", R"({"frame":3,"type":"quit","code":7})" "\n"));
    // One negative, one not a number, and one finite but enormous. Code 2 shows the switch was
    // refused, whereas 7 would mean the replay had played.
    for (const char* bad : {"-1", "nan", "1e308"}) {
        LogCapture log;
        const std::string replay = "--replay=" + (dir / "quit.jsonl").string();
        EXPECT_EQ(run({"--headless", std::string("--quit-after=") + bad, replay}), 2) << bad;
        EXPECT_EQ(log.count("Bad value --quit-after="), 1) << log.all();
        EXPECT_FALSE(log.contains("using -1"));
    }
}

TEST(ExitCode, ReplayThatIsAFolderRefusesToStart) {
    test::TempDir dir;
    LogCapture log;
    EXPECT_EQ(run({"--headless", "--quit-after=0.1", "--replay=" + dir.path().string()}), 1);
    EXPECT_TRUE(log.contains("is a folder, not a replay file")) << log.all();
}

TEST(ExitCode, ScreenshotThatCannotBeWrittenFailsTheRun) {
    test::TempDir dir;
    {
        LogCapture log;
        // The folder exists here, so the failure comes from running headless and not from the
        // path.
        EXPECT_EQ(run({"--headless", "--quit-after=0.1", "--screenshot=" + (dir / "shot.png").string()}), 1);
        EXPECT_TRUE(log.contains("running headless")) << log.all();
    }
    // With a real picture: a folder that does not exist.
    LogCapture log;
    // This first windowed run is a probe: unless it exits with 0 and leaves a picture, the rest is
    // skipped. Once it has passed, the failure below can be put down to the missing folder.
    const std::string good = (dir / "shot.png").string();
    if (run({"--window=320x240", "--quit-after=0.1", "--screenshot=" + good}) != 0 ||
        !std::filesystem::exists(good))
        GTEST_SKIP() << "no GL window here: " << log.all();
    EXPECT_EQ(run({"--window=320x240", "--quit-after=0.1", "--screenshot=" + (dir / "none" / "shot.png").string()}), 1);
    EXPECT_TRUE(log.contains("none/shot.png")) << log.all();
}

TEST(ExitCode, RecordNeverWritesOverAFileTheGameReads) {
    // One home serves all the cases, so they use run_in; run would give each a fresh folder
    // without the planted save.
    test::TempDir home, dir;
    const std::filesystem::path data = home / "kelvarine";
    const std::string save = R"({"version": 3, "sector_stars": {"0": 3}})";
    ASSERT_TRUE(test::write_file(data / "kelvarine_save.json", save));
    ASSERT_TRUE(test::write_file(dir / "run.jsonl", R"({"frame":1,"type":"back"})" "\n"));
    // The same save under another name: the refusal has to name the file the link leads to.
    std::filesystem::create_symlink(data / "kelvarine_save.json", dir / "link.json");
    const std::string replay = "--replay=" + (dir / "run.jsonl").string();
    struct Case {
        std::string record;
        const char* why;
    };
    // The test itself never creates gate_results.json or the .bad file, so a refusal cannot depend
    // on its having put them there.
    const Case cases[] = {
        {(data / "kelvarine_save.json").string(), "kelvarine_save.json, which the game reads and keeps"},
        {(dir / "link.json").string(), "kelvarine_save.json, which the game reads and keeps"},
        {(data / "gate_results.json").string(), "gate_results.json, which the game reads and keeps"},
        {(data / "kelvarine_save.json.bad").string(), "kelvarine_save.json.bad, which"},
        {(dir / "run.jsonl").string(), "it is the replay being played"},
        {std::string(KEL_SOURCE_DIR) + "/data/levels.json", "it is one of the game's packaged resources"},
    };
    // This is the real file in the source tree, so its bytes are kept to prove afterwards that no
    // case altered it.
    const std::string levels = read_all(std::string(KEL_SOURCE_DIR) + "/data/levels.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        LogCapture log;
        // The replay is passed in every case, since the run.jsonl case only clashes while that
        // file is being played.
        EXPECT_EQ(run_in(&home.path(), {"--headless", "--quit-after=0.1", replay, "--record=" + c.record}), 1);
        EXPECT_TRUE(log.contains("Refusing --record=" + c.record + ": ")) << log.all();
        EXPECT_TRUE(log.contains(c.why)) << log.all();
    }
    EXPECT_EQ(read_all(data / "kelvarine_save.json"), save);
    EXPECT_EQ(read_all(dir / "run.jsonl"), R"({"frame":1,"type":"back"})" "\n");
    EXPECT_EQ(read_all(std::string(KEL_SOURCE_DIR) + "/data/levels.json"), levels);
    // A refused recording must not even leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(data / "gate_results.json"));
    // Anywhere else is fine.
    EXPECT_EQ(run_in(&home.path(), {"--headless", "--quit-after=0.1", "--record=" + (dir / "new.jsonl").string()}), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "new.jsonl"));
}

TEST(ExitCode, EmptyAndMalformedValuesAreWarnedAbout) {
    struct Case {
        std::vector<std::string> args;
        const char* warning;  // nullptr: no warning at all
    };
    // Out of range goes to the nearest level, so 51 gives 50 and 0 gives 1. 1e3 is malformed, not
    // 1000: it falls back to level 1, where clamping would have given 50.
    const Case cases[] = {
        {{"--record="}, "Bad value --record= (expected --record=FILE); not recording"},
        {{"--record"}, "Bad value --record= (expected --record=FILE); not recording"},
        {{"--replay="}, "Bad value --replay= (expected --replay=FILE); playing without a replay"},
        {{"--screenshot="}, "Bad value --screenshot= (expected --screenshot=PATH); no screenshot is taken"},
        {{"--sector=abc"}, "Bad value --sector=abc (expected a level number from 1 to 50); using level 1"},
        {{"--sector=-5"}, "Bad value --sector=-5 (expected a level number from 1 to 50); using level 1"},
        {{"--sector=1e3"}, "Bad value --sector=1e3 (expected a level number from 1 to 50); using level 1"},
        {{"--sector=51"}, "Bad value --sector=51 (expected a level number from 1 to 50); using level 50"},
        {{"--sector=0"}, "Bad value --sector=0 (expected a level number from 1 to 50); using level 1"},
        {{"--sector="}, "Bad value --sector= (expected a level number from 1 to 50); using level 1"},
        {{"--sector"}, "Bad value --sector (expected --sector=N, a level number); ignored"},
        {{"--sector=7"}, nullptr},
        {{"--sector=50"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        LogCapture log;
        std::vector<std::string> args = {"--headless", "--quit-after=0.1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // A bad value here costs only a warning; the run still succeeds.
        EXPECT_EQ(run(args), 0) << log.all();
        if (c.warning) EXPECT_EQ(log.count(c.warning), 1) << log.all();
        else EXPECT_EQ(log.count("Bad value"), 0) << log.all();
    }
}

TEST(ExitCode, WithoutHomeOrXdgDataHomeNothingIsWrittenAndOneWarningSaysWhy) {
    // Running inside an empty folder makes any stray relative write show up in the last check.
    test::TempDir cwd;
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(cwd.path());
    {
        EnvFor no_home("HOME", std::nullopt), no_xdg("XDG_DATA_HOME", std::nullopt);
        LogCapture log;
        // The gates save and write results; the campaign saves the level it opens.
        EXPECT_EQ(run_in(nullptr, {"--headless", "--quit-after=0.5", "--sector=3"}), 0) << log.all();
        EXPECT_EQ(log.count("Progress will not be saved in this run: HOME and XDG_DATA_HOME are both unset"), 1)
            << log.all();
        // The gates keep their scratch store in the system's temporary folder, and print their results.
        EXPECT_EQ(run_in(nullptr, {"--gates", "--headless"}), 0) << log.all();
        // The same capture spans both runs, so 2 means one warning from each.
        EXPECT_EQ(log.count("Progress will not be saved"), 2) << log.all();
        EXPECT_TRUE(log.contains("=== RESULTS: 9/9 passed ===")) << log.all();
    }
    // The current folder belongs to the whole process. The checks above are EXPECTs, so a failed
    // one still reaches this line and later tests start where they should.
    std::filesystem::current_path(was);
    EXPECT_TRUE(std::filesystem::is_empty(cwd.path())) << "nothing in the current folder";
}

} // namespace
