// Curves by distance: length, points and directions along them, the nearest point, and a
// follower riding its path.
#include "engine/core/SceneTree.h"
#include "engine/scene3d/Curve3D.h"
#include "engine/scene3d/Path3D.h"
#include "engine/scene3d/PathFollow3D.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

using namespace kel;

TEST(Curve3D, AStraightCurveByDistance) {
    Curve3D c;
    // An empty curve answers with zero length and the origin, so callers need no check of their
    // own before sampling.
    EXPECT_EQ(c.length(), 0.0f);
    EXPECT_EQ(c.sample(3.0f), glm::vec3(0.0f));
    c.add_point({0, 1, 0});
    c.add_point({0, 1, -10});
    EXPECT_NEAR(c.length(), 10.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(c.sample(2.5f), glm::vec3(0, 1, -2.5f)), 0.0f, 1e-4f);
    EXPECT_EQ(c.sample(-4.0f), glm::vec3(0, 1, 0)) << "clamped to the ends";
    EXPECT_NEAR(glm::distance(c.sample(99.0f), glm::vec3(0, 1, -10)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(c.tangent(5.0f), glm::vec3(0, 0, -1)), 1.0f, 1e-5f);
    // The nearest point on the line to (3, 0, -7) is (0, 1, -7), which lies 7 along. The next
    // target is beyond the start, so its offset stops at 0.
    EXPECT_NEAR(c.closest_offset({3, 0, -7}), 7.0f, 1e-3f);
    EXPECT_NEAR(c.closest_offset({0, 0, 5}), 0.0f, 1e-4f);
}

TEST(Curve3D, ABentCurvePassesThroughEveryControlPointSmoothly) {
    Curve3D c;
    c.set_points({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
    const auto& pts = c.baked();
    // Looks for a baked point at the control point itself; a curve that merely passed close
    // between two baked points would fail.
    auto near_any = [&](glm::vec3 p) {
        for (glm::vec3 q : pts)
            if (glm::distance(p, q) < 1e-4f) return true;
        return false;
    };
    EXPECT_TRUE(near_any({10, 0, 0}));
    EXPECT_TRUE(near_any({10, 0, 10}));
    // The two straight legs add up to 20, so the rounded bend may make the length anything between
    // 18 and 21.
    EXPECT_GT(c.length(), 20.0f * 0.9f);
    EXPECT_LT(c.length(), 20.0f * 1.05f);
    // Bounds the gap between neighbouring baked points, so no stretch of the bend is left coarse.
    for (size_t i = 1; i < pts.size(); ++i) EXPECT_LE(glm::distance(pts[i - 1], pts[i]), 1.5f * c.bake_interval);
    const float o = c.closest_offset({10, 0, 0});
    EXPECT_NEAR(glm::distance(c.sample(o), glm::vec3(10, 0, 0)), 0.0f, 1e-3f);
}

TEST(PathFollow3D, StandsOnItsPathFacingAlongIt) {
    SceneTree tree;
    auto* path = tree.root()->make<Path3D>("Rail");
    path->set_position({5, 0, 0});
    path->curve.set_points({{0, 1, 0}, {0, 1, -10}});
    auto* f = path->make<PathFollow3D>();
    EXPECT_FLOAT_EQ(f->length(), path->curve.length());
    f->set_progress(4.0f);
    // Progress 4 is (0, 1, -4) on the curve, and the path's own offset of 5 along x carries it to
    // (5, 1, -4).
    EXPECT_NEAR(glm::distance(f->global_position(), glm::vec3(5, 1, -4)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(f->forward(), glm::vec3(0, 0, -1)), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(f->global_tangent(), glm::vec3(0, 0, -1)), 1.0f, 1e-5f);
    f->set_progress(50.0f);
    EXPECT_NEAR(f->progress(), f->length(), 1e-5f);
    // The global point is (2, 0, -6) in the path's space, which is nearest to the curve 6 along.
    EXPECT_NEAR(path->closest_offset_to_global({7, 0, -6}), 6.0f, 1e-3f);
}
