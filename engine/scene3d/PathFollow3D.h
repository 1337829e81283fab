// A point that rides its parent Path3D's curve: set a distance along it and the node stands
// on the curve there, its −Z turned along the direction of travel (its up kept near +Y).
// Grinding bodies and anything that glides along a rail follow it.
#pragma once

#include "engine/scene3d/Node3D.h"

namespace kel {

class Path3D;

class PathFollow3D : public Node3D {
public:
    explicit PathFollow3D(std::string name = "PathFollow3D") : Node3D(std::move(name)) {}

    /// Distance along the curve, metres, clamped to 0 .. the curve's length; moves the node.
    void set_progress(float metres);
    float progress() const { return _progress; }
    /// The curve's length (0 without a Path3D parent).
    float length() const;
    /// The unit direction of travel at the current progress, in world space.
    glm::vec3 global_tangent() const;
    Path3D* path() const;

protected:
    void enter_tree() override;

private:
    void _place();
    float _progress = 0.0f;
};

} // namespace kel
