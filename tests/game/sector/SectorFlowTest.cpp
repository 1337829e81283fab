// The play screen's level flow, headless through the game harness: which
// level opens, a win along the route with its log lines and save writes, the
// failure and its rewind, pause, restart, back, focus, the fixed flight step
// and the ways out of the screen.
#include "SectorTestKit.h"
#include "game/progress/PlayerOptions.h"

#include "engine/platform/CommandLine.h"
#include "engine/ui/Range.h"
#include "game/services/Sfx.h"
#include "game/story/StoryBridge.h"

using namespace sector_test;
using kel::game::SectorDefs;
using kel::game::SectorGame;
using kel::game::SectorRun;

// Calls the chooser directly, without a screen, against a campaign of 50 levels. The order it must
// keep is the switch first, then the requested level, then the first unbeaten one, with
// out-of-range numbers clamped to 0..49.
TEST(SectorChoice, RequestedLevelSwitchAndFirstUnbeaten) {
    // requested, first_unbeaten and expect are 0-based indices, and -1 in requested means nothing
    // was asked for. The number in args is 1-based, so "--sector=12" expects 11.
    struct Case {
        int requested;
        std::vector<std::string> args;
        int first_unbeaten;
        int expect;
    };
    // The rows with a bad switch set first_unbeaten to 4 but expect 0: a switch without a usable
    // number still overrides the save. "--sector=0" becomes -1 and clamps to 0, while
    // "--sector=99" becomes 98 and clamps to 49.
    const Case cases[] = {
        {-1, {}, 0, 0},
        {-1, {}, 7, 7},
        {3, {}, 7, 3},                                  // the level select's pick
        {99, {}, 0, 49},                                // clamped
        {-1, {"--sector=12"}, 0, 11},                   // 1-based
        {5, {"--sector=12"}, 0, 11},                    // the switch beats the request
        {-1, {"--sector=99"}, 0, 49},
        {-1, {"--sector=0"}, 4, 0},
        {-1, {"--sector=x"}, 4, 0},                     // no digits reads as 0, clamped to the first
        {-1, {"--sector=-7"}, 4, 0},
        {-1, {"--sector=3", "--sector=5"}, 0, 4},      // the last one wins
        {-1, {"--sector=12abc"}, 0, 11},
        {-1, {"--sector=99999999999999999999"}, 0, 49},
        {-1, {"--sectorx=3", "--resources=x"}, 2, 2},  // other switches are not read
    };
    for (const Case& c : cases)
        EXPECT_EQ(SectorGame::choose_level(c.requested, c.args, c.first_unbeaten, 50), c.expect)
            << c.requested << " " << (c.args.empty() ? "" : c.args.back());
}

// Covers the choice as the screen makes it, with the inputs coming from the save, the one-shot
// request and the command line. The blocks use separate Screens because the switch belongs to the
// whole session.
TEST(SectorChoice, ScreenOpensOnFirstUnbeatenOrSavedLastLevelAndOnTheSwitch) {
    {
        Screen s;
        EXPECT_EQ(s.g->sector_index, 0);
        EXPECT_TRUE(s.logged("[E2E] load sector 0"));
        // Stars are keyed by the level index as a string. Filling "0" to "6" leaves 7 as the first
        // level without any.
        for (int i = 0; i < 7; ++i) s.save().data["sector_stars"][std::to_string(i)] = 2;
        s.open();
        EXPECT_EQ(s.g->sector_index, 7);
        // With stars on every level there is no unbeaten one left to open, so the choice falls
        // back to last_level.
        for (int i = 0; i < SectorDefs::count(); ++i) s.save().data["sector_stars"][std::to_string(i)] = 1;
        s.save().data["last_level"] = 23;
        s.open();
        EXPECT_EQ(s.g->sector_index, 23);
        EXPECT_EQ(s.save().data["last_level"], 23);
        s.open(4);
        EXPECT_EQ(s.g->sector_index, 4);
        EXPECT_EQ(SectorGame::requested_level, -1) << "read once and reset";
        EXPECT_EQ(s.save().data["last_level"], 4) << "every load saves the level";
    }
    {
        // The request for level 30 competes with the switch and loses. Opening again without a
        // request must still give 11, since the switch, unlike requested_level, is not used up.
        Screen s({"--sector=12"}, 30);
        EXPECT_EQ(s.g->sector_index, 11);
        s.open();
        EXPECT_EQ(s.g->sector_index, 11) << "every entry lands on the switch's level";
    }
}

