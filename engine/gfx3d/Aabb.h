// Axis-aligned bounding box in metres: what culling, shadow fitting and picking test against.
// An empty box (min > max) contains nothing and grows from the first point added.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace kel {

struct Aabb {
    glm::vec3 min{1e30f};  ///< lowest corner, metres (empty: +huge)
    glm::vec3 max{-1e30f}; ///< highest corner, metres (empty: -huge)

    static Aabb from_center_size(glm::vec3 center, glm::vec3 size) { return {center - size * 0.5f, center + size * 0.5f}; }
    bool empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
    void expand(glm::vec3 p);
    void merge(const Aabb& o);
    glm::vec3 center() const { return (min + max) * 0.5f; }
    glm::vec3 size() const { return max - min; }
    /// Radius of the sphere around center() that holds the box.
    float radius() const;
    /// The box around this box moved by `m` (an affine transform).
    Aabb transformed(const glm::mat4& m) const;
    /// Distance from `p` to the nearest point of the box (0 inside).
    float distance_to(glm::vec3 p) const;
    bool contains(glm::vec3 p) const;
};

} // namespace kel
