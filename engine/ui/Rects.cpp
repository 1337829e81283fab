/*
 * Draws a picture or a plain colour into a control's rect. For pictures, picture_rect() first
 * turns the control's size and stretch mode into a target rect and a part of the texture. Both
 * draw() methods then choose alike: a material with a program draws the rect itself, one without
 * is pushed around the ordinary draw call, and no material means the ordinary call alone.
 */
#include "engine/ui/Rects.h"

#include <algorithm>
#include <cmath>

namespace kel {

// ---- TextureRect ------------------------------------------------------------------------

TextureRect::TextureRect(std::string name, TextureRef texture) : Control(std::move(name)), _texture(std::move(texture)) {
    set_mouse_filter(MouseFilter::PASS);
    update_minimum_size();
}

glm::vec2 TextureRect::content_minimum_size() const {
    if (_expand || !_texture) return {0.0f, 0.0f};
    return {float(_texture->width()), float(_texture->height())};
}

void TextureRect::picture_rect(Rect2& where, Rect2& uv) const {
    uv = {0, 0, 1, 1};
    const glm::vec2 box = size();
    glm::vec2 tex = _texture ? glm::vec2(float(_texture->width()), float(_texture->height())) : box;
    // With no texture, or an empty one, the rect's own size stands in, which also avoids dividing
    // by a zero texture side.
    if (tex.x <= 0.0f || tex.y <= 0.0f) tex = box;
    switch (_stretch) {
    case StretchMode::SCALE:
        where = {{0.0f, 0.0f}, box};
        break;
    case StretchMode::KEEP:
        where = {{0.0f, 0.0f}, tex};
        break;
    // Floored so the unscaled picture starts on a whole pixel: a spare 5 px puts it at 2. A
    // picture larger than the rect gets a negative start and overhangs.
    case StretchMode::KEEP_CENTERED:
        where = {glm::floor((box - tex) * 0.5f), tex};
        break;
    case StretchMode::KEEP_ASPECT:
    case StretchMode::KEEP_ASPECT_CENTERED: {
        // The smaller factor fits both sides: a 50x50 texture in a 200x100 box scales by 2 to
        // 100x100, centred at x 50.
        float k = std::min(box.x / tex.x, box.y / tex.y);
        glm::vec2 s = tex * k;
        glm::vec2 p = _stretch == StretchMode::KEEP_ASPECT_CENTERED ? (box - s) * 0.5f : glm::vec2(0.0f);
        where = {p, s};
        break;
    }
    case StretchMode::KEEP_ASPECT_COVERED: {
        // The larger factor leaves no gap: 50x50 in 200x100 scales by 4 to 200x200, so only half
        // the height shows, from v 0.25 to 0.75.
        float k = std::max(box.x / tex.x, box.y / tex.y);
        glm::vec2 shown = box / (tex * k);  // fraction of the texture that fits
        where = {{0.0f, 0.0f}, box};
        uv = {(glm::vec2(1.0f) - shown) * 0.5f, shown};
        break;
    }
    }
}

void TextureRect::draw(Canvas& canvas) {
    if (!_texture) return;
    Rect2 where, uv;
    picture_rect(where, uv);
    if (_material && _material->program()) {
        canvas.draw_shader_rect(_material, where, Color::white(), _texture);
        return;
    }
    if (_material) canvas.push_material(_material);
    canvas.draw_texture_rect(_texture, where, Color::white(), uv);
    if (_material) canvas.pop_material();
}

// ---- ColorRect --------------------------------------------------------------------------

ColorRect::ColorRect(std::string name, Color color) : Control(std::move(name)), _color(color) {}

void ColorRect::set_shader_param(std::string_view name, ParamValue value) {
    // The value goes into the material and is not kept here, so without a material it is dropped;
    // set the material first.
    if (_material) _material->set_param(name, std::move(value));
}

void ColorRect::draw(Canvas& canvas) {
    const Rect2 r({0.0f, 0.0f}, size());
    if (_material && _material->program()) {
        canvas.draw_shader_rect(_material, r, _color);
        return;
    }
    if (_material) canvas.push_material(_material);
    canvas.draw_rect(r, _color);
    if (_material) canvas.pop_material();
}

} // namespace kel
