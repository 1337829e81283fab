// The heads-up display and the texts the screen shows: heat clock, forecast
// label, star meter, fuel pips, barks, toasts, hints, level card, sector
// label and jewel counter.
#include "SectorTestKit.h"

#include "engine/core/Log.h"
#include "game/art/SectorArt.h"

#include <cmath>

using namespace sector_test;
using kel::game::Body;
using kel::game::BodyKind;
using kel::game::LevelDef;
using kel::game::SectorArt;
using kel::game::SectorDefs;
using kel::game::SectorGame;
using kel::game::SectorRun;

// From 10 up the clock shows whole numbers rounded up, so 10.2 reads "11". Below 10 it shows
// tenths, and 9.96 stays in that branch and rounds to "10.0", not "10". A hair below zero must not
// print as "-0.0".
TEST(SectorHud, ClockTextsAndBurnTexts) {
    struct Case {
        double heat;
        const char* text;
    };
    for (const Case& c : {Case{10.0, "10"}, Case{9.96, "10.0"}, Case{4.2, "4.2"}, Case{10.2, "11"}, Case{30.0, "30"},
                          Case{0.0, "0.0"}, Case{-0.0004, "0.0"}})
        EXPECT_EQ(SectorGame::clock_text(c.heat, false), c.text) << c.heat;
    EXPECT_EQ(SectorGame::clock_text(3.0, true), "TRAINING");
    // Percentages are of the full burn of 95: 9.5 gives 10%, 47.5 gives 50%, and 95 gives 100%.
    EXPECT_EQ(SectorGame::burn_text(9.5), "BURN 10%");
    EXPECT_EQ(SectorGame::burn_text(95.0), "BURN 100%");
    EXPECT_EQ(SectorGame::burn_text(47.5), "BURN 50%");
    EXPECT_EQ(SectorGame::mult_text(1.5), "1.5");
    EXPECT_EQ(SectorGame::mult_text(2.0), "2");
}

// The burn grows with the pull up to 240 px: 24 px gives 24 / 240 * 95 = 9.5, and 400 px is held
// at 95. A pull of 20 px is still too short to count, so it gives no burn and the label keeps its
// prompt.
TEST(SectorHud, PullLengthsGiveTheirBurns) {
    Screen s({}, 2);
    struct Case {
        float drag;
        double dv;
        const char* label;
    };
    for (const Case& c : {Case{24, 9.5, "BURN 10%"}, Case{240, 95.0, "BURN 100%"}, Case{400, 95.0, "BURN 100%"},
                          Case{20, 0.0, "PULL TO AIM"}}) {
        s.h.touch(kel::TouchPhase::PRESS, CENTRE);
        s.seconds(0.35);
        s.h.touch(kel::TouchPhase::DRAG, CENTRE + glm::vec2(c.drag, 0));
        s.step();
        EXPECT_NEAR(glm::length(s.g->_aim_dv()), c.dv, 1e-9) << c.drag;
        // The drag goes right, so a real burn has negative x. The looser bound of 1.0 lets the
        // zero burn of the 20 px case pass.
        EXPECT_LT(s.g->_aim_dv().x, c.dv > 0 ? 0.0 : 1.0) << "the burn points away from the drag";
        // Only the start of the label is compared, since what follows it depends on how the
        // forecast ends.
        EXPECT_EQ(s.text("Forecast").rfind(c.label, 0), 0u) << s.text("Forecast");
        EXPECT_EQ(s.label("Forecast")->opacity(), 1.0f) << "the path fades over stage 1, the label stays legible";
        // Cancelling drops the aim without burning, so the run is still READY and the next case
        // starts from the same state.
        s.g->_cancel_aim();
        s.h.touch(kel::TouchPhase::RELEASE, CENTRE);  // the finger is no longer tracked: ignored
        s.step();
        ASSERT_EQ(s.g->run.status, SectorRun::Status::READY);
    }
}

