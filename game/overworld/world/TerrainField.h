// TerrainField: the overworld's ground as pure data. A fixed height function (value-noise
// hills, a ring of ridges toward the edge, a drop-off beyond, a flat pad disc and a flat
// course strip, a few gullies) sampled once on a square grid, with the height and biome
// queries and the coloured mesh data drawn from it. No randomness: every run is the same.
#pragma once

// Frame: metres, +Y up, the square centred on the origin; the course runs from the launch
// pad at the origin toward −Z. Sample (ix, iz) lies at x = (ix / cells − 0.5) × size and
// z = (iz / cells − 0.5) × size, stored row by row (index = iz × samples + ix).
//
// The height function is evaluated in double precision and stored as 32-bit reals. The
// lattice hash works on 64-bit signed integers with two's-complement wrap-around (done in
// unsigned arithmetic, where wrapping is defined), so negative lattice points hash the
// same on every compiler.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

namespace kel::game {

/// Ground kinds the biome query reports, in this order. FAULT is never returned.
enum class Biome { VOLCANIC, FROZEN, JUNGLE, CANYON, PLAINS, FAULT };

/// The ground's mesh: one vertex per sample (index = iz × samples + ix) and two triangles
/// per cell, cell by cell, row by row. The renderer cuts it into chunks it can cull.
struct TerrainMeshData {
    std::vector<glm::vec3> positions;   ///< metres, in the field's frame
    std::vector<glm::vec3> normals;     ///< unit
    std::vector<glm::vec2> uvs;         ///< (ix / cells, iz / cells)
    std::vector<glm::vec4> colors;      ///< RGBA; alpha carries the brightness jitter
    std::vector<std::uint32_t> indices; ///< (i0, i2, i1), (i1, i2, i3) per cell: counter-clockwise from above
};

class TerrainField {
public:
    // ---- tunables and palette ---------------------------------------------------------
    static constexpr double WORLD_SIZE = 200.0;  ///< side of the square, metres
    static constexpr double MAX_HEIGHT = 30.0;   ///< height of the ridge ring, metres
    /// The course's ridge runs on as a rock spur from beyond the course strip to the world's
    /// edge, so the way to the core field leads over the ridge, not round its ends: its line
    /// (z), its height over the ground and its half-width at full height, metres.
    static constexpr double SPUR_Z = -26.0;
    static constexpr double SPUR_HEIGHT = 14.0;
    static constexpr double SPUR_HALF_WIDTH = 2.5;

    static constexpr glm::vec3 SEAFLOOR{0.07f, 0.11f, 0.15f};
    static constexpr glm::vec3 SAND{0.58f, 0.51f, 0.36f};
    static constexpr glm::vec3 MOSS_A{0.09f, 0.24f, 0.16f};
    static constexpr glm::vec3 MOSS_B{0.15f, 0.33f, 0.2f};
    static constexpr glm::vec3 ROCK{0.27f, 0.25f, 0.24f};

    /// Samples the whole grid (the height function at every sample).
    explicit TerrainField(double world_size = WORLD_SIZE, double max_height = MAX_HEIGHT);

    // ---- the height function and its parts (no instance needed) -----------------------
    /// t = clamp((x − a) / (b − a), 0, 1); t² (3 − 2t).
    static double smoothstep_ee(double a, double b, double x);
    /// Lattice hash in [0, 1).
    static double hash(std::int64_t ix, std::int64_t iz);
    /// Value noise in [0, 1]: the four corner hashes blended with eased fractions.
    static double noise(double x, double z);
    /// Fractal sum of noise octaves in −1 .. 1 (frequency doubles, amplitude halves).
    static double fractal(double x, double z, double scale, int octaves);
    /// Distance from the course strip |x| ≤ 26, −76 ≤ z ≤ 4 (0 inside it), metres.
    static double corridor_distance(double x, double z);
    /// How much the ridge's spur raises the ground at (x, z), metres (0 on the course strip).
    static double spur(double x, double z);
    /// The exact ground height at (x, z) for a given ridge height, metres.
    static double height(double x, double z, double max_height = MAX_HEIGHT);
    /// Vertex colour of ground at height h whose normal has the given y component.
    static glm::vec4 vertex_color(double x, double z, double h, double normal_y);
    /// The biome rule for ground of height h at (x, z).
    static Biome biome_for(double x, double z, double h);

    // ---- the grid -----------------------------------------------------------------------
    double world_size() const { return _size; }
    double max_height() const { return _max_height; }
    int samples() const { return _samples; }   ///< per side
    int cells() const { return _samples - 1; } ///< per side
    double step() const { return _step; }      ///< metres between samples
    /// Row-major heights, index = iz × samples + ix.
    const std::vector<float>& heights() const { return _heights; }
    float sample(int ix, int iz) const;        ///< clamped to the grid
    glm::vec2 sample_position(int ix, int iz) const;  ///< (x, z) of a sample
    /// The sample's normal from its neighbours' heights (edges clamped).
    glm::vec3 sample_normal(int ix, int iz) const;
    float min_height() const { return _min; }
    float max_sampled_height() const { return _max; }

    // ---- queries (constant time) ----------------------------------------------------------
    /// Bilinear height from the grid; points outside the square take the edge heights.
    double get_height_at(double world_x, double world_z) const;
    /// CANYON below −4.6, VOLCANIC above 14, FROZEN below 0.6, else JUNGLE or PLAINS by a
    /// coarse noise.
    Biome get_biome_at(double world_x, double world_z) const;

    // ---- drawing data ---------------------------------------------------------------------
    /// The coloured mesh of the whole grid. With i0 = iz × samples + ix, i1 = i0 + 1,
    /// i2 = i0 + samples, i3 = i2 + 1 each cell is the triangles (i0, i1, i2) and
    /// (i1, i3, i2), listed counter-clockwise as seen from above.
    TerrainMeshData mesh_data() const;

private:
    double _size;
    double _max_height;
    int _samples;
    double _step;
    std::vector<float> _heights;
    float _min = 0.0f, _max = 0.0f;
};

} // namespace kel::game
