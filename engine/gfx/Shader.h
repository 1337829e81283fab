// Shader programs loaded by name ("shaders/planet" -> shaders/planet.frag) and the materials
// that pair a program with parameter values. Parsing works headless; the device compiles.
//
// The contract every 2D shader is written to:
//   in vec2 UV;          0..1 across the sprite or rectangle, origin top-left
//   in vec4 COLOR;       vertex colour times the canvas modulate
//   in vec2 LOCAL;       pixel position inside the rectangle (0..SIZE)
//   uniform sampler2D TEXTURE;  the drawn texture (1x1 white when none)
//   uniform float TIME;         seconds since program start
//   uniform vec2 SIZE;          the rectangle's size in pixels (0 for non-rectangle primitives)
//   out vec4 FRAG_COLOR;
// A shader may declare these itself or leave them out; the loader adds whatever is missing.
// Parameters are ordinary uniforms (float, int, vec2, vec3, vec4, mat3, mat4, sampler2D). GLSL ES
// forbids initialisers, so a default is written as a trailing comment:
//   uniform float frost;       //= 0.0
//   uniform vec3  atmo_tint;   //= 0.4, 0.7, 1.0
//   uniform mat3  swirl;       //= 1.0         (one number: that times identity; else 9 or 16, by column)
//   uniform sampler2D noise_a; //= black      (samplers: white (the default) or black)
// Unset parameters keep their default. Write the GLSL subset shared by "#version 330 core" and
// "#version 300 es" and leave the #version line out; the loader injects the right one.
// A custom vertex stage (shaders/<name>.vert) receives a_position (viewport pixels), a_uv,
// a_color, a_local at locations 0..3 and `uniform vec2 VIEWPORT_SIZE;`, and writes UV, COLOR, LOCAL.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/gfx/Color.h"
#include "engine/gfx/Texture.h"

namespace kel {

enum class BlendMode : uint8_t {
    NORMAL,        // alpha blending
    ADD,           // adds colour times alpha (glows, particles)
    MULTIPLY,      // darkens by the colour
    PREMULTIPLIED, // source already multiplied by alpha
};

enum class ParamType : uint8_t { FLOAT, INT, VEC2, VEC3, VEC4, MAT3, MAT4, SAMPLER2D };

/// A parameter value: 1..4 floats, a 3x3 or 4x4 matrix (9 or 16 floats, column by column), or a
/// texture.
struct ParamValue {
    int count = 0;                          // floats used (1..4, 9, 16); 0 for a texture or nothing
    float v[16] = {};
    TextureRef texture;                     // for sampler2D parameters

    ParamValue() = default;
    ParamValue(float f) : count(1), v{f, 0, 0, 0} {}
    ParamValue(double f) : ParamValue(float(f)) {}
    ParamValue(int i) : ParamValue(float(i)) {}
    ParamValue(glm::vec2 a) : count(2), v{a.x, a.y, 0, 0} {}
    ParamValue(glm::vec3 a) : count(3), v{a.x, a.y, a.z, 0} {}
    ParamValue(glm::vec4 a) : count(4), v{a.x, a.y, a.z, a.w} {}
    ParamValue(Color c) : count(4), v{c.r, c.g, c.b, c.a} {}
    ParamValue(const glm::mat3& m);
    ParamValue(const glm::mat4& m);
    ParamValue(TextureRef t) : texture(std::move(t)) {}

    bool is_texture() const { return count == 0; }
    bool operator==(const ParamValue& o) const;
};

struct ShaderParam {
    std::string name;
    ParamType type = ParamType::FLOAT;
    ParamValue default_value; // from the "//=" comment, else zeros (samplers: white)
    bool black_texture = false; // sampler default "//= black"
};

/// Every `uniform` declaration of a source except the engine's own (TEXTURE, TIME, SIZE,
/// VIEWPORT_SIZE), with the defaults of their "//=" comments. Malformed defaults fall back to
/// zeros and are reported through `problems` (one line each) when given.
std::vector<ShaderParam> parse_shader_params(std::string_view source, std::vector<std::string>* problems = nullptr);

class ShaderProgram;
using ShaderProgramRef = std::shared_ptr<ShaderProgram>;

class ShaderProgram {
public:
    enum class Status { PENDING, READY, FAILED };

    /// A program from source text (tools, tests, shaders built in code). An empty vertex
    /// source means the shared built-in vertex stage.
    static ShaderProgramRef from_source(std::string name, std::string fragment, std::string vertex = {});
    /// A program whose two stages are complete GLSL (only the version line is added, nothing
    /// of the 2D contract) and whose parameters are the uniforms of `param_source`, the part an
    /// author wrote. For renderers with a contract of their own (the 3D renderer).
    static ShaderProgramRef from_complete_stages(std::string name, std::string file, std::string_view param_source,
                                                 std::string fragment, std::string vertex);
    ~ShaderProgram();

