// The ground's height function, grid, queries and mesh data against known values.
#include "game/overworld/world/TerrainField.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <random>

using kel::game::Biome;
using kel::game::TerrainMeshData;
using kel::game::TerrainField;

namespace {

const TerrainField& field() {
    static const TerrainField f;
    return f;
}

} // namespace

TEST(TerrainField, HashNeedsSignedWrapAround) {
    EXPECT_EQ(TerrainField::hash(0, 0), 0.0);
    EXPECT_NEAR(TerrainField::hash(1, 0), 0.0162644, 1e-7);
    EXPECT_NEAR(TerrainField::hash(0, 1), 0.5365410, 1e-7);
    EXPECT_NEAR(TerrainField::hash(-1, -1), 0.8822194, 1e-7);
    // Far lattice points overflow the first product too; the result stays in [0, 1).
    for (std::int64_t v : {std::int64_t(1) << 40, -(std::int64_t(1) << 40), std::int64_t(INT32_MAX)}) {
        const double h = TerrainField::hash(v, -v);
        EXPECT_GE(h, 0.0);
        EXPECT_LT(h, 1.0);
    }
}

TEST(TerrainField, NoiseMeetsTheLatticeAndBlendsBetween) {
    // On a lattice point value noise is that point's hash; halfway the eased weights are 0.5.
    EXPECT_DOUBLE_EQ(TerrainField::noise(1.0, 0.0), TerrainField::hash(1, 0));
    EXPECT_DOUBLE_EQ(TerrainField::noise(-1.0, -1.0), TerrainField::hash(-1, -1));
    const double mid = (TerrainField::hash(0, 0) + TerrainField::hash(1, 0) + TerrainField::hash(0, 1) +
                        TerrainField::hash(1, 1)) / 4.0;
    EXPECT_NEAR(TerrainField::noise(0.5, 0.5), mid, 1e-12);
    for (double x = -3.0; x < 3.0; x += 0.37)
        for (double z = -3.0; z < 3.0; z += 0.41) {
            const double f = TerrainField::fractal(x * 17.0, z * 13.0, 0.016, 5);
            EXPECT_GE(f, -1.0);
            EXPECT_LE(f, 1.0);
        }
}

TEST(TerrainField, HeightsAtKnownPoints) {
    EXPECT_EQ(TerrainField::height(0.0, 0.0), 0.0);
    EXPECT_NEAR(TerrainField::height(50.0, 0.0), -7.1606, 1e-4);
    EXPECT_NEAR(TerrainField::height(-60.0, 20.0), 2.4346, 1e-4);
    EXPECT_NEAR(TerrainField::height(80.0, -80.0), -10.2198, 1e-4);
    EXPECT_NEAR(field().min_height(), -18.31, 0.01);
    EXPECT_NEAR(field().max_sampled_height(), 20.25, 0.01);  // on the ridge's spur
}

TEST(TerrainField, CourseStripAndPadAreExactlyFlat) {
    // The strip, its edges included, and the disc around the pad.
    for (double x = -26.0; x <= 26.0; x += 0.5)
        for (double z = -76.0; z <= 4.0; z += 0.5) ASSERT_EQ(TerrainField::height(x, z), 0.0) << x << ", " << z;
    for (double a = 0.0; a < 6.28; a += 0.1)
        for (double r = 0.0; r <= 9.999; r += 0.4999)  // d = 10 itself may round a hair above
            ASSERT_EQ(TerrainField::height(r * std::cos(a), r * std::sin(a)), 0.0) << r << " at " << a;
    // Beside the strip the ground rises again somewhere within the 10 m shoulder and beyond.
    bool off_strip_relief = false;
    for (double z = -70.0; z <= 0.0; z += 1.0) off_strip_relief |= TerrainField::height(40.0, z) != 0.0;
    EXPECT_TRUE(off_strip_relief);
    EXPECT_EQ(TerrainField::corridor_distance(30.0, 0.0), 4.0);
    // The ridge's spur starts beyond the strip and stands its full height from x = ±36 out.
    EXPECT_EQ(TerrainField::spur(26.0, TerrainField::SPUR_Z), 0.0);
    EXPECT_EQ(TerrainField::spur(-60.0, TerrainField::SPUR_Z + 2.0), TerrainField::SPUR_HEIGHT);
    EXPECT_EQ(TerrainField::spur(60.0, TerrainField::SPUR_Z - 8.0), 0.0);
    EXPECT_EQ(TerrainField::corridor_distance(-29.0, -80.0), 5.0);
}

TEST(TerrainField, GridQueries) {
    const TerrainField& f = field();
    ASSERT_EQ(f.samples(), 201);
    ASSERT_EQ(f.step(), 1.0);
    EXPECT_EQ(f.sample_position(0, 0), glm::vec2(-100.0f, -100.0f));
    EXPECT_EQ(f.sample_position(200, 100), glm::vec2(100.0f, 0.0f));
    // At a sample the query returns the stored height, also on the far edges.
    for (auto [ix, iz] : {std::pair{0, 0}, {150, 100}, {200, 37}, {13, 200}, {200, 200}, {77, 123}}) {
        const glm::vec2 p = f.sample_position(ix, iz);
        EXPECT_EQ(f.get_height_at(p.x, p.y), double(f.sample(ix, iz))) << ix << ", " << iz;
    }
    // Outside the square the edge heights hold.
    EXPECT_EQ(f.get_height_at(500.0, 500.0), double(f.sample(200, 200)));
    EXPECT_EQ(f.get_height_at(-500.0, 30.0), double(f.sample(0, 130)));
    // Between samples the query is the bilinear blend of the four around it.
    const double x = 61.25, z = -47.75;
    const double h00 = f.sample(161, 52), h10 = f.sample(162, 52), h01 = f.sample(161, 53), h11 = f.sample(162, 53);
    const double want = (h00 * 0.75 + h10 * 0.25) * 0.75 + (h01 * 0.75 + h11 * 0.25) * 0.25;
    EXPECT_NEAR(f.get_height_at(x, z), want, 1e-6);
}

