// The overworld's world builder: what it builds and in which order, world_ready one frame
// after the build, the hand-over of input, the pause menu with the settings panel, the
// Astrolabe and cancel keys, the self-check and autopilot attachment, and the way out.
#include "engine/core/SceneTree.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/App.h"
#include "engine/scene3d/Node3D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Gui.h"
#include "game/app/Game.h"
#include "game/menus/MainMenu.h"
#include "game/menus/SettingsPanel.h"
#include "game/overworld/finale/ChoiceSystem.h"
#include "game/overworld/interface/PauseMenu.h"
#include "game/overworld/loop/CoreLoopManager.h"
#include "game/overworld/loop/MainGameController.h"
#include "game/overworld/planner/AstrolabeUI.h"
#include "game/overworld/world/TerrainGenerator.h"
#include "game/services/InputMode.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "support/game/GameHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using kel::Input;
using kel::InputEvent;
using kel::InputType;
using kel::PadButton;
using kel::Node;
using kel::game::MainGameController;
using kel::game::Mode;
using kel::game::PauseMenu;
using kel::game::SettingsPanel;

namespace {

// Sees what the screen leaves unhandled: services sit before the screen in the tree,
// so they are offered an event after it.
struct LeftOver : Node {
    // Actions no one before the probe took, oldest first; tests that read it twice clear it in
    // between.
    std::vector<std::string> actions;
    // ALWAYS keeps the probe listening while the tree is paused. With the default mode, a press
    // let through on the pause menu could go unseen, and an empty list would prove nothing.
    LeftOver() : Node("LeftOverProbe") { set_process_mode(kel::ProcessMode::ALWAYS); }
    void unhandled_input(InputEvent& e) override {
        // Presses are recorded and releases are not, so one tapped key gives one entry and tests
        // can compare the whole list.
        for (const char* a : {"astrolabe_toggle", kel::ACTION_CANCEL})
            if (e.is_action_pressed(a)) actions.emplace_back(a);
    }
};

// Counts its own frames: a pausable part of the world.
struct Ticker : Node {
    int frames = 0;
    // The process mode is left at its default, so the pause stops this node. That is what makes an
    // unchanged count mean a stopped world.
    Ticker() : Node("Ticker") {}
    void process(double) override { ++frames; }
};

// Shared set-up for these tests: a headless game with the probe in place but the overworld not yet
// entered. Building and entering are separate so that a test can first spoil bus values or install
// driver factories; mgc stays null until enter().
struct Slice {
    kel::test::GameHarness h;
    MainGameController* mgc = nullptr;
    // Not owned: the tree holds the probe, so the pointer is good as long as the harness is.
    LeftOver* left = nullptr;

    explicit Slice(std::vector<std::string> args = {}) : h(std::move(args)) {
        EXPECT_TRUE(h.ok()) << h.error();
        // Added before the screen starts, so that the probe sits ahead of it in the tree and is
        // offered what the screen leaves over.
        left = static_cast<LeftOver*>(h.tree().add_service(std::make_unique<LeftOver>()));
    }
    // The factories are static and outlive the test. The ones set by the driver test capture its
    // locals by reference, so leaving them set would let the next test call into dead stack
    // variables.
    ~Slice() {
        MainGameController::self_check_factory = nullptr;
        MainGameController::autopilot_factory = nullptr;
    }
    // Starts the screen without stepping a frame afterwards. On return the world is built but the
    // mode is still BOOT; a test that needs gameplay input must step at least once more.
    void enter() {
        ASSERT_TRUE(h.start(kel::game::OVERWORLD_SCREEN));
        mgc = h.find<MainGameController>(MainGameController::NAME);
        ASSERT_NE(mgc, nullptr);
    }
    kel::game::InputMode& input_mode() { return kel::game::Services::get()->input_mode(); }
    Mode mode() { return input_mode().mode(); }
    PauseMenu* pause_menu() { return h.find<PauseMenu>(PauseMenu::NAME); }
    SettingsPanel* settings() { return h.find<SettingsPanel>(SettingsPanel::NAME); }
    // The extra frame after the tap lets the key's effects settle before the test looks at them.
    void key(const char* k) {
        h.tap_key(k);
        h.step(1);
    }
    // Emits the button's signal directly instead of clicking it. Position, focus and pointer
    // capture play no part, so this tests what the button is wired to, not whether it can be
    // reached.
    void press(const char* button) {
        auto* b = h.find<kel::Button>(button);
        ASSERT_NE(b, nullptr) << button;
        b->pressed.emit();
        h.step(1);
    }
    // Walks the tree from its root, services included. A lookup by name would be content with the
    // first match and hide a node built twice.
    int count_named(const std::string& name) {
        int n = 0;
        // A std::function because the lambda calls itself, which it can't do through an auto
        // variable still being initialised.
        std::function<void(Node*)> walk = [&](Node* x) {
            n += x->name() == name;
            for (const auto& c : x->children()) walk(c.get());
        };
        walk(h.tree().root());
        return n;
    }
};

} // namespace

