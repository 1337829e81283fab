#include "engine/gfx/Noise.h"

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

namespace kel {

// The lattice is the square grid sheared by half a cell per row: vertex (i, j) sits at
// (i + j/2, j). Shifting by P cells in x maps the lattice onto itself, and so does shifting by
// P rows in y when P is even (the shear then adds a whole number of cells). Hashing each
// vertex by its wrapped position therefore makes the noise periodic in both axes with the
// same period, so a square texture can hold one whole period with no stretch. Triangles are
// isosceles (base 1, sides sqrt(1.25)); the nearest edge of a vertex's hexagon is 0.894 away,
// hence the kernel radius squared of 0.8.

namespace {

constexpr int GRADIENTS = 256;

const std::array<float, GRADIENTS * 2>& gradient_table() {
    static const std::array<float, GRADIENTS * 2> table = [] {
        std::array<float, GRADIENTS * 2> t{};
        for (int k = 0; k < GRADIENTS; ++k) {
            // Offset by half a step so no gradient lies exactly on an axis.
            double a = (k + 0.5) * 6.283185307179586 / GRADIENTS;
            t[k * 2] = float(std::cos(a));
            t[k * 2 + 1] = float(std::sin(a));
        }
        return t;
    }();
    return table;
}

inline uint32_t hash3(uint32_t a, uint32_t b, uint32_t seed) {
    uint32_t h = a * 0x8da6b343u ^ b * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16; h *= 0x7feb352du;
    h ^= h >> 15; h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

inline int wrap(int v, int p) { int m = v % p; return m < 0 ? m + p : m; }

inline float corner(const float* grads, int iv, int jv, float dx, float dy, int period, uint32_t seed) {
    float t = 0.8f - dx * dx - dy * dy;
    if (t <= 0.0f) return 0.0f;
    int jw = wrap(jv, period);
    int k = (jv - jw) / period;
    int iw = wrap(iv + k * (period / 2), period);
    uint32_t g = hash3(uint32_t(iw), uint32_t(jw), seed) & (GRADIENTS - 1);
    t *= t;
    return t * t * (grads[g * 2] * dx + grads[g * 2 + 1] * dy);
}

} // namespace

float periodic_simplex(float x, float y, int period, uint32_t seed) {
    if (period < 2) period = 2;
    if (period & 1) ++period;
    const float* grads = gradient_table().data();
    float lj = y;
    float li = x - 0.5f * y;
    float fi0 = std::floor(li), fj0 = std::floor(lj);
    int i0 = int(fi0), j0 = int(fj0);
    float fi = li - fi0, fj = lj - fj0;
    // Offsets from the cell's origin vertex in real space.
    float dx0 = fi + 0.5f * fj, dy0 = fj;
    float n = 0.0f;
    if (fi + fj < 1.0f) {
        n += corner(grads, i0, j0, dx0, dy0, period, seed);
        n += corner(grads, i0 + 1, j0, dx0 - 1.0f, dy0, period, seed);
        n += corner(grads, i0, j0 + 1, dx0 - 0.5f, dy0 - 1.0f, period, seed);
    } else {
        n += corner(grads, i0 + 1, j0, dx0 - 1.0f, dy0, period, seed);
        n += corner(grads, i0, j0 + 1, dx0 - 0.5f, dy0 - 1.0f, period, seed);
        n += corner(grads, i0 + 1, j0 + 1, dx0 - 1.5f, dy0 - 1.0f, period, seed);
    }
    // Brings the kernel sum to about -1..1.
    return n * 9.5f;
}

Image make_noise_image(const NoiseParams& params) {
    const int size = std::max(1, params.size);
    const int octaves = std::clamp(params.octaves, 1, 12);
    const int lac = std::max(1, int(std::lround(params.lacunarity)));
    int base = int(std::lround(size * double(params.frequency) * 0.5)) * 2;
    if (base < 2) base = 2;

    std::vector<float> values(size_t(size) * size);
    std::vector<int> periods(octaves);
    std::vector<float> amps(octaves), scales(octaves);
    std::vector<uint32_t> seeds(octaves);
    float amp = 1.0f;
    long long period = base;
    for (int o = 0; o < octaves; ++o) {
        periods[o] = int(std::min<long long>(period, 1 << 20));
        scales[o] = float(periods[o]) / float(size);
        amps[o] = amp;
        seeds[o] = params.seed * 747796405u + uint32_t(o) * 2891336453u + 1u;
        amp *= params.gain;
        period *= lac;
    }

    float lo = 1e30f, hi = -1e30f;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            float sum = 0.0f;
            for (int o = 0; o < octaves; ++o)
                sum += amps[o] * periodic_simplex((px + 0.5f) * scales[o], (py + 0.5f) * scales[o], periods[o], seeds[o]);
            values[size_t(py) * size + px] = sum;
            lo = std::min(lo, sum);
            hi = std::max(hi, sum);
        }
    }

    float total = 0.0f;
    for (float a : amps) total += a;
    float off, mul;
    if (params.normalize && hi > lo) { off = lo; mul = 1.0f / (hi - lo); }
    else { off = -total; mul = 0.5f / total; }

    Image img(size, size, Color::black());
    for (size_t i = 0; i < values.size(); ++i) {
        float v = std::clamp((values[i] - off) * mul, 0.0f, 1.0f);
        uint8_t b = uint8_t(v * 255.0f + 0.5f);
        img.pixels[i * 4] = b; img.pixels[i * 4 + 1] = b; img.pixels[i * 4 + 2] = b; img.pixels[i * 4 + 3] = 255;
    }
    return img;
}

const Image& cached_noise_image(const NoiseParams& p) {
    using Key = std::tuple<uint32_t, float, int, int, float, float, bool>;
    static std::map<Key, std::unique_ptr<Image>> cache;
    Key key{p.seed, p.frequency, p.size, p.octaves, p.lacunarity, p.gain, p.normalize};
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, std::make_unique<Image>(make_noise_image(p))).first;
    return *it->second;
}

} // namespace kel
