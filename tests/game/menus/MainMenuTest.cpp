/*
 * Drives the main menu in a game booted without a window, and checks what it shows and where its
 * buttons lead. The cases run in the same order: write progress into the save, enter the menu, let
 * frames pass, send clicks or keys, then read texts, flags and the current screen path. Progress
 * goes in before entering, because the menu builds its texts from the save. Some switches are
 * static members shared by the whole test program, so a test that changes one sets it back.
 */
#include "game/menus/HighScores.h"
#include "game/menus/MainMenu.h"
#include "game/story/IntroCinematic.h"
#include "game/story/StoryBridge.h"
#include "MenuTestKit.h"
#include "engine/ui/Label.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/progress/InstanceLock.h"
#include "game/services/Services.h"
#include "support/game/GameHarness.h"

#include <filesystem>
#include <memory>

using kel::game::HighScores;
using kel::game::IntroCinematic;
using kel::game::MainMenu;
using kel::game::Rewards;
using kel::game::SectorDefs;

namespace {

// The base class boots the game first, and then this constructor swaps three destinations for
// empty nodes. The overworld path is not among them, so a test that goes there builds the real
// screen.
struct Menu : menu_test::Game {
    MainMenu* menu = nullptr;
    Menu() {
        for (const char* p : {MainMenu::LEVELS_PATH, MainMenu::INTRO_PATH, MainMenu::CAMPAIGN_PATH}) stub(p);
    }
    // Kept apart from the constructor so that a test can write stars, dust or static switches
    // first and only then have the menu built from them.
    void enter() {
        menu = open<MainMenu>(MainMenu::PATH);
        ASSERT_NE(menu, nullptr);
    }
};

} // namespace

// The start button names the level after the starred ones, and the daily line needs at least one
// star.
TEST(MainMenu, StartTextAndDailyLineFollowTheStars) {
    struct Case {
        const char* name;
        int starred;        // levels 0 .. starred-1 get a star; -1 = every level
        const char* start;
        bool daily;
    };
    {
        Menu probe;  // the harness points the catalogue at the packaged levels
        // The table below relies on this number: with ten levels to a stage, 50 levels make the
        // last one 5-10.
        ASSERT_EQ(SectorDefs::count(), 50) << "the campaign's levels must be loaded";
    }
    // Stars on levels 0 to 9 make index 10 the next level, which is the first of stage two: "2-1".
    // With every level starred there is no next one, so the text stays at the last level, "5-10".
    for (Case c : {Case{"fresh", 0, "PLAY", false}, Case{"one star", 1, "CONTINUE  1-2", true},
                   Case{"stage one done", 10, "CONTINUE  2-1", true}, Case{"all", -1, "CONTINUE  5-10", true}}) {
        SCOPED_TRACE(c.name);
        Menu m;
        // A count of 0 takes neither branch, so the fresh case enters the menu with no star
        // written at all.
        if (c.starred < 0) m.star_all();
        else if (c.starred > 0) m.star(0, c.starred - 1);
        m.enter();
        EXPECT_EQ(m.screen(), MainMenu::PATH) << "headless runs never switch to the film";
        EXPECT_FALSE(MainMenu::film_played);
        EXPECT_EQ(m.text("StartButton"), c.start);
        EXPECT_EQ(m.exists("DailyLine"), c.daily);
        // The text is read only where the line should exist, since text() answers a missing name
        // with a placeholder string.
        if (c.daily) {
            EXPECT_EQ(m.text("DailyLine"), "DAILY WARMTH: +50 ON YOUR FIRST WIN TODAY");
        }
        EXPECT_EQ(m.text("StardustLabel"), "0 STARDUST");
        EXPECT_EQ(m.text("VersionLabel"), MainMenu::version_text());
    }
}

TEST(MainMenu, DailyLineIsGoneOnceTodaysWarmthWasPaid) {
    Menu m;
    // One star is enough for the daily line to appear, as the table above shows, so its absence
    // below can only come from the payment date.
    m.star(0, 0);
    // Today's date comes from the same function the rewards use, so the test holds on any day.
    Rewards::state(m.save())["daily_last"] = Rewards::today(m.save());
    m.save().save_now();
    m.enter();
    EXPECT_FALSE(m.exists("DailyLine"));
}

