#include "engine/gfx3d/Renderer3D.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/gfx3d/Backend3D.h"
#include "engine/gfx3d/Environment.h"
#include "engine/gfx3d/Frustum.h"
#include "engine/gfx3d/ShadowCasterVolume.h"
#include "engine/gfx3d/GlobalShaderParams.h"
#include "engine/gfx3d/Material3D.h"
#include "engine/gfx3d/Mesh.h"
#include "engine/gfx3d/StandardMaterial3D.h"

namespace kel {

namespace {

glm::vec3 linear(Color c) { return {c.r * c.r, c.g * c.g, c.b * c.b}; }

const Material3D& default_material() {
    static const auto m = StandardMaterial3D::create();
    return *m;
}

const Environment& default_environment() {
    static const Environment e;
    return e;
}

// A stable pseudo-random keep/drop per instance slot, so the low tier's thinning does not
// flicker as the camera moves.
float slot_hash(uint32_t i) {
    i ^= i >> 16;
    i *= 0x7feb352dU;
    i ^= i >> 15;
    i *= 0x846ca68bU;
    i ^= i >> 16;
    return float(i & 0xffffff) / float(0x1000000);
}

// The sky's cube map is drawn whole on first sight and when what it shows jumps (a value moves
// by more than SKY_JUMP from one frame to the next); when it changes gradually or moves with
// time, one face at a time every SKY_FACE_STEP frames, so a sky that changes every frame costs
// a twelfth of a full redraw per frame and a still one nothing.
constexpr uint64_t SKY_FACE_STEP = 2;
constexpr float SKY_JUMP = 0.1f;
constexpr uint8_t SKY_ALL_FACES = 0x3f;

// The sun's map moves in steps of this many texels, and with the sun only once it has turned
// by SHADOW_SUN_TURN radians (a 10 m tree's shadow moves 4 cm): between steps the kept map of
// the ground and the plants is good as it is.
constexpr int SHADOW_SNAP_TEXELS = 8;
constexpr float SHADOW_SUN_TURN = 0.004f;

// FNV-1a over the bytes of a value: the identity of the kept shadow map's contents.
template <class T>
void hash_into(uint64_t& h, const T& v) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    for (size_t i = 0; i < sizeof(T); ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
}

} // namespace

Renderer3D::Renderer3D(RenderDevice& device) : _device(device), _backend(Backend3D::create(device)) {
    set_quality(default_tier(device));
}

Renderer3D::~Renderer3D() = default;

glm::vec3 Renderer3D::white_balance(glm::vec3 light, float amount) {
    constexpr glm::vec3 LUMA(0.2126f, 0.7152f, 0.0722f);
    amount = std::clamp(amount, 0.0f, 1.0f);
    const float l = glm::dot(light, LUMA);
    if (amount <= 0.0f || l <= 1e-6f) return glm::vec3(1.0f);
    const glm::vec3 tint = glm::max(light / l, glm::vec3(1e-3f));
    glm::vec3 gain = glm::clamp(glm::pow(1.0f / tint, glm::vec3(amount)), glm::vec3(0.4f), glm::vec3(2.5f));
    // A white surface keeps its brightness: only its colour moves toward grey.
    gain *= l / std::max(glm::dot(light * gain, LUMA), 1e-6f);
    return gain;
}

bool Renderer3D::is_software_renderer(std::string_view desc) {
    std::string d(desc);
    for (char& c : d) c = char(std::tolower(static_cast<unsigned char>(c)));
    return d.find("llvmpipe") != std::string::npos || d.find("softpipe") != std::string::npos ||
           d.find("swrast") != std::string::npos || d.find("software rasterizer") != std::string::npos ||
           d.find("swiftshader") != std::string::npos;  // the browsers' own fallback without a GPU
}

void Renderer3D::prepare_noise() { Backend3D::prepare_noise(); }

QualityTier Renderer3D::default_tier(std::string_view desc) {
    // A renderer that does not say what it is (a browser hiding it) starts low as well: the
    // player raises it in the settings, where a slideshow on a phone's first start would
    // leave them nothing to judge by.
    const bool hidden = desc.find(RenderDevice::UNKNOWN_RENDERER) != std::string_view::npos;
    return hidden || is_software_renderer(desc) ? QualityTier::LOW : QualityTier::HIGH;
}

QualityTier Renderer3D::default_tier(const RenderDevice& device) { return default_tier(device.description()); }

void Renderer3D::set_quality(QualityTier tier) {
    _tier = tier;
    _settings = QualitySettings3D::for_tier(tier);
    _sky_material = nullptr; // the cube map's size may change
}

void Renderer3D::set_dynamic_scale(float scale) {
    _dynamic_scale = std::isfinite(scale) ? std::clamp(scale, 0.05f, 1.0f) : 1.0f;
}

float Renderer3D::time() const { return float(_device.shader_time()); }

void Renderer3D::prepare(const Material3D& m) {
    uint32_t f = Shader3DFeature::FOG | Shader3DFeature::TONEMAP;
    if (m.unshaded) f |= Shader3DFeature::UNSHADED;
    if (m.billboard) f |= Shader3DFeature::BILLBOARD;
    _backend->prepare(m, f);
    _backend->prepare(m, f & ~Shader3DFeature::TONEMAP);
}

void Renderer3D::render(const RenderScene3D& scene, glm::ivec2 drawable) {
    _stats = {};
    ++_frame_count;
    if (!scene.has_camera || drawable.x <= 0 || drawable.y <= 0) return;
    _build(scene, drawable);
    _count();
    _backend->execute(_frame, _pass_timing ? &_stats.pass_ms : nullptr);
}

// ---- building the frame -----------------------------------------------------------------------

bool Renderer3D::camera_is_finite(const CameraData3D& cam) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(cam.world[c][r])) return false;
    return std::isfinite(cam.fov_degrees) && std::isfinite(cam.near) && std::isfinite(cam.far);
}

