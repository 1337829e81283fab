// Rays, layers, switched-off shapes, bodies as nodes, and the closed-form
// height-field queries checked against Bullet's own triangle tests.
#include "PhysicsScene.h"

#include "engine/physics/CollisionShape.h"
#include "engine/core/Rng.h"
#include "engine/physics/TriggerArea.h"

#include <gtest/gtest.h>

using namespace kel;
using namespace kel::test;

namespace {

// An anchor as the course has them: a sphere on layer 2 that detects nothing.
StaticBody* add_anchor(Node& parent, glm::vec3 at) {
    auto* a = parent.make<StaticBody>("Anchor");
    a->set_position(at);
    // Layers and masks are bit values: 2 is the second layer, so a query with mask 1 passes the
    // anchor by, and so does one with mask 4.
    a->set_collision_layer(2);
    a->set_collision_mask(0);
    a->add_shape(PhysicsShape::sphere(0.55f));
    return a;
}

} // namespace

TEST(WorldQuery, RayHitsAnAnchorOnItsLayerAndMissesItWithAnotherMask) {
    // Everything lies on one line along −z from the start of the ray: the zone's near side at 4 −
    // 1 = 3 m, the anchor's at 10 − 0.55 = 9.45 m and the ridge's face at 15 − 0.5 = 14.5 m. No
    // tick is run, so the queries must find bodies as soon as the scene has started.
    PhysicsScene s([](Node3D& root) {
        add_anchor(root, {0, 5, -10});
        add_box(root, "Ridge", {0, 5, -15}, {10, 10, 1});
        auto* zone = root.make<TriggerArea>("Zone");
        zone->set_position({0, 5, -4});
        zone->add_shape(PhysicsShape::sphere(1.0f));
    });
    PhysicsWorld& w = s.world();
    auto* anchor = s.find<StaticBody>("Anchor");
    auto* ridge = s.find<StaticBody>("Ridge");

    // With its default settings the ray reaches both layers and passes through areas: the zone
    // stands in front of the anchor, yet the anchor is the first hit.
    RayQuery all{{0, 5, 0}, {0, 5, -26}};
    RayHit hit = w.intersect_ray(all);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider, anchor);
    EXPECT_NEAR(hit.distance, 10.0f - 0.55f, 1e-3f);
    EXPECT_NEAR(hit.point.z, -10.0f + 0.55f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, 1.0f, 1e-3f);

    struct Case {
        const char* what;
        RayQuery query;
        const CollisionObject* expect;
        float distance;
    };
    RayQuery layer_one = all;
    layer_one.collision_mask = 1;
    RayQuery excluded = all;
    excluded.exclude = {anchor};
    RayQuery areas = all;
    areas.hit_areas = true;
    // Ends at z = −8, short of the anchor's surface at −9.45.
    RayQuery short_ray{{0, 5, 0}, {0, 5, -8}};
    RayQuery layer_three = all;
    layer_three.collision_mask = 4;
    // Each case changes one setting of the first query, so a wrong collider points at that
    // setting. A null `expect` means that nothing may be hit, and the distance is then not
    // compared.
    for (const Case& c : {Case{"layer 1 only", layer_one, ridge, 14.5f}, Case{"anchor excluded", excluded, ridge, 14.5f},
                          Case{"areas hit", areas, s.find<TriggerArea>("Zone"), 3.0f},
                          Case{"too short", short_ray, nullptr, 0.0f}, Case{"empty layer", layer_three, nullptr, 0.0f}}) {
        RayHit h = w.intersect_ray(c.query);
        EXPECT_EQ(h.collider, c.expect) << c.what;
        if (c.expect) {
            EXPECT_NEAR(h.distance, c.distance, 1e-3f) << c.what;
        }
    }
}

TEST(WorldQuery, FreeingANodeRemovesItsBodyAndEmptiesHandlesToIt) {
    for (double fps : frame_rates()) {
        SCOPED_TRACE(fps);
        PhysicsScene s([](Node3D& root) {
            add_anchor(root, {0, 5, -10});
            auto* zone = root.make<TriggerArea>("Zone");
            zone->add_shape(PhysicsShape::box({4, 4, 4}));
            auto* w = root.make<Walker>("Walker");
            w->set_position({0, -1, 0});
            w->gravity = 0.0f;
        });
        PhysicsWorld& w = s.world();
        // The zone has to find the walker before anything is freed, or there would be no overlap
        // to end.
        s.run_ticks(2, fps);
        auto* zone = s.find<TriggerArea>("Zone");
        auto* walker = s.find<Walker>("Walker");
        int left = 0;
        zone->body_exited.connect([&](CollisionObject* b) {
            EXPECT_EQ(b, walker);
            ++left;
        });
        EXPECT_TRUE(zone->overlaps(walker));
        const int before = w.object_count();
        NodeRef<CollisionObject> anchor = s.find<StaticBody>("Anchor");
        NodeRef<Walker> walker_ref = walker;

        // The anchor was never inside the zone, so the handler must hear about the walker alone,
        // although both go in the same frame.
        anchor->queue_free();
        walker->queue_free();
        EXPECT_TRUE(anchor);  // until the end of the frame
        // At 144 fps a frame is shorter than a tick and may run none, so the leave has to come
        // from the freeing itself and cannot wait for a later overlap pass.
        s.harness().step(1, 1.0 / fps);
        EXPECT_FALSE(anchor);
        EXPECT_FALSE(walker_ref);
        EXPECT_EQ(w.object_count(), before - 2);
        EXPECT_EQ(left, 1);  // it was inside the zone: it left it as it went
        EXPECT_FALSE(w.intersect_ray({{0, 5, 0}, {0, 5, -26}}));
        // More ticks show that the leave is not reported a second time by the normal passes.
        s.run_ticks(5, fps);
        EXPECT_EQ(left, 1);
        EXPECT_TRUE(zone->overlapping_bodies().empty());
    }
}

