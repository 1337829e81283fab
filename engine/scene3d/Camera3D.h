// The eye of the 3D world: a perspective camera with a vertical field of view, near and far
// planes and roll, the one "current" camera of its tree that the renderer looks through, and
// the conversions between the world and the screen (viewport pixels, origin top-left, y down)
// that the HUD's compass and picking use. Drawing and projecting use render_transform().
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/gfx3d/RenderScene3D.h"
#include "engine/scene3d/Node3D.h"

namespace kel {

class SceneTree;

class Camera3D : public Node3D {
public:
    /// The group every camera of a tree joins.
    static constexpr const char* GROUP = "_cameras_3d";

    explicit Camera3D(std::string name = "Camera3D") : Node3D(std::move(name)) {}

    void set_fov(float degrees) { _fov = degrees; }  ///< vertical field of view, degrees
    float fov() const { return _fov; }
    void set_near(float metres) { _near = metres; }
    float near() const { return _near; }
    void set_far(float metres) { _far = metres; }
    float far() const { return _far; }
    /// Turn about the view axis (radians; the Z of the rotation, positive tilts the view left).
    void set_roll(float radians) { set_rotation({rotation().x, rotation().y, radians}); }
    float roll() const { return rotation().z; }

    /// Makes this the camera its tree draws through. The first camera to enter a tree
    /// becomes current by itself; when the current one leaves, the next in the tree does.
    void make_current();
    bool is_current() const { return _current; }
    /// The tree's current camera, or nullptr.
    static Camera3D* current(const SceneTree& tree);

    /// Pixels of the screen it projects onto: the tree's viewport (1280 × 720 outside a tree).
    glm::vec2 viewport_size() const;
    glm::mat4 view_matrix() const;
    glm::mat4 projection_matrix() const;

    /// The pixel a world point falls on. A point behind the camera comes out mirrored through
    /// the centre (as a perspective projection does); test is_position_behind() first.
    glm::vec2 world_to_screen(glm::vec3 world) const;
    /// True when the point lies behind the camera's plane.
    bool is_position_behind(glm::vec3 world) const;
    struct Ray {
        glm::vec3 origin;    ///< on the near plane, world
        glm::vec3 direction; ///< unit
    };
    /// The ray from the camera through a screen pixel.
    Ray screen_to_ray(glm::vec2 pixel) const;
    /// The world point under a pixel, `depth` metres in front of the camera along its view axis.
    glm::vec3 unproject(glm::vec2 pixel, float depth) const;

    /// What the renderer needs of it.
    CameraData3D data() const;

protected:
    void enter_tree() override;
    void exit_tree() override;

private:
    float _fov = 75.0f, _near = 0.05f, _far = 4000.0f;
    bool _current = false;
};

} // namespace kel
