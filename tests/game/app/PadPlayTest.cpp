// The game played with a gamepad (SDL's virtual joystick, headless) and with the keyboard
// alone: from the main menu into a level and through it, the same burns as a pull, focus
// that always comes back the way it went, and pads plugged in and out mid-level.
#include "engine/ui/Button.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Label.h"
#include "game/menus/LevelSelect.h"
#include "game/menus/MainMenu.h"
#include "game/sector/SectorGame.h"
#include "game/services/ControlBindings.h"
#include "game/services/Services.h"
#include "support/VirtualPad.h"
#include "support/game/GameHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using namespace kel;
using namespace kel::game;
using kel::test::GameHarness;
using kel::test::VirtualPad;

std::string focused(GameHarness& h) {
    Control* f = Gui::of(&h.tree())->focused();
    return f && Gui::of(&h.tree())->focus_visible() ? f->name() : "-";
}

SectorGame* play_screen(GameHarness& h) { return dynamic_cast<SectorGame*>(h.tree().current_screen()); }

template <class F>
bool until(GameHarness& h, F done, double limit) {
    for (double t = 0.0; t < limit && !done(); t += 1.0 / 60.0) h.step();
    return done();
}

// The stick deflection that asks for burn `dv`: the deadzone's edge gives the smallest
// burn and full deflection a full one.
glm::vec2 stick_for(glm::dvec2 dv) {
    const double power = glm::length(dv) / SectorRun::DV_MAX;
    const double length = power * SectorGame::DRAG_FULL;
    const double dz = Gamepad::STICK_DEADZONE;
    const double d = dz + (length - SectorGame::TAP_MAX) / (SectorGame::DRAG_FULL - SectorGame::TAP_MAX) * (1.0 - dz);
    const glm::dvec2 dir = dv / glm::length(dv);
    return glm::vec2(float(dir.x * d), float(dir.y * d));
}

// The burn of the last "burn dv=(x, y) ..." line.
glm::dvec2 logged_burn(GameHarness& h) {
    glm::dvec2 dv(0.0);
    for (const auto& line : h.log().lines()) {
        const auto at = line.text.find("burn dv=(");
        if (at != std::string::npos) std::sscanf(line.text.c_str() + at, "burn dv=(%lf, %lf)", &dv.x, &dv.y);
    }
    return dv;
}

} // namespace

TEST(PadPlay, APadGoesFromTheMenuIntoLevelOneAndWinsItAlongItsRoute) {
    GameHarness h;
    ASSERT_TRUE(h.ok()) << h.error();
    ASSERT_TRUE(h.start(MainMenu::PATH));
    VirtualPad pad(h, PadKind::XBOX);
    ASSERT_TRUE(pad.ok());
    h.step_seconds(2.0);

    // The first press only shows the focus, on the start button.
    pad.tap(PadButton::A);
    EXPECT_EQ(focused(h), "StartButton");
    EXPECT_EQ(h.tree().current_screen_path(), MainMenu::PATH);
    pad.tap(PadButton::DPAD_DOWN);
    for (int i = 0; i < 4 && focused(h) != "LevelsButton"; ++i) pad.tap(PadButton::DPAD_LEFT);
    ASSERT_EQ(focused(h), "LevelsButton");
    pad.tap(PadButton::A);
    h.step(2);
    ASSERT_EQ(h.tree().current_screen_path(), LevelSelect::PATH);

    // The level select starts on the level to play next: 1-1 on a fresh save.
    h.step_seconds(0.5);
    pad.tap(PadButton::A);
    EXPECT_EQ(focused(h), "Tile0");
    pad.tap(PadButton::A);
    h.step(2);
    SectorGame* g = play_screen(h);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->sector_index, 0);
    ASSERT_TRUE(g->run.def.route);

    // Aim along the route with the left stick: the planned burn is the route's.
    const glm::dvec2 route = SectorRun::route_dv(*g->run.def.route);
    h.step_seconds(0.5);
    pad.stick(false, stick_for(route));
    h.step(3);
    ASSERT_TRUE(g->_aiming);
    EXPECT_EQ(g->_aim_by, SectorGame::AimBy::STICK);
    EXPECT_NEAR(g->_aim_dv().x, route.x, 0.05);
    EXPECT_NEAR(g->_aim_dv().y, route.y, 0.05);
    EXPECT_EQ(h.find<Label>("TutLabel")->text(), "PERFECT! NOW PRESS [A] TO BURN");
    pad.tap(PadButton::A);
    pad.stick(false, {0.0f, 0.0f});
    EXPECT_FALSE(g->_aiming);
    EXPECT_EQ(g->run.status, SectorRun::Status::RUNNING);
    EXPECT_NEAR(logged_burn(h).x, route.x, 0.05);

    ASSERT_TRUE(until(h, [&] { return g->_win_shown; }, 40.0)) << "the flight along the route wins";
    EXPECT_GE(g->_win_stars, 1);
    // The results panel is driven the same way: the first A shows NEXT LEVEL, the second takes it.
    pad.tap(PadButton::A);
    EXPECT_EQ(focused(h), "NextBtn");
    pad.tap(PadButton::A);
    EXPECT_EQ(g->sector_index, 1);
}

