// The slice's course played as a person plays it, headless, at 30, 60 and 144 fps: only
// keys, mouse motion and the right button reach the game. From the pad over the rock, the
// heat-hook on "Anchor_Mid" swinging the runner over the ridge, three cores, and the
// thruster charged by holding E. Along the way the runner must not snag: off the pad's
// edge and along the ridge's base it keeps its speed; and the radio's lines keep to their
// voices and subtitles at every frame rate.
//
// KEL_PLAY_RECORD=FILE writes the 60 fps run's input as a replay (--replay=FILE with
// --fixed-dt=0.0166667 plays it again in a window, for pictures).
//
// Then the whole slice so played, to the main menu, and its recording (made in a window,
// RecordTheSliceInAWindow: tests/data/replay/keys_mouse_slice.jsonl) replayed with the
// radio watched every frame.
#include "engine/core/RunSeed.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene3d/Camera3D.h"
#include "game/app/Game.h"
#include "game/overworld/actors/ContinentalThruster.h"
#include "game/overworld/actors/CoreRunner.h"
#include "game/overworld/actors/GrappleAnchor.h"
#include "game/overworld/actors/VolatileCorePickup.h"
#include "game/overworld/finale/ChoiceSystem.h"
#include "game/overworld/loop/CoreLoopManager.h"
#include "game/overworld/planner/AstrolabeUI.h"
#include "game/services/InputMode.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "support/game/GameHarness.h"
#include "support/game/WindowedGame.h"
#include "tests/game/overworld/RadioWatch.h"
#include "tests/game/overworld/loop/PlayClock.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <type_traits>

namespace kel::test {
namespace {

using game::CoreRunner;

constexpr float PI = 3.14159265f;

/// Plays the slice with the inputs a player has, at one frame rate, on a headless harness
/// or in a window (WindowedGame).
template <class H>
class BasicPlayer : public PlayClock {
public:
    template <class... A>
    explicit BasicPlayer(double fps, A&&... harness_args) : h(std::forward<A>(harness_args)...), dt(1.0 / fps) {
        if constexpr (std::is_same_v<H, GameHarness>) {
            EXPECT_TRUE(h.ok()) << h.error();
            EXPECT_TRUE(h.start(game::OVERWORLD_SCREEN));
        } else {
            if (!h.ok()) return;  // no GL here: the test skips
            EXPECT_TRUE(h.open(game::OVERWORLD_SCREEN));
        }
        while (game::Services::get()->input_mode().mode() != game::Mode::OVERWORLD && h.tree().time() < 2.0) frame();
        runner = dynamic_cast<CoreRunner*>(h.tree().find_node("CoreRunner"));
        h.tree().current_screen()->template make<RadioWatch>(radio);
    }
    ~BasicPlayer() { Input::get().release_all(); }
    template <class T>
    T* find(const std::string& name) { return dynamic_cast<T*>(h.tree().find_node(name)); }

    void frame() override {
        h.step(1, dt);
        if (watch) watch();
    }
    double now() override { return h.tree().time(); }
    void hold(const char* key) { h.key(key, true); }
    void let_go(const char* key) { h.key(key, false); }
    void tap(const char* key) {
        hold(key);
        wait(0.08);
        let_go(key);
    }
    void right_click() {
        h.mouse_button(MouseButton::RIGHT, true, {640, 360});
        wait(0.08);
        h.mouse_button(MouseButton::RIGHT, false, {640, 360});
        frame();
    }
    /// Moves the mouse so the view turns by (yaw, pitch) radians, as a hand does: in a few
    /// pieces over about a fifth of a second.
    void turn(float yaw, float pitch) {
        const float sens = float(runner->mouse_sensitivity);
        const int pieces = 6;
        for (int i = 0; i < pieces; ++i) {
            h.mouse_motion({640, 360}, {-yaw / sens / pieces, -pitch / sens / pieces});
            wait(0.2 / pieces);
        }
    }
    /// Turns the view toward a point (the camera's line of sight onto it).
    void look_at(glm::vec3 target) {
        const glm::vec3 eye = runner->cam->global_position();
        const glm::vec3 d = target - eye;
        const float yaw = std::atan2(-d.x, -d.z);
        const float pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
        turn(wrap_angle(yaw - runner->yaw()), pitch - runner->pitch());
    }
    /// Walks (W held, steering with the mouse) until within `reach` of `target` on the ground.
    bool walk_to(glm::vec3 target, float reach, double seconds, bool sprint = false) {
        hold("W");
        if (sprint) hold("Left Shift");
        const bool ok = until(
            [&] {
                const glm::vec3 d = target - runner->global_position();
                if (std::sqrt(d.x * d.x + d.z * d.z) < reach) return true;
                const float want = std::atan2(-d.x, -d.z), off = wrap_angle(want - runner->yaw());
                if (std::abs(off) > 0.01f)
                    h.mouse_motion({640, 360}, {-std::clamp(off, -0.15f, 0.15f) / float(runner->mouse_sensitivity), 0.0f});
                return false;
            },
            seconds);
        let_go("W");
        if (sprint) let_go("Left Shift");
        return ok;
    }
    glm::vec3 at() const { return runner->global_position(); }
    float hspeed() const { return std::sqrt(runner->velocity.x * runner->velocity.x + runner->velocity.z * runner->velocity.z); }

