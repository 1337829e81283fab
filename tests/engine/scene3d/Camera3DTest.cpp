// The camera's conversions between world and screen (what the compass and picking use), the
// behind test, and which camera of a tree is current.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "engine/core/SceneTree.h"
#include "engine/scene3d/Camera3D.h"

using namespace kel;

TEST(Camera3D, WorldToScreenAndBackAgree) {
    Camera3D cam;
    cam.set_position({3, 2, 5});
    cam.look_at({0, 1, -10});
    cam.set_fov(70.0f);
    const glm::vec2 vp = cam.viewport_size();
    ASSERT_EQ(vp, glm::vec2(1280, 720));
    // The point looked at sits in the middle of the screen.
    glm::vec2 mid = cam.world_to_screen({0, 1, -10});
    EXPECT_NEAR(mid.x, 640.0f, 1e-2f);
    EXPECT_NEAR(mid.y, 360.0f, 1e-2f);
    // Round trips: pixel -> point at a depth -> pixel, and pixel -> ray -> point on it.
    const glm::vec2 pixels[] = {{0, 0}, {1279, 719}, {100, 600}, {640, 10}};
    for (glm::vec2 px : pixels) {
        for (float depth : {0.5f, 7.0f, 300.0f}) {
            glm::vec3 w = cam.unproject(px, depth);
            EXPECT_NEAR(glm::dot(w - cam.global_position(), cam.forward()), depth, depth * 1e-4f);
            glm::vec2 back = cam.world_to_screen(w);
            EXPECT_NEAR(back.x, px.x, 0.05f);
            EXPECT_NEAR(back.y, px.y, 0.05f);
            EXPECT_FALSE(cam.is_position_behind(w));
        }
        Camera3D::Ray r = cam.screen_to_ray(px);
        EXPECT_NEAR(glm::length(r.direction), 1.0f, 1e-5f);
        glm::vec2 on_ray = cam.world_to_screen(r.origin + r.direction * 25.0f);
        EXPECT_NEAR(on_ray.x, px.x, 0.05f);
        EXPECT_NEAR(on_ray.y, px.y, 0.05f);
    }
    // Up on screen is up in the world; right is the camera's right.
    glm::vec2 above = cam.world_to_screen(glm::vec3(0, 1, -10) + cam.up());
    EXPECT_LT(above.y, mid.y);
    glm::vec2 right = cam.world_to_screen(glm::vec3(0, 1, -10) + cam.right());
    EXPECT_GT(right.x, mid.x);
}

TEST(Camera3D, BehindTestAndTheMirroredProjectionOfPointsBehind) {
    Camera3D cam;
    cam.set_position({0, 1.7f, 0}); // looks down -Z
    EXPECT_FALSE(cam.is_position_behind({0, 1.7f, -1}));
    EXPECT_TRUE(cam.is_position_behind({0, 1.7f, 1}));
    EXPECT_TRUE(cam.is_position_behind({50, 0, 0.01f}));
    EXPECT_FALSE(cam.is_position_behind({50, 0, -0.01f}));
    // A target behind and to the right projects to the left half; the compass negates the
    // offset of a point behind, which puts its arrow on the right.
    glm::vec2 p = cam.world_to_screen({10, 1.7f, 10});
    EXPECT_LT(p.x, 640.0f);
    cam.rotate_y(glm::pi<float>());
    EXPECT_FALSE(cam.is_position_behind({10, 1.7f, 10}));
    cam.set_roll(0.3f);
    EXPECT_FLOAT_EQ(cam.roll(), 0.3f);
    EXPECT_NEAR(std::abs(cam.rotation().y), glm::pi<float>(), 1e-5f);
}

TEST(Camera3D, TheFirstCameraInATreeIsCurrentUntilAnotherIsMade) {
    SceneTree tree;
    auto* world = tree.root()->make<Node3D>("World");
    EXPECT_EQ(Camera3D::current(tree), nullptr);
    auto* a = world->make<Camera3D>("A");
    auto* b = world->make<Camera3D>("B");
    EXPECT_EQ(Camera3D::current(tree), a);
    b->make_current();
    EXPECT_TRUE(b->is_current());
    EXPECT_FALSE(a->is_current());
    world->remove_child(b); // the current one leaves: the next takes over
    EXPECT_EQ(Camera3D::current(tree), a);
    tree.set_viewport_size({800, 600});
    EXPECT_EQ(a->viewport_size(), glm::vec2(800, 600));
}