// What the sections of one frame's build share: the view's culling volumes and lens.
struct Renderer3D::FrameBuild {
    Frustum frustum{};           ///< the camera's
    Frustum shadow_frustum{};    ///< the sun's map (with shadows on)
    ShadowCasterVolume casters;  ///< what can shadow the view
    float aspect = 1.0f, near = 0.1f, far = 1.0f;
    glm::vec3 forward{0, 0, -1};
    uint32_t base_features = 0;  ///< Shader3DFeature bits of every colour draw

    bool may_shadow(const Aabb& box) const { return shadow_frustum.intersects(box) && casters.intersects(box); }
};

void Renderer3D::_build(const RenderScene3D& scene, glm::ivec2 drawable) {
    const Environment& env = scene.environment ? *scene.environment : default_environment();
    FrameBuild b;
    _build_targets(env, drawable);
    // A camera that is not finite (a NaN from a runaway input somewhere upstream) would cull
    // everything and choose detail levels out of range: the frame is drawn from the last
    // good camera instead.
    if (camera_is_finite(scene.camera)) _last_good_camera = scene.camera;
    const CameraData3D& cam = _last_good_camera;
    _build_camera(cam, b);
    _build_environment(scene.sun, env);
    _build_sky(env);
    _build_lights(scene, b);
    _build_shadow_volume(cam, scene.sun, b);
    _build_features(b);
    _build_draw_lists(scene, b);
    _merge_repeats(_frame.opaque_draws, false);
    _merge_repeats(_frame.shadow_draws, false);
    _merge_repeats(_frame.static_shadow_draws, false);
    _settle_static_shadows();
    _merge_repeats(_frame.translucent_draws, true);
    _sort_draw_lists();
    _stats.lights_in_view = _frame.lights.size();
}

void Renderer3D::_build_targets(const Environment& env, glm::ivec2 drawable) {
    Frame3D& f = _frame;
    const QualitySettings3D& q = _settings;
    f.drawable = drawable;
    f.quality = q;
    f.time = time();
    f.bloom = env.glow_enabled && q.bloom_divisor > 0;
    // A target of its own when there is something to do with it: bloom, a lower 3D
    // resolution, or smoothing its edges. Only bloom needs its colours unclipped (HDR); without it the shaders tone map
    // and the target holds 8 bits a channel, which software GL writes and reads far faster.
    const float scale = q.render_scale * _dynamic_scale;
    f.quality.render_scale = scale;
    f.post = f.bloom || scale < 0.999f || q.fxaa;
    f.hdr = f.bloom;
    f.target = f.post ? glm::max(glm::ivec2(glm::vec2(drawable) * scale + 0.5f), glm::ivec2(1)) : drawable;
}

void Renderer3D::_build_camera(const CameraData3D& cam, FrameBuild& b) {
    Frame3D& f = _frame;
    f.view = glm::inverse(cam.world);
    b.aspect = float(f.drawable.x) / float(f.drawable.y);
    b.near = std::max(cam.near, 0.001f);
    b.far = std::max(cam.far, b.near * 2.0f);
    f.projection = cam.projection(b.aspect);
    f.view_projection = f.projection * f.view;
    f.camera_position = glm::vec3(cam.world[3]);
    f.camera_right = glm::normalize(glm::vec3(cam.world[0]));
    f.camera_up = glm::normalize(glm::vec3(cam.world[1]));
    b.forward = -glm::normalize(glm::vec3(cam.world[2]));
    b.frustum = Frustum::from_matrix(f.view_projection);
}

