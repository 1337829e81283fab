// CoreRunner ("CoreRunner", group "player"): the overworld's player character. A capsule
// that walks, sprints, jumps with coyote time and a jump buffer, swings from anchors on the
// heat-hook (a damped one-sided spring) and fires the thermal pulse at Umbra troopers; it
// owns the camera feel too (view bob, sprint widening, shake from `trauma`), all of which
// the reduced-motion setting switches off.
//
// Time. Everything that moves runs in physics_process on the 60 Hz tick: the runner, its
// hook, its camera bob and shake. Drawing blends the last two tick states (Node3D's
// render_transform), so the view glides at 30, 60 or 144 fps and the simulation is the same
// at each. Mouse look turns the body and the pivot at once, outside the tick, so looking
// never waits for a tick; the field of view is blended per frame like the transforms.
//
// Frame of reference: +Y up, the body faces −Z, yaw turns the whole body about +Y
// (positive turns left), pitch turns only "CameraPivot" about X (positive looks up). The
// body's origin is its feet. Metres, seconds, radians.
//
// Children (made when the level scene does not supply them): "CameraPivot" with the camera
// "Camera" inside it. "HookRope", "AnchorPing" and the pulse's front "PulseWave" hang in
// world space under the runner.
#pragma once

#include "engine/core/NodeRef.h"
#include "engine/physics/CharacterBody.h"
#include "engine/scene3d/PathFollow3D.h"
#include "game/overworld/roles/SliceRoles.h"
#include "game/services/RunnerSettings.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

namespace kel {
class Camera3D;
class MeshNode;
class StandardMaterial3D;
}

namespace kel::game {

/// The runner's tunables; the level scene may override any of them ("tunables" in its JSON).
struct RunnerTuning {
    // Movement
    float walk_speed = 7.0f;          ///< target ground speed, m/s
    float sprint_speed = 11.5f;       ///< target speed while "sprint" is held, m/s
    float acceleration = 40.0f;       ///< approach to the target velocity on the floor, per axis, m/s²
    float air_acceleration = 12.0f;   ///< the same in the air, m/s²
    float braking = 50.0f;            ///< approach to rest on the floor with no input, m/s²
    float jump_velocity = 9.0f;       ///< vertical speed a jump sets, m/s
    float gravity = 22.0f;            ///< downward acceleration off the floor, m/s²
    float max_fall_speed = 40.0f;     ///< cap on downward speed, m/s
    float coyote_time = 0.1f;         ///< grace after leaving the floor in which a jump still counts, s
    float jump_buffer = 0.12f;        ///< how long an early jump press is remembered, s
    // Heat-hook
    float hook_range = 26.0f;         ///< ray length for aiming and firing, m
    float hook_spring = 26.0f;        ///< pull per metre of stretch, m/s² per m
    float hook_damping = 4.5f;        ///< damping of motion away from the anchor, 1/s
    float hook_max_extend = 1.15f;    ///< the rope breaks beyond hook_range × this
    /// The reach the rope's rest length derives from (× HOOK_REST_FRACTION): the base range,
    /// so a longer reach from an upgrade lets the hook attach farther without slackening the
    /// rope; with the reach measured into the rest length the swing stopped carrying the
    /// runner over the ridge after the first upgrade.
    float hook_rest_range = 26.0f;
    float hook_release_speed_cap = 16.0f;  ///< speed cap when an attached hook lets go, m/s
    // Thermal pulse
    float pulse_radius = 12.0f;       ///< reach, m (inclusive)
    float pulse_cooldown = 7.0f;      ///< time between pulses, s
    // Camera
    float trauma_decay = 2.2f;        ///< shake lost per second

    /// Overrides the fields named in `json` (an object of numbers); others are kept.
    void apply(const nlohmann::json& json);
};

class CoreRunner : public CharacterBody, public RunnerRole, public RunnerSettings, public GrindRole {
public:
    static constexpr const char* NAME = "CoreRunner";
    enum class HookState { NONE = 0, FIRED = 1, ATTACHED = 2 };

