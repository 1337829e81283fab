// The slice's interface played through as a player would, with the keyboard
// and the mouse: the tutorial, harvesting, charging at the pad, the burn on
// the Astrolabe, the freeze, completion; a misaligned burn drifting into the
// freeze, a death there and the rewind from the death card. The runner,
// thruster, encounter and cores are stand-ins moved by the test; every part
// of this issue is the real one, started by a stand-in world builder.
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/overworld/interface/DeathOverlay.h"
#include "game/overworld/interface/KelvarineHUD.h"
#include "game/overworld/interface/SubtitleDisplay.h"
#include "game/overworld/interface/TutorialSequence.h"
#include "game/overworld/loop/CoreLoopManager.h"
#include "game/overworld/planner/AstrolabeUI.h"
#include "game/overworld/radio/AudioIntegrator.h"
#include "game/progress/ChronoSaveManager.h"
#include "tests/game/overworld/SliceFixture.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

namespace kel::test {
namespace {

using namespace game;
using S = CoreLoopManager::S;

/// Announces the world one frame after it is built, hands input to gameplay
/// and opens the map on "astrolabe_toggle", as the world builder does.
class StandInBuilder : public Node, public WorldReadyRole {
public:
    StandInBuilder() : Node("MainGameController") {}
    Signal<>& world_ready_event() override { return world_ready; }
    Signal<> world_ready;

protected:
    void process(double) override {
        if (_announced || ++_frames < 2) return;
        _announced = true;
        world_ready.emit();
        Services::get()->input_mode().set_mode(Mode::OVERWORLD);
    }
    void unhandled_input(InputEvent& ev) override {
        if (!ev.is_action_pressed("astrolabe_toggle") || !Services::get()->input_mode().is_gameplay()) return;
        ev.handled = true;
        if (auto* p = Services::get()->bus().ref_as<AstrolabeUI>("astrolabe")) p->open_map();
    }

private:
    int _frames = 0;
    bool _announced = false;
};

class SlicePlaythrough : public ::testing::Test {
protected:
    void SetUp() override {
        builder = f.add<StandInBuilder>();
        runner = builder->make<FakeRunner>();
        runner->spawn = {0.0f, 1.0f, 0.0f};
        runner->set_position(runner->spawn);
        thruster = builder->make<FakeThruster>();
        encounter = builder->make<FakeEncounter>();
        builder->make<Node3D>("Waymark_Jump")->set_position({0.0f, 1.2f, -16.0f});
        builder->make<Node3D>("Waymark_GapFar")->set_position({0.0f, 1.2f, -38.0f});
        const glm::vec3 spots[] = {{-6, 1, -44}, {0, 1, -47}, {6, 1, -44}, {-12, 1, -50}, {12, 1, -50}};
        for (int i = 0; i < 5; ++i) cores.push_back(builder->make<FakeCore>("Core_" + std::to_string(i), spots[i]));
        auto p = std::make_unique<AstrolabeUI>();
        p->sim = slice_map();
        p->set_start_orbit({0.0, 0.0}, {34.0, 8.0});
        p->dest_world = glm::dvec2(2400.0, -600.0);
        planner = builder->add(std::move(p));
        f.bus().register_ref("astrolabe", planner);
        hud = builder->add(KelvarineHUD::instantiate());
        builder->add(SubtitleDisplay::instantiate());
        death = builder->make<DeathOverlay>();
        tutorial = builder->make<TutorialSequence>();
        radio = builder->make<AudioIntegrator>();
        loop = builder->make<CoreLoopManager>();
        f.h.step(3);
    }
    std::string hud_text(const char* name) { return hud->label(name)->text(); }
    // The stand-in runner walks there (the real one is driven by WASD).
    void walk_to(glm::vec3 p) {
        runner->set_position(p);
        f.h.step(2);
    }
    // A core picked up as the real pickup does it.
    void take(FakeCore* c) {
        walk_to(c->position());
        c->collected = true;
        f.bus().set_cores_carried(f.bus().cores_carried() + 1);
        f.h.step(1);
    }
    void charge_at_pad() {
        walk_to({0.0f, 0.0f, -61.0f});
        f.h.key("E", true);
        f.h.step_seconds(3.2);
        f.h.key("E", false);
        f.h.step(1);
    }
    // Aims the map's burn along `dir` with the mouse, as the player does.
    void aim(glm::dvec2 dir) {
        const glm::vec2 centre = f.h.tree().viewport_size() * 0.5f;
        f.h.mouse_motion(centre + glm::vec2(glm::normalize(dir)) * 150.0f);
        f.h.step(1);
    }
    void click(Button* b) {
        const glm::vec2 p = b->global_position() + b->size() * 0.5f;
        f.h.mouse_button(MouseButton::LEFT, true, p);
        f.h.step(1);
        f.h.mouse_button(MouseButton::LEFT, false, p);
        f.h.step(1);
    }
    glm::dvec2 to_new_hearth() const { return *planner->dest_world - planner->planet_pos; }

