// The core runner on small courses: jumping with coyote time and the buffer, the fall
// limit, the heat-hook's aim, pull and release, the thermal pulse and the camera feel.
// Input comes from a pilot that presses actions on chosen ticks, so every case runs at
// 30, 60 and 144 fps and must play out the same, tick for tick.
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene3d/Camera3D.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/services/Sfx.h"
#include "tests/game/overworld/RunnerRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kel::test {
namespace {

using game::CoreRunner;
using game::Mode;
using HookState = CoreRunner::HookState;

constexpr float DT = 1.0f / 60.0f;

/// A glowing ball the hook latches onto (layer 2, like the game's anchors).
class TestAnchor : public StaticBody, public game::HookAnchorRole {
public:
    explicit TestAnchor(std::string name = "Anchor") : StaticBody(std::move(name)) {
        set_collision_layer(2);
        set_collision_mask(0);
        add_shape(PhysicsShape::sphere(0.55f));
    }
    bool is_hook_anchor() const override { return true; }
};

class TestTrooper : public Node3D, public game::PulseTargetRole {
public:
    explicit TestTrooper(glm::vec3 at) : Node3D("Trooper") {
        add_to_group("umbra_troopers");
        set_position(at);
    }
    void hit_by_pulse() override { ++hits; }
    int hits = 0;
};

/// Whether one of the effect voices holds `effect` and is playing.
bool sounding(const std::string& effect) {
    const game::Sfx& sfx = game::Services::get()->sfx();
    for (int i = 0; i < game::Sfx::POOL_SIZE; ++i) {
        const AudioPlayer& v = sfx.voice(i);
        if (v.playing() && v.stream() && v.stream()->path().stem().string() == effect) return true;
    }
    return false;
}

/// The first tick after which the runner is off the floor, from `from` on; 0 if none.
std::uint64_t first_airborne(const RunnerRig& rig, std::uint64_t from) {
    for (const TickState& s : rig.probe->trail)
        if (s.tick >= from && !s.on_floor) return s.tick;
    return 0;
}

bool jumped_after(const RunnerRig& rig, std::uint64_t from) {
    for (const TickState& s : rig.probe->trail)
        if (s.tick >= from && s.velocity.y > 5.0f) return true;
    return false;
}

// ---- jumping ------------------------------------------------------------------------------

// Walking off a ledge: the first tick off it is L; a press the runner sees n ticks later
// is n / 60 s late. 0.08 s (5 ticks) is inside the 0.1 s coyote time, 0.12 s (7) is not.
TEST(CoreRunner, CoyoteTimeTakesAJumpJustAfterTheLedgeAndNotLater) {
    for (double late : {0.08, 0.12}) {
        std::vector<TickState> first_trail;
        for (double fps : runner_frame_rates()) {
            RunnerRig rig([](Node3D& l) {
                add_block(l, "Ledge", {0.0f, -0.5f, 0.0f}, {4.0f, 1.0f, 4.0f});
                add_block(l, "Pit", {0.0f, -30.5f, 0.0f}, {200.0f, 1.0f, 200.0f});
            });
            const int delay = int(std::lround(late * 60.0));
            std::uint64_t press_at = 0;
            rig.pilot->drive = [&](std::uint64_t next) {
                if (next == 2) Input::get().action_press("move_forward");
                // The pilot sees the state the runner's last tick (next - 2) left: off the
                // floor means that tick was the first in the air.
                if (!press_at && next > 10 && !rig.runner->is_on_floor()) press_at = next - 2 + std::uint64_t(delay);
                if (press_at && next == press_at) Input::get().action_press("jump");
            };
            rig.run_ticks(90, fps);
            const std::uint64_t left = first_airborne(rig, 10);
            ASSERT_GT(left, 0u);
            EXPECT_EQ(press_at, left + std::uint64_t(delay));
            EXPECT_EQ(jumped_after(rig, left), late < 0.1) << late << " s late at " << fps << " fps";
            if (first_trail.empty()) first_trail = rig.probe->trail;
            else EXPECT_EQ(rig.probe->trail, first_trail) << "at " << fps << " fps";
        }
    }
}

// Dropped from 3 m it lands in tick T; a press 0.1 s (6 ticks) before fires on landing,
// one 0.2 s before is forgotten.
TEST(CoreRunner, JumpBufferFiresOnLandingOnlyForARecentPress) {
    std::uint64_t touchdown = 0;
    {
        RunnerRig rig(flat_ground, {0.0f, 3.0f, 0.0f});
        rig.run_ticks(60, 60.0);
        for (const TickState& s : rig.probe->trail)
            if (s.on_floor) {
                touchdown = s.tick;
                break;
            }
        ASSERT_GT(touchdown, 6u);
    }
    for (double early : {0.1, 0.2}) {
        if (early * 60.0 > double(touchdown)) continue;
        for (double fps : runner_frame_rates()) {
            RunnerRig rig(flat_ground, {0.0f, 3.0f, 0.0f});
            const std::uint64_t press = touchdown - std::uint64_t(std::lround(early * 60.0));
            rig.pilot->drive = [&](std::uint64_t next) {
                if (next == press) Input::get().action_press("jump");
                if (next == press + 2) Input::get().action_release("jump");
            };
            rig.run_ticks(int(touchdown) + 10, fps);
            EXPECT_TRUE(rig.at(touchdown).on_floor);
            const bool fired = rig.at(touchdown + 1).velocity.y == rig.runner->tune.jump_velocity;
            EXPECT_EQ(fired, early < 0.12) << early << " s early at " << fps << " fps";
        }
    }
}

TEST(CoreRunner, JumpRisesAsHighAsTheTuningSaysAndIsRefusedOnTheRope) {
    RunnerRig rig([](Node3D& l) {
        flat_ground(l);
        l.add(std::make_unique<TestAnchor>())->set_position({0.0f, 12.0f, -6.0f});
    });
    rig.run_ticks(5, 60.0);
    rig.pilot->drive = [&](std::uint64_t next) {
        if (next == 6) Input::get().action_press("jump");
        if (next == 8) Input::get().action_release("jump");
    };
    rig.run_ticks(60, 60.0);
    float top = 0.0f;
    for (const TickState& s : rig.probe->trail) top = std::max(top, s.position.y);
    // v² / 2g = 81 / 44 = 1.84 m, less what the discrete steps lose.
    EXPECT_NEAR(top, 81.0f / 44.0f, 0.1f);
    EXPECT_TRUE(rig.runner->is_on_floor());

    // Attached, a jump press does nothing.
    rig.runner->hook_state = HookState::ATTACHED;
    rig.runner->hook_anchor = rig.f.h.find<TestAnchor>("Anchor");
    rig.runner->hook_point = {0.0f, 12.0f, -6.0f};
    const std::uint64_t now = rig.tick();
    rig.pilot->drive = [&](std::uint64_t next) {
        if (next == now + 1) Input::get().action_press("jump");
    };
    rig.run_ticks(3, 60.0);
    EXPECT_LT(rig.runner->velocity.y, 5.0f);
}

// ---- falling out of the world ---------------------------------------------------------------

TEST(CoreRunner, FallingBelowTheLimitEmitsOnceAndRespawnsAtRestInTheSameTick) {
    for (double fps : runner_frame_rates()) {
        RunnerRig rig(nullptr, {5.0f, -59.0f, 3.0f});
        int fell = 0;
        rig.f.bus().runner_fell.connect([&] { ++fell; });
        rig.runner->velocity = {2.0f, -30.0f, 0.0f};
        rig.run_ticks(4, fps);
        EXPECT_EQ(fell, 1);
        // The tick that took it below -60 m ends at the respawn point, at rest.
        ASSERT_GE(rig.probe->trail.size(), 2u);
        EXPECT_GT(rig.probe->trail[0].position.y, -60.0f);
        EXPECT_EQ(rig.probe->trail[1].position, CoreRunner::RESPAWN_POINT) << fps;
        EXPECT_EQ(rig.probe->trail[1].velocity, glm::vec3(0.0f));
    }
}

TEST(CoreRunner, DeadRunnerIsFrozenUntilRevived) {
    RunnerRig rig(nullptr, {0.0f, 10.0f, 0.0f});
    rig.runner->die();
    EXPECT_EQ(rig.f.input_mode().mode(), Mode::DEAD);
    rig.run_ticks(30, 60.0);
    EXPECT_EQ(rig.runner->global_position(), glm::vec3(0.0f, 10.0f, 0.0f));  // no gravity while dead
    rig.runner->revive({1.0f, 2.5f, 0.0f});
    EXPECT_FALSE(rig.runner->dead);
    rig.run_ticks(2, 60.0);
    EXPECT_LT(rig.runner->global_position().y, 2.5f);
}

// ---- the heat-hook --------------------------------------------------------------------------

// The runner hangs in the air, so the floor plays no part: one tick's change of velocity
// is gravity plus the rope's pull.
// The runner hangs in the air under the anchor, so neither the floor nor the air steering
// (which acts on horizontal speed) plays a part: what one tick adds to the vertical
// velocity beyond gravity is the rope's pull.
struct Hanging {
    RunnerRig rig{[](Node3D& l) { l.add(std::make_unique<TestAnchor>())->set_position({0.0f, 40.0f, 0.0f}); },
                  {0.0f, 20.0f, 0.0f}};
    void attach(glm::vec3 point) {
        rig.runner->hook_state = HookState::ATTACHED;
        rig.runner->hook_anchor = rig.f.h.find<TestAnchor>("Anchor");
        rig.runner->hook_point = point;
    }
    /// The rope's acceleration over one tick in which the runner moves at `v` once
    /// gravity has acted (gravity comes first in the tick).
    glm::vec3 pull_over_one_tick(glm::vec3 v) {
        const glm::vec3 gravity_step(0.0f, -rig.runner->tune.gravity * DT, 0.0f);
        rig.runner->velocity = v - gravity_step;
        rig.run_ticks(1, 60.0);
        return (rig.probe->trail.back().velocity - v) / DT;
    }
};

TEST(CoreRunner, HookPullsLikeAOneSidedDampedSpring) {
    struct Case {
        float distance;   // below the anchor, m
        float speed_out;  // away from the anchor, m/s (negative: toward it)
        float pull;       // expected m/s² toward the anchor
    };
    const Case cases[] = {
        {20.0f, 0.0f, 26.0f * (20.0f - 14.3f)},            // 148.2
        {14.3f, 0.0f, 0.0f},                                // at rest length: slack
        {10.0f, 0.0f, 0.0f},
        {20.0f, 10.0f, 26.0f * (20.0f - 14.3f) + 45.0f},    // moving away is damped
        {20.0f, -10.0f, 26.0f * (20.0f - 14.3f)},           // moving toward it is not
        {10.0f, -10.0f, 0.0f},                              // never pushes
    };
    // The reach an upgrade adds (5 m a level) lets the hook attach farther; the rope pulls
    // as it does at level 0, so the swing over the ridge carries as far at every level.
    for (float reach : {26.0f, 31.0f, 36.0f, 41.0f, 46.0f}) {
        for (const Case& c : cases) {
            Hanging h;
            h.rig.runner->tune.hook_range = reach;
            h.attach(h.rig.runner->global_position() + glm::vec3(0.0f, c.distance, 0.0f));
            const glm::vec3 toward(0.0f, 1.0f, 0.0f);
            const glm::vec3 a = h.pull_over_one_tick(-toward * c.speed_out);
            EXPECT_NEAR(glm::dot(a, toward), c.pull, 0.05f)
                << c.distance << " m, " << c.speed_out << " m/s, reach " << reach << " m";
            EXPECT_NEAR(glm::length(glm::vec2(a.x, a.z)), 0.0f, 1e-3f);
        }
    }
}

TEST(CoreRunner, ReleaseCapsTheSpeedAlongTheSameDirection) {
    struct Case {
        glm::vec3 v;
        float expected;
    };
    for (const Case& c : {Case{{15.0f, 20.0f, 0.0f}, 16.0f}, Case{{0.0f, 0.0f, -12.0f}, 12.0f}}) {
        Hanging h;
        h.attach({0.0f, 20.0f, -20.0f});
        h.rig.runner->velocity = c.v;
        h.rig.runner->release_hook();
        EXPECT_EQ(h.rig.runner->hook_state, HookState::NONE);
        EXPECT_NEAR(glm::length(h.rig.runner->velocity), c.expected, 1e-4f);
        EXPECT_NEAR(glm::dot(glm::normalize(h.rig.runner->velocity), glm::normalize(c.v)), 1.0f, 1e-6f);
    }
    // Not attached: nothing is capped.
    Hanging h;
    h.rig.runner->velocity = {30.0f, 0.0f, 0.0f};
    h.rig.runner->release_hook();
    EXPECT_EQ(h.rig.runner->velocity.x, 30.0f);
}

TEST(CoreRunner, HookLetsGoBeyondItsBreakDistanceAndWhenTheAnchorIsGone) {
    {
        Hanging h;
        h.attach(h.rig.runner->global_position() + glm::vec3(0.0f, 29.8f, 0.0f));
        h.rig.runner->velocity = {0.0f, -30.0f, 0.0f};  // falling away from it
        h.rig.run_ticks(1, 60.0);
        EXPECT_EQ(h.rig.runner->hook_state, HookState::ATTACHED);  // 29.8 m at the check
        h.rig.run_ticks(2, 60.0);
        EXPECT_EQ(h.rig.runner->hook_state, HookState::NONE);  // past 29.9 m
    }
    {
        Hanging h;
        h.attach({0.0f, 20.0f, -20.0f});
        h.rig.f.h.find<TestAnchor>("Anchor")->queue_free();
        h.rig.run_ticks(2, 60.0);
        EXPECT_EQ(h.rig.runner->hook_state, HookState::NONE);
    }
}

// The runner on the pad looking down -Z at an anchor, a rock, or nothing; the hook
// fires on the tick after the press.
TEST(CoreRunner, HookFiresOnlyAtAnAnchorItCanSeeWithinRange) {
    struct Case {
        const char* what;
        bool anchor, rock;
        float anchor_distance;
        const char* aim;
        const char* rejected;  // "" when it attaches
    };
    const Case cases[] = {
        {"anchor", true, false, 20.0f, "VALID", ""},
        {"anchor beyond range", true, false, 30.0f, "NONE", "NO ANCHOR IN RANGE"},
        {"rock before anchor", true, true, 20.0f, "BLOCKED", "NOT AN ANCHOR"},
        {"nothing", false, false, 0.0f, "NONE", "NO ANCHOR IN RANGE"},
    };
    for (const Case& c : cases) {
        RunnerRig rig([&](Node3D& l) {
            flat_ground(l);
            if (c.anchor) l.add(std::make_unique<TestAnchor>())->set_position({0.0f, 1.62f, -c.anchor_distance});
            if (c.rock) add_block(l, "Rock", {0.0f, 1.5f, -8.0f}, {3.0f, 3.0f, 1.0f});
        });
        std::string aim, rejected;
        rig.f.bus().aim_state.connect([&](const std::string& s) { aim = s; });
        rig.f.bus().hook_rejected.connect([&](const std::string& s) { rejected = s; });
        rig.run_ticks(3, 60.0);
        EXPECT_EQ(aim, c.aim) << c.what;
        rig.f.h.mouse_button(MouseButton::RIGHT, true, {640, 360});
        rig.f.h.step(1);
        rig.f.h.mouse_button(MouseButton::RIGHT, false, {640, 360});
        rig.run_ticks(2, 60.0);
        EXPECT_EQ(rejected, c.rejected) << c.what;
        EXPECT_EQ(rig.runner->hook_state, *c.rejected ? HookState::NONE : HookState::ATTACHED) << c.what;
        if (!*c.rejected) {
            EXPECT_NEAR(rig.runner->hook_point.z, -c.anchor_distance + 0.55f, 0.02f);
            EXPECT_EQ(aim, "NONE");  // with the hook out the crosshair rests
        }
    }
}

// A swing on the real spring: fired from the pad at an anchor high ahead, the runner is
// pulled up and forward, and the rope draws from its hand to the hook point.
TEST(CoreRunner, SwingIsTheSameAtEveryFrameRate) {
    std::vector<TickState> first;
    for (double fps : runner_frame_rates()) {
        RunnerRig rig([](Node3D& l) {
            flat_ground(l);
            l.add(std::make_unique<TestAnchor>())->set_position({0.0f, 16.0f, -18.0f});
        });
        rig.runner->set_view_angles(0.0f, std::atan2(16.0f - 1.62f, 18.0f));
        rig.pilot->drive = [&](std::uint64_t next) {
            if (next == 3) rig.runner->fire_requested = true;
            if (next == 4) Input::get().action_press("move_forward");
            if (next == 70) rig.runner->release_hook();
        };
        rig.run_ticks(100, fps);
        EXPECT_EQ(rig.at(10).hook, int(HookState::ATTACHED));
        EXPECT_GT(rig.at(60).position.y, 4.0f) << fps;
        EXPECT_LT(rig.at(60).position.z, -6.0f) << fps;
        if (first.empty()) first = rig.probe->trail;
        else EXPECT_EQ(rig.probe->trail, first) << "at " << fps << " fps";
    }
}

TEST(CoreRunner, LeavingGameplayOrRewindingDropsTheHookWithTheCap) {
    for (int cause = 0; cause < 2; ++cause) {
        Hanging h;
        h.attach({0.0f, 20.0f, -20.0f});
        h.rig.runner->velocity = {0.0f, 0.0f, -25.0f};
        if (cause == 0) h.rig.f.input_mode().set_mode(Mode::ASTROLABE);
        else h.rig.f.bus().chrono_rewind_triggered.emit();
        EXPECT_EQ(h.rig.runner->hook_state, HookState::NONE);
        EXPECT_NEAR(glm::length(h.rig.runner->velocity), 16.0f, 1e-4f);
    }
}

// ---- the thermal pulse ----------------------------------------------------------------------

TEST(CoreRunner, PulseReachesTwelveMetresAndThenCoolsDown) {
    RunnerRig rig(flat_ground);
    rig.run_ticks(2, 60.0);
    const glm::vec3 here = rig.runner->global_position();
    auto* near = rig.level->add(std::make_unique<TestTrooper>(here + glm::vec3(12.0f, 0.0f, 0.0f)));
    auto* far = rig.level->add(std::make_unique<TestTrooper>(here + glm::vec3(0.0f, 0.0f, -12.01f)));
    std::vector<std::string> prompts;
    rig.f.bus().prompt_changed.connect([&](const std::string& p) { prompts.push_back(p); });
    rig.f.h.tap_key("Q");
    rig.f.h.step(2);
    EXPECT_EQ(near->hits, 1);
    EXPECT_EQ(far->hits, 0);
    EXPECT_EQ(prompts, std::vector<std::string>{"THERMAL PULSE!"});
    EXPECT_TRUE(sounding("pulse"));
    EXPECT_NEAR(rig.runner->pulse_timer, 7.0f, 0.1f);

    rig.f.h.tap_key("Q");  // still cooling down: nothing, not even the prompt
    rig.f.h.step(2);
    EXPECT_EQ(near->hits, 1);
    EXPECT_EQ(prompts.size(), 1u);
    rig.run_ticks(7 * 60, 60.0);
    rig.f.h.tap_key("Q");
    rig.f.h.step(2);
    EXPECT_EQ(near->hits, 2);
}

TEST(CoreRunner, UpgradesAndSettingsComeFromTheSave) {
    SliceFixture f;
    auto& save = f.services().save();
    save.set_setting("mouse_sensitivity", 0.004);
    save.set_setting("invert_y", true);
    save.data["upgrades"]["pulse_recharge"] = 2;
    save.data["upgrades"]["hook_range"] = 1;
    auto* runner = f.add<CoreRunner>();
    EXPECT_DOUBLE_EQ(runner->mouse_sensitivity, 0.004);
    EXPECT_TRUE(runner->invert_y);
    EXPECT_FLOAT_EQ(runner->tune.pulse_cooldown, 3.0f);  // 7 s less 2 s per level
    EXPECT_FLOAT_EQ(runner->hook_range(), 31.0f);        // 26 m and 5 m per level
    EXPECT_TRUE(runner->is_in_group("player"));
    ASSERT_NE(runner->cam, nullptr);
    EXPECT_EQ(runner->cam_pivot->name(), "CameraPivot");
}

// ---- looking and the camera -----------------------------------------------------------------

TEST(CoreRunner, MouseLookTurnsRightAndUpAndClampsThePitch) {
    RunnerRig rig(flat_ground);
    rig.runner->mouse_sensitivity = 0.002;
    Input::get().set_mouse_captured(true);
    rig.f.h.mouse_motion({640, 360}, {100.0f, -50.0f});  // right and up
    rig.f.h.step(1);
    EXPECT_NEAR(rig.runner->yaw(), -0.2f, 1e-5f);  // turning right is negative yaw
    EXPECT_NEAR(rig.runner->pitch(), 0.1f, 1e-5f);
    rig.runner->invert_y = true;
    rig.f.h.mouse_motion({640, 360}, {0.0f, -50.0f});
    rig.f.h.step(1);
    EXPECT_NEAR(rig.runner->pitch(), 0.0f, 1e-5f);
    rig.f.h.mouse_motion({640, 360}, {0.0f, 5000.0f});
    rig.f.h.step(1);
    EXPECT_FLOAT_EQ(rig.runner->pitch(), CoreRunner::PITCH_LIMIT);
    // Outside gameplay the mouse does not look.
    rig.f.input_mode().set_mode(Mode::PAUSE);
    rig.f.h.mouse_motion({640, 360}, {100.0f, 0.0f});
    rig.f.h.step(1);
    EXPECT_NEAR(rig.runner->yaw(), -0.2f, 1e-5f);
    Input::get().set_mouse_captured(false);
}

// Walking at a steady 7 m/s, the view drawn each frame moves the same distance every frame,
// at 144 fps as at 30: the ticks' steps are blended, not shown as they land.
TEST(CoreRunner, DrawnViewMovesEvenlyAtEveryFrameRate) {
    for (double fps : runner_frame_rates()) {
        RunnerRig rig(flat_ground);
        rig.pilot->drive = [&](std::uint64_t next) {
            if (next == 2) Input::get().action_press("move_forward");
        };
        rig.run_ticks(60, fps);  // up to speed
        float last = rig.runner->cam->render_transform().origin.z, least = 1e9f, most = 0.0f;
        for (int i = 0; i < int(fps); ++i) {
            rig.f.h.step(1, 1.0 / fps);
            const float z = rig.runner->cam->render_transform().origin.z;
            least = std::min(least, last - z);
            most = std::max(most, last - z);
            last = z;
        }
        const float expected = 7.0f / float(fps);
        EXPECT_NEAR(least, expected, expected * 0.03f) << fps << " fps";
        EXPECT_NEAR(most, expected, expected * 0.03f) << fps << " fps";
    }
}

TEST(CoreRunner, ThePadsRightStickLooksAtATurnRate) {
    RunnerRig rig(flat_ground);
    auto stick = [&](PadAxis axis, float v) {
        InputEvent e;
        e.type = InputType::PAD_AXIS;
        e.pad_axis = axis;
        e.axis_value = v;
        rig.f.h.app().inject(e);
    };
    const float yaw0 = rig.runner->yaw();
    stick(PadAxis::RIGHT_X, 1.0f);  // all the way right for one second
    rig.f.h.step(60);
    EXPECT_NEAR(rig.runner->yaw(), yaw0 - CoreRunner::PAD_LOOK_RATE, 0.06f);
    stick(PadAxis::RIGHT_X, 0.0f);
    rig.f.h.step(1);
    const float yaw1 = rig.runner->yaw();
    // Half a push turns a quarter as fast, and a higher mouse sensitivity turns faster.
    rig.runner->mouse_sensitivity *= 2.0;
    stick(PadAxis::RIGHT_X, -(Gamepad::STICK_DEADZONE + 0.5f * (1.0f - Gamepad::STICK_DEADZONE)));
    rig.f.h.step(60);
    EXPECT_NEAR(rig.runner->yaw(), yaw1 + 0.25f * 2.0f * CoreRunner::PAD_LOOK_RATE, 0.06f);
    stick(PadAxis::RIGHT_X, 0.0f);
    // Up looks up, inverted it looks down, and the pitch stops at its limit.
    stick(PadAxis::RIGHT_Y, -1.0f);
    rig.f.h.step(120);
    EXPECT_FLOAT_EQ(rig.runner->pitch(), CoreRunner::PITCH_LIMIT);
    rig.runner->invert_y = true;
    rig.f.h.step(10);
    EXPECT_LT(rig.runner->pitch(), CoreRunner::PITCH_LIMIT);
    // Outside gameplay the stick does not look.
    const float pitch = rig.runner->pitch();
    rig.f.input_mode().set_mode(Mode::PAUSE);
    rig.f.h.step(10);
    EXPECT_FLOAT_EQ(rig.runner->pitch(), pitch);
}

TEST(CoreRunner, SprintWidensTheViewSmoothlyAndReducedMotionKeepsItStill) {
    for (bool calm : {false, true}) {
        for (double fps : runner_frame_rates()) {
            RunnerRig rig(flat_ground);
            rig.runner->reduced_motion = calm;
            const float base = rig.runner->base_fov();
            rig.pilot->drive = [&](std::uint64_t next) {
                if (next == 2) {
                    Input::get().action_press("move_forward");
                    Input::get().action_press("sprint");
                }
            };
            rig.run_ticks(120, fps);
            float last = base, max_bob = 0.0f;
            bool monotonic = true;
            for (const TickState& s : rig.probe->trail) {
                monotonic = monotonic && s.fov >= last - 1e-5f;
                last = s.fov;
                max_bob = std::max(max_bob, std::abs(s.bob));
            }
            EXPECT_TRUE(monotonic);
            if (calm) {
                EXPECT_EQ(last, base);
                EXPECT_EQ(max_bob, 0.0f);
                EXPECT_EQ(rig.runner->cam->roll(), 0.0f);
            } else {
                EXPECT_NEAR(last, base + 7.0f, 0.1f) << fps;
                EXPECT_GT(max_bob, 0.04f);
                // The view widens over about half a second, not at once.
                EXPECT_LT(rig.at(20).fov, base + 6.0f);
            }
            // The drawn field of view lies between the last two ticks'.
            const float drawn = rig.runner->cam->fov();
            EXPECT_GE(drawn, std::min(rig.probe->trail.end()[-2].fov, last) - 1e-4f);
            EXPECT_LE(drawn, std::max(rig.probe->trail.end()[-2].fov, last) + 1e-4f);
            EXPECT_NEAR(glm::length(glm::vec2(rig.runner->velocity.x, rig.runner->velocity.z)), 11.5f, 1e-3f);
        }
    }
}

TEST(CoreRunner, HardLandingsShakeByImpact) {
    struct Case {
        float impact;
        float trauma;
        bool sound;
    };
    for (const Case& c : {Case{10.0f, 0.0f, true}, Case{30.0f, 0.375f, true}, Case{40.0f, 0.5f, true},
                          Case{4.0f, 0.0f, false}}) {
        RunnerRig rig(flat_ground, {0.0f, 0.05f, 0.0f});
        // It meets the floor in its first tick, after that tick's gravity.
        rig.runner->velocity.y = -c.impact + rig.runner->tune.gravity * DT;
        rig.run_ticks(1, 60.0);
        ASSERT_TRUE(rig.runner->is_on_floor()) << c.impact;
        EXPECT_NEAR(rig.runner->trauma, c.trauma, 1e-4f) << c.impact;
        EXPECT_EQ(sounding("land"), c.sound) << c.impact;
    }
    RunnerRig rig(flat_ground);
    rig.runner->reduced_motion = true;
    rig.runner->add_trauma(0.8f);
    EXPECT_EQ(rig.runner->trauma, 0.0f);
    rig.runner->reduced_motion = false;
    rig.runner->add_trauma(0.8f);
    rig.f.bus().camera_trauma.emit(0.5f);
    EXPECT_EQ(rig.runner->trauma, 1.0f);
    rig.run_ticks(1, 60.0);
    EXPECT_GT(glm::length(rig.runner->shake_offset()), 0.0f);
    rig.run_ticks(40, 60.0);  // 2.2 per second: gone in under half a second
    EXPECT_EQ(rig.runner->trauma, 0.0f);
    EXPECT_EQ(rig.runner->shake_offset(), glm::vec3(0.0f));
}

TEST(CoreRunner, OutsideGameplayItCoastsToAStop) {
    RunnerRig rig(flat_ground);
    rig.f.input_mode().set_mode(Mode::DEAD);
    rig.runner->velocity = {3.0f, 0.0f, -4.0f};  // 5 m/s, braked at 15 m/s²
    rig.run_ticks(10, 60.0);
    EXPECT_NEAR(glm::length(rig.runner->velocity), 5.0f - 15.0f * 10.0f * DT, 1e-3f);
    rig.run_ticks(20, 60.0);
    EXPECT_EQ(rig.runner->velocity, glm::vec3(0.0f));
}


// Toggled sprint: a tap starts it and the next stops it, with nothing held; standing still
// stops it too. Held (the default), letting go stops it.
TEST(CoreRunner, SprintCanBeToggledInsteadOfHeld) {
    auto speed = [](RunnerRig& rig) { return glm::length(glm::vec2(rig.runner->velocity.x, rig.runner->velocity.z)); };
    for (bool toggle : {false, true}) {
        SCOPED_TRACE(toggle ? "toggle" : "hold");
        RunnerRig rig(flat_ground);
        rig.runner->sprint_toggle = toggle;
        rig.pilot->drive = [&](std::uint64_t next) {
            if (next == 2) {
                Input::get().action_press("move_forward");
                Input::get().action_press("sprint");
            }
            if (next == 4) Input::get().action_release("sprint");  // a tap
            if (next == 90) Input::get().action_press("sprint");
            if (next == 92) Input::get().action_release("sprint");
        };
        rig.run_ticks(80, 60.0);
        EXPECT_NEAR(speed(rig), toggle ? rig.runner->tune.sprint_speed : rig.runner->tune.walk_speed, 1e-3f)
            << "after a tap of sprint";
        rig.run_ticks(80, 60.0);
        EXPECT_NEAR(speed(rig), rig.runner->tune.walk_speed, 1e-3f) << "after a second tap";
    }
}

} // namespace
} // namespace kel::test