TEST(PadPlay, ArrowKeysAimTheSameBurnAsTheEquivalentPullWithinItsLimits) {
    glm::vec2 pull(0.0f);
    glm::dvec2 by_keys(0.0);
    {
        GameHarness h({"--sector=3"});
        ASSERT_TRUE(h.start(SectorGame::PATH));
        SectorGame* g = play_screen(h);
        h.step_seconds(0.5);
        h.key("Right", true);
        h.step(20);
        h.key("Right", false);
        h.key("Up", true);
        h.step(25);
        h.key("Up", false);
        h.step();
        ASSERT_TRUE(g->_aiming);
        EXPECT_EQ(g->_aim_by, SectorGame::AimBy::KEYS);
        pull = g->_drag_start - g->_drag_now;
        ASSERT_TRUE(g->_preview);
        const double eta = g->_preview->eta;
        h.tap_key("Space");
        by_keys = logged_burn(h);
        EXPECT_GT(glm::length(by_keys), 0.0);
        // The forecast was the pull's: a drag of that pull forecasts the same flight.
        GameHarness d({"--sector=3"});
        ASSERT_TRUE(d.start(SectorGame::PATH));
        SectorGame* dg = play_screen(d);
        d.step_seconds(0.5);
        const glm::vec2 c(640.0f, 360.0f);
        d.touch(TouchPhase::PRESS, c);
        d.step();
        d.touch(TouchPhase::DRAG, c - pull);
        d.step();
        ASSERT_TRUE(dg->_preview);
        EXPECT_DOUBLE_EQ(dg->_preview->eta, eta);
        d.touch(TouchPhase::RELEASE, c - pull);
        d.step();
        EXPECT_EQ(logged_burn(d), by_keys);
    }
    // Holding up or down for long reaches a full burn and the smallest one, as 240 px and 24 px do.
    for (auto [key, burn] : {std::pair{"Up", SectorRun::DV_MAX}, std::pair{"Down", 0.1 * SectorRun::DV_MAX}}) {
        SCOPED_TRACE(key);
        GameHarness h({"--sector=3"});
        ASSERT_TRUE(h.start(SectorGame::PATH));
        SectorGame* g = play_screen(h);
        h.step_seconds(0.5);
        h.key(key, true);
        h.step_seconds(3.0);
        EXPECT_NEAR(glm::length(g->_aim_dv()), burn, 1e-3);
        EXPECT_EQ(h.find<Label>("Forecast")->text().substr(0, 9), burn == SectorRun::DV_MAX ? "BURN 100%" : "BURN 10% ");
        h.key(key, false);
        h.tap_key("Escape");  // drops the aim; nothing burns
        h.step();
        EXPECT_FALSE(g->_aiming);
        EXPECT_FALSE(g->_paused);
        EXPECT_EQ(g->run.status, SectorRun::Status::READY);
    }
}

