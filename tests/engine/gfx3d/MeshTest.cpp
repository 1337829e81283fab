// Meshes built in code: the counts each shape promises, closed surfaces, triangles wound to
// face outward with normals that agree, the arrays check, and the terrain grid split into
// chunks with coarser levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>

#include "engine/gfx3d/Mesh.h"
#include "engine/gfx3d/Primitives.h"

using namespace kel;

namespace {

using Key = std::tuple<long, long, long>;
Key key(glm::vec3 p) { return {std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)}; }

// Every edge (between welded positions) is used by exactly two triangles, once each way.
bool closed(const Mesh& m, std::string* why) {
    const auto& a = m.arrays();
    std::map<std::pair<Key, Key>, int> edges;
    for (size_t t = 0; t < m.full_index_count(); t += 3) {
        Key k[3] = {key(a.positions[a.indices[t]]), key(a.positions[a.indices[t + 1]]), key(a.positions[a.indices[t + 2]])};
        for (int e = 0; e < 3; ++e) ++edges[{k[e], k[(e + 1) % 3]}];
    }
    for (auto& [e, n] : edges) {
        auto back = edges.find({e.second, e.first});
        if (n != 1 || back == edges.end() || back->second != 1) {
            if (why) *why = "an edge is used " + std::to_string(n) + " times one way and " +
                            std::to_string(back == edges.end() ? 0 : back->second) + " the other";
            return false;
        }
    }
    return true;
}

// Each triangle's winding normal points away from `inside(centroid)` and agrees with its
// vertex normals. Zero-area triangles are a fault too.
void expect_outward(const Mesh& m, const std::function<glm::vec3(glm::vec3)>& inside) {
    const auto& a = m.arrays();
    int bad_wind = 0, bad_normal = 0, degenerate = 0;
    for (size_t t = 0; t < m.full_index_count(); t += 3) {
        glm::vec3 p0 = a.positions[a.indices[t]], p1 = a.positions[a.indices[t + 1]], p2 = a.positions[a.indices[t + 2]];
        glm::vec3 n = glm::cross(p1 - p0, p2 - p0);
        if (glm::length(n) < 1e-9f) { ++degenerate; continue; }
        glm::vec3 c = (p0 + p1 + p2) / 3.0f;
        if (glm::dot(n, c - inside(c)) <= 0.0f) ++bad_wind;
        for (int k = 0; k < 3; ++k)
            if (glm::dot(glm::normalize(n), a.normals[a.indices[t + size_t(k)]]) <= 0.0f) ++bad_normal;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(glm::length(a.normals[a.indices[t + size_t(k)]]), 1.0f, 1e-4f);
    }
    EXPECT_EQ(bad_wind, 0) << "triangles wound inward";
    EXPECT_EQ(bad_normal, 0) << "vertex normals against their triangle";
    EXPECT_EQ(degenerate, 0) << "zero-area triangles";
}

glm::vec3 origin(glm::vec3) { return glm::vec3(0.0f); }

} // namespace