TEST(WorldQuery, SwitchedOffShapesTakeNoPart) {
    for (double fps : frame_rates()) {
        SCOPED_TRACE(fps);
        PhysicsScene s([](Node3D& root) {
            auto* ice = root.make<StaticBody>("Ice");
            // The slab is 0.5 m thick and its shape sits 0.25 m down, so its top is at y = 0.
            ice->add_shape(PhysicsShape::box({20, 0.5f, 20}), at({0, -0.25f, 0}), "IceShape");
            root.make<Walker>("Walker")->set_position({0, 2, 0});
        });
        auto* shape = s.find<CollisionShape>("IceShape");
        auto* w = s.find<Walker>("Walker");
        PhysicsWorld& world = s.world();
        // Goes down 3 m to the side in x and z, so that it meets the ice and not the walker at the
        // origin.
        const RayQuery down{{3, 5, 3}, {3, -5, 3}};
        // A 2 m drop at 22 m/s² takes about 0.43 s, well inside these 60 ticks.
        s.run_ticks(60, fps);
        EXPECT_TRUE(w->is_on_floor());
        EXPECT_TRUE(world.intersect_ray(down));

        // The ray is cast again with no tick in between: switching a shape has to show in the very
        // next query.
        shape->set_disabled(true);
        EXPECT_FALSE(world.intersect_ray(down));
        EXPECT_EQ(s.find<StaticBody>("Ice")->active_shape_count(), 0);
        // Half a second of free fall from rest is about 0.5 × 22 × 0.25 = 2.75 m, clearly below
        // the −1 m limit.
        s.run_ticks(30, fps);
        EXPECT_LT(w->global_position().y, -1.0f);  // through the sea

        shape->set_disabled(false);
        EXPECT_TRUE(world.intersect_ray(down));
        w->teleport({0, 2, 0});
        // The fall has built up about 11 m/s, which a teleport does not stand for; zeroing it
        // makes the second drop start from rest like the first.
        w->velocity = glm::vec3(0.0f);
        s.run_ticks(60, fps);
        EXPECT_TRUE(w->is_on_floor());
        EXPECT_NEAR(w->global_position().y, 0.0f, 0.02f);
    }
}

TEST(WorldQuery, BodiesFollowTheirNodeScaleAndParents) {
    PhysicsScene s([](Node3D& root) {
        auto* holder = root.make<Node3D>("Holder");
        holder->set_position({10, 0, 0});
        auto* box = holder->make<StaticBody>("Box");
        box->add_shape(PhysicsShape::box({1, 1, 1}));
        auto* two = root.make<StaticBody>("Two");
        two->set_position({0, 0, 20});
        two->add_shape(PhysicsShape::sphere(0.5f), at({-1, 0, 0}), "A");
        two->add_shape(PhysicsShape::sphere(0.5f), at({1, 0, 0}), "B");
    });
    PhysicsWorld& w = s.world();
    // Casts along +x at height 0, so the hit is the leftmost surface at that z. No tick is run in
    // this test, so each moved or scaled node must be taken into account by the next query.
    auto ray_x = [&](float z) { return w.intersect_ray({{-20, 0, z}, {20, 0, z}}); };
    // The faces follow from the centre less half the size: 10 − 0.5 = 9.5, then 5 − 0.5 = 4.5 once
    // the parent moves, then 5 − 2 = 3 at scale 4.
    EXPECT_NEAR(ray_x(0).point.x, 9.5f, 1e-3f);
    s.find<Node3D>("Holder")->set_position({5, 0, 0});
    EXPECT_NEAR(ray_x(0).point.x, 4.5f, 1e-3f);
    s.find<StaticBody>("Box")->set_scale(4.0f);
    EXPECT_NEAR(ray_x(0).point.x, 3.0f, 1e-3f);
    EXPECT_NEAR(ray_x(20).point.x, -1.5f, 1e-3f);  // two shapes make one body
    // A shape is a node of its own and can move within its body: sphere A's left side goes from −1
    // − 0.5 = −1.5 to −3 − 0.5 = −3.5, and the collider is still the one body.
    s.find<CollisionShape>("A")->set_position({-3, 0, 0});
    EXPECT_NEAR(ray_x(20).point.x, -3.5f, 1e-3f);
    EXPECT_EQ(ray_x(20).collider, s.find<StaticBody>("Two"));
}

