// The core loop's state table, driven through the bus, the named parts and
// injected input, with stand-ins for the runner, thruster and encounter.
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/overworld/interface/DeathOverlay.h"
#include "game/overworld/loop/CoreLoopManager.h"
#include "game/progress/PlayerOptions.h"
#include "game/overworld/planner/AstrolabeUI.h"
#include "game/overworld/radio/AudioIntegrator.h"
#include "game/progress/ChronoSaveManager.h"
#include "tests/game/overworld/SliceFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kel::test {
namespace {

using game::AstrolabeUI;
using game::CoreLoopManager;
using game::DeathOverlay;
using game::Mode;
using game::Phase;
using S = CoreLoopManager::S;
using kel::InputEvent;
using kel::InputType;
using kel::PadButton;
using kel::PadKind;

class CoreLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.bus().objective_changed.connect([this](const std::string& t) { objective = t; });
        f.bus().prompt_changed.connect([this](const std::string& t) { prompt = t; prompts.push_back(t); });
    }
    void build(bool with_overlay = true) {
        runner = f.add<FakeRunner>();
        thruster = f.add<FakeThruster>();
        encounter = f.add<FakeEncounter>();
        auto p = std::make_unique<AstrolabeUI>();
        p->set_start_orbit({0.0, 0.0}, {34.0, 8.0});
        p->dest_world = glm::dvec2(2400.0, -600.0);  // no map: the orbit holds still
        planner = f.screen().add(std::move(p));
        f.bus().register_ref("astrolabe", planner);
        if (with_overlay) overlay = f.add<DeathOverlay>();
        radio = f.add<game::AudioIntegrator>();
        loop = f.add<CoreLoopManager>();
        f.input_mode().set_mode(Mode::OVERWORLD);
        f.h.step(1);  // no world builder: the loop starts one frame later
    }
    void carry_cores_to_pad() {
        f.bus().set_cores_carried(3);
        f.h.step(1);
        runner->set_position({0.0f, 0.0f, -61.0f});  // 5 m from the thruster's origin
    }
    void charge() {
        carry_cores_to_pad();
        Input::get().action_press("interact");
        f.h.step_seconds(3.1);
        Input::get().action_release("interact");
        f.h.step(1);
    }
    /// A burn away from the destination that leaves fuel for one more.
    void misaligned_burn_with_fuel_to_spare() {
        f.bus().thruster_fuel_max = 200.0f;
        f.bus().set_thruster_fuel(130.0f);
        planner->planet_vel = {-30.0, 0.0};
        planner->preview_dir = {-1.0, 0.0};
        planner->preview_power = 0.5;
        planner->_on_execute();
    }
    int upgrade_levels() {
        int n = 0;
        for (const auto& t : game::ChronoSaveManager::TRACKS) n += f.services().save().upgrade_level(t.key);
        return n;
    }

    SliceFixture f;
    FakeRunner* runner = nullptr;
    FakeThruster* thruster = nullptr;
    FakeEncounter* encounter = nullptr;
    AstrolabeUI* planner = nullptr;
    DeathOverlay* overlay = nullptr;
    game::AudioIntegrator* radio = nullptr;
    CoreLoopManager* loop = nullptr;
    std::string objective, prompt;
    std::vector<std::string> prompts;
};

TEST_F(CoreLoopTest, TheThawFadesTheSunAndWarnsOnce) {
    build();
    EXPECT_TRUE(loop->started);
    EXPECT_EQ(loop->state, S::THAW);
    EXPECT_EQ(f.bus().current_phase(), Phase::THAW);
    EXPECT_EQ(objective, "HARVEST VOLATILE CORES  (0/3)");
    EXPECT_TRUE(radio->was_played("intro_pancake"));
    EXPECT_TRUE(radio->was_played("first_hook"));

    f.h.step_seconds(199.0, 0.05);
    EXPECT_EQ(prompt, "");
    f.h.step_seconds(1.2, 0.05);
    EXPECT_EQ(prompt, "THE SUN IS DYING \u2014 KEEP HARVESTING");
    f.h.step_seconds(60.0, 0.05);
    EXPECT_EQ(f.bus().solar_distance(), 1.0f);
    EXPECT_NEAR(f.bus().thermal_momentum(), 100.0 - 0.1 * 260.2, 0.05);
    EXPECT_EQ(std::count(prompts.begin(), prompts.end(), "THE SUN IS DYING \u2014 KEEP HARVESTING"), 1);
    EXPECT_EQ(loop->state, S::THAW);
}

