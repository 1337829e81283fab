// The real slice screen played through headless as a player would, with the
// keys: the runner swings over the ridge on the heat-hook to the core field,
// harvests three cores, holds E at the thruster pad, opens the Astrolabe
// with T, aims at New Hearth with the mouse, raises the power with W, burns
// with Enter, closes with Escape, shelters by the lit thruster through the
// freeze and the slice completes; the Heliovore rises, the escape card takes the air-brake
// and its ending leads to the main menu. The walking is steered by
// turning the runner toward each waypoint, as a player turns the mouse.
// With KEL_OVERWORLD_SHOTS=DIR it also keeps pictures of the moments on the way.
#include "engine/input/Input.h"
#include "engine/scene3d/Camera3D.h"
#include "engine/scene3d/Node3D.h"
#include "engine/ui/Label.h"
#include "game/app/Game.h"
#include "game/overworld/actors/CoreRunner.h"
#include "engine/ui/Button.h"
#include "game/overworld/finale/ChoiceSystem.h"
#include "game/overworld/interface/DeathOverlay.h"
#include "game/overworld/radio/AudioIntegrator.h"
#include "game/overworld/interface/KelvarineHUD.h"
#include "game/overworld/interface/TutorialSequence.h"
#include "game/overworld/loop/CoreLoopManager.h"
#include "game/overworld/loop/MainGameController.h"
#include "game/overworld/planner/AstrolabeUI.h"
#include "game/overworld/roles/SliceRoles.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/services/InputMode.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "support/game/GameHarness.h"
#include "support/game/ShotCamera.h"
#include "support/GlWindow.h"
#include "tests/game/overworld/RadioWatch.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace kel::test {
namespace {

using namespace game;
using S = CoreLoopManager::S;

class SliceEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.start(OVERWORLD_SCREEN));
        h.step(3);
        runner = Node3D::as_3d(h.find("CoreRunner"));
        role = dynamic_cast<RunnerRole*>(h.find("CoreRunner"));
        loop = h.find<CoreLoopManager>("CoreLoopManager");
        hud = h.find<KelvarineHUD>("KelvarineHUD");
        planner = bus().ref_as<AstrolabeUI>("astrolabe");
        h.tree().current_screen()->make<RadioWatch>(radio_log);
        if (std::getenv("KEL_OVERWORLD_SHOTS")) {
            gl = std::make_unique<GlWindow>(ShotCamera::MAX_W, ShotCamera::MAX_H);
            if (gl->ok()) cam = std::make_unique<ShotCamera>(h, "KEL_OVERWORLD_SHOTS");
        }
    }
    void shot(const std::string& name) {
        if (!cam || !cam->ok()) return;
        for (glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(800, 600)}) {
            cam->resize(size);
            cam->save(cam->shoot(), "slice_" + name + "_" + std::to_string(size.x) + "x" + std::to_string(size.y));
        }
        cam->resize({1280, 720});
    }
    PlanetaryStateBus& bus() { return Services::get()->bus(); }
    std::string hud_text(const char* name) { return hud->label(name)->text(); }

    // Walks toward `target` (turning to face it each frame) until within `radius`
    // metres on the ground plane; false if it takes longer than `seconds`.
    bool walk_to(glm::vec3 target, float radius, double seconds = 20.0) {
        h.key("W", true);
        bool there = false;
        for (int i = 0; i < int(seconds * 60.0) && !there; ++i) {
            const glm::vec3 p = runner->global_position();
            const glm::vec2 d(target.x - p.x, target.z - p.z);
            there = glm::length(d) < radius;
            if (!there) role->set_view_angles(std::atan2(-d.x, -d.y), -0.08f);
            h.step(1);
        }
        h.key("W", false);
        h.step(8);  // come to rest
        return there;
    }

    // Frames until `done` holds; false when `seconds` of game time pass first.
    bool until(const std::function<bool()>& done, double seconds, double dt = 1.0 / 30.0) {
        for (double t = 0.0; t < seconds && !done(); t += dt)
            if (!h.step_seconds(dt, dt)) return done();
        return done();
    }
    void click(Button* b) {
        const glm::vec2 p = b->global_position() + b->size() * 0.5f;
        h.mouse_button(MouseButton::LEFT, true, p);
        h.step(1);
        h.mouse_button(MouseButton::LEFT, false, p);
        h.step(1);
    }
    // From the thaw's start over the ridge, three cores, the charge, the
    // burn on the Astrolabe, the freeze by the lit thruster, to the slice's completion.
    // `ponder`: seconds spent looking at the map before the burn.
    void play_to_completion(bool first_attempt = true, double ponder = 0.0) {
        play_to_freeze(first_attempt, ponder);
        hold_the_freeze();
    }
    void play_to_freeze(bool first_attempt, double ponder);
    void hold_the_freeze();
    // From the ridge's far side west to the fault rail and onto it.
    void ride_the_rail();
    // Off the world's edge: the death card, and its rewind.
    void fall_and_rewind();
    // Off the pad, round the rock and over the ridge on the heat-hook.
    void cross_ridge(bool first_attempt);

    GameHarness h;
    RadioLog radio_log;
    Node3D* runner = nullptr;
    RunnerRole* role = nullptr;
    CoreLoopManager* loop = nullptr;
    KelvarineHUD* hud = nullptr;
    AstrolabeUI* planner = nullptr;
    std::unique_ptr<GlWindow> gl;
    std::unique_ptr<ShotCamera> cam;
};

