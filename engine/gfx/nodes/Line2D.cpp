/*
 * Draws the stored points as one polyline, building a per-point colour array only when the tail
 * fades.
 */
#include "engine/gfx/nodes/Line2D.h"

namespace kel {

void Line2D::draw(Canvas& canvas) {
    if (points.size() < 2) return;
    if (end_alpha >= 1.0f) {
        canvas.draw_polyline(points, color, width);
        return;
    }
    _colors.resize(points.size());
    const float last = float(points.size() - 1);
    // Three points with color.a 1 and end_alpha 0 get alphas 1, 0.5 and 0.
    for (size_t i = 0; i < points.size(); ++i)
        _colors[i] = color.with_alpha(color.a * (1.0f + (end_alpha - 1.0f) * float(i) / last));
    canvas.draw_polyline(points, _colors, {}, width);
}

} // namespace kel