TEST(Primitives, ClosedShapesFaceOutwardWithTheCountsTheyPromise) {
    struct Case {
        const char* name;
        MeshRef mesh;
        size_t vertices, triangles;
        glm::vec3 size; // bounds
    };
    const Case cases[] = {
        {"box", Primitives::box({2, 1, 0.5f}), 24, 12, {2, 1, 0.5f}},
        // Side: 2 rings of sides + 1 (seam); caps: centre + sides each.
        {"cylinder 12 sides tapered", Primitives::cylinder(2.2f, 4.5f, 14.0f, 12), 26 + 13 + 13, 24 + 12 + 12, {9, 14, 9}},
        {"cone", Primitives::cylinder(0.0f, 0.62f, 1.0f, 6), 14 + 7, 6 + 6, {1.24f, 1, 1.24f}},
        {"hex prism, faceted", Primitives::cylinder(0.2f, 0.3f, 2.4f, 6, true, false), 72, 24, {0.6f, 2.4f, 0.6f}},
        // rings + 2 rows of segments + 1; the pole rows give one triangle per segment.
        {"sphere", Primitives::sphere(1.0f, 2.0f, 16, 8), 10 * 17, 16 * 2 * 9 - 32, {2, 2, 2}},
        {"flattened sphere", Primitives::sphere(0.28f, 0.34f, 7, 4), 6 * 8, 7 * 2 * 5 - 14, {0.56f, 0.34f, 0.56f}},
        {"gem", Primitives::sphere(0.45f, 0.9f, 4, 2, false), 16 * 3, 16, {0.9f, 0.9f, 0.9f}},
        {"capsule", Primitives::capsule(0.09f, 0.5f, 6, 4), 12 * 7, 6 * 2 * 11 - 12, {0.18f, 0.5f, 0.18f}},
        {"torus ring", Primitives::torus(5.4f, 5.8f, 48, 8), 49 * 9, 48 * 8 * 2, {11.6f, 0.4f, 11.6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.mesh);
        EXPECT_EQ(c.mesh->vertex_count(), c.vertices);
        EXPECT_EQ(c.mesh->triangle_count(), c.triangles);
        // Within the nominal size; a ring or segment count that misses the widest latitude or
        // angle comes out a little smaller.
        glm::vec3 size = c.mesh->bounds().size();
        for (int k = 0; k < 3; ++k) {
            EXPECT_LE(size[k], c.size[k] + 1e-3f) << "axis " << k;
            EXPECT_GE(size[k], c.size[k] * 0.85f) << "axis " << k;
        }
        std::string why;
        EXPECT_TRUE(closed(*c.mesh, &why)) << why;
        if (std::string(c.name) == "torus ring") {
            // Outward from the tube's centre circle.
            expect_outward(*c.mesh, [](glm::vec3 p) {
                glm::vec3 flat{p.x, 0, p.z};
                return glm::length(flat) > 0 ? glm::normalize(flat) * 5.6f : glm::vec3(0);
            });
        } else if (std::string(c.name) == "capsule") {
            // Outward from the nearest point of the axis segment.
            expect_outward(*c.mesh, [](glm::vec3 p) { return glm::vec3(0, std::clamp(p.y, -0.16f, 0.16f), 0); });
        } else {
            expect_outward(*c.mesh, origin);
        }
    }
}

TEST(Primitives, TwelveSidedTaperedCylinderHasTwelveFacesAround) {
    MeshRef m = Primitives::cylinder(2.2f, 4.5f, 14.0f, 12, false, false);
    // Faceted: every side quad has its own normal; count the distinct horizontal directions.
    std::set<long> angles;
    const auto& a = m->arrays();
    for (const glm::vec3& n : a.normals) {
        EXPECT_GT(n.y, 0.0f) << "a tapered side leans inward, so its normal rises";
        angles.insert(std::lround(std::atan2(n.z, n.x) * 1000.0));
    }
    EXPECT_EQ(angles.size(), 12u);
    // A flat face's slope: (4.5 - 2.2) / 14 at the corners, times cos(15°) across the face.
    EXPECT_NEAR(a.normals[0].y / glm::length(glm::vec2(a.normals[0].x, a.normals[0].z)),
                2.3f / 14.0f * std::cos(glm::pi<float>() / 12.0f), 1e-4f);
}

TEST(Primitives, PlaneAndQuadFaceTheirWay) {
    MeshRef plane = Primitives::plane({4, 2}, 3);
    EXPECT_EQ(plane->vertex_count(), 25u);
    expect_outward(*plane, [](glm::vec3 p) { return p - glm::vec3(0, 1, 0); });
    MeshRef quad = Primitives::quad({1, 1});
    expect_outward(*quad, [](glm::vec3 p) { return p - glm::vec3(0, 0, 1); });
}

TEST(Mesh, FromArraysChecksWhatItIsGiven) {
    MeshArrays tri;
    tri.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    tri.indices = {0, 1, 2};
    std::string why;
    MeshRef ok = Mesh::from_arrays(tri, &why);
    ASSERT_TRUE(ok) << why;
    EXPECT_NEAR(ok->arrays().normals[0].z, 1.0f, 1e-6f) << "missing normals are made from the winding";
    EXPECT_EQ(ok->arrays().colors[1], glm::vec4(1.0f)) << "missing colours are white";

    struct Bad { const char* what; std::function<void(MeshArrays&)> spoil; const char* reason; };
    const Bad bad[] = {
        {"no positions", [](MeshArrays& a) { a.positions.clear(); a.indices.clear(); }, "no positions"},
        {"short normals", [](MeshArrays& a) { a.normals = {{0, 0, 1}}; }, "1 normals for 3 positions"},
        {"short colours", [](MeshArrays& a) { a.colors = {{1, 1, 1, 1}, {1, 1, 1, 1}}; }, "2 colours for 3 positions"},
        {"half a triangle", [](MeshArrays& a) { a.indices.push_back(1); }, "4 indices is not a whole number of triangles"},
        {"index past the end", [](MeshArrays& a) { a.indices[2] = 3; }, "index 2 is 3, past the last vertex 2"},
        {"not a number", [](MeshArrays& a) { a.positions[1].y = std::nanf(""); }, "a position is not a finite number"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        MeshArrays a = tri;
        b.spoil(a);
        why.clear();
        EXPECT_FALSE(Mesh::from_arrays(a, &why));
        EXPECT_EQ(why, b.reason);
    }
}

TEST(Mesh, TerrainGridSplitsIntoChunksWithCoarserLevelsAndSkirts) {
    // A 41 x 41 grid of hills, in the terrain generator's order (index = iz * 41 + ix), wound
    // the other way (as data from a clockwise engine would be): the split faces up regardless.
    const int n = 41;
    MeshArrays a;
    for (int iz = 0; iz < n; ++iz)
        for (int ix = 0; ix < n; ++ix) {
            float x = float(ix) - 20.0f, z = float(iz) - 20.0f;
            a.positions.push_back({x, std::sin(x * 0.3f) * std::cos(z * 0.2f) * 2.0f, z});
            a.normals.push_back({0, 1, 0});
        }
    for (int iz = 0; iz + 1 < n; ++iz)
        for (int ix = 0; ix + 1 < n; ++ix) {
            uint32_t i0 = uint32_t(iz * n + ix), i1 = i0 + 1, i2 = i0 + uint32_t(n), i3 = i2 + 1;
            a.indices.insert(a.indices.end(), {i0, i1, i2, i1, i3, i2});
        }
    MeshRef m = Mesh::from_arrays(a);
    ASSERT_TRUE(m);
    std::string why;
    EXPECT_FALSE(m->split_grid(40, 41, 20, 3, 2.0f, &why));
    EXPECT_EQ(why, "a 40 x 41 grid needs 1640 vertices, the mesh has 1681");
    ASSERT_TRUE(m->split_grid(n, n, 20, 3, 2.0f, &why)) << why;

    ASSERT_EQ(m->chunks().size(), 4u);
    EXPECT_EQ(m->lod_count(), 3);
    size_t skirt_verts = m->vertex_count() - size_t(n * n);
    EXPECT_EQ(skirt_verts, size_t(41 * 3 + 41 * 3 - 9)) << "one lowered copy of each vertex on the chunk lines";
    const auto& ar = m->arrays();
    for (int lod = 0; lod < 3; ++lod) {
        SCOPED_TRACE("level " + std::to_string(lod));
        size_t surface = 0;
        for (const MeshChunk& ch : m->chunks()) {
            const MeshChunk::Range& r = ch.lods[lod];
            const int cells = 20 >> lod;
            // Per chunk: two triangles per (coarser) cell and a skirt quad along each border step.
            EXPECT_EQ(r.count / 3, size_t(cells * cells * 2 + 4 * cells * 2));
            for (uint32_t t = r.first; t < r.first + r.count; t += 3) {
                uint32_t i0 = ar.indices[t], i1 = ar.indices[t + 1], i2 = ar.indices[t + 2];
                EXPECT_TRUE(ch.bounds.contains(ar.positions[i0]));
                bool on_surface = i0 < uint32_t(n * n) && i1 < uint32_t(n * n) && i2 < uint32_t(n * n);
                if (!on_surface) continue;
                ++surface;
                glm::vec3 nrm = glm::cross(ar.positions[i1] - ar.positions[i0], ar.positions[i2] - ar.positions[i0]);
                EXPECT_GT(nrm.y, 0.0f) << "surface triangles face up";
            }
        }
        EXPECT_EQ(surface, size_t(40 >> lod) * size_t(40 >> lod) * 2);
    }
    // Full detail keeps the grid's own diagonal: the first cell splits along i1-i2.
    const MeshChunk::Range& first = m->chunks()[0].lods[0];
    std::set<uint32_t> tri0 = {ar.indices[first.first], ar.indices[first.first + 1], ar.indices[first.first + 2]};
    EXPECT_EQ(tri0, (std::set<uint32_t>{0, 1, uint32_t(n)}));
    EXPECT_EQ(m->full_index_count(), m->chunks()[0].lods[1].first) << "full detail comes first, whole";
}

TEST(Mesh, EditAndCommitFollowTheArrays) {
    MeshRef m = Primitives::box({1, 1, 1});
    uint64_t v = m->version();
    m->edit().positions[0] += glm::vec3(0, 5, 0);
    m->commit();
    EXPECT_GT(m->version(), v);
    EXPECT_NEAR(m->bounds().max.y, 5.5f, 1e-5f);
    m->make_flat();
    EXPECT_EQ(m->vertex_count(), 36u);
}