TEST_F(CoreLoopTest, ChargingNeedsThreeSecondsOfHoldingAtThePad) {
    build();
    f.bus().set_cores_carried(3);
    f.h.step(1);
    EXPECT_EQ(loop->state, S::CHARGING);
    EXPECT_EQ(f.bus().current_phase(), Phase::THAW);
    EXPECT_EQ(objective, "CHARGE THE THRUSTER \u2014 HOLD E AT THE PAD");
    f.h.step(1);
    EXPECT_EQ(prompt, "");  // away from the pad

    runner->set_position({0.0f, 0.0f, -60.0f});
    f.h.step(1);
    EXPECT_EQ(prompt, "HOLD E \u2014 CHARGE THRUSTER (3 CORES)");
    f.h.key("E", true);
    f.h.step_seconds(1.52);  // the key arrives with the next frame
    EXPECT_EQ(prompt, "CHARGING 50%");
    f.h.step_seconds(1.38);
    f.h.key("E", false);  // let go at 2.9 s: the charge starts again from 0
    f.h.step(1);
    EXPECT_EQ(loop->charge_progress, 0.0);
    EXPECT_EQ(loop->state, S::CHARGING);

    // Opening the map (leaving gameplay) restarts it too.
    f.h.key("E", true);
    f.h.step_seconds(1.0);
    f.input_mode().set_mode(Mode::PAUSE);
    f.h.step(1);
    EXPECT_EQ(loop->charge_progress, 0.0);
    f.input_mode().set_mode(Mode::OVERWORLD);  // releases the held key
    Input::get().action_press("interact");
    f.h.step_seconds(3.05);
    EXPECT_EQ(loop->state, S::BURN_READY);
    EXPECT_EQ(f.bus().current_phase(), Phase::BURN);
    EXPECT_EQ(f.bus().cores_carried(), 0);
    EXPECT_EQ(f.bus().thruster_fuel(), 100.0f);
    EXPECT_EQ(thruster->ignitions, 1);
    EXPECT_EQ(objective, "OPEN THE ASTROLABE (T) \u2014 SET COURSE FOR NEW HEARTH");
    EXPECT_EQ(prompt, "PRESS T");
    EXPECT_TRUE(radio->was_played("first_burn"));
    Input::get().action_release("interact");
}

TEST_F(CoreLoopTest, TooFewCoresAtThePadSaysHowManyAreMissing) {
    build();
    f.bus().set_cores_carried(3);
    f.h.step(1);
    f.bus().set_cores_carried(1);  // lost two after the objective changed
    runner->set_position({0.0f, 0.0f, -62.0f});
    Input::get().action_press("interact");
    f.h.step(3);
    EXPECT_EQ(prompt, "NEED 2 MORE CORES");
    EXPECT_EQ(loop->charge_progress, 0.0);
    Input::get().action_release("interact");
}

TEST_F(CoreLoopTest, AlignedBurnFreezesAfterTwoAndAHalfSeconds) {
    build();
    charge();
    const float heat = f.bus().thermal_momentum();
    planner->open_map();
    planner->preview_dir = {1.0, 0.0};
    planner->preview_power = 1.0;
    planner->_on_execute();
    EXPECT_EQ(f.bus().burn_count, 1);
    EXPECT_NEAR(f.bus().thermal_momentum(), heat - 8.0f, 1e-3);
    EXPECT_EQ(loop->state, S::BURN);
    EXPECT_EQ(objective, "COURSE SET \u2014 THE FREEZE IS COMING");
    f.h.step_seconds(2.4);
    EXPECT_EQ(loop->state, S::BURN);
    f.h.step_seconds(0.2);
    EXPECT_EQ(loop->state, S::FREEZE);
    EXPECT_EQ(f.bus().current_phase(), Phase::FREEZE);
    EXPECT_EQ(f.bus().solar_distance(), 1.0f);
    EXPECT_EQ(encounter->begun, 1);
    EXPECT_EQ(encounter->troopers, 3);
    EXPECT_EQ(objective, "SURVIVE THE FREEZE \u2014 STAY NEAR THE LIT THRUSTER");
}

