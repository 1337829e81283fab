// The ground as the world sees it: the collision height field lies on the drawn mesh,
// and both stay within the bilinear height query's reach.
#include "engine/core/SceneTree.h"
#include "engine/gfx3d/Mesh.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/StaticBody.h"
#include "engine/scene3d/MeshNode.h"
#include "game/overworld/world/TerrainGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using kel::game::TerrainGenerator;

namespace {

// Height of the drawn triangle under (x, z): the mesh's own two triangles of that cell.
float mesh_height(const kel::MeshArrays& m, float x, float z) {
    const int ix = std::min(int(std::floor(x + 100.0f)), 199), iz = std::min(int(std::floor(z + 100.0f)), 199);
    float best = -1e9f;
    for (int t = 0; t < 2; ++t) {
        const size_t first = (size_t(iz) * 200 + size_t(ix)) * 6 + size_t(t) * 3;
        const glm::vec3 a = m.positions[m.indices[first]], b = m.positions[m.indices[first + 1]],
                        c = m.positions[m.indices[first + 2]];
        // Barycentric weights in the XZ plane.
        const float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
        const float wa = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / d;
        const float wb = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / d;
        const float wc = 1.0f - wa - wb;
        if (wa >= -1e-5f && wb >= -1e-5f && wc >= -1e-5f) best = wa * a.y + wb * b.y + wc * c.y;
    }
    return best;
}

} // namespace

TEST(TerrainGenerator, CollisionLiesOnTheMeshAtRandomPoints) {
    kel::SceneTree tree;
    auto* terrain = tree.root()->add(std::make_unique<TerrainGenerator>());
    ASSERT_NE(terrain->collision(), nullptr);
    EXPECT_EQ(terrain->collision()->name(), "TerrainCollision");
    ASSERT_NE(terrain->mesh(), nullptr);
    EXPECT_EQ(terrain->mesh()->name(), "TerrainMesh");
    const kel::MeshArrays& drawn_mesh = terrain->mesh()->mesh->arrays();
    EXPECT_FALSE(terrain->mesh()->mesh->chunks().empty()) << "drawn in chunks the renderer can cull";
    const kel::game::TerrainMeshData data = terrain->field().mesh_data();
    kel::MeshArrays grid;  // the field's own triangles, cell by cell
    grid.positions = data.positions;
    grid.indices = data.indices;
    ASSERT_GE(drawn_mesh.positions.size(), data.positions.size());
    EXPECT_TRUE(std::equal(data.positions.begin(), data.positions.end(), drawn_mesh.positions.begin()))
        << "the drawn mesh carries the samples (its skirts come after them)";
    kel::PhysicsWorld& world = kel::PhysicsWorld::of(tree);

    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> across(-99.5f, 99.5f);
    for (int i = 0; i < 60; ++i) {
        const float x = across(rng), z = across(rng);
        SCOPED_TRACE(testing::Message() << "at " << x << ", " << z);
        const kel::RayHit hit = world.intersect_ray({{x, 60.0f, z}, {x, -60.0f, z}});
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit.collider, terrain->collision());
        const float drawn = mesh_height(grid, x, z);
        ASSERT_GT(drawn, -1e8f);
        EXPECT_NEAR(hit.point.y, drawn, 2e-3f) << "collision and mesh share their triangles";
        // The bilinear query and the triangles part only inside a cell, by little.
        EXPECT_NEAR(terrain->get_height_at(x, z), drawn, 1.0);
    }
    EXPECT_EQ(terrain->collision()->active_shape_count(), 1);
    // On the course the three agree exactly: it is flat.
    const kel::RayHit pad = world.intersect_ray({{3.0f, 10.0f, -40.0f}, {3.0f, -10.0f, -40.0f}});
    ASSERT_TRUE(pad);
    EXPECT_NEAR(pad.point.y, 0.0f, 1e-5f);
}
