// Pictures as players with a colour-vision deficiency see them, for the palette checks: a
// pixel through the simulation of Machado, Oliveira and Fernandes (2009, full severity, on
// linear RGB), then in CIELAB (D65), and the distance between two such colours.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kel::test::colour_vision {

using Mat = std::array<double, 9>;
inline const Mat NORMAL{1, 0, 0, 0, 1, 0, 0, 0, 1};
inline const Mat PROTAN{0.152286, 1.052583, -0.204868, 0.114503, 0.786281, 0.099216, -0.003882, -0.048116, 1.051998};
inline const Mat DEUTAN{0.367322, 0.860646, -0.227968, 0.280085, 0.672501, 0.047413, -0.011820, 0.042940, 0.968881};
inline const Mat TRITAN{1.255528, -0.076749, -0.178779, -0.078411, 0.930809, 0.147602, 0.004733, 0.691367, 0.303900};

struct Lab {
    double l, a, b;
};

inline double to_linear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

/// A pixel (8-bit sRGB) as a viewer with the deficiency `m` sees it, in CIELAB.
inline Lab seen(const uint8_t* px, const Mat& m) {
    const double r = to_linear(px[0] / 255.0), g = to_linear(px[1] / 255.0), b = to_linear(px[2] / 255.0);
    const double sr = std::clamp(m[0] * r + m[1] * g + m[2] * b, 0.0, 1.0);
    const double sg = std::clamp(m[3] * r + m[4] * g + m[5] * b, 0.0, 1.0);
    const double sb = std::clamp(m[6] * r + m[7] * g + m[8] * b, 0.0, 1.0);
    const double x = (0.4124 * sr + 0.3576 * sg + 0.1805 * sb) / 0.95047;
    const double y = 0.2126 * sr + 0.7152 * sg + 0.0722 * sb;
    const double z = (0.0193 * sr + 0.1192 * sg + 0.9505 * sb) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

inline double distance(const Lab& p, const Lab& q) { return std::hypot(p.l - q.l, p.a - q.a, p.b - q.b); }

/// The median of each coordinate: a mark's typical colour, not its brightest or darkest pixel.
inline Lab median(const std::vector<Lab>& v) {
    auto mid = [&](double Lab::*c) {
        std::vector<double> x;
        for (const Lab& s : v) x.push_back(s.*c);
        std::nth_element(x.begin(), x.begin() + long(x.size() / 2), x.end());
        return x[x.size() / 2];
    };
    return {mid(&Lab::l), mid(&Lab::a), mid(&Lab::b)};
}

} // namespace kel::test::colour_vision