TEST_F(CoreLoopTest, MisalignedBurnsDependOnTheFuelLeft) {
    build();
    charge();
    misaligned_burn_with_fuel_to_spare();  // the player may burn again
    EXPECT_EQ(loop->state, S::BURN_READY);
    EXPECT_EQ(objective, "COURSE MISALIGNED \u2014 BURN TOWARD THE GREEN CORRIDOR");
    EXPECT_EQ(prompt, "RE-OPEN THE ASTROLABE (T) IF FUEL REMAINS");
    const float heat = f.bus().thermal_momentum();
    // The second misaligned burn leaves 10 fuel: drift into the freeze 4 s later, no more heat cost.
    planner->_on_execute();
    EXPECT_EQ(f.bus().thermal_momentum(), heat);
    EXPECT_EQ(loop->state, S::BURN);
    // 10 fuel is not spent, nor enough for a burn: the words say so, and no longer ask to re-open.
    EXPECT_EQ(objective, "TOO LITTLE FUEL FOR ANOTHER BURN \u2014 DRIFTING INTO THE FREEZE");
    EXPECT_EQ(prompt, "");
    f.h.step_seconds(3.9);
    EXPECT_EQ(loop->state, S::BURN);
    f.h.step_seconds(0.2);
    EXPECT_EQ(loop->state, S::FREEZE);
}

// A misaligned burn that empties the tank: the thrusters are spent.
TEST_F(CoreLoopTest, AMisalignedBurnThatEmptiesTheTankSaysTheThrustersAreSpent) {
    build();
    charge();
    f.bus().thruster_fuel_max = 60.0f;
    f.bus().set_thruster_fuel(60.0f);
    planner->planet_vel = {-30.0, 0.0};
    planner->preview_dir = {-1.0, 0.0};
    planner->_on_execute();
    EXPECT_EQ(f.bus().thruster_fuel(), 0.0f);
    EXPECT_EQ(loop->state, S::BURN);
    EXPECT_EQ(objective, "THRUSTERS SPENT \u2014 DRIFTING INTO THE FREEZE");
    EXPECT_EQ(prompt, "");
}

// One judgement decides alignment for the map's corridor and the loop: under 90° off the
// way to New Hearth is aligned, over it is not, on either side.
TEST_F(CoreLoopTest, AlignmentTurnsAtARightAngleOnBothSides) {
    build();
    charge();
    f.bus().thruster_fuel_max = 1000.0f;
    f.bus().set_thruster_fuel(1000.0f);  // fuel for every burn: a misaligned one leaves the map open
    planner->dest_world = glm::dvec2(1000.0, 0.0);
    struct Case {
        double degrees;
        bool aligned;
    };
    // The misaligned first: an aligned burn moves the loop on to BURN.
    for (Case c : {Case{90.5, false}, Case{-90.5, false}, Case{120.0, false}, Case{89.5, true}, Case{-89.5, true}}) {
        SCOPED_TRACE(c.degrees);
        planner->planet_pos = {0.0, 0.0};
        planner->planet_vel = {0.0, 0.0};
        const double a = c.degrees * 3.141592653589793 / 180.0;
        planner->preview_dir = {std::cos(a), std::sin(a)};
        planner->preview_power = 1.0;
        EXPECT_EQ(planner->burn_is_aligned(planner->planned_dv()), c.aligned);
        objective.clear();
        planner->_on_execute();
        EXPECT_EQ(planner->course_is_aligned(), c.aligned);
        EXPECT_EQ(objective, c.aligned ? "COURSE SET \u2014 THE FREEZE IS COMING"
                                       : "COURSE MISALIGNED \u2014 BURN TOWARD THE GREEN CORRIDOR");
        EXPECT_EQ(loop->state, c.aligned ? S::BURN : S::BURN_READY);
    }
}