void SliceEndToEnd::cross_ridge(bool first_attempt) {
    // Round the rock, over the ridge on the hook from "Anchor_Mid", then through the core field.
    ASSERT_TRUE(walk_to({0.0f, 0.0f, -6.0f}, 1.5f)) << "left the pad";
    if (first_attempt) {
        EXPECT_EQ(hud_text("ObjectiveLabel"), "OBJECTIVE: CROSS THE ROCK \u2014 JUMP WITH SPACE");
    }
    ASSERT_TRUE(walk_to({6.0f, 0.0f, -12.0f}, 1.0f));
    ASSERT_TRUE(walk_to(MainGameController::WAYMARK_JUMP, 0.8f));
    auto* body = h.find<CoreRunner>("CoreRunner");
    ASSERT_NE(body, nullptr);
    const glm::vec3 to_anchor = MainGameController::ANCHORS[1].at - body->cam->global_position();
    role->set_view_angles(std::atan2(-to_anchor.x, -to_anchor.z),
                          std::atan2(to_anchor.y, std::sqrt(to_anchor.x * to_anchor.x + to_anchor.z * to_anchor.z)));
    h.step(2);
    const auto right_click = [&] {
        h.mouse_button(MouseButton::RIGHT, true, {640, 360});
        h.step(5);
        h.mouse_button(MouseButton::RIGHT, false, {640, 360});
        h.step(1);
    };
    right_click();
    ASSERT_EQ(body->hook_state, CoreRunner::HookState::ATTACHED);
    h.key("W", true);
    for (int i = 0; i < 240 && runner->global_position().z > -27.0f; ++i) h.step(1);
    right_click();
    for (int i = 0; i < 240 && !body->is_on_floor(); ++i) h.step(1);
    h.key("W", false);
    ASSERT_LT(runner->global_position().z, -28.0f) << "over the ridge";
}