// The first half checks the state between build and hand-over, the second what one frame changes.
// No step may slip in before the handlers are connected, or world_ready would already have fired.
TEST(MainGameController, BuildsInOrderAndAnnouncesTheWorldOneFrameLater) {
    Slice s;
    s.enter();
    int ready = 0;
    // Starts as UI, a value the check below doesn't expect, so a signal that never comes can't
    // pass for one that came during BOOT.
    Mode mode_at_ready = Mode::UI;
    s.mgc->world_ready.connect([&] {
        ++ready;
        mode_at_ready = s.mode();
    });
    EXPECT_EQ(s.mode(), Mode::BOOT) << "built, not yet handed over";
    EXPECT_FALSE(Input::get().is_mouse_captured());

    // Every part exists once, where the order puts it.
    std::vector<std::string> order;
    for (const auto& c : s.mgc->children()) order.push_back(c->name());
    const std::vector<std::string> want = {"Overworld3D",      "AstrolabeUI",     "KelvarineHUD", "SubtitleDisplay",
                                           "DeathOverlay",     "TutorialSequence", "AudioIntegrator", "CoreLoopManager",
                                           "PauseMenu",        "SettingsLayer"};
    // Comparing the whole list catches a missing part, an extra one and a swapped pair at once.
    EXPECT_EQ(order, want);
    for (const std::string& n : want) EXPECT_EQ(s.count_named(n), 1) << n;
    // These are not direct children of the builder, so the list above can't vouch for them; they
    // are counted wherever they sit in the tree.
    for (const char* n : {"MainGameController", "TerrainGenerator", "RadioPlayer", "SettingsPanel", "AudioDirector",
                          "FloraSpawner", "UmbraEncounter", "EnvironmentDirector", "UmbraSpawner"})
        EXPECT_EQ(s.count_named(n), 1) << n;
    auto& bus = kel::game::Services::get()->bus();
    // The planner is looked up through the bus by other code, so the registered node must be the
    // very one in the tree and not a second instance.
    EXPECT_EQ(bus.ref("astrolabe"), s.h.find("AstrolabeUI"));
    Node* level = s.h.find("Overworld3D");
    ASSERT_GE(level->child_count(), 2);
    EXPECT_EQ(level->child(0)->name(), "Overworld3DLevel") << "the level scene first";
    EXPECT_EQ(level->child(1)->name(), "TerrainGenerator");
    EXPECT_EQ(s.pause_menu()->layer(), 50);
    EXPECT_FALSE(s.pause_menu()->is_visible());
    EXPECT_EQ(s.h.find<kel::CanvasLayerNode>("SettingsLayer")->layer(), 80);
    EXPECT_FALSE(s.settings()->is_open());
    auto* terrain = s.h.find<kel::game::TerrainGenerator>("TerrainGenerator");
    EXPECT_EQ(terrain->get_height_at(0.0, -30.0), 0.0) << "the ground is complete once added";

    auto* loop = s.h.find<kel::game::CoreLoopManager>("CoreLoopManager");
    // Sampled inside the mode_changed handler. Looking after the step would show the loop started
    // either way and say nothing about which came first.
    bool loop_started_at_hand_over = false;
    s.input_mode().mode_changed.connect([&](int, int to) {
        if (to == int(Mode::OVERWORLD)) loop_started_at_hand_over = loop->started;
    });
    s.h.step(1);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(mode_at_ready, Mode::BOOT) << "world_ready comes before the hand-over";
    EXPECT_TRUE(loop_started_at_hand_over) << "the core loop has its objective when input is handed over";
    EXPECT_EQ(s.mode(), Mode::OVERWORLD);
    EXPECT_TRUE(Input::get().is_mouse_captured());
    EXPECT_FALSE(s.h.app().touch_from_mouse()) << "the slice looks with the mouse";
    // Ten further frames would expose a world_ready that is emitted per frame instead of once.
    s.h.step(10);
    EXPECT_EQ(ready, 1) << "once";
    EXPECT_TRUE(s.mgc->is_world_ready());
}