// The texts that name a control follow the device in hand: the keyboard's exact wording,
// or the pad's buttons (a PlayStation pad's square and triangle here), changing at once.
TEST_F(CoreLoopTest, PromptsNameThePadsButtonsWhenAPadWasUsedLast) {
    build();
    auto pad = [&](InputType type, PadButton button = PadButton::NONE, bool pressed = true) {
        InputEvent e;
        e.type = type;
        e.pad_kind = PadKind::PLAYSTATION;
        e.pad_button = button;
        e.pressed = pressed;
        f.h.app().inject(e);
        f.h.step(1);
    };
    auto type_a_key = [&] {
        f.h.tap_key("W");
        f.h.step(1);
    };
    f.bus().set_cores_carried(3);
    f.h.step(1);
    EXPECT_EQ(objective, "CHARGE THE THRUSTER \u2014 HOLD E AT THE PAD");
    pad(InputType::PAD_CONNECTION);  // plugged in mid-game
    EXPECT_EQ(objective, "CHARGE THE THRUSTER \u2014 HOLD [\u25a1] AT THE PAD");
    runner->set_position({0.0f, 0.0f, -61.0f});
    f.h.step(1);
    EXPECT_EQ(prompt, "HOLD [\u25a1] \u2014 CHARGE THRUSTER (3 CORES)");
    type_a_key();
    EXPECT_EQ(objective, "CHARGE THE THRUSTER \u2014 HOLD E AT THE PAD");
    EXPECT_EQ(prompt, "HOLD E \u2014 CHARGE THRUSTER (3 CORES)");

    // Charged by holding the pad's button.
    pad(InputType::PAD_BUTTON, PadButton::X);
    f.h.step_seconds(3.1);
    pad(InputType::PAD_BUTTON, PadButton::X, false);
    ASSERT_EQ(loop->state, S::BURN_READY);
    EXPECT_EQ(objective, "OPEN THE ASTROLABE [\u25b3] \u2014 SET COURSE FOR NEW HEARTH");
    EXPECT_EQ(prompt, "PRESS [\u25b3]");
    type_a_key();
    EXPECT_EQ(objective, "OPEN THE ASTROLABE (T) \u2014 SET COURSE FOR NEW HEARTH");
    EXPECT_EQ(prompt, "PRESS T");

    // A text another part put up since is left alone by a change of device.
    f.bus().set_prompt("THERMAL PULSE!");
    pad(InputType::PAD_BUTTON, PadButton::RIGHT_STICK);
    EXPECT_EQ(prompt, "THERMAL PULSE!");
    EXPECT_EQ(objective, "OPEN THE ASTROLABE [\u25b3] \u2014 SET COURSE FOR NEW HEARTH");

    misaligned_burn_with_fuel_to_spare();
    EXPECT_EQ(prompt, "RE-OPEN THE ASTROLABE [\u25b3] IF FUEL REMAINS");
    type_a_key();
    EXPECT_EQ(prompt, "RE-OPEN THE ASTROLABE (T) IF FUEL REMAINS");
}

TEST_F(CoreLoopTest, ThrusterChargedAfterTheSunDiedFreezesAtOnce) {
    build();
    f.h.step_seconds(251.0, 0.05);
    charge();
    planner->preview_dir = {1.0, 0.0};
    planner->_on_execute();
    EXPECT_EQ(loop->state, S::BURN);
    f.h.step(1);
    EXPECT_EQ(loop->state, S::FREEZE);
}