// The sun, ambient light, fog, tone and glow, in linear light.
void Renderer3D::_build_environment(const SunData3D& sun, const Environment& env) {
    Frame3D& f = _frame;
    f.sun_direction = sun.enabled ? -glm::normalize(sun.direction) : glm::vec3(0, 1, 0);
    f.sun_color_raw = linear(sun.color);
    f.sun_energy = sun.enabled ? std::max(sun.energy, 0.0f) : 0.0f;
    f.sun_color = f.sun_color_raw * f.sun_energy;
    f.ambient = linear(env.ambient_color) * std::max(env.ambient_energy, 0.0f);
    f.ground_ambient = f.ambient * std::clamp(env.ground_ambient, 0.0f, 1.0f) + f.sun_color * std::max(env.sun_bounce, 0.0f) *
                       std::max(f.sun_direction.y, 0.0f);
    f.fog = env.fog_enabled && env.fog_density > 0.0f;
    const glm::vec3 fog_albedo = linear(env.fog_color);
    f.fog_color = fog_albedo * (f.ambient + f.sun_color * 0.15f);
    f.fog_sun_color = fog_albedo * f.sun_color * std::clamp(env.fog_sun_scatter, 0.0f, 1.0f);
    const float falloff = std::max(env.fog_height_falloff, 0.0f);
    const float density_here = std::max(env.fog_density, 0.0f) * std::exp(-falloff * (f.camera_position.y - env.fog_height));
    f.fog_params = {env.fog_enabled ? density_here : 0.0f, falloff, env.fog_height, std::max(env.fog_max_distance, 0.0f)};
    f.tone = {std::max(env.exposure, 0.0f), env.contrast, env.saturation, std::clamp(env.keep_hue, 0.0f, 1.0f)};
    f.balance = white_balance(f.sun_color * std::max(f.sun_direction.y, 0.25f) + f.ambient, env.white_balance);
    // The sky light comes from high up on the side away from the sun.
    const glm::vec3 away(-f.sun_direction.x, 0.0f, -f.sun_direction.z);
    const float flat = glm::length(away);
    f.fill_direction = glm::normalize((flat > 1e-3f ? away / flat : glm::vec3(0, 0, 1)) + glm::vec3(0, 1.2f, 0));
    f.fill_color = f.ambient * std::max(env.sky_fill, 0.0f);
    f.rim_color = linear(env.rim_color) * std::max(env.rim_energy, 0.0f);
    f.background = linear(env.background_color);
    f.glow = {std::max(env.glow_intensity, 0.0f), std::max(env.glow_strength, 0.0f), std::max(env.glow_bloom, 0.0f),
              std::max(env.glow_threshold, 0.0f)};
}

// The sky's cube map: which faces to redraw this frame, if any.
void Renderer3D::_build_sky(const Environment& env) {
    Frame3D& f = _frame;
    f.sky = env.sky && env.sky->shader()->kind() == Shader3DKind::SKY && env.sky->shader()->has_source() ? env.sky.get()
                                                                                                        : nullptr;
    f.sky_faces = 0;
    if (!f.sky) return;
    // What the sky shows: its parameters (globals included) and, besides them, the sun and
    // the fog over it, which depends on the camera's height (to the metre).
    _sky_now.clear();
    const glm::vec4 inputs[5] = {glm::vec4(f.sun_direction, f.sun_energy), glm::vec4(f.sun_color_raw, 0.0f),
                                 glm::vec4(f.fog_color, f.fog ? 1.0f : 0.0f), glm::vec4(f.fog_sun_color, 0.0f),
                                 f.fog ? f.fog_params + glm::vec4(0, 0, std::round(f.camera_position.y), 0) : glm::vec4(0.0f)};
    for (const glm::vec4& v : inputs) _sky_now.insert(_sky_now.end(), {v.x, v.y, v.z, v.w});
    for (size_t i = 0; i < f.sky->shader()->params().size(); ++i) {
        const ParamValue& v = f.sky->draw_value(int(i));
        _sky_now.insert(_sky_now.end(), v.v, v.v + v.count);
    }
    const bool first = f.sky != _sky_material || _sky_values.size() != _sky_now.size();
    float step = 0.0f;
    if (!first)
        for (size_t i = 0; i < _sky_now.size(); ++i) step = std::max(step, std::abs(_sky_now[i] - _sky_values[i]));
    // A texture swapped changes the revision and no value.
    const bool swapped = !first && step == 0.0f && f.sky->revision() != _sky_revision;
    const bool changed = first || swapped || step > 0.0f || f.sky->shader()->uses_time();
    _sky_material = f.sky;
    _sky_revision = f.sky->revision();
    _sky_values.swap(_sky_now);
    if (first || swapped || step > SKY_JUMP) {
        f.sky_faces = SKY_ALL_FACES;
        _sky_stale = 0;
        _sky_frame = _frame_count;
        return;
    }
    if (changed) _sky_stale = SKY_ALL_FACES;
    // Faces in turn, each drawn with the latest values, so a gradual change (the core's
    // heat draining, the clouds' drift) costs a face every few frames.
    if (!_sky_stale || _frame_count - _sky_frame < SKY_FACE_STEP) return;
    for (int k = 0; k < 6; ++k) {
        const int face = (_sky_next_face + k) % 6;
        if (!(_sky_stale & (1u << face))) continue;
        f.sky_faces = uint8_t(1u << face);
        _sky_stale &= uint8_t(~(1u << face));
        _sky_next_face = (face + 1) % 6;
        _sky_frame = _frame_count;
        break;
    }
}

