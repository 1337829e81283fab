#include "engine/physics/CollisionShape.h"

#include "engine/physics/CollisionObject.h"

namespace kel {

CollisionShape::CollisionShape(std::string name, PhysicsShape shape) : Node3D(std::move(name)), _shape(std::move(shape)) {}

CollisionObject* CollisionShape::owner_object() const { return dynamic_cast<CollisionObject*>(parent()); }

void CollisionShape::set_disabled(bool disabled) {
    if (disabled == _disabled) return;
    _disabled = disabled;
    _notify();
}

void CollisionShape::_notify() {
    _notified_local = transform();
    if (CollisionObject* o = owner_object(); o && o->is_inside_tree()) o->_shapes_changed();
}

void CollisionShape::enter_tree() {
    Node3D::enter_tree();
    _notify();
}

void CollisionShape::exit_tree() { _notify(); }

void CollisionShape::transform_changed() {
    // The owner moving moves this node too; only a change of its own placement
    // in the owner changes the shape.
    if (is_inside_tree() && !(transform() == _notified_local)) _notify();
}

} // namespace kel