TEST(PadPlay, UpThenDownComesBackToTheSameMenuButton) {
    GameHarness h;
    ASSERT_TRUE(h.start(MainMenu::PATH));
    h.step_seconds(2.0);
    h.tap_key("Tab");
    h.step();
    ASSERT_EQ(focused(h), "StartButton");
    for (const char* name : {"StartButton", "LevelsButton", "HighScoresButton", "HowToPlayButton", "CreditsButton",
                             "QuitButton", "ResetButton"}) {
        SCOPED_TRACE(name);
        int moved = 0;
        for (auto [there, back] : {std::pair{"Up", "Down"}, std::pair{"Down", "Up"}}) {
            h.find<Button>(name)->grab_focus();
            h.tap_key(there);
            h.step();
            if (focused(h) == name) continue;  // nothing that way
            ++moved;
            h.tap_key(back);
            h.step();
            EXPECT_EQ(focused(h), name) << there << " then " << back;
        }
        EXPECT_GE(moved, 1);
    }
}

TEST(PadPlay, APadPluggedInMidFlightPausesNothingAndTurnsThePromptsToIt) {
    GameHarness h({"--sector=2"});
    ASSERT_TRUE(h.start(SectorGame::PATH));
    SectorGame* g = play_screen(h);
    h.step_seconds(0.3);
    EXPECT_EQ(h.find<Label>("HintSub")->text(), "DRAG TO PLAN  /  RELEASE TO BURN  /  TAP TO COAST");
    h.tap_key("Space");  // coast: the flight starts without a burn
    ASSERT_EQ(g->run.status, SectorRun::Status::RUNNING);

    VirtualPad pad(h, PadKind::PLAYSTATION);
    h.step(2);
    EXPECT_FALSE(g->_paused);
    EXPECT_EQ(g->run.status, SectorRun::Status::RUNNING);
    EXPECT_EQ(h.find<Label>("HintSub")->text(),
              "[L-STICK] AIM  /  [\xe2\x9c\x95] BURN OR COAST  /  [\xe2\x97\x8b] DROP THE AIM");

    // Pulling out the pad in use holds the flight, as losing the window's focus does.
    pad.tap(PadButton::X);
    pad.unplug();
    h.step(2);
    EXPECT_TRUE(g->_paused);
    EXPECT_EQ(h.find<Label>("HintSub")->text().rfind("[", 0), 0u) << "the keyboard's keys now";
}

// The campaign flown from the keyboard on rebound keys: the aim turns on J and L, the power
// steps on I, the burn fires on K, and the hint names those keys; the old ones do nothing.
TEST(PadPlay, TheCampaignFliesOnReboundKeys) {
    GameHarness h({"--sector=3"});
    for (auto [action, key] : {std::pair{"aim_turn_right", "L"}, {"aim_turn_left", "J"}, {"aim_more", "I"}, {"burn", "K"}}) {
        Input::Binding b;
        b.key = key;
        ASSERT_TRUE(ControlBindings::rebind(action, b).ok) << action;
    }
    ASSERT_TRUE(h.start(SectorGame::PATH));
    SectorGame* g = play_screen(h);
    h.step_seconds(0.5);
    EXPECT_EQ(SectorGame::controls_text(InputDevice::KEYBOARD, PadKind::GENERIC),
              "[J][L] AIM  /  [I][\xe2\x86\x93] POWER  /  [K] BURN OR COAST");
    h.key("Space", true);
    h.step(3);
    h.key("Space", false);
    h.step();
    EXPECT_EQ(g->run.status, SectorRun::Status::READY) << "Space no longer burns";
    h.key("L", true);
    h.step(20);
    h.key("L", false);
    h.key("I", true);
    h.step(25);
    h.key("I", false);
    h.step();
    ASSERT_TRUE(g->_aiming);
    EXPECT_EQ(g->_aim_by, SectorGame::AimBy::KEYS);
    h.tap_key("K");
    h.step();
    EXPECT_EQ(g->run.burns, 1);
    EXPECT_EQ(g->run.status, SectorRun::Status::RUNNING);
}
