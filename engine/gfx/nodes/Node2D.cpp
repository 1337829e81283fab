/*
 * Converts a layer-space target into the parent canvas item's space, where _position is kept.
 */
#include "engine/gfx/nodes/Node2D.h"

namespace kel {

void Node2D::set_global_position(glm::vec2 p) {
    Transform2D parent_xf;
    if (CanvasItem* pi = parent_canvas_item(this)) parent_xf = pi->global_transform();
    _position = parent_xf.affine_inverse().xform(p);
}

} // namespace kel