// A hand-built level on one straight line: the planet at rest at x 200, a jewel at 400 and the
// only star at 800. A burn to the right therefore passes the jewel and ends in the star's zone.
TEST(SectorHud, ForecastLabelForAHalfPullIntoATwoStarCaptureWithANewJewel) {
    Screen s({}, 2);
    LevelDef level = SectorDefs::get_sector(2);
    level.start_pos = {200.0, 350.0};
    level.start_vel = {0.0, 0.0};
    level.bodies.clear();
    Body star;
    star.kind = BodyKind::STAR;
    star.pos = {800.0, 350.0};
    star.mass = 1.0;
    star.radius = 30.0;
    star.zone = 150.0;
    level.bodies.push_back(star);
    level.asteroids.clear();
    level.pods.clear();
    level.lenses = {{{400.0, 350.0}, 0}};
    level.heat = 30.0;
    level.star3 = 25.0;
    level.star2 = 15.0;
    s.g->run.setup(level);
    // The level was swapped under an open screen, so what the screen itself still holds from the
    // old one is cleared by hand.
    s.g->_bonus = {};
    s.g->_coast.reset();
    s.g->_forecast_alpha = 1.0;

    // Half of the 240 px pull, 120 px to the left, makes a burn of 47.5 to the right.
    s.h.touch(kel::TouchPhase::PRESS, CENTRE);
    s.h.touch(kel::TouchPhase::DRAG, CENTRE + glm::vec2(-120, 0));
    s.step();
    // The same burn is put to the run directly, so the label's time can be checked against the
    // run's own forecast. The asserts pin the ending and the stars that the expected text spells
    // out.
    const kel::game::Forecast f = s.g->run.preview({47.5, 0.0}, SectorGame::PREVIEW_HORIZON);
    ASSERT_EQ(f.end, kel::game::Outcome::GOAL);
    ASSERT_EQ(f.stars, 2);
    EXPECT_EQ(s.text("Forecast"), kel::format("BURN 50%%    /    CAPTURE  /  2 STARS    /    %.1f s  /  +1 JEWEL", f.eta));
    EXPECT_EQ(s.label("Forecast")->color(), SectorArt::GREEN);
}

TEST(SectorHud, HeatPulseStarMeterAndFuelPips) {
    Screen s({}, 2);
    s.tap();
    auto& run = s.g->run;
    run.def.star3 = 20.0;
    run.def.star2 = 10.0;
    run.heat_max = 30.0;
    // Just above the three-star limit: one step leaves the heat over 20, and the next two take it
    // below.
    run.heat = 20.02;
    s.step();
    EXPECT_EQ(s.g->_meter_stars, 3);
    EXPECT_EQ(s.g->_meter_pop, 0.0);
    s.step(2);
    EXPECT_LT(run.heat, 20.0);
    EXPECT_EQ(s.g->_meter_stars, 2);
    EXPECT_NEAR(s.g->_meter_pop, 1.0, 0.05) << "the third star pops the moment the heat falls below 20";

    run.heat = 4.2;
    s.step();
    EXPECT_EQ(s.text("Clock"), "4.2");
    // The blink is a sine moved into the range 0 to 1. It is recomputed here from the screen's own
    // time, so this must be read after the step.
    EXPECT_NEAR(s.g->_heat_pulse, 0.5 + 0.5 * std::sin(s.g->_time * 8.0), 1e-9) << "below 5 the faster blink";
    run.heat = 7.0;
    s.step();
    EXPECT_NEAR(s.g->_heat_pulse, 0.5 + 0.5 * std::sin(s.g->_time * 5.0), 1e-9);
    run.heat = 12.0;
    s.step();
    EXPECT_EQ(s.g->_heat_pulse, 0.0);

    // A pod with 2 burns left pops the third slot; burning from 3 to 2 pops it too.
    run.fuel = 2;
    // This step lets the display take in 2 burns. Clearing the pops afterwards leaves the change
    // to 3 as the only thing that can start one.
    s.step();
    s.g->_pip_pop = {};
    run.fuel = 3;
    s.step();
    EXPECT_GT(s.g->_pip_pop[2], 0.9);
    EXPECT_EQ(s.g->_pip_pop[1], 0.0);
    s.seconds(0.6);
    EXPECT_EQ(s.g->_pip_pop[2], 0.0);
    run.fuel = 2;
    s.step();
    // Slots count from 0, so going from 3 burns to 2 pops index 2, the slot just emptied.
    EXPECT_GT(s.g->_pip_pop[2], 0.9);
}