TEST(MainGameController, EveryEntryStartsFromTheSliceStartValues) {
    Slice s;
    kel::game::PlanetaryStateBus& bus = kel::game::Services::get()->bus();
    // Each value is set away from its start value before entering, as an earlier visit would leave
    // it. If entry skipped one, its check below would see the leftover, such as 12 instead of 100
    // for the momentum.
    bus.set_current_phase(kel::game::Phase::SLICE_COMPLETE);
    bus.set_thermal_momentum(12.0f);
    bus.set_cores_carried(4);
    bus.burn_count = 3;
    bus.rewind_count = 5;
    s.enter();
    EXPECT_EQ(bus.current_phase(), kel::game::Phase::BOOT);
    EXPECT_EQ(bus.thermal_momentum(), 100.0f);
    EXPECT_EQ(bus.cores_carried(), 0);
    EXPECT_EQ(bus.burn_count, 0);
    EXPECT_EQ(bus.rewind_count, 5) << "the upgrade award counts rewinds across visits";
}

TEST(MainGameController, CancelPausesAndResumes) {
    Slice s;
    s.enter();
    // Placed under the level so that it is paused along with the rest of the world.
    auto* ticker = s.h.find("Overworld3D")->make<Ticker>();
    // The first of these frames performs the hand-over; before it the mode is BOOT and Escape
    // would not be a gameplay key.
    s.h.step(2);
    s.key("Escape");
    EXPECT_TRUE(s.h.tree().is_paused());
    EXPECT_EQ(s.mode(), Mode::PAUSE);
    EXPECT_TRUE(s.pause_menu()->is_visible());
    EXPECT_FALSE(Input::get().is_mouse_captured()) << "the pointer is free on the pause menu";
    // Taken after the pause has begun, so the five frames that follow must add nothing to it.
    const int frames = ticker->frames;
    s.h.step(5);
    EXPECT_EQ(ticker->frames, frames) << "the world stands still";

    s.key("Escape");
    EXPECT_FALSE(s.h.tree().is_paused());
    EXPECT_EQ(s.mode(), Mode::OVERWORLD);
    EXPECT_FALSE(s.pause_menu()->is_visible());
    EXPECT_TRUE(Input::get().is_mouse_captured());
    EXPECT_TRUE(s.left->actions.empty()) << "both presses were taken";

    // The resume button does the same as the key; focus loss pauses too.
    s.h.focus(false);
    // Focus is lost for one frame and then returns before the mode is read, so this also shows
    // that getting the focus back does not resume the game by itself.
    s.h.step(1);
    s.h.focus(true);
    EXPECT_EQ(s.mode(), Mode::PAUSE);
    s.press("PauseResumeButton");
    EXPECT_EQ(s.mode(), Mode::OVERWORLD);
    EXPECT_FALSE(s.h.tree().is_paused());

    // The back request of a phone does the same.
    s.h.back();
    s.h.step(1);
    EXPECT_EQ(s.mode(), Mode::PAUSE);
    s.h.back();
    s.h.step(1);
    EXPECT_EQ(s.mode(), Mode::OVERWORLD);

    // Outside gameplay and pause the key is not the builder's.
    s.input_mode().set_mode(Mode::ASTROLABE);
    s.key("Escape");
    EXPECT_FALSE(s.h.tree().is_paused());
    EXPECT_EQ(s.left->actions, std::vector<std::string>{kel::ACTION_CANCEL});
}

