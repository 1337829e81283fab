// 3D shaders: an author writes only the surface (fragment(), optionally vertex()) or the sky
// (sky()); the renderer wraps it with transforms, instancing, lights, shadows, fog and tone
// mapping. Loaded by name like the 2D shaders ("shaders/jungle_rock" reads
// shaders/jungle_rock.frag and, if present, shaders/jungle_rock.vert); parsing works headless.
//
// Surface contract (fragment stage). Read:
//   vec3 WORLD_POSITION, WORLD_NORMAL (unit), LOCAL_POSITION (object space), VIEW_DIR (unit,
//   toward the camera); float VIEW_DISTANCE (m); vec2 UV; vec4 COLOR (vertex colour);
//   vec4 INSTANCE_COLOR (the instance's or the node's colour, white by default);
//   float TIME (s); vec3 CAMERA_POSITION; vec3 SUN_DIRECTION (toward the sun).
// Write (defaults in brackets): vec3 ALBEDO [1], float ALPHA [1], ROUGHNESS [1], METALLIC [0],
//   vec3 EMISSION [0] (linear, added after lighting: values above 1 bloom), vec3 NORMAL
//   [WORLD_NORMAL], float AO [1] (ambient occlusion).
// Vertex stage (the .vert file defines `void vertex()`): VERTEX, NORMAL (object space), UV,
//   COLOR can be changed; INSTANCE_COLOR, INSTANCE_ORIGIN (world), INSTANCE_ID, TIME read.
// Sky contract: `void sky()` reads vec3 EYEDIR (unit), SUN_DIRECTION, SUN_COLOR (linear),
//   SUN_ENERGY, FOG_COLOR (linear, lit), TIME and writes vec3 SKY_COLOR (linear, HDR). The
//   renderer draws it into a cube map when what it shows changed (a few frames apart at most)
//   and adds the fog's haze at the horizon there.
// Colours written as the game writes them (display values) become linear with
// srgb_to_linear(); the pipeline lights in linear space and shows with a gamma of 2.0 (an
// approximation of sRGB that costs one square root). Every stage may sample NOISE_TEXTURE, a
// seamless 256 x 256 noise texture (R, G, B, A: fractal noise of 4, 8, 16 and 32 features
// across, 0..1) that repeats: a texture fetch costs far less than computed noise on software
// GL. Computed helpers: kel_hash13, kel_noise3 (value noise, 0..1), kel_fbm3 (octaves 1..6).
// Parameters are uniforms with "//=" defaults as in 2D (float, int, vec2-4, mat3, mat4,
// sampler2D). A parameter named like a declared global shader parameter (GlobalShaderParams)
// takes the global value unless the material sets it. Compiler messages about the author's
// code name its lines as "1:LINE"; lines of the renderer's wrapper are "0:LINE".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gfx/Shader.h"

namespace kel {

enum class Shader3DKind : uint8_t { SURFACE, SKY };

/// The renderer's own full-screen programs.
enum class PostProgram3D : uint8_t {
    BACKGROUND,      ///< the sky cube map behind the world (the TONEMAP feature applies)
    BLOOM_PREFILTER, ///< the bright part of the picture, downsampled
    BLOOM_BLUR,      ///< one blur step: a level down, or a level up added to the larger one
    COMPOSITE,       ///< the world's target (+ bloom, tone mapped when HDR) onto the window
    SKY_DOWNSAMPLE,  ///< a mip level of the sky's cube map from the level above
};

/// Switches of a compiled variant; the renderer picks them per draw.
namespace Shader3DFeature {
enum : uint32_t {
    DEPTH_ONLY = 1u << 0,      ///< shadow caster pass: position only
    UNSHADED = 1u << 1,        ///< ALBEDO + EMISSION, no lights
    SHADOWS = 1u << 2,         ///< samples the sun's shadow map
    SOFT_SHADOWS = 1u << 3,    ///< two filtered taps instead of one
    BILLBOARD = 1u << 4,       ///< quads turned to the camera, scaled by the instance
    TONEMAP = 1u << 5,         ///< tone mapping in the shader (no HDR target; in the composite: from one)
    FOG = 1u << 6,             ///< analytic distance and height fog
    SKY_REFLECTIONS = 1u << 7, ///< ambient specular from the sky cube map
    BLOOM = 1u << 8,           ///< the composite adds the glow (post programs only)
    FXAA = 1u << 9,            ///< the composite smooths the 3D target's edges as it reads it (post programs only)
};
}

class Shader3D;
using Shader3DRef = std::shared_ptr<const Shader3D>;

class Shader3D {
public:
    /// "shaders/jungle_rock": shaders/jungle_rock.frag (+ .vert). Never null: a missing file
    /// gives a shader with has_source() false (one error naming the file); cached by name.
    static Shader3DRef load(std::string_view name, Shader3DKind kind = Shader3DKind::SURFACE);
    /// From text (tests, shaders built in code). `vertex` holds `void vertex()` or is empty.
    static Shader3DRef from_source(std::string name, Shader3DKind kind, std::string fragment, std::string vertex = {});
    /// The built-in shader of StandardMaterial3D.
    static const Shader3DRef& standard();
    /// Forgets every loaded shader (tests that switch resource roots).
    static void clear_cache();

    const std::string& name() const { return _name; }
    const std::string& file() const { return _file; }
    Shader3DKind kind() const { return _kind; }
    bool has_source() const { return _has_source; }
    const std::vector<ShaderParam>& params() const { return _params; }
    int find_param(std::string_view name) const;
    /// Whether the author's code reads TIME (a sky that does not is drawn only on change).
    bool uses_time() const { return _uses_time; }

    /// The program for these Shader3DFeature bits, made on first request and kept. Null when
    /// the shader has no source. Compiling happens on the GL device (RenderDevice::prepare).
    const ShaderProgramRef& variant(uint32_t features) const;
    /// Complete GLSL (without the version line) of a variant's stages.
    std::string fragment_stage(uint32_t features) const;
    std::string vertex_stage(uint32_t features) const;
    /// A post program: TONEMAP matters for BACKGROUND and COMPOSITE, BLOOM for COMPOSITE, nothing else.
    static const ShaderProgramRef& post_program(PostProgram3D which, uint32_t features = 0);

    /// Warns once per unknown parameter name set from code.
    void warn_unknown_param(std::string_view param) const;

private:
    Shader3D() = default;
    std::string _name, _file, _fragment, _vertex;
    std::string _uses; // defines of the values the surface reads (USES_UV, ...)
    Shader3DKind _kind = Shader3DKind::SURFACE;
    bool _has_source = false;
    bool _uses_time = false;
    std::vector<ShaderParam> _params;
    mutable std::map<uint32_t, ShaderProgramRef> _variants;
    mutable std::vector<std::string> _warned;
};

} // namespace kel
