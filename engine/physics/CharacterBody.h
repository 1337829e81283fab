// A body that walks: an upright capsule moved by its `velocity` with our own
// collide-and-slide (not Bullet's kinematic controller, which sticks on
// creases and tunnels). Gameplay sets `velocity` in physics_process and calls
// move_and_slide() once per tick; afterwards the body is where it got to,
// `velocity` has lost what walls and floors took from it, and the floor, wall
// and ceiling state describe what it touched.
//
// What move_and_slide does, in order:
//   1. rides the floor it stood on: a moving or turning platform carries it;
//   2. pushes itself out of anything that moved into it;
//   3. sweeps the capsule along velocity × dt, keeping a `skin` gap, sliding
//      along each surface it meets, for at most `max_slides` sweeps; a ledge
//      up to `step_height` in its way is stepped onto; walls met while on the
//      floor do not lift it; in a corner it stops instead of jittering;
//   4. snaps down onto a floor up to `floor_snap_length` below when it was on
//      the floor and is not moving up (walking down slopes and steps).
// With `floor_stop_on_slope` (on at first) it stands still on any floor it
// can stand on and lands where it falls; velocity then loses only its
// downward part on floors, so walking up a slope does not launch it.
// Every sweep is continuous, so no speed passes through a wall; terrain grids
// are handled in closed form (a height field cannot be tunnelled).
//
// Frame of reference: +Y is up. The node's origin is the capsule's foot
// unless its CollisionShape child says otherwise; only yaw turns the body
// (the capsule stays upright). Distances in metres, speeds in metres per
// second, angles in radians.
#pragma once

#include "engine/core/NodeRef.h"
#include "engine/core/SceneTree.h"
#include "engine/physics/CollisionObject.h"
#include "engine/physics/PhysicsWorld.h"

#include <vector>

namespace kel {

/// One surface the body touched during its last move.
struct SlideCollision {
    NodeRef<CollisionObject> collider;  ///< what it touched (empty once that is freed)
    glm::vec3 point{0.0f};              ///< contact point, world space
    glm::vec3 normal{0.0f};             ///< unit normal of the surface, facing the body
};

class CharacterBody : public CollisionObject {
public:
    /// Default capsule: radius 0.4 m, height 1.8 m, foot at the origin.
    static constexpr float DEFAULT_RADIUS = 0.4f;
    static constexpr float DEFAULT_HEIGHT = 1.8f;

    explicit CharacterBody(std::string name = "CharacterBody");

    // ---- tunables ---------------------------------------------------------------------
    glm::vec3 velocity{0.0f};         ///< metres per second, world space; read back after each move
    float floor_max_angle = 0.7854f;  ///< radians (45°): surfaces steeper than this are walls
    float floor_snap_length = 0.25f;  ///< metres: how far below it keeps hold of a floor it walks off
    float step_height = 0.3f;         ///< metres: ledges up to this high are climbed without a jump
    float skin = 0.01f;               ///< metres: the gap kept between the capsule and what it touches
    int max_slides = 4;               ///< sweeps per move; the rest of the motion is dropped
    bool floor_stop_on_slope = true;  ///< stands still on a slope it can stand on, instead of creeping down
    bool platform_on_leave_add_velocity = true;  ///< leaving a moving floor keeps its velocity

    // ---- moving -----------------------------------------------------------------------
    /// Moves by velocity × dt (one fixed tick by default) as described above.
    void move_and_slide(double dt = SceneTree::PHYSICS_DT);
    /// Puts the body at `position` at once: no sweep, no drawing blend from
    /// the last tick, no platform, not on the floor. Velocity is kept.
    void teleport(glm::vec3 position);

    // ---- what the last move found ------------------------------------------------------
    bool is_on_floor() const { return _on_floor; }
    bool is_on_wall() const { return _on_wall; }
    bool is_on_ceiling() const { return _on_ceiling; }
    glm::vec3 floor_normal() const { return _floor_normal; }   ///< (0, 1, 0) when not on the floor
    glm::vec3 wall_normal() const { return _wall_normal; }
    CollisionObject* floor_collider() const { return _floor.get(); }
    /// Velocity of the floor it stands on (a moving platform), metres per second.
    glm::vec3 platform_velocity() const { return _platform_velocity; }
    /// How far it really went in the last move, divided by dt.
    glm::vec3 real_velocity() const { return _real_velocity; }
    const std::vector<SlideCollision>& slide_collisions() const { return _collisions; }

    // ---- the capsule ------------------------------------------------------------------
    float capsule_radius() const { return _radius; }
    float capsule_height() const { return _height; }
    /// The capsule's centre relative to the node's origin.
    glm::vec3 capsule_offset() const { return _offset; }

protected:
    void ready() override;
    void _world_changed(bool in_world) override;

private:
    struct Hit;
    glm::vec3 _center(glm::vec3 origin) const { return origin + _offset; }
    CapsuleSweep _capsule_at(glm::vec3 origin, glm::vec3 motion) const;
    Hit _sweep(glm::vec3 origin, glm::vec3 motion);
    glm::vec3 _travel(glm::vec3 origin, glm::vec3 motion, const Hit& hit) const;
    void _ride_platform(glm::vec3& origin, double dt);
    void _depenetrate(glm::vec3& origin);
    void _slide(glm::vec3& origin, glm::vec3 motion, bool was_on_floor);
    bool _step_up(glm::vec3& origin, glm::vec3 motion);
    void _snap_to_floor(glm::vec3& origin);
    void _touch(const Hit& hit);
    bool _is_floor(glm::vec3 n) const;
    bool _is_ceiling(glm::vec3 n) const;
    void _read_capsule();

    float _radius = DEFAULT_RADIUS, _height = DEFAULT_HEIGHT;
    glm::vec3 _offset{0.0f, DEFAULT_HEIGHT * 0.5f, 0.0f};
    bool _on_floor = false, _on_wall = false, _on_ceiling = false;
    glm::vec3 _floor_normal{0.0f, 1.0f, 0.0f}, _wall_normal{0.0f};
    NodeRef<CollisionObject> _floor;        // what it stands on
    Transform3D _floor_last;                // that floor's placement when last stood on
    glm::vec3 _platform_velocity{0.0f}, _real_velocity{0.0f};
    std::vector<SlideCollision> _collisions;
};

} // namespace kel