// The course's hills alone, and with a deep drop-off round the edge like the overworld's:
// Bullet centres a grid on the middle of its heights, which is then far from zero.
std::vector<std::shared_ptr<HeightField>> grids_to_compare() {
    auto hills = course_field();
    std::vector<float> h = hills->heights();
    // Samples 0 to 7 and 193 to 200 on either axis drop to −18, which puts the edge of the drop
    // beyond 92 m from the middle. The rays and sweeps below stay inside that, so the second grid
    // changes the range of heights but not the ground they touch.
    for (int iz = 0; iz < hills->rows(); ++iz)
        for (int ix = 0; ix < hills->columns(); ++ix)
            if (std::min({ix, iz, hills->columns() - 1 - ix, hills->rows() - 1 - iz}) < 8) h[size_t(iz * hills->columns() + ix)] = -18.0f;
    return {hills, std::make_shared<HeightField>(hills->columns(), hills->rows(), hills->spacing(), std::move(h))};
}

TEST(WorldQuery, ClosedFormHeightFieldAgreesWithBullet) {
    for (const auto& field : grids_to_compare()) {
        SCOPED_TRACE(field->min_height());
        PhysicsScene s([&](Node3D& root) {
            auto* t = root.make<StaticBody>("Terrain");
            t->set_position({3, -2, 5});  // placed anywhere without a turn
            t->add_shape(PhysicsShape::heights(field));
        });
        PhysicsWorld& w = s.world();
        // Rays straight down give the surface the grid describes.
        for (glm::vec2 p : {glm::vec2(0.2f, 0.3f), glm::vec2(40.3f, 20.2f), glm::vec2(-66.6f, 71.1f), glm::vec2(88.7f, -12.6f)}) {
            // The points are in the grid's own coordinates; the body stands at (3, −2, 5), so the
            // ray adds 3 and 5 and the expected height loses 2.
            RayHit h = w.intersect_ray({{p.x + 3, 50, p.y + 5}, {p.x + 3, -50, p.y + 5}});
            ASSERT_TRUE(h);
            EXPECT_NEAR(h.point.y, field->surface_height(p.x, p.y) - 2.0f, 1e-3f) << p.x << "," << p.y;
            const glm::vec3 n = field->surface_normal(p.x, p.y);
            EXPECT_GT(glm::dot(h.normal, n), 0.9999f);
        }
        // Capsule sweeps in many directions touch at the same fraction either way.
        Rng rng(7);
        // Counts the sweeps that touched, because two methods that both find nothing would agree
        // as well.
        int hits = 0;
        for (int i = 0; i < 300; ++i) {
            CapsuleSweep sw;
            sw.center = {float(rng.randf_range(-80, 80)) + 3, float(rng.randf_range(-1, 6)), float(rng.randf_range(-80, 80)) + 5};
            sw.motion = {float(rng.randf_range(-2, 2)), float(rng.randf_range(-4, 1)), float(rng.randf_range(-2, 2))};
            sw.radius = 0.4f;
            sw.height = 1.8f;
            // The centre of the capsule's lower cap in the grid's coordinates: 1.8 / 2 − 0.4 = 0.5
            // m below the middle, with the body's offset taken off. For a middle at y = 1 that is
            // 1 − 0.5 + 2 = 2.5, and the lowest point is 2.1.
            const glm::vec3 foot = sw.center - glm::vec3(3, 0.5f - 2.0f, 5);
            if (foot.y - 0.4f < field->surface_height(foot.x, foot.z)) continue;  // starts inside the ground
            // The same sweep is run in the same world with only this switch changed, so any
            // difference comes from the height-field method.
            w.set_height_fields_in_closed_form(true);
            const SweepHit a = w.sweep_capsule(sw);
            w.set_height_fields_in_closed_form(false);
            const SweepHit b = w.sweep_capsule(sw);
            ASSERT_EQ(bool(a), bool(b)) << "sweep " << i;
            if (!a) continue;
            ++hits;
            // Fractions are turned into metres, so the 5 mm tolerance means the same for short and
            // long motions.
            const float len = glm::length(sw.motion);
            EXPECT_NEAR(a.fraction * len, b.fraction * len, 5e-3f) << "sweep " << i;
            EXPECT_GT(glm::dot(a.normal, b.normal), 0.98f) << "sweep " << i;
        }
        EXPECT_GT(hits, 40);
    }
}
