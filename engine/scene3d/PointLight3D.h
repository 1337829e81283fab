// A light at a point (a beacon, a glowing core): colour, energy and range in metres, fading to
// nothing at the range. Each draw gets up to eight of the lights that reach it.
#pragma once

#include "engine/gfx/Color.h"
#include "engine/scene3d/VisualInstance3D.h"

namespace kel {

class PointLight3D : public VisualInstance3D {
public:
    explicit PointLight3D(std::string name = "PointLight3D", Color color = Color::white(), float energy = 1.0f,
                          float range = 5.0f)
        : VisualInstance3D(std::move(name)), color(color), energy(energy), range(range) {}

    Color color = Color::white(); ///< display colour
    float energy = 1.0f;          ///< 0 is dark
    float range = 5.0f;           ///< metres

    void collect(RenderScene3D& scene) const override;
};

} // namespace kel
