// The whole slice played by touch alone on a phone-sized 2340 x 1080 window, headless, from a
// fresh save: a thumb on the floating joystick, a second finger dragging the view, and taps
// on the buttons on screen (jump, heat-hook, interact, the map, the pulse), the burn aimed
// and executed on the map by finger. It must finish on its first attempt: no death, no
// rewind, no upgrade to lean on.
//
// KEL_TOUCH_RECORD=FILE writes the run's input as a replay (--replay=FILE --window=2340x1080
// plays it again).
#include "engine/input/Input.h"
#include "engine/scene3d/Camera3D.h"
#include "engine/ui/Button.h"
#include "game/app/Game.h"
#include "game/overworld/actors/CoreRunner.h"
#include "game/overworld/actors/GrappleAnchor.h"
#include "game/overworld/actors/VolatileCorePickup.h"
#include "game/overworld/interface/TouchControls.h"
#include "game/overworld/loop/CoreLoopManager.h"
#include "game/overworld/loop/MainGameController.h"
#include "game/overworld/planner/AstrolabeUI.h"
#include "game/services/InputMode.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "support/game/GameHarness.h"
#include "tests/game/overworld/loop/PlayClock.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

namespace kel::test {
namespace {

using game::CoreRunner;
using game::TouchControls;

constexpr glm::vec2 WINDOW{2340.0f, 1080.0f};
constexpr int THUMB = 0, LOOK = 1, TAP = 2;

std::vector<std::string> args() {
    std::vector<std::string> a = {"--window=2340x1080"};
    if (const char* rec = std::getenv("KEL_TOUCH_RECORD")) a.push_back(std::string("--record=") + rec);
    return a;
}

class Finger : public PlayClock {
public:
    Finger() : h(args()) {
        EXPECT_TRUE(h.start(game::OVERWORLD_SCREEN));
        while (game::Services::get()->input_mode().mode() != game::Mode::OVERWORLD && h.tree().time() < 2.0) h.step(1);
        runner = h.find<CoreRunner>("CoreRunner");
        touch = h.find<TouchControls>(TouchControls::NAME);
        loop = h.find<game::CoreLoopManager>("CoreLoopManager");
    }
    ~Finger() { Input::get().release_all(); }

    game::PlanetaryStateBus& bus() { return game::Services::get()->bus(); }
    void frame() override {
        h.step(1);
        if (watch) watch();
    }
    double now() override { return h.tree().time(); }
    glm::vec2 button(const char* name) const {
        for (const auto& b : TouchControls::BUTTONS)
            if (std::string(b.name) == name) return touch->button_center(b);
        return {0.0f, 0.0f};
    }
    void tap(glm::vec2 at, double hold = 0.1) {
        h.touch(TouchPhase::PRESS, at, TAP);
        wait(hold);
        h.touch(TouchPhase::RELEASE, at, TAP);
        frame();
    }
    void tap_button(const char* name, double hold = 0.1) { tap(button(name), hold); }

