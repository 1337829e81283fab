// The collision world of one scene tree: Bullet's collision world (no rigid
// body dynamics) holding every CollisionObject in the tree, with the queries
// gameplay asks of it (rays, capsule sweeps, overlaps) and the trigger pass.
//
// Timing: bodies move inside the fixed tick (CharacterBody::move_and_slide)
// or whenever code or a tween places them; the world follows at once. At the
// end of every tick that is not paused, after every node's physics_process,
// the trigger pass compares what each monitoring TriggerArea overlaps with
// what it overlapped after the previous tick and emits body_entered and
// body_exited. Monitoring switched inside one of those signals takes effect
// when the pass has finished.
//
// Units are metres and seconds; the world is Y-up.
//
//   PhysicsWorld& world = PhysicsWorld::of(*tree());
//   RayQuery q{eye, eye + forward * 26.0f};
//   q.exclude = {this};
//   if (RayHit hit = world.intersect_ray(q)) use(hit.collider, hit.point, hit.normal);
#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <vector>

class btCollisionShape;
class btCollisionWorld;

namespace kel {

class CollisionObject;
class SceneTree;
class TriggerArea;

inline constexpr std::uint32_t ALL_LAYERS = 0xFFFFFFFFu;

/// A ray from `from` to `to`.
struct RayQuery {
    RayQuery() = default;
    RayQuery(glm::vec3 from, glm::vec3 to, std::uint32_t mask = ALL_LAYERS) : from(from), to(to), collision_mask(mask) {}
    glm::vec3 from{0.0f};                          ///< metres, world space
    glm::vec3 to{0.0f};                            ///< metres, world space
    std::uint32_t collision_mask = ALL_LAYERS;     ///< layers it can hit
    std::vector<const CollisionObject*> exclude;   ///< objects it passes through
    bool hit_areas = false;                        ///< trigger areas count as hits
};

struct RayHit {
    CollisionObject* collider = nullptr;  ///< the object hit, null for a miss
    glm::vec3 point{0.0f};                ///< metres, world space
    glm::vec3 normal{0.0f};               ///< unit surface normal facing the ray's start
    float distance = 0.0f;                ///< metres from the ray's start
    explicit operator bool() const { return collider != nullptr; }
};

/// An upright capsule (the shape of every character) swept through the world.
struct CapsuleSweep {
    glm::vec3 center{0.0f};                        ///< start of the capsule's centre, world space
    glm::vec3 motion{0.0f};                        ///< metres to travel
    float radius = 0.4f;                           ///< metres
    float height = 1.8f;                           ///< full height including the caps, metres
    std::uint32_t collision_mask = 1;              ///< layers that block it
    const CollisionObject* exclude = nullptr;      ///< usually the moving body itself
};

struct SweepHit {
    CollisionObject* collider = nullptr;  ///< null: the whole motion is free
    float fraction = 1.0f;                ///< 0..1 of the motion travelled before the touch
    glm::vec3 point{0.0f};                ///< contact point, world space
    glm::vec3 normal{0.0f};               ///< unit normal of the surface touched, facing the capsule
    explicit operator bool() const { return collider != nullptr; }
};

/// A capsule overlapping something: push it by `normal` × `depth` to free it.
struct Penetration {
    CollisionObject* collider = nullptr;
    glm::vec3 normal{0.0f};  ///< unit, world space
    float depth = 0.0f;      ///< metres
};

class PhysicsWorld : public std::enable_shared_from_this<PhysicsWorld> {
public:
    /// The world of `tree`, made on first use; the tree owns it and drops it
    /// after its nodes.
    static PhysicsWorld& of(SceneTree& tree);
    /// The world of `tree` when it has one.
    static PhysicsWorld* find(const SceneTree* tree);

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // ---- queries ---------------------------------------------------------------------
    /// The nearest object along the ray, or a miss.
    RayHit intersect_ray(const RayQuery& query);
    /// The first thing the capsule touches along its motion. Surfaces it is
    /// already touching and moving away from do not stop it.
    SweepHit sweep_capsule(const CapsuleSweep& sweep);
    /// What the capsule at sweep.center overlaps, deepest first (motion unused).
    std::vector<Penetration> capsule_penetrations(const CapsuleSweep& sweep);

    /// Whether grids placed without rotation are queried in closed form
    /// (default) or through Bullet's triangle tests like any other shape.
    void set_height_fields_in_closed_form(bool on) { _closed_form = on; }
    bool height_fields_in_closed_form() const { return _closed_form; }

    /// Objects in the Bullet world now.
    int object_count() const;
    /// Ticks the trigger pass has run.
    std::uint64_t steps() const { return _steps; }

    // ---- used by the physics module -----------------------------------------------------
    btCollisionWorld* _bt() const;
    void _remove(CollisionObject* object);  // leaving the tree
    void _mark_dirty(CollisionObject* object);
    void _add_area(TriggerArea* area);
    void _remove_area(TriggerArea* area);
    /// Brings every changed shape up to date (before any query).
    void _flush();
    /// The end-of-tick trigger pass.
    void _step(double dt);
    bool _in_trigger_pass() const { return _in_pass; }
    /// The bodies an area overlaps now (by its mask; static ones only when it asks).
    std::vector<CollisionObject*> _overlaps_of(TriggerArea* area);

    /// One object a probe overlaps: its deepest point's push-out direction and depth.
    struct Touch {
        CollisionObject* object;
        glm::vec3 normal;
        float depth;
    };

private:
    struct Impl;
    std::vector<Touch> _contacts(btCollisionShape& shape, glm::vec3 center, std::uint32_t mask,
                                 const CollisionObject* exclude, bool areas, bool skip_grids);
    /// Calls fn(object, grid, grid origin) for the closed-form grids a capsule query sees.
    template <class F>
    void _each_grid(const CapsuleSweep& s, F&& fn) const;

    std::unique_ptr<Impl> _impl;
    std::vector<CollisionObject*> _dirty;
    std::vector<TriggerArea*> _areas;
    std::vector<CollisionObject*> _plain_grids;  // height fields queried in closed form
    bool _closed_form = true;
    bool _in_pass = false;
    std::uint64_t _steps = 0;
};

} // namespace kel
