/*
 * Computes ground height from layered lattice noise and shaping masks, then serves it from a
 * sampled grid. The static functions build on each other: hash feeds noise, noise feeds fractal,
 * and height combines fractal with the course strip and the spur. The constructor stores height at
 * each grid sample, and the height query, normals and mesh read those stored values. Colour and
 * biome are worked out from a height passed in, plus a noise lookup for variation.
 */
#include "game/overworld/world/TerrainField.h"

#include <algorithm>
#include <cmath>

namespace kel::game {

namespace {

glm::dvec3 lerp3(glm::dvec3 a, glm::dvec3 b, double k) { return a + (b - a) * k; }

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

} // namespace

// ---- the height function ------------------------------------------------------------------

double TerrainField::smoothstep_ee(double a, double b, double x) {
    // The two edges must differ, or this divides by zero. Callers that need a falling curve
    // subtract the result from 1.
    const double t = clamp01((x - a) / (b - a));
    return t * t * (3.0 - 2.0 * t);
}

double TerrainField::hash(std::int64_t ix, std::int64_t iz) {
    // Wrap-around multiplication in unsigned arithmetic, then back to signed so the
    // right shift propagates the sign as the 64-bit signed rule asks.
    auto wrap_mul = [](std::int64_t a, std::int64_t b) {
        return std::int64_t(std::uint64_t(a) * std::uint64_t(b));
    };
    std::int64_t h = std::int64_t(std::uint64_t(wrap_mul(ix, 374761393)) + std::uint64_t(wrap_mul(iz, 668265263)));
    h = wrap_mul(h ^ (h >> 13), 1274126177);
    // Masking keeps the low 31 bits, which is never negative even when h is, and dividing by 2^31
    // keeps the result below 1.
    return double(h & 2147483647) / 2147483648.0;
}

double TerrainField::noise(double x, double z) {
    // floor, unlike a plain integer cast, keeps cells continuous across zero: x = -0.25 falls in
    // cell -1 with fraction 0.75.
    const double fx0 = std::floor(x), fz0 = std::floor(z);
    const auto ix = std::int64_t(fx0), iz = std::int64_t(fz0);
    double fx = x - fx0, fz = z - fz0;
    // Easing the fractions flattens the blend at lattice lines, so neighbouring cells meet without
    // a crease.
    fx = fx * fx * (3.0 - 2.0 * fx);
    fz = fz * fz * (3.0 - 2.0 * fz);
    const double a = hash(ix, iz), b = hash(ix + 1, iz);
    const double c = hash(ix, iz + 1), d = hash(ix + 1, iz + 1);
    const double top = a + (b - a) * fx;
    const double bottom = c + (d - c) * fx;
    return top + (bottom - top) * fz;
}

double TerrainField::fractal(double x, double z, double scale, int octaves) {
    double sum = 0.0, norm = 0.0, f = scale, a = 1.0;
    for (int i = 0; i < octaves; ++i) {
        sum += (noise(x * f, z * f) * 2.0 - 1.0) * a;
        norm += a;
        f *= 2.0;
        a *= 0.5;
    }
    // Dividing by the summed amplitudes, 1.9375 for five octaves, keeps the sum within -1 .. 1
    // whatever the octave count; zero octaves give 0.
    return norm > 0.0 ? sum / norm : 0.0;
}

double TerrainField::corridor_distance(double x, double z) {
    // Each axis counts only its excess beyond the strip. At (29, 8) the excesses are 3 and 4, so
    // the distance is 5.
    const double dx = std::max(0.0, std::abs(x) - 26.0);
    const double dz = z > 4.0 ? z - 4.0 : (z < -76.0 ? -76.0 - z : 0.0);
    return std::sqrt(dx * dx + dz * dz);
}

double TerrainField::spur(double x, double z) {
    const double ax = std::abs(x);
    if (ax <= 26.0) return 0.0;  // the strip stays flat: course rocks close the ridge up to here
    // The first factor raises the spur outward from the strip, and the second limits it across z.
    // On its line it is 7 m high at |x| = 31 and the full 14 m from 36; it fades out 7 m to either
    // side of the line.
    return SPUR_HEIGHT * smoothstep_ee(26.0, 36.0, ax) *
           (1.0 - smoothstep_ee(SPUR_HALF_WIDTH, SPUR_HALF_WIDTH + 4.5, std::abs(z - SPUR_Z)));
}

// The order matters: the pad and strip masks scale what has been summed before them, so hills,
// ridges and rim all flatten there. Gullies are cut afterwards and carry their own masks, and the
// spur is added last, untouched by the masks.
double TerrainField::height(double x, double z, double max_height) {
    const double d = std::sqrt(x * x + z * z);
    double h = fractal(x, z, 0.016, 5) * 11.0;                                   // rolling hills
    // The shifted coordinates read another region of the same noise, so ridges do not follow the
    // hills. Only positive values raise the ground.
    const double ridge = fractal(x * 0.55 + 400.0, z * 0.55 - 260.0, 0.01, 4);
    h += std::max(0.0, ridge) * max_height * smoothstep_ee(58.0, 105.0, d);     // ridges toward the edge
    h -= smoothstep_ee(82.0, 104.0, d) * 11.0;                                   // the rim falls away
    h *= smoothstep_ee(10.0, 40.0, d);                                           // flat around the pad
    const double m = smoothstep_ee(0.0, 10.0, corridor_distance(x, z));
    h *= m;                                                                      // flat course strip
    const double g = fractal(x * 1.4 + 77.0, z * 1.4 - 31.0, 0.05, 2);
    // Only noise beyond 0.62 in either direction cuts the ground: |g| = 0.72 digs 1.4 m where both
    // masks are 1.
    h -= std::max(0.0, std::abs(g) - 0.62) * 14.0 * m * smoothstep_ee(3.0, 16.0, d);  // gullies
    return h + spur(x, z);
}

glm::vec4 TerrainField::vertex_color(double x, double z, double h, double normal_y) {
    const double slope = 1.0 - normal_y;
    const double jitter = noise(x * 0.35 + 9.0, z * 0.35 - 4.0);
    glm::dvec3 c;
    if (h < -4.6) {
        c = glm::dvec3(SEAFLOOR);
    } else if (h < 0.6) {
        // The span 5.2 is the distance from -4.6 to 0.6, so the blend runs from pure SEAFLOOR to
        // pure SAND; h = -2 gives an even mix.
        c = lerp3(glm::dvec3(SEAFLOOR), glm::dvec3(SAND), clamp01((h + 4.6) / 5.2));
    } else {
        const glm::dvec3 moss = lerp3(glm::dvec3(MOSS_A), glm::dvec3(MOSS_B), jitter);
        // Steepness and altitude add up, so either alone can turn moss to bare rock; the clamp
        // stops the two together from overshooting ROCK.
        const double rock = clamp01(smoothstep_ee(0.18, 0.45, slope) + smoothstep_ee(9.0, 16.0, h));
        c = lerp3(moss, glm::dvec3(ROCK), rock);
    }
    c = lerp3(c, c * glm::dvec3(0.55, 0.55, 0.62), clamp01(slope - 0.45) * 0.5);  // steep faces darken
    // Brightness varies from 0.92 to 1.08. The same factor goes out as alpha, which is therefore
    // not an opacity and may exceed 1.
    const double k = 0.92 + jitter * 0.16;
    return glm::vec4(glm::dvec4(c * k, k));
}

Biome TerrainField::biome_for(double x, double z, double h) {
    // This test must come before the one for 0.6, which would otherwise claim the deepest ground
    // too.
    if (h < -4.6) return Biome::CANYON;
    if (h > 14.0) return Biome::VOLCANIC;
    if (h < 0.6) return Biome::FROZEN;
    return noise(x * 0.05, z * 0.05) > 0.5 ? Biome::JUNGLE : Biome::PLAINS;
}

// ---- the grid -------------------------------------------------------------------------------

TerrainField::TerrainField(double world_size, double max_height)
    : _size(world_size), _max_height(max_height), _samples(std::max(2, int(world_size) + 1)),
      _step(world_size / double(_samples - 1)) {
    // A size of 200 gives 201 samples 1 m apart, while 10.5 gives 11 samples 1.05 m apart. The
    // minimum of two samples guarantees one cell, so _step never divides by zero.
    _heights.resize(size_t(_samples) * size_t(_samples));
    _min = _max = 0.0f;
    bool first = true;
    for (int iz = 0; iz < _samples; ++iz)
        for (int ix = 0; ix < _samples; ++ix) {
            const glm::vec2 p = sample_position(ix, iz);
            const float h = float(height(p.x, p.y, _max_height));
            _heights[size_t(iz) * size_t(_samples) + size_t(ix)] = h;
            if (first || h < _min) _min = h;
            if (first || h > _max) _max = h;
            first = false;
        }
}

float TerrainField::sample(int ix, int iz) const {
    // Clamping lets sample_normal ask for neighbours past the border without reading outside the
    // array.
    ix = std::clamp(ix, 0, _samples - 1);
    iz = std::clamp(iz, 0, _samples - 1);
    return _heights[size_t(iz) * size_t(_samples) + size_t(ix)];
}

glm::vec2 TerrainField::sample_position(int ix, int iz) const {
    const double n = double(_samples - 1);
    return {float((double(ix) / n - 0.5) * _size), float((double(iz) / n - 0.5) * _size)};
}

glm::vec3 TerrainField::sample_normal(int ix, int iz) const {
    // Height differences across two steps are set against a y of two steps. Ground rising 1 m per
    // metre along x, at a 1 m step, gives (-2, 2, 0) before scaling to unit length.
    const glm::vec3 n(sample(ix - 1, iz) - sample(ix + 1, iz), float(2.0 * _step), sample(ix, iz - 1) - sample(ix, iz + 1));
    return n / std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
}

// ---- queries ----------------------------------------------------------------------------------

double TerrainField::get_height_at(double world_x, double world_z) const {
    const int last = _samples - 1;
    const double half = _size * 0.5;
    const double fx = std::clamp((world_x + half) / _step, 0.0, double(last));
    const double fz = std::clamp((world_z + half) / _step, 0.0, double(last));
    // Stopping at last - 1 keeps a right-hand neighbour available. On the far edge of a 201-sample
    // grid fx is 200, so ix is 199 and tx is 1, which yields the edge sample itself.
    const int ix = std::min(int(fx), last - 1), iz = std::min(int(fz), last - 1);
    const double tx = fx - ix, tz = fz - iz;
    const double h00 = sample(ix, iz), h10 = sample(ix + 1, iz);
    const double h01 = sample(ix, iz + 1), h11 = sample(ix + 1, iz + 1);
    const double near = h00 + (h10 - h00) * tx;
    const double far = h01 + (h11 - h01) * tx;
    return near + (far - near) * tz;
}

Biome TerrainField::get_biome_at(double world_x, double world_z) const {
    // Uses the interpolated grid height, so the biome agrees with get_height_at rather than with
    // the exact function.
    return biome_for(world_x, world_z, get_height_at(world_x, world_z));
}

// ---- drawing data -------------------------------------------------------------------------------

TerrainMeshData TerrainField::mesh_data() const {
    TerrainMeshData m;
    const size_t n = size_t(_samples) * size_t(_samples);
    const double cells_d = double(cells());
    m.positions.reserve(n);
    m.normals.reserve(n);
    m.uvs.reserve(n);
    m.colors.reserve(n);
    for (int iz = 0; iz < _samples; ++iz)
        for (int ix = 0; ix < _samples; ++ix) {
            const glm::vec2 p = sample_position(ix, iz);
            const float h = sample(ix, iz);
            const glm::vec3 nrm = sample_normal(ix, iz);
            m.positions.emplace_back(p.x, h, p.y);
            m.normals.push_back(nrm);
            m.uvs.emplace_back(float(ix / cells_d), float(iz / cells_d));
            m.colors.push_back(vertex_color(p.x, p.y, h, nrm.y));
        }
    const auto row = std::uint32_t(_samples);
    m.indices.reserve(size_t(cells()) * size_t(cells()) * 6);
    for (int iz = 0; iz < cells(); ++iz)
        for (int ix = 0; ix < cells(); ++ix) {
            const std::uint32_t i0 = std::uint32_t(iz) * row + std::uint32_t(ix);
            const std::uint32_t i1 = i0 + 1, i2 = i0 + row, i3 = i2 + 1;
            // Taking i2 before i1 makes the triangles face +Y. With 201 samples per side the first
            // cell gives (0, 201, 1) and (1, 201, 202).
            m.indices.insert(m.indices.end(), {i0, i2, i1, i1, i2, i3});
        }
    return m;
}

} // namespace kel::game
