/*
 * Draws the rectangle with the material's own program when it has one, otherwise as a textured
 * rectangle with the material pushed just around that call.
 */
#include "engine/gfx/nodes/Sprite2D.h"

namespace kel {

Sprite2D::Sprite2D(std::string name, TextureRef texture) : Node2D(std::move(name)), _texture(std::move(texture)) {}

glm::vec2 Sprite2D::size() const {
    // Both sides must be positive: (100, 0) falls through to the texture's size.
    if (_size.x > 0.0f && _size.y > 0.0f) return _size;
    if (_texture) return {float(_texture->width()), float(_texture->height())};
    return {64.0f, 64.0f};
}

Rect2 Sprite2D::local_rect() const {
    glm::vec2 s = size();
    return _centered ? Rect2(-s * 0.5f, s) : Rect2({0.0f, 0.0f}, s);
}

void Sprite2D::set_shader_param(std::string_view name, ParamValue value) {
    if (_material) _material->set_param(name, std::move(value));
}

void Sprite2D::draw(Canvas& canvas) {
    const Rect2 r = local_rect();
    if (_material && _material->program()) {
        canvas.draw_shader_rect(_material, r, Color::white(), _texture);
        return;
    }
    // Without a program only a texture can fill the rectangle, so the 64 x 64 fallback size is
    // drawn by shader sprites alone.
    if (!_texture) return;
    if (_material) canvas.push_material(_material);
    canvas.draw_texture_rect(_texture, r, Color::white(), _region);
    if (_material) canvas.pop_material();
}

} // namespace kel