    // The thumb: pushes the joystick forward (strength 0..1) or lets go.
    void push(float strength) {
        if (strength <= 0.0f) {
            if (_thumb_down) h.touch(TouchPhase::RELEASE, _thumb_at, THUMB);
            _thumb_down = false;
            return;
        }
        const glm::vec2 home = {300.0f, 820.0f};
        if (!_thumb_down) {
            h.touch(TouchPhase::PRESS, home, THUMB);
            _thumb_down = true;
            frame();
        }
        _thumb_at = home + glm::vec2(0.0f, -touch->joystick_throw() * strength);
        h.touch(TouchPhase::DRAG, _thumb_at, THUMB);
    }
    // The look finger drags to turn the view by (yaw, pitch) radians at most `step` px a frame.
    void drag_look(float yaw, float pitch, float step = 80.0f) {
        const float per_px = 0.5f * float(runner->mouse_sensitivity);  // half the finger's motion
        // A third of the way a frame: the view follows a drag a frame or two later.
        glm::vec2 d(-yaw / per_px / 3.0f, -pitch / per_px / 3.0f);
        const float len = glm::length(d);
        if (len < 0.2f) return;
        if (len > step) d *= step / len;
        if (!_look_down || _look_at.x + d.x < 1000.0f || _look_at.x + d.x > 1800.0f || _look_at.y + d.y < 150.0f ||
            _look_at.y + d.y > 950.0f) {
            if (_look_down) h.touch(TouchPhase::RELEASE, _look_at, LOOK);
            _look_at = {1400.0f, 540.0f};
            h.touch(TouchPhase::PRESS, _look_at, LOOK);
            _look_down = true;
            frame();
        }
        _look_at += d;
        h.touch(TouchPhase::DRAG, _look_at, LOOK);
    }
    void look_at(glm::vec3 target, double seconds = 1.0) {
        until(
            [&] {
                const glm::vec3 eye = runner->cam->global_position(), d = target - eye;
                const float yaw = wrap_angle(std::atan2(-d.x, -d.z) - runner->yaw());
                const float pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) - runner->pitch();
                if (std::abs(yaw) < 0.004f && std::abs(pitch) < 0.004f) return true;
                drag_look(yaw, pitch);
                return false;
            },
            seconds);
    }
    /// Walks with the thumb, steering with the look finger, to within `reach` of `target`.
    bool walk_to(glm::vec3 target, float reach, double seconds, float level_pitch = -0.05f) {
        const bool ok = until(
            [&] {
                const glm::vec3 d = target - runner->global_position();
                const float dist = std::sqrt(d.x * d.x + d.z * d.z);
                if (dist < reach) return true;
                const float off = wrap_angle(std::atan2(-d.x, -d.z) - runner->yaw());
                push(std::abs(off) > 0.6f ? 0.2f : std::clamp(dist / 3.0f, 0.35f, 1.0f));
                drag_look(off, level_pitch - runner->pitch(), 40.0f);
                return false;
            },
            seconds);
        push(0.0f);
        return ok;
    }
    glm::vec3 at() const { return runner->global_position(); }

