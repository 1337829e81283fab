// Plain rectangles: TextureRect shows a picture in its rect (stretched, or kept in
// proportion and centred); ColorRect fills its rect with a colour, or draws it with a
// shader material (full-window backdrops and effects).
#pragma once

#include <string_view>

#include "engine/gfx/Shader.h"
#include "engine/gfx/Texture.h"
#include "engine/ui/Control.h"

namespace kel {

enum class StretchMode {
    SCALE,               ///< fills the rect, proportions ignored
    KEEP,                ///< natural size at the top-left
    KEEP_CENTERED,       ///< natural size, centred
    KEEP_ASPECT,         ///< as large as fits, in proportion, at the top-left
    KEEP_ASPECT_CENTERED,///< as large as fits, in proportion, centred
    KEEP_ASPECT_COVERED, ///< covers the rect in proportion, centred (the overflow is cut off)
};

class TextureRect : public Control {
public:
    explicit TextureRect(std::string name = "TextureRect", TextureRef texture = nullptr);

    void set_texture(TextureRef t) { _texture = std::move(t); update_minimum_size(); }
    const TextureRef& texture() const { return _texture; }
    void set_stretch_mode(StretchMode m) { _stretch = m; }
    StretchMode stretch_mode() const { return _stretch; }
    /// true: the minimum size ignores the texture's size (the rect decides alone).
    void set_expand(bool on) { _expand = on; update_minimum_size(); }
    void set_material(MaterialRef m) { _material = std::move(m); }

    /// Where the picture lands inside the rect, and which part of it is shown.
    void picture_rect(Rect2& where, Rect2& uv) const;

    glm::vec2 content_minimum_size() const override;
    void draw(Canvas& canvas) override;

private:
    TextureRef _texture;
    MaterialRef _material;
    StretchMode _stretch = StretchMode::SCALE;
    bool _expand = false;
};

class ColorRect : public Control {
public:
    explicit ColorRect(std::string name = "ColorRect", Color color = Color::white());

    void set_color(Color c) { _color = c; }
    Color color() const { return _color; }
    /// A material with a shader draws the rect with it (colour as its COLOR); one without
    /// a shader sets only the blending.
    void set_material(MaterialRef m) { _material = std::move(m); }
    const MaterialRef& material() const { return _material; }
    void set_shader_param(std::string_view name, ParamValue value);

    void draw(Canvas& canvas) override;

private:
    Color _color;
    MaterialRef _material;
};

} // namespace kel
