// The two quality tiers of the 3D renderer and what each turns on. "high": soft shadows, bloom
// (from quarter resolution), sky reflections, full resolution. "low" (chosen on software GL): a
// smaller hard-edged shadow map, no bloom, the 3D world at 60 % of the window's resolution
// (the 2D layers stay sharp), fewer plants and an earlier switch to coarse terrain. Both
// smooth the 3D picture's edges (FXAA) as it is put on the window.
#pragma once

#include <cstdint>
#include <string_view>

namespace kel {

enum class QualityTier : uint8_t { HIGH, LOW };

struct QualitySettings3D {
    bool shadows = true;
    int shadow_map_size = 2048;  ///< texels per side of the sun's shadow map
    bool soft_shadows = true;    ///< two filtered taps (else one)
    float render_scale = 1.0f;   ///< 3D resolution relative to the window (the 2D layers stay sharp)
    int bloom_divisor = 4;       ///< bloom starts at 1/divisor of the 3D resolution; 0: no bloom
    int bloom_levels = 5;        ///< blur levels, each half the size of the one before
    bool sky_reflections = true; ///< ambient specular from the sky's cube map
    int sky_cube_size = 256;     ///< texels per face of the sky cube map
    float lod_distance = 48.0f;  ///< metres: terrain chunks nearer than this draw at full detail, then every doubling one level coarser
    bool drop_instances = false; ///< batches draw only their low_tier_density share of instances
    float instance_distance_scale = 1.0f; ///< multiplies the batches' visibility ranges
    bool fxaa = true;            ///< edges smoothed as the 3D target is put on the window (gives every tier a target of its own)

    static QualitySettings3D for_tier(QualityTier tier);
};

/// "high" or "low".
const char* quality_tier_name(QualityTier tier);
/// Reads "high" / "low" (any case); false for anything else.
bool parse_quality_tier(std::string_view text, QualityTier& out);

} // namespace kel
