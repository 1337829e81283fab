/*
 * Tracks the tree's current camera through a group and a flag on each camera, and converts between
 * world points and viewport pixels. data() builds the camera's matrix from render_transform(), the
 * view and projection matrices derive from data(), and the pixel conversions combine those two.
 * Projection and picking therefore follow the blended pose that is drawn, not global_transform().
 */
#include "engine/scene3d/Camera3D.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "engine/core/SceneTree.h"

namespace kel {

void Camera3D::enter_tree() {
    Node3D::enter_tree();
    add_to_group(GROUP);
    // This camera is already in the group, so a flag set by make_current() before entering is
    // found here too.
    if (!current(*tree())) _current = true;
}

void Camera3D::exit_tree() {
    if (_current && tree()) {
        _current = false;
        for (Node* n : tree()->get_nodes_in_group(GROUP)) {
            auto* c = dynamic_cast<Camera3D*>(n);
            // Cameras waiting for deletion are passed over, as they would soon leave as well. If
            // no other qualifies, current() returns nullptr.
            if (c && c != this && !c->is_queued_for_deletion()) {
                c->_current = true;
                break;
            }
        }
    }
    remove_from_group(GROUP);
}

void Camera3D::make_current() {
    if (tree())
        for (Node* n : tree()->get_nodes_in_group(GROUP))
            if (auto* c = dynamic_cast<Camera3D*>(n)) c->_current = false;
    _current = true;
}

Camera3D* Camera3D::current(const SceneTree& tree) {
    for (Node* n : tree.get_nodes_in_group(GROUP))
        if (auto* c = dynamic_cast<Camera3D*>(n); c && c->_current) return c;
    return nullptr;
}

glm::vec2 Camera3D::viewport_size() const {
    if (tree()) {
        glm::vec2 v = tree()->viewport_size();
        // An empty viewport takes the fallback size too, which keeps the aspect ratio and the
        // pixel divisions finite.
        if (v.x > 0 && v.y > 0) return v;
    }
    return {1280.0f, 720.0f};
}

CameraData3D Camera3D::data() const {
    CameraData3D d;
    d.world = render_transform().to_mat4();
    // The renderer's camera is rigid: scale on the node (or its parents) is not a zoom.
    for (int c = 0; c < 3; ++c) {
        glm::vec3 axis(d.world[c]);
        float len = glm::length(axis);
        // A zero-length axis stays as it is, since dividing by its length would give NaN.
        if (len > 0.0f) d.world[c] = glm::vec4(axis / len, 0.0f);
    }
    d.fov_degrees = _fov;
    d.near = _near;
    d.far = _far;
    return d;
}

glm::mat4 Camera3D::view_matrix() const { return glm::inverse(data().world); }

glm::mat4 Camera3D::projection_matrix() const {
    glm::vec2 vp = viewport_size();
    return data().projection(vp.x / vp.y);
}

glm::vec2 Camera3D::world_to_screen(glm::vec3 world) const {
    glm::vec2 vp = viewport_size();
    glm::vec4 clip = projection_matrix() * view_matrix() * glm::vec4(world, 1.0f);
    // A point on the camera's plane has w near 0; the substitute keeps the division finite.
    float w = std::abs(clip.w) < 1e-6f ? 1e-6f : clip.w;
    glm::vec2 ndc = glm::vec2(clip) / w;
    // Pixel y grows downwards, so y is flipped: ndc (0.5, 0.5) on 1280 × 720 gives pixel (960,
    // 180).
    return {(ndc.x * 0.5f + 0.5f) * vp.x, (0.5f - ndc.y * 0.5f) * vp.y};
}

bool Camera3D::is_position_behind(glm::vec3 world) const {
    const Transform3D t = render_transform();
    // A point exactly on the plane gives 0 and counts as not behind.
    glm::vec3 fwd = -glm::normalize(t.basis[2]);
    return glm::dot(world - t.origin, fwd) < 0.0f;
}

Camera3D::Ray Camera3D::screen_to_ray(glm::vec2 px) const {
    glm::vec2 vp = viewport_size();
    // Inverse of the mapping in world_to_screen(): pixel (960, 180) on 1280 × 720 gives ndc (0.5,
    // 0.5).
    glm::vec2 ndc{px.x / vp.x * 2.0f - 1.0f, 1.0f - px.y / vp.y * 2.0f};
    glm::mat4 inv = glm::inverse(projection_matrix() * view_matrix());
    glm::vec4 a = inv * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 b = inv * glm::vec4(ndc, 1.0f, 1.0f);
    // Points that went through the inverse projection need the divide by w before they are world
    // positions.
    glm::vec3 pa = glm::vec3(a) / a.w, pb = glm::vec3(b) / b.w;
    return {pa, glm::normalize(pb - pa)};
}

glm::vec3 Camera3D::unproject(glm::vec2 px, float depth) const {
    Ray r = screen_to_ray(px);
    const CameraData3D d = data();
    glm::vec3 origin(d.world[3]), fwd = -glm::vec3(d.world[2]);
    float along = glm::dot(r.direction, fwd);
    // A ray at a right angle to the view axis never reaches the depth, so the point straight ahead
    // stands in.
    if (along <= 1e-6f) return origin + fwd * depth;
    // Depth counts along the view axis, so slanted rays go further: with along 0.8, depth 10 needs
    // 12.5 metres of ray.
    return origin + r.direction * (depth / along);
}

} // namespace kel