    const std::string& name() const { return _name; }                   // "shaders/planet"
    const std::string& fragment_file() const { return _fragment_file; } // "shaders/planet.frag"
    const std::string& fragment_source() const { return _fragment; }
    const std::string& vertex_source() const { return _vertex; }        // empty: built-in
    /// False when the file was missing: such a program draws nothing.
    bool has_source() const { return _has_source; }
    const std::vector<ShaderParam>& params() const { return _params; }
    /// Index into params(), or -1.
    int find_param(std::string_view name) const;

    /// PENDING until a GL device compiles it; FAILED carries the compiler message in error().
    Status status() const { return _status; }
    const std::string& error() const { return _error; }
    /// Worth drawing: the source exists and did not fail to compile.
    bool usable() const { return _has_source && _status != Status::FAILED; }

    // Used by the render device.
    void mark_ready() const { _status = Status::READY; }
    void mark_failed(std::string message) const { _status = Status::FAILED; _error = std::move(message); }
    /// Full GLSL for the stage, with the version line and missing contract declarations added.
    std::string prepared_fragment(bool gles) const;
    std::string prepared_vertex(bool gles) const;
    mutable GpuHandle gpu;
    /// One warning per unknown parameter name set from code.
    void warn_unknown_param(std::string_view param) const;

private:
    friend class Shaders;
    ShaderProgram() = default;
    static ShaderProgramRef build(std::string name, std::string file, std::string fragment, std::string vertex);
    std::string _name, _fragment_file, _fragment, _vertex;
    bool _has_source = false;
    bool _complete = false; // stages are whole programs (from_complete_stages)
    std::vector<ShaderParam> _params;
    mutable Status _status = Status::PENDING;
    mutable std::string _error;
    mutable std::set<std::string, std::less<>> _warned;
};

/// The process-wide library of named programs: each name is read (and, on a GL device,
/// compiled) once, and a missing or broken file is reported once.
class Shaders {
public:
    /// "shaders/planet" reads shaders/planet.frag (and shaders/planet.vert if present) from the
    /// resources. Never null: a missing file gives a program with has_source() false, and one
    /// error naming the file.
    static ShaderProgramRef load(std::string_view name);
    /// Forgets every loaded program (development reload, tests that switch resource roots).
    static void clear_cache();
    /// The built-in stages every program without its own uses.
    static const std::string& builtin_vertex_source();
    static const std::string& builtin_fragment_source();
    /// The given source with the version line for the target (and "#line 1" so compiler
    /// messages count lines of the file as written).
    static std::string with_version(std::string_view source, bool gles, std::string_view extra_declarations = {});
};

class ShaderMaterial;
using MaterialRef = std::shared_ptr<ShaderMaterial>;

/// A program plus this object's parameter values and blend mode; cheap to make per sprite.
/// Values are read when the frame is submitted, so a change before submission applies to
/// everything already drawn with the material this frame.
class ShaderMaterial {
public:
    /// Loads (or reuses) the named program: ShaderMaterial::create("shaders/planet").
    static MaterialRef create(std::string_view shader_name, BlendMode blend = BlendMode::NORMAL);
    /// With a program made elsewhere; nullptr means the built-in textured-colour shader.
    static MaterialRef create(ShaderProgramRef program = nullptr, BlendMode blend = BlendMode::NORMAL);
    /// One shared material: built-in shader, additive blending.
    static const MaterialRef& additive();

    /// Sets a named parameter; a name the program does not declare is ignored (one warning).
    void set_param(std::string_view name, ParamValue value);
    /// Drops this material's value so the shader's default applies again.
    void clear_param(std::string_view name);
    /// The value set on this material, or nullptr.
    const ParamValue* param(std::string_view name) const;
    /// The set value, else the shader's default, else an empty value.
    ParamValue param_or_default(std::string_view name) const;

    BlendMode blend = BlendMode::NORMAL;
    const ShaderProgramRef& program() const { return _program; }
    /// False when its program is missing or failed: whatever uses it draws nothing.
    bool drawable() const { return !_program || _program->usable(); }
    /// Set values aligned with program()->params(); count 0 and no texture = unset.
    const std::vector<ParamValue>& values() const { return _values; }
    const std::vector<bool>& set_flags() const { return _set; }
    /// Grows on every change (devices skip re-uploading an unchanged material).
    uint64_t revision() const { return _revision; }

    /// For slow, expensive full-window backdrops: the GL device keeps what this material
    /// drew in a window-sized texture and redraws only one of `bands` strips of rows each
    /// frame (all of them at once on the first draw and when the window's size, the tint or a
    /// parameter jumps), showing the kept picture in between. 0, the default, draws afresh
    /// every time. Normal blending only; other devices ignore it.
    void set_cache_bands(int bands);
    int cache_bands() const { return _cache_bands; }
    /// Names this material's cache on a device; unique for the program's run.
    uint64_t cache_id() const { return _cache_id; }

private:
    ShaderMaterial() = default;
    ShaderProgramRef _program;
    std::vector<ParamValue> _values;
    std::vector<bool> _set;
    uint64_t _revision = 0;
    int _cache_bands = 0;
    uint64_t _cache_id = 0;
};

} // namespace kel
