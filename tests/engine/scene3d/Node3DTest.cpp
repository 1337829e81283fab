/*
 * Checks how a Node3D's global transform is composed from its ancestors, and how rotation and
 * scale survive being set, aimed and read back. The tests alternate moving a node with reading
 * global positions further down the tree, so a value kept from an earlier read would show up as a
 * wrong position. Expected positions are compared through one helper with a small tolerance.
 */
#include "engine/scene3d/Node3D.h"

#include <gtest/gtest.h>
#include <glm/gtc/constants.hpp>

#include <memory>

using namespace kel;

namespace {

void expect_near(glm::vec3 a, glm::vec3 b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

} // namespace

TEST(Node3D, ChildFollowsParentAndCacheGoesStaleWithTheParent) {
    Node3D root("Root");
    auto* child = root.make<Node3D>("Child");
    auto* grandchild = child->make<Node3D>("Grandchild");
    child->set_position({1, 0, 0});
    grandchild->set_position({0, 0, -2});
    // This read comes before the root turns, so the later checks also prove that its result is not
    // reused.
    expect_near(grandchild->global_position(), {1, 0, -2});

    // A quarter turn of the root about Y carries both descendants.
    root.set_rotation({0, glm::half_pi<float>(), 0});
    // A quarter turn about Y sends (x, y, z) to (z, y, -x): the child's (1, 0, 0) becomes (0, 0,
    // -1) and the grandchild's (1, 0, -2) becomes (-2, 0, -1).
    expect_near(child->global_position(), {0, 0, -1});
    expect_near(grandchild->global_position(), {-2, 0, -1});

    root.set_scale(2.0f);
    expect_near(grandchild->global_position(), {-4, 0, -2});
    expect_near(grandchild->to_global(grandchild->to_local({3, 4, 5})), {3, 4, 5}, 1e-4f);
}

TEST(Node3D, PlainNodeBetweenAndTopLevelBreakTheChain) {
    Node3D root("Root");
    root.set_position({10, 0, 0});
    // A plain Node has no transform to pass on, so the root's offset of 10 does not reach the
    // Node3D below it.
    auto* plain = root.make<Node>("Group");
    auto* under_plain = plain->add(std::make_unique<Node3D>("UnderPlain"));
    under_plain->set_position({1, 2, 3});
    expect_near(under_plain->global_position(), {1, 2, 3});

    auto* top = root.make<Node3D>("Top");
    top->set_position({0, 1, 0});
    expect_near(top->global_position(), {10, 1, 0});
    top->set_as_top_level(true);  // stays where it was
    expect_near(top->global_position(), {10, 1, 0});
    // A node still following the root would drop to (0, 1, 0) here.
    root.set_position({0, 0, 0});
    expect_near(top->global_position(), {10, 1, 0});
}

TEST(Node3D, LookAtPointsForwardAtTheTargetAndKeepsScale) {
    Node3D root("Root");
    auto* n = root.make<Node3D>("Eye");
    // Uneven scale, set once before the loop, shows that every aim rewrites the rotation without
    // losing or mixing the three factors.
    n->set_scale(glm::vec3(1, 2, 3));
    struct Case { glm::vec3 eye, target; };
    for (const Case& c : {Case{{0, 0, 0}, {0, 0, -5}}, Case{{1, 2, 3}, {4, 2, 3}},
                          Case{{0, 0, 0}, {0, 10, 0}},   // straight up: another up is used
                          Case{{0, 0, 0}, {0.3f, -1, 0.2f}}}) {
        n->look_at_from_position(c.eye, c.target);
        expect_near(n->global_position(), c.eye);
        expect_near(n->forward(), glm::normalize(c.target - c.eye), 1e-4f);
        expect_near(n->global_transform().scale(), {1, 2, 3}, 1e-4f);
    }
    glm::vec3 before = n->rotation();
    // Eye and target coincide, which leaves a zero vector that cannot be normalized; the old
    // rotation has to stay.
    n->look_at(n->global_position());  // no direction: unchanged
    expect_near(n->rotation(), before);
}

TEST(Node3D, EulerAnglesRoundTripThroughTransforms) {
    Node3D n;
    n.set_rotation({0.3f, -1.1f, 0.2f});
    // The stretch along z has to be divided out of the matrix before the angles are read from it,
    // or they would come back wrong.
    n.set_scale({1, 1, 2});
    Transform3D t = n.transform();
    Node3D m;
    m.set_transform(t);
    expect_near(m.rotation(), {0.3f, -1.1f, 0.2f});
    expect_near(m.scale(), {1, 1, 2});
    // Yaw turns forward from −Z toward −X.
    Node3D yaw;
    yaw.rotate_y(glm::half_pi<float>());
    expect_near(yaw.forward(), {-1, 0, 0});
}
