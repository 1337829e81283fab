// One collision shape of a body or area: a direct child of a CollisionObject,
// placed by its own transform in the object's space. It can be switched off
// (a frozen sea that is not solid yet) without being removed.
#pragma once

#include "engine/physics/PhysicsShape.h"
#include "engine/scene3d/Node3D.h"

namespace kel {

class CollisionObject;

class CollisionShape : public Node3D {
public:
    explicit CollisionShape(std::string name = "CollisionShape", PhysicsShape shape = PhysicsShape::box(glm::vec3(1.0f)));

    const PhysicsShape& shape() const { return _shape; }
    /// A disabled shape takes no part in collisions, rays or triggers.
    void set_disabled(bool disabled);
    bool is_disabled() const { return _disabled; }

    /// The object it shapes (its parent), or null.
    CollisionObject* owner_object() const;

protected:
    void enter_tree() override;
    void exit_tree() override;
    void transform_changed() override;

private:
    void _notify();

    PhysicsShape _shape;
    bool _disabled = false;
    Transform3D _notified_local;  // placement the owner last heard of
};

} // namespace kel