TEST_F(CoreLoopTest, FreezeDrainsBySheltersTroopersAndSuitAndCompletes) {
    build();
    charge();
    planner->_on_execute();
    f.h.step_seconds(2.6);
    ASSERT_EQ(loop->state, S::FREEZE);
    encounter->troopers = 0;  // pulsed at once
    f.bus().set_thermal_momentum(100.0f);
    runner->set_position({0.0f, 0.0f, -60.0f});  // sheltered
    f.h.tree().set_pause(true);                   // the freeze runs on under the pause
    const double t0 = loop->freeze_timer;
    f.h.step_seconds(30.0);
    EXPECT_NEAR(loop->freeze_timer - t0, 30.0, 1e-6);
    EXPECT_NEAR(f.bus().thermal_momentum(), 100.0 - 0.12 * 30.0, 0.05);
    f.h.tree().set_pause(false);

    // Away from the thruster with three troopers and a level 4 suit: 1.014 heat/s.
    f.services().save().data["upgrades"]["thermal_suit"] = 4;
    encounter->troopers = 3;
    runner->set_position({0.0f, 0.0f, 0.0f});
    f.bus().set_thermal_momentum(100.0f);
    f.h.step_seconds(10.0);
    EXPECT_NEAR(f.bus().thermal_momentum(), 100.0 - 1.014 * 10.0, 0.05);

    encounter->troopers = 0;
    f.services().save().data["upgrades"]["thermal_suit"] = 0;
    f.h.tree().set_pause(true);  // completion leads to the menu even through the pause
    f.h.step_seconds(49.8);
    EXPECT_EQ(loop->state, S::FREEZE);
    f.h.step_seconds(0.2);
    EXPECT_EQ(loop->state, S::COMPLETE);
    EXPECT_EQ(f.bus().current_phase(), Phase::SLICE_COMPLETE);
    EXPECT_EQ(objective, "SLICE COMPLETE \u2014 ORBIT SUSTAINED");
    EXPECT_EQ(f.services().save().data["best_result"], 1);
    EXPECT_TRUE(radio->was_played("victory"));
    f.h.step_seconds(5.8);
    EXPECT_EQ(f.h.tree().current_screen_path(), "test/Slice");
    // The way out waits for the victory's two lines to be said, not longer.
    ASSERT_FALSE(radio->idle());
    for (int i = 0; i < 60 * 12 && !radio->idle(); ++i) f.h.step(1);
    EXPECT_EQ(f.h.tree().current_screen_path(), "test/Slice");
    f.h.step_seconds(0.15);
    EXPECT_EQ(f.h.tree().current_screen_path(), "scenes/ui/MainMenu");
    EXPECT_FALSE(f.h.tree().is_paused());
}

// The switch to the menu after completion belongs to the slice: a player who left it first
// (QUIT TO MENU, then PLAY) is not thrown out of whatever they started next.
TEST_F(CoreLoopTest, TheWayOutAfterCompletionDiesWithTheSlice) {
    f.h.tree().screens().add("test/Elsewhere", [] { return std::make_unique<Node>("Elsewhere"); });
    build();
    charge();
    planner->_on_execute();
    f.h.step_seconds(2.6);
    ASSERT_EQ(loop->state, S::FREEZE);
    encounter->troopers = 0;
    runner->set_position({0.0f, 0.0f, -60.0f});
    f.h.step_seconds(90.5, 1.0 / 30.0);
    ASSERT_EQ(loop->state, S::COMPLETE);
    ASSERT_TRUE(f.h.tree().change_screen("test/Elsewhere"));
    f.h.step_seconds(8.0);
    EXPECT_EQ(f.h.tree().current_screen_path(), "test/Elsewhere");
}

TEST_F(CoreLoopTest, DeathsShowTheOverlayAndCloseTheMap) {
    build();
    planner->open_map();
    ASSERT_TRUE(planner->open);
    f.bus().set_thermal_momentum(0.0f);
    EXPECT_EQ(loop->state, S::DEAD);
    EXPECT_FALSE(planner->open);
    EXPECT_TRUE(overlay->is_visible());
    EXPECT_EQ(overlay->cause_label()->text(), "THE CORE FROZE SOLID");
    EXPECT_EQ(f.input_mode().mode(), Mode::DEAD);
    f.h.step_seconds(2.0);
    EXPECT_EQ(f.bus().thermal_momentum(), 0.0f);  // no drain while dead

    loop->on_rewind_requested();
    f.bus().runner_fell.emit();
    EXPECT_EQ(overlay->cause_label()->text(), "LOST TO THE VOID");
}

