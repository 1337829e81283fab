/*
 * Keeps two parallel arrays, offsets and colours, in step and in ascending order, so that sampling
 * can find its interval by binary search.
 */
#include "engine/gfx/Gradient.h"

#include <algorithm>

namespace kel {

Gradient Gradient::evenly_spaced(std::span<const Color> colors) {
    Gradient g;
    size_t n = colors.size();
    float denom = float(n > 1 ? n - 1 : 1);
    for (size_t i = 0; i < n; ++i) {
        g.offsets.push_back(float(i) / denom);
        g.colors.push_back(colors[i]);
    }
    return g;
}

void Gradient::add_point(float offset, Color c) {
    auto it = std::upper_bound(offsets.begin(), offsets.end(), offset);
    // The index is taken before the insert, which may invalidate the iterator. A stop at an
    // existing offset goes after it.
    size_t i = size_t(it - offsets.begin());
    offsets.insert(it, offset);
    colors.insert(colors.begin() + long(i), c);
}

Color Gradient::sample(float t) const {
    if (colors.empty()) return Color::white();
    if (t <= offsets.front()) return colors.front();
    if (t >= offsets.back()) return colors.back();
    // The early returns leave a stop on both sides. With offsets 0, 0.5, 1 and t = 0.75, hi is 2,
    // lo is 1 and k is 0.5.
    size_t hi = size_t(std::upper_bound(offsets.begin(), offsets.end(), t) - offsets.begin());
    size_t lo = hi - 1;
    float span = offsets[hi] - offsets[lo];
    float k = span > 0 ? (t - offsets[lo]) / span : 0.0f;
    return lerp(colors[lo], colors[hi], k);
}

} // namespace kel
