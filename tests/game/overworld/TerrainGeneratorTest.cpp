// The ground as the world sees it: the collision height field lies on the drawn mesh,
// and both stay within the bilinear height query's reach.
#include "engine/core/SceneTree.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/StaticBody.h"
#include "game/overworld/TerrainGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using kel::game::TerrainChunk;
using kel::game::TerrainGenerator;

namespace {

// Height of the mesh's triangle under (x, z), found among the chunks' triangles.
bool mesh_height(const std::vector<TerrainChunk>& chunks, float x, float z, float& out) {
    for (const TerrainChunk& ch : chunks) {
        if (x < ch.bounds_min.x || x > ch.bounds_max.x || z < ch.bounds_min.z || z > ch.bounds_max.z) continue;
        for (size_t t = 0; t < ch.indices.size(); t += 3) {
            const glm::vec3 a = ch.positions[ch.indices[t]], b = ch.positions[ch.indices[t + 1]],
                            c = ch.positions[ch.indices[t + 2]];
            // Barycentric weights in the XZ plane.
            const float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
            const float wa = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / d;
            const float wb = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / d;
            const float wc = 1.0f - wa - wb;
            if (wa < -1e-5f || wb < -1e-5f || wc < -1e-5f) continue;
            out = wa * a.y + wb * b.y + wc * c.y;
            return true;
        }
    }
    return false;
}

} // namespace

TEST(TerrainGenerator, CollisionLiesOnTheMeshAtRandomPoints) {
    kel::SceneTree tree;
    auto* terrain = tree.root()->add(std::make_unique<TerrainGenerator>());
    ASSERT_NE(terrain->collision(), nullptr);
    EXPECT_EQ(terrain->collision()->name(), "TerrainCollision");
    const std::vector<TerrainChunk> chunks = terrain->field().build_chunks();
    kel::PhysicsWorld& world = kel::PhysicsWorld::of(tree);

    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> across(-99.5f, 99.5f);
    for (int i = 0; i < 60; ++i) {
        const float x = across(rng), z = across(rng);
        SCOPED_TRACE(testing::Message() << "at " << x << ", " << z);
        const kel::RayHit hit = world.intersect_ray({{x, 60.0f, z}, {x, -60.0f, z}});
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit.collider, terrain->collision());
        float drawn = 0.0f;
        ASSERT_TRUE(mesh_height(chunks, x, z, drawn));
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
