#include "engine/gfx/Noise.h"

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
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

namespace {

// One octave over a whole image: the gradient of every lattice vertex of the period is looked
// up once, so the per-pixel work is three table reads and the kernel.
struct Octave {
    int period = 2;
    float scale = 1.0f; // lattice units per pixel
    float amp = 1.0f;
    std::vector<float> grad; // (x, y) per vertex, row-major by wrapped (j, i)
};

void build_octave(Octave& o, uint32_t seed) {
    const int p = o.period;
    const float* table = gradient_table().data();
    o.grad.resize(size_t(p) * p * 2);
    for (int j = 0; j < p; ++j)
        for (int i = 0; i < p; ++i) {
            uint32_t g = hash3(uint32_t(i), uint32_t(j), seed) & (GRADIENTS - 1);
            o.grad[(size_t(j) * p + i) * 2] = table[g * 2];
            o.grad[(size_t(j) * p + i) * 2 + 1] = table[g * 2 + 1];
        }
}

inline float kernel2(float gx, float gy, float dx, float dy) {
    float t = 0.8f - dx * dx - dy * dy;
    t = t > 0.0f ? t : 0.0f;
    t *= t;
    return t * t * (gx * dx + gy * dy);
}

typedef float f4 __attribute__((vector_size(16)));

inline f4 kernel4(float gx, float gy, f4 dx, f4 dy) {
    f4 t = 0.8f - dx * dx - dy * dy;
    t = t > 0.0f ? t : f4{0.0f, 0.0f, 0.0f, 0.0f};
    t *= t;
    return t * t * (gx * dx + gy * dy);
}

// Same value as periodic_simplex for 0 <= x, y < period, without any modulo.
void add_octave_row(const Octave& o, int py, int size, float* out) {
    const int p = o.period;
    const float y = (float(py) + 0.5f) * o.scale;
    const int j0 = std::min(int(y), p - 1);
    const float fj = y - float(j0);
    // The row above wraps to row 0 with the lattice shifted by half a period.
    const bool top_wraps = j0 + 1 == p;
    const float* row0 = o.grad.data() + size_t(j0) * p * 2;
    const float* row1 = o.grad.data() + size_t(top_wraps ? 0 : j0 + 1) * p * 2;
    const int shift1 = top_wraps ? p / 2 : 0;
    auto wrap = [p](int v) { return v < 0 ? v + p : (v >= p ? v - p : v); };
    auto lattice_x = [&](int px) { return (float(px) + 0.5f) * o.scale - 0.5f * y; };
    // Walk the row one lattice cell at a time: inside a cell the four gradients are fixed, so
    // the inner loop is plain arithmetic the compiler can vectorise.
    int px = 0;
    while (px < size) {
        const float li0 = lattice_x(px);
        int i0 = int(li0);
        if (float(i0) > li0) --i0;
        int end = int(std::ceil((float(i0) + 1.0f + 0.5f * y) / o.scale - 0.5f));
        end = std::clamp(end, px + 1, size);
        while (end > px + 1 && lattice_x(end - 1) >= float(i0 + 1)) --end;
        const float* g00 = row0 + wrap(i0) * 2;
        const float* g10 = row0 + wrap(i0 + 1) * 2;
        const float* g01 = row1 + wrap(i0 + shift1) * 2;
        const float* g11 = row1 + wrap(i0 + 1 + shift1) * 2;
        const float a0 = g00[0], a1 = g00[1], b0 = g10[0], b1 = g10[1];
        const float c0 = g01[0], c1 = g01[1], d0 = g11[0], d1 = g11[1];
        const float fi_base = float(i0);
        const float half_y = 0.5f * y;
        int q = px;
        // Four pixels at a time (portable vector extension); lanes do exactly the scalar ops.
        for (; q + 4 <= end; q += 4) {
            const f4 qf = {float(q), float(q + 1), float(q + 2), float(q + 3)};
            const f4 fi = ((qf + 0.5f) * o.scale - half_y) - fi_base;
            const f4 dx0 = fi + 0.5f * fj;
            const f4 dy0 = f4{fj, fj, fj, fj};
            const f4 k00 = kernel4(a0, a1, dx0, dy0);
            const f4 k10 = kernel4(b0, b1, dx0 - 1.0f, dy0);
            const f4 k01 = kernel4(c0, c1, dx0 - 0.5f, dy0 - 1.0f);
            const f4 k11 = kernel4(d0, d1, dx0 - 1.5f, dy0 - 1.0f);
            const f4 lower_sum = (k00 + k10) + k01;
            const f4 upper_sum = (k10 + k01) + k11;
            const f4 n = fi + fj >= 1.0f ? upper_sum : lower_sum;
            f4 acc;
            std::memcpy(&acc, out + q, sizeof acc);
            acc += o.amp * (n * 9.5f);
            std::memcpy(out + q, &acc, sizeof acc);
        }
        for (; q < end; ++q) {
            const float fi = lattice_x(q) - fi_base;
            const float dx0 = fi + 0.5f * fj, dy0 = fj;
            // Both triangles share the corners (1, 0) and (0, 1); the third is (0, 0) below
            // the diagonal and (1, 1) above it; sums run in periodic_simplex's order.
            const float k00 = kernel2(a0, a1, dx0, dy0);
            const float k10 = kernel2(b0, b1, dx0 - 1.0f, dy0);
            const float k01 = kernel2(c0, c1, dx0 - 0.5f, dy0 - 1.0f);
            const float k11 = kernel2(d0, d1, dx0 - 1.5f, dy0 - 1.0f);
            const float n = fi + fj >= 1.0f ? (k10 + k01) + k11 : (k00 + k10) + k01;
            out[q] += o.amp * (n * 9.5f);
        }
        px = end;
    }
}

} // namespace

