// Colour ramp: colours at offsets in 0..1, sampled linearly between them.
// Drives particle colour over life and gradient textures.
#pragma once

#include <span>
#include <vector>

#include "engine/gfx/Color.h"

namespace kel {

struct Gradient {
    std::vector<float> offsets; // ascending, 0..1, one per colour
    std::vector<Color> colors;  // same length as offsets

    Gradient() = default;
    /// Colour i at offset i / max(1, count - 1): one colour gives a single stop at 0.
    static Gradient evenly_spaced(std::span<const Color> colors);
    static Gradient evenly_spaced(std::initializer_list<Color> colors) {
        return evenly_spaced(std::span<const Color>(colors.begin(), colors.size()));
    }

    /// Inserts a stop keeping the offsets sorted.
    void add_point(float offset, Color c);
    int point_count() const { return int(offsets.size()); }
    /// Colour at t; before the first stop the first colour, after the last the last; empty -> white.
    Color sample(float t) const;
};

} // namespace kel
