// The world's look beyond its objects: the sky (a sky shader) or a background colour, ambient
// light, analytic fog, glow (bloom) and the tone mapping with exposure, contrast and
// saturation. Plain values, changeable every frame (the environment director does).
#pragma once

#include <memory>

#include "engine/gfx/Color.h"
#include "engine/gfx3d/Material3D.h"

namespace kel {

struct Environment {
    // ---- background ----
    /// A material on a sky shader (Shader3DKind::SKY); null draws background_color.
    std::shared_ptr<Material3D> sky;
    Color background_color{0.05f, 0.06f, 0.09f}; ///< display colour behind everything without a sky

    // ---- ambient light ----
    Color ambient_color{0.3f, 0.32f, 0.38f}; ///< light from every direction above (display colour)
    float ambient_energy = 1.0f;             ///< multiplier of ambient_color
    float ground_ambient = 0.45f;            ///< share of the ambient light that reaches surfaces facing down
    float sun_bounce = 0.12f;                ///< share of the sun's light the ground throws back up (a cheap stand-in for global illumination)
    /// Light from the open sky on the side away from the sun, in the ambient colour: faces in
    /// the sun's shade keep their shape instead of one flat ambient tone. 0: none.
    float sky_fill = 0.0f;
    Color rim_color{0.6f, 0.7f, 1.0f}; ///< light grazing the edges that turn away from the camera (display colour)
    float rim_energy = 0.0f;           ///< multiplier of rim_color; 0: no rim light

    // ---- fog (analytic: fades by distance and, with a falloff, by height) ----
    bool fog_enabled = false;
    Color fog_color{0.7f, 0.72f, 0.78f}; ///< the fog's own colour (albedo), lit by the sun and the ambient light
    float fog_density = 0.01f;           ///< extinction per metre at fog_height
    float fog_height = 0.0f;             ///< metres; where fog_density holds
    float fog_height_falloff = 0.0f;     ///< per metre above fog_height (0: the same everywhere)
    float fog_max_distance = 64.0f;      ///< metres over which fog gathers (the length of a fog volume); the sky takes this much
    float fog_sun_scatter = 0.6f;        ///< how much the fog glows toward the sun (0..1)

    // ---- glow (bloom from what is brighter than the threshold) ----
    bool glow_enabled = false;
    float glow_intensity = 0.8f; ///< how much of the blurred glow is added
    float glow_strength = 1.0f;  ///< spread: larger lifts the wider blur levels
    float glow_bloom = 0.0f;     ///< share of the whole picture that glows regardless of the threshold
    float glow_threshold = 1.0f; ///< linear brightness above which a pixel glows

    // ---- tone mapping (ACES filmic) and colour adjustment ----
    float exposure = 1.0f;   ///< multiplier before tone mapping
    float contrast = 1.0f;   ///< 1 unchanged; around mid grey, after tone mapping
    float saturation = 1.0f; ///< 1 unchanged; 0 grey
    /// 0..1: how much of the light's tint (sun and ambient together) the grade takes back out,
    /// as an eye adapts; 0 leaves a warm sun turning the whole frame orange.
    float white_balance = 0.0f;
    /// 0..1: share of the tone curve applied to each colour as a whole (hue and saturation
    /// kept) instead of channel by channel (bright colours bleach toward white).
    float keep_hue = 0.0f;
};

} // namespace kel