TEST(SectorHud, BarkWaitsWhileAimingAndToastRises) {
    Screen s({}, 2);
    s.h.touch(kel::TouchPhase::PRESS, CENTRE);
    s.step();
    s.seconds(1.6);  // the level's bark comes 1.45 s after the load
    EXPECT_FALSE(s.shown("BarkPanel")) << "a bark that starts while aiming stays hidden";
    // The remark's full time is still left, so it does not run down while hidden.
    EXPECT_DOUBLE_EQ(s.g->_bark_t, SectorGame::BARK_TIME);
    s.h.touch(kel::TouchPhase::RELEASE, CENTRE);
    s.step();
    EXPECT_TRUE(s.shown("BarkPanel"));
    EXPECT_EQ(s.text("BarkSpeaker"), s.g->run.def.bark->speaker);
    EXPECT_EQ(s.text("BarkLine"), s.g->run.def.bark->line);
    // The two waits bracket the end of the remark: 2.8 s lands in the fade, 3.1 s after it.
    s.seconds(2.8);
    EXPECT_TRUE(s.shown("BarkPanel"));
    EXPECT_LT(s.h.find<kel::Control>("BarkPanel")->opacity(), 1.0f) << "it fades over its last 0.4 s";
    s.seconds(0.3);
    EXPECT_FALSE(s.shown("BarkPanel"));

    auto* toast = s.h.find<kel::Control>("Toast");
    // With no fuel left, releasing a 100 px pull is what brings up the toast.
    s.g->run.fuel = 0;
    s.tap();
    s.h.touch(kel::TouchPhase::PRESS, CENTRE);
    s.h.touch(kel::TouchPhase::DRAG, CENTRE + glm::vec2(100, 0));
    s.h.touch(kel::TouchPhase::RELEASE, CENTRE + glm::vec2(100, 0));
    s.step();
    EXPECT_TRUE(s.shown("Toast"));
    // Taken one step after the toast appears, hence the 1 px tolerance below. Up is negative, so
    // half of 30 px reads as -15.
    const float top0 = toast->offset(kel::Side::TOP);
    s.seconds(0.5);
    EXPECT_NEAR(toast->offset(kel::Side::TOP) - top0, -15.0f, 1.0f) << "it rises 30 px over its second";
    s.seconds(0.55);
    EXPECT_FALSE(s.shown("Toast"));
}

