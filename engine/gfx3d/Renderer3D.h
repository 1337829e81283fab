// Draws a RenderScene3D: culls by frustum (chunks of split meshes and every instance of a
// batch on their own), picks terrain detail by distance, gives each draw the point lights that
// reach it, fits the sun's shadow map, draws repeats of one mesh and material as one instanced
// call, sorts, and hands the frame to its back end: OpenGL on a GL device, nothing on the null
// device (headless), which still gets the same draw lists and counts. Passes on GL: shadow map
// (what stands still kept from frame to frame), sky cube map (when it changed), opaque, sky,
// translucent, then bloom and the tone-mapping blit (HDR target, with bloom), or tone mapping in
// the shaders and a plain blit (an 8-bit target at a lower resolution) or none (straight onto
// the window).
//
//   Renderer3D r(canvas_renderer.device());
//   r.render(scene, drawable_size);   // after the frame began, before the 2D canvas draws
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/gfx/RenderDevice.h"
#include "engine/gfx3d/Frame3D.h"
#include "engine/gfx3d/QualityTier.h"
#include "engine/gfx3d/RenderScene3D.h"

namespace kel {

class Material3D;
class Backend3D;
struct Aabb;

/// Counts of the last frame.
struct RenderStats3D {
    size_t draw_calls = 0;        ///< every 3D draw call of every pass (post-processing included)
    size_t triangles = 0;         ///< every triangle submitted (instances and the shadow pass included)
    size_t shadow_draw_calls = 0;   ///< the kept map's included on frames that redraw it
    size_t shadow_triangles = 0;
    size_t post_draw_calls = 0;   ///< sky, bloom and blit passes
    size_t items = 0;             ///< items in the scene
    size_t items_culled = 0;      ///< items wholly out of view
    size_t instances_drawn = 0;   ///< instances of batches and emitters in view (colour pass)
    size_t instances_culled = 0;
    size_t chunks_drawn = 0;      ///< chunks of split meshes in view
    size_t lights_in_view = 0;
    PassTimes3D pass_ms;          ///< with pass timing on (GL only)
};

class Renderer3D {
public:
    explicit Renderer3D(RenderDevice& device);
    ~Renderer3D();
    Renderer3D(const Renderer3D&) = delete;
    Renderer3D& operator=(const Renderer3D&) = delete;

    /// Draws the scene over the whole drawable (nothing without a camera). With a GL device it
    /// leaves framebuffer 0 bound and the 2D device's state alone.
    void render(const RenderScene3D& scene, glm::ivec2 drawable_size);

    /// Switches the tier at once (the next frame uses it).
    void set_quality(QualityTier tier);
    QualityTier quality() const { return _tier; }
    const QualitySettings3D& settings() const { return _settings; }
    /// Replaces the current tier's settings one by one (tuning, benchmarks); set_quality
    /// restores a tier's own.
    void set_settings(const QualitySettings3D& settings) { _settings = settings; }
    /// Dynamic resolution's share of the tier's render scale (0.05 ... 1; 1 = the tier's own).
    void set_dynamic_scale(float scale);
    float dynamic_scale() const { return _dynamic_scale; }
    /// True for the software rasterisers (Mesa's llvmpipe, softpipe, swrast; the browsers'
    /// SwiftShader): the low tier's home.
    static bool is_software_renderer(std::string_view device_description);
    /// The tier a device starts on: low on software GL and where the renderer is not known
    /// (RenderDevice::UNKNOWN_RENDERER), else high.
    static QualityTier default_tier(std::string_view device_description);
    static QualityTier default_tier(const RenderDevice& device);
    /// Makes the images of the shaders' noise texture ahead of the first GL renderer (a good
    /// part of its set-up); any thread may call it, the game does while its window opens.
    static void prepare_noise();
    /// The grade's per-channel gain that takes `amount` (0..1) of the tint of `light` (linear)
    /// out of the frame, keeping a white surface's luminance.
    static glm::vec3 white_balance(glm::vec3 light, float amount);

    /// Compiles now what drawing this material may need (avoids a stall on first sight).
    void prepare(const Material3D& material);