// Follows one win from the first hint to the next level. The win itself, the orbit lock and the
// win panel come one after another, so the checks between the waits depend on their order.
TEST(SectorWin, TrainingLevelWonAlongItsRoute) {
    Screen s;
    ASSERT_EQ(s.g->sector_index, 0);
    ASSERT_TRUE(s.g->_tutorial) << "the campaign opens on its training flight";
    s.step();
    EXPECT_EQ(s.text("Clock"), "TRAINING");
    EXPECT_FALSE(s.shown("Hint"));
    EXPECT_TRUE(s.shown("TutLabel"));
    s.step(5);
    EXPECT_EQ(s.text("TutLabel"), "PULL BACK ANYWHERE ON THE SCREEN TO AIM");
    EXPECT_TRUE(s.g->_ghost_on);

    ASSERT_TRUE(s.fly_route());
    EXPECT_TRUE(s.logged("[E2E] burn dv="));
    // An empty result means the burn was accepted; a refused burn logs its reason in the same
    // place, as in NoFuelRefusesTheBurn.
    EXPECT_TRUE(s.logged("result=''"));
    EXPECT_TRUE(s.logged("[E2E] won sector 0 heat="));
    EXPECT_EQ(s.g->run.heat, s.g->run.heat_max) << "training flights never lose heat";
    EXPECT_TRUE(s.g->_won);
    EXPECT_TRUE(s.shown("OrbitLabel"));
    EXPECT_EQ(s.text("OrbitLabel"), "ORBITAL BRAKING");
    EXPECT_FALSE(s.shown("Clock"));
    EXPECT_FALSE(s.shown("PauseBtn"));
    // Stars and tutorial_done are checked before any waiting: they must be in the save at the
    // moment of the win, so that leaving during the orbit sequence loses nothing.
    EXPECT_EQ(s.save().data["sector_stars"]["0"].get<int>(), s.g->_win_stars);
    EXPECT_GE(s.g->_win_stars, 1);
    EXPECT_TRUE(s.save().data["tutorial_done"].get<bool>());
    EXPECT_TRUE(s.logged("[E2E] reward {"));

    // The lock must have come by 1.4 s after the win with the panel still closed; the next wait
    // brings the total to 2.7 s, when the panel must be up. Other tests wait 2.7 s in one go for
    // the same reason.
    s.seconds(1.4);
    EXPECT_TRUE(s.logged("[E2E] orbit locked sector 0"));
    EXPECT_EQ(s.text("OrbitLabel"), "ORBIT LOCKED");
    EXPECT_EQ(s.count_sound("success"), 1);
    EXPECT_FALSE(s.shown("WinPanel"));
    s.seconds(1.3);
    EXPECT_TRUE(s.shown("WinPanel"));
    EXPECT_FALSE(s.shown("OrbitLabel"));
    EXPECT_EQ(s.text("WinTitle"), "YOU'VE GOT IT!");
    EXPECT_EQ(s.h.find<kel::Button>("NextBtn")->text(), "NEXT LEVEL");

    // The save file on disk has it too.
    auto text = std::ifstream(s.h.data_dir() / "kelvarine_save.json");
    // Parses the file from disk instead of asking the save object, so a win that was recorded in
    // memory but not written out fails here.
    std::string file((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    auto saved = nlohmann::json::parse(file);
    EXPECT_TRUE(saved["tutorial_done"].get<bool>());
    EXPECT_EQ(saved["sector_stars"]["0"], s.g->_win_stars);

    // The next button loads level 1 in place.
    s.press("NextBtn");
    EXPECT_EQ(s.g->sector_index, 1);
    EXPECT_TRUE(s.logged("[E2E] button NEXT"));
    EXPECT_TRUE(s.logged("[E2E] load sector 1"));
    EXPECT_FALSE(s.shown("WinPanel"));
    EXPECT_EQ(s.g->run.status, SectorRun::Status::READY);
}

// The tap limit lies somewhere between the two presses: 0.2 s still counts as a tap and 0.4 s does
// not. Moving the limit outside that range breaks this test.
TEST(SectorAimFlow, TapCoastsSlowPressDoesNothingTrainingNeedsAPull) {
    Screen s({}, 1);
    ASSERT_FALSE(s.g->_tutorial);
    s.h.touch(kel::TouchPhase::PRESS, CENTRE);
    s.seconds(0.4);
    s.h.touch(kel::TouchPhase::RELEASE, CENTRE);
    s.step();
    EXPECT_EQ(s.g->run.status, SectorRun::Status::READY) << "a 0.4 s press is no tap";
    EXPECT_FALSE(s.logged("[E2E] burn"));

    s.h.touch(kel::TouchPhase::PRESS, CENTRE);
    s.seconds(0.2);
    s.h.touch(kel::TouchPhase::RELEASE, CENTRE);
    s.step();
    EXPECT_EQ(s.g->run.status, SectorRun::Status::RUNNING) << "a 0.2 s press coasts";
    // A coast starts the run's clock without spending a burn, so the status changes while the burn
    // count stays 0 and no burn line is logged.
    EXPECT_EQ(s.g->run.burns, 0);
    EXPECT_FALSE(s.logged("[E2E] burn"));
    // The logged status is the one at the press, when the level was still waiting, although the
    // run is flying by the time the log is read.
    EXPECT_TRUE(s.logged("touch start at (640.0, 360.0) (status 0)"));

    s.open(0);
    ASSERT_TRUE(s.g->_tutorial);
    s.tap();
    EXPECT_EQ(s.g->run.status, SectorRun::Status::READY) << "training flights start only with a pull";
}

// The whole gesture lasts three frames, well within the time of a tap, yet it must not coast: once
// the finger has pulled out, coming back means cancel and the level keeps waiting.
TEST(SectorAimFlow, DragOutAndBackCancelsAndReadsReleaseToCancel) {
    Screen s({}, 1);
    s.h.touch(kel::TouchPhase::PRESS, CENTRE);
    s.step();
    EXPECT_TRUE(s.g->_aiming);
    EXPECT_FALSE(s.shown("Hint")) << "a press hides the hints";
    s.h.touch(kel::TouchPhase::DRAG, CENTRE + glm::vec2(100, 0));
    s.step();
    EXPECT_TRUE(s.shown("Forecast"));
    // Strength follows the length of the pull, with 240 px as the full burn: 100 / 240 is 0.417,
    // shown as 42%.
    EXPECT_NE(s.text("Forecast").find("BURN 42%"), std::string::npos) << s.text("Forecast");
    // 10 px from the press point is too short a pull to burn. The text differs from the PULL TO
    // AIM of an unmoved press because this finger has already been further out.
    s.h.touch(kel::TouchPhase::DRAG, CENTRE + glm::vec2(10, 0));
    s.step();
    EXPECT_EQ(s.text("Forecast"), "RELEASE TO CANCEL");
    s.h.touch(kel::TouchPhase::RELEASE, CENTRE + glm::vec2(10, 0));
    s.step();
    EXPECT_FALSE(s.g->_aiming);
    EXPECT_EQ(s.g->run.status, SectorRun::Status::READY);
    EXPECT_EQ(s.g->run.burns, 0);
    EXPECT_FALSE(s.logged("[E2E] burn"));
    EXPECT_FALSE(s.shown("Forecast"));
    EXPECT_TRUE(s.shown("Hint")) << "the hints come back while the level waits";

    // A fresh press that has not moved reads PULL TO AIM once it is no tap.
    s.h.touch(kel::TouchPhase::PRESS, CENTRE);
    s.seconds(0.5);
    EXPECT_EQ(s.text("Forecast"), "PULL TO AIM");
}

// The last argument of touch() is the finger's id. The aim belongs to the finger that started it
// until that finger lifts.
TEST(SectorAimFlow, SecondFingerIsIgnoredAndPauseButtonNeverAims) {
    Screen s({}, 1);
    s.h.touch(kel::TouchPhase::PRESS, CENTRE, 0);
    s.h.touch(kel::TouchPhase::PRESS, CENTRE + glm::vec2(50, 50), 1);
    // Finger 1 makes a complete 200 px pull and release, which would burn if it were taken for the
    // aiming finger.
    s.h.touch(kel::TouchPhase::DRAG, CENTRE + glm::vec2(-200, 0), 1);
    s.h.touch(kel::TouchPhase::RELEASE, CENTRE + glm::vec2(-200, 0), 1);
    s.step();
    EXPECT_TRUE(s.g->_aiming);
    EXPECT_EQ(s.g->_touch_id, 0);
    EXPECT_EQ(s.g->run.status, SectorRun::Status::READY);
    s.h.touch(kel::TouchPhase::RELEASE, CENTRE, 0);
    s.step();

    auto* pause = s.h.find<kel::Button>("PauseBtn");
    ASSERT_NE(pause, nullptr);
    const glm::vec2 on_pause = pause->global_rect().center();
    s.h.touch(kel::TouchPhase::PRESS, on_pause, 3);
    s.step();
    EXPECT_FALSE(s.g->_aiming);
}

// Fuel is emptied by hand after a coast, so the refusal is tested in flight and without depending
// on how much fuel the level gives.
TEST(SectorAimFlow, NoFuelRefusesTheBurn) {
    Screen s({}, 1);
    s.tap();
    ASSERT_EQ(s.g->run.status, SectorRun::Status::RUNNING);
    s.g->run.fuel = 0;
    s.h.touch(kel::TouchPhase::PRESS, CENTRE);
    s.h.touch(kel::TouchPhase::DRAG, CENTRE + glm::vec2(-150, 0));
    s.step();
    // rfind with position 0 tests for a prefix: it returns 0 if the text starts this way. What
    // follows depends on the forecast and is left unchecked.
    EXPECT_EQ(s.text("Forecast").rfind("NO FUEL  /  COAST    /    ", 0), 0u) << s.text("Forecast");
    s.h.touch(kel::TouchPhase::RELEASE, CENTRE + glm::vec2(-150, 0));
    s.step();
    // A refused burn still writes its log line, so a script looking for "[E2E] burn" must read the
    // result as well. The burn count is what proves that nothing was spent.
    EXPECT_TRUE(s.logged("result='NO FUEL'"));
    EXPECT_EQ(s.count_sound("hook_invalid"), 1);
    EXPECT_TRUE(s.shown("Toast"));
    EXPECT_EQ(s.text("Toast"), "NO FUEL");
    EXPECT_EQ(s.g->run.burns, 0);
}

// The waits below add up from the frame of the failure: 0.4 s, then 1.15 s, then 1.25 s. The last
// two enclose the 1.2 s rewind, so a change to its length needs new waits here.
TEST(SectorFailure, CauseRewindInOnePointTwoSecondsAndTheSaveCountsIt) {
    Screen s({}, 2);
    s.tap();
    s.g->run.heat = 0.05;  // freezes within a few steps
    // until() stops as soon as the rewind flag is set, which makes this frame the zero point for
    // the times that follow.
    ASSERT_TRUE(s.until([&] { return s.g->_rewinding; }, 1.0));
    EXPECT_TRUE(s.logged("[E2E] failed sector 2: THE CORE FROZE SOLID"));
    EXPECT_TRUE(s.shown("Cause"));
    EXPECT_EQ(s.text("Cause"), "THE CORE FROZE SOLID");
    EXPECT_EQ(s.count_sound("freeze"), 1);
    // The rewind is counted in the save at the failure, not when the rewind has finished.
    EXPECT_EQ(s.save().data["total_rewinds"].get<int>(), 1);
    EXPECT_EQ(s.g->_attempt_fails, 1);
    EXPECT_EQ(s.g->_misses, 1);
    EXPECT_TRUE(s.shown("BarkPanel")) << "the failure's remark is spoken";
    EXPECT_FALSE(s.shown("RewindEffect"));
    EXPECT_FALSE(s.g->_planet_shown) << "hidden until the rewind moves";

    s.seconds(0.4);
    EXPECT_TRUE(s.shown("RewindEffect"));
    EXPECT_EQ(s.count_sound("rewind"), 1);
    EXPECT_TRUE(s.g->_planet_shown);
    EXPECT_TRUE(s.g->_rewinding);
    s.seconds(0.75);
    EXPECT_TRUE(s.g->_rewinding) << "1.15 s after the failure";
    s.seconds(0.1);
    EXPECT_FALSE(s.g->_rewinding) << "over after 1.2 s";
    EXPECT_FALSE(s.shown("RewindEffect"));
    EXPECT_FALSE(s.shown("Cause"));
    EXPECT_EQ(s.g->run.status, SectorRun::Status::READY);
    // One reset line comes from opening the level and one from the end of the rewind.
    EXPECT_EQ(s.h.log().count("[E2E] reset sector 2"), 2);
}

// The pause stops the flight but not the rewind: 1.3 s covers its 1.2 s, after which the level
// must be ready behind a card that is still open.
TEST(SectorFailure, PauseDuringRewindStillFinishesItAndStaysPaused) {
    Screen s({}, 2);
    s.tap();
    s.g->run.heat = 0.05;
    ASSERT_TRUE(s.until([&] { return s.g->_rewinding; }, 1.0));
    s.g->_pause();
    EXPECT_TRUE(s.shown("PauseOverlay"));
    s.seconds(1.3);
    EXPECT_FALSE(s.g->_rewinding);
    EXPECT_EQ(s.g->run.status, SectorRun::Status::READY);
    EXPECT_TRUE(s.g->_paused);
    EXPECT_TRUE(s.shown("PauseOverlay"));
    // On the playfield beside the pause card: the card's own buttons fill its middle.
    s.tap({80.0f, 640.0f});
    ASSERT_EQ(s.h.tree().current_screen(), s.g) << "the tap pressed a button that left the screen";
    EXPECT_FALSE(s.g->_aiming) << "a paused screen takes no touches";
}

TEST(SectorFailure, RestartDuringRewindLeavesNoEffectOnScreen) {
    Screen s({}, 2);
    s.tap();
    s.g->run.heat = 0.05;
    ASSERT_TRUE(s.until([&] { return s.g->_rewinding; }, 1.0));
    // 0.5 s is far enough in for the effect to be visible and leaves 0.7 s of the rewind to run.
    s.seconds(0.5);
    ASSERT_TRUE(s.shown("RewindEffect"));
    s.g->_pause();
    s.press("RestartBtn");
    s.step();
    EXPECT_TRUE(s.logged("[E2E] button RESTART"));
    EXPECT_FALSE(s.g->_paused);
    EXPECT_FALSE(s.g->_rewinding);
    EXPECT_FALSE(s.shown("RewindEffect"));
    EXPECT_FALSE(s.shown("Cause"));
    EXPECT_FALSE(s.shown("PauseOverlay"));
    EXPECT_EQ(s.g->run.status, SectorRun::Status::READY);
    // Waits longer than the 0.7 s that the interrupted rewind still had. If the restart had not
    // ended it, it would finish in this time and log a third reset.
    s.seconds(1.0);
    EXPECT_EQ(s.h.log().count("[E2E] reset sector 2"), 2) << "one new attempt, not two";
}

// Changes the run's state by hand and lets the next step notice it, so the screen's reactions are
// tested without flying to a jewel or waiting for the core to cool.
TEST(SectorEvents, JewelsPodsAndHeatWarnings) {
    Screen s({}, 1);
    ASSERT_GE(s.g->run.def.lenses.size(), 2u);
    s.tap();
    s.sounds.clear();
    s.pitches.clear();
    // Two jewels in the frame of the attempt's first: both at the first pitch.
    for (int i = 0; i < 2; ++i) {
        // gems holds one bit for each jewel: the loop sets 1 and 2, giving 3, before a single step
        // sees both as new.
        s.g->run.gems |= 1 << i;
        s.g->run.vel = glm::dvec2(1.0, 0.0);
    }
    s.step();
    ASSERT_EQ(s.count_sound("core_pickup"), 2);
    EXPECT_FLOAT_EQ(s.pitches[0], 1.15f);
    EXPECT_FLOAT_EQ(s.pitches[1], 1.15f);
    EXPECT_GE(s.g->_zoom_kick, 0.015);

    s.open(11);
    ASSERT_FALSE(s.g->run.def.pods.empty());
    s.tap();
    s.g->_bonus = {};
    // A pod plays the same sound as a jewel, so the jewels are removed to keep the count of
    // core_pickup to the pod alone.
    s.g->run.def.lenses.clear();
    // The planet starts 5 units from the pod and moves at 10 units a second, about 0.17 in one
    // step. The pod must therefore be collected by nearness, not by touching its centre.
    s.g->run.pos = s.g->run.def.pods[0] + glm::dvec2(-5.0, 0.0);
    s.g->run.vel = glm::dvec2(10.0, 0.0);
    const int fuel = s.g->run.fuel;
    s.step();
    EXPECT_TRUE(s.g->_pods_fx[0]);
    // The min covers a tank that is already full, where the pod is still taken and announced but
    // adds nothing.
    EXPECT_EQ(s.g->run.fuel, std::min(fuel + 1, SectorRun::FUEL_MAX));
    EXPECT_EQ(s.text("Toast"), "+1 FUEL");
    EXPECT_EQ(s.count_sound("core_pickup"), 1);
    s.step(5);
    EXPECT_EQ(s.count_sound("core_pickup"), 1) << "each pod is announced once";

    // The warnings sit at heat 10 and 5. Starting 0.02 above a mark lets three steps of cooling
    // cross it, and the count is a running total: 1, then 2.
    s.g->run.heat = 10.02;
    s.step(3);
    EXPECT_EQ(s.count_sound("thermal_warning"), 1);
    s.g->run.heat = 5.02;
    s.step(3);
    EXPECT_EQ(s.count_sound("thermal_warning"), 2);
    s.step(10);
    EXPECT_EQ(s.count_sound("thermal_warning"), 2) << "once per mark and attempt";
}

// Counts flight steps instead of time, since the step length is fixed and a frame can only run
// more or fewer of them.
TEST(SectorFrame, SlowFramesAdvanceSixStepsAndAimingSlowsToAFifth) {
    Screen s({}, 2);
    s.tap();
    const int before = s.g->run._step_count;
    // A 0.5 s frame is worth 30 steps at 60 a second but is held to 6. The three frames after it
    // make 4 * 6 = 24, still counted from before.
    s.step(1, 0.5);
    EXPECT_EQ(s.g->run._step_count - before, 6);
    s.step(3, 0.5);
    EXPECT_EQ(s.g->run._step_count - before, 24);

    s.h.touch(kel::TouchPhase::PRESS, CENTRE);
    // The press is taken in before the count starts, so that no step at full speed falls into the
    // measured second: 60 / 5 = 12.
    s.step();
    const int aim_start = s.g->run._step_count;
    s.seconds(1.0);
    EXPECT_EQ(s.g->run._step_count - aim_start, 12) << "60 steps a second, a fifth while aiming";

    s.g->_pause();
    const int paused_at = s.g->run._step_count;
    // The part of a step still owed is kept exactly as it was, which is why the doubles are
    // compared for equality.
    const double acc = s.g->_acc;
    s.seconds(0.5);
    EXPECT_EQ(s.g->run._step_count, paused_at);
    EXPECT_EQ(s.g->_acc, acc) << "the owed time waits through the pause";
}

// Back and cancel are different inputs here: back opens the pause and Escape closes it. Losing
// focus depends on the run's state, dropping the aim on a waiting level and pausing a flight.
TEST(SectorPause, BackCancelAndFocus) {
    Screen s({}, 2);
    s.h.back();
    s.step();
    EXPECT_TRUE(s.g->_paused);
    s.h.key("Escape", true);
    s.step();
    s.h.key("Escape", false);
    s.step();
    EXPECT_FALSE(s.g->_paused) << "the cancel action resumes";
    EXPECT_FALSE(s.shown("PauseOverlay"));

    // Focus loss while aiming on a waiting level only drops the aim.
    s.h.touch(kel::TouchPhase::PRESS, CENTRE);
    s.step();
    s.h.focus(false);
    s.step();
    EXPECT_FALSE(s.g->_aiming);
    EXPECT_FALSE(s.g->_paused);
    s.h.focus(true);
    // Lifts the finger of the dropped aim, so that the tap below begins as a fresh press.
    s.h.touch(kel::TouchPhase::RELEASE, CENTRE);
    s.step();
    // While flying it pauses.
    s.tap();
    ASSERT_EQ(s.g->run.status, SectorRun::Status::RUNNING);
    s.h.focus(false);
    s.step();
    EXPECT_TRUE(s.g->_paused);
    s.h.focus(true);

    s.press("LevelsPauseBtn");
    s.step();
    EXPECT_EQ(s.h.tree().current_screen_path(), SectorGame::LEVELS_PATH);
}

// The mouse also acts as a finger on the playfield, so a click on a button could start an aim
// beneath it. Uses real clicks at the buttons' places, unlike the tests that call press() by name.
TEST(SectorPause, ClickingThePauseButtonPausesWithoutAiming) {
    Screen s({}, 2);
    s.step();
    auto* pause = s.h.find<kel::Button>("PauseBtn");
    ASSERT_NE(pause, nullptr);
    const glm::vec2 at = pause->global_rect().center();
    s.h.mouse_button(kel::MouseButton::LEFT, true, at);
    s.step();
    EXPECT_FALSE(s.g->_aiming) << "the mouse's finger on the button is not an aim";
    s.h.mouse_button(kel::MouseButton::LEFT, false, at);
    s.step();
    EXPECT_TRUE(s.g->_paused);
    EXPECT_TRUE(s.shown("PauseOverlay"));
    // The card's buttons take real clicks too.
    s.seconds(0.4);
    auto* resume = s.h.find<kel::Button>("ResumeBtn");
    ASSERT_NE(resume, nullptr);
    const glm::vec2 r = resume->global_rect().center();
    s.h.mouse_button(kel::MouseButton::LEFT, true, r);
    s.step();
    s.h.mouse_button(kel::MouseButton::LEFT, false, r);
    s.step();
    EXPECT_FALSE(s.g->_paused);
    // And a click in the open sky aims as a one-finger touch.
    s.h.mouse_button(kel::MouseButton::LEFT, true, CENTRE);
    s.step();
    EXPECT_TRUE(s.g->_aiming);
}

// Back requests go to the topmost layer: the settings panel takes the first one, and the pause
// card below it must stay.
TEST(SectorPause, SettingsOpenOverTheCardAndCloseFirst) {
    Screen s({}, 2);
    s.g->_pause();
    s.press("SettingsPauseBtn");
    s.press("SettingsPauseBtn");  // one panel, however often it is asked for
    s.step();
    int layers = 0;
    // Adds 1 for each child with that name; looking it up by name alone could not reveal a second
    // panel.
    for (const auto& c : s.g->children()) layers += c->name() == "SettingsLayer";
    EXPECT_EQ(layers, 1);
    ASSERT_TRUE(s.shown("SettingsPanel"));
    EXPECT_EQ(s.h.find("SensitivitySlider"), nullptr) << "no overworld rows in the campaign";
    // Moving the slider must reach the sound service at once, without closing the panel first.
    s.h.find<kel::Slider>("SfxSlider")->set_value(0.25);
    EXPECT_NEAR(kel::game::Services::get()->sfx().get_volume(), 0.25f, 1e-6f);
    s.h.back();
    s.step(2);
    EXPECT_EQ(s.h.find("SettingsLayer"), nullptr) << "the back request closes the panel";
    EXPECT_TRUE(s.g->_paused) << "and only the panel";
    EXPECT_TRUE(s.shown("PauseOverlay"));
}

TEST(SectorPause, MainMenuButtonAndBackDuringAWin) {
    {
        Screen s({}, 2);
        s.g->_pause();
        s.press("MenuBtn");
        s.step();
        EXPECT_EQ(s.h.tree().current_screen_path(), SectorGame::MENU_PATH);
    }
    {
        Screen s({}, 3);
        s.win_now();
        // Sent straight after the win, before the panel is up, so the way out must already work
        // during the orbit sequence.
        s.h.back();
        s.step();
        EXPECT_EQ(s.h.tree().current_screen_path(), SectorGame::LEVELS_PATH) << "back on a win goes to the levels";
    }
}

// Two back requests in a row show the order: the first closes the board and leaves the win screen,
// the second goes to the level select.
TEST(SectorPause, HighScoresOverlayTakesTheBackRequestFirst) {
    Screen s({}, 3);
    s.win_now();
    s.seconds(2.7);
    ASSERT_TRUE(s.shown("WinPanel"));
    s.press("ScoresBtn");
    s.press("ScoresBtn");
    s.step();
    int boards = 0;
    for (const auto& c : s.g->children()) boards += c->name() == "HighScores";
    EXPECT_EQ(boards, 1) << "one board, however often it is asked for";
    s.h.back();
    s.step(2);
    EXPECT_EQ(s.h.find("HighScores"), nullptr) << "the back request closes the board";
    EXPECT_EQ(s.h.tree().current_screen(), s.g) << "and only the board";
    s.h.back();
    s.step();
    EXPECT_EQ(s.h.tree().current_screen_path(), SectorGame::LEVELS_PATH);
}

TEST(SectorMovingOn, StageEndLeadsToTheStoryAndTheLastLevelToTheFinale) {
    Screen s;
    // level and next are 0-based, while chapter counts from 1: index 9 closes stage 1 and leads on
    // to 10. A next of -1 means that no level follows the story.
    struct Case {
        int level;
        int chapter;
        int next;
        const char* title;
        const char* button;
    };
    const Case cases[] = {{9, 1, 10, "STAGE 1 CLEAR!", "CONTINUE STORY"}, {49, 5, -1, "ALL 5 STAGES CLEAR!", "THE FINALE"}};
    for (const Case& c : cases) {
        s.open(c.level);
        ASSERT_EQ(s.g->sector_index, c.level);
        // The default of 0 covers a save that has no finished campaign yet. Comparing with the
        // earlier value keeps the check independent of what the save held.
        const int runs_before = s.save().data.value("total_runs_completed", 0);
        s.win_now();
        s.seconds(2.7);
        EXPECT_EQ(s.text("WinTitle"), c.title);
        EXPECT_EQ(s.h.find<kel::Button>("NextBtn")->text(), c.button);
        if (c.level == 49) {
            EXPECT_EQ(s.save().data["best_result"].get<int>(), 1);
            EXPECT_EQ(s.save().data["total_runs_completed"].get<int>(), runs_before + 1);
        } else {
            // Stage names are 0-based, so 1 is the second stage, the one that follows level 9.
            EXPECT_EQ(s.text("WinBark"), "Next: " + SectorDefs::stage_name(1));
        }
        s.press("NextBtn");
        s.step();
        EXPECT_EQ(s.h.tree().current_screen_path(), SectorGame::STORY_PATH);
        // The button hands its choice to the story screen through these static fields, so they are
        // read after the change of screen.
        EXPECT_EQ(kel::game::StoryBridge::chapter, c.chapter);
        EXPECT_EQ(kel::game::StoryBridge::next_level, c.next);
        EXPECT_FALSE(kel::game::StoryBridge::return_to_levels);
    }
}

// With the pull toggled, a click grabs the aim, the pointer pulls with no button held and
// the next click burns where it lands; a second click without moving coasts, as a tap does.
TEST(SectorAimFlow, APullCanBeToggledInsteadOfHeld) {
    {
        Screen s({}, 1);
        // Set with the screen already open, so the option has to take effect without reloading the
        // level.
        s.save().set_setting(kel::game::PlayerOptions::AIM_TOGGLE, true);
        s.tap();
        EXPECT_TRUE(s.g->_aiming) << "the click grabbed the aim";
        EXPECT_EQ(s.g->run.status, SectorRun::Status::READY);
        s.h.mouse_motion(CENTRE + glm::vec2(100, 0), {100, 0});
        s.step();
        EXPECT_NE(s.text("Forecast").find("BURN 42%"), std::string::npos) << s.text("Forecast");
        // The second click lands 100 px from the first, where the forecast already read 42%, and
        // so it burns like a held pull let go there.
        s.tap(CENTRE + glm::vec2(100, 0));
        EXPECT_FALSE(s.g->_aiming);
        EXPECT_EQ(s.g->run.burns, 1) << "the next click burned";
        EXPECT_EQ(s.g->run.status, SectorRun::Status::RUNNING);
    }
    {
        Screen s({}, 1);
        s.save().set_setting(kel::game::PlayerOptions::AIM_TOGGLE, true);
        s.tap();
        s.tap();
        EXPECT_EQ(s.g->run.status, SectorRun::Status::RUNNING) << "click, click: a coast";
        EXPECT_EQ(s.g->run.burns, 0);
    }
}
