// The node that holds the world's Environment (sky, ambient light, fog, glow, tone mapping).
// The first visible one of the tree applies; change its fields at any time.
#pragma once

#include "engine/gfx3d/Environment.h"
#include "engine/scene3d/VisualInstance3D.h"

namespace kel {

class WorldEnvironment : public VisualInstance3D {
public:
    explicit WorldEnvironment(std::string name = "WorldEnvironment") : VisualInstance3D(std::move(name)) {}

    Environment environment;

    void collect(RenderScene3D& scene) const override {
        if (!scene.environment) scene.environment = &environment;
    }
};

} // namespace kel