// Point lights in view, nearest first, at most Frame3D::MAX_LIGHTS_IN_VIEW considered.
void Renderer3D::_build_lights(const RenderScene3D& scene, const FrameBuild& b) {
    Frame3D& f = _frame;
    _light_order.clear();
    for (uint32_t i = 0; i < scene.lights.size(); ++i) {
        const PointLightData3D& l = scene.lights[i];
        if (l.range <= 0.0f || l.energy <= 0.0f || !b.frustum.intersects_sphere(l.position, l.range)) continue;
        _light_order.push_back({glm::length(l.position - f.camera_position) - l.range, i});
    }
    std::sort(_light_order.begin(), _light_order.end());
    if (_light_order.size() > Frame3D::MAX_LIGHTS_IN_VIEW) _light_order.resize(Frame3D::MAX_LIGHTS_IN_VIEW);
    f.lights.clear();
    for (auto& [d, i] : _light_order) {
        const PointLightData3D& l = scene.lights[i];
        f.lights.push_back({glm::vec4(l.position, 1.0f / l.range), glm::vec4(linear(l.color) * l.energy, 0.0f)});
    }
}

void Renderer3D::_pick_lights(const Aabb& world_box, DrawCall3D& d) const {
    const Frame3D& f = _frame;
    d.light_count = 0;
    for (size_t i = 0; i < f.lights.size() && d.light_count < DrawCall3D::MAX_LIGHTS; ++i) {
        const glm::vec4& pl = f.lights[i].position_inv_range;
        if (world_box.distance_to(glm::vec3(pl)) * pl.w < 1.0f) d.lights[d.light_count++] = uint8_t(i);
    }
}