    SliceFixture f;
    StandInBuilder* builder = nullptr;
    FakeRunner* runner = nullptr;
    FakeThruster* thruster = nullptr;
    FakeEncounter* encounter = nullptr;
    std::vector<FakeCore*> cores;
    AstrolabeUI* planner = nullptr;
    KelvarineHUD* hud = nullptr;
    DeathOverlay* death = nullptr;
    TutorialSequence* tutorial = nullptr;
    AudioIntegrator* radio = nullptr;
    CoreLoopManager* loop = nullptr;
};

TEST_F(SlicePlaythrough, FromTheThawThroughAnAlignedBurnToCompletion) {
    ASSERT_TRUE(loop->started);
    EXPECT_TRUE(tutorial->started());
    EXPECT_EQ(f.input_mode().mode(), Mode::OVERWORLD);
    // The core loop wrote last: its objective shows.
    EXPECT_EQ(hud_text("ObjectiveLabel"), "OBJECTIVE: HARVEST VOLATILE CORES  (0/3)");
    EXPECT_TRUE(radio->playing());

    // The tutorial, step by step.
    walk_to({0.0f, 1.0f, -5.0f});
    EXPECT_EQ(hud_text("ObjectiveLabel"), "OBJECTIVE: CROSS THE ROCK \u2014 JUMP WITH SPACE");
    walk_to({0.0f, 1.2f, -14.0f});
    EXPECT_EQ(hud_text("ObjectiveLabel"), "OBJECTIVE: GRAPPLE THE GAP \u2014 AIM AT A BLUE ANCHOR, RIGHT-CLICK");
    walk_to({0.0f, 1.2f, -36.0f});
    EXPECT_EQ(tutorial->step, 3);
    EXPECT_EQ(hud_text("NavLabel").rfind("\u2192 VOLATILE CORES", 0), 0u);
    take(cores[0]);
    EXPECT_TRUE(tutorial->done);
    EXPECT_EQ(hud_text("CoresLabel"), "VOLATILE CORES: 1");
    take(cores[1]);
    take(cores[2]);
    EXPECT_EQ(loop->state, S::CHARGING);
    EXPECT_EQ(hud_text("ObjectiveLabel"), "OBJECTIVE: CHARGE THE THRUSTER \u2014 HOLD E AT THE PAD");
    f.h.step(1);  // the HUD writes its per-frame lines before the loop moves on
    EXPECT_EQ(hud_text("NavLabel").rfind("\u2192 THRUSTER PAD", 0), 0u);

    EXPECT_EQ(hud_text("PhaseLabel"), "THE THAW \u2014 the planet holds while the thruster charges");
    charge_at_pad();
    ASSERT_EQ(loop->state, S::BURN_READY);
    EXPECT_EQ(hud_text("PromptLabel"), "PRESS T");
    EXPECT_EQ(hud_text("PhaseLabel"), "THE BURN \u2014 the planet holds until you burn");
    EXPECT_EQ(hud_text("FuelLabel"), "THRUSTER FUEL: 100");
    EXPECT_EQ(thruster->ignitions, 1);

    // T opens the map; cancelling and opening again keeps the way back clear.
    f.h.tap_key("T");
    ASSERT_TRUE(planner->open);
    EXPECT_FALSE(hud->is_visible());
    f.h.tap_key("Escape");
    EXPECT_FALSE(planner->open);
    EXPECT_EQ(hud_text("PromptLabel"), "PRESS T");
    f.h.tap_key("T");
    ASSERT_TRUE(planner->open);
    aim(to_new_hearth());
    for (int i = 0; i < 5; ++i) f.h.tap_key("W");
    EXPECT_EQ(planner->preview_power, 1.0);
    EXPECT_TRUE(planner->burn_is_aligned(planner->planned_dv()));
    f.h.tap_key("Return");
    EXPECT_EQ(loop->state, S::BURN);
    EXPECT_EQ(f.bus().thruster_fuel(), 40.0f);
    f.h.tap_key("Escape");
    EXPECT_EQ(hud_text("ObjectiveLabel"), "OBJECTIVE: COURSE SET \u2014 THE FREEZE IS COMING");
    EXPECT_EQ(hud_text("PhaseLabel"), "THE BURN \u2014 course is set");
    // Back on the map after the burn: 40 fuel is too little for another, not "none yet".
    f.h.tap_key("T");
    ASSERT_TRUE(planner->open);
    aim(to_new_hearth());
    EXPECT_EQ(planner->find<Label>("CorridorHint")->text(),
              "AIM INSIDE THE GREEN CORRIDOR \u2014 TOO LITTLE FUEL FOR ANOTHER BURN");
    f.h.tap_key("Escape");

    f.h.step_seconds(2.6);
    ASSERT_EQ(loop->state, S::FREEZE);
    EXPECT_EQ(encounter->troopers, 3);
    EXPECT_EQ(hud_text("CountdownLabel").rfind("HOLD ON: ", 0), 0u);
    walk_to({0.0f, 0.0f, -58.0f});  // shelter by the thruster, and pulse the troopers
    encounter->troopers = 0;
    f.h.step_seconds(90.0, 1.0 / 30.0);
    ASSERT_EQ(loop->state, S::COMPLETE);
    EXPECT_GT(f.bus().thermal_momentum(), 50.0f);
    EXPECT_EQ(hud_text("PhaseLabel"), "ORBIT SUSTAINED");
    EXPECT_EQ(f.services().save().data["best_result"], 1);
    // To the menu once the victory has been said (at least 6 s, at most 16 s).
    f.h.step_seconds(5.9);
    EXPECT_NE(f.h.tree().current_screen_path(), "scenes/ui/MainMenu");
    for (int i = 0; i < 60 * 11 && f.h.tree().current_screen_path() != "scenes/ui/MainMenu"; ++i) f.h.step(1);
    EXPECT_EQ(f.h.tree().current_screen_path(), "scenes/ui/MainMenu");
}

TEST_F(SlicePlaythrough, AMisalignedBurnDriftsIntoTheFreezeADeathThereAndTheRewind) {
    for (int i = 0; i < 3; ++i) take(cores[size_t(i)]);
    charge_at_pad();
    f.h.tap_key("T");
    ASSERT_TRUE(planner->open);
    aim(-to_new_hearth());
    for (int i = 0; i < 5; ++i) f.h.tap_key("W");
    EXPECT_FALSE(planner->burn_is_aligned(planner->planned_dv()));
    EXPECT_EQ(planner->find<Label>("CorridorHint")->text(), "AIM OUTSIDE THE GREEN CORRIDOR \u2014 THIS BURN WOULD BE MISALIGNED");
    f.h.tap_key("Return");
    f.h.tap_key("Escape");
    EXPECT_EQ(loop->state, S::BURN);
    EXPECT_EQ(hud_text("ObjectiveLabel"), "OBJECTIVE: TOO LITTLE FUEL FOR ANOTHER BURN \u2014 DRIFTING INTO THE FREEZE");
    EXPECT_EQ(hud_text("FuelLabel"), "THRUSTER FUEL: 40");
    EXPECT_EQ(hud_text("PromptLabel"), "");
    f.h.step_seconds(4.1);
    ASSERT_EQ(loop->state, S::FREEZE);

    // Away from the thruster with three troopers channeling: the core freezes.
    walk_to({0.0f, 1.0f, -30.0f});
    const int levels = f.services().save().upgrade_level("hook_range") + f.services().save().upgrade_level("thermal_suit") +
                       f.services().save().upgrade_level("thruster_output") + f.services().save().upgrade_level("pulse_recharge");
    f.h.step_seconds(60.0, 1.0 / 30.0);
    ASSERT_EQ(loop->state, S::DEAD);
    EXPECT_TRUE(death->is_visible());
    EXPECT_EQ(death->cause_label()->text(), "THE CORE FROZE SOLID");
    EXPECT_EQ(f.input_mode().mode(), Mode::DEAD);
    f.h.tap_key("T");  // no map from the death card
    EXPECT_FALSE(planner->open);

    int intro_lines = 0;
    f.bus().radio_line.connect([&](int, const std::string& t) {
        intro_lines += t == AudioIntegrator::subtitle_for("cue_intro_pancake_0_0.wav");
    });
    click(death->rewind_button());
    EXPECT_FALSE(death->is_visible());
    EXPECT_EQ(loop->state, S::THAW);
    EXPECT_EQ(f.input_mode().mode(), Mode::OVERWORLD);
    EXPECT_NEAR(f.bus().thermal_momentum(), 100.0f, 0.01f);
    EXPECT_EQ(encounter->resets, 1);
    EXPECT_EQ(runner->position(), glm::vec3(0.0f, 2.5f, 0.0f));
    EXPECT_EQ(f.services().save().upgrade_level("hook_range") + f.services().save().upgrade_level("thermal_suit") +
                  f.services().save().upgrade_level("thruster_output") + f.services().save().upgrade_level("pulse_recharge"),
              levels + 1);
    EXPECT_NE(hud_text("KeptLabel"), "");
    EXPECT_GT(hud->rewind_progress(), 0.0f);  // the rewind effect plays
    EXPECT_EQ(hud_text("ObjectiveLabel"), "OBJECTIVE: HARVEST VOLATILE CORES  (0/3)");
    f.h.step_seconds(8.0);
    EXPECT_EQ(intro_lines, 0);  // each cue is heard once per visit
    EXPECT_EQ(tutorial->step, 1);  // the tutorial still waits on its jump step, not restarted
}

} // namespace
} // namespace kel::test