void SliceEndToEnd::play_to_freeze(bool first_attempt, double ponder) {
    EXPECT_NE(runner, nullptr);
    EXPECT_NE(role, nullptr);
    EXPECT_NE(loop, nullptr);
    EXPECT_NE(hud, nullptr);
    EXPECT_NE(planner, nullptr);
    EXPECT_EQ(loop->state, S::THAW);
    EXPECT_EQ(Services::get()->input_mode().mode(), Mode::OVERWORLD);

    // Round the rock, over the ridge on the hook from "Anchor_Mid", then through the core field.
    cross_ridge(first_attempt);
    ASSERT_TRUE(walk_to({24.0f, 0.0f, -31.0f}, 1.5f)) << "along the ridge's far side";
    role->set_view_angles(std::atan2(24.0f, -19.0f), -0.08f);  // looking back: the core field behind, off to the right
    h.step(2);
    shot("thaw_compass");
    for (glm::vec3 core : {MainGameController::CORES[4], MainGameController::CORES[2], MainGameController::CORES[1]})
        EXPECT_TRUE(walk_to(core, 0.6f)) << core.x << "," << core.z;
    EXPECT_EQ(bus().cores_carried(), 3);
    h.step(2);
    EXPECT_EQ(loop->state, S::CHARGING);
    EXPECT_EQ(hud_text("NavLabel").rfind("\u2192 THRUSTER PAD", 0), 0u);

    // To the pad and hold E.
    EXPECT_TRUE(walk_to(MainGameController::THRUSTER_ORIGIN + glm::vec3(0.0f, 0.0f, 6.2f), 0.8f));
    EXPECT_EQ(hud_text("PromptLabel"), "HOLD E \u2014 CHARGE THRUSTER (3 CORES)");
    shot("pad");
    h.key("E", true);
    h.step_seconds(3.3);
    h.key("E", false);
    h.step(2);
    EXPECT_EQ(loop->state, S::BURN_READY);
    EXPECT_EQ(hud_text("PromptLabel"), "PRESS T");

    // The Astrolabe: aim at New Hearth, full power, burn, close.
    h.tap_key("T");
    EXPECT_TRUE(planner->open);
    const glm::vec2 centre = h.tree().viewport_size() * 0.5f;
    const glm::dvec2 to = glm::normalize(*planner->dest_world - planner->planet_pos);
    h.mouse_motion(centre + glm::vec2(to) * 160.0f);
    h.step(1);
    for (int i = 0; i < 5; ++i) h.tap_key("W");
    // The orbit may be swinging round the giant: the map says so; close it and let it coast.
    const Label* hint = planner->find<Label>("CorridorHint");
    for (int tries = 0; tries < 10 && planner->corridor_half_angle() <= 0.0; ++tries) {
        EXPECT_EQ(hint->text().rfind("THE ORBIT SWINGS BACK TOWARD THE CORRIDOR IN ", 0), 0u) << hint->text();
        h.tap_key("Escape");
        h.step_seconds(2.0);
        h.tap_key("T");
        h.mouse_motion(centre + glm::vec2(glm::normalize(*planner->dest_world - planner->planet_pos)) * 160.0f);
        h.step(1);
        for (int i = 0; i < 5; ++i) h.tap_key("W");
    }
    EXPECT_TRUE(planner->burn_is_aligned(planner->planned_dv()));
    shot("astrolabe");
    h.step_seconds(ponder);
    h.tap_key("Return");
    EXPECT_EQ(loop->state, S::BURN);
    h.tap_key("Escape");
    EXPECT_FALSE(planner->open);
    EXPECT_EQ(Services::get()->input_mode().mode(), Mode::OVERWORLD);

    h.step_seconds(2.7);
    EXPECT_EQ(loop->state, S::FREEZE);
    EXPECT_EQ(hud_text("NavLabel").rfind("\u2192 LIT THRUSTER", 0), 0u);
    h.step_seconds(3.0);
    shot("freeze");
}

void SliceEndToEnd::hold_the_freeze() {
    // Hold the pad and pulse the Umbra troopers off the thruster whenever the pulse is ready.
    for (int i = 0; i < 91 * 2 && loop->state == S::FREEZE; ++i) {
        if (i % 15 == 0) h.tap_key("Q");
        h.step_seconds(0.5, 1.0 / 30.0);
    }
    EXPECT_EQ(loop->state, S::COMPLETE) << "heat " << bus().thermal_momentum();
    EXPECT_EQ(hud_text("ObjectiveLabel"), "OBJECTIVE: SLICE COMPLETE \u2014 ORBIT SUSTAINED");
}

TEST_F(SliceEndToEnd, FromTheThawToCompletionOnTheKeys) {
    ASSERT_NE(runner, nullptr);
    ASSERT_NE(role, nullptr);
    ASSERT_NE(loop, nullptr);
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(planner, nullptr);
    play_to_completion();
    ASSERT_EQ(loop->state, S::COMPLETE);
    // The last act: the new star is the Heliovore, once the victory has been said; the
    // escape card; the air-brake's ending.
    auto* card = h.find<ChoiceSystem>("ChoiceSystem");
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(until([&] { return card->active_choice() == "leviathan_escape"; }, 40.0));
    EXPECT_NE(h.tree().current_screen_path(), "scenes/ui/MainMenu") << "the epilogue leads out";
    EXPECT_TRUE(h.tree().is_paused());
    h.tap_key("2");
    h.step_seconds(3.5);
    EXPECT_FALSE(h.tree().is_paused());
    // The way out waits for the radio's last lines.
    for (int i = 0; i < 240 && h.tree().current_screen_path() != "scenes/ui/MainMenu"; ++i) h.step_seconds(0.5, 1.0 / 30.0);
    EXPECT_EQ(h.tree().current_screen_path(), "scenes/ui/MainMenu");
    EXPECT_TRUE(radio_log.faults.empty()) << radio_log.report();
    EXPECT_GT(radio_log.lines, 10);
}

