/*
 * Keeps a layer's camera and converts points between layer space and viewport pixels. When a world
 * size is set, refit derives zoom and offset from the viewport, on entering the tree and on every
 * resize, replacing values set by hand.
 */
#include "engine/gfx/nodes/CanvasLayerNode.h"

#include <algorithm>

#include "engine/core/SceneTree.h"
#include "engine/gfx/nodes/CanvasItem.h"
#include "engine/platform/App.h"

namespace kel {

CanvasLayerNode::CanvasLayerNode(std::string name, int layer) : Node(std::move(name)), _layer(layer) {
    _mark_kind(KIND_CANVAS_LAYER);
}

void CanvasLayerNode::set_visible(bool on) {
    if (_visible == on) return;
    _visible = on;
    visibility_changed.emit();
}

bool CanvasLayerNode::is_visible_in_tree() const {
    if (!is_inside_tree() || !_visible) return false;
    for (Node* p = parent(); p; p = p->parent()) {
        if (auto* ci = dynamic_cast<CanvasItem*>(p)) {
            if (!ci->is_visible()) return false;
        } else if (auto* l = dynamic_cast<CanvasLayerNode*>(p)) {
            if (!l->is_visible()) return false;
        }
    }
    return true;
}

Transform2D CanvasLayerNode::camera_transform() const { return Transform2D::trs(_offset, _rotation, _zoom); }

void CanvasLayerNode::fit_world(glm::vec2 world_size) {
    _fit = world_size;
    refit();
}

void CanvasLayerNode::refit() {
    // A fit requested outside a tree is only stored; enter_tree applies it later.
    if (!_fit || !tree()) return;
    glm::vec2 vp = tree()->viewport_size();
    glm::vec2 w = glm::max(*_fit, glm::vec2(1e-3f));
    // The smaller ratio keeps the whole world in view. A 1600 x 700 world in a 1920 x 1080
    // viewport gets k = min(1.2, 1.54) = 1.2 and offset (0, 120), leaving equal bars above and
    // below.
    float k = std::min(vp.x / w.x, vp.y / w.y);
    _zoom = {k, k};
    _offset = (vp - w * k) * 0.5f;
}

glm::vec2 CanvasLayerNode::canvas_size() const {
    if (_fit) return *_fit;
    if (tree()) return tree()->viewport_size();
    return App::instance() ? App::instance()->tree().viewport_size() : glm::vec2(0.0f);
}

// Needs a nonzero zoom on both axes, or the camera has no inverse.
glm::vec2 CanvasLayerNode::to_layer(glm::vec2 p) const { return camera_transform().affine_inverse().xform(p); }
glm::vec2 CanvasLayerNode::to_screen(glm::vec2 p) const { return camera_transform().xform(p); }

void CanvasLayerNode::enter_tree() { refit(); }

void CanvasLayerNode::notification(Notification what) {
    if (what == Notification::WINDOW_RESIZED) refit();
}

} // namespace kel