TEST(MainMenu, ResetKeepsStardustAndTheBoard) {
    Menu m;
    // Indices 0 to 4 get three stars each, which makes index 5 the next level, shown as 1-6.
    m.star(0, 4, 3);
    m.set_dust(320);
    // The outer braces are the array's elements and the next pair is one object made of key and
    // value pairs, so the board holds a single entry.
    m.save().data["high_scores"] = nlohmann::json::array({{{"tag", "ZED"}, {"points", 4200}, {"level", 3}, {"avatar", 2}}});
    m.save().save_now();
    m.enter();
    m.h.step_seconds(2.0);  // past the fade-ins
    EXPECT_EQ(m.text("StartButton"), "CONTINUE  1-6");

    m.click("ResetButton");
    // The confirmation has to be open before its yes button can be pressed; the first click alone
    // erases nothing.
    ASSERT_TRUE(m.menu->reset_open());
    m.click("ResetYesButton");
    EXPECT_FALSE(m.menu->reset_open());
    // The start text is read again without entering the menu anew, so the reset has to update the
    // button in place.
    EXPECT_EQ(m.text("StartButton"), "PLAY");
    EXPECT_EQ(m.save().total_stars(), 0);
    EXPECT_EQ(Rewards::dust(m.save()), 320);
    ASSERT_EQ(m.save().data["high_scores"].size(), 1u);
    EXPECT_EQ(m.save().data["high_scores"][0]["tag"], "ZED");
    // The badge is not rebuilt.
    EXPECT_EQ(m.text("StardustLabel"), "320 STARDUST");
}

// A second request to open an overlay that is already there must not add another copy.
TEST(MainMenu, OverlaysOpenOnce) {
    Menu m;
    m.enter();
    m.h.step_seconds(2.0);
    m.menu->open_high_scores();
    m.menu->open_high_scores();
    m.h.step(1);
    int boards = 0;
    // Children are counted by name because a lookup would return one node and hide a duplicate.
    // The comparison adds 1 or 0.
    for (const auto& c : m.menu->children()) boards += c->name() == HighScores::NAME;
    EXPECT_EQ(boards, 1);
    m.escape();  // closes the board
    EXPECT_FALSE(m.exists(HighScores::NAME));

    m.click("CreditsButton");
    ASSERT_TRUE(m.menu->credits_open());
    m.menu->open_credits();
    m.h.step(1);
    int overlays = 0;
    // The credits hang under MenuContent, unlike the board, which is a direct child of the menu.
    for (const auto& c : m.h.find("MenuContent")->children()) overlays += c->name() == "CreditsOverlay";
    EXPECT_EQ(overlays, 1);
    EXPECT_NE(m.text("CreditsText").find("Kelvarine engine"), std::string::npos);
    {
        SCOPED_TRACE("the quoted sentence is one the story itself says");
        const std::string credits = m.text("CreditsText");
        // Without an opening quote, open is npos and open + 1 wraps to 0, so the second search
        // fails as well. The one check on close therefore covers both marks.
        const size_t open = credits.find('"'), close = credits.find('"', open + 1);
        ASSERT_NE(close, std::string::npos);
        // The length leaves out both quote marks: with marks at 10 and 15 it takes the four
        // characters 11 to 14.
        const std::string quote = credits.substr(open + 1, close - open - 1);
        // The quote has to lie within a single story line; a sentence spread over two lines would
        // not be found.
        bool told = false;
        for (const auto& script : kel::game::StoryBridge::SCRIPTS)
            for (const auto& line : script.lines) told = told || std::string(line.text).find(quote) != std::string::npos;
        EXPECT_TRUE(told) << quote;
    }

    // Any press on the overlay closes it.
    m.click("CreditsOverlay");
    EXPECT_FALSE(m.menu->credits_open());
    m.h.step(1);
    EXPECT_FALSE(m.exists("CreditsOverlay"));
}