TEST_F(CoreLoopTest, RewindKeepsOneUpgradeAndResetsTheRun) {
    build();
    charge();
    planner->_on_execute();
    f.h.step_seconds(2.6);
    ASSERT_EQ(loop->state, S::FREEZE);
    const int rewinds = f.bus().rewind_count;
    const int levels = upgrade_levels();
    f.bus().runner_fell.emit();
    ASSERT_EQ(loop->state, S::DEAD);
    overlay->rewind_button()->pressed.emit();

    EXPECT_FALSE(overlay->is_visible());
    EXPECT_EQ(loop->state, S::THAW);
    EXPECT_EQ(f.input_mode().mode(), Mode::OVERWORLD);
    EXPECT_EQ(f.bus().rewind_count, rewinds + 1);
    EXPECT_EQ(upgrade_levels(), levels + 1);
    EXPECT_EQ(f.bus().thermal_momentum(), 100.0f);
    EXPECT_EQ(f.bus().solar_distance(), 0.0f);
    EXPECT_EQ(f.bus().thruster_fuel(), 0.0f);
    EXPECT_EQ(f.bus().cores_carried(), 0);
    EXPECT_EQ(f.bus().current_phase(), Phase::THAW);
    EXPECT_EQ(planner->planet_pos, glm::dvec2(0.0, 0.0));
    EXPECT_EQ(planner->planet_vel, glm::dvec2(34.0, 8.0));
    EXPECT_EQ(encounter->resets, 1);
    EXPECT_EQ(runner->revives, 1);
    EXPECT_EQ(runner->position(), glm::vec3(0.0f, 2.5f, 0.0f));
    EXPECT_FLOAT_EQ(runner->range, float(26.0 + f.services().save().get_hook_bonus()));
    EXPECT_EQ(objective, "HARVEST VOLATILE CORES  (0/3)");
    EXPECT_EQ(loop->freeze_timer, 0.0);

    // A second rewind adds a second level; the first burn costs heat again.
    f.bus().set_thermal_momentum(0.0f);
    loop->on_rewind_requested();
    EXPECT_EQ(upgrade_levels(), levels + 2);
    EXPECT_EQ(f.bus().rewind_count, rewinds + 2);
}

TEST_F(CoreLoopTest, WithoutADeathOverlayDeathRewindsAtOnce) {
    build(false);
    const int rewinds = f.bus().rewind_count;
    f.bus().set_thermal_momentum(0.0f);
    EXPECT_EQ(loop->state, S::THAW);
    EXPECT_EQ(f.bus().rewind_count, rewinds + 1);
    EXPECT_EQ(f.bus().thermal_momentum(), 100.0f);
}

TEST_F(CoreLoopTest, WithoutRunnerOrThrusterChargingDoesNothing) {
    build();
    thruster->queue_free();
    f.bus().set_cores_carried(3);
    f.h.step(2);
    Input::get().action_press("interact");
    f.h.step_seconds(4.0);
    EXPECT_EQ(loop->state, S::CHARGING);
    EXPECT_EQ(loop->charge_progress, 0.0);
    Input::get().action_release("interact");
}

// Charging toggled by presses: one tap starts it and it runs with nothing held, the next tap
// stops it; the objective and prompt say PRESS instead of HOLD.
TEST_F(CoreLoopTest, ChargingCanBeToggledByPresses) {
    f.services().save().set_setting(game::PlayerOptions::CHARGE_TOGGLE, true);
    build();
    carry_cores_to_pad();
    f.h.step(1);
    EXPECT_EQ(objective, "CHARGE THE THRUSTER \u2014 PRESS E AT THE PAD");
    EXPECT_EQ(prompt, "PRESS E \u2014 CHARGE THRUSTER (3 CORES)");
    f.h.tap_key("E");
    f.h.step_seconds(1.0);
    EXPECT_GT(loop->charge_progress, 0.9) << "charging with the key up";
    f.h.tap_key("E");
    f.h.step(2);
    EXPECT_EQ(loop->charge_progress, 0.0) << "the second press stops it";
    f.h.tap_key("E");
    f.h.step_seconds(3.1);
    EXPECT_EQ(loop->state, S::BURN_READY);
}

} // namespace
} // namespace kel::test