    static constexpr float PITCH_LIMIT = 1.45f;         ///< radians up or down
    /// Turn of a pad's right stick pushed all the way, at the default mouse sensitivity
    /// (the setting scales both), rad/s; the push is squared so small ones aim finely.
    static constexpr float PAD_LOOK_RATE = 3.2f;
    static constexpr float FALL_LIMIT_Y = -60.0f;       ///< below this height the runner has fallen out, m
    static constexpr glm::vec3 RESPAWN_POINT{0.0f, 2.5f, 0.0f};
    static constexpr float HOOK_BASE_RANGE = 26.0f;     ///< the hook's reach before upgrades, m
    static constexpr float HOOK_REST_FRACTION = 0.55f;  ///< rest length = hook_rest_range × this
    static constexpr float HOOK_MIN_DISTANCE = 0.5f;    ///< closer than this the hook lets go, m
    static constexpr float SWING_STEER = 6.0f;          ///< steering on the rope, m/s² per unit input
    static constexpr float IDLE_BRAKE_FACTOR = 0.3f;    ///< outside gameplay: braking × this
    static constexpr float ROPE_HEIGHT = 1.4f;          ///< the rope leaves the body this high, m
    static constexpr float ROPE_HAND_SIDE = 0.3f;       ///< ... this far to the right (the hand), m
    static constexpr float ROPE_HAND_AHEAD = 0.25f;     ///< ... and this far ahead, m
    static constexpr float SPRINT_FOV_DEGREES = 7.0f;
    static constexpr float PULSE_WAVE_SECONDS = 0.45f;  ///< the pulse's heat front sweeping out
    static constexpr float LAND_SOUND_IMPACT = 5.0f;    ///< landing speeds above this play "land", m/s
    static constexpr float LAND_SHAKE_IMPACT = 12.0f;   ///< ... and above this shake the camera, m/s
    /// Where the pivot and camera go when the level scene does not place them.
    static constexpr float DEFAULT_PIVOT_HEIGHT = 1.5f;
    static constexpr float DEFAULT_CAMERA_HEIGHT = 0.12f;  ///< above the pivot
    static constexpr float DEFAULT_FOV_DEGREES = 70.0f;    ///< vertical
    /// Grinding a fault rail: the feet ride this high over the rail's line, m.
    static constexpr float GRIND_RIDE_HEIGHT = 0.1f;
    /// On a floor with a surface of its own (the frozen sea) acceleration and braking scale
    /// with its friction, down to this share.
    static constexpr float MIN_GRIP = 0.1f;

    CoreRunner();
    ~CoreRunner() override;

    RunnerTuning tune;

    // ---- run-time state (read by the tutorial, the compass, the autopilot, tests) ----
    HookState hook_state = HookState::NONE;
    NodeRef<CollisionObject> hook_anchor;  ///< what the hook holds
    glm::vec3 hook_point{0.0f};            ///< where the ray struck the anchor
    bool fire_requested = false;           ///< a hook fire waiting for the next tick
    float coyote_timer = 0.0f, jump_buffer_timer = 0.0f;
    float pulse_timer = 0.0f;              ///< pulse cooldown left; ready at 0
    float cryo_boost_left = 0.0f;          ///< seconds of the cryo boost's faster recharge left
    float trauma = 0.0f;                   ///< shake, 0 .. 1
    bool dead = false;                     ///< set by die(); the tick then does nothing
    Node3D* cam_pivot = nullptr;
    Camera3D* cam = nullptr;

    // ---- operations ----
    /// Adds shake (ignored with reduced motion). Connected to the bus's camera_trauma.
    void add_trauma(float amount);
    /// Puts the runner at `position` at rest and lets go of the hook.
    void respawn(glm::vec3 position);
    void revive(glm::vec3 position) override;
    void die();
    void take_damage(float amount);
    /// Lets go of the hook (capping the speed when it was attached); plays "hook_release".
    void release_hook();
    /// The thermal pulse, if it is ready; false when it is still cooling down.
    bool thermal_pulse();

