// The six planes of a view volume, for culling boxes and spheres against a camera or the sun's
// shadow volume. Built from a view-projection matrix (OpenGL clip space, −w..w depth).
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/gfx3d/Aabb.h"

namespace kel {

struct Frustum {
    glm::vec4 planes[6]; ///< left, right, bottom, top, near, far: xyz inward unit normal, w offset

    static Frustum from_matrix(const glm::mat4& view_projection);
    /// False only when the box lies wholly outside one plane (conservative near the corners).
    bool intersects(const Aabb& box) const;
    bool intersects_sphere(glm::vec3 center, float radius) const;
};

} // namespace kel