// The same B button is tried in two modes: in play it must leave the game running, on the pause
// menu it must resume it. START does the pausing in between.
TEST(MainGameController, APadPausesOnStartAndItsBStaysInPlay) {
    Slice s;
    s.enter();
    s.h.step(2);
    // Press and release are injected before one step, so both arrive in the same frame, as in a
    // very quick tap.
    auto pad = [&](PadButton b) {
        InputEvent e;
        e.type = InputType::PAD_BUTTON;
        e.pad_button = b;
        e.pressed = true;
        s.h.app().inject(e);
        e.pressed = false;
        s.h.app().inject(e);
        s.h.step(1);
    };
    pad(PadButton::B);  // crouches; no pause under the player's thumb
    EXPECT_EQ(s.mode(), Mode::OVERWORLD);
    EXPECT_FALSE(s.h.tree().is_paused());
    pad(PadButton::START);
    EXPECT_EQ(s.mode(), Mode::PAUSE);
    EXPECT_TRUE(s.h.tree().is_paused());
    pad(PadButton::B);  // back out of the pause menu
    EXPECT_EQ(s.mode(), Mode::OVERWORLD);
    EXPECT_FALSE(s.h.tree().is_paused());
    // The phone's back request still pauses.
    s.h.back();
    s.h.step(1);
    EXPECT_EQ(s.mode(), Mode::PAUSE);
}

TEST(MainGameController, SettingsFromThePauseMenuAndBack) {
    Slice s;
    s.enter();
    s.h.step(1);
    s.key("Escape");
    s.press("PauseSettingsButton");
    EXPECT_TRUE(s.settings()->is_open());
    EXPECT_FALSE(s.pause_menu()->is_visible());
    EXPECT_TRUE(s.h.tree().is_paused());
    EXPECT_EQ(s.mode(), Mode::PAUSE);
    // Frames pass with the tree paused; a panel that closed or stalled under the pause would show
    // here.
    s.h.step(3);
    EXPECT_TRUE(s.settings()->is_open()) << "it runs through the pause";
    s.press("SettingsBackButton");
    EXPECT_FALSE(s.settings()->is_open());
    EXPECT_TRUE(s.pause_menu()->is_visible()) << "the pause menu comes back";

    // Cancel over the panel goes back to the pause menu, not into the game beneath it.
    s.press("PauseSettingsButton");
    // One Escape must close one layer. If the panel closed but let the key on, the pause menu
    // would take it too and the mode would be OVERWORLD.
    s.key("Escape");
    EXPECT_FALSE(s.settings()->is_open());
    EXPECT_TRUE(s.pause_menu()->is_visible());
    EXPECT_EQ(s.mode(), Mode::PAUSE);
}

// A new window size rebuilds the pause menu and the settings panel; the control in focus
// stays in focus (FULLSCREEN ticked from the panel resizes the window too), so the keys and
// the pad go on working where they were.
TEST(MainGameController, AResizeKeepsTheFocusedControl) {
    Slice s;
    s.enter();
    s.h.step(1);
    // Compares by name, not by pointer: the resize rebuilds the controls, so the focused object
    // afterwards is a new one with the same name. An empty string means nothing has the focus.
    const auto focused = [&]() -> std::string {
        const kel::Control* c = kel::Gui::of(&s.h.tree())->focused();
        return c ? c->name() : "";
    };
    s.key("Escape");
    ASSERT_EQ(focused(), "PauseResumeButton");
    s.key("Down");
    ASSERT_EQ(focused(), "PauseSettingsButton");
    // One size with a narrower shape and one much wider, so that the focus has to survive two
    // rebuilds in a row.
    for (glm::vec2 size : {glm::vec2(800, 600), glm::vec2(2340, 1080)}) {
        s.h.tree().set_viewport_size(size);
        s.h.step(1);
        EXPECT_EQ(focused(), "PauseSettingsButton") << size.x;
    }
    // Being focused is not enough: the rebuilt control must also be linked to its neighbours, or
    // the keys would be stuck on it.
    s.key("Down");
    EXPECT_EQ(focused(), "PauseQuitButton") << "the keys still move the focus";

    // The focus is on the quit button at this point; press() emits the signal by name, so that
    // doesn't matter.
    s.press("PauseSettingsButton");
    ASSERT_TRUE(s.settings()->is_open());
    // The bound of 12 ends the search if the check box can't be reached, and the assertion after
    // it then reports where the focus stopped.
    for (int i = 0; i < 12 && focused() != "FullscreenCheck"; ++i) s.key("Down");
    ASSERT_EQ(focused(), "FullscreenCheck");
    s.h.tree().set_viewport_size({1920, 1080});
    s.h.step(1);
    EXPECT_EQ(focused(), "FullscreenCheck");
    s.key("Down");
    EXPECT_EQ(focused(), "BatterySaverCheck");
}

