// How a 3D surface is drawn: a 3D shader (the built-in standard one or one loaded by name),
// this material's parameter values and its render state (blending, culling, shading, shadows).
// Values are read when the frame is drawn, so a change applies from the next frame; changing
// them every frame (a pulsing emission) costs one uniform upload.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/gfx/Color.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx3d/Shader3D.h"

namespace kel {

enum class Blend3D : uint8_t {
    OPAQUE, ///< depth written, no blending
    ALPHA,  ///< translucent: ALPHA blends over what is behind; drawn after the opaque, far to near
    ADD,    ///< glows: colour × alpha added; drawn with the translucent
};

enum class Cull3D : uint8_t { BACK, FRONT, NONE };

class Material3D;
using Material3DRef = std::shared_ptr<Material3D>;

class Material3D {
public:
    virtual ~Material3D() = default;
    Material3D(const Material3D&) = delete;
    Material3D& operator=(const Material3D&) = delete;

    const Shader3DRef& shader() const { return _shader; }

    /// Sets a named parameter; a name the shader does not declare is ignored (one warning).
    void set_param(std::string_view name, ParamValue value);
    /// Drops this material's value: a global parameter of that name, else the default, applies.
    void clear_param(std::string_view name);
    /// The value set on this material, or nullptr.
    const ParamValue* param(std::string_view name) const;
    /// The set value, else the shader's default (globals not consulted), else empty.
    ParamValue param_or_default(std::string_view name) const;
    /// The value a draw uses for shader parameter i: this material's, else the global shader
    /// parameter of that name, else the shader's default.
    const ParamValue& draw_value(int i) const;
    /// The same by name (an empty value for a name the shader does not declare).
    ParamValue draw_value(std::string_view name) const;
    /// Set values aligned with shader()->params(); count 0 and no texture = unset.
    const std::vector<ParamValue>& values() const { return _values; }
    const std::vector<bool>& set_flags() const { return _set; }
    /// Grows on every change of a value (the renderer skips re-uploading an unchanged one).
    uint64_t revision() const { return _revision; }

    // ---- render state ----
    Blend3D blend = Blend3D::OPAQUE;
    Cull3D cull = Cull3D::BACK;
    bool unshaded = false;       ///< no lighting: ALBEDO + EMISSION as they are
    bool cast_shadows = true;    ///< into the sun's shadow map (opaque materials only)
    bool receive_shadows = true; ///< darkened by the sun's shadow
    bool fog = true;             ///< fades into the environment's fog
    bool depth_test = true;
    bool billboard = false;      ///< quads face the camera (particles); instance scale kept
    int render_priority = 0;     ///< among translucent materials: higher draws later

    bool translucent() const { return blend != Blend3D::OPAQUE; }

protected:
    explicit Material3D(Shader3DRef shader);

private:
    Shader3DRef _shader;
    std::vector<ParamValue> _values;
    std::vector<bool> _set;
    uint64_t _revision = 1;
};

/// A material on a shader loaded by name: ShaderMaterial3D::create("shaders/jungle_rock").
class ShaderMaterial3D final : public Material3D {
public:
    static std::shared_ptr<ShaderMaterial3D> create(std::string_view shader_name);
    static std::shared_ptr<ShaderMaterial3D> create(Shader3DRef shader);

private:
    explicit ShaderMaterial3D(Shader3DRef s) : Material3D(std::move(s)) {}
};

} // namespace kel
