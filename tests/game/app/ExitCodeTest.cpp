// The whole program as a script runs it: switches that cannot be honoured and
// outputs that cannot be written end with a clear error and a failing exit code.
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "game/app/Game.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kel;

namespace {

// run_game with these switches (plus a private data folder and the packaged
// resources); its exit code.
int run(std::vector<std::string> args) {
    test::TempDir home;
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string old_home = old ? old : "";
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    CommandLine::program() = CommandLine();
    Input::get().reset();
    args.insert(args.begin(), {"kelvarine", std::string("--resources=") + KEL_SOURCE_DIR});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    const int code = game::run_game(int(argv.size()), argv.data());
    if (old) setenv("XDG_DATA_HOME", old_home.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    return code;
}

TEST(ExitCode, QuitAfterThatCannotBeHonouredIsAUsageError) {
    // A replay that quits with 7 on frame 3 tells a run that started from one that did not.
    test::TempDir dir;
    ASSERT_TRUE(test::write_file(dir / "quit.jsonl", R"({"frame":3,"type":"quit","code":7})" "\n"));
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
        EXPECT_EQ(run({"--headless", "--quit-after=0.1", "--screenshot=" + (dir / "shot.png").string()}), 1);
        EXPECT_TRUE(log.contains("running headless")) << log.all();
    }
    // With a real picture: a folder that does not exist.
    LogCapture log;
    const std::string good = (dir / "shot.png").string();
    if (run({"--window=320x240", "--quit-after=0.1", "--screenshot=" + good}) != 0 ||
        !std::filesystem::exists(good))
        GTEST_SKIP() << "no GL window here: " << log.all();
    EXPECT_EQ(run({"--window=320x240", "--quit-after=0.1", "--screenshot=" + (dir / "none" / "shot.png").string()}), 1);
    EXPECT_TRUE(log.contains("none/shot.png")) << log.all();
}

} // namespace
