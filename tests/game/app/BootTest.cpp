/*
 * Starts the game in test harnesses and checks its start-up and exit: the services, the choice of
 * first screen, quitting, and the logged quality tier. Most cases step a GameHarness frame by
 * frame. The screen choice needs just a parsed command line, and the tier case opens a
 * WindowedGame because it needs a GL context.
 */
#include "game/app/Game.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/services/Services.h"
#include "support/game/GameHarness.h"
#include "support/game/WindowedGame.h"

#include <gtest/gtest.h>

using namespace kel;
using kel::test::GameHarness;

TEST(Boot, ServicesComeUpBeforeTheFirstScreenAndOutliveSwitches) {
    GameHarness h;
    ASSERT_TRUE(h.ok()) << h.error();
    ASSERT_NE(game::Services::get(), nullptr);
    auto* save = &game::Services::get()->save();
    ASSERT_TRUE(h.start(game::BOOT_SCREEN));
    h.step(3);
    h.tree().change_screen(game::BOOT_SCREEN);
    h.step(2);
    // The same address as before the switch shows that the save service was kept, not built again.
    EXPECT_EQ(&game::Services::get()->save(), save);
    EXPECT_NE(h.find("GlobalServices"), nullptr);
}

TEST(Boot, BootScreenQuitsOnCancelAndOnTheBackRequest) {
    for (bool use_back : {false, true}) {
        // Each way of quitting gets its own game, since the first ends its run.
        GameHarness h;
        ASSERT_TRUE(h.start(game::BOOT_SCREEN));
        EXPECT_TRUE(h.step(2));
        if (use_back) h.back();
        else h.key("Escape", true);
        // step() returns false once the game has quit.
        EXPECT_FALSE(h.step());
        EXPECT_EQ(h.tree().exit_code(), 0);
    }
}

TEST(Boot, FirstScreenFollowsTheScreenSwitch) {
    CommandLine cl;
    AppConfig::declare_switches(cl);
    // Both sets of switches are declared before parse(), so that it knows them.
    game::declare_game_switches(cl);
    cl.parse({"--screen=scenes/ui/Somewhere"});
    EXPECT_EQ(game::first_screen(cl, AppConfig::from_command_line(cl)), "scenes/ui/Somewhere");

    CommandLine ow;
    AppConfig::declare_switches(ow);
    game::declare_game_switches(ow);
    ow.parse({"--gates"});
    EXPECT_EQ(game::first_screen(ow, AppConfig::from_command_line(ow)), game::OVERWORLD_SCREEN);
}

// The start-up line names the 3D tier the world is drawn at: the one --quality asked for,
// not the device's default from before the switch applied.
TEST(Boot, TheStartUpLineNamesTheTierInForce) {
    // Two tiers are tried because one of them could match the device's default by chance.
    for (const char* tier : {"high", "low"}) {
        // Capturing starts before the game is built, as the line is logged during start-up.
        kel::LogCapture log;
        kel::test::WindowedGame g({320, 240}, false, {std::string("--quality=") + tier});
        if (!g.ok()) GTEST_SKIP() << "no GL context here";
        EXPECT_EQ(log.count("[Render] 3D quality"), 1) << log.all();
        EXPECT_TRUE(log.contains(std::string("[Render] 3D quality \"") + tier + "\" on ")) << log.all();
    }
}