TEST(SectorHud, HintLinesLevelCardSectorLabelAndJewelCounter) {
    Screen s({}, 1);
    EXPECT_EQ(s.text("Hint"), "BLUE TURNS LEFT. GOLD TURNS RIGHT. SPEED STAYS THE SAME.");
    EXPECT_EQ(s.text("HintSub"), "DRAG TO PLAN  /  RELEASE TO BURN  /  TAP TO COAST");
    // The escaped bytes are a middle dot in UTF-8. A hex escape runs on through any hex digits
    // after it, so the space that follows must stay.
    EXPECT_EQ(s.text("IntroNumber"), "STAGE 1  \xC2\xB7  LEVEL 2");
    EXPECT_EQ(s.text("IntroName"), s.g->run.def.name);
    EXPECT_EQ(s.text("SectorLabel"), s.g->run.def.code + " \xC2\xB7 " + s.g->run.def.name);
    s.step();
    EXPECT_TRUE(s.shown("Intro"));
    const int jewels = int(s.g->run.def.lenses.size());
    ASSERT_GT(jewels, 0) << "level 1-2 teaches the jewels";
    {
        EXPECT_TRUE(s.shown("JewelLabel"));
        EXPECT_EQ(s.text("JewelLabel"), kel::format("JEWELS  0 / %d", jewels));
        s.tap();
        // One bit per jewel, all set: three jewels would give (1 << 3) - 1 = 7.
        s.g->run.gems = (1 << jewels) - 1;
        s.step();
        EXPECT_EQ(s.text("JewelLabel"), kel::format("JEWELS  %d / %d   BRING HOME", jewels, jewels));
    }
    EXPECT_FALSE(s.shown("Intro")) << "a press hides the level card";

    struct Card {
        int level;
        const char* number;
        bool pink;
    };
    // Levels count from 0 in tens: 12 is the third level of stage 2, and 9 is the last of stage 1.
    for (const Card& c : {Card{9, "STAGE 1  \xC2\xB7  FINALE", true}, Card{49, "FINAL LEVEL", true},
                          Card{12, "STAGE 2  \xC2\xB7  LEVEL 3", false}}) {
        s.open(c.level);
        EXPECT_EQ(s.text("IntroNumber"), c.number);
        EXPECT_EQ(s.label("IntroNumber")->color() == kel::Color(1.0f, 0.45f, 0.7f, 1.0f), c.pink) << c.level;
    }
    s.open(7);
    EXPECT_EQ(s.text("Hint"), s.g->run.def.hint.value_or(""));
    EXPECT_EQ(s.text("HintSub"), "OPTIONAL BADGE   /   BRING HOME A JEWEL");
    s.open(0);
    EXPECT_EQ(s.text("IntroNumber"), "TRAINING FLIGHT");
    EXPECT_EQ(s.text("IntroName"), "FIRST BURN");
    EXPECT_EQ(s.text("SectorLabel"), s.g->run.def.code + " \xC2\xB7 TRAINING FLIGHT");
    EXPECT_FALSE(s.shown("HeatBar"));
    EXPECT_FALSE(s.shown("StarMeter"));
}

TEST(SectorHud, TrainingPromptsFollowTheFlight) {
    Screen s;
    ASSERT_TRUE(s.g->_tutorial);
    s.step();
    EXPECT_EQ(s.text("TutLabel"), "PULL BACK ANYWHERE ON THE SCREEN TO AIM");
    s.h.touch(kel::TouchPhase::PRESS, CENTRE);
    // Dragging up burns down, away from the goal, which keeps the prompt at its aiming text.
    s.h.touch(kel::TouchPhase::DRAG, CENTRE + glm::vec2(0, -150));  // a burn straight down: no goal
    s.step();
    EXPECT_EQ(s.text("TutLabel"), "AIM THE DOTS INTO THE GREEN RING");
    EXPECT_FALSE(s.g->_ghost_on);
    const auto& route = *s.g->run.def.route;
    // The level's own route gives a burn that reaches the goal, and the kit turns it into the
    // finger position that asks for it. Level 0 must therefore carry a route.
    s.h.touch(kel::TouchPhase::DRAG, Screen::drag_end_for(CENTRE, SectorRun::route_dv(route)));
    s.step();
    EXPECT_EQ(s.text("TutLabel"), "PERFECT! NOW LET GO TO BURN");
    // The good aim is given up for the bad one before release, so that this flight misses.
    s.h.touch(kel::TouchPhase::DRAG, CENTRE + glm::vec2(0, -150));
    s.h.touch(kel::TouchPhase::RELEASE, CENTRE + glm::vec2(0, -150));
    s.step(2);
    EXPECT_EQ(s.text("TutLabel"), "WATCH YOUR PATH. GRAVITY DOES THE REST.");
    // A huge speed makes the flight fail quickly, so the rewind begins within the 2 s allowed.
    s.g->run.vel = glm::dvec2(0.0, 3000.0);
    ASSERT_TRUE(s.until([&] { return s.g->_rewinding; }, 2.0));
    // Long enough for the rewind to end and the prompt for the next attempt to come up.
    s.seconds(1.3);
    EXPECT_EQ(s.g->_tut_step, 3);
    EXPECT_EQ(s.text("TutLabel"), "NEARLY! AIM SO THE DOTS END IN THE GREEN RING");
    EXPECT_TRUE(s.g->_ghost_on) << "the guide shows from the first attempt on training flights";
    s.g->_pause();
    s.step(2);
    EXPECT_FALSE(s.g->_ghost_on) << "nor over the pause card";
}
