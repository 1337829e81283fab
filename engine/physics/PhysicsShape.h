// The geometry of one collision shape, as a plain value: a box, a sphere, an
// upright capsule or cylinder, or a terrain height field. CollisionShape nodes
// carry one; the body they belong to turns it into Bullet's shape.
//
//   body->add_shape(PhysicsShape::box({5.0f, 1.6f, 3.6f}));
//   body->add_shape(PhysicsShape::cylinder(4.5f, 14.0f), Transform3D::trs({0, 7, 0}, {}, {1, 1, 1}));
#pragma once

#include "engine/physics/HeightField.h"

#include <glm/vec3.hpp>

#include <memory>

class btCollisionShape;

namespace kel {

enum class ShapeType { BOX, SPHERE, CAPSULE, CYLINDER, HEIGHT_FIELD };

struct PhysicsShape {
    ShapeType type = ShapeType::BOX;
    glm::vec3 size{1.0f};   ///< BOX: full extents along X, Y, Z, metres
    float radius = 0.5f;    ///< SPHERE, CAPSULE, CYLINDER: metres
    float height = 1.0f;    ///< CAPSULE, CYLINDER: full height along local Y (a capsule's includes its caps), metres
    std::shared_ptr<const HeightField> height_field;  ///< HEIGHT_FIELD: the grid (shared, never copied)

    static PhysicsShape box(glm::vec3 size);
    static PhysicsShape sphere(float radius);
    static PhysicsShape capsule(float radius, float height);
    static PhysicsShape cylinder(float radius, float height);
    static PhysicsShape heights(std::shared_ptr<const HeightField> field);

    /// Bullet's shape for it (sizes below 1 mm are raised to 1 mm).
    std::unique_ptr<btCollisionShape> build() const;
};

} // namespace kel
