#include "engine/physics/PhysicsShape.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <glm/common.hpp>

#include <algorithm>

namespace kel {

namespace {

constexpr float MIN_SIZE = 0.001f;

// Bullet rounds convex shapes by a margin inside their extents; keep it small
// on thin shapes (a 0.12 m slab) so their corners stay sharp enough to step on.
float margin_for(float smallest_extent) { return std::clamp(smallest_extent * 0.1f, 0.001f, 0.04f); }

// The height field keeps a pointer to the heights, so the shape holds the
// grid alive for as long as Bullet may read it.
class OwnedHeightfield : public btHeightfieldTerrainShape {
public:
    explicit OwnedHeightfield(std::shared_ptr<const HeightField> f)
        : btHeightfieldTerrainShape(f->columns(), f->rows(), f->heights().data(), f->min_height(), f->max_height(), 1,
                                    false),
          _field(std::move(f)) {}

private:
    std::shared_ptr<const HeightField> _field;
};

} // namespace

PhysicsShape PhysicsShape::box(glm::vec3 size) {
    PhysicsShape s;
    s.type = ShapeType::BOX;
    s.size = size;
    return s;
}

PhysicsShape PhysicsShape::sphere(float radius) {
    PhysicsShape s;
    s.type = ShapeType::SPHERE;
    s.radius = radius;
    return s;
}

PhysicsShape PhysicsShape::capsule(float radius, float height) {
    PhysicsShape s;
    s.type = ShapeType::CAPSULE;
    s.radius = radius;
    s.height = height;
    return s;
}

PhysicsShape PhysicsShape::cylinder(float radius, float height) {
    PhysicsShape s;
    s.type = ShapeType::CYLINDER;
    s.radius = radius;
    s.height = height;
    return s;
}

PhysicsShape PhysicsShape::heights(std::shared_ptr<const HeightField> field) {
    PhysicsShape s;
    s.type = ShapeType::HEIGHT_FIELD;
    s.height_field = std::move(field);
    return s;
}

std::unique_ptr<btCollisionShape> PhysicsShape::build() const {
    const float r = std::max(radius, MIN_SIZE);
    switch (type) {
    case ShapeType::BOX: {
        const glm::vec3 half = glm::max(size, glm::vec3(MIN_SIZE)) * 0.5f;
        auto b = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
        b->setMargin(margin_for(std::min({half.x, half.y, half.z}) * 2.0f));  // keeps the outer extents
        return b;
    }
    case ShapeType::SPHERE:
        return std::make_unique<btSphereShape>(r);
    case ShapeType::CAPSULE:
        return std::make_unique<btCapsuleShape>(r, std::max(height - 2.0f * r, 0.0f));
    case ShapeType::CYLINDER: {
        const float h = std::max(height, MIN_SIZE);
        auto c = std::make_unique<btCylinderShape>(btVector3(r, h * 0.5f, r));
        c->setMargin(margin_for(std::min(r * 2.0f, h)));
        return c;
    }
    case ShapeType::HEIGHT_FIELD: {
        if (!height_field) return nullptr;
        const float s = height_field->spacing();
        auto hf = std::make_unique<OwnedHeightfield>(height_field);
        hf->setLocalScaling(btVector3(s, 1.0f, s));
        hf->buildAccelerator();  // fast long rays over the grid
        return hf;
    }
    }
    return nullptr;
}

} // namespace kel
