// A polyline node: a list of points in its own space drawn as one line, optionally fading
// from full colour at the first point to `end_alpha` at the last (a path into the future).
#pragma once

#include "engine/gfx/Color.h"
#include "engine/gfx/nodes/Node2D.h"

#include <vector>

namespace kel {

class Line2D : public Node2D {
public:
    explicit Line2D(std::string name = "Line2D") : Node2D(std::move(name)) {}

    std::vector<glm::vec2> points;  ///< local space
    Color color = Color::white();
    float width = 2.0f;             ///< pixels in the layer's space
    float end_alpha = 1.0f;         ///< colour alpha at the last point, as a share of color.a

    void draw(Canvas& canvas) override;

private:
    std::vector<Color> _colors;  // drawing scratch
};

} // namespace kel
