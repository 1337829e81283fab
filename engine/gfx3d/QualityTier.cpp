/*
 * Builds a tier's renderer settings from the struct's defaults, which serve unchanged as the high
 * tier, with overrides for low; the two text functions turn a tier into its name and back.
 */
#include "engine/gfx3d/QualityTier.h"

#include <cctype>
#include <string>

namespace kel {

QualitySettings3D QualitySettings3D::for_tier(QualityTier tier) {
    QualitySettings3D q;
    if (tier == QualityTier::LOW) {
        q.shadow_map_size = 1024;
        q.soft_shadows = false;
        q.render_scale = 0.6f;
        q.bloom_divisor = 0;
        q.sky_reflections = false;
        q.sky_cube_size = 128;
        q.lod_distance = 30.0f;
        q.drop_instances = true;
        q.instance_distance_scale = 0.7f;
    }
    return q;
}

const char* quality_tier_name(QualityTier tier) { return tier == QualityTier::LOW ? "low" : "high"; }

bool parse_quality_tier(std::string_view text, QualityTier& out) {
    std::string t;
    for (char c : text) t += char(std::tolower(static_cast<unsigned char>(c)));
    if (t == "high") { out = QualityTier::HIGH; return true; }
    if (t == "low") { out = QualityTier::LOW; return true; }
    // out is left untouched here, so the caller's earlier tier survives unknown text.
    return false;
}

} // namespace kel
