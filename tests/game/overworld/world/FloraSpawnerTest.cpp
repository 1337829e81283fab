// The garden: the same layout on every run, nothing on the course, under water or on steep
// ground, unfilled slots drawing nothing, fewer plants drawn on the low tier, and a clear
// error without a terrain.
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneTree.h"
#include "engine/gfx/RenderDevice.h"
#include "engine/gfx3d/Shader3D.h"
#include "engine/scene3d/Camera3D.h"
#include "engine/scene3d/InstancedMeshNode.h"
#include "engine/scene3d/SceneRenderer3D.h"
#include "game/overworld/world/FloraSpawner.h"
#include "game/overworld/world/TerrainGenerator.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_access.hpp>

namespace kel::test {
namespace {

using game::FloraSpawner;
using game::TerrainGenerator;

struct Garden {
    SceneTree tree;
    TerrainGenerator* terrain = tree.root()->add(std::make_unique<TerrainGenerator>());

    FloraSpawner* plant(std::function<void(FloraSpawner&)> tune = {}) {
        auto f = std::make_unique<FloraSpawner>();
        f->terrain = terrain;
        if (tune) tune(*f);
        return tree.root()->add(std::move(f));
    }
};

// Where a slot stands (its transform's translation) and its uniform scale.
glm::vec3 origin_of(const InstanceBatch& b, int i) { return glm::vec3(glm::column(b.transform(i), 3)); }
float scale_of(const InstanceBatch& b, int i) { return glm::length(glm::vec3(glm::column(b.transform(i), 1))); }

TEST(FloraSpawner, WithoutATerrainItSaysSoAndPlantsNothing) {
    LogCapture log;
    SceneTree tree;
    auto* f = tree.root()->add(std::make_unique<FloraSpawner>());
    EXPECT_TRUE(log.contains("FloraSpawner: terrain reference not wired \u2014 nothing planted"));
    EXPECT_EQ(f->child_count(), 0) << "no batches at all";
    EXPECT_EQ(f->trees_planted(), 0);
}

TEST(FloraSpawner, TheSameSeedPlantsTheSameGardenEveryRun) {
    Garden a, b;
    FloraSpawner* x = a.plant();
    FloraSpawner* y = b.plant();
    ASSERT_GT(x->trees_planted(), 0);
    EXPECT_EQ(x->tree_spots(), y->tree_spots());
    for (auto batch : {&FloraSpawner::trunks, &FloraSpawner::canopies, &FloraSpawner::stalks, &FloraSpawner::caps,
                       &FloraSpawner::reeds}) {
        const InstanceBatch& p = (x->*batch)()->batch;
        const InstanceBatch& q = (y->*batch)()->batch;
        ASSERT_EQ(p.count(), q.count());
        for (int i = 0; i < p.count(); ++i) {
            ASSERT_EQ(p.transform(i), q.transform(i)) << (x->*batch)()->name() << " slot " << i;
            ASSERT_EQ(p.color(i), q.color(i));
        }
    }
    // A different seed is a different garden.
    Garden c;
    EXPECT_NE(c.plant([](FloraSpawner& f) { f.flora_seed = 8; })->tree_spots(), x->tree_spots());
}

TEST(FloraSpawner, PlantsStayOffTheCourseOutOfTheWaterAndOffSteepGround) {
    Garden g;
    FloraSpawner* f = g.plant();
    EXPECT_EQ(f->child_count(), 5);
    EXPECT_EQ(f->trunks()->batch.count(), f->tree_count);
    EXPECT_EQ(f->canopies()->batch.count(), 2 * f->tree_count);
    EXPECT_GT(f->trees_planted(), f->tree_count / 2);
    EXPECT_GT(f->shrooms_planted(), f->shroom_count / 2);
    EXPECT_GT(f->reeds_planted(), f->reed_count / 2);

    auto slope_at = [&](float x, float z) {
        const double h = g.terrain->get_height_at(x, z);
        return std::max(std::abs(g.terrain->get_height_at(x + 1.5, z) - h), std::abs(g.terrain->get_height_at(x, z + 1.5) - h)) / 1.5;
    };
    // Every used slot of a batch: off the course, its ground within the band, not too steep.
    auto check = [&](const InstanceBatch& b, float lift, double lo, double hi, double max_slope, int used) {
        int n = 0;
        for (int i = 0; i < b.count(); ++i) {
            if (!b.is_used(i)) continue;
            ++n;
            const glm::vec3 p = origin_of(b, i);
            const double ground = p.y - lift * scale_of(b, i);
            SCOPED_TRACE(testing::Message() << "slot " << i << " at " << p.x << ", " << p.z);
            EXPECT_FALSE(FloraSpawner::on_course(p.x, p.z));
            EXPECT_NEAR(ground, g.terrain->get_height_at(p.x, p.z), 1e-3);
            EXPECT_GE(ground, lo - 1e-4);
            EXPECT_LE(ground, hi + 1e-4);
            EXPECT_LE(slope_at(p.x, p.z), max_slope + 1e-6);
            EXPECT_LE(glm::length(glm::vec2(p.x, p.z)), f->spawn_radius + 3.6);
        }
        EXPECT_EQ(n, used) << "used slots are the first ones, the rest draw nothing";
        for (int i = used; i < b.count(); ++i) EXPECT_FALSE(b.is_used(i));
    };
    check(f->trunks()->batch, 0.95f, 0.4, 9.0, FloraSpawner::TREE_MAX_SLOPE, f->trees_planted());
    check(f->stalks()->batch, 0.25f, 0.2, 6.0, FloraSpawner::SHROOM_MAX_SLOPE, f->shrooms_planted());
    check(f->reeds()->batch, 0.5f, 0.05, 3.0, FloraSpawner::REED_MAX_SLOPE, f->reeds_planted());
    // Each tree carries its two canopies, the upper one smaller and darker.
    for (int k = 0; k < f->trees_planted(); ++k) {
        const InstanceBatch& c = f->canopies()->batch;
        const float s = scale_of(f->trunks()->batch, k);
        EXPECT_NEAR(origin_of(c, 2 * k).y, f->tree_spots()[size_t(k)].y + 1.9f * s, 1e-3f);
        EXPECT_NEAR(scale_of(c, 2 * k + 1), 0.7f * s, 1e-4f);
        EXPECT_NEAR(c.color(2 * k + 1).r, c.color(2 * k).r * 0.85f, 1e-5f);
    }
    // The course strip and the band behind the thruster.
    EXPECT_TRUE(FloraSpawner::on_course(12.9, -74.0));
    EXPECT_FALSE(FloraSpawner::on_course(13.0, -30.0));
    EXPECT_TRUE(FloraSpawner::on_course(-8.9, -95.0));
    EXPECT_FALSE(FloraSpawner::on_course(-10.0, -95.0));
}

TEST(FloraSpawner, WhenTheAttemptsRunOutTheRestStayEmpty) {
    Garden g;
    // A disc that lies wholly on the flat course strip: no spot qualifies.
    FloraSpawner* f = g.plant([](FloraSpawner& s) { s.spawn_radius = 3.0; });
    EXPECT_EQ(f->trees_planted(), 0);
    EXPECT_EQ(f->reeds_planted(), 0);
    EXPECT_EQ(f->reeds()->batch.used_count(), 0);
    EXPECT_EQ(f->canopies()->batch.used_count(), 0);
}

// The whole garden seen from high above, each batch alone, on both tiers, with the batches'
// draw ranges lifted so only the tier's thinning tells the counts apart.
TEST(FloraSpawner, TheLowTierDrawsEveryTreeButOnlyAShareOfShroomsAndReeds) {
    // The glow shader is read from the game's files (and not from a miss an earlier test kept).
    Resources::set_root(KEL_SOURCE_DIR);
    Shader3D::clear_cache();
    SceneTree tree;
    tree.set_viewport_size({1280.0f, 720.0f});
    SceneTree ground;  // the terrain is not drawn: only the plants are counted
    auto* terrain = ground.root()->add(std::make_unique<TerrainGenerator>());
    auto screen = std::make_unique<Node3D>("Garden");
    Node3D* world = screen.get();
    tree.change_screen_to(std::move(screen), "test/Garden");
    tree._flush_screen_change();
    auto plant = std::make_unique<FloraSpawner>();
    plant->terrain = terrain;
    FloraSpawner* f = world->add(std::move(plant));
    auto* eye = world->make<Camera3D>("Eye");
    eye->set_position({0.0f, 150.0f, 0.1f});
    eye->look_at({0.0f, 0.0f, 0.0f});
    eye->set_fov(70.0f);
    auto dev = RenderDevice::create_null({1280, 720});
    SceneRenderer3D renderer(*dev);
    InstancedMeshNode* batches[] = {f->trunks(), f->canopies(), f->stalks(), f->caps(), f->reeds()};
    const int planted[] = {f->trees_planted(), 2 * f->trees_planted(), f->shrooms_planted(), f->shrooms_planted(),
                           f->reeds_planted()};
    for (InstancedMeshNode* b : batches) b->visibility_range = 0.0f;
    size_t drawn[5][2];
    for (int i = 0; i < 5; ++i) {
        for (InstancedMeshNode* b : batches) b->set_visible(b == batches[i]);
        for (int t = 0; t < 2; ++t) {
            renderer.renderer().set_quality(t ? QualityTier::LOW : QualityTier::HIGH);
            tree.end_frame();
            renderer.render(tree, tree.root(), {1280, 720});
            drawn[i][t] = renderer.renderer().stats().instances_drawn;
        }
        EXPECT_EQ(drawn[i][0], size_t(planted[i])) << batches[i]->name() << ": the high tier draws every plant";
    }
    ASSERT_GT(f->shrooms_planted(), 40);
    ASSERT_GT(f->reeds_planted(), 100);
    EXPECT_EQ(drawn[0][1], drawn[0][0]) << "every trunk on the low tier";
    EXPECT_EQ(drawn[1][1], drawn[1][0]) << "every canopy on the low tier";
    EXPECT_EQ(drawn[2][1], drawn[3][1]) << "a shroom's stalk and cap go together";
    const double shrooms = double(drawn[2][1]) / double(drawn[2][0]), reeds = double(drawn[4][1]) / double(drawn[4][0]);
    EXPECT_NEAR(shrooms, FloraSpawner::LOW_TIER_SHROOMS, 0.15);
    EXPECT_NEAR(reeds, FloraSpawner::LOW_TIER_REEDS, 0.1);
}

} // namespace
} // namespace kel::test
