#include "game/art/FrostVignette.h"

#include "engine/gfx/Canvas.h"

#include <algorithm>
#include <cmath>

namespace kel::game {

namespace {

// The terms below mirror shaders/frost_vignette.frag; keep them in step with it.
constexpr float ICE_REACH = 0.22f * 2.03f;  // of the window's shorter side, at full frost and
                                            // with the largest mass (1) and needles (2.6)
constexpr float ICE_FEATHER = 4.0f;         // px: the front's smoothstep and rim, and a pixel
constexpr float FLASH_REACH = 0.19f;        // of the shorter side: the edge flash is < 1/512 beyond
constexpr float CORNER = 0.16f;             // of the shorter side: the rounded frost edge
constexpr float GRID = 32.0f;               // px per cell of the middle's colour grid
constexpr float ALL_AT_ONCE = 0.45f;        // band past this share of the shorter side: one rect

float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

} // namespace

FrostVignette::FrostVignette(std::string name) : Control(std::move(name)), _material(ShaderMaterial::create(SHADER)) {
    set_mouse_filter(MouseFilter::IGNORE);
}

void FrostVignette::set_frost(float v) {
    _frost = v;
    _material->set_param("frost", v);
}

void FrostVignette::set_pulse(float v) {
    _pulse = v;
    _material->set_param("pulse", v);
}

void FrostVignette::set_focus(float v) {
    _focus = v;
    _material->set_param("focus", v);
}

float FrostVignette::corner_radius(glm::vec2 size) { return std::min(size.x, size.y) * CORNER; }

float FrostVignette::reach(float frost, float pulse, glm::vec2 size) {
    const float fr = std::clamp(frost, 0.0f, 1.0f);
    if (fr <= 0.0f) return 0.0f;  // no ice: the flash and the rim need some
    const float m = std::min(size.x, size.y);
    float band = std::pow(fr, 1.35f) * m * ICE_REACH + ICE_FEATHER;
    if (pulse > 0.0f) band = std::max(band, m * FLASH_REACH);
    return band;
}

Color FrostVignette::middle_color(glm::vec2 p, glm::vec2 size, float frost, float focus) {
    const glm::vec2 sz = glm::max(size, glm::vec2(1.0f));
    const float m = std::min(sz.x, sz.y);
    const float fr = std::clamp(frost, 0.0f, 1.0f), fo = std::clamp(focus, 0.0f, 1.0f);
    const glm::vec2 c = p - sz * 0.5f;
    const float r = m * CORNER;
    const glm::vec2 q = glm::abs(c) - sz * 0.5f + r;
    const float inside = glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
    const float e = std::max(-inside, 0.0f);

    const float haze = fr * 0.08f * (0.4f + 0.6f * smoothstep(0.5f, 0.0f, e / m));
    const float dark = fo * 0.4f * smoothstep(0.75f, 1.6f, glm::length(c / m * 2.0f));
    // Premultiplied: the darkening over the haze, as the shader composes them.
    const glm::vec3 rgb = glm::vec3(0.0f, 0.005f, 0.02f) * dark + glm::vec3(0.5f, 0.7f, 1.0f) * haze * (1.0f - dark);
    const float a = dark + haze * (1.0f - dark);
    if (a <= 0.0f) return Color(0.0f, 0.0f, 0.0f, 0.0f);
    return Color(rgb.r / a, rgb.g / a, rgb.b / a, a);
}

void FrostVignette::draw(Canvas& canvas) {
    const glm::vec2 sz = size();
    if (!(sz.x > 0.0f && sz.y > 0.0f) || !_material->drawable()) return;
    const Rect2 whole({0.0f, 0.0f}, sz);
    const float band = reach(_frost, _pulse, sz);
    const float shorter = std::min(sz.x, sz.y);
    if (band >= shorter * ALL_AT_ONCE) {
        canvas.draw_shader_rect(_material, whole);
        return;
    }
    if (band <= 0.0f) {
        _draw_middle(canvas, whole);
        return;
    }
    // The band all around, then the rounded corners the ice can fill further in.
    const float w = sz.x, h = sz.y, b = band;
    const float k = std::max(b, corner_radius(sz));
    for (const Rect2& part : {Rect2(0, 0, w, b), Rect2(0, h - b, w, b), Rect2(0, b, b, h - 2 * b),
                              Rect2(w - b, b, b, h - 2 * b), Rect2(b, b, k - b, k - b), Rect2(w - k, b, k - b, k - b),
                              Rect2(b, h - k, k - b, k - b), Rect2(w - k, h - k, k - b, k - b)})
        if (part.size.x > 0.0f && part.size.y > 0.0f) canvas.draw_shader_rect_part(_material, whole, part);
    _draw_middle(canvas, Rect2(k, b, w - 2 * k, k - b));
    _draw_middle(canvas, Rect2(b, k, w - 2 * b, h - 2 * k));
    _draw_middle(canvas, Rect2(k, h - k, w - 2 * k, k - b));
}

void FrostVignette::_draw_middle(Canvas& canvas, const Rect2& area) const {
    if (!(area.size.x > 0.0f && area.size.y > 0.0f)) return;
    if (_frost <= 0.0f && _focus <= 0.0f) return;
    const glm::vec2 sz = size();
    const int nx = std::max(1, int(std::ceil(area.size.x / GRID)));
    const int ny = std::max(1, int(std::ceil(area.size.y / GRID)));
    const bool aa = canvas.antialiased();
    canvas.set_antialiased(false);  // cells meet edge to edge
    auto at = [&](int i, int j) {
        return area.position + glm::vec2(area.size.x * float(i) / float(nx), area.size.y * float(j) / float(ny));
    };
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const glm::vec2 pts[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
            Color cols[4];
            float most = 0.0f;
            for (int k = 0; k < 4; ++k) {
                cols[k] = middle_color(pts[k], sz, _frost, _focus);
                most = std::max(most, cols[k].a);
            }
            if (most * 255.0f < 0.5f) continue;  // nothing the picture would show
            canvas.draw_polygon(pts, cols);
        }
    canvas.set_antialiased(aa);
}

} // namespace kel::game
