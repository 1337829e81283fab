#include "engine/ui/StyleBox.h"

#include <algorithm>

namespace kel {

Rect2 StyleBox::content_rect(const Rect2& r) const {
    glm::vec2 p = r.position + glm::vec2(margin_left(), margin_top());
    glm::vec2 s = r.size - minimum_size();
    return {p, glm::max(s, glm::vec2(0.0f))};
}

std::shared_ptr<StyleBoxFlat> StyleBoxFlat::make(Color bg, Color border, float border_width, float radius) {
    auto s = std::make_shared<StyleBoxFlat>();
    s->bg_color = bg;
    s->border_color = border;
    s->border_width = SideWidths(border_width);
    s->corner_radius = CornerRadii(radius);
    return s;
}

Rect2 StyleBoxFlat::draw_bounds(const Rect2& rect) const {
    Rect2 r = panel_rect(rect);
    if (shadow_size > 0.0f && shadow_color.a > 0.0f) {
        Rect2 s(r.position + shadow_offset, r.size);
        r = r.merged(s.grown(shadow_size));
    }
    return r;
}

void StyleBoxFlat::draw(Canvas& canvas, const Rect2& rect) const {
    const Rect2 r = panel_rect(rect);
    if (!r.has_area()) return;
    const bool aa_before = canvas.antialiased();
    canvas.set_antialiased(anti_aliased);

    const SideWidths& b = border_width;
    const bool has_border = border_color.a > 0.0f && (b.left > 0 || b.top > 0 || b.right > 0 || b.bottom > 0);
    const bool shadow = shadow_size > 0.0f && shadow_color.a > 0.0f;
    const bool fill = draw_center && bg_color.a > 0.0f;

    // An opaque border covers the fill's edge, so fill all of it: no seam between them. A
    // see-through border must not show the fill twice: fill only inside it.
    Rect2 fill_rect = r;
    CornerRadii fill_radii = corner_radius;
    if (has_border && border_color.a < 0.999f) {
        fill_rect = r.grown(-b.left, -b.top, -b.right, -b.bottom);
        fill_radii = CornerRadii(std::max(0.0f, corner_radius.top_left - std::max(b.left, b.top)),
                                 std::max(0.0f, corner_radius.top_right - std::max(b.right, b.top)),
                                 std::max(0.0f, corner_radius.bottom_right - std::max(b.right, b.bottom)),
                                 std::max(0.0f, corner_radius.bottom_left - std::max(b.left, b.bottom)));
    }
    Color fill_color = bg_color;

    // A shadow right under the panel blends the whole fill area twice, a large share of a
    // menu's pixels on a software rasteriser. Where the fill lies over the shadow, one fill in
    // the colour of the two stacked gives the same pixels: the shadow skips that area.
    const float m = canvas.modulate().a;
    const bool merged = shadow && fill && fill_rect.has_area() && shadow_offset == glm::vec2(0.0f) && m > 0.0f;
    if (merged) {
        const float sa = shadow_color.a * m, ba = bg_color.a * m;
        const float a = 1.0f - (1.0f - sa) * (1.0f - ba);
        const float ws = sa * (1.0f - ba) / a, wb = ba / a;
        fill_color = Color{bg_color.r * wb + shadow_color.r * ws, bg_color.g * wb + shadow_color.g * ws,
                           bg_color.b * wb + shadow_color.b * ws, std::min(1.0f, a / m)};
        canvas.draw_rounded_shadow(r, corner_radius, shadow_size, shadow_color, shadow_offset, fill_rect, fill_radii);
    } else if (shadow) {
        canvas.draw_rounded_shadow(r, corner_radius, shadow_size, shadow_color, shadow_offset);
    }

    if (fill && fill_rect.has_area()) canvas.draw_rounded_rect(fill_rect, fill_radii, fill_color);
    if (has_border) canvas.draw_rounded_border(r, corner_radius, b, border_color);
    canvas.set_antialiased(aa_before);
}

} // namespace kel
