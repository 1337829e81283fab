// The sun: light from one direction (the node's −Z) with a colour and energy, optionally
// casting shadows up to shadow_max_distance metres from the camera. The first visible one of
// the tree lights the world; the environment director turns and tints it.
#pragma once

#include "engine/gfx/Color.h"
#include "engine/scene3d/VisualInstance3D.h"

namespace kel {

class DirectionalLight3D : public VisualInstance3D {
public:
    explicit DirectionalLight3D(std::string name = "DirectionalLight3D") : VisualInstance3D(std::move(name)) {}

    Color color = Color::white(); ///< display colour
    float energy = 1.0f;          ///< multiplier; 1 lights a white surface facing it to white
    bool shadow_enabled = false;
    float shadow_max_distance = 70.0f; ///< metres from the camera that receive its shadow
    float shadow_opacity = 1.0f;       ///< 0 .. 1

    /// The way its light travels (unit, world).
    glm::vec3 direction() const;
    void collect(RenderScene3D& scene) const override;
};

} // namespace kel
