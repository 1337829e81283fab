/*
 * Packs affine transforms into three rows and back, builds the camera's projection from clamped
 * inputs, and empties a scene for refilling.
 */
#include "engine/gfx3d/RenderScene3D.h"

#include <algorithm>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace kel {

Instance3D Instance3D::from(const glm::mat4& m, glm::vec4 color) {
    Instance3D i;
    // glm indexes by column first, so row r gathers one element from each column; the dropped
    // bottom row returns in matrix() as 0, 0, 0, 1.
    for (int r = 0; r < 3; ++r) i.rows[r] = glm::vec4(m[0][r], m[1][r], m[2][r], m[3][r]);
    i.color = color;
    return i;
}

glm::mat4 Instance3D::matrix() const {
    glm::mat4 m(1.0f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) m[c][r] = rows[r][c];
    return m;
}

float Instance3D::max_scale() const {
    float best = 0.0f;
    for (int c = 0; c < 3; ++c) best = std::max(best, glm::length(glm::vec3(rows[0][c], rows[1][c], rows[2][c])));
    return best;
}

glm::mat4 CameraData3D::projection(float aspect) const {
    // Near 0 and far 0 become 0.001 and 0.002, which keeps the depth range from collapsing.
    const float n = std::max(near, 0.001f), f = std::max(far, n * 2.0f);
    return glm::perspective(glm::radians(std::clamp(fov_degrees, 1.0f, 179.0f)), aspect > 0.0f ? aspect : 1.0f, n, f);
}

void RenderScene3D::clear() {
    has_camera = false;
    environment = nullptr;
    sun = {};
    lights.clear();
    items.clear();
}

} // namespace kel
