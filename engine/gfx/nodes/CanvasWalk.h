// One pass over the node tree that finds what the renderer draws and where: the canvas layers
// in draw order, and in each the visible items in draw order (tree order, then z_index) with
// their transform, tint and clip. The renderer draws from it; pointer hit-testing reads it
// back to front, so what is drawn on top is hit first.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/gfx/Color.h"
#include "engine/gfx/Math2D.h"

namespace kel {

class Node;
class CanvasItem;
class CanvasLayerNode;

struct CanvasWalkItem {
    CanvasItem* item = nullptr;
    Transform2D transform;   // local -> layer space
    Color modulate;          // inherited tint times the item's own modulate and self_modulate
    int z = 0;               // effective z (parents' z added when relative)
    bool clipped = false;
    Rect2 clip;              // layer space, when clipped
    bool overlay = false;    // the item's after-children pass (draw_overlay), not draw()
};

struct CanvasWalkLayer {
    const CanvasLayerNode* node = nullptr; // nullptr: the root canvas
    int depth = 0;
    Transform2D camera;                    // layer space -> viewport pixels
    std::vector<CanvasWalkItem> items;     // in draw order
};

class CanvasWalk {
public:
    /// Walks everything below (and including) root. Calls pre_draw on every visible item
    /// before visiting its children, so layouts are current.
    void collect(Node* root);
    void clear();

    /// Layers by depth (the root canvas is 0), equal depths in tree order.
    const std::vector<CanvasWalkLayer>& layers() const { return _layers; }
    size_t item_count() const;

private:
    struct State {
        size_t layer;
        Transform2D xf;
        Color mod;
        int z;
        bool clipped;
        Rect2 clip;
    };
    void visit(Node* n, const State& s);
    CanvasWalkLayer& add_layer();
    void sort_by_z(std::vector<CanvasWalkItem>& items);

    std::vector<CanvasWalkLayer> _layers;
    // Reused between walks so a steady frame does not allocate: item arrays of earlier
    // walks' layers, and the sort's keys and output.
    std::vector<std::vector<CanvasWalkItem>> _spare;
    std::vector<std::pair<int, uint32_t>> _keys;
    std::vector<CanvasWalkItem> _sorted;
};

} // namespace kel
