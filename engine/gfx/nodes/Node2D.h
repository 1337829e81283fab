// A 2D scene element with a position, rotation and scale in its parent's space: world
// objects, sprites, particle emitters and custom drawing passes build on it.
#pragma once

#include <glm/vec2.hpp>

#include "engine/gfx/nodes/CanvasItem.h"

namespace kel {

class Node2D : public CanvasItem {
public:
    explicit Node2D(std::string name = "Node2D") : CanvasItem(std::move(name)) {}

    void set_position(glm::vec2 p) { _position = p; }
    glm::vec2 position() const { return _position; }
    /// Radians, clockwise on screen.
    void set_rotation(float radians) { _rotation = radians; }
    float rotation() const { return _rotation; }
    void set_scale(glm::vec2 s) { _scale = s; }
    void set_scale(float s) { _scale = {s, s}; }
    glm::vec2 scale() const { return _scale; }

    Transform2D local_transform() const override { return Transform2D::trs(_position, _rotation, _scale); }

    /// Position in the canvas layer's space.
    glm::vec2 global_position() const { return global_transform().origin; }
    /// Places the node so that its origin lands on `p` in the canvas layer's space.
    void set_global_position(glm::vec2 p);
    /// Canvas-layer space <-> this node's local space.
    glm::vec2 to_local(glm::vec2 global_point) const { return global_transform().affine_inverse().xform(global_point); }
    glm::vec2 to_global(glm::vec2 local_point) const { return global_transform().xform(local_point); }

private:
    glm::vec2 _position{0.0f};
    float _rotation = 0.0f;
    glm::vec2 _scale{1.0f};
};

/// A Node2D whose drawing is a function: `make<DrawNode>("Trail", [this](Canvas& c) { ... })`.
class DrawNode : public Node2D {
public:
    explicit DrawNode(std::string name = "DrawNode", std::function<void(Canvas&)> fn = {})
        : Node2D(std::move(name)) { on_draw = std::move(fn); }
};

} // namespace kel
