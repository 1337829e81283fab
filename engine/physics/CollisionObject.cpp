/*
 * Ties a scene node to a Bullet collision object and keeps the two in step. Entering the tree
 * finds the PhysicsWorld and marks the body dirty; `_rebuild` then turns its CollisionShape
 * children into Bullet shapes and adds the object to Bullet's world. After that a move only
 * updates the placement, while a change of scale marks the body dirty again. `_added` records
 * whether Bullet's world currently holds the object, and every removal is guarded by it.
 */
#include "engine/physics/CollisionObject.h"

#include "engine/physics/BulletGlm.h"
#include "engine/physics/CollisionShape.h"
#include "engine/physics/PhysicsWorld.h"

#include <btBulletCollisionCommon.h>

#include <glm/geometric.hpp>

namespace kel {

namespace {

bool is_identity(const glm::mat3& m, float eps = 1e-6f) {
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            if (std::abs(m[c][r] - (c == r ? 1.0f : 0.0f)) > eps) return false;
    return true;
}

} // namespace

// Bullet's default flags are kept and the kind's flags added. An area has no contact response, so
// it can be overlapped without blocking anything.
CollisionObject::CollisionObject(std::string name, Kind kind)
    : Node3D(std::move(name)), _kind(kind), _object(std::make_unique<btCollisionObject>()) {
    _object->setUserPointer(this);
    int flags = _object->getCollisionFlags();
    switch (kind) {
    case Kind::STATIC: flags |= btCollisionObject::CF_STATIC_OBJECT; break;
    case Kind::ANIMATABLE:
    case Kind::CHARACTER: flags |= btCollisionObject::CF_KINEMATIC_OBJECT; break;
    case Kind::AREA: flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT; break;
    }
    _object->setCollisionFlags(flags);
    _object->setActivationState(DISABLE_DEACTIVATION);
}

// No notification here: the derived part is already destroyed, so its `_world_changed` override
// could not be reached.
CollisionObject::~CollisionObject() { _leave_world(false); }

// ---- layers ------------------------------------------------------------------------

void CollisionObject::set_collision_layer(std::uint32_t bits) { _layer = bits; }


// ---- shapes ------------------------------------------------------------------------

CollisionShape* CollisionObject::add_shape(const PhysicsShape& shape, const Transform3D& local, std::string name) {
    auto cs = std::make_unique<CollisionShape>(std::move(name), shape);
    cs->set_transform(local);
    return add(std::move(cs));
}

PhysicsWorld* CollisionObject::world() const { return is_inside_tree() ? _world.lock().get() : nullptr; }

void CollisionObject::_shapes_changed() {
    if (PhysicsWorld* w = world()) w->_mark_dirty(this);
}

// Gives the grid only while closed-form queries are valid: one unscaled height field on a body
// that is neither turned nor scaled now. Otherwise null, and `origin` is left untouched.
const HeightField* CollisionObject::_plain_height_field(glm::vec3* origin) const {
    if (!_height_field || !_added) return nullptr;
    const Transform3D& g = global_transform();
    if (!is_identity(g.basis)) return nullptr;
    if (origin) *origin = g.origin + _grid_offset;
    return _height_field.get();
}

void CollisionObject::_rebuild() {
    PhysicsWorld* w = world();
    if (!w) return;
    // Out of Bullet's world first, then detached from its shape, and only then are the old shapes
    // freed, so Bullet never holds a dangling pointer.
    if (_added) {
        w->_bt()->removeCollisionObject(_object.get());
        _added = false;
    }
    _object->setCollisionShape(nullptr);
    _shapes.clear();
    _height_field.reset();
    _shape_offset = Transform3D();
    _grid_offset = glm::vec3(0.0f);

    struct Part {
        Transform3D local;
        const PhysicsShape* desc;
        std::unique_ptr<btCollisionShape> shape;
        glm::vec3 centring{0.0f};  // Bullet's shift of a grid to the middle of its heights
    };
    std::vector<Part> parts;
    for (const auto& c : children()) {
        auto* cs = dynamic_cast<CollisionShape*>(c.get());
        if (!cs || !cs->is_inside_tree() || cs->is_disabled()) continue;
        std::unique_ptr<btCollisionShape> shape = cs->shape().build();
        if (!shape) continue;
        Transform3D local = cs->transform();
        const glm::vec3 local_scale = local.scale();
        // `to_bt` drops scale, so a child's scale has to move into its shape, leaving a pure
        // rotation in `local`.
        if (glm::length(local_scale - glm::vec3(1.0f)) > 1e-6f) {
            shape->setLocalScaling(shape->getLocalScaling() * to_bt(local_scale));
            local.basis = local.orthonormal_basis();
        }
        glm::vec3 centring(0.0f);
        if (cs->shape().type == ShapeType::HEIGHT_FIELD) {
            // Bullet centres a grid on the middle of its height range.
            const HeightField& f = *cs->shape().height_field;
            // For heights from 0 to 10 the shift is 5 up, which puts the centred grid back at its
            // real height.
            centring = local.basis * glm::vec3(0.0f, 0.5f * (f.min_height() + f.max_height()), 0.0f);
            local.origin += centring;
        }
        parts.push_back({local, &cs->shape(), std::move(shape), centring});
    }
    _active_shapes = int(parts.size());
    // Without a usable shape the body stays out of Bullet's world.
    if (parts.empty()) {
        _world_changed(false);
        return;
    }

    const glm::vec3 scale = global_transform().scale();
    _applied_scale = scale;
    const bool unscaled = glm::length(scale - glm::vec3(1.0f)) < 1e-6f;
    btCollisionShape* root = nullptr;
    // Only an unrotated shape qualifies, because `_shape_offset` is applied as a position alone. A
    // shape 0.9 up on a body scaled by 2 gets an offset of 1.8.
    if (parts.size() == 1 && is_identity(parts[0].local.basis)) {
        // One shape: placed by offsetting the object, no compound in between.
        _shape_offset.origin = parts[0].local.origin * scale;
        if (!unscaled) parts[0].shape->setLocalScaling(parts[0].shape->getLocalScaling() * to_bt(scale));
        if (parts[0].desc->type == ShapeType::HEIGHT_FIELD && unscaled) {
            // Closed-form queries read the grid in its own frame, without Bullet's shift.
            _height_field = parts[0].desc->height_field;
            _grid_offset = parts[0].local.origin - parts[0].centring;
        }
        root = parts[0].shape.get();
        _shapes.push_back(std::move(parts[0].shape));
    } else {
        auto compound = std::make_unique<btCompoundShape>(true, int(parts.size()));
        for (auto& p : parts) {
            compound->addChildShape(to_bt(p.local), p.shape.get());
            // A compound does not own its children, so `_shapes` keeps them alive beside it.
            _shapes.push_back(std::move(p.shape));
        }
        // Comes after the children are added, since Bullet passes the scale on to the positions
        // and shapes of those present.
        if (!unscaled) compound->setLocalScaling(to_bt(scale));
        root = compound.get();
        _shapes.push_back(std::move(compound));
    }
    _object->setCollisionShape(root);
    _sync_transform();
    w->_bt()->addCollisionObject(_object.get());
    _added = true;
    _world_changed(true);
}

// ---- placement ---------------------------------------------------------------------

void CollisionObject::_sync_transform() {
    const Transform3D& g = global_transform();
    btTransform t = to_bt(g);
    // The offset turns with the body: (1, 0, 0) under a quarter turn about +Y becomes (0, 0, -1).
    t.setOrigin(t.getOrigin() + t.getBasis() * to_bt(_shape_offset.origin));
    _object->setWorldTransform(t);
    if (_added)
        if (PhysicsWorld* w = world()) w->_bt()->updateSingleAabb(_object.get());
}

void CollisionObject::transform_changed() {
    if (!_added) return;
    // Returns without syncing, as the rebuild places the object itself.
    if (glm::length(global_transform().scale() - _applied_scale) > 1e-5f) {
        _shapes_changed();  // a new scale needs new shapes
        return;
    }
    _sync_transform();
}

// ---- tree --------------------------------------------------------------------------

void CollisionObject::enter_tree() {
    PhysicsWorld& w = PhysicsWorld::of(*tree());
    // Held weakly, so a body does not keep its world alive.
    _world = w.weak_from_this();
    Node3D::enter_tree();
    w._mark_dirty(this);
}

void CollisionObject::exit_tree() { _leave_world(); }

// Resetting `_world` makes a second call do nothing, so the destructor may follow `exit_tree`.
void CollisionObject::_leave_world(bool notify) {
    auto w = _world.lock();
    if (!w) return;
    if (_added) {
        w->_bt()->removeCollisionObject(_object.get());
        _added = false;
    }
    w->_remove(this);
    _world.reset();
    if (notify) _world_changed(false);
}

} // namespace kel
