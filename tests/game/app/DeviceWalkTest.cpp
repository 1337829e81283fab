// Every screen walked with one device alone, after several of its actions were rebound: the
// keyboard only, then a pad only (SDL's virtual joystick). The main menu, the settings
// panel's three pages, the high-score board, the credits, the level select, the hangar, the
// intro film, a campaign level (paused, flown on the rebound aim and burn, failed and
// rewound, won), its results card and the next level, a stage's last level and the story
// chapter after it (advanced, then skipped) into the next stage, the overworld slice with its
// pause menu and settings, the Astrolabe on its rebound key with power on the rebound move
// key and both its buttons taken by focus, the death card and its rewind, the charge, the
// burn, the escape card, the finale's ending card and the way out to the main menu. Each
// screen must be reached and left by that device's controls: focus moves by focus-next
// (Tab, the pad's Back) and is taken by Enter or A. Failures, wins, the cores carried, the
// runner at the pad and the freeze's length are staged; everything else is the device's input.
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Gui.h"
#include "game/app/Game.h"
#include "game/menus/Hangar.h"
#include "game/menus/HighScores.h"
#include "game/menus/LevelSelect.h"
#include "game/menus/MainMenu.h"
#include "game/menus/SettingsPanel.h"
#include "engine/scene3d/Node3D.h"
#include "game/flight/SectorDefs.h"
#include "game/overworld/finale/ChoiceSystem.h"
#include "game/overworld/finale/FinaleSequence.h"
#include "game/overworld/interface/DeathOverlay.h"
#include "game/overworld/interface/PauseMenu.h"
#include "game/overworld/loop/CoreLoopManager.h"
#include "game/overworld/loop/MainGameController.h"
#include "game/overworld/planner/AstrolabeUI.h"
#include "game/sector/SectorGame.h"
#include "game/story/StoryBridge.h"
#include "game/services/ControlBindings.h"
#include "game/services/ScreenHandover.h"
#include "game/services/InputMode.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "support/VirtualPad.h"
#include "support/game/GameHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace kel;
using namespace kel::game;
using kel::test::GameHarness;
using kel::test::VirtualPad;

// One device's controls: the menus' own and the rebound actions'.
struct Walker {
    GameHarness& h;
    VirtualPad* pad;  // null: the keyboard

    Gui& gui() { return *Gui::of(&h.tree()); }
    std::string focused() {
        Control* f = gui().focused();
        return f && gui().focus_visible() ? f->name() : "-";
    }
    std::string screen() { return h.tree().current_screen_path(); }
    void press_key_or(const char* key, PadButton button) {
        if (pad) pad->tap(button);
        else {
            h.tap_key(key);
            h.step(1);
        }
    }
    void accept() { press_key_or("Return", PadButton::A); }
    void back() { press_key_or("Escape", PadButton::B); }
    void pause() { press_key_or("Escape", PadButton::START); }
    void next() { press_key_or("Tab", PadButton::BACK); }
    /// Moves the focus onto `name` with focus-next; false when it never comes.
    bool reach(const std::string& name) {
        for (int i = 0; i < 60; ++i) {
            if (focused() == name) return true;
            next();
        }
        return focused() == name;
    }
    /// Reaches and takes a button.
    bool take(const std::string& name) {
        if (!reach(name)) return false;
        accept();
        h.step(2);
        return true;
    }
    /// Presses and lets go of the control an action is bound to first on this device.
    void action(const std::string& a, int hold_frames = 1) {
        const auto b = ControlBindings::primary(a, pad ? ControlBindings::Device::PAD : ControlBindings::Device::KEYS);
        ASSERT_TRUE(b.has_value()) << a;
        if (!b->key.empty()) {
            h.key(b->key, true);
            h.step(hold_frames);
            h.key(b->key, false);
        } else if (b->pad_button != PadButton::NONE) {
            pad->set(b->pad_button, true);
            h.step(hold_frames);
            pad->set(b->pad_button, false);
        } else if (b->axis != PadAxis::NONE) {
            pad->set(b->axis, float(b->direction));
            h.step(hold_frames);
            pad->set(b->axis, 0.0f);
        }
        h.step(1);
    }
};

