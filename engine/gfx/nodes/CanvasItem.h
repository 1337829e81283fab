// The base of everything the 2D renderer draws: visibility, tint (inherited modulate and
// self-only modulate), draw order (z_index) and the item's own drawing pass.
//
// Items are redrawn from scratch every frame: draw(Canvas&) records primitives in the item's
// local space, with its transform and inherited tint already applied by the renderer. There
// is no queue_redraw; change a field and the next frame shows it.
//
// Inheritance rules (the renderer, hit-testing and is_visible_in_tree all follow them):
//   - transform and modulate pass from a CanvasItem to its descendants; plain Nodes in
//     between are transparent (identity, white);
//   - a CanvasLayerNode starts a fresh transform (its camera) and a white modulate;
//   - visibility is inherited through everything: a hidden item or layer hides its subtree.
#pragma once

#include <functional>

#include "engine/core/Node.h"
#include "engine/core/Signal.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/Color.h"
#include "engine/gfx/Math2D.h"

namespace kel {

class CanvasLayerNode;

class CanvasItem : public Node {
public:
    explicit CanvasItem(std::string name = "CanvasItem");

    // ---- visibility --------------------------------------------------------------------
    void set_visible(bool on);
    bool is_visible() const { return _visible; }
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    /// Visible itself and every ancestor item or layer visible (and inside a tree).
    bool is_visible_in_tree() const;

    // ---- tint --------------------------------------------------------------------------
    /// Multiplies this item and everything below it.
    void set_modulate(Color c) { _modulate = c; }
    Color modulate() const { return _modulate; }
    /// Multiplies this item's own drawing only.
    void set_self_modulate(Color c) { _self_modulate = c; }
    Color self_modulate() const { return _self_modulate; }
    /// The tint passed to children (Controls fold their opacity in).
    virtual Color inherited_modulate() const { return _modulate; }

    // ---- draw order --------------------------------------------------------------------
    /// Within one canvas layer, higher z draws later; equal z keeps tree order. Relative to
    /// the parent item's z unless z_as_relative is turned off.
    void set_z_index(int z) { _z_index = z; }
    int z_index() const { return _z_index; }
    void set_z_as_relative(bool on) { _z_relative = on; }
    bool z_as_relative() const { return _z_relative; }

    // ---- drawing -----------------------------------------------------------------------
    /// How this item places its children and its own drawing in the parent's space.
    virtual Transform2D local_transform() const { return Transform2D::identity(); }
    /// The item's own primitives, in local space.
    virtual void draw(Canvas& /*canvas*/) {}
    /// An extra drawing pass run after draw() (custom shapes without subclassing).
    std::function<void(Canvas&)> on_draw;
    /// A second pass drawn after all children (scroll bars, frames over content).
    virtual bool draws_overlay() const { return false; }
    virtual void draw_overlay(Canvas& /*canvas*/) {}
    /// Children drawn inside this local rectangle only (scroll areas).
    virtual bool clips_children() const { return false; }
    virtual Rect2 clip_rect() const { return {}; }
    /// Called by the renderer and hit-testing before the item is visited (layout catch-up).
    virtual void pre_draw() {}

    // ---- placement queries -------------------------------------------------------------
    /// Local space -> the canvas layer's space (what the layer's camera then maps to pixels).
    Transform2D global_transform() const;
    /// Local space -> viewport pixels (camera included).
    Transform2D screen_transform() const;
    /// The nearest CanvasLayerNode above this item; nullptr for the root canvas.
    CanvasLayerNode* canvas_layer() const;
    /// Size of the area the layer shows: the layer's fitted world, else the viewport.
    glm::vec2 canvas_size() const;

    Signal<> visibility_changed;

protected:
    /// The visibility of this item or an ancestor changed (the item is in the tree).
    virtual void visibility_notify() {}
    /// This item's own visible flag changed (in the tree or not).
    virtual void own_visibility_changed() {}

private:
    void _propagate_visibility();

    Color _modulate = Color::white();
    Color _self_modulate = Color::white();
    int _z_index = 0;
    bool _z_relative = true;
    bool _visible = true;
};

/// Walks up from `node` (excluded) to the nearest CanvasItem, skipping plain Nodes; stops
/// (returns nullptr) at a CanvasLayerNode or the root.
CanvasItem* parent_canvas_item(const Node* node);

} // namespace kel
