/*
 * Adds the light to the frame's scene unless its energy or range is zero or below.
 */
#include "engine/scene3d/PointLight3D.h"

namespace kel {

void PointLight3D::collect(RenderScene3D& scene) const {
    if (energy <= 0.0f || range <= 0.0f) return;
    scene.lights.push_back({render_transform().origin, color, energy, range});
}

} // namespace kel