// Shadow volume: a sphere around the view frustum's first shadow_distance metres, so the
// map does not change size as the camera turns. Its centre is snapped to a grid of
// SHADOW_SNAP_TEXELS texels (and the sphere grown to cover the view wherever the centre lies in
// its cell), so the map neither shimmers as the camera moves nor moves at all while the view
// stays within a cell: the kept map of what stands still is then good for the next frame too.
// The sun's direction is likewise kept until it turns by SHADOW_SUN_TURN.
void Renderer3D::_build_shadow_volume(const CameraData3D& cam, const SunData3D& sun, FrameBuild& b) {
    Frame3D& f = _frame;
    const QualitySettings3D& q = _settings;
    f.shadows = q.shadows && sun.enabled && sun.shadows && sun.shadow_distance > 0.0f && f.sun_energy > 0.0f;
    if (!f.shadows) return;
    const float near = b.near, far = b.far;
    const float dist = std::min(sun.shadow_distance, far);
    const float tan_y = std::tan(glm::radians(std::clamp(cam.fov_degrees, 1.0f, 179.0f)) * 0.5f);
    const float tan_x = tan_y * b.aspect;
    // The slice's bounding sphere: centre on the view axis where the near and far corners
    // are equally far.
    const float k2 = tan_x * tan_x + tan_y * tan_y;
    float zc = std::min(dist, 0.5f * (near + dist) * (1.0f + k2));
    float radius = std::sqrt(std::max((dist - zc) * (dist - zc) + dist * dist * k2, (zc - near) * (zc - near) + near * near * k2));
    radius = std::ceil(radius);
    // Grown so that a centre up to half a cell away on each axis still covers the view.
    const float cells = float(q.shadow_map_size) / float(SHADOW_SNAP_TEXELS);
    radius /= std::max(1.0f - 1.4143f / cells, 0.5f);
    const glm::vec3 center = f.camera_position + b.forward * zc;
    glm::vec3 light_dir = -f.sun_direction; // the way the light travels
    if (glm::dot(light_dir, _shadow_light_dir) >= std::cos(SHADOW_SUN_TURN)) light_dir = _shadow_light_dir;
    else _shadow_light_dir = light_dir;
    const glm::vec3 up = std::abs(light_dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const float margin = 80.0f; // casters behind the volume toward the sun
    glm::mat4 light_view = glm::lookAt(glm::vec3(0.0f), light_dir, up);
    glm::vec3 c_ls = glm::vec3(light_view * glm::vec4(center, 1.0f));
    const float texel = 2.0f * radius / float(q.shadow_map_size);
    const float cell = texel * float(SHADOW_SNAP_TEXELS);
    c_ls = glm::floor(c_ls / cell + 0.5f) * cell;
    glm::mat4 ortho = glm::ortho(c_ls.x - radius, c_ls.x + radius, c_ls.y - radius, c_ls.y + radius,
                                 -c_ls.z - radius - margin - cell, -c_ls.z + radius + cell);
    f.shadow_view_projection = ortho * light_view;
    const glm::mat4 bias = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    f.shadow_matrix = bias * f.shadow_view_projection;
    f.shadow_params = {1.0f / float(q.shadow_map_size), dist * 0.8f, dist, texel * 1.5f};
    f.shadow_opacity = std::clamp(sun.shadow_opacity, 0.0f, 1.0f);
    b.shadow_frustum = Frustum::from_matrix(f.shadow_view_projection);
    // Of what the map covers, only what can shadow the view is drawn into it.
    b.casters = ShadowCasterVolume::from_view(glm::inverse(f.view_projection), 0.0f, (dist - near) / (far - near),
                                              light_dir, texel * 4.0f);
}

// Features of the colour pass.
void Renderer3D::_build_features(FrameBuild& b) const {
    const Frame3D& f = _frame;
    const QualitySettings3D& q = _settings;
    b.base_features = 0;
    if (f.fog) b.base_features |= Shader3DFeature::FOG;
    if (!f.hdr) b.base_features |= Shader3DFeature::TONEMAP;
    if (f.shadows) b.base_features |= Shader3DFeature::SHADOWS | (q.soft_shadows ? Shader3DFeature::SOFT_SHADOWS : 0u);
    if (q.sky_reflections && f.sky) b.base_features |= Shader3DFeature::SKY_REFLECTIONS;
}

// Every item's draws: culled by the view (and by what can shadow it, for the shadow pass).
void Renderer3D::_build_draw_lists(const RenderScene3D& scene, const FrameBuild& b) {
    Frame3D& f = _frame;
    f.instances.clear();
    f.shadow_draws.clear();
    f.opaque_draws.clear();
    f.translucent_draws.clear();
    f.static_shadow_draws.clear();
    _static_shadow_key_now = 0xcbf29ce484222325ULL;
    _stats.items = scene.items.size();
    for (const RenderItem3D& item : scene.items) {
        const Mesh* mesh = item.mesh;
        if (!mesh || mesh->full_index_count() == 0) continue;
        const Material3D& mat = item.material ? *item.material : default_material();
        if (!mat.shader()->has_source() || mat.shader()->kind() != Shader3DKind::SURFACE) continue;
        ItemDraw d{item, mat, b.base_features, false};
        if (mat.unshaded) d.features = (d.features | Shader3DFeature::UNSHADED) & ~(Shader3DFeature::SHADOWS | Shader3DFeature::SOFT_SHADOWS | Shader3DFeature::SKY_REFLECTIONS);
        if (!mat.receive_shadows) d.features &= ~(Shader3DFeature::SHADOWS | Shader3DFeature::SOFT_SHADOWS);
        if (!mat.fog) d.features &= ~Shader3DFeature::FOG;
        if (mat.billboard) d.features |= Shader3DFeature::BILLBOARD;
        d.casts = f.shadows && item.cast_shadows && mat.cast_shadows && !mat.translucent() && !mat.billboard;
        if (item.instances.empty()) _add_single_draws(d, b);
        else if (!item.cull_instances) _add_emitter_draw(d, b);
        else _add_batch_draws(d, b);
    }
}

void Renderer3D::_add_draw(std::vector<DrawCall3D>& to, const ItemDraw& it, uint32_t first, uint32_t count,
                           uint32_t inst_first, uint32_t inst_count, const Aabb& world_box, uint32_t features,
                           bool lights) const {
    DrawCall3D d;
    d.mesh = it.item.mesh;
    d.material = &it.material;
    d.features = features;
    d.first_index = first;
    d.index_count = count;
    d.instance_first = inst_first;
    d.instance_count = inst_count;
    d.depth = world_box.distance_to(_frame.camera_position);
    if (lights && !(features & Shader3DFeature::UNSHADED)) _pick_lights(world_box, d);
    to.push_back(d);
}

std::vector<DrawCall3D>& Renderer3D::_colour_list(const ItemDraw& it) {
    return it.material.translucent() ? _frame.translucent_draws : _frame.opaque_draws;
}

// One mesh placed once; a split mesh (the terrain) chunk by chunk, its detail by distance.
void Renderer3D::_add_single_draws(const ItemDraw& it, const FrameBuild& b) {
    Frame3D& f = _frame;
    const QualitySettings3D& q = _settings;
    const RenderItem3D& item = it.item;
    const Mesh* mesh = item.mesh;
    std::vector<DrawCall3D>& list = _colour_list(it);
    const Aabb world_box = mesh->bounds().transformed(item.transform);
    const bool in_view = b.frustum.intersects(world_box) &&
                         (item.visibility_range <= 0.0f || world_box.distance_to(f.camera_position) <= item.visibility_range);
    // A split mesh (the ground) goes into the kept map, as far as the map reaches: what of it
    // can shadow the view changes with every turn of the camera, the map need not.
    const bool still = !mesh->chunks().empty();
    const bool in_shadow = it.casts && (still ? b.shadow_frustum.intersects(world_box) : b.may_shadow(world_box));
    if (!in_view && !in_shadow) {
        ++_stats.items_culled;
        return;
    }
    const uint32_t inst = uint32_t(f.instances.size());
    f.instances.push_back(Instance3D::from(item.transform, item.color));
    const auto& chunks = mesh->chunks();
    if (chunks.empty()) {
        if (in_view) _add_draw(list, it, 0, mesh->full_index_count(), inst, 1, world_box, it.features, true);
        if (in_shadow)
            _add_draw(f.shadow_draws, it, 0, mesh->full_index_count(), inst, 1, world_box, Shader3DFeature::DEPTH_ONLY, false);
        return;
    }
    // A split mesh: each chunk culled, its detail by distance, neighbours merged.
    const int lods = mesh->lod_count();
    auto lod_for = [&](float d) {
        if (!(d >= q.lod_distance) || !(q.lod_distance > 0.0f)) return 0;  // a NaN distance too
        const float steps = std::floor(std::log2(d / q.lod_distance));
        return std::clamp(1 + (steps < float(lods) ? int(steps) : lods), 0, lods - 1);
    };
    if (in_shadow) {
        hash_into(_static_shadow_key_now, mesh);
        hash_into(_static_shadow_key_now, mesh->version());
        hash_into(_static_shadow_key_now, item.transform);
    }
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0 && !in_view) continue;
        if (pass == 1 && !in_shadow) continue;
        std::vector<DrawCall3D>& to = pass == 0 ? list : f.static_shadow_draws;
        const size_t start = to.size();
        for (const MeshChunk& ch : chunks) {
            const Aabb box = ch.bounds.transformed(item.transform);
            if (pass == 0 ? !b.frustum.intersects(box) : !b.shadow_frustum.intersects(box)) continue;
            const float d = box.distance_to(f.camera_position);
            int lod = lod_for(d);
            if (pass == 1) lod = std::min(lods - 1, lod + 1); // shadows can be coarser
            const MeshChunk::Range& r = ch.lods[lod];
            if (pass == 0) ++_stats.chunks_drawn;
            DrawCall3D probe;
            if (pass == 0) _pick_lights(box, probe);
            if (to.size() > start) {
                DrawCall3D& last = to.back();
                if (last.first_index + last.index_count == r.first && last.light_count == probe.light_count &&
                    std::equal(last.lights, last.lights + last.light_count, probe.lights)) {
                    last.index_count += r.count;
                    last.depth = std::min(last.depth, d);
                    continue;
                }
            }
            _add_draw(to, it, r.first, r.count, inst, 1, box, pass == 0 ? it.features : Shader3DFeature::DEPTH_ONLY, pass == 0);
        }
    }
}

