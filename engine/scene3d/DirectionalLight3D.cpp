/*
 * Fills the scene's single sun slot from the first light collected; sun.enabled marks it as taken,
 * so later lights leave it untouched.
 */
#include "engine/scene3d/DirectionalLight3D.h"

#include <glm/geometric.hpp>

namespace kel {

glm::vec3 DirectionalLight3D::direction() const {
    glm::vec3 z = render_transform().basis[2];
    float len = glm::length(z);
    // A Z axis scaled to zero has no direction, so the light then falls straight down.
    return len > 0.0f ? -z / len : glm::vec3(0, -1, 0);
}

void DirectionalLight3D::collect(RenderScene3D& scene) const {
    if (scene.sun.enabled) return; // one sun
    scene.sun.enabled = true;
    scene.sun.direction = direction();
    scene.sun.color = color;
    scene.sun.energy = energy;
    scene.sun.shadows = shadow_enabled;
    scene.sun.shadow_distance = shadow_max_distance;
    scene.sun.shadow_opacity = shadow_opacity;
}

} // namespace kel
