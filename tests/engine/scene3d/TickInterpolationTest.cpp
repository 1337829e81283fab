// Drawing a body stepped at 60 Hz between its last two tick states.
#include "engine/scene3d/Node3D.h"
#include "support/AppHarness.h"

#include <gtest/gtest.h>
#include <glm/gtc/constants.hpp>

using namespace kel;
using kel::test::AppHarness;

namespace {

// Moves 1 m along +X and turns a little every tick.
struct Mover : Node3D {
    Mover() : Node3D("Mover") {}
    bool moving = true;
    void physics_process(double) override {
        if (!moving) return;
        set_position(position() + glm::vec3(1.0f, 0.0f, 0.0f));
        rotate_y(0.1f);
    }
};

struct Scene : Node3D {
    Scene() : Node3D("Scene") {
        auto* m = make<Mover>();
        m->make<Node3D>("Child")->set_position({0.0f, 2.0f, 0.0f});
    }
};

} // namespace

TEST(TickInterpolation, At144FpsDrawingLiesBetweenTheTwoTickStates) {
    AppHarness h;
    h.tree().screens().add("test/scene", [] { return std::make_unique<Scene>(); });
    ASSERT_TRUE(h.start("test/scene"));
    auto* mover = h.find<Mover>("Mover");
    auto* child = h.find<Node3D>("Child");
    h.step(3, 1.0 / 144.0);
    int blended = 0;
    for (int i = 0; i < 60; ++i) {
        h.step(1, 1.0 / 144.0);
        const float now = mover->position().x;  // the state after the last tick
        const float f = float(h.tree().physics_fraction());
        const Transform3D drawn = mover->render_transform();
        EXPECT_GE(drawn.origin.x, now - 1.0f - 1e-5f);
        EXPECT_LE(drawn.origin.x, now + 1e-5f);
        EXPECT_NEAR(drawn.origin.x, now - 1.0f + f, 1e-4f);
        // The child rides the blended parent, turn included.
        const Transform3D child_drawn = child->render_transform();
        EXPECT_NEAR(glm::distance(child_drawn.origin, drawn.origin), 2.0f, 1e-4f);
        const float yaw_drawn = std::atan2(drawn.basis[2].x, drawn.basis[2].z);
        const float yaw_now = mover->rotation().y;
        EXPECT_NEAR(yaw_drawn, yaw_now - 0.1f + 0.1f * f, 1e-4f);
        if (f > 0.05f && f < 0.95f) ++blended;
    }
    EXPECT_GT(blended, 20);

    // Still: drawn exactly where it is.
    mover->moving = false;
    h.step(2, 1.0 / 144.0);
    h.step(3, 1.0 / 144.0);
    EXPECT_EQ(mover->render_transform().origin, mover->global_position());
}

TEST(TickInterpolation, ChangesOutsideTicksShowAtOnce) {
    AppHarness h;
    h.tree().screens().add("test/scene", [] { return std::make_unique<Scene>(); });
    ASSERT_TRUE(h.start("test/scene"));
    auto* mover = h.find<Mover>("Mover");
    h.step(5, 1.0 / 144.0);
    while (h.tree().physics_fraction() < 0.3 || h.tree().physics_fraction() > 0.7) h.step(1, 1.0 / 144.0);

    // Mouse look between ticks: the new yaw is drawn as is.
    mover->set_rotation({0.0f, 1.0f, 0.0f});
    const Transform3D drawn = mover->render_transform();
    EXPECT_NEAR(std::atan2(drawn.basis[2].x, drawn.basis[2].z), 1.0f, 1e-5f);
    // A position set by code carries the blend along with it.
    const float before = drawn.origin.x;
    mover->set_position(mover->position() + glm::vec3(10.0f, 0.0f, 0.0f));
    EXPECT_NEAR(mover->render_transform().origin.x, before + 10.0f, 1e-4f);
    // A teleport inside a tick opts out of the blend.
    mover->reset_physics_interpolation();
    EXPECT_EQ(mover->render_transform().origin, mover->global_position());
}