template <class F>
bool until(GameHarness& h, F done, double limit) {
    for (double t = 0.0; t < limit && !done(); t += 1.0 / 60.0) h.step();
    return done();
}

void rebind(const char* action, Input::Binding b) { ASSERT_TRUE(ControlBindings::rebind(action, b).ok) << action; }

Input::Binding key(const char* k) {
    Input::Binding b;
    b.key = k;
    return b;
}

Input::Binding button(PadButton p) {
    Input::Binding b;
    b.pad_button = p;
    return b;
}

// The whole walk; a screen that cannot be reached or left fails where it stands.
void walk(GameHarness& h, Walker& w) {
    ASSERT_TRUE(h.start(MainMenu::PATH));
    h.step_seconds(1.5);

    // The settings panel, its three pages and back.
    ASSERT_TRUE(w.take("SettingsButton")) << "main menu: SETTINGS";
    auto* panel = h.find<SettingsPanel>("SettingsPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->is_open());
    for (const char* tab : {"ControlsTab", "AccessTab", "GeneralTab"}) EXPECT_TRUE(w.take(tab)) << tab;
    ASSERT_TRUE(w.take("SettingsBackButton"));
    EXPECT_FALSE(panel->is_open()) << "settings panel left";

    // The high-score board and the credits: in, and out by the back control.
    ASSERT_TRUE(w.take("HighScoresButton"));
    EXPECT_NE(h.find(HighScores::NAME), nullptr) << "high scores shown";
    w.back();
    h.step(30);
    EXPECT_EQ(h.find(HighScores::NAME), nullptr) << "high scores left";
    ASSERT_TRUE(w.take("CreditsButton"));
    auto* menu = dynamic_cast<MainMenu*>(h.tree().current_screen());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->credits_open()) << "credits shown";
    w.back();
    h.step(30);
    EXPECT_FALSE(menu->credits_open()) << "credits left";

    // The level select, the hangar and back.
    ASSERT_TRUE(w.take("LevelsButton"));
    ASSERT_TRUE(until(h, [&] { return w.screen() == LevelSelect::PATH; }, 2.0)) << "level select reached";
    h.step_seconds(0.5);
    ASSERT_TRUE(w.take("HangarButton"));
    ASSERT_TRUE(until(h, [&] { return w.screen() == Hangar::PATH; }, 2.0)) << "hangar reached";
    h.step_seconds(0.5);
    w.back();
    ASSERT_TRUE(until(h, [&] { return w.screen() == LevelSelect::PATH; }, 2.0)) << "hangar left";
    h.step_seconds(0.5);
    // The first stage's story is the intro film, skipped by the back control to the menu.
    ASSERT_TRUE(w.take("StoryButton"));
    ASSERT_TRUE(until(h, [&] { return w.screen() == LevelSelect::INTRO_PATH; }, 2.0)) << "intro film reached";
    h.step_seconds(1.0);
    w.back();
    ASSERT_TRUE(until(h, [&] { return w.screen() == MainMenu::PATH; }, 4.0)) << "intro film left";
    h.step_seconds(1.0);
    ASSERT_TRUE(w.take("LevelsButton"));
    ASSERT_TRUE(until(h, [&] { return w.screen() == LevelSelect::PATH; }, 2.0));
    h.step_seconds(0.5);

    // A campaign level: paused and resumed, flown on the rebound burn, failed, won.
    ASSERT_TRUE(w.take("Tile0"));
    ASSERT_TRUE(until(h, [&] { return w.screen() == SectorGame::PATH; }, 2.0)) << "level reached";
    auto* g = dynamic_cast<SectorGame*>(h.tree().current_screen());
    ASSERT_NE(g, nullptr);
    h.step_seconds(0.5);
    w.pause();
    EXPECT_TRUE(g->_paused) << "the level pauses";
    ASSERT_TRUE(w.take("ResumeBtn"));
    EXPECT_FALSE(g->_paused) << "and resumes";
    w.action("aim_turn_right", 10);
    w.action("aim_more", 20);
    EXPECT_TRUE(g->_aiming) << "the rebound aim keys aim";
    w.action("burn");
    EXPECT_EQ(g->run.burns, 1) << "the rebound burn burns";
    // Staged: the planet far out in the void, and the rewind that follows.
    g->run.pos = glm::dvec2(-20000.0, -20000.0);
    ASSERT_TRUE(until(h, [&] { return g->_rewinding; }, 2.0)) << "a failure rewinds";
    ASSERT_TRUE(until(h, [&] { return g->run.status == SectorRun::Status::READY && !g->_rewinding; }, 4.0));
    // Staged: the planet inside the goal's warm zone; the results card then by the device.
    w.action("aim_more", 20);
    w.action("burn");
    EXPECT_EQ(g->run.status, SectorRun::Status::RUNNING) << "flown again after the rewind";
    const auto* star = g->run.def.goal_star();
    ASSERT_NE(star, nullptr);
    g->run.pos = star->pos + glm::dvec2(star->zone - 2.0, 0.0);
    g->run.vel = glm::dvec2(0.0, -20.0);
    ASSERT_TRUE(until(h, [&] { return g->_win_shown; }, 8.0)) << "results card reached";
    h.step_seconds(2.0);
    ASSERT_TRUE(w.take("NextBtn")) << "results card: NEXT LEVEL";
    EXPECT_EQ(g->sector_index, 1) << "results card left for the next level";
    h.step_seconds(0.5);

    // Staged: the stage's last level, won; its NEXT LEVEL plays the story chapter between the
    // stages, whose lines the accept control advances and the back control skips.
    g->_load_sector(SectorDefs::PER_STAGE - 1);
    h.step_seconds(0.5);
    w.action("aim_more", 20);
    w.action("burn");
    ASSERT_EQ(g->run.status, SectorRun::Status::RUNNING) << "the stage's last level flown";
    const auto* last_star = g->run.def.goal_star();
    ASSERT_NE(last_star, nullptr);
    g->run.pos = last_star->pos + glm::dvec2(last_star->zone - 2.0, 0.0);
    g->run.vel = glm::dvec2(0.0, -20.0);
    ASSERT_TRUE(until(h, [&] { return g->_win_shown; }, 8.0)) << "the stage's last results card";
    h.step_seconds(2.0);
    ASSERT_TRUE(w.take("NextBtn"));
    ASSERT_TRUE(until(h, [&] { return w.screen() == StoryHandover::PATH; }, 3.0)) << "story chapter reached";
    auto* chapter = dynamic_cast<StoryBridge*>(h.tree().current_screen());
    ASSERT_NE(chapter, nullptr);
    ASSERT_TRUE(until(h, [&] { return chapter->_line_i >= 0; }, 6.0)) << "the chapter's first line";
    const int first_line = chapter->_line_i;
    w.accept();  // the line typed out at once
    w.accept();  // the next line
    h.step(2);
    EXPECT_GT(chapter->_line_i, first_line) << "the accept control advances the chapter";
    w.back();
    ASSERT_TRUE(until(h, [&] { return w.screen() == SectorGame::PATH; }, 3.0)) << "story chapter skipped";
    g = dynamic_cast<SectorGame*>(h.tree().current_screen());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->sector_index, SectorDefs::PER_STAGE) << "the next stage's first level";
    h.step_seconds(0.5);
    w.pause();
    ASSERT_TRUE(w.take("LevelsPauseBtn"));
    ASSERT_TRUE(until(h, [&] { return w.screen() == LevelSelect::PATH; }, 2.0)) << "level left for the level select";
    h.step_seconds(0.5);
    ASSERT_TRUE(w.take("BackButton"));
    ASSERT_TRUE(until(h, [&] { return w.screen() == MainMenu::PATH; }, 2.0)) << "level select left";
    h.step_seconds(1.0);

    // The overworld slice: pause menu, settings from it, the Astrolabe, the death card.
    ASSERT_TRUE(w.take("OverworldButton"));
    ASSERT_TRUE(until(h, [&] { return w.screen() == OVERWORLD_SCREEN; }, 3.0)) << "slice reached";
    h.step_seconds(1.0);
    InputMode& mode = Services::get()->input_mode();
    w.pause();
    ASSERT_EQ(mode.mode(), Mode::PAUSE) << "the slice pauses";
    ASSERT_TRUE(w.take("PauseSettingsButton"));
    auto* slice_panel = h.find<SettingsPanel>("SettingsPanel");
    ASSERT_NE(slice_panel, nullptr);
    EXPECT_TRUE(slice_panel->is_open());
    EXPECT_TRUE(w.take("ControlsTab"));
    ASSERT_TRUE(w.take("SettingsBackButton"));
    EXPECT_FALSE(slice_panel->is_open());
    ASSERT_TRUE(w.take("PauseResumeButton"));
    EXPECT_EQ(mode.mode(), Mode::OVERWORLD) << "pause menu left";

    auto* planner = Services::get()->bus().ref_as<AstrolabeUI>("astrolabe");
    ASSERT_NE(planner, nullptr);
    w.action("astrolabe_toggle");
    ASSERT_TRUE(planner->open) << "the rebound key opens the Astrolabe";
    const auto raise_power = [&] {
        const double power = planner->preview_power;
        if (!w.pad) {
            w.action("move_forward");
            EXPECT_GT(planner->preview_power, power) << "the rebound move key raises the power";
        } else {
            w.pad->tap(PadButton::DPAD_UP);
            EXPECT_GT(planner->preview_power, power) << "the d-pad raises the power";
        }
    };
    raise_power();
    // Its buttons are reached by focus-next (the ring shows) and taken like any other.
    ASSERT_TRUE(w.reach("CancelButton")) << "the Astrolabe's CANCEL reached";
    w.accept();
    EXPECT_FALSE(planner->open) << "Astrolabe left by its CANCEL button";
    EXPECT_EQ(mode.mode(), Mode::OVERWORLD);

    Services::get()->bus().runner_fell.emit();  // staged: off the world
    h.step(2);
    auto* death = h.find<DeathOverlay>("DeathOverlay");
    ASSERT_NE(death, nullptr);
    ASSERT_TRUE(death->rewind_button() && death->rewind_button()->is_visible_in_tree()) << "death card reached";
    ASSERT_TRUE(w.take("RewindButton"));
    EXPECT_TRUE(until(h, [&] { return mode.mode() == Mode::OVERWORLD; }, 3.0)) << "death card left by its rewind";

    // Staged: three cores carried and the runner at the pad; the charge on the device.
    PlanetaryStateBus& bus = Services::get()->bus();
    auto* loop = h.find<CoreLoopManager>("CoreLoopManager");
    ASSERT_NE(loop, nullptr);
    ASSERT_TRUE(until(h, [&] { return loop->state == CoreLoopManager::S::THAW; }, 3.0));
    bus.set_cores_carried(3);
    h.step(2);
    ASSERT_EQ(loop->state, CoreLoopManager::S::CHARGING);
    Node3D* runner = Node3D::as_3d(h.find("CoreRunner"));
    ASSERT_NE(runner, nullptr);
    runner->set_global_position(MainGameController::THRUSTER_ORIGIN + glm::vec3(0.0f, 1.0f, 6.2f));
    h.step(2);
    w.action("interact", 200);
    ASSERT_EQ(loop->state, CoreLoopManager::S::BURN_READY) << "charged on the device's interact";

    // The Astrolabe again: no ring left over from before, so Enter or A still executes until
    // focus-next shows one; its EXECUTE BURN taken by focus, then left by the back control
    // with the ring still on a button.
    w.action("astrolabe_toggle");
    ASSERT_TRUE(planner->open);
    EXPECT_NE(w.focused(), "ExecuteButton") << "the map opens with no button ringed";
    EXPECT_NE(w.focused(), "CancelButton") << "the map opens with no button ringed";
    raise_power();
    // The device alone turns the aim: the move-right key, or the left stick.
    const glm::dvec2 aim = planner->preview_dir;
    if (!w.pad) {
        w.action("move_right");
    } else {
        w.pad->set(PadAxis::LEFT_X, 1.0f);
        h.step(2);
        w.pad->set(PadAxis::LEFT_X, 0.0f);
        h.step(1);
    }
    EXPECT_GT(glm::length(planner->preview_dir - aim), 0.05) << "the device turns the aim";
    ASSERT_TRUE(w.reach("ExecuteButton")) << "the Astrolabe's EXECUTE BURN reached";
    w.accept();
    EXPECT_EQ(loop->state, CoreLoopManager::S::BURN) << "the burn executed by its button";
    EXPECT_TRUE(planner->open);
    EXPECT_EQ(w.focused(), "ExecuteButton");
    w.back();
    EXPECT_FALSE(planner->open) << "Astrolabe left by the back control with a button ringed";

    // Staged: the freeze nearly survived; the slice completes and its last act follows.
    ASSERT_TRUE(until(h, [&] { return loop->state == CoreLoopManager::S::FREEZE; }, 6.0)) << "the freeze";
    loop->freeze_timer = CoreLoopManager::TUNE.freeze_duration - 0.5;
    bus.set_thermal_momentum(100.0f);
    ASSERT_TRUE(until(h, [&] { return loop->state == CoreLoopManager::S::COMPLETE; }, 2.0)) << "slice complete";
    auto* card = h.find<ChoiceSystem>(ChoiceSystem::NAME);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(until(h, [&] { return card->active_choice() == "leviathan_escape"; }, 40.0)) << "escape card reached";
    EXPECT_EQ(w.focused(), "OptionA") << "the escape card rings its first option";
    ASSERT_TRUE(w.take("OptionB")) << "the escape card's air-brake taken";
    auto* finale = h.find<FinaleSequence>(FinaleSequence::NAME);
    ASSERT_NE(finale, nullptr);
    ASSERT_TRUE(until(h, [&] { return !h.tree().is_paused() && !card->is_showing(); }, 5.0)) << "escape card left";
    EXPECT_TRUE(finale->active) << "the finale runs";
    EXPECT_EQ(finale->stage, FinaleSequence::Stage::CONTINENTAL_BRAKE) << "the air-brake's escape";
    auto* ending = dynamic_cast<Control*>(h.find("EndingCard"));
    ASSERT_NE(ending, nullptr);
    ASSERT_TRUE(until(h, [&] { return ending->is_visible_in_tree(); }, 180.0)) << "the finale's ending card reached";
    if (!w.pad) {
        // The ending card gives way to the main menu by itself once the radio has spoken.
        EXPECT_TRUE(until(h, [&] { return w.screen() == MainMenu::PATH; }, FinaleSequence::MENU_DELAY +
                                                                              FinaleSequence::RADIO_WAIT_MAX + 2.0))
            << "the ending leads out to the main menu";
    } else {
        // A player need not wait for it: the pause menu's QUIT leaves from the ending too.
        w.pause();
        ASSERT_EQ(mode.mode(), Mode::PAUSE) << "the ending pauses";
        ASSERT_TRUE(w.take("PauseQuitButton"));
        EXPECT_TRUE(until(h, [&] { return w.screen() == MainMenu::PATH; }, 3.0)) << "slice left for the main menu";
    }
    h.step_seconds(1.0);
    EXPECT_EQ(w.screen(), MainMenu::PATH);
    EXPECT_TRUE(w.reach("OverworldButton")) << "the main menu takes the device again";
}

} // namespace

TEST(DeviceWalk, TheKeyboardAloneWalksEveryScreenWithReboundKeys) {
    GameHarness h;
    ASSERT_TRUE(h.ok()) << h.error();
    rebind("burn", key("K"));
    rebind("aim_turn_right", key("L"));
    rebind("aim_more", key("I"));
    rebind("astrolabe_toggle", key("O"));
    rebind("move_forward", key("U"));
    rebind("jump", key("H"));
    Walker w{h, nullptr};
    walk(h, w);
}

TEST(DeviceWalk, APadAloneWalksEveryScreenWithReboundButtons) {
    GameHarness h;
    ASSERT_TRUE(h.ok()) << h.error();
    VirtualPad pad(h, PadKind::XBOX);
    ASSERT_TRUE(pad.ok());
    rebind("burn", button(PadButton::Y));
    rebind("aim_turn_right", button(PadButton::RIGHT_SHOULDER));
    rebind("aim_more", button(PadButton::LEFT_SHOULDER));
    rebind("astrolabe_toggle", button(PadButton::RIGHT_STICK));
    rebind("jump", button(PadButton::X));  // swaps with interact
    Walker w{h, &pad};
    walk(h, w);
}