// The core loop drains through the pause, so the core can freeze with the pause menu up;
// the death card and the rewind then go on exactly as they do in play.
TEST(MainGameController, ADeathUnderThePauseMenuLiftsThePause) {
    // PAUSE_MENU and SETTINGS differ in what is on screen when the core freezes. REWIND_ONLY skips
    // the death, so the rewind alone has to lift the pause.
    enum class Via { PAUSE_MENU, SETTINGS, REWIND_ONLY };
    for (Via via : {Via::PAUSE_MENU, Via::SETTINGS, Via::REWIND_ONLY}) {
        SCOPED_TRACE(int(via));
        // A new game per case, so that the state one route leaves behind can't help the next.
        Slice s;
        s.enter();
        s.h.step(2);
        auto* ticker = s.h.find("Overworld3D")->make<Ticker>();
        auto* loop = s.h.find<kel::game::CoreLoopManager>("CoreLoopManager");
        auto* overlay = s.h.find<kel::CanvasLayerNode>("DeathOverlay");
        s.key("Escape");
        if (via == Via::SETTINGS) s.press("PauseSettingsButton");
        ASSERT_TRUE(s.h.tree().is_paused());

        if (via == Via::REWIND_ONLY) {
            // No frame is stepped after this call, so the checks below require the rewind to
            // finish its work before it returns.
            loop->on_rewind_requested();  // the self-check rewinds without a death card
        } else {
            // Zero momentum is the death condition. The tree is still paused, so the next frame
            // also proves that the loop notices it during a pause.
            kel::game::Services::get()->bus().set_thermal_momentum(0.0f);
            s.h.step(1);
            EXPECT_EQ(loop->state, kel::game::CoreLoopManager::S::DEAD);
            EXPECT_TRUE(overlay->is_visible());
            EXPECT_EQ(s.mode(), Mode::DEAD);
            EXPECT_FALSE(s.h.tree().is_paused()) << "the death card stands over a running world, as in play";
            EXPECT_FALSE(s.pause_menu()->is_visible());
            EXPECT_FALSE(s.settings()->is_open());
            EXPECT_FALSE(Input::get().is_mouse_captured()) << "the card's buttons need the pointer";
            s.press("RewindButton");
        }
        EXPECT_EQ(loop->state, kel::game::CoreLoopManager::S::THAW);
        EXPECT_FALSE(overlay->is_visible());
        EXPECT_FALSE(s.pause_menu()->is_visible());
        EXPECT_FALSE(s.settings()->is_open());
        EXPECT_FALSE(s.h.tree().is_paused());
        EXPECT_EQ(s.mode(), Mode::OVERWORLD);
        EXPECT_TRUE(Input::get().is_mouse_captured());
        // Counted from here because the world may have run for a frame or two already, depending
        // on the route. Two steps must then add exactly two frames, which rules out both a
        // leftover pause and double processing.
        const int frames = ticker->frames;
        s.h.step(2);
        EXPECT_EQ(ticker->frames, frames + 2) << "the new attempt runs";
        // And the pause works as ever afterwards.
        s.key("Escape");
        EXPECT_TRUE(s.h.tree().is_paused());
        EXPECT_TRUE(s.pause_menu()->is_visible());
        s.key("Escape");
        EXPECT_FALSE(s.h.tree().is_paused());
    }
}

