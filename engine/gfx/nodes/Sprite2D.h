// A picture placed in the world: a texture, or a rectangle drawn by a shader material
// (planets, suns, glows), centred on its position by default. With an additive material it
// brightens what lies beneath (glows, halos).
#pragma once

#include <string_view>

#include "engine/gfx/Shader.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/nodes/Node2D.h"

namespace kel {

class Sprite2D : public Node2D {
public:
    explicit Sprite2D(std::string name = "Sprite2D", TextureRef texture = nullptr);

    void set_texture(TextureRef t) { _texture = std::move(t); }
    const TextureRef& texture() const { return _texture; }
    /// Size of the drawn rectangle in local pixels (before scale); (0, 0) uses the texture's
    /// own size, or 64 x 64 when there is no texture.
    void set_size(glm::vec2 pixels) { _size = pixels; }
    glm::vec2 size() const;
    /// Centred on the position (default) or top-left at it.
    void set_centered(bool on) { _centered = on; }
    bool centered() const { return _centered; }
    /// Part of the texture shown (0..1 texture coordinates).
    void set_region(const Rect2& uv) { _region = uv; }

    /// A material with its own shader draws the rectangle with that shader (the texture is
    /// its TEXTURE); one without (ShaderMaterial::additive()) only sets the blending.
    void set_material(MaterialRef m) { _material = std::move(m); }
    const MaterialRef& material() const { return _material; }
    /// Sets a parameter on the material (nothing without a material).
    void set_shader_param(std::string_view name, ParamValue value);

    /// The drawn rectangle in local space.
    Rect2 local_rect() const;

    void draw(Canvas& canvas) override;

private:
    TextureRef _texture;
    MaterialRef _material;
    glm::vec2 _size{0.0f};
    Rect2 _region{0, 0, 1, 1};
    bool _centered = true;
};

} // namespace kel
