/*
 * Turns input, gravity and the hook's pull into one velocity per tick, moves the body by it, then
 * derives the camera's bob, shake and field of view from the result. Input events turn the view,
 * let go of the hook or fire the pulse at once, but a hook shot is only flagged and waits for the
 * tick. physics_process sets the order: timers, grind, gravity, jump, steering, rope, aim and
 * shot, the move, landing, camera. Process only draws, blending the field of view between ticks
 * and placing rope and pulse wave. Service lookups are null-checked, so the runner also works
 * without them, though nothing then steers it.
 */
#include "game/overworld/actors/CoreRunner.h"
#include "game/progress/PlayerOptions.h"

#include "engine/core/JsonRead.h"
#include "engine/core/SceneTree.h"
#include "engine/gfx3d/Primitives.h"
#include "engine/gfx3d/StandardMaterial3D.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene3d/Camera3D.h"
#include "engine/scene3d/MeshNode.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/services/InputMode.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "game/services/Sfx.h"

#include <nlohmann/json.hpp>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kel::game {

namespace {

constexpr Color ROPE_COLOR{0.2f, 0.85f, 1.0f, 1.0f};
constexpr float ROPE_EMISSION = 1.6f;
constexpr float ROPE_RADIUS = 0.035f;
constexpr float PING_RADIUS = 0.18f;
constexpr Color PULSE_WAVE_COLOR{1.0f, 0.55f, 0.22f, 1.0f};

// Steps by at most `delta` and lands exactly on the target instead of overshooting, so a speed
// settles: from 6.9 toward 7.0 with a step of 0.67 gives 7.0.
float move_toward(float from, float to, float delta) {
    if (std::abs(to - from) <= delta) return to;
    return from + (to > from ? delta : -delta);
}

/// Toward 0, never below. What rounding leaves of a whole number of ticks (0.1 s less six
/// ticks is not quite 0 in floats) counts as run out, so a window of n ticks is n ticks long.
void count_down(float& timer, float dt) {
    timer -= dt;
    if (timer < 1e-5f) timer = 0.0f;
}

float horizontal_length(glm::vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

/// (x, 0, z) turned by `yaw` about +Y (positive turns left).
glm::vec3 turned(float yaw, float x, float z) {
    // With yaw at a quarter turn left (c = 0, s = 1), forward input (0, -1) becomes (-1, 0, 0),
    // which is left of the unturned facing.
    const float c = std::cos(yaw), s = std::sin(yaw);
    return {x * c + z * s, 0.0f, -x * s + z * c};
}

/// The turn that takes +Y onto the unit vector `dir`.
glm::quat rotation_from_up(glm::vec3 dir) {
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    const glm::vec3 axis = glm::cross(up, dir);
    const float s = glm::length(axis), c = glm::dot(up, dir);
    // Parallel vectors have no cross product to turn about, and dividing by s would fail. Straight
    // up needs no turn; straight down takes a half turn about X, one of many axes that would do.
    if (s < 1e-6f) return c > 0.0f ? glm::quat(1.0f, 0.0f, 0.0f, 0.0f) : glm::angleAxis(3.14159265f, glm::vec3(1, 0, 0));
    return glm::angleAxis(std::atan2(s, c), axis / s);
}

PlanetaryStateBus* bus() { return Services::get() ? &Services::get()->bus() : nullptr; }

} // namespace

// ---- tunables -------------------------------------------------------------------------------

void RunnerTuning::apply(const nlohmann::json& json) {
    // Anything but an object leaves the tunables as they were.
    if (!json.is_object()) return;
    static const std::pair<const char*, float RunnerTuning::*> FIELDS[] = {
        {"walk_speed", &RunnerTuning::walk_speed},
        {"sprint_speed", &RunnerTuning::sprint_speed},
        {"acceleration", &RunnerTuning::acceleration},
        {"air_acceleration", &RunnerTuning::air_acceleration},
        {"braking", &RunnerTuning::braking},
        {"jump_velocity", &RunnerTuning::jump_velocity},
        {"gravity", &RunnerTuning::gravity},
        {"max_fall_speed", &RunnerTuning::max_fall_speed},
        {"coyote_time", &RunnerTuning::coyote_time},
        {"jump_buffer", &RunnerTuning::jump_buffer},
        {"hook_range", &RunnerTuning::hook_range},
        {"hook_rest_range", &RunnerTuning::hook_rest_range},
        {"hook_spring", &RunnerTuning::hook_spring},
        {"hook_damping", &RunnerTuning::hook_damping},
        {"hook_max_extend", &RunnerTuning::hook_max_extend},
        {"hook_release_speed_cap", &RunnerTuning::hook_release_speed_cap},
        {"pulse_radius", &RunnerTuning::pulse_radius},
        {"pulse_cooldown", &RunnerTuning::pulse_cooldown},
        {"trauma_decay", &RunnerTuning::trauma_decay},
    };
    // Only the keys listed above are looked up, and one that yields no number leaves its field
    // alone. A new tunable must be added to the table to be overridable.
    for (const auto& [key, field] : FIELDS)
        if (auto v = json_read::number(json_read::member(json, key))) this->*field = float(*v);
}

// ---- creation -------------------------------------------------------------------------------

CoreRunner::CoreRunner() : CharacterBody(NAME) {}

CoreRunner::~CoreRunner() = default;

// The camera comes first because its rest pose is recorded there. The save comes last, so its
// upgrades and settings replace what the tunables held before.
void CoreRunner::ready() {
    CharacterBody::ready();
    _find_camera();
    _was_on_floor = is_on_floor();
    _spawn_origin = global_position();
    _build_visuals();
    add_to_group("player");
    _connect();
    _apply_save();
}

void CoreRunner::_find_camera() {
    cam_pivot = Node3D::as_3d(get_child_named("CameraPivot"));
    if (!cam_pivot) {
        cam_pivot = make<Node3D>("CameraPivot");
        cam_pivot->set_position({0.0f, DEFAULT_PIVOT_HEIGHT, 0.0f});
    }
    // The assignment in the condition keeps the first Camera3D child found; if no child is one,
    // `cam` stays null and a camera is made below.
    for (const auto& c : cam_pivot->children())
        if ((cam = dynamic_cast<Camera3D*>(c.get()))) break;
    if (!cam) {
        cam = cam_pivot->make<Camera3D>("Camera");
        cam->set_position({0.0f, DEFAULT_CAMERA_HEIGHT, 0.0f});
        cam->set_fov(DEFAULT_FOV_DEGREES);
        cam->set_near(0.08f);
        cam->set_far(900.0f);
    }
    cam->make_current();
    // Shake, bob and sprint widening are added to these rest values rather than to the current
    // pose, so they cannot drift over time.
    _pivot_rest = cam_pivot->position();
    _cam_rest_height = cam->position().y;
    _base_fov = _fov = _fov_before = cam->fov();
}

void CoreRunner::_build_visuals() {
    _rope_material = StandardMaterial3D::create(ROPE_COLOR);
    _rope_material->set_emission(ROPE_COLOR);
    _rope_material->set_emission_strength(ROPE_EMISSION);
    _rope_material->cast_shadows = false;

    // The rope is modelled 1 m long so that _update_rope can use the distance itself as its Y
    // scale.
    _rope = make<MeshNode>("HookRope", Primitives::cylinder(ROPE_RADIUS, ROPE_RADIUS, 1.0f, 6), _rope_material);
    _rope->cast_shadows = false;
    _ping = make<MeshNode>("AnchorPing", Primitives::sphere(PING_RADIUS, 2.0f * PING_RADIUS, 12, 6), _rope_material);
    _ping->cast_shadows = false;
    // The pulse's heat front: a warm shell that sweeps out to the pulse's reach and fades.
    _wave_material = StandardMaterial3D::create(PULSE_WAVE_COLOR);
    _wave_material->set_unshaded(true);
    _wave_material->blend = Blend3D::ADD;
    _wave_material->cull = Cull3D::NONE;
    _wave_material->cast_shadows = false;
    _wave_material->fog = false;
    // A radius of 1 makes the node's scale equal to the wave's radius in metres.
    _wave = make<MeshNode>("PulseWave", Primitives::sphere(1.0f, 2.0f, 32, 16), _wave_material);
    _wave->cast_shadows = false;
    for (MeshNode* n : {_rope, _ping, _wave}) {
        // Top-level nodes do not inherit the runner's transform, so the positions set while
        // drawing are world positions.
        n->set_as_top_level(true);
        n->hide();
    }
}

void CoreRunner::_connect() {
    Services* s = Services::get();
    if (!s) return;
    s->bus().camera_trauma.connect(this, [this](float amount) { add_trauma(amount); });
    s->bus().chrono_rewind_triggered.connect(this, [this] { release_hook(); });
    s->bus().cryo_boost_unlocked.connect(this, [this] {
        // The unlock makes the pulse ready at once; the boost then shortens the cooldowns that
        // follow while it lasts.
        pulse_timer = 0.0f;
        cryo_boost_left = float(CRYO_BOOST_SECONDS);
    });
    s->input_mode().mode_changed.connect(this, [this](int /*old*/, int now) {
        // release_hook plays its sound whatever the state, so the check keeps a mode change silent
        // when no hook is out.
        if (now != int(Mode::OVERWORLD) && hook_state != HookState::NONE) release_hook();
    });
}

void CoreRunner::_apply_save() {
    Services* s = Services::get();
    if (!s) return;
    const ChronoSaveManager& save = s->save();
    // This overwrites the reach in `tune`, while hook_rest_range stays, so a bonus extends the
    // reach but not the rope's rest length.
    tune.hook_range = float(HOOK_BASE_RANGE + save.get_hook_bonus());
    // Upgrades are taken off 7 s with a floor of 1 s: an amount of 2 gives 5 s, and an amount of 8
    // still gives 1 s.
    tune.pulse_cooldown = float(std::max(1.0, 7.0 - save.upgrade_amount("pulse_recharge")));
    mouse_sensitivity = json_read::number_or(save.get_setting("mouse_sensitivity", 0.0022), 0.0022);
    invert_y = json_read::truthy_or(save.get_setting("invert_y", false), false);
    reduced_motion = json_read::truthy_or(save.get_setting("reduced_motion", false), false);
    camera_shake = PlayerOptions::flag(save, PlayerOptions::CAMERA_SHAKE);
    sprint_toggle = PlayerOptions::flag(save, PlayerOptions::SPRINT_TOGGLE);
}

// ---- operations -----------------------------------------------------------------------------

void CoreRunner::add_trauma(float amount) {
    if (reduced_motion || !camera_shake) return;
    trauma = std::clamp(trauma + amount, 0.0f, 1.0f);
}

// Speed is zeroed before the hook is released, so the release cap has nothing to scale. Clearing
// _was_on_floor makes the next floor contact count as a landing.
void CoreRunner::respawn(glm::vec3 position) {
    _grind.reset();
    teleport(position);
    velocity = glm::vec3(0.0f);
    _was_on_floor = false;
    release_hook();
}

void CoreRunner::revive(glm::vec3 position) {
    // Only the flag and the body are reset here; the input mode that die() set is left for others
    // to change.
    dead = false;
    respawn(position);
}

void CoreRunner::die() {
    if (dead) return;
    dead = true;
    // Released before the mode changes, so the mode_changed handler finds no hook and does not
    // release it a second time.
    release_hook();
    if (Services* s = Services::get()) s->input_mode().set_mode(Mode::DEAD);
}

// The amount is ignored: a hit of any size adds the same shake and takes no health here.
void CoreRunner::take_damage(float /*amount*/) { add_trauma(0.4f); }

void CoreRunner::release_hook() {
    if (hook_state == HookState::ATTACHED) {
        const float speed = glm::length(velocity);
        // Scaling the whole vector keeps the direction of flight: 20 m/s under a cap of 16 is
        // multiplied by 0.8. A release without an attached hook leaves the speed alone.
        if (speed > tune.hook_release_speed_cap) velocity *= tune.hook_release_speed_cap / speed;
    }
    hook_state = HookState::NONE;
    hook_anchor.reset();
    hook_point = glm::vec3(0.0f);
    _play("hook_release");
}

bool CoreRunner::thermal_pulse() {
    if (pulse_timer > 0.0f) return false;
    // The cooldown starts whether or not a trooper is in reach.
    pulse_timer = tune.pulse_cooldown;
    _wave_age = 0.0f;
    _play("pulse");
    add_trauma(0.3f);
    if (PlanetaryStateBus* b = bus()) b->set_prompt("THERMAL PULSE!");
    if (!tree()) return true;
    const glm::vec3 here = global_position();
    // Collected first: a trooper's hit may free it or others.
    std::vector<std::pair<Node*, std::weak_ptr<void>>> hits;
    tree()->for_group("umbra_troopers", [&](Node* n) {
        const Node3D* body = Node3D::as_3d(n);
        if (!body || n->is_queued_for_deletion() || !dynamic_cast<PulseTargetRole*>(n)) return;
        if (glm::distance(body->global_position(), here) <= tune.pulse_radius) hits.emplace_back(n, n->life_token());
    });
    // An earlier hit may have freed a later entry, so the life token is checked before the raw
    // pointer is touched.
    for (auto& [n, life] : hits)
        if (!life.expired())
            if (auto* target = dynamic_cast<PulseTargetRole*>(n)) target->hit_by_pulse();
    return true;
}

// ---- looking --------------------------------------------------------------------------------

void CoreRunner::set_yaw(float radians) { set_rotation({rotation().x, radians, rotation().z}); }

float CoreRunner::pitch() const { return cam_pivot ? cam_pivot->rotation().x : 0.0f; }

// Only the X angle changes, which keeps any yaw or roll the level gave the pivot.
void CoreRunner::set_pitch(float radians) {
    if (cam_pivot) cam_pivot->set_rotation({radians, cam_pivot->rotation().y, cam_pivot->rotation().z});
}

void CoreRunner::set_view_angles(float yaw, float pitch) {
    set_yaw(yaw);
    set_pitch(pitch);
}

bool CoreRunner::project_to_screen(glm::vec3 world, glm::vec2 viewport, glm::vec2& screen, bool& behind) const {
    if (!cam || viewport.x <= 0.0f || viewport.y <= 0.0f) return false;
    const CameraData3D d = cam->data();
    const glm::vec4 clip = d.projection(viewport.x / viewport.y) * glm::inverse(d.world) * glm::vec4(world, 1.0f);
    // A point in the camera's own plane has w near 0; the small substitute keeps the division
    // finite.
    const float w = std::abs(clip.w) < 1e-6f ? 1e-6f : clip.w;
    const glm::vec2 ndc = glm::vec2(clip) / w;
    // Screen y grows downward, hence the flipped sign: in a 1920 by 1080 viewport, (0.5, 0.5) maps
    // to (1440, 270). Points behind the camera come out mirrored, so callers must look at `behind`
    // before using the result.
    screen = {(ndc.x * 0.5f + 0.5f) * viewport.x, (0.5f - ndc.y * 0.5f) * viewport.y};
    behind = cam->is_position_behind(world);
    return true;
}

glm::vec2 CoreRunner::move_input() const {
    if (!_gameplay()) return glm::vec2(0.0f);
    const Input& in = Input::get();
    glm::vec2 v(in.get_action_strength("move_right") - in.get_action_strength("move_left"),
                in.get_action_strength("move_back") - in.get_action_strength("move_forward"));
    const float len = glm::length(v);
    // Two keys at once give length 1.41 and are scaled back to 1, so diagonals are no faster. A
    // partly pushed stick keeps its smaller length.
    return len > 1.0f ? v / len : v;
}

bool CoreRunner::_gameplay() const { return Services::get() && Services::get()->input_mode().is_gameplay(); }

void CoreRunner::_play(const char* effect) {
    if (Services* s = Services::get()) s->sfx().play(effect);
}

// ---- input ----------------------------------------------------------------------------------

void CoreRunner::unhandled_input(InputEvent& event) {
    if (!_gameplay()) return;
    if (event.type == InputType::MOUSE_MOTION) {
        if (!Input::get().is_mouse_captured()) return;
        const float sens = float(mouse_sensitivity);
        // The limit of 1.45 rad lies short of a quarter turn (1.57), so the view cannot tip over
        // backwards.
        set_pitch(std::clamp(pitch() - event.relative.y * sens * (invert_y ? -1.0f : 1.0f), -PITCH_LIMIT, PITCH_LIMIT));
        set_yaw(yaw() - event.relative.x * sens);
        return;
    }
    if (event.is_action_pressed("hook_grapple")) {
        // A shot is only flagged here and cast in the next tick that reaches it; letting go acts
        // immediately.
        if (hook_state == HookState::NONE) fire_requested = true;
        else release_hook();
    }
    if (event.is_action_pressed("pulse") && pulse_timer <= 0.0f) thermal_pulse();
}

void CoreRunner::_pad_look(float dt) {
    const Input& in = Input::get();
    const float x = in.get_axis(ACTION_LOOK_LEFT, ACTION_LOOK_RIGHT);
    const float y = in.get_axis(ACTION_LOOK_UP, ACTION_LOOK_DOWN);
    if (x == 0.0f && y == 0.0f) return;
    // The default is read from a fresh RunnerSettings, so the ratio is 1 at the default setting
    // and doubling the mouse sensitivity doubles the stick's rate too.
    static const double base_sensitivity = RunnerSettings{}.mouse_sensitivity;
    const float rate = PAD_LOOK_RATE * float(mouse_sensitivity / base_sensitivity) * dt;
    // Multiplying by the absolute value squares the push but keeps its sign: half a push turns at
    // a quarter of the rate, 0.8 rad/s.
    set_yaw(yaw() - x * std::fabs(x) * rate);
    set_pitch(std::clamp(pitch() - y * std::fabs(y) * rate * (invert_y ? -1.0f : 1.0f), -PITCH_LIMIT, PITCH_LIMIT));
}

// ---- the tick -------------------------------------------------------------------------------

void CoreRunner::physics_process(double dt_in) {
    // Death also freezes the timers and the shake. The camera check covers the unguarded uses of
    // `cam` further down.
    if (dead || !cam) return;
    const float dt = float(dt_in);
    // Taken before anything can change _fov or return early, so process() blends from the value at
    // the tick's start.
    _fov_before = _fov;

    trauma = std::max(0.0f, trauma - tune.trauma_decay * dt);
    _shake();
    // Sprint held, or (toggled) started and stopped by presses; a toggled sprint also ends
    // when the runner stands still.
    if (!sprint_toggle) _sprint_on = Input::get().is_action_pressed("sprint");
    else if (Input::get().is_action_just_pressed("sprint")) _sprint_on = !_sprint_on;

    count_down(coyote_timer, dt);
    count_down(jump_buffer_timer, dt);
    // Reads the boost before the next line shortens it, so the tick in which the boost runs out
    // still recharges at the faster rate.
    count_down(pulse_timer, cryo_boost_left > 0.0f ? dt * CRYO_BOOST_RATE : dt);
    count_down(cryo_boost_left, dt);

    // When the grind handles the tick, everything below is skipped, including gravity, jumping,
    // the hook, the aim signal and the fall check.
    if (_grind && _grind_tick(dt, _gameplay())) return;

    const bool on_floor = is_on_floor();
    // Refilled on each floor tick and counted down before the jump test, so 0.1 s covers the last
    // floor tick and the five airborne ones after it.
    if (on_floor) coyote_timer = tune.coyote_time;
    else velocity.y = std::max(velocity.y - tune.gravity * dt, -tune.max_fall_speed);

    const bool gameplay = _gameplay();
    if (gameplay) _pad_look(dt);
    if (gameplay && Input::get().is_action_just_pressed("jump")) jump_buffer_timer = tune.jump_buffer;
    // A press while hanging on the rope does not jump but stays buffered, so letting go within the
    // buffer can still use it if the floor or coyote time allows.
    if (jump_buffer_timer > 0.0f && (on_floor || coyote_timer > 0.0f) && hook_state != HookState::ATTACHED) {
        velocity.y = tune.jump_velocity;
        // Both are cleared so that one press gives one jump and the leftover coyote time cannot
        // grant a second in the air.
        coyote_timer = jump_buffer_timer = 0.0f;
        _play("jump");
    }

    const glm::vec2 input = move_input();
    if (gameplay) {
        _ground_move(dt, input);
    } else {
        // Nobody steers: the runner coasts to a stop (under gravity, on the ground or not).
        glm::vec2 h(velocity.x, velocity.z);
        // At the default braking this is 50 × 0.3 / 60 = 0.25 m/s per tick, so 7 m/s fades out in
        // 28 ticks. The comparison below also keeps a runner at rest from dividing by zero.
        const float len = glm::length(h), drop = tune.braking * IDLE_BRAKE_FACTOR * dt;
        h = len <= drop ? glm::vec2(0.0f) : h * ((len - drop) / len);
        velocity.x = h.x;
        velocity.z = h.y;
    }
    if (hook_state == HookState::ATTACHED) _hook_spring(dt, input);

    _aim_indicator();
    if (fire_requested) {
        // Cleared before the shot, so a miss is not retried. A hook that attaches here starts
        // pulling in the next tick, since the spring has already run.
        fire_requested = false;
        _fire_hook();
    }

    // Saved before the move, because hitting the floor can change velocity.y and the impact would
    // be lost.
    const float fall_speed = velocity.y;
    move_and_slide(dt_in);
    const bool landed_now = is_on_floor();
    if (!_was_on_floor && landed_now) {
        const float impact = -fall_speed;
        if (impact > LAND_SOUND_IMPACT && gameplay) _play("land");
        // An impact of 20 m/s adds 0.25 shake; 40 m/s reaches the upper limit of 0.5.
        if (impact > LAND_SHAKE_IMPACT) add_trauma(std::clamp(impact / 40.0f * 0.5f, 0.1f, 0.5f));
    }
    _was_on_floor = landed_now;

    _camera_feel(dt, gameplay);

    if (global_position().y < FALL_LIMIT_Y) {
        if (PlanetaryStateBus* b = bus()) b->runner_fell.emit();
        // Falling out leads to the fixed RESPAWN_POINT, not to _spawn_origin.
        respawn(RESPAWN_POINT);
    }
}

void CoreRunner::_ground_move(float dt, glm::vec2 input) {
    glm::vec3 wish = turned(yaw(), input.x, input.y);
    if (glm::length(wish) > 1.0f) wish = glm::normalize(wish);
    if (sprint_toggle && glm::length(wish) < 0.1f) _sprint_on = false;
    const float speed = _sprint_on ? tune.sprint_speed : tune.walk_speed;
    const glm::vec3 target = wish * speed;
    const bool on_floor = is_on_floor();
    float rate = on_floor ? tune.acceleration : tune.air_acceleration;
    if (on_floor && glm::length(wish) < 0.1f) rate = tune.braking;
    if (on_floor) rate *= _floor_grip();
    // Each axis closes its own gap: on a floor with full grip 40 / 60 = 0.67 m/s per tick, so
    // walking speed along one axis takes 11 ticks. In the air it is 0.2 m/s, which preserves most
    // of a jump's or swing's momentum.
    velocity.x = move_toward(velocity.x, target.x, rate * dt);
    velocity.z = move_toward(velocity.z, target.z, rate * dt);
}

void CoreRunner::_hook_spring(float dt, glm::vec2 input) {
    // The reference is empty once the anchor is gone, and the rope must not keep pulling toward a
    // stale point.
    if (!hook_anchor) {
        release_hook();
        return;
    }
    const glm::vec3 d = hook_point - global_position();
    const float dist = glm::length(d);
    // The upper limit at default values is 26 × 1.15 = 29.9 m. The lower one also keeps the
    // division by `dist` well away from zero.
    if (dist < HOOK_MIN_DISTANCE || dist > tune.hook_range * tune.hook_max_extend) {
        release_hook();
        return;
    }
    const glm::vec3 dir = d / dist;
    // The rest length is 26 × 0.55 = 14.3 m by default, so an anchor 20 m away stretches the rope
    // by 5.7 m and pulls at about 148 m/s². Nearer than the rest length there is no spring pull.
    const float stretch = std::max(0.0f, dist - std::min(tune.hook_range, tune.hook_rest_range) * HOOK_REST_FRACTION);
    const float spring = tune.hook_spring * stretch;
    const float along = glm::dot(velocity, dir);
    // Only motion away from the anchor is damped: leaving at 2 m/s adds a pull of 9 m/s², even on
    // a slack rope, while approaching adds none.
    const float damp = -tune.hook_damping * std::min(0.0f, along);
    velocity += dir * std::max(0.0f, spring + damp) * dt;
    velocity += turned(yaw(), input.x, input.y) * SWING_STEER * dt;
}

// ---- the heat-hook's ray --------------------------------------------------------------------

struct CoreRunner::AimHit {
    // Null when the ray met nothing; set with `anchor` false when something else is in the way.
    CollisionObject* collider = nullptr;
    glm::vec3 point{0.0f};
    bool anchor = false;
};

CoreRunner::AimHit CoreRunner::_cast_aim() const {
    AimHit out;
    PhysicsWorld* w = world();
    if (!w || !cam) return out;
    const Transform3D& eye = cam->global_transform();
    const glm::vec3 forward = -glm::normalize(eye.basis[2]);
    RayQuery q;
    q.from = eye.origin;
    q.to = eye.origin + forward * tune.hook_range;
    // All layers take part, so whatever stands before an anchor blocks the hook. The runner is
    // excluded because the ray starts at its own eyes.
    q.collision_mask = ALL_LAYERS;
    q.exclude = {this};
    const RayHit hit = w->intersect_ray(q);
    if (!hit) return out;
    out.collider = hit.collider;
    out.point = hit.point;
    const auto* anchor = dynamic_cast<const HookAnchorRole*>(hit.collider);
    // Having the role is not enough; the object must also report itself as an anchor at this
    // moment.
    out.anchor = anchor && anchor->is_hook_anchor();
    return out;
}

void CoreRunner::_aim_indicator() {
    _aim_target.reset();
    if (!_gameplay() || hook_state != HookState::NONE) {
        _aim = "NONE";
    } else {
        const AimHit hit = _cast_aim();
        _aim = !hit.collider ? "NONE" : (hit.anchor ? "VALID" : "BLOCKED");
        if (hit.anchor) _aim_target = hit.collider;
    }
    // Sent on each tick that gets here, changed or not, so listeners need no state of their own.
    if (PlanetaryStateBus* b = bus()) b->aim_state.emit(_aim);
}

void CoreRunner::_fire_hook() {
    // Casts afresh instead of using _aim_target, because the strike point is needed as well as the
    // collider.
    const AimHit hit = _cast_aim();
    if (!hit.collider || !hit.anchor) {
        _play("hook_invalid");
        if (PlanetaryStateBus* b = bus()) b->hook_rejected.emit(hit.collider ? "NOT AN ANCHOR" : "NO ANCHOR IN RANGE");
        return;
    }
    hook_anchor = hit.collider;
    hook_point = hit.point;
    hook_state = HookState::ATTACHED;
    _play("hook_fire");
    _play("hook_attach");
    add_trauma(0.15f);
}

// ---- camera feel ----------------------------------------------------------------------------

void CoreRunner::_shake() {
    if (trauma <= 0.001f || reduced_motion || !camera_shake) {
        _shake_offset = glm::vec3(0.0f);
    } else {
        // Uptime counted in ticks, so a replay shakes the same at any frame rate.
        const double t = tree() ? double(tree()->physics_frame()) * SceneTree::PHYSICS_DT : 0.0;
        // Squaring makes small shakes fade gently: 0.5 trauma moves the pivot by up to 0.03 m per
        // axis, full trauma by 0.12 m.
        const float mag = trauma * trauma * 0.12f;
        _shake_offset = {float(std::sin(47.0 * t)) * mag, float(std::cos(53.0 * t)) * mag, 0.0f};
    }
    if (cam_pivot) cam_pivot->set_position(_pivot_rest + _shake_offset);
}

void CoreRunner::_camera_feel(float dt, bool gameplay) {
    const glm::vec3 cam_pos = cam->position();
    if (reduced_motion) {
        _bob_height = _bob_roll = 0.0f;
        cam->set_position({cam_pos.x, _cam_rest_height, cam_pos.z});
        cam->set_roll(0.0f);
        // Both ends of the blend are set, so the view does not glide when the setting is switched
        // on.
        _fov = _fov_before = _base_fov;
        return;
    }
    const float hspeed = horizontal_length(velocity);
    if (is_on_floor() && hspeed > 1.0f && hook_state != HookState::ATTACHED) {
        // The bob quickens with speed: at 7 m/s it advances 8.45 rad/s, about 0.74 s per cycle,
        // with a height of 7 / 11.5 × 0.055 = 0.033 m.
        _bob_phase += dt * (6.0f + hspeed * 0.35f);
        const float amp = std::clamp(hspeed / tune.sprint_speed, 0.0f, 1.0f) * 0.055f;
        _bob_height = std::sin(_bob_phase) * amp;
        // Half the phase gives one sway to each side for every two bobs, like a pair of steps.
        _bob_roll = std::sin(_bob_phase * 0.5f) * amp * 0.12f;
    } else {
        // Eases back to level instead of snapping when the runner stops, leaves the floor or
        // swings.
        _bob_height = move_toward(_bob_height, 0.0f, 0.4f * dt);
        _bob_roll = move_toward(_bob_roll, 0.0f, 0.6f * dt);
    }
    cam->set_position({cam_pos.x, _cam_rest_height + _bob_height, cam_pos.z});
    cam->set_roll(_bob_roll);

    // Needs real speed as well as the request: at the default walk speed the view widens only
    // above 6.3 m/s.
    const bool sprinting = gameplay && _sprint_on && hspeed > tune.walk_speed * 0.9f;
    const float target = _base_fov + (sprinting ? SPRINT_FOV_DEGREES : 0.0f);
    // Closes a fixed share of the gap, about 9.5 percent per 60 Hz tick, so it starts quickly and
    // settles without overshoot.
    _fov = _fov + (target - _fov) * (1.0f - std::exp(-6.0f * dt));
}

// ---- drawing --------------------------------------------------------------------------------

void CoreRunner::process(double dt) {
    if (cam) {
        // How far the frame lies between two ticks; outside a tree, the latest value is shown as
        // it is.
        const float f = tree() ? float(tree()->physics_fraction()) : 1.0f;
        cam->set_fov(_fov_before + (_fov - _fov_before) * f);
    }
    _update_rope();
    _update_wave(float(dt));
}

void CoreRunner::_update_wave(float dt) {
    if (!_wave || _wave_age < 0.0f) return;
    _wave_age += dt;
    const float k = _wave_age / PULSE_WAVE_SECONDS;
    if (k >= 1.0f) {
        _wave_age = -1.0f;
        _wave->hide();
        return;
    }
    // Out fast, then slowing, to the pulse's reach; fading as it goes.
    const float reach = tune.pulse_radius * (1.0f - (1.0f - k) * (1.0f - k));
    _wave->set_position(render_transform().origin + glm::vec3(0.0f, 1.0f, 0.0f));
    // The lower bound keeps the first frames from collapsing the sphere to zero scale.
    _wave->set_scale(std::max(reach, 0.05f));
    const float fade = (1.0f - k) * (1.0f - k);
    _wave_material->set_albedo(PULSE_WAVE_COLOR.with_alpha(0.55f * fade));
    _wave->show();
}

void CoreRunner::_update_rope() {
    if (!_rope || !_ping) return;
    if (hook_state == HookState::NONE) {
        _rope->hide();
        _ping->hide();
        return;
    }
    // From the right hand, where the body is drawn (so it stays in the hand between ticks):
    // seen from the eyes just above, a rope from the chest's middle would fill the view.
    const Transform3D body = render_transform();
    const glm::vec3 from = body.origin + glm::vec3(0.0f, ROPE_HEIGHT, 0.0f) +
                           glm::normalize(body.basis[0]) * ROPE_HAND_SIDE - glm::normalize(body.basis[2]) * ROPE_HAND_AHEAD;
    const glm::vec3 line = hook_point - from;
    const float len = glm::length(line);
    // A shorter line has no reliable direction to normalize, so the rope is hidden instead.
    if (len > 0.01f) {
        // The cylinder is stretched about its middle, so it is placed halfway between hand and
        // anchor.
        _rope->set_position(from + line * 0.5f);
        _rope->set_quaternion(rotation_from_up(line / len));
        _rope->set_scale({1.0f, len, 1.0f});
        _rope->show();
    } else {
        _rope->hide();
    }
    _ping->set_position(hook_point);
    _ping->set_visible(hook_state == HookState::ATTACHED);
}

} // namespace kel::game