TEST(TerrainField, BiomesFollowHeight) {
    EXPECT_EQ(TerrainField::biome_for(3.0, 4.0, 20.0), Biome::VOLCANIC);
    EXPECT_EQ(TerrainField::biome_for(3.0, 4.0, -5.0), Biome::CANYON);
    EXPECT_EQ(TerrainField::biome_for(3.0, 4.0, 0.0), Biome::FROZEN);
    // Mid heights split by the coarse noise; both answers occur over the field.
    int jungle = 0, plains = 0;
    for (double x = -100.0; x <= 100.0; x += 7.0)
        for (double z = -100.0; z <= 100.0; z += 7.0) {
            const Biome b = TerrainField::biome_for(x, z, 5.0);
            const bool want_jungle = TerrainField::noise(x * 0.05, z * 0.05) > 0.5;
            EXPECT_EQ(b, want_jungle ? Biome::JUNGLE : Biome::PLAINS);
            (b == Biome::JUNGLE ? jungle : plains)++;
        }
    EXPECT_GT(jungle, 0);
    EXPECT_GT(plains, 0);
    EXPECT_EQ(field().get_biome_at(0.0, -30.0), Biome::FROZEN) << "the flat course is at height 0";
    EXPECT_EQ(field().get_biome_at(50.0, 0.0), Biome::CANYON);
}

TEST(TerrainField, VertexColoursByHeightAndSlope) {
    const double x = 12.0, z = -7.0;
    const double k = 0.92 + TerrainField::noise(x * 0.35 + 9.0, z * 0.35 - 4.0) * 0.16;
    auto expect_rgb = [&](glm::vec4 got, glm::vec3 want) {
        EXPECT_NEAR(got.r, want.r * k, 1e-5);
        EXPECT_NEAR(got.g, want.g * k, 1e-5);
        EXPECT_NEAR(got.b, want.b * k, 1e-5);
        EXPECT_NEAR(got.a, k, 1e-6) << "alpha carries the jitter too";
    };
    expect_rgb(TerrainField::vertex_color(x, z, -8.0, 1.0), TerrainField::SEAFLOOR);
    expect_rgb(TerrainField::vertex_color(x, z, 0.59, 1.0),
               TerrainField::SEAFLOOR + (TerrainField::SAND - TerrainField::SEAFLOOR) * float(5.19 / 5.2));
    // High ground is all rock; a steep face darkens it further.
    expect_rgb(TerrainField::vertex_color(x, z, 20.0, 1.0), TerrainField::ROCK);
    const float steep = 0.25f;  // slope 0.75: the darkening weight is 0.3 × 0.5
    expect_rgb(TerrainField::vertex_color(x, z, 20.0, steep),
               TerrainField::ROCK + (TerrainField::ROCK * glm::vec3(0.55f, 0.55f, 0.62f) - TerrainField::ROCK) * 0.15f);
    // Flat low ground is moss, between the two moss tones.
    const glm::vec4 moss = TerrainField::vertex_color(x, z, 2.0, 1.0);
    EXPECT_GE(moss.g / float(k), TerrainField::MOSS_A.g - 1e-6f);
    EXPECT_LE(moss.g / float(k), TerrainField::MOSS_B.g + 1e-6f);
}

TEST(TerrainField, MeshIsTheGridFacingUp) {
    const TerrainField& f = field();
    const TerrainMeshData m = f.mesh_data();
    ASSERT_EQ(m.positions.size(), 201u * 201u);
    ASSERT_EQ(m.indices.size(), 200u * 200u * 6u);
    for (int iz = 0; iz <= 200; iz += 7)
        for (int ix = 0; ix <= 200; ix += 5) {
            const size_t i = size_t(iz) * 201 + size_t(ix);
            const glm::vec2 p = f.sample_position(ix, iz);
            ASSERT_EQ(m.positions[i], glm::vec3(p.x, f.sample(ix, iz), p.y));
            ASSERT_EQ(m.normals[i], f.sample_normal(ix, iz));
            ASSERT_EQ(m.uvs[i], glm::vec2(float(ix / 200.0), float(iz / 200.0)));
            ASSERT_EQ(m.colors[i], TerrainField::vertex_color(p.x, p.y, f.sample(ix, iz), m.normals[i].y));
        }
    // Normals at the edge use the edge sample for the missing neighbour.
    const glm::vec3 corner(f.sample(0, 0) - f.sample(1, 0), 2.0f, f.sample(0, 0) - f.sample(0, 1));
    EXPECT_NEAR(glm::length(f.sample_normal(0, 0) - corner / glm::length(corner)), 0.0f, 1e-6f);
    // Every triangle faces up, and each cell is split along its (ix + 1, iz) - (ix, iz + 1) diagonal.
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        const glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
        const glm::vec3 e1 = b - a, e2 = c - a;
        ASSERT_GT(e1.z * e2.x - e1.x * e2.z, 0.0f) << "triangle " << t / 3;
    }
    EXPECT_EQ(std::vector<std::uint32_t>(m.indices.begin(), m.indices.begin() + 6),
              (std::vector<std::uint32_t>{0, 201, 1, 1, 201, 202}));
}
