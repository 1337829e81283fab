// The sculpted block: closed and wound outward, bevelled and lumped within its limits around
// the collision box it stands for, and the same shape for the same seed (another for another).
#include "game/art/RockMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <glm/geometric.hpp>

namespace kel::game {
namespace {

using Key = std::tuple<long, long, long>;
Key key(glm::vec3 p) { return {std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)}; }

// Every edge used by exactly two triangles, once each way; and the signed volume.
struct Shape {
    bool closed = true;
    double volume = 0.0;
    int inward = 0;  ///< triangles whose winding faces the box's core
    int against = 0; ///< vertex normals against their triangle
};
// The core: the box shrunk by half its shortest side on every axis (a slab, a bar or a point),
// which every outward face of a box-like block faces away from.
Shape inspect(const Mesh& m, glm::vec3 size) {
    const glm::vec3 core = glm::max(size * 0.5f - std::min({size.x, size.y, size.z}) * 0.5f, glm::vec3(0.0f));
    const auto& a = m.arrays();
    std::map<std::pair<Key, Key>, int> edges;
    Shape s;
    for (size_t t = 0; t + 2 < a.indices.size(); t += 3) {
        const glm::vec3 p[3] = {a.positions[a.indices[t]], a.positions[a.indices[t + 1]], a.positions[a.indices[t + 2]]};
        for (int e = 0; e < 3; ++e) ++edges[{key(p[e]), key(p[(e + 1) % 3])}];
        s.volume += glm::dot(p[0], glm::cross(p[1], p[2])) / 6.0;
        const glm::vec3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
        const glm::vec3 c = (p[0] + p[1] + p[2]) / 3.0f;
        if (glm::dot(n, c - glm::clamp(c, -core, core)) <= 0.0f) ++s.inward;
        for (int k = 0; k < 3; ++k)
            if (glm::dot(n, a.normals[a.indices[t + size_t(k)]]) <= 0.0f) ++s.against;
    }
    for (auto& [e, n] : edges) {
        auto back = edges.find({e.second, e.first});
        if (n != 1 || back == edges.end() || back->second != 1) s.closed = false;
    }
    return s;
}

TEST(RockMesh, ClosedOutwardAndWithinItsBoxForEveryBlockShape) {
    // The blocks, then the props: a waymark's stone, a rail's post, a waymark's bead (a ball
    // fills about half its box).
    struct Case {
        glm::vec3 size;
        RockMeshOptions o;
        double fill;         ///< the least share of the box the shape fills
        double most = 1.02;  ///< and the most
    };
    const Case cases[] = {
        {{30.0f, 12.0f, 4.0f}, {}, 0.8},
        {{3.0f, 1.4f, 3.0f}, {}, 0.8},
        {{12.0f, 0.15f, 12.0f}, {}, 0.8},
        {{0.5f, 0.5f, 0.5f}, {}, 0.8},
        {{0.5f, 2.4f, 0.5f}, RockMeshOptions::standing_stone(), 0.8},
        {{0.18f, 0.5f, 0.18f}, RockMeshOptions::cast_post(), 0.8},
        {{0.18f, 3.5f, 0.18f}, RockMeshOptions::cast_post(), 0.8},
        {{0.56f, 0.56f, 0.56f}, RockMeshOptions::nugget(), 0.4, 0.65},
    };
    for (const Case& c : cases) {
        const glm::vec3 size = c.size;
        const RockMeshOptions& o = c.o;
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y << " x " << size.z);
        MeshRef m = RockMesh::build(size, 7u, o);
        const Shape s = inspect(*m, size);
        EXPECT_TRUE(s.closed);
        EXPECT_EQ(s.inward, 0) << "triangles wound inward";
        EXPECT_EQ(s.against, 0) << "normals against their triangles";
        const double box = double(size.x) * size.y * size.z;
        EXPECT_GT(s.volume, box * c.fill) << "about the box it stands for";
        EXPECT_LT(s.volume, box * c.most);
        // Nothing rises above the box's top, where things stand; the sides bulge only a little.
        const Aabb& b = m->bounds();
        EXPECT_LE(b.max.y, size.y * 0.5f + 1e-4f);
        EXPECT_LE(b.max.x, size.x * 0.5f + o.side_out + 1e-4f);
        EXPECT_LE(b.max.z, size.z * 0.5f + o.side_out + 1e-4f);
        EXPECT_GE(b.min.x, -size.x * 0.5f - o.side_out - 1e-4f);
        bool bevelled = false;
        for (const glm::vec4& c : m->arrays().colors) bevelled = bevelled || c.a < 0.5f;
        EXPECT_TRUE(bevelled) << "the edges are marked for wear";
    }
}

TEST(RockMesh, TheSameSeedGivesTheSameBlockAndAnotherSeedAnother) {
    const glm::vec3 size(8.0f, 5.0f, 3.0f);
    MeshRef a = RockMesh::build(size, RockMesh::seed_of("RidgeWest"));
    MeshRef b = RockMesh::build(size, RockMesh::seed_of("RidgeWest"));
    MeshRef c = RockMesh::build(size, RockMesh::seed_of("RidgeEast"));
    ASSERT_EQ(a->vertex_count(), b->vertex_count());
    ASSERT_EQ(a->vertex_count(), c->vertex_count());
    EXPECT_EQ(a->arrays().positions, b->arrays().positions);
    float moved = 0.0f;
    for (size_t i = 0; i < a->vertex_count(); ++i)
        moved = std::max(moved, glm::length(a->arrays().positions[i] - c->arrays().positions[i]));
    EXPECT_GT(moved, 0.05f) << "another name, another stone";
    EXPECT_NE(RockMesh::seed_of("RidgeWest"), RockMesh::seed_of("RidgeEast"));
}

} // namespace
} // namespace kel::game
