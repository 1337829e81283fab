/*
 * Keeps a sun and a world environment in step with one number read from the state bus. ready()
 * must look up the siblings first, because the later steps reach them only through _sun and _env;
 * it then writes the fixed settings and applies s = 0. From then on process() compares the bus
 * value with _last_s and calls apply() when the gap is large enough. Either sibling may be
 * missing, and its part of the work is then skipped.
 */
#include "game/overworld/world/EnvironmentDirector.h"

#include "engine/gfx3d/Material3D.h"
#include "engine/gfx3d/Shader3D.h"
#include "engine/scene3d/DirectionalLight3D.h"
#include "engine/scene3d/WorldEnvironment.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"

#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>

namespace kel::game {

namespace {

// The segment of the three-stop tables that s falls in, and how far along it.
struct Blend {
    int from;
    float k;
};

Blend blend_at(float s) {
    // The clamp keeps from at 0 or 1, so pick() can read stop from + 1 without leaving the table.
    // For example, s = 0.75 gives {1, 0.5}, and s = 0.5 gives {1, 0}, exactly the middle stop.
    s = std::clamp(s, 0.0f, 1.0f);
    if (s < 0.5f) return {0, 2.0f * s};
    return {1, 2.0f * (s - 0.5f)};
}

float lerp(float a, float b, float k) { return a + (b - a) * k; }

template <class T>
T pick(const EnvironmentDirector::Stops<T>& stops, Blend b) {
    return lerp(stops[size_t(b.from)], stops[size_t(b.from + 1)], b.k);
}

} // namespace

EnvironmentDirector::Look EnvironmentDirector::look_at(float s) {
    const Blend b = blend_at(s);
    // These values fill Look by position, so their order must match its fields; two swapped floats
    // would still compile. At s = 0.25 the sun energy is halfway from 2.6 to 1.15, which is 1.875.
    return {pick(SUN_ENERGY, b), pick(SUN_COLOR, b),  pick(SUN_PITCH, b),   pick(AMB_COLOR, b), pick(AMB_ENERGY, b),
            pick(FOG_DENSITY, b), pick(FOG_ALBEDO, b), pick(GLOW_INT, b), pick(EXPOSURE, b)};
}

EnvironmentDirector::EnvironmentDirector() : Node3D(NAME) {}

EnvironmentDirector::~EnvironmentDirector() = default;

void EnvironmentDirector::ready() {
    _find_siblings();
    _fixed_settings();
    apply(0.0f);
}

void EnvironmentDirector::_find_siblings() {
    Node* p = parent();
    if (!p) return;
    // A "SunLight" of another type casts to null and counts as missing.
    _sun = dynamic_cast<DirectionalLight3D*>(p->get_child_named("SunLight"));
    for (const auto& c : p->children())
        if (auto* env = dynamic_cast<WorldEnvironment*>(c.get())) {
            _env = env;
            break;
        }
}

// What does not follow the sun: the sky, the tone mapping's contrast and saturation, the
// glow's spread, the fog switched on and the sun's shadows.
void EnvironmentDirector::_fixed_settings() {
    if (WorldEnvironment* w = _env.get()) {
        Environment& e = w->environment;
        e.sky = ShaderMaterial3D::create(Shader3D::load(SKY_SHADER, Shader3DKind::SKY));
        // ready() calls apply(0) right after this, so exposure goes from 1.05 to 1.0 and glow
        // intensity from 0.8 to 0.7. Tune driven values in the tables instead.
        e.exposure = INITIAL_EXPOSURE;
        e.glow_enabled = true;
        e.glow_intensity = GLOW_INTENSITY;
        e.glow_strength = GLOW_STRENGTH;
        e.glow_bloom = GLOW_BLOOM;
        e.glow_threshold = GLOW_THRESHOLD;
        e.fog_enabled = true;
        e.fog_density = FOG_DENSITY[0];
        e.fog_color = FOG_ALBEDO[0];
        e.ambient_color = AMB_COLOR[0];
        e.contrast = CONTRAST;
        e.saturation = SATURATION;
        e.white_balance = WHITE_BALANCE;
        e.keep_hue = KEEP_HUE;
        e.sky_fill = SKY_FILL;
    }
    if (DirectionalLight3D* sun = _sun.get()) {
        sun->shadow_enabled = true;
        sun->shadow_max_distance = SHADOW_DISTANCE;
    }
}

void EnvironmentDirector::process(double) {
    Services* s = Services::get();
    if (!s) return;
    const float solar = s->bus().solar_distance();
    // Measured from the last applied value, not the last frame, so slow drift adds up: at 0.0015 a
    // frame, the second frame triggers an update.
    if (std::abs(solar - _last_s) > APPLY_EPSILON) apply(solar);
}

void EnvironmentDirector::apply(float s) {
    _last_s = s;
    const Look look = look_at(s);
    if (DirectionalLight3D* sun = _sun.get()) {
        sun->energy = look.sun_energy;
        sun->color = look.sun_color;
        const glm::vec3 r = sun->rotation();
        // The table's positive elevation becomes a negative X rotation, 38 degrees giving about
        // -0.663 radians. Y and Z are kept, so the sun's heading survives.
        sun->set_rotation({-glm::radians(look.sun_pitch), r.y, r.z});
    }
    if (WorldEnvironment* w = _env.get()) {
        Environment& e = w->environment;
        e.ambient_color = look.ambient_color;
        e.ambient_energy = look.ambient_energy;
        e.fog_density = look.fog_density;
        e.fog_color = look.fog_color;
        e.glow_intensity = look.glow_intensity;
        e.exposure = look.exposure;
        // The rim is not part of Look, so it is blended here from the same s.
        const Blend b = blend_at(s);
        e.rim_color = pick(RIM_COLOR, b);
        e.rim_energy = pick(RIM_ENERGY, b);
    }
}

} // namespace kel::game
