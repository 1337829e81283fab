/*
 * Works out an item's effective visibility, transform and canvas size by walking up its ancestors
 * on each query, with nothing cached. Transforms stop at the nearest CanvasLayerNode, whereas
 * visibility is checked all the way to the root. Changes of the visible flag travel the other way,
 * down the subtree.
 */
#include "engine/gfx/nodes/CanvasItem.h"

#include "engine/core/SceneTree.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/platform/App.h"

namespace kel {

CanvasItem* parent_canvas_item(const Node* node) {
    for (Node* p = node ? node->parent() : nullptr; p; p = p->parent()) {
        if (auto* ci = dynamic_cast<CanvasItem*>(p)) return ci;
        if (dynamic_cast<CanvasLayerNode*>(p)) return nullptr;
    }
    return nullptr;
}

CanvasItem::CanvasItem(std::string name) : Node(std::move(name)) { _mark_kind(KIND_CANVAS_ITEM); }

void CanvasItem::set_visible(bool on) {
    if (_visible == on) return;
    _visible = on;
    // The flag is already updated, so the hook and listeners read the new value. The tree check
    // comes after the signal, because a listener may have removed the item.
    own_visibility_changed();
    visibility_changed.emit();
    if (is_inside_tree()) _propagate_visibility();
}

void CanvasItem::_propagate_visibility() {
    // Tell this item and every item below it; each looks at its own is_visible_in_tree.
    visibility_notify();
    // Holds raw pointers, so a visibility_notify override must not destroy nodes still waiting
    // here. Plain nodes and layers are not notified themselves, but their children are still
    // visited.
    std::vector<Node*> stack;
    for (auto& c : children()) stack.push_back(c.get());
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (auto* ci = dynamic_cast<CanvasItem*>(n)) {
            if (!ci->_visible) continue;  // its subtree was hidden already and stays so
            ci->visibility_notify();
        }
        for (auto& c : n->children()) stack.push_back(c.get());
    }
}

bool CanvasItem::is_visible_in_tree() const {
    if (!is_inside_tree() || !_visible) return false;
    for (Node* p = parent(); p; p = p->parent()) {
        if (auto* ci = dynamic_cast<CanvasItem*>(p)) {
            if (!ci->_visible) return false;
        } else if (auto* l = dynamic_cast<CanvasLayerNode*>(p)) {
            if (!l->is_visible()) return false;
        }
    }
    return true;
}

Transform2D CanvasItem::global_transform() const {
    Transform2D t = local_transform();
    // Ancestors multiply on the left, nearest first. An item at x = 5 under a parent at x = 10
    // with scale 2 has its origin at 10 + 2 * 5 = 20.
    for (CanvasItem* p = parent_canvas_item(this); p; p = parent_canvas_item(p)) t = p->local_transform() * t;
    return t;
}

CanvasLayerNode* CanvasItem::canvas_layer() const {
    for (Node* p = parent(); p; p = p->parent())
        if (auto* l = dynamic_cast<CanvasLayerNode*>(p)) return l;
    return nullptr;
}

Transform2D CanvasItem::screen_transform() const {
    Transform2D t = global_transform();
    // Only the nearest layer's camera applies, so cameras of nested layers do not compound.
    if (CanvasLayerNode* l = canvas_layer()) t = l->camera_transform() * t;
    return t;
}

glm::vec2 CanvasItem::canvas_size() const {
    if (CanvasLayerNode* l = canvas_layer()) return l->canvas_size();
    if (tree()) return tree()->viewport_size();
    // Not in a tree yet (a screen building its elements): the running app's viewport.
    return App::instance() ? App::instance()->tree().viewport_size() : glm::vec2(0.0f);
}

} // namespace kel