    H h;
    double dt;
    CoreRunner* runner = nullptr;
    std::function<void()> watch;  ///< after every frame
    RadioLog radio;               ///< what the radio and the subtitles did meanwhile
};
using Player = BasicPlayer<GameHarness>;

TEST(CoursePlay, PadRockHookRidgeCoresAndCharge) {
    for (double fps : {30.0, 60.0, 144.0}) {
        std::vector<std::string> args;
        if (const char* rec = std::getenv("KEL_PLAY_RECORD"); rec && fps == 60.0) args.push_back(std::string("--record=") + rec);
        Player p(fps, args);
        ASSERT_NE(p.runner, nullptr);
        SCOPED_TRACE(std::to_string(int(fps)) + " fps");
        game::PlanetaryStateBus& bus = game::Services::get()->bus();

        // Off the pad and at the rock: full walking speed all the way, the pad's edge
        // (its top is 2.5 cm above the ground) included.
        float slowest_walk = 99.0f;
        p.hold("W");
        p.until([&] { return p.hspeed() > 6.9f; }, 1.0);
        p.watch = [&] { slowest_walk = std::min(slowest_walk, p.hspeed()); };
        ASSERT_TRUE(p.until([&] { return p.at().z < -5.4f; }, 3.0));
        p.watch = nullptr;
        EXPECT_GT(slowest_walk, 6.9f) << "snagged between the pad and the rock";

        // The jump onto the rock (top 1.2 m) and down its far side.
        float on_rock = 0.0f;
        p.watch = [&] {
            if (p.at().z < -8.6f && p.at().z > -11.4f && p.runner->is_on_floor()) on_rock = std::max(on_rock, p.at().y);
        };
        p.tap("Space");
        ASSERT_TRUE(p.until([&] { return p.at().z < -15.0f; }, 3.0));
        p.watch = nullptr;
        p.let_go("W");
        EXPECT_NEAR(on_rock, 1.2f, 0.05f) << "walked over the rock's top";
        p.wait(0.5);
        EXPECT_TRUE(p.runner->is_on_floor());

        // The heat-hook: aim at the high anchor, fire, swing over the ridge holding W.
        auto* mid = p.h.find<game::GrappleAnchor>("Anchor_Mid");
        ASSERT_NE(mid, nullptr);
        p.look_at(mid->global_position());
        p.frame();
        EXPECT_EQ(p.runner->aim(), "VALID");
        EXPECT_TRUE(mid->is_aimed_at());
        p.right_click();
        ASSERT_EQ(p.runner->hook_state, CoreRunner::HookState::ATTACHED);
        EXPECT_NEAR(glm::distance(p.runner->hook_point, mid->global_position()), 0.55f, 0.01f);
        p.hold("W");
        float top = 0.0f;
        p.watch = [&] { top = std::max(top, p.at().y); };
        ASSERT_TRUE(p.until([&] { return p.at().z < -27.0f; }, 4.0)) << "z " << p.at().z;
        p.right_click();  // let go beyond the ridge
        EXPECT_EQ(p.runner->hook_state, CoreRunner::HookState::NONE);
        EXPECT_LE(glm::length(p.runner->velocity), 16.0f + 1e-3f);
        ASSERT_TRUE(p.until([&] { return p.runner->is_on_floor(); }, 4.0));
        p.watch = nullptr;
        p.let_go("W");
        EXPECT_GT(top, 6.4f) << "over the ridge's top";
        EXPECT_LT(p.at().z, -28.0f) << "landed beyond the ridge";
        EXPECT_GT(p.at().y, -0.1f);

        // Along the ridge's base, sprinting, then into the core field.
        p.turn(PI * 0.5f, -p.runner->pitch() - 0.08f);  // face +x along the wall, level view
        float slowest_sprint = 99.0f;
        p.hold("W");
        p.hold("Left Shift");
        p.until([&] { return p.hspeed() > 11.4f; }, 2.0);
        const float x0 = p.at().x;
        p.watch = [&] { slowest_sprint = std::min(slowest_sprint, p.hspeed()); };
        p.until([&] { return p.at().x < x0 - 10.0f; }, 2.0);
        p.watch = nullptr;
        p.let_go("Left Shift");
        p.let_go("W");
        EXPECT_GT(slowest_sprint, 11.4f) << "snagged on the ridge's base";

        for (int i : {0, 1, 2}) {
            auto* core = p.h.find<game::VolatileCorePickup>("Core_" + std::to_string(i));
            ASSERT_NE(core, nullptr);
            EXPECT_TRUE(p.walk_to(core->global_position(), 0.5f, 8.0, true)) << "core " << i;
            p.until([&] { return core->collected; }, 1.0);
            EXPECT_TRUE(core->collected) << "core " << i;
        }
        EXPECT_EQ(bus.cores_carried(), 3);

        // To the pad before the thruster and hold E until the tank is full.
        auto* thruster = p.h.find<game::ContinentalThruster>("MainThruster");
        ASSERT_NE(thruster, nullptr);
        EXPECT_TRUE(p.walk_to(thruster->global_position() + glm::vec3(2.0f, 0.0f, 6.0f), 0.6f, 10.0));
        p.wait(0.3);
        p.hold("E");
        p.until([&] { return bus.thruster_fuel() >= bus.thruster_fuel_max; }, 4.0);
        p.let_go("E");
        EXPECT_FLOAT_EQ(bus.thruster_fuel(), 100.0f);
        EXPECT_TRUE(thruster->pilot_lit());
        EXPECT_FLOAT_EQ(thruster->vent_strength(), game::ContinentalThruster::VENT_PILOT);
        p.wait(0.5);
        // Heard all the way at this frame rate: each line with its voice, under its subtitle.
        EXPECT_TRUE(p.radio.faults.empty()) << p.radio.report();
        EXPECT_GE(p.radio.lines, 2);
    }
}

// The whole slice on the keys and the mouse, as a person plays it, to the main menu: the
// course as above, the burn aimed on the map with the mouse, the freeze held at the lit
// thruster pulsing the troopers, the Heliovore's card read and the air-brake taken, the
// escape left to fly itself. Replayed by TheRecordedRunReplaysWithTheRadioInStep.
template <class P>
void play_the_slice(P& p) {
    using S = game::CoreLoopManager::S;
    game::PlanetaryStateBus& bus = game::Services::get()->bus();
    auto* loop = p.template find<game::CoreLoopManager>("CoreLoopManager");
    ASSERT_NE(loop, nullptr);
    p.wait(1.0);
    p.hold("W");
    ASSERT_TRUE(p.until([&] { return p.at().z < -5.4f; }, 3.0));
    p.tap("Space");
    ASSERT_TRUE(p.until([&] { return p.at().z < -15.0f; }, 3.0));
    p.let_go("W");
    p.wait(0.5);
    auto* mid = p.template find<game::GrappleAnchor>("Anchor_Mid");
    ASSERT_NE(mid, nullptr);
    p.look_at(mid->global_position());
    p.frame();
    p.right_click();
    ASSERT_EQ(p.runner->hook_state, CoreRunner::HookState::ATTACHED);
    p.hold("W");
    ASSERT_TRUE(p.until([&] { return p.at().z < -27.0f; }, 4.0));
    p.right_click();
    ASSERT_TRUE(p.until([&] { return p.runner->is_on_floor(); }, 4.0));
    p.let_go("W");
    p.turn(PI * 0.5f, -p.runner->pitch() - 0.08f);
    p.hold("W");
    p.hold("Left Shift");
    const float x0 = p.at().x;
    p.until([&] { return p.at().x < x0 - 10.0f; }, 3.0);
    p.let_go("Left Shift");
    p.let_go("W");
    for (int i : {0, 1, 2}) {
        auto* core = p.template find<game::VolatileCorePickup>("Core_" + std::to_string(i));
        ASSERT_NE(core, nullptr);
        ASSERT_TRUE(p.walk_to(core->global_position(), 0.5f, 8.0, true)) << "core " << i;
        ASSERT_TRUE(p.until([&] { return core->collected; }, 1.0)) << "core " << i;
    }
    auto* thruster = p.template find<game::ContinentalThruster>("MainThruster");
    ASSERT_NE(thruster, nullptr);
    ASSERT_TRUE(p.walk_to(thruster->global_position() + glm::vec3(2.0f, 0.0f, 6.0f), 0.6f, 10.0));
    p.wait(0.3);
    p.hold("E");
    ASSERT_TRUE(p.until([&] { return loop->state == S::BURN_READY; }, 6.0));
    p.let_go("E");
    p.wait(1.0);

    // The map: the mouse toward New Hearth, full power, the burn; if the orbit swings away
    // from the corridor, shut it, wait, look again.
    auto* planner = bus.ref_as<game::AstrolabeUI>("astrolabe");
    ASSERT_NE(planner, nullptr);
    const auto aim = [&] {
        p.tap("T");
        ASSERT_TRUE(planner->open);
        const glm::vec2 centre = p.h.tree().viewport_size() * 0.5f;
        const glm::dvec2 to = glm::normalize(*planner->dest_world - planner->planet_pos);
        for (int i = 1; i <= 6; ++i) {  // the hand moving there
            p.h.mouse_motion(centre + glm::vec2(to) * (160.0f * float(i) / 6.0f));
            p.wait(0.05);
        }
        for (int i = 0; i < 5; ++i) p.tap("W");
        p.wait(1.5);  // a look at the course
    };
    aim();
    for (int tries = 0; tries < 10 && planner->corridor_half_angle() <= 0.0; ++tries) {
        p.tap("Escape");
        p.wait(2.0);
        aim();
    }
    ASSERT_TRUE(planner->burn_is_aligned(planner->planned_dv()));
    p.tap("Return");
    ASSERT_EQ(loop->state, S::BURN);
    p.wait(0.5);
    p.tap("Escape");
    ASSERT_FALSE(planner->open);

    // The freeze, by the lit thruster, the pulse whenever it is ready.
    ASSERT_TRUE(p.until([&] { return loop->state == S::FREEZE; }, 10.0));
    for (int i = 0; i < 40 && loop->state == S::FREEZE; ++i) {
        p.tap("Q");
        p.wait(5.0);
    }
    ASSERT_EQ(loop->state, S::COMPLETE);

    // The Heliovore's card: read, then the air-brake; the escape flies itself to the menu.
    auto* card = p.template find<game::ChoiceSystem>(game::ChoiceSystem::NAME);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(p.until([&] { return card->active_choice() == "leviathan_escape"; }, 40.0));
    p.wait(4.0);
    p.tap("2");
    ASSERT_TRUE(p.until([&] { return p.h.tree().current_screen_path() == "scenes/ui/MainMenu"; }, 200.0));
}

TEST(CoursePlay, TheWholeSliceOnTheKeysAndMouseToTheMenu) {
    Player p(60.0);
    ASSERT_NE(p.runner, nullptr);
    play_the_slice(p);
    EXPECT_TRUE(p.radio.faults.empty()) << p.radio.report();
    EXPECT_GT(p.radio.lines, 10);
}

// The same play in a window drawn every frame (Mesa's software GL through SDL's offscreen
// driver) with the game's recorder on: KEL_SLICE_RECORD=FILE writes the replay that
// TheRecordedRunReplaysWithTheRadioInStep plays (tests/data/replay/keys_mouse_slice.jsonl).
// About five minutes of drawing: on request only.
TEST(CoursePlay, RecordTheSliceInAWindow) {
    const char* rec = std::getenv("KEL_SLICE_RECORD");
    if (!rec) GTEST_SKIP() << "set KEL_SLICE_RECORD=FILE to record the slice in a window";
    // A window's run draws its seed from the clock; a replay takes the fixed one, so the
    // recording takes that too.
    const std::vector<std::string> args = {std::string("--record=") + rec, "--seed=" + std::to_string(RunSeed::FIXED_DEFAULT)};
    BasicPlayer<WindowedGame> p(60.0, glm::ivec2(1280, 720), false, args);
    if (!p.h.ok()) GTEST_SKIP() << "no GL context here";
    ASSERT_NE(p.runner, nullptr);
    play_the_slice(p);
    EXPECT_TRUE(p.radio.faults.empty()) << p.radio.report();
}

// The recorded run fed back frame by frame, nothing else reaching the game: it plays the
// slice through to the menu again, and the radio keeps to its voices and subtitles at
// every frame of it.
TEST(CoursePlay, TheRecordedRunReplaysWithTheRadioInStep) {
    GameHarness h({std::string("--replay=") + KEL_TEST_DATA + "/replay/keys_mouse_slice.jsonl"});
    ASSERT_TRUE(h.ok()) << h.error();
    ASSERT_TRUE(h.start(game::OVERWORLD_SCREEN));
    RadioLog radio;
    h.tree().current_screen()->make<RadioWatch>(radio);
    bool completed = false, burnt = false, braked = false;
    game::Services::get()->bus().continental_brake_engaged.connect([&] { braked = true; });
    for (int i = 0; i < 60 * 600 && h.tree().current_screen_path() != "scenes/ui/MainMenu"; ++i) {
        h.step(1);
        const game::PlanetaryStateBus& bus = game::Services::get()->bus();
        completed |= bus.current_phase() == game::Phase::SLICE_COMPLETE;
        burnt |= bus.burn_count > 0;
    }
    EXPECT_TRUE(burnt);
    EXPECT_TRUE(completed);
    EXPECT_TRUE(braked) << "the air-brake taken on the card, as recorded";
    EXPECT_EQ(h.tree().current_screen_path(), "scenes/ui/MainMenu");
    EXPECT_TRUE(radio.faults.empty()) << radio.report();
    EXPECT_GT(radio.lines, 10);
}

// The ridge has no way round: its rocks and the terrain's spur beyond them stand well above
// the ground on either side all the way to the world's edge, and a runner sprinting and
// jumping at it beside the course, or far out, stays on the near side.
TEST(CoursePlay, TheRidgeCannotBeWalkedRound) {
    Player p(60.0);
    ASSERT_NE(p.runner, nullptr);
    PhysicsWorld* world = p.runner->world();
    ASSERT_NE(world, nullptr);
    const auto top = [&](float x, float z) {
        RayQuery q;
        q.from = {x, 80.0f, z};
        q.to = {x, -80.0f, z};
        q.exclude = {p.runner};
        const RayHit hit = world->intersect_ray(q);
        return hit ? hit.point.y : -1e9f;
    };
    for (float side : {-1.0f, 1.0f}) {
        for (float ax = 21.0f; ax < 99.5f; ax += 0.5f) {
            const float x = side * ax;
            float wall = -1e9f;
            for (float z = -28.0f; z <= -24.0f; z += 0.5f) wall = std::max(wall, top(x, z));
            const float ground = std::max(top(x, -19.0f), top(x, -33.0f));
            ASSERT_GT(wall - ground, 3.0f) << "a way round at x = " << x;
        }
    }
    for (float x : {-25.0f, 25.0f, -31.0f, 31.0f, -45.0f, 60.0f}) {
        SCOPED_TRACE(x);
        p.runner->respawn({x, top(x, -18.0f) + 0.5f, -18.0f});
        p.turn(wrap_angle(0.0f - p.runner->yaw()), 0.0f);  // face the ridge (-z)
        p.hold("W");
        p.hold("Left Shift");
        float furthest = 0.0f;
        for (int jump = 0; jump < 8; ++jump) {
            p.tap("Space");
            p.wait(0.6);
            furthest = std::min(furthest, p.at().z);
        }
        p.let_go("W");
        p.let_go("Left Shift");
        EXPECT_GT(furthest, -25.0f) << "got past the ridge at " << p.at().x << ", " << p.at().z;
    }
}

} // namespace
} // namespace kel::test
