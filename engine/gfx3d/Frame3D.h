// A frame of the 3D world after culling, as the renderer hands it to its GL or null back end:
// matrices, lighting values, one array of instances and the sorted draw lists of each pass.
// Counts of the drawn work come from here, so headless runs report what a GPU would be given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/gfx3d/QualityTier.h"
#include "engine/gfx3d/RenderScene3D.h"

namespace kel {

class Mesh;
class Material3D;

struct DrawCall3D {
    /// Point lights one draw is shaded by (the shaders' light arrays have this length).
    static constexpr int MAX_LIGHTS = 8;
    const Mesh* mesh = nullptr;
    const Material3D* material = nullptr;
    uint32_t features = 0;        ///< Shader3DFeature bits of the variant to use
    uint32_t first_index = 0;     ///< index range of the mesh
    uint32_t index_count = 0;
    uint32_t instance_first = 0;  ///< range in Frame3D::instances
    uint32_t instance_count = 0;
    uint8_t light_count = 0;      ///< point lights reaching this draw (indices into Frame3D::lights)
    uint8_t lights[MAX_LIGHTS] = {};
    float depth = 0.0f;           ///< distance to the camera, metres (sorting)
};

struct FrameLight3D {
    glm::vec4 position_inv_range; ///< world position, 1 / range
    glm::vec4 color;              ///< linear colour × energy
};

/// Milliseconds of each pass of a frame, each finished before the next starts (pass timing).
struct PassTimes3D {
    double shadow = 0, sky = 0, opaque = 0, background = 0, translucent = 0, post = 0;
    PassTimes3D& operator+=(const PassTimes3D& o) {
        shadow += o.shadow, sky += o.sky, opaque += o.opaque, background += o.background;
        translucent += o.translucent, post += o.post;
        return *this;
    }
};

struct Frame3D {
    /// Point lights in view a frame considers, nearest first; the rest are dropped.
    static constexpr size_t MAX_LIGHTS_IN_VIEW = 32;
    glm::ivec2 drawable{0};       ///< window pixels
    glm::ivec2 target{0};         ///< 3D resolution (drawable × render scale)
    QualitySettings3D quality;
    bool post = false;            ///< into a target of its own, then blitted onto the window (else straight onto it)
    bool hdr = false;             ///< that target is HDR, with bloom and tone mapping in the blit (else tone mapped in the shaders)
    bool bloom = false;
    float time = 0.0f;

    glm::mat4 view{1.0f}, projection{1.0f}, view_projection{1.0f};
    glm::vec3 camera_position{0.0f}, camera_right{1, 0, 0}, camera_up{0, 1, 0};

    // Lighting, linear.
    glm::vec3 sun_direction{0, 1, 0}; ///< toward the sun
    glm::vec3 sun_color{0.0f};        ///< colour × energy (0: no sun)
    glm::vec3 sun_color_raw{1.0f};    ///< colour alone (sky shaders)
    float sun_energy = 0.0f;
    glm::vec3 ambient{0.0f}, ground_ambient{0.0f};
    glm::vec3 fog_color{0.0f}, fog_sun_color{0.0f};
    glm::vec4 fog_params{0.0f};       ///< density at the camera's height, height falloff, base height, max distance
    bool fog = false;
    glm::vec4 tone{1, 1, 1, 0};       ///< exposure, contrast, saturation, keep hue
    glm::vec3 balance{1.0f};          ///< per-channel gain of the grade's white balance
    glm::vec3 fill_direction{0, 1, 0}; ///< toward the sky light (away from the sun)
    glm::vec3 fill_color{0.0f};       ///< linear colour × energy of the sky light
    glm::vec3 rim_color{0.0f};        ///< linear colour × energy of the rim light
    glm::vec3 background{0.0f};       ///< linear clear colour without a sky
    glm::vec4 glow{0.8f, 1.0f, 0.0f, 1.0f}; ///< intensity, strength, bloom, threshold

    // The sun's shadow.
    bool shadows = false;
    glm::mat4 shadow_view_projection{1.0f}; ///< world -> light clip space
    glm::mat4 shadow_matrix{1.0f};          ///< world -> shadow map 0..1
    glm::vec4 shadow_params{0.0f};          ///< texel size, fade start, fade end, normal offset
    float shadow_opacity = 1.0f;
    /// The ground and the kept batches (flora) cast into a map of their own, kept from frame to
    /// frame; it is drawn again only on frames that set this (the map's square or the sun moved
    /// enough, or one of those casters changed). The moving casters (shadow_draws) go on top of
    /// a copy of it every frame.
    bool shadow_static_redraw = false;

    // The sky.
    const Material3D* sky = nullptr;
    uint8_t sky_faces = 0;            ///< faces of the sky's cube map to redraw this frame (bit i: face i, +X -X +Y -Y +Z -Z)

    std::vector<FrameLight3D> lights;
    std::vector<Instance3D> instances;
    std::vector<DrawCall3D> shadow_draws, opaque_draws, translucent_draws;
    std::vector<DrawCall3D> static_shadow_draws;  ///< into the kept map, on frames that redraw it
};

} // namespace kel