// An emitter: its box stands for all its instances, which cast no shadow.
void Renderer3D::_add_emitter_draw(const ItemDraw& it, const FrameBuild& b) {
    Frame3D& f = _frame;
    const RenderItem3D& item = it.item;
    const Aabb box = (item.bounds.empty() ? item.mesh->bounds() : item.bounds).transformed(item.transform);
    if (!b.frustum.intersects(box)) {
        ++_stats.items_culled;
        return;
    }
    const uint32_t first = uint32_t(f.instances.size());
    for (const Instance3D& in : item.instances) {
        if (in.max_scale() <= 0.0f) continue;
        f.instances.push_back(Instance3D::from(item.transform * in.matrix(), in.color));
    }
    const uint32_t count = uint32_t(f.instances.size()) - first;
    if (!count) return;
    _stats.instances_drawn += count;
    _add_draw(_colour_list(it), it, 0, item.mesh->full_index_count(), first, count, box, it.features, true);
}

// The world placement of every slot of a batch that draws on this tier, with its bounding
// sphere: the same for frame after frame of a batch that nothing moves (the flora).
struct Renderer3D::PlacedBatch {
    const Instance3D* slots = nullptr;   // the batch's storage: which batch this is
    uint64_t version = 0;                // 0: never placed
    size_t count = 0;
    glm::mat4 transform{1.0f};
    const Mesh* mesh = nullptr;
    float density = 1.0f;                // the low tier's share, when thinned
    bool thin = false;
    uint64_t seen = 0;                   // frame it was last asked for
    std::vector<Instance3D> world;       // drawn slots, world placement
    std::vector<glm::vec4> spheres;      // their bounds: centre, radius
};

