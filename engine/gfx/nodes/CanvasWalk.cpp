#include "engine/gfx/nodes/CanvasWalk.h"

#include <algorithm>

#include "engine/core/Node.h"
#include "engine/gfx/nodes/CanvasItem.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"

namespace kel {

namespace {

Rect2 bounds_of(const Transform2D& t, const Rect2& r) {
    glm::vec2 a = t.xform(r.position), b = t.xform({r.end().x, r.position.y});
    glm::vec2 c = t.xform(r.end()), d = t.xform({r.position.x, r.end().y});
    glm::vec2 lo = glm::min(glm::min(a, b), glm::min(c, d));
    glm::vec2 hi = glm::max(glm::max(a, b), glm::max(c, d));
    return {lo, hi - lo};
}

} // namespace

size_t CanvasWalk::item_count() const {
    size_t n = 0;
    for (const auto& l : _layers) n += l.items.size();
    return n;
}

void CanvasWalk::clear() {
    // The item arrays go back to the pool, so the next walk reuses them instead of allocating.
    for (auto& l : _layers) {
        l.items.clear();
        _spare.push_back(std::move(l.items));
    }
    _layers.clear();
}

CanvasWalkLayer& CanvasWalk::add_layer() {
    _layers.emplace_back();
    if (!_spare.empty()) {
        _layers.back().items = std::move(_spare.back());
        _spare.pop_back();
    }
    return _layers.back();
}

void CanvasWalk::sort_by_z(std::vector<CanvasWalkItem>& items) {
    const auto by_z = [](const CanvasWalkItem& a, const CanvasWalkItem& b) { return a.z < b.z; };
    if (std::is_sorted(items.begin(), items.end(), by_z)) return;  // the usual case: all at one z
    // Stable: equal z keep tree order. Sorting (z, index) keys needs no temporary buffer,
    // which std::stable_sort would take from the heap every frame.
    _keys.clear();
    for (size_t i = 0; i < items.size(); ++i) _keys.push_back({items[i].z, uint32_t(i)});
    std::sort(_keys.begin(), _keys.end());
    _sorted.clear();
    for (const auto& k : _keys) _sorted.push_back(items[k.second]);
    std::copy(_sorted.begin(), _sorted.end(), items.begin());
}

void CanvasWalk::collect(Node* root) {
    clear();
    add_layer();  // the root canvas, depth 0, no camera
    if (root) visit(root, State{0, Transform2D::identity(), Color::white(), 0, false, {}});
    for (auto& l : _layers) sort_by_z(l.items);
    // Stable insertion sort by depth: there are only a handful of layers.
    for (size_t i = 1; i < _layers.size(); ++i)
        for (size_t j = i; j > 0 && _layers[j].depth < _layers[j - 1].depth; --j) std::swap(_layers[j], _layers[j - 1]);
}

void CanvasWalk::visit(Node* n, const State& s) {
    // Kind bits, not dynamic_cast: this runs for every node of the tree every frame.
    if (n->is_kind(Node::KIND_CANVAS_LAYER)) {
        auto* layer = static_cast<CanvasLayerNode*>(n);
        if (!layer->is_visible()) return;
        CanvasWalkLayer& l = add_layer();
        l.node = layer;
        l.depth = layer->layer();
        l.camera = layer->camera_transform();
        State ns{_layers.size() - 1, Transform2D::identity(), Color::white(), 0, false, {}};
        for (size_t i = 0; i < n->children().size(); ++i) visit(n->children()[i].get(), ns);
        return;
    }
    auto* ci = n->is_kind(Node::KIND_CANVAS_ITEM) ? static_cast<CanvasItem*>(n) : nullptr;
    if (!ci) {
        for (size_t i = 0; i < n->children().size(); ++i) visit(n->children()[i].get(), s);
        return;
    }
    if (!ci->is_visible()) return;
    ci->pre_draw();

    State ns = s;
    ns.xf = s.xf * ci->local_transform();
    ns.z = ci->z_as_relative() ? s.z + ci->z_index() : ci->z_index();
    ns.mod = s.mod * ci->inherited_modulate();

    CanvasWalkItem it;
    it.item = ci;
    it.transform = ns.xf;
    it.modulate = ns.mod * ci->self_modulate();
    it.z = ns.z;
    it.clipped = s.clipped;
    it.clip = s.clip;
    _layers[s.layer].items.push_back(it);

    if (ci->clips_children()) {
        Rect2 c = bounds_of(ns.xf, ci->clip_rect());
        ns.clip = s.clipped ? c.intersection(s.clip) : c;
        ns.clipped = true;
    }
    for (size_t i = 0; i < n->children().size(); ++i) visit(n->children()[i].get(), ns);
    if (ci->draws_overlay()) {
        it.overlay = true;
        _layers[s.layer].items.push_back(it);
    }
}

} // namespace kel
