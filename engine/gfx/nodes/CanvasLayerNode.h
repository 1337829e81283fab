// An overlay layer: everything below it draws into its own canvas layer at `layer` depth,
// seen through its camera (offset, zoom, rotation), above lower layers whatever the tree order.
// fit_world() keeps a fixed world rectangle (such as 1600 x 700) scaled uniformly and centred
// in the viewport, refitted whenever the window size changes.
#pragma once

#include <optional>

#include <glm/vec2.hpp>

#include "engine/core/Node.h"
#include "engine/core/Signal.h"
#include "engine/gfx/Math2D.h"

namespace kel {

class CanvasLayerNode : public Node {
public:
    explicit CanvasLayerNode(std::string name = "CanvasLayer", int layer = 1);

    /// Depth: higher layers draw on top. The root canvas (items under no layer) is depth 0.
    void set_layer(int layer) { _layer = layer; }
    int layer() const { return _layer; }

    void set_visible(bool on);
    bool is_visible() const { return _visible; }
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    /// Visible itself and not under a hidden item or layer.
    bool is_visible_in_tree() const;

    // ---- camera: layer space -> viewport pixels = translate(offset) * rotate * scale(zoom) --
    void set_offset(glm::vec2 pixels) { _offset = pixels; }
    glm::vec2 offset() const { return _offset; }
    void set_zoom(glm::vec2 zoom) { _zoom = zoom; }
    void set_zoom(float zoom) { _zoom = {zoom, zoom}; }
    glm::vec2 zoom() const { return _zoom; }
    void set_rotation(float radians) { _rotation = radians; }
    float rotation() const { return _rotation; }
    Transform2D camera_transform() const;

    /// Keeps world rectangle (0,0)-(size) scaled uniformly and centred in the viewport, now
    /// and after every resize (this sets offset and zoom; rotation is left alone).
    void fit_world(glm::vec2 world_size);
    void clear_fit() { _fit.reset(); }
    std::optional<glm::vec2> fitted_world() const { return _fit; }
    /// Recomputes the fit for the current viewport (done automatically on resize).
    void refit();

    /// A rectangle in viewport pixels that an opaque thing in a higher layer covers: the
    /// layer's images and sprites leave it out (see Canvas::set_covered). Empty: none.
    void set_covered(const Rect2& viewport_rect) { _covered = viewport_rect; }
    const Rect2& covered() const { return _covered; }

    /// What Controls under this layer take as their parent area: the fitted world when there
    /// is one, else the viewport.
    glm::vec2 canvas_size() const;
    /// Viewport pixels <-> layer (world) coordinates.
    glm::vec2 to_layer(glm::vec2 screen_point) const;
    glm::vec2 to_screen(glm::vec2 layer_point) const;

    Signal<> visibility_changed;

protected:
    void enter_tree() override;
    void notification(Notification what) override;

private:
    int _layer;
    bool _visible = true;
    glm::vec2 _offset{0.0f};
    glm::vec2 _zoom{1.0f};
    float _rotation = 0.0f;
    std::optional<glm::vec2> _fit;
    Rect2 _covered;
};

} // namespace kel