// The choice card pauses the game while the core loop drains on, so the core can freeze
// under it: the death and the rewind end the attempt the card was for, so the card goes,
// nothing chosen, and its pause with it.
TEST(MainGameController, ADeathUnderTheChoiceCardWithdrawsIt) {
    // Both ways an attempt can end are tried, since the rewind without a death card must withdraw
    // the choice by itself.
    for (bool death_card : {true, false}) {
        SCOPED_TRACE(death_card ? "death card, then rewind" : "rewind without a death card");
        Slice s;
        s.enter();
        s.h.step(2);
        auto* ticker = s.h.find("Overworld3D")->make<Ticker>();
        auto* loop = s.h.find<kel::game::CoreLoopManager>("CoreLoopManager");
        auto* card = s.h.find<kel::game::ChoiceSystem>(kel::game::ChoiceSystem::NAME);
        ASSERT_NE(card, nullptr);
        auto& bus = kel::game::Services::get()->bus();
        std::vector<std::string> chosen;
        // Connected before the card is shown and read at the end, so a choice made at any point in
        // between, by countdown or by withdrawal, is caught.
        bus.choice_made.connect([&](const std::string& c) { chosen.push_back(c); });
        // Brought up directly, without playing to the point in the slice where the card belongs.
        card->show_choice("ice_comet");
        s.h.step(1);
        ASSERT_TRUE(card->is_showing());
        ASSERT_TRUE(s.h.tree().is_paused());

        if (death_card) {
            bus.set_thermal_momentum(0.0f);
            s.h.step(1);
            ASSERT_EQ(loop->state, kel::game::CoreLoopManager::S::DEAD);
            EXPECT_FALSE(card->is_showing());
            EXPECT_FALSE(card->is_visible());
            EXPECT_FALSE(s.h.tree().is_paused()) << "the death card stands over a running world, as in play";
            EXPECT_EQ(s.mode(), Mode::DEAD);
            EXPECT_FALSE(Input::get().is_mouse_captured()) << "the death card's buttons need the pointer";
            s.press("RewindButton");
        } else {
            loop->on_rewind_requested();  // the self-check rewinds without a death card
            s.h.step(1);
        }
        EXPECT_EQ(loop->state, kel::game::CoreLoopManager::S::THAW);
        EXPECT_FALSE(card->is_showing());
        EXPECT_FALSE(s.h.tree().is_paused());
        EXPECT_EQ(s.mode(), Mode::OVERWORLD);
        EXPECT_TRUE(Input::get().is_mouse_captured());
        const int frames = ticker->frames;
        // Past the card's countdown and its consequence: nothing comes back, nothing is chosen.
        s.h.step_seconds(kel::game::ChoiceSystem::COUNTDOWN + kel::game::ChoiceSystem::CONSEQUENCE_SECONDS + 1.0, 0.25);
        // Growth is enough here, as the number of frames follows from the card's timing constants.
        EXPECT_GT(ticker->frames, frames) << "the new attempt runs";
        EXPECT_EQ(s.mode(), Mode::OVERWORLD);
        EXPECT_TRUE(chosen.empty());
        // And a card can come up again in the new attempt.
        card->show_choice("ice_comet");
        // Shows that withdrawing the card leaves no flag behind that would block the same choice
        // later.
        EXPECT_TRUE(card->is_showing());
    }
}

TEST(MainGameController, AstrolabeKeyIsTakenOnlyInGameplay) {
    Slice s;
    s.enter();
    s.h.step(1);
    s.key("T");
    EXPECT_TRUE(s.left->actions.empty()) << "taken in gameplay";
    EXPECT_TRUE(s.h.find<kel::game::AstrolabeUI>("AstrolabeUI")->open);
    EXPECT_EQ(s.mode(), Mode::ASTROLABE);
    // The probe must now receive the key in modes other than gameplay. ASTROLABE is among them, so
    // the builder does not take the key that opened the planner a second time.
    for (Mode m : {Mode::PAUSE, Mode::DEAD, Mode::ASTROLABE}) {
        // Cleared per mode, so that the comparison below demands exactly one new entry.
        s.left->actions.clear();
        s.input_mode().set_mode(m);
        s.key("T");
        EXPECT_EQ(s.left->actions, std::vector<std::string>{"astrolabe_toggle"}) << int(m);
    }
}

