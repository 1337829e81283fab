// The look shared by the overworld's 2D overlays (HUD, Astrolabe): outlined
// labels in the heading font that let the pointer through.
#pragma once

#include "engine/gfx/Color.h"

#include <string>

namespace kel {
class Label;
class Node;
}

namespace kel::game {

class OverlayStyle {
public:
    OverlayStyle() = delete;

    /// Dark outline that keeps overlay text readable over a bright 3D view.
    static constexpr Color OUTLINE{0.01f, 0.01f, 0.04f, 0.92f};

    /// A new label under `parent`: heading font emboldened by `embolden`, size in
    /// pixels, a 2 px outline, ignoring the pointer.
    static Label* label(Node* parent, const std::string& name, const std::string& text, int size, Color color,
                        float embolden = 0.45f);
};

} // namespace kel::game
