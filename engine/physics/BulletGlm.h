// Conversions between GLM and Bullet types, for the physics module's own files.
#pragma once

#include "engine/scene3d/Transform3D.h"

#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include <glm/vec3.hpp>

namespace kel {

inline btVector3 to_bt(glm::vec3 v) { return {v.x, v.y, v.z}; }
inline glm::vec3 to_glm(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }

/// A rigid transform (scale dropped: Bullet objects carry scale in their shapes).
inline btTransform to_bt(const Transform3D& t) {
    const glm::mat3 r = t.orthonormal_basis();
    btMatrix3x3 m(r[0][0], r[1][0], r[2][0], r[0][1], r[1][1], r[2][1], r[0][2], r[1][2], r[2][2]);
    return btTransform(m, to_bt(t.origin));
}

inline btTransform bt_translation(glm::vec3 p) { return btTransform(btMatrix3x3::getIdentity(), to_bt(p)); }

} // namespace kel