const Renderer3D::PlacedBatch& Renderer3D::_placed(const RenderItem3D& item) {
    const bool thin = _settings.drop_instances && item.low_tier_density < 1.0f;
    PlacedBatch* p = nullptr;
    for (auto& e : _placed_batches)
        if (e->slots == item.instances.data() && e->seen != _frame_count) {
            p = e.get();
            break;
        }
    if (!p) {
        // A slot left by a batch not drawn for a while, else a new one.
        for (auto& e : _placed_batches)
            if (e->seen + 2 < _frame_count) {
                p = e.get();
                break;
            }
        if (!p) p = _placed_batches.emplace_back(std::make_unique<PlacedBatch>()).get();
        p->slots = item.instances.data();
        p->version = 0;
    }
    p->seen = _frame_count;
    if (item.instances_version != 0 && p->version == item.instances_version && p->count == item.instances.size() &&
        p->transform == item.transform && p->mesh == item.mesh && p->thin == thin &&
        (!thin || p->density == item.low_tier_density))
        return *p;
    p->version = item.instances_version;
    p->count = item.instances.size();
    p->transform = item.transform;
    p->mesh = item.mesh;
    p->thin = thin;
    p->density = item.low_tier_density;
    p->world.clear();
    p->spheres.clear();
    const Aabb& mesh_box = item.mesh->bounds();
    const glm::vec3 mesh_center = mesh_box.center();
    const float mesh_radius = mesh_box.radius();
    for (uint32_t i = 0; i < item.instances.size(); ++i) {
        const Instance3D& in = item.instances[i];
        if (in.max_scale() <= 0.0f) continue; // an unused slot
        if (thin && slot_hash(i) >= item.low_tier_density) continue;
        const glm::mat4 m = item.transform * in.matrix();
        const Instance3D w = Instance3D::from(m, in.color);
        p->world.push_back(w);
        p->spheres.emplace_back(glm::vec3(m * glm::vec4(mesh_center, 1.0f)), mesh_radius * w.max_scale());
    }
    return *p;
}

// A batch: each instance culled on its own, for the view and for the shadow.
void Renderer3D::_add_batch_draws(const ItemDraw& it, const FrameBuild& b) {
    Frame3D& f = _frame;
    const RenderItem3D& item = it.item;
    const float range = item.visibility_range > 0.0f ? item.visibility_range * _settings.instance_distance_scale : 0.0f;
    const PlacedBatch& placed = _placed(item);
    // A batch with kept placements (the flora) goes into the kept shadow map, as far as the
    // map reaches; one that names no state of its instances is drawn every frame.
    const bool still = item.instances_version != 0;
    if (still && it.casts) {
        hash_into(_static_shadow_key_now, item.mesh);
        hash_into(_static_shadow_key_now, item.mesh->version());
        hash_into(_static_shadow_key_now, item.instances_version);
        hash_into(_static_shadow_key_now, item.transform);
    }
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1 && !it.casts) break;
        const uint32_t first = uint32_t(f.instances.size());
        Aabb visible;
        for (size_t i = 0; i < placed.world.size(); ++i) {
            const glm::vec3 c(placed.spheres[i]);
            const float r = placed.spheres[i].w;
            if (range > 0.0f && glm::length(c - f.camera_position) - r > range) {
                if (pass == 0) ++_stats.instances_culled;
                continue;
            }
            if (pass == 0 ? !b.frustum.intersects_sphere(c, r)
                          : !(b.shadow_frustum.intersects_sphere(c, r) && (still || b.casters.intersects_sphere(c, r)))) {
                if (pass == 0) ++_stats.instances_culled;
                continue;
            }
            if (pass == 1 && still) hash_into(_static_shadow_key_now, uint32_t(i));
            f.instances.push_back(placed.world[i]);
            visible.expand(c - glm::vec3(r));
            visible.expand(c + glm::vec3(r));
        }
        const uint32_t count = uint32_t(f.instances.size()) - first;
        if (!count) {
            if (pass == 0) ++_stats.items_culled;
            continue;
        }
        if (pass == 0) {
            _stats.instances_drawn += count;
            _add_draw(_colour_list(it), it, 0, item.mesh->full_index_count(), first, count, visible, it.features, true);
        } else {
            _add_draw(still ? f.static_shadow_draws : f.shadow_draws, it, 0, item.mesh->full_index_count(), first, count,
                      visible, Shader3DFeature::DEPTH_ONLY, false);
        }
    }
}

