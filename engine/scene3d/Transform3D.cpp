/*
 * Builds, inverts and blends transforms. interpolate() splits both ends into origin, rotation and
 * scale, blends the parts and rebuilds the result with trs(), so shear does not survive a blend.
 */
#include "engine/scene3d/Transform3D.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <cmath>

namespace kel {

Transform3D Transform3D::trs(glm::vec3 t, glm::quat r, glm::vec3 s) {
    glm::mat3 rot = glm::mat3_cast(r);
    // Scaling the columns applies the scale along the local axes, before the rotation.
    rot[0] *= s.x;
    rot[1] *= s.y;
    rot[2] *= s.z;
    return {rot, t};
}

Transform3D Transform3D::looking_at(glm::vec3 eye, glm::vec3 target, glm::vec3 up) {
    glm::vec3 back = eye - target;  // +Z points away from the target
    float len = glm::length(back);
    if (len < 1e-6f) return {glm::mat3(1.0f), eye};
    back /= len;
    // With up nearly parallel to back the cross product below would vanish. Looking straight down,
    // back is (0, 1, 0), so up becomes +Z.
    if (std::abs(glm::dot(back, glm::normalize(up))) > 0.9999f)
        up = std::abs(back.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
    glm::vec3 right = glm::normalize(glm::cross(up, back));
    glm::vec3 true_up = glm::cross(back, right);
    return {glm::mat3(right, true_up, back), eye};
}

Transform3D Transform3D::affine_inverse() const {
    glm::mat3 inv = glm::inverse(basis);
    // Solving p = B·q + o for q gives B⁻¹·p − B⁻¹·o, hence this origin.
    return {inv, -(inv * origin)};
}

glm::mat3 Transform3D::orthonormal_basis() const {
    glm::vec3 x = basis[0], y = basis[1];
    float lx = glm::length(x);
    x = lx > 0.0f ? x / lx : glm::vec3(1, 0, 0);
    // X keeps its direction; Y loses its part along X.
    y = y - x * glm::dot(x, y);
    float ly = glm::length(y);
    y = ly > 0.0f ? y / ly : glm::vec3(0, 1, 0);
    glm::vec3 z = glm::cross(x, y);
    if (glm::dot(z, basis[2]) < 0.0f) z = -z;  // keep a mirrored basis mirrored
    return glm::mat3(x, y, z);
}

glm::vec3 Transform3D::scale() const {
    return {glm::length(basis[0]), glm::length(basis[1]), glm::length(basis[2])};
}

glm::mat4 Transform3D::to_mat4() const {
    glm::mat4 m(basis);
    m[3] = glm::vec4(origin, 1.0f);
    return m;
}

Transform3D Transform3D::interpolate(const Transform3D& a, const Transform3D& b, float t) {
    glm::quat ra = a.rotation(), rb = b.rotation();
    return trs(glm::mix(a.origin, b.origin, t), glm::slerp(ra, rb, t), glm::mix(a.scale(), b.scale(), t));
}

} // namespace kel
