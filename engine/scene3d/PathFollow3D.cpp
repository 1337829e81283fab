/*
 * Keeps a node on its parent's curve from a stored distance. Setting the progress and entering the
 * tree both lead to _place(), which samples the curve and writes the local position and rotation.
 * Without a Path3D parent the length is 0, so progress clamps to 0 and the node does not move.
 */
#include "engine/scene3d/PathFollow3D.h"

#include "engine/scene3d/Path3D.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace kel {

Path3D* PathFollow3D::path() const { return dynamic_cast<Path3D*>(parent()); }

float PathFollow3D::length() const {
    const Path3D* p = path();
    return p ? p->curve.length() : 0.0f;
}

void PathFollow3D::set_progress(float metres) {
    _progress = std::clamp(metres, 0.0f, length());
    _place();
}

void PathFollow3D::enter_tree() {
    Node3D::enter_tree();
    _place();
}

void PathFollow3D::_place() {
    const Path3D* p = path();
    if (!p) return;
    set_position(p->curve.sample(_progress));
    const glm::vec3 t = p->curve.tangent(_progress);
    // Yaw and pitch that turn −Z onto the tangent.
    const float yaw = std::atan2(-t.x, -t.z);
    // Rounding can push t.y just past 1, where asin would give NaN.
    const float pitch = std::asin(std::clamp(t.y, -1.0f, 1.0f));
    set_rotation({pitch, yaw, 0.0f});
}

glm::vec3 PathFollow3D::global_tangent() const {
    const Path3D* p = path();
    if (!p) return {0.0f, 0.0f, -1.0f};
    // A scaled path stretches the tangent, so it is normalised again below.
    const glm::vec3 t = p->global_transform().xform_dir(p->curve.tangent(_progress));
    const float l = glm::length(t);
    return l > 0.0f ? t / l : glm::vec3(0.0f, 0.0f, -1.0f);
}

} // namespace kel