// Back is the system's request and can end the program, while cancel is the Escape key and never
// quits from here. The result of step() tells whether the program is still running.
TEST(MainMenu, BackAndCancelGoBackOneStep) {
    {
        SCOPED_TRACE("back with the confirmation open closes it; the next back quits");
        Menu m;
        m.enter();
        m.menu->open_reset();
        m.h.back();
        EXPECT_TRUE(m.h.step(1));
        EXPECT_FALSE(m.menu->reset_open());
        m.h.back();
        // With nothing left open the second request ends the run, so step() returns false and the
        // exit code is 0.
        EXPECT_FALSE(m.h.step(1));
        EXPECT_EQ(m.h.tree().exit_code(), 0);
    }
    {
        SCOPED_TRACE("cancel leaves the confirmation open, closes the credits");
        Menu m;
        m.enter();
        m.menu->open_reset();
        m.escape();
        EXPECT_TRUE(m.menu->reset_open());
        // Escape leaves the confirmation standing, so it is closed directly before the credits are
        // tried.
        m.menu->close_reset();
        m.menu->open_credits();
        m.escape();
        EXPECT_FALSE(m.menu->credits_open());
        m.escape();  // nothing open: nothing happens
        EXPECT_TRUE(m.h.step(1));
    }
    {
        SCOPED_TRACE("back with the credits open removes them");
        Menu m;
        m.enter();
        m.menu->open_credits();
        m.h.back();
        EXPECT_TRUE(m.h.step(1));
        EXPECT_FALSE(m.menu->credits_open());
    }
    {
        SCOPED_TRACE("back with the high scores open closes only the board");
        Menu m;
        m.enter();
        // Two things are open at once, and one back request may take away only the board on top.
        m.menu->open_reset();
        m.menu->open_high_scores();
        m.h.step(1);
        m.h.back();
        EXPECT_TRUE(m.h.step(1));
        EXPECT_FALSE(m.exists(HighScores::NAME));
        EXPECT_TRUE(m.menu->reset_open());
    }
}

TEST(MainMenu, ButtonsLeadToTheirScreens) {
    {
        Menu m;
        m.enter();
        m.h.step_seconds(2.0);
        m.click("LevelsButton");
        EXPECT_EQ(m.screen(), MainMenu::LEVELS_PATH);
    }
    {
        Menu m;
        m.enter();
        m.h.step_seconds(2.0);
        // Cleared first, so that finding it true afterwards proves the click set it. The flag is
        // static and is cleared again below for the tests that follow.
        IntroCinematic::return_to_menu = false;
        m.click("HowToPlayButton");
        EXPECT_EQ(m.screen(), MainMenu::INTRO_PATH);
        EXPECT_TRUE(IntroCinematic::return_to_menu);
        IntroCinematic::return_to_menu = false;
    }
    {
        // The start button fades the screen out for 0.8 s, then starts the campaign.
        Menu m;
        m.enter();
        m.h.step_seconds(2.0);
        m.click("StartButton");
        // The two half-second waits lie on either side of the 0.8 s fade: at 0.5 s the menu is
        // still there but partly transparent, at 1.0 s the campaign has replaced it.
        m.h.step_seconds(0.5);
        EXPECT_EQ(m.screen(), MainMenu::PATH);
        EXPECT_LT(m.menu->opacity(), 1.0f);
        m.h.step_seconds(0.5);
        EXPECT_EQ(m.screen(), MainMenu::CAMPAIGN_PATH);
    }
    {
        // The surface expedition fades out the same way into the overworld slice.
        Menu m;
        m.enter();
        m.h.step_seconds(2.0);
        m.click("OverworldButton");
        m.h.step_seconds(1.0);
        EXPECT_EQ(m.screen(), MainMenu::OVERWORLD_PATH);
        // This path has no stub, so finding the controller shows that the real overworld was
        // built, not only that the path changed.
        EXPECT_NE(m.h.find("MainGameController"), nullptr);
    }
}

TEST(MainMenu, QuitEndsTheProgramOnDesktopAndIsAbsentOnPhones) {
    {
        Menu m;
        m.enter();
        m.h.step_seconds(2.0);
        ASSERT_TRUE(m.exists("QuitButton"));
        EXPECT_EQ(m.text("QuitButton"), "QUIT");
        m.click("QuitButton");
        EXPECT_TRUE(m.h.tree().quit_requested());
        EXPECT_EQ(m.h.tree().exit_code(), 0);
    }
    {
        // Set before enter(), because the menu decides while it is built whether to add the
        // button. It is static, so it is set back below.
        MainMenu::quit_button = false;  // a phone: the back request quits
        Menu m;
        m.enter();
        EXPECT_FALSE(m.exists("QuitButton"));
        MainMenu::quit_button = true;
    }
}

TEST(MainMenu, TitleDriftsAndTheStartButtonPulses) {
    Menu m;
    m.enter();
    auto* title = m.h.find<kel::Label>("TitleLabel");
    auto* start = m.button("StartButton");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(start, nullptr);
    m.h.step_seconds(1.0);
    // The expected values use the menu's own clock, since opening the screen has already run a
    // frame before the one-second wait.
    const double t = m.menu->clock();
    // The title swings 3 units around 120; at t = 1 it stands near 122.15.
    EXPECT_NEAR(title->position().y, 120.0 + 3.0 * std::sin(0.8 * t), 0.01);
    // The brightness runs between 0.70 and 1.00. Blue is held at 0.65 of red, so the pulse changes
    // the brightness and not the tint.
    const double p = 0.85 + 0.15 * std::sin(1.5 * t);
    EXPECT_NEAR(start->modulate().r, p, 1e-4);
    EXPECT_NEAR(start->modulate().b, 0.65 * p, 1e-4);
}