void SliceEndToEnd::ride_the_rail() {
    ASSERT_TRUE(walk_to({-21.0f, 0.0f, -33.0f}, 1.5f));
    auto* grinder = dynamic_cast<GrindRole*>(h.find("CoreRunner"));
    ASSERT_NE(grinder, nullptr);
    h.key("W", true);
    for (int i = 0; i < 240 && !grinder->is_grinding(); ++i) {
        const glm::vec3 p = runner->global_position();
        role->set_view_angles(std::atan2(-(-22.0f - p.x), -(-38.0f - p.z)), -0.08f);
        h.step(1);
    }
    h.key("W", false);
    EXPECT_TRUE(grinder->is_grinding()) << "on the rail";
    h.step_seconds(3.0);
}

void SliceEndToEnd::fall_and_rewind() {
    bus().runner_fell.emit();
    h.step(2);
    auto* death = h.find<DeathOverlay>("DeathOverlay");
    ASSERT_NE(death, nullptr);
    ASSERT_TRUE(death->rewind_button() && death->rewind_button()->is_visible_in_tree());
    click(death->rewind_button());
    ASSERT_TRUE(until([&] { return loop->state == S::THAW; }, 3.0));
}

// A slow player who keeps falling: lingers at the start until the sun's warning, crosses the
// ridge, rides the fault rail and falls off the world; on the next attempt lingers through
// the rewind's words and the start told afresh, until the warning again, rides the rail
// again and falls; then plays to the freeze and falls there; then ponders the map, holds
// the freeze, and lets the escape card run out, so the finale's surf runs to its end. Every
// voice file the game ships is heard on the way but the escape's answers to how it is
// played (EscapePlay hears those), and every line of the finale before the main menu.
TEST_F(SliceEndToEnd, ASlowPlayerWhoKeepsFallingHearsEveryVoiceAndTheWholeFinale) {
    ASSERT_NE(runner, nullptr);
    ASSERT_NE(role, nullptr);
    auto* radio = h.find<AudioIntegrator>(AudioIntegrator::NAME);
    ASSERT_NE(radio, nullptr);
    std::vector<std::string> finale_lines;
    radio->line_started.connect([&](const RadioCueLine& l) {
        if (bus().current_phase() == Phase::SLICE_COMPLETE) finale_lines.push_back(std::string(l.file));
    });
    const auto linger_till_the_warning = [&] {
        ASSERT_TRUE(until([&] { return bus().solar_distance() >= 0.8f; }, 220.0)) << "the sun's warning";
        h.step_seconds(1.0);
    };

    linger_till_the_warning();
    cross_ridge(true);
    ride_the_rail();
    EXPECT_TRUE(radio->was_played("first_grind"));
    fall_and_rewind();

    linger_till_the_warning();
    cross_ridge(false);
    ride_the_rail();
    ASSERT_TRUE(until([&] { return radio->idle(); }, 20.0));
    fall_and_rewind();

    play_to_freeze(false, 12.0);
    ASSERT_TRUE(until([&] { return radio->idle(); }, 60.0)) << "the freeze's words";
    fall_and_rewind();
    ASSERT_TRUE(until([&] { return radio->idle(); }, 60.0));

    play_to_completion(false, 12.0);
    ASSERT_EQ(loop->state, S::COMPLETE);
    auto* card = h.find<ChoiceSystem>("ChoiceSystem");
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(until([&] { return card->active_choice() == "leviathan_escape"; }, 40.0));
    ASSERT_TRUE(until([&] { return h.tree().current_screen_path() == "scenes/ui/MainMenu"; }, 260.0));

    EXPECT_TRUE(radio_log.faults.empty()) << radio_log.report();
    std::vector<std::string> unheard;
    for (const RadioCueLine& l : RADIO_LINES)
        if (!l.file.empty() && l.cue.rfind("escape_", 0) != 0 && !radio_log.voiced.count(std::string(l.file)))
            unheard.push_back(std::string(l.file));
    EXPECT_TRUE(unheard.empty()) << "never heard: " << ::testing::PrintToString(unheard);
    // The finale's own lines, all of them before the menu.
    for (const RadioCueLine& l : RADIO_LINES)
        if (!l.file.empty() && (l.cue == "supernova_surf" || (l.feed == RadioFeed::SCRIPT && l.cue == "victory"))) {
            EXPECT_NE(std::find(finale_lines.begin(), finale_lines.end(), std::string(l.file)), finale_lines.end()) << l.file;
        }
}

} // namespace
} // namespace kel::test
