// The everyday material: albedo colour (and texture), roughness, metallic, emission colour and
// strength, unshaded, translucent, vertex colour. Every setter may be called at run time (a
// vent's glow strength, a fading flame). Colours are display values as the game writes them.
#pragma once

#include <memory>

#include "engine/gfx/Color.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx3d/Material3D.h"

namespace kel {

class StandardMaterial3D final : public Material3D {
public:
    static std::shared_ptr<StandardMaterial3D> create(Color albedo = Color::white());

    void set_albedo(Color c);                 ///< multiplied by texture, vertex and instance colour
    Color albedo() const { return _albedo; }
    void set_albedo_texture(TextureRef t);
    void set_roughness(float r);              ///< 0 mirror-smooth .. 1 matte
    float roughness() const { return _roughness; }
    void set_metallic(float m);               ///< 0 dielectric .. 1 metal
    float metallic() const { return _metallic; }
    void set_emission(Color c);               ///< glow colour (alpha ignored)
    Color emission() const { return _emission; }
    void set_emission_strength(float s);      ///< multiplier; above about 1 the glow blooms
    float emission_strength() const { return _emission_strength; }
    void set_vertex_color(bool on);           ///< multiply the albedo by the mesh's vertex colours
    bool vertex_color() const { return _vertex_color; }
    void set_unshaded(bool on) { unshaded = on; }
    /// Alpha-blended (the albedo's alpha), drawn after the opaque world without depth writes.
    void set_translucent(bool on) { blend = on ? Blend3D::ALPHA : Blend3D::OPAQUE; if (on) cast_shadows = false; }

private:
    StandardMaterial3D() : Material3D(Shader3D::standard()) {}
    Color _albedo = Color::white();
    float _roughness = 1.0f, _metallic = 0.0f;
    Color _emission = Color::black();
    float _emission_strength = 1.0f;
    bool _vertex_color = false;
};

} // namespace kel