TEST(MainMenu, KeyboardFocusAndAcceptWork) {
    Menu m;
    m.enter();
    m.h.step_seconds(2.0);
    // Nothing has focus yet, so the first Tab must land on the start button.
    m.h.tap_key("Tab");
    m.h.step(1);
    kel::Button* start = m.button("StartButton");
    ASSERT_TRUE(start->has_focus());
    m.h.tap_key("Down");  // the row under it
    m.h.step(1);
    EXPECT_FALSE(start->has_focus());
    m.h.tap_key("Up");
    m.h.step(1);
    EXPECT_TRUE(start->has_focus());
    m.h.tap_key("Return");
    // One second is longer than the start button's 0.8 s fade.
    m.h.step_seconds(1.0);
    EXPECT_EQ(m.screen(), MainMenu::CAMPAIGN_PATH);
}

TEST(MainMenu, ANewWindowSizeRebuildsTheScreenAndKeepsWhatIsOpen) {
    Menu m;
    m.enter();
    m.h.step_seconds(2.0);
    m.menu->open_credits();
    m.menu->open_high_scores();
    m.h.step(1);
    const int title_px = m.h.find<kel::Label>("TitleLabel")->font_size();
    m.h.tree().set_viewport_size({1920.0f, 1080.0f});
    m.h.step(1);
    // The label is looked up again because the rebuild may have replaced it. 1920x1080 is 1.5
    // times 1280x720, so a 40 px title would become 60 px.
    EXPECT_EQ(m.h.find<kel::Label>("TitleLabel")->font_size(), int(std::lround(title_px * 1.5)));
    EXPECT_TRUE(m.menu->credits_open());
    EXPECT_TRUE(m.exists(HighScores::NAME));
    // Everything still fits: the start button is centred in the wider window.
    kel::Button* start = m.button("StartButton");
    EXPECT_NEAR(start->global_rect().center().x, 960.0f, 1.0f);

    // A resize in the middle of the opening fade rebuilds the faded controls under it.
    Menu early;
    early.enter();
    // Half a second is still inside the opening fade, so the rebuild happens while controls are
    // partly transparent. They must still reach full opacity afterwards.
    early.h.step_seconds(0.5);
    early.h.tree().set_viewport_size({800.0f, 600.0f});
    early.h.step_seconds(2.5);
    // A menu built without a quit button passes here, because the fallback value is the expected
    // 1.
    EXPECT_EQ(early.button("QuitButton") ? early.button("QuitButton")->opacity() : 1.0f, 1.0f);
    EXPECT_EQ(early.button("SettingsButton")->opacity(), 1.0f);
}

// Uses the bare harness instead of the Menu fixture, because the lock has to be taken in the data
// folder before the game opens its save there.
TEST(MainMenu, ASecondCopyOfTheGameSaysItPlaysWithoutSaving) {
    {
        // The first copy: it holds the lock in the data folder while it runs.
        std::unique_ptr<kel::game::InstanceLock> first;
        // The lock is declared before the harness, so it is destroyed after it and stays held for
        // as long as this game runs.
        kel::test::GameHarness h({}, [&](const std::filesystem::path& dir) {
            first = std::make_unique<kel::game::InstanceLock>(dir / kel::game::ChronoSaveManager::LOCK_FILE);
        });
        ASSERT_TRUE(first && first->held());
        ASSERT_TRUE(h.start(MainMenu::PATH));
        h.step(2);
        auto* label = h.find<kel::Label>("NoticeLabel");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), "KELVARINE IS ALREADY RUNNING: THIS COPY PLAYS WITHOUT SAVING");
        kel::game::ChronoSaveManager& save = kel::game::Services::get()->save();
        EXPECT_TRUE(save.another_copy_running());
        // The refused save reports false and leaves no file behind.
        EXPECT_FALSE(save.save_now());
        EXPECT_FALSE(std::filesystem::exists(save.save_path()));
    }
    // A copy alone: no such line.
    kel::test::GameHarness alone;
    ASSERT_TRUE(alone.start(MainMenu::PATH));
    alone.step(2);
    EXPECT_EQ(alone.find("NoticeLabel"), nullptr);
}
