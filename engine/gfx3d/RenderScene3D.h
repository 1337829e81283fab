// What one frame of the 3D world consists of, as plain data: the camera, the environment, the
// sun, the point lights and every visible mesh, batch and emitter. The scene nodes fill it
// each frame (SceneRenderer3D); tests and benchmarks can fill it by hand.
#pragma once

#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/gfx/Color.h"
#include "engine/gfx3d/Aabb.h"

namespace kel {

class Mesh;
class Material3D;
struct Environment;

/// One instance as the GPU takes it: the rows of its 3x4 affine transform and its colour.
struct Instance3D {
    glm::vec4 rows[3]; ///< the transform's x, y and z rows; w holds the translation
    glm::vec4 color;   ///< display colour RGBA (channels may exceed 1)

    static Instance3D from(const glm::mat4& m, glm::vec4 color = glm::vec4(1.0f));
    glm::mat4 matrix() const;
    glm::vec3 origin() const { return {rows[0].w, rows[1].w, rows[2].w}; }
    /// Length of the longest basis column: the factor between mesh and world sizes.
    float max_scale() const;
};

struct CameraData3D {
    glm::mat4 world{1.0f};     ///< the camera's placement (rigid; it looks along its −Z)
    float fov_degrees = 75.0f; ///< vertical field of view
    float near = 0.05f;        ///< metres
    float far = 4000.0f;       ///< metres

    /// The perspective projection for a width / height aspect (OpenGL clip space).
    glm::mat4 projection(float aspect) const;
};

struct SunData3D {
    bool enabled = false;
    glm::vec3 direction{0.0f, -1.0f, 0.0f}; ///< unit, the way the light travels (the light node's −Z)
    Color color = Color::white();           ///< display colour
    float energy = 1.0f;
    bool shadows = false;
    float shadow_distance = 70.0f;          ///< metres from the camera that get shadows
    float shadow_opacity = 1.0f;            ///< 0 no darkening .. 1 full
};

struct PointLightData3D {
    glm::vec3 position{0.0f}; ///< metres, world
    Color color = Color::white();
    float energy = 1.0f;
    float range = 5.0f;       ///< metres; no light beyond
};

struct RenderItem3D {
    const Mesh* mesh = nullptr;
    const Material3D* material = nullptr; ///< null: plain white standard material
    glm::mat4 transform{1.0f};            ///< object -> world; for instanced items applied to every instance
    glm::vec4 color{1.0f};                ///< instance colour of a single mesh (display RGBA)
    std::span<const Instance3D> instances; ///< non-empty: drawn instanced, transforms relative to `transform`
    bool cull_instances = true;           ///< test each instance; false: `bounds` stands for them all
    /// Non-zero: names this state of `instances` program-wide (InstanceBatch::version), so the
    /// renderer may keep their world placements from frame to frame while it and `transform` stay.
    uint64_t instances_version = 0;
    Aabb bounds;                          ///< local bounds used when !cull_instances (an emitter's visibility box)
    float visibility_range = 0.0f;        ///< metres from the camera; 0 unlimited (per instance when instanced)
    float low_tier_density = 1.0f;        ///< share of the instances drawn on the low tier (0..1)
    bool cast_shadows = true;
};

struct RenderScene3D {
    bool has_camera = false;
    CameraData3D camera;
    const Environment* environment = nullptr; ///< null: a plain default environment
    SunData3D sun;
    std::vector<PointLightData3D> lights;
    std::vector<RenderItem3D> items;

    /// Empties the lists, keeping their storage.
    void clear();
};

} // namespace kel
