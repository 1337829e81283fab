// A 3D scene element: a position, rotation and scale in its parent's space, the
// global transform they make, look-at and visibility. Everything the overworld
// places (meshes, lights, cameras, bodies, emitters) builds on it.
//
// Transform rules: a Node3D takes its parent's global transform only when the
// direct parent is a Node3D (a plain Node in between starts again at identity),
// and a top-level node ignores its parent. Rotation is kept as Euler angles in
// radians applied Y, then X, then Z (yaw, pitch, roll), which is how gameplay
// turns bodies and camera pivots. The global transform is cached and marked
// stale, with its whole subtree, whenever a local value changes.
#pragma once

#include "engine/core/Node.h"
#include "engine/scene3d/Transform3D.h"

#include <glm/vec3.hpp>

namespace kel {

class Node3D : public Node {
public:
    explicit Node3D(std::string name = "Node3D") : Node(std::move(name)) { _mark_kind(KIND_3D); }

    /// The node as a 3D object, or null when it is not one.
    static Node3D* as_3d(Node* n) { return n && n->is_kind(KIND_3D) ? static_cast<Node3D*>(n) : nullptr; }

    // ---- local placement ---------------------------------------------------------------
    void set_position(glm::vec3 p);
    glm::vec3 position() const { return _position; }
    /// Euler angles in radians, applied Y, X, Z.
    void set_rotation(glm::vec3 euler);
    glm::vec3 rotation() const { return _rotation; }
    void set_rotation_degrees(glm::vec3 deg);
    glm::vec3 rotation_degrees() const;
    void set_scale(glm::vec3 s);
    void set_scale(float s) { set_scale(glm::vec3(s)); }
    glm::vec3 scale() const { return _scale; }
    void set_quaternion(glm::quat q);
    glm::quat quaternion() const;

    /// Placement in the parent's space.
    Transform3D transform() const;
    /// Takes position, rotation and scale apart from `t` (shear is dropped).
    void set_transform(const Transform3D& t);

    void translate(glm::vec3 offset) { set_position(_position + offset); }
    void rotate_x(float radians) { _rotate_local_axis({1, 0, 0}, radians, true); }
    void rotate_y(float radians) { _rotate_local_axis({0, 1, 0}, radians, true); }
    void rotate_z(float radians) { _rotate_local_axis({0, 0, 1}, radians, true); }
    /// Turns about an axis given in the node's own space.
    void rotate_object_local(glm::vec3 axis, float radians) { _rotate_local_axis(axis, radians, false); }

    // ---- global placement --------------------------------------------------------------
    const Transform3D& global_transform() const;
    void set_global_transform(const Transform3D& t);
    glm::vec3 global_position() const { return global_transform().origin; }
    void set_global_position(glm::vec3 p);
    /// Turns the node so its −Z axis points at `target` (global); keeps scale.
    /// Does nothing when the target is at the node's position.
    void look_at(glm::vec3 target, glm::vec3 up = {0, 1, 0});
    void look_at_from_position(glm::vec3 position, glm::vec3 target, glm::vec3 up = {0, 1, 0});
    /// Unit axes of the global basis: forward is −Z.
    glm::vec3 forward() const;
    glm::vec3 right() const;
    glm::vec3 up() const;
    glm::vec3 to_local(glm::vec3 global_point) const { return global_transform().affine_inverse().xform(global_point); }
    glm::vec3 to_global(glm::vec3 local_point) const { return global_transform().xform(local_point); }

    /// A top-level node is placed in world space whatever its parent.
    void set_as_top_level(bool on);
    bool is_top_level() const { return _top_level; }

    /// The transform drawing uses. A node moved inside the last fixed tick is
    /// drawn between where that tick found it and where it left it, by the
    /// tree's physics_fraction(), so bodies stepped at 60 Hz glide at any
    /// frame rate; its children follow the blended parent. Changes made
    /// outside ticks (mouse look, code, tweens) show at once: a position set
    /// then moves the blend along with it, a rotation or scale set then
    /// replaces the blended one. Otherwise equal to global_transform().
    virtual Transform3D render_transform() const;
    /// Draws the node where it is now, with no blend from the last tick:
    /// call it after a teleport made inside a tick (a respawn).
    void reset_physics_interpolation();

    // ---- visibility --------------------------------------------------------------------
    void set_visible(bool on) { _visible = on; }
    bool is_visible() const { return _visible; }
    void show() { _visible = true; }
    void hide() { _visible = false; }
    /// Visible itself and through every Node3D ancestor (and inside a tree).
    bool is_visible_in_tree() const;

protected:
    /// Runs when the global transform goes stale (this node or an ancestor
    /// moved, or the node entered the tree); bodies use it to resync.
    virtual void transform_changed() {}
    void enter_tree() override;

private:
    void _rotate_local_axis(glm::vec3 axis, float radians, bool parent_space);
    void _mark_dirty();
    const Node3D* _parent_3d() const;
    // Tick interpolation: the local placement as the running tick found it.
    void _tick_capture();
    bool _tick_blending() const;

    glm::vec3 _position{0.0f};
    glm::vec3 _rotation{0.0f};  // radians, YXZ
    glm::vec3 _scale{1.0f};
    bool _visible = true;
    bool _top_level = false;
    mutable bool _global_dirty = true;
    mutable Transform3D _global;
    glm::vec3 _from_position{0.0f}, _from_rotation{0.0f}, _from_scale{1.0f};  // start of the blend
    std::uint64_t _from_tick = UINT64_MAX;  // the tick that moved the node last
    // render_transform() of this frame, so a subtree is blended once, not once per descendant.
    mutable Transform3D _render;
    mutable std::uint64_t _render_frame = UINT64_MAX, _render_tick = 0;
    mutable double _render_fraction = 0.0;
    mutable bool _render_blended = false;  // _render differs from the global transform
    void _drop_render_cache();
};

} // namespace kel