    // ---- RunnerRole ----
    float hook_range() const override { return tune.hook_range; }
    void set_hook_range(float metres) override { tune.hook_range = metres; }
    glm::vec3 spawn_origin() const override { return _spawn_origin; }
    void set_view_angles(float yaw, float pitch) override;
    bool project_to_screen(glm::vec3 world, glm::vec2 viewport, glm::vec2& screen, bool& behind) const override;

    // ---- GrindRole (CoreRunnerGrind.cpp): riding a magnetic fault rail ----
    /// Rides the follower along its rail at the runner's speed (at least walking, at most
    /// sprinting) times the rail's multiplier, in the direction it was moving or facing.
    /// Jumping hops off; the end of the rail flings it off with that speed.
    void start_grind(PathFollow3D& follower, float speed_multiplier) override;
    void stop_grind() override;
    bool is_grinding() const override { return bool(_grind); }
    float grind_speed() const { return _grind_speed; }

    // ---- looking ----
    float yaw() const { return rotation().y; }
    void set_yaw(float radians);
    float pitch() const;
    void set_pitch(float radians);

    // ---- camera feel, as the last tick left it ----
    float fov() const { return _fov; }
    float base_fov() const { return _base_fov; }
    float bob_height() const { return _bob_height; }
    float bob_roll() const { return _bob_roll; }
    glm::vec3 shake_offset() const { return _shake_offset; }
    /// The runner's aim as the last tick saw it: "NONE", "VALID" or "BLOCKED".
    const std::string& aim() const { return _aim; }
    /// The anchor that aim rested on ("VALID"), else null.
    const CollisionObject* aim_target() const { return _aim_target.get(); }

    /// The movement input (x right, y back, length at most 1) in gameplay, else zero.
    glm::vec2 move_input() const;

protected:
    void ready() override;
    void physics_process(double dt) override;
    void process(double dt) override;
    void unhandled_input(InputEvent& event) override;

private:
    void _find_camera();
    void _build_visuals();
    void _connect();
    void _apply_save();
    void _ground_move(float dt, glm::vec2 input);
    void _hook_spring(float dt, glm::vec2 input);
    void _aim_indicator();
    void _fire_hook();
    struct AimHit;
    AimHit _cast_aim() const;
    void _camera_feel(float dt, bool gameplay);
    /// The right stick's look, one tick of it.
    void _pad_look(float dt);
    void _shake();
    void _update_rope();
    void _update_wave(float dt);
    bool _grind_tick(float dt, bool gameplay);
    float _floor_grip() const;
    bool _gameplay() const;
    static void _play(const char* effect);

    glm::vec3 _spawn_origin{0.0f};
    glm::vec3 _pivot_rest{0.0f, DEFAULT_PIVOT_HEIGHT, 0.0f};
    float _cam_rest_height = DEFAULT_CAMERA_HEIGHT;
    float _base_fov = DEFAULT_FOV_DEGREES;
    float _fov = DEFAULT_FOV_DEGREES, _fov_before = DEFAULT_FOV_DEGREES;  // this tick's and the last
    float _bob_phase = 0.0f, _bob_height = 0.0f, _bob_roll = 0.0f;
    bool _sprint_on = false;  // what "sprint" asks this tick, held or toggled
    glm::vec3 _shake_offset{0.0f};
    bool _was_on_floor = false;
    std::string _aim = "NONE";
    NodeRef<CollisionObject> _aim_target;
    MeshNode* _rope = nullptr;
    MeshNode* _ping = nullptr;
    MeshNode* _wave = nullptr;
    float _wave_age = -1.0f;  // seconds since the last pulse while its front is out; < 0 none
    std::shared_ptr<StandardMaterial3D> _rope_material, _wave_material;
    NodeRef<PathFollow3D> _grind;  // the rail's follower while grinding
    float _grind_speed = 0.0f;     // m/s along the rail
    float _grind_dir = 1.0f;       // +1 toward the rail's end, -1 toward its start
};

} // namespace kel::game