Image make_noise_image(const NoiseParams& params) {
    const int size = std::max(1, params.size);
    const int octave_count = std::clamp(params.octaves, 1, 12);
    const int lac = std::max(1, int(std::lround(params.lacunarity)));
    int base = int(std::lround(size * double(params.frequency) * 0.5)) * 2;
    if (base < 2) base = 2;

    std::vector<Octave> octaves(static_cast<size_t>(octave_count));
    float amp = 1.0f, total = 0.0f;
    long long period = base;
    for (int o = 0; o < octave_count; ++o) {
        Octave& oc = octaves[size_t(o)];
        // Past a few thousand cells an octave is finer than the pixels; stop growing it.
        oc.period = int(std::min<long long>(period, 1024));
        oc.scale = float(oc.period) / float(size);
        oc.amp = amp;
        build_octave(oc, octave_seed(params.seed, o));
        total += amp;
        amp *= params.gain;
        period *= lac;
    }

    std::vector<float> values(size_t(size) * size, 0.0f);
    for (int py = 0; py < size; ++py)
        for (const Octave& oc : octaves) add_octave_row(oc, py, size, values.data() + size_t(py) * size);

    float lo = 1e30f, hi = -1e30f;
    for (float v : values) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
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

uint32_t octave_seed(uint32_t seed, int octave) { return seed * 747796405u + uint32_t(octave) * 2891336453u + 1u; }

namespace {

using NoiseKey = std::tuple<uint32_t, float, int, int, float, float, bool>;

struct NoiseCache {
    std::map<NoiseKey, std::unique_ptr<Image>> images;
    std::mutex lock; // the game makes its backdrop's images on a worker at start-up
};

NoiseCache& noise_cache() {
    static NoiseCache cache;
    return cache;
}

} // namespace

const Image& cached_noise_image(const NoiseParams& p) {
    NoiseCache& c = noise_cache();
    const std::lock_guard<std::mutex> hold(c.lock);
    NoiseKey key{p.seed, p.frequency, p.size, p.octaves, p.lacunarity, p.gain, p.normalize};
    auto it = c.images.find(key);
    if (it == c.images.end()) it = c.images.emplace(key, std::make_unique<Image>(make_noise_image(p))).first;
    return *it->second;
}

void release_noise_cache() {
    NoiseCache& c = noise_cache();
    const std::lock_guard<std::mutex> hold(c.lock);
    c.images.clear();
}

} // namespace kel
