// The base of everything in the collision world: static, animatable and
// character bodies and trigger areas. Its shape is the union of its direct
// CollisionShape children; its Bullet object follows the node's global
// transform (scale included) and leaves the world when the node leaves the
// tree, so freeing the node removes the body.
//
// Layers and masks: an object sits on the layers of `collision_layer` and
// sees (moves against, detects) objects on the layers of `collision_mask`.
// Both are bit sets, layer n (1..32) being bit n − 1; new objects sit on and
// see layer 1. A query (a ray, a character's sweep) hits an object when the
// object's layer bits meet the query's mask.
#pragma once

#include "engine/physics/PhysicsShape.h"
#include "engine/scene3d/Node3D.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class btCollisionObject;
class btCollisionShape;

namespace kel {

class CollisionShape;
class HeightField;
class PhysicsWorld;

/// How a surface treats what moves on it; the character body leaves its use
/// to gameplay (a runner accelerating less on ice reads its floor's friction).
struct PhysicsSurface {
    float friction = 1.0f;  ///< 0 (ice-smooth) .. 1 (rock)
    float bounce = 0.0f;    ///< 0 (dead) .. 1 (keeps all its speed)
};

class CollisionObject : public Node3D {
public:
    enum class Kind {
        STATIC,      ///< never moves by itself (it may be placed again by code)
        ANIMATABLE,  ///< moved by code or tweens; carries characters standing on it
        CHARACTER,   ///< moves itself with collide-and-slide (CharacterBody)
        AREA,        ///< detects bodies, blocks nothing (TriggerArea)
    };

    CollisionObject(std::string name, Kind kind);
    ~CollisionObject() override;

    Kind kind() const { return _kind; }
    bool is_area() const { return _kind == Kind::AREA; }

    // ---- layers ----------------------------------------------------------------------
    void set_collision_layer(std::uint32_t bits);
    std::uint32_t collision_layer() const { return _layer; }
    void set_collision_mask(std::uint32_t bits) { _mask = bits; }
    std::uint32_t collision_mask() const { return _mask; }

    // ---- shapes ----------------------------------------------------------------------
    /// Adds a CollisionShape child holding `shape`, placed at `local` in the
    /// object's space; returns it (switch it off with set_disabled).
    CollisionShape* add_shape(const PhysicsShape& shape, const Transform3D& local = {},
                              std::string name = "CollisionShape");
    /// Enabled shapes currently in the world (0 when switched off or outside a tree).
    int active_shape_count() const { return _active_shapes; }

    /// The world the object is in, or null outside a tree.
    PhysicsWorld* world() const;

    // ---- surface ---------------------------------------------------------------------
    /// A surface of its own; without one it reads as the default (friction 1, no bounce).
    void set_surface(PhysicsSurface surface) {
        _surface = surface;
        _has_surface = true;
    }
    bool has_surface() const { return _has_surface; }
    PhysicsSurface surface() const { return _surface; }

    // ---- used by the physics module ----------------------------------------------------
    btCollisionObject* _bt() const { return _object.get(); }
    bool _in_world() const { return _added; }
    /// A CollisionShape child changed: the shape is rebuilt before the next query.
    void _shapes_changed();
    /// Rebuilds the Bullet shape from the children and (re)enters the world.
    void _rebuild();
    /// The height field when the object is one grid and nothing else, placed
    /// without rotation or scale: queries then treat it in closed form.
    const HeightField* _plain_height_field(glm::vec3* origin) const;

protected:
    void enter_tree() override;
    void exit_tree() override;
    void transform_changed() override;
    /// After the object entered or left the Bullet world.
    virtual void _world_changed(bool /*in_world*/) {}

private:
    void _sync_transform();
    /// Out of the Bullet world; `notify` calls _world_changed (not from the destructor,
    /// where a subclass's part is already gone).
    void _leave_world(bool notify = true);

    Kind _kind;
    std::uint32_t _layer = 1, _mask = 1;
    std::unique_ptr<btCollisionObject> _object;
    std::vector<std::unique_ptr<btCollisionShape>> _shapes;  // children's shapes, then the compound
    std::shared_ptr<const HeightField> _height_field;        // the plain grid, if any
    Transform3D _shape_offset;  // the one shape's place when there is no compound
    glm::vec3 _grid_offset{0.0f};  // the plain grid's own origin in the object's frame
    glm::vec3 _applied_scale{1.0f};
    int _active_shapes = 0;
    bool _added = false;
    PhysicsSurface _surface;
    bool _has_surface = false;
    std::weak_ptr<PhysicsWorld> _world;
};

} // namespace kel