// Leaving is tried by two routes because the clean-up must belong to the screen's exit. If the
// quit button did it, the second route would reach the menu with the pointer still captured.
TEST(MainGameController, QuitToMenuFreesThePointerAndTheMouseFinger) {
    {
        SCOPED_TRACE("from the pause menu");
        Slice s;
        s.enter();
        s.h.step(1);
        s.key("Escape");
        s.press("PauseQuitButton");
        EXPECT_EQ(s.h.tree().current_screen_path(), MainGameController::MENU_PATH);
        EXPECT_FALSE(s.h.tree().is_paused());
        EXPECT_FALSE(Input::get().is_mouse_captured());
        // The reverse of what the hand-over sets: the menu takes the mouse as a finger again.
        EXPECT_TRUE(s.h.app().touch_from_mouse());
        EXPECT_EQ(s.mode(), Mode::UI);
    }
    {
        SCOPED_TRACE("straight from gameplay (the end of the slice leaves that way)");
        Slice s;
        s.enter();
        s.h.step(1);
        // Without a captured pointer to begin with, the check after the change would pass for
        // nothing.
        ASSERT_TRUE(Input::get().is_mouse_captured());
        // Goes round the pause menu and its quit handler altogether.
        s.h.tree().change_screen(MainGameController::MENU_PATH);
        s.h.step(1);
        EXPECT_FALSE(Input::get().is_mouse_captured());
        EXPECT_TRUE(s.h.app().touch_from_mouse());
        EXPECT_NE(s.h.find("MainMenu"), nullptr);
    }
}

TEST(MainGameController, DriversAttachAfterTheHandOverAndGatesWin) {
    struct Case {
        std::vector<std::string> args;
        const char* want;  // nullptr: no driver
    };
    // The four combinations of the two flags. With both given, one driver must be made and it must
    // be the TestDriver.
    for (const Case& c : {Case{{}, nullptr}, Case{{"--gates"}, "TestDriver"}, Case{{"--demo"}, "DemoDriver"},
                          Case{{"--gates", "--demo"}, "TestDriver"}}) {
        SCOPED_TRACE(c.want ? c.want : "none");
        // The flags go in as command-line arguments, so their parsing is part of what is tested.
        Slice s(c.args);
        std::vector<std::string> made;
        Mode mode_when_made = Mode::BOOT;
        // Makes a factory that notes its name and the mode at the time of the call, then returns a
        // plain node under that name. The name is captured by value because the inner lambda
        // outlives this call; the records are captured by reference.
        auto maker = [&](const char* name) {
            return [&made, &mode_when_made, &s, name] {
                made.emplace_back(name);
                mode_when_made = s.mode();
                return std::make_unique<Node>(name);
            };
        };
        // Both are installed in every case, so which one runs depends on the flags alone. They
        // must be in place before entering.
        MainGameController::self_check_factory = maker("TestDriver");
        MainGameController::autopilot_factory = maker("DemoDriver");
        s.enter();
        EXPECT_TRUE(made.empty()) << "nothing before world_ready";
        // A few frames to spare, since the driver is attached after the hand-over and not during
        // it.
        s.h.step(3);
        if (!c.want) {
            EXPECT_TRUE(made.empty());
            continue;
        }
        EXPECT_EQ(made, std::vector<std::string>{c.want});
        EXPECT_EQ(mode_when_made, Mode::OVERWORLD);
        // Making a driver is not enough: one must be in the tree, and the other must not.
        EXPECT_EQ(s.count_named("TestDriver") + s.count_named("DemoDriver"), 1);
    }
}