    GameHarness h;
    CoreRunner* runner = nullptr;
    TouchControls* touch = nullptr;
    game::CoreLoopManager* loop = nullptr;
    std::function<void()> watch;

private:
    bool _thumb_down = false, _look_down = false;
    glm::vec2 _thumb_at{0.0f}, _look_at{0.0f};
};

TEST(TouchPlay, ThePhoneRunFinishesTheSliceOnItsFirstAttempt) {
    Finger p;
    ASSERT_NE(p.runner, nullptr);
    ASSERT_NE(p.touch, nullptr);
    ASSERT_NE(p.loop, nullptr);
    ASSERT_EQ(p.h.tree().viewport_size(), WINDOW);
    int deaths = 0;
    p.bus().thermal_changed.connect([&](float v) { deaths += v <= 0.0f; });
    p.tap({1400.0f, 300.0f});  // a first touch: the controls come up
    ASSERT_TRUE(p.touch->is_shown());

    // Over the rock: walk at it, jump on the way.
    ASSERT_TRUE(p.walk_to({0.0f, 0.0f, -6.5f}, 0.8f, 4.0));
    p.push(1.0f);
    p.tap_button("Jump");
    ASSERT_TRUE(p.until([&] { return p.at().z < -12.5f; }, 3.0)) << p.at().z;
    ASSERT_TRUE(p.walk_to(game::MainGameController::WAYMARK_JUMP, 0.6f, 4.0));
    p.wait(0.4);

    // The heat-hook on Anchor_Mid, the swing over the ridge with the thumb pushed.
    p.look_at(game::MainGameController::ANCHORS[1].at, 3.0);
    p.frame();
    ASSERT_EQ(p.runner->aim(), "VALID") << "at " << p.at().x << ", " << p.at().y << ", " << p.at().z << " yaw " << p.runner->yaw()
                                        << " pitch " << p.runner->pitch() << " t " << p.h.tree().time();
    p.tap_button("Grapple");
    ASSERT_EQ(p.runner->hook_state, CoreRunner::HookState::ATTACHED);
    p.push(1.0f);
    ASSERT_TRUE(p.until([&] { return p.at().z < -27.0f; }, 4.0)) << p.at().z;
    p.tap_button("Grapple");
    p.push(0.0f);
    ASSERT_TRUE(p.until([&] { return p.runner->is_on_floor(); }, 4.0));
    ASSERT_LT(p.at().z, -28.0f) << "over the ridge";

    // Three cores.
    for (int i : {0, 1, 2}) {
        auto* core = p.h.find<game::VolatileCorePickup>("Core_" + std::to_string(i));
        ASSERT_NE(core, nullptr);
        EXPECT_TRUE(p.walk_to(core->global_position(), 0.5f, 10.0)) << "core " << i;
        p.until([&] { return core->collected; }, 1.0);
    }
    ASSERT_EQ(p.bus().cores_carried(), 3);

    // Charge: hold E on the pad.
    const glm::vec3 thruster = game::MainGameController::THRUSTER_ORIGIN;
    ASSERT_TRUE(p.walk_to(thruster + glm::vec3(2.0f, 0.0f, 6.0f), 0.6f, 12.0))
        << "at " << p.at().x << ", " << p.at().z << " state " << int(p.loop->state);
    p.wait(0.3);
    p.tap_button("Interact", 3.3);
    ASSERT_EQ(p.loop->state, game::CoreLoopManager::S::BURN_READY);

    // The map, by its button; aim at New Hearth at full power with a finger, then EXECUTE.
    p.tap_button("Astrolabe");
    auto* map = p.bus().ref_as<game::AstrolabeUI>("astrolabe");
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->open);
    // Aimed straight at New Hearth at full power; while the orbit swings away no aim can
    // align, and the map says to let it coast: the player closes it and looks again.
    const auto aim = [&] {
        const glm::vec2 planet = map->map_to_screen(map->planet_pos);
        const glm::vec2 toward(glm::normalize(*map->dest_world - map->planet_pos));
        const float reach = (game::AstrolabeUI::TOUCH_POWER_FROM + game::AstrolabeUI::TOUCH_POWER_SPAN + 10.0f) *
                            map->interface_scale();
        p.tap(planet + toward * reach);
        return map->burn_is_aligned(map->planned_dv());
    };
    int looks = 0;
    while (!aim() && ++looks < 60) {
        p.tap(p.h.find<Button>("CancelButton")->global_rect().center());
        ASSERT_FALSE(map->open);
        p.wait(1.5);
        p.tap_button("Astrolabe");
        ASSERT_TRUE(map->open);
    }
    EXPECT_EQ(map->preview_power, 1.0);
    ASSERT_TRUE(map->burn_is_aligned(map->planned_dv())) << "the corridor never came back";
    auto* execute = p.h.find<Button>("ExecuteButton");
    ASSERT_NE(execute, nullptr);
    p.tap(execute->global_rect().center());
    EXPECT_FALSE(map->open) << "the map closes after a finger's burn";
    EXPECT_EQ(p.loop->state, game::CoreLoopManager::S::BURN);

    // The freeze, sheltered behind the thruster, pulsing the troopers that come near.
    ASSERT_TRUE(p.until([&] { return p.loop->state == game::CoreLoopManager::S::FREEZE; }, 4.0));
    ASSERT_TRUE(p.walk_to(thruster + glm::vec3(4.2f, 0.0f, 9.0f), 1.0f, 10.0));
    int pulses = 0;
    ASSERT_TRUE(p.until(
        [&] {
            if (p.loop->state != game::CoreLoopManager::S::FREEZE) return true;
            const glm::vec3 d = thruster - p.at();
            const float off = wrap_angle(std::atan2(-d.x, -d.z) - p.runner->yaw());
            p.drag_look(off, 0.1f - p.runner->pitch(), 20.0f);
            if (p.runner->pulse_timer <= 0.0f) {
                for (Node* n : p.h.tree().get_nodes_in_group("umbra_troopers")) {
                    const Node3D* t = Node3D::as_3d(n);
                    if (t && glm::distance(t->global_position(), p.at()) <= 11.5f) {
                        p.tap_button("Pulse");
                        ++pulses;
                        break;
                    }
                }
            }
            return false;
        },
        100.0));
    EXPECT_EQ(p.loop->state, game::CoreLoopManager::S::COMPLETE) << "heat " << p.bus().thermal_momentum();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(p.bus().rewind_count, 0) << "on the first attempt";
    EXPECT_GT(pulses, 0);
}

} // namespace
} // namespace kel::test