// Draws of one mesh range with one material, feature set and set of lights become one
// instanced draw: a squad of troopers is a handful of draws, not six per trooper. Their
// instances are copied together to the end of the frame's array. Opaque and shadow draws
// may be drawn in any order (the depth test decides); among translucent ones only additive
// blending gives the same picture in any order, so only those are merged.
void Renderer3D::_merge_repeats(std::vector<DrawCall3D>& list, bool additive_only) {
    if (list.size() < 2) return;
    Frame3D& f = _frame;
    auto mergeable = [&](const DrawCall3D& d) { return !additive_only || d.material->blend == Blend3D::ADD; };
    auto less = [](const DrawCall3D& a, const DrawCall3D& b) {
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.material != b.material) return a.material < b.material;
        if (a.first_index != b.first_index) return a.first_index < b.first_index;
        if (a.index_count != b.index_count) return a.index_count < b.index_count;
        if (a.features != b.features) return a.features < b.features;
        if (a.light_count != b.light_count) return a.light_count < b.light_count;
        return std::lexicographical_compare(a.lights, a.lights + a.light_count, b.lights, b.lights + b.light_count);
    };
    auto same = [&](const DrawCall3D& a, const DrawCall3D& b) { return !less(a, b) && !less(b, a); };
    _merge_order.clear();
    for (uint32_t i = 0; i < list.size(); ++i)
        if (mergeable(list[i])) _merge_order.push_back(i);
    if (_merge_order.size() < 2) return;
    std::sort(_merge_order.begin(), _merge_order.end(), [&](uint32_t a, uint32_t b) {
        return less(list[a], list[b]) || (!less(list[b], list[a]) && a < b);
    });
    // Room for every instance that moves, so the copies never read a moved array.
    size_t moving = 0;
    for (size_t k = 0; k + 1 < _merge_order.size(); ++k)
        if (same(list[_merge_order[k]], list[_merge_order[k + 1]])) moving += list[_merge_order[k]].instance_count + list[_merge_order[k + 1]].instance_count;
    if (!moving) return;
    f.instances.reserve(f.instances.size() + moving);
    _merge_keep.assign(list.size(), 1);
    for (size_t k = 0; k < _merge_order.size();) {
        size_t end = k + 1;
        while (end < _merge_order.size() && same(list[_merge_order[k]], list[_merge_order[end]])) ++end;
        if (end - k > 1) {
            DrawCall3D& head = list[_merge_order[k]];
            const uint32_t first = uint32_t(f.instances.size());
            float depth = head.depth;
            for (size_t j = k; j < end; ++j) {
                const DrawCall3D& d = list[_merge_order[j]];
                for (uint32_t i = 0; i < d.instance_count; ++i) f.instances.push_back(f.instances[d.instance_first + i]);
                depth = std::min(depth, d.depth);
                if (j > k) _merge_keep[_merge_order[j]] = 0;
            }
            head.instance_first = first;
            head.instance_count = uint32_t(f.instances.size()) - first;
            head.depth = depth;
        }
        k = end;
    }
    size_t out = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (_merge_keep[i]) list[out++] = list[i];
    list.resize(out);
}

// Whether the kept map of what stands still must be drawn again: when what it holds, where it
// lies or its size changed.
void Renderer3D::_settle_static_shadows() {
    Frame3D& f = _frame;
    if (!f.shadows) {
        f.shadow_static_redraw = false;
        f.static_shadow_draws.clear();
        return;
    }
    uint64_t key = _static_shadow_key_now;
    hash_into(key, _settings.shadow_map_size);
    hash_into(key, f.shadow_view_projection);
    for (const DrawCall3D& d : f.static_shadow_draws) {
        hash_into(key, d.mesh);
        hash_into(key, d.first_index);
        hash_into(key, d.index_count);
        hash_into(key, d.instance_count);
    }
    f.shadow_static_redraw = !_static_shadow_valid || key != _static_shadow_key;
    _static_shadow_key = key;
    _static_shadow_valid = true;
}

// Opaque near to far (less shading hidden later); translucent far to near by priority.
void Renderer3D::_sort_draw_lists() {
    Frame3D& f = _frame;
    std::sort(f.opaque_draws.begin(), f.opaque_draws.end(),
              [](const DrawCall3D& a, const DrawCall3D& b) { return a.depth < b.depth; });
    std::stable_sort(f.translucent_draws.begin(), f.translucent_draws.end(), [](const DrawCall3D& a, const DrawCall3D& b) {
        if (a.material->render_priority != b.material->render_priority)
            return a.material->render_priority < b.material->render_priority;
        return a.depth > b.depth;
    });
}

void Renderer3D::_count() {
    const Frame3D& f = _frame;
    auto add = [&](const std::vector<DrawCall3D>& list, size_t& calls, size_t& tris) {
        for (const DrawCall3D& d : list) {
            ++calls;
            tris += size_t(d.index_count / 3) * d.instance_count;
        }
    };
    add(f.shadow_draws, _stats.shadow_draw_calls, _stats.shadow_triangles);
    if (f.shadow_static_redraw) add(f.static_shadow_draws, _stats.shadow_draw_calls, _stats.shadow_triangles);
    size_t calls = 0, tris = 0;
    add(f.opaque_draws, calls, tris);
    add(f.translucent_draws, calls, tris);
    // Post: the sky cube map's six faces when redrawn, the sky behind the world, bloom down
    // and up the levels, the blit.
    size_t post = 0;
    // A face redrawn and, with reflections, its mip levels made again.
    int faces = 0;
    for (int i = 0; i < 6; ++i) faces += (f.sky_faces >> i) & 1;
    post += size_t(faces) * (f.quality.sky_reflections ? 2 : 1);
    if (f.sky) post += 1;
    if (f.post) {
        if (f.bloom) post += size_t(std::max(f.quality.bloom_levels, 1)) * 2 - 1;
        if (f.quality.fxaa && f.target != f.drawable) post += 1;  // smoothed on the reduced target first
        post += 1;
    }
    _stats.post_draw_calls = post;
    _stats.draw_calls = calls + _stats.shadow_draw_calls + post;
    _stats.triangles = tris + _stats.shadow_triangles;
}

} // namespace kel
