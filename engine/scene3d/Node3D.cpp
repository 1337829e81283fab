/*
 * Keeps a local placement and derives two lazily cached transforms from it: the global one, and
 * the one drawn between fixed ticks. Each setter first calls _tick_capture(), then writes its
 * value, then calls _mark_dirty(), which makes both caches stale down the subtree. The capture
 * must come before the write, or the blend would start from the new value. Reads rebuild through
 * the parent chain as needed.
 */
#include "engine/scene3d/Node3D.h"

#include "engine/core/SceneTree.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtx/euler_angles.hpp>

#include <cmath>

namespace kel {

namespace {

glm::mat3 euler_yxz(glm::vec3 e) {
    return glm::mat3(glm::eulerAngleYXZ(e.y, e.x, e.z));
}

glm::vec3 euler_from_rotation(const glm::mat3& m) {
    float y = 0, x = 0, z = 0;
    glm::extractEulerAngleYXZ(glm::mat4(m), y, x, z);
    return {x, y, z};
}

} // namespace

void Node3D::set_position(glm::vec3 p) {
    _tick_capture();
    // Outside a tick the blend's start shifts by the same amount as its end. Blending from 0 to 1
    // at fraction 0.5 shows 0.5; setting 11 makes it 10 to 11 and shows 10.5.
    if (_from_tick != UINT64_MAX && !(tree() && tree()->in_physics())) _from_position += p - _position;
    _position = p;
    _mark_dirty();
}

void Node3D::set_rotation(glm::vec3 euler) {
    _tick_capture();
    // With both ends of the blend equal, the new rotation shows at once.
    if (!(tree() && tree()->in_physics())) _from_rotation = euler;
    _rotation = euler;
    _mark_dirty();
}

void Node3D::set_rotation_degrees(glm::vec3 deg) { set_rotation(glm::radians(deg)); }

glm::vec3 Node3D::rotation_degrees() const { return glm::degrees(_rotation); }

void Node3D::set_scale(glm::vec3 s) {
    _tick_capture();
    if (!(tree() && tree()->in_physics())) _from_scale = s;
    _scale = s;
    _mark_dirty();
}

void Node3D::set_quaternion(glm::quat q) {
    set_rotation(euler_from_rotation(glm::mat3_cast(glm::normalize(q))));
}

glm::quat Node3D::quaternion() const { return glm::quat_cast(euler_yxz(_rotation)); }

Transform3D Node3D::transform() const {
    glm::mat3 b = euler_yxz(_rotation);
    // Scaling the columns applies the scale before the rotation, along the node's own axes.
    b[0] *= _scale.x;
    b[1] *= _scale.y;
    b[2] *= _scale.z;
    return {b, _position};
}

void Node3D::set_transform(const Transform3D& t) {
    glm::vec3 scale = t.scale();
    glm::mat3 r = t.orthonormal_basis();
    // Euler angles cannot express a reflection, so the Z axis and Z scale are both negated, which
    // leaves their product unchanged. A node mirrored on X may therefore read back as mirrored on
    // Z with another rotation.
    if (glm::determinant(r) < 0.0f) {  // a mirror lives in the scale
        r[2] = -r[2];
        scale.z = -scale.z;
    }
    _tick_capture();
    if (!(tree() && tree()->in_physics())) {
        if (_from_tick != UINT64_MAX) _from_position += t.origin - _position;
        _from_rotation = euler_from_rotation(r);
        _from_scale = scale;
    }
    _position = t.origin;
    _scale = scale;
    _rotation = euler_from_rotation(r);
    _mark_dirty();
}

// ---- tick interpolation ------------------------------------------------------------

void Node3D::_tick_capture() {
    const SceneTree* t = tree();
    // Later changes in the same tick return here, so the blend still starts where the tick found
    // the node.
    if (!t || !t->in_physics() || _from_tick == t->physics_frame()) return;
    // First change in this tick: remember where the tick found the node.
    _from_position = _position;
    _from_rotation = _rotation;
    _from_scale = _scale;
    _from_tick = t->physics_frame();
}

bool Node3D::_tick_blending() const {
    const SceneTree* t = tree();
    // Holds only for the tick just finished: a capture at tick 7 blends while the counter reads 8
    // and ends at 9.
    return t && _from_tick != UINT64_MAX && _from_tick + 1 == t->physics_frame();
}

void Node3D::reset_physics_interpolation() {
    // A further move in the same tick captures again from the current place, so this belongs after
    // the teleport.
    _from_tick = UINT64_MAX;
    _drop_render_cache();
}

void Node3D::_drop_render_cache() {
    _render_frame = UINT64_MAX;
    for (const auto& c : children())
        if (auto* n3 = dynamic_cast<Node3D*>(c.get()); n3 && !n3->_top_level) n3->_drop_render_cache();
}

Transform3D Node3D::render_transform() const {
    const SceneTree* t = tree();
    if (!t || t->in_physics()) return global_transform();
    // The fraction and tick are part of the key because either can change what the blend shows.
    if (_render_frame == t->frame() && _render_tick == t->physics_frame() && _render_fraction == t->physics_fraction())
        return _render;
    const Node3D* p = _parent_3d();
    // The comma runs the parent's render_transform() first, which refreshes the flag read after it
    // and the p->_render used below.
    const bool parent_blended = p && (p->render_transform(), p->_render_blended);
    const bool own = _tick_blending();
    if (!own && !parent_blended) {
        _render = global_transform();
    } else {
        Transform3D local = transform();
        const float f = float(t->physics_fraction());
        if (own && _from_rotation == _rotation && _from_scale == _scale) {
            // At fraction 0.25, a move from 2 to 4 is drawn at 2.5.
            local.origin = glm::mix(_from_position, _position, f);  // moved without turning: the common case
        } else if (own) {
            glm::mat3 from_basis = euler_yxz(_from_rotation);
            from_basis[0] *= _from_scale.x;
            from_basis[1] *= _from_scale.y;
            from_basis[2] *= _from_scale.z;
            local = Transform3D::interpolate({from_basis, _from_position}, local, f);
        }
        // Built on the parent's drawn pose, so a child that did not move itself still glides with
        // its parent.
        _render = p ? p->_render * local : local;
    }
    _render_blended = own || parent_blended;
    _render_frame = t->frame();
    _render_tick = t->physics_frame();
    _render_fraction = t->physics_fraction();
    return _render;
}

void Node3D::_rotate_local_axis(glm::vec3 axis, float radians, bool parent_space) {
    glm::mat3 r = euler_yxz(_rotation);
    glm::mat3 turn = glm::mat3_cast(glm::angleAxis(radians, glm::normalize(axis)));
    // Multiplying on the left turns about the parent's axes, on the right about the node's own.
    set_rotation(euler_from_rotation(parent_space ? turn * r : r * turn));
}

const Node3D* Node3D::_parent_3d() const {
    if (_top_level) return nullptr;
    return dynamic_cast<const Node3D*>(parent());
}

const Transform3D& Node3D::global_transform() const {
    if (_global_dirty) {
        const Node3D* p = _parent_3d();
        _global = p ? p->global_transform() * transform() : transform();
        _global_dirty = false;
    }
    return _global;
}

void Node3D::set_global_transform(const Transform3D& t) {
    const Node3D* p = _parent_3d();
    // Undoing the parent's global transform gives the local one that reproduces t under that
    // parent.
    set_transform(p ? p->global_transform().affine_inverse() * t : t);
}

void Node3D::set_global_position(glm::vec3 p) {
    const Node3D* par = _parent_3d();
    set_position(par ? par->global_transform().affine_inverse().xform(p) : p);
}

void Node3D::look_at(glm::vec3 target, glm::vec3 up) {
    Transform3D g = global_transform();
    glm::vec3 s = g.scale();
    Transform3D l = Transform3D::looking_at(g.origin, target, up);
    // An identity basis is also a valid result for a target straight along −Z, so the distance is
    // tested as well.
    if (l.basis == glm::mat3(1.0f) && glm::length(target - g.origin) < 1e-6f) return;
    l.basis[0] *= s.x;
    l.basis[1] *= s.y;
    l.basis[2] *= s.z;
    set_global_transform(l);
}

void Node3D::look_at_from_position(glm::vec3 position, glm::vec3 target, glm::vec3 up) {
    // The position must be set first, because look_at() aims from the current global position.
    set_global_position(position);
    look_at(target, up);
}

glm::vec3 Node3D::forward() const { return -glm::normalize(global_transform().basis[2]); }
glm::vec3 Node3D::right() const { return glm::normalize(global_transform().basis[0]); }
glm::vec3 Node3D::up() const { return glm::normalize(global_transform().basis[1]); }

void Node3D::set_as_top_level(bool on) {
    if (on == _top_level) return;
    // Read before the flag flips, since _parent_3d() depends on it; the same placement is then
    // solved against the new parent.
    Transform3D g = global_transform();
    _top_level = on;
    set_global_transform(g);  // stays where it is on screen
}

bool Node3D::is_visible_in_tree() const {
    if (!is_inside_tree()) return false;
    for (const Node* n = this; n; n = n->parent()) {
        // Plain nodes are passed over without ending the walk, whereas transforms start again at
        // identity below them.
        if (auto* n3 = dynamic_cast<const Node3D*>(n); n3 && !n3->_visible) return false;
    }
    return true;
}

// The parent may be a different one now, so cached transforms cannot be kept.
void Node3D::enter_tree() { _mark_dirty(); }

void Node3D::_mark_dirty() {
    _global_dirty = true;
    _render_frame = UINT64_MAX;
    // Called once this node's caches are marked stale, so an override that reads
    // global_transform() gets the new value. The children are not marked yet at this point.
    transform_changed();
    for (const auto& c : children()) {
        auto* n3 = dynamic_cast<Node3D*>(c.get());
        // Top-level children do not depend on this node, so their caches stay valid.
        if (n3 && !n3->_top_level) n3->_mark_dirty();
    }
}

} // namespace kel
