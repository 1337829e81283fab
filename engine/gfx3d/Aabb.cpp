/*
 * Grows, moves and measures boxes axis by axis; because an empty box starts inverted, the first
 * point expanded into it becomes both corners.
 */
#include "engine/gfx3d/Aabb.h"

#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace kel {

void Aabb::expand(glm::vec3 p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
}

void Aabb::merge(const Aabb& o) {
    // One inverted axis is enough to be empty, so the other axes could still hold ordinary values
    // that would wrongly widen this box.
    if (o.empty()) return;
    min = glm::min(min, o.min);
    max = glm::max(max, o.max);
}

float Aabb::radius() const { return empty() ? 0.0f : glm::length(max - min) * 0.5f; }

Aabb Aabb::transformed(const glm::mat4& m) const {
    if (empty()) return *this;
    // Arvo's method: the new extent along each axis is the sum of the absolute basis terms.
    glm::vec3 c = center(), e = (max - min) * 0.5f;
    glm::vec3 nc = glm::vec3(m * glm::vec4(c, 1.0f));
    glm::vec3 ne;
    // A quarter turn about z swaps two extents: e = (2, 1, 3) gives ne = (1, 2, 3).
    for (int r = 0; r < 3; ++r) ne[r] = std::abs(m[0][r]) * e.x + std::abs(m[1][r]) * e.y + std::abs(m[2][r]) * e.z;
    return {nc - ne, nc + ne};
}

float Aabb::distance_to(glm::vec3 p) const {
    // For a box spanning x 0 to 2, p.x = 5 gives max(-5, 3, 0) = 3.
    glm::vec3 d = glm::max(glm::max(min - p, p - max), glm::vec3(0.0f));
    return glm::length(d);
}

bool Aabb::contains(glm::vec3 p) const {
    return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
}

} // namespace kel