    /// Times every pass (benchmarks): each is finished before the next starts, which costs the
    /// overlap a parallel rasteriser would have had.
    void set_pass_timing(bool on) { _pass_timing = on; }

    RenderDevice& device() { return _device; }
    const RenderStats3D& stats() const { return _stats; }
    /// The last frame as handed to the back end (tests, benchmarks).
    const Frame3D& last_frame() const { return _frame; }
    /// Time for shaders: the device's shader time (fixed in tests).
    float time() const;

    /// True when every number of the camera is finite (the renderer keeps the last such camera).
    static bool camera_is_finite(const CameraData3D& cam);

private:
    // Building the frame, in the order _build runs the sections.
    struct FrameBuild;
    /// One item's part in the draw lists: its material and the colour pass's features.
    struct ItemDraw {
        const RenderItem3D& item;
        const Material3D& material;
        uint32_t features;  ///< Shader3DFeature bits of its colour draws
        bool casts;         ///< draws into the sun's map
    };
    void _build(const RenderScene3D& scene, glm::ivec2 drawable);
    void _build_targets(const Environment& env, glm::ivec2 drawable);
    void _build_camera(const CameraData3D& cam, FrameBuild& b);
    void _build_environment(const SunData3D& sun, const Environment& env);
    void _build_sky(const Environment& env);
    void _build_lights(const RenderScene3D& scene, const FrameBuild& b);
    void _build_shadow_volume(const CameraData3D& cam, const SunData3D& sun, FrameBuild& b);
    void _build_features(FrameBuild& b) const;
    void _build_draw_lists(const RenderScene3D& scene, const FrameBuild& b);
    void _add_single_draws(const ItemDraw& it, const FrameBuild& b);
    void _add_emitter_draw(const ItemDraw& it, const FrameBuild& b);
    void _add_batch_draws(const ItemDraw& it, const FrameBuild& b);
    struct PlacedBatch;
    const PlacedBatch& _placed(const RenderItem3D& item);
    void _add_draw(std::vector<DrawCall3D>& to, const ItemDraw& it, uint32_t first, uint32_t count, uint32_t inst_first,
                   uint32_t inst_count, const Aabb& world_box, uint32_t features, bool lights) const;
    std::vector<DrawCall3D>& _colour_list(const ItemDraw& it);
    void _pick_lights(const Aabb& world_box, DrawCall3D& d) const;
    void _merge_repeats(std::vector<DrawCall3D>& list, bool additive_only);
    void _settle_static_shadows();
    void _sort_draw_lists();
    void _count();

    RenderDevice& _device;
    std::unique_ptr<Backend3D> _backend;
    QualityTier _tier = QualityTier::HIGH;
    bool _pass_timing = false;
    QualitySettings3D _settings;
    // World placements of the batches' drawn slots, kept while a batch and its node stay put.
    std::vector<std::unique_ptr<PlacedBatch>> _placed_batches;
    float _dynamic_scale = 1.0f;
    Frame3D _frame;
    RenderStats3D _stats;
    CameraData3D _last_good_camera;  ///< drawn from when the scene's camera is not finite
    // Sky redraw bookkeeping.
    const Material3D* _sky_material = nullptr;
    uint64_t _sky_revision = 0;
    std::vector<float> _sky_values, _sky_now; ///< what it showed last frame, and now
    uint64_t _frame_count = 0, _sky_frame = 0;
    uint8_t _sky_stale = 0;  ///< faces whose picture is older than the sky's values
    int _sky_next_face = 0;
    // Scratch reused every frame.
    std::vector<uint32_t> _visible;
    std::vector<std::pair<float, uint32_t>> _light_order;
    // The kept shadow map of what stands still: what it was drawn with.
    uint64_t _static_shadow_key = 0, _static_shadow_key_now = 0;
    bool _static_shadow_valid = false;
    glm::vec3 _shadow_light_dir{0.0f};  ///< the way the light travelled when the map was placed
    std::vector<uint32_t> _merge_order;
    std::vector<uint8_t> _merge_keep;
};

} // namespace kel