TEST(MainGameController, CourseStandsWhereTheTablesPutIt) {
    Slice s;
    s.enter();
    // A missing node reports its name and yields a far-off position, so the comparisons fail
    // without a null dereference. EXPECT is used because ASSERT can't leave a lambda that returns
    // a value.
    auto at = [&](const char* name) {
        auto* n = s.h.find<kel::Node3D>(name);
        EXPECT_NE(n, nullptr) << name;
        return n ? n->global_position() : glm::vec3(1e9f);
    };
    // The level, in the order it is built: the scene, the ground, the course as it is walked,
    // the cores, the thruster.
    std::vector<std::string> order;
    for (const auto& c : s.h.find("Overworld3D")->children()) order.push_back(c->name());
    const std::vector<std::string> level = {
        "Overworld3DLevel", "TerrainGenerator", "FloraSpawner", "LaunchPad",  "PadRim",      "JumpRock",    "CompanionStone",
        "Waymark_Jump",     "Ridge_Left",       "Ridge_Middle", "Ridge_Right", "Ridge_LeftEnd", "Ridge_RightEnd",
        "Anchor_Near",      "Anchor_Mid",
        "Anchor_Far",       "Waymark_GapFar",   "Core_0",      "Core_1",      "Core_2",      "Core_3",
        "Core_4",           "MainThruster",     "UmbraEncounter"};
    EXPECT_EQ(order, level);
    // Both group names must lead to the same node, as code elsewhere may look the thruster up by
    // either.
    for (const char* g : {"charge_thruster", "continental_thrusters"})
        EXPECT_EQ(s.h.tree().get_first_node_in_group(g), s.h.find("MainThruster")) << g;
    EXPECT_EQ(s.h.tree().get_nodes_in_group("volatile_cores").size(), 5u);
    EXPECT_EQ(s.h.tree().get_nodes_in_group("grapple_anchors").size(), 3u);
    EXPECT_EQ(at("Core_3"), glm::vec3(-12.0f, 1.0f, -50.0f));
    EXPECT_EQ(at("Anchor_Mid"), glm::vec3(0.0f, 16.0f, -28.0f));
    EXPECT_EQ(at("MainThruster"), glm::vec3(0.0f, 0.0f, -66.0f));

    // The course runs toward negative z, so beyond the rock means a smaller z. The distance is
    // checked relative to the rock, and holds if both are moved together.
    EXPECT_EQ(at("Waymark_Jump").z, at("JumpRock").z - 6.0f) << "6 m beyond the rock";
    EXPECT_EQ(at("Waymark_GapFar").z, at("Ridge_Middle").z - 12.0f) << "12 m beyond the ridge's middle";

    kel::PhysicsWorld& world = kel::PhysicsWorld::of(s.h.tree());
    // Drops a ray from y = 30 to y = -30 and gives the height of the first hit, which is the
    // topmost surface. A miss gives -1e9, which fails the height checks here.
    auto top_at = [&](float x, float z) {
        kel::RayHit hit = world.intersect_ray({{x, 30.0f, z}, {x, -30.0f, z}, 1u});
        return hit ? hit.point.y : -1e9f;
    };
    EXPECT_NEAR(top_at(4.0f, 4.0f), 0.025f, 1e-4f) << "the pad's top";
    EXPECT_NEAR(top_at(1.0f, -10.0f), 1.2f, 1e-4f) << "the rock's top is within a jump";
    // The ridge is one wall from x = -22 to 22, everywhere higher than a jump rises (1.84 m).
    for (float x = -21.9f; x <= 21.9f; x += 0.5f) {
        // A level ray at 1.5 m, near chest height, finds the ridge's face from the course side. A
        // gap between two rocks would let it through and fail the assertion. The samples run from
        // -21.9 to 21.6 in half metres.
        kel::RayHit wall = world.intersect_ray({{x, 1.5f, -18.0f}, {x, 1.5f, -34.0f}, 1u});
        ASSERT_TRUE(wall) << x;
        // Steps 5 cm past the face before dropping the second ray, so that it lands on the rock
        // and not on the ground in front. A face at z = -24 is measured at z = -24.05. The 5.2 m
        // demanded is well over the 1.84 m of a jump.
        EXPECT_GE(top_at(x, wall.point.z - 0.05f), 5.2f - 1e-4f) << x;
    }
    // Its ends run on into the terrain's spur (CoursePlay.TheRidgeCannotBeWalkedRound walks it).
    for (float x : {-22.5f, 22.5f, -30.0f, 30.0f})
        EXPECT_TRUE(world.intersect_ray({{x, 1.5f, -18.0f}, {x, 1.5f, -34.0f}, 1u})) << "no way round at " << x;
    // The pad's centre has the same height as its corner region measured above, so the rim adds
    // nothing to stand on or trip over there.
    EXPECT_NEAR(top_at(0.0f, 0.0f), 0.025f, 1e-4f) << "the rim draws only";
}
