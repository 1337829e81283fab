// CoreRunner, the ground under it: riding a magnetic fault rail (the rail hands over its
// follower, the runner moves it along and stands on it), and the grip of floors with a
// surface of their own (the frozen sea is slippery).
#include "game/overworld/actors/CoreRunner.h"

#include "engine/input/Input.h"
#include "engine/core/SceneTree.h"
#include "engine/scene3d/PathFollow3D.h"
#include "game/overworld/radio/AudioIntegrator.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace kel::game {

void CoreRunner::start_grind(PathFollow3D& follower, float speed_multiplier) {
    if (dead || hook_state == HookState::ATTACHED || _grind) return;
    const glm::vec3 t = follower.global_tangent();
    glm::vec2 along(t.x, t.z);
    if (glm::length(along) > 1e-4f) along = glm::normalize(along);
    const float moving = glm::dot(glm::vec2(velocity.x, velocity.z), along);
    if (std::abs(moving) >= 0.5f) {
        _grind_dir = moving < 0.0f ? -1.0f : 1.0f;
    } else {
        // Standing or dropping straight down onto it: ride the way the runner faces.
        const glm::vec3 f = forward();
        _grind_dir = glm::dot(glm::vec2(f.x, f.z), along) < 0.0f ? -1.0f : 1.0f;
    }
    _grind_speed = std::clamp(std::abs(moving), tune.walk_speed, tune.sprint_speed) * std::max(speed_multiplier, 0.1f);
    _grind = &follower;
    _play("land");
    // The first ride gets a word on the radio, and the first after a rewind another (the
    // radio keeps count).
    if (tree())
        if (auto* radio = tree()->find<AudioIntegrator>(AudioIntegrator::NAME)) radio->queue_radio("first_grind");
}

void CoreRunner::stop_grind() { _grind.reset(); }

// One tick on the rail; false when there is nothing to ride (the normal tick runs instead).
bool CoreRunner::_grind_tick(float dt, bool gameplay) {
    PathFollow3D* f = _grind.get();
    if (!f) return false;
    if (fire_requested) {  // the hook takes over
        _grind.reset();
        return false;
    }
    if (!gameplay) {
        velocity = glm::vec3(0.0f);
        return true;
    }
    const bool hop = Input::get().is_action_just_pressed("jump");
    const float next = f->progress() + _grind_dir * _grind_speed * dt;
    const bool off_end = next < 0.0f || next > f->length();
    f->set_progress(next);
    const glm::vec3 travel = f->global_tangent() * _grind_dir * _grind_speed;
    if (hop || off_end) {
        _grind.reset();
        velocity = travel;
        if (hop) {
            velocity.y = tune.jump_velocity;
            _play("jump");
        }
        move_and_slide(dt);
        _was_on_floor = is_on_floor();
        _camera_feel(dt, gameplay);
        return true;
    }
    const glm::vec3 target = f->global_position() + glm::vec3(0.0f, GRIND_RIDE_HEIGHT, 0.0f);
    velocity = (target - global_position()) / dt;
    move_and_slide(dt);
    velocity = travel;  // what it carries away when it lets go
    _was_on_floor = false;
    _aim_indicator();
    _camera_feel(dt, gameplay);
    return true;
}

float CoreRunner::_floor_grip() const {
    const CollisionObject* floor = floor_collider();
    if (!floor || !floor->has_surface()) return 1.0f;
    return std::clamp(floor->surface().friction, MIN_GRIP, 1.0f);
}

} // namespace kel::game
