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

    if (shadow_size > 0.0f && shadow_color.a > 0.0f)
        canvas.draw_rounded_shadow(r, corner_radius, shadow_size, shadow_color, shadow_offset);

    const SideWidths& b = border_width;
    const bool has_border = border_color.a > 0.0f && (b.left > 0 || b.top > 0 || b.right > 0 || b.bottom > 0);
    if (draw_center && bg_color.a > 0.0f) {
        if (!has_border || border_color.a >= 0.999f) {
            // An opaque border covers the fill's edge, so fill all of it: no seam between them.
            canvas.draw_rounded_rect(r, corner_radius, bg_color);
        } else {
            // A see-through border must not show the fill twice: fill only inside it.
            Rect2 inner = r.grown(-b.left, -b.top, -b.right, -b.bottom);
            CornerRadii ir(std::max(0.0f, corner_radius.top_left - std::max(b.left, b.top)),
                           std::max(0.0f, corner_radius.top_right - std::max(b.right, b.top)),
                           std::max(0.0f, corner_radius.bottom_right - std::max(b.right, b.bottom)),
                           std::max(0.0f, corner_radius.bottom_left - std::max(b.left, b.bottom)));
            if (inner.has_area()) canvas.draw_rounded_rect(inner, ir, bg_color);
        }
    }
    if (has_border) canvas.draw_rounded_border(r, corner_radius, b, border_color);
    canvas.set_antialiased(aa_before);
}

} // namespace kel
