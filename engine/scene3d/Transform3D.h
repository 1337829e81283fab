// A rigid placement in 3D with scale: a 3×3 basis (rotation × scale, columns are
// the local X, Y, Z axes) and an origin. Composes like matrices: (a * b).xform(p)
// = a.xform(b.xform(p)). Units are metres; the world is Y-up, forward is −Z.
#pragma once

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace kel {

struct Transform3D {
    glm::mat3 basis{1.0f};   ///< columns: local X, Y, Z axes in the parent's space
    glm::vec3 origin{0.0f};  ///< position in the parent's space, metres

    static Transform3D identity() { return {}; }
    /// Translation × rotation × scale.
    static Transform3D trs(glm::vec3 t, glm::quat r, glm::vec3 s);
    /// A transform at `eye` whose −Z axis points at `target`. `up` is kept as
    /// close as possible; a target straight along `up` falls back to another up.
    static Transform3D looking_at(glm::vec3 eye, glm::vec3 target, glm::vec3 up = {0, 1, 0});

    glm::vec3 xform(glm::vec3 p) const { return basis * p + origin; }
    glm::vec3 xform_dir(glm::vec3 d) const { return basis * d; }
    Transform3D operator*(const Transform3D& o) const { return {basis * o.basis, basis * o.origin + origin}; }
    /// Inverse of any invertible basis (scaled or sheared).
    Transform3D affine_inverse() const;
    /// Basis with its scale removed (columns normalised and made orthogonal).
    glm::mat3 orthonormal_basis() const;
    glm::quat rotation() const { return glm::quat_cast(orthonormal_basis()); }
    glm::vec3 scale() const;
    glm::mat4 to_mat4() const;
    /// Blend for drawing between two tick states: origins and scales lerped,
    /// rotations slerped.
    static Transform3D interpolate(const Transform3D& a, const Transform3D& b, float t);

    bool operator==(const Transform3D& o) const { return basis == o.basis && origin == o.origin; }
};

} // namespace kel
