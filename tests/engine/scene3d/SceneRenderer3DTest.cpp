// The tree walk that builds each frame's RenderScene3D, headless: hidden subtrees, the one sun
// and environment, drawing at render_transform(), and a world built and animated on the null
// device through the app's own frame loop.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/SceneTree.h"
#include "engine/gfx3d/Primitives.h"
#include "engine/gfx3d/StandardMaterial3D.h"
#include "engine/platform/App.h"
#include "engine/scene3d/Camera3D.h"
#include "engine/scene3d/DirectionalLight3D.h"
#include "engine/scene3d/InstancedMeshNode.h"
#include "engine/scene3d/MeshNode.h"
#include "engine/scene3d/ParticleEmitter3D.h"
#include "engine/scene3d/PointLight3D.h"
#include "engine/scene3d/SceneRenderer3D.h"
#include "engine/scene3d/WorldEnvironment.h"

using namespace kel;

namespace {

// A node that draws somewhere else than its global transform (as an interpolated body does).
class Shifted : public MeshNode {
public:
    using MeshNode::MeshNode;
    // Moves only the drawn transform, leaving global_transform() as it was, so the test can tell
    // which of the two the collector read.
    Transform3D render_transform() const override {
        Transform3D t = global_transform();
        t.origin += glm::vec3(0, 100, 0);
        return t;
    }
};

} // namespace

TEST(SceneRenderer3D, CollectsWhatIsVisibleThroughTheCurrentCamera) {
    SceneTree tree;
    auto* world = tree.root()->make<Node3D>("World");
    MeshRef box = Primitives::box({1, 1, 1});
    RenderScene3D scene;
    // The same scene object is filled again further down, so collect must also replace the result
    // of this camera-less pass.
    SceneRenderer3D::collect(tree, tree.root(), scene);
    EXPECT_FALSE(scene.has_camera) << "no camera, no 3D frame";

    world->make<Camera3D>("Cam")->set_position({0, 2, 5});
    world->make<MeshNode>("Shown", box);
    // Hiding the parent must drop both the mesh and the lamp below it; neither child is hidden
    // itself.
    auto* hidden = world->make<Node3D>("Hidden");
    hidden->make<MeshNode>("Inside", box);
    hidden->make<PointLight3D>("Lamp", Color::white(), 2.0f, 6.0f);
    hidden->hide();
    world->make<Shifted>("Shifted", box);
    auto* sun1 = world->make<DirectionalLight3D>("Sun");
    sun1->energy = 2.6f;
    sun1->rotate_x(-0.6f);
    // An energy unlike the first sun's makes it plain which of the two was taken.
    world->make<DirectionalLight3D>("SecondSun")->energy = 9.0f;
    auto* env1 = world->make<WorldEnvironment>("Env");
    world->make<WorldEnvironment>("Env2");
    world->make<PointLight3D>("Beacon", Color(0.3f, 0.9f, 1.0f), 3.0f, 30.0f)->set_position({0, 17, -66});
    auto* batch = world->make<InstancedMeshNode>("Trees", box, nullptr, 3);
    // Only one of the three instances is given a transform, yet the batch still counts as one item
    // with all three.
    batch->batch.set_transform(1, glm::mat4(1.0f));

    SceneRenderer3D::collect(tree, tree.root(), scene);
    ASSERT_TRUE(scene.has_camera);
    EXPECT_NEAR(scene.camera.world[3].z, 5.0f, 1e-6f);
    // Items come in tree order, Shown, Shifted, then Trees, and the indexes below depend on that.
    // The assert ends the test before a short list could be indexed.
    ASSERT_EQ(scene.items.size(), 3u) << "shown, shifted and the batch; nothing under the hidden node";
    EXPECT_NEAR(scene.items[1].transform[3].y, 100.0f, 1e-5f) << "drawn at render_transform()";
    EXPECT_EQ(scene.items[2].instances.size(), 3u);
    EXPECT_TRUE(scene.sun.enabled);
    EXPECT_FLOAT_EQ(scene.sun.energy, 2.6f) << "the first sun lights the world";
    // Turning (0, 0, -1) by -0.6 about X gives a y of -sin(0.6), about -0.56.
    EXPECT_LT(scene.sun.direction.y, -0.5f) << "pitched down";
    // The scene points at the environment inside the node instead of holding a copy, so the node
    // has to outlive the scene's use of it.
    EXPECT_EQ(scene.environment, &env1->environment);
    ASSERT_EQ(scene.lights.size(), 1u);
    EXPECT_FLOAT_EQ(scene.lights[0].range, 30.0f);
}

TEST(SceneRenderer3D, HeadlessAppBuildsAnimatesAndCountsTheWorld) {
    AppConfig cfg;
    cfg.headless = true;
    cfg.fixed_dt = 1.0 / 60.0;
    App app(cfg);
    SceneRenderer3D* r = SceneRenderer3D::install(app);
    ASSERT_TRUE(r);
    // A second install on the same app returns the renderer already there, so callers may repeat
    // it.
    EXPECT_EQ(SceneRenderer3D::install(app), r);
    EXPECT_TRUE(r->renderer().device().is_null());

    auto screen = std::make_unique<Node3D>("World");
    // The raw pointer is taken before ownership moves to the tree, since screen is empty after
    // that.
    Node3D* world = screen.get();
    world->make<Camera3D>("Cam")->set_position({0, 3, 12});
    auto mat = StandardMaterial3D::create(Color(0.3f, 0.31f, 0.36f));
    world->make<MeshNode>("Body", Primitives::cylinder(2.2f, 4.5f, 14.0f, 12), mat)->set_position({0, 7, -10});
    auto* exhaust = world->make<ParticleEmitter3D>("Exhaust", 9);
    exhaust->mesh = Primitives::sphere(0.3f, 0.6f, 8, 4);
    exhaust->settings().amount = 140;
    exhaust->settings().lifetime = 1.4f;
    exhaust->settings().visibility_box = Aabb({-8, -2, -8}, {8, 26, 8});
    exhaust->set_position({0, 15.6f, -10});
    app.tree().change_screen_to(std::move(screen), "test/World");
    // Flushed by hand so that the world is in place before the first of the sixty frames.
    app.tree()._flush_screen_change();

    for (int i = 0; i < 60; ++i) ASSERT_TRUE(app.step_frame(1.0 / 60.0));
    // 140 particles over 1.4 s is 100 per second, and after one second none has reached the end of
    // its life. The margin of 2 allows for rounding across frames.
    EXPECT_NEAR(exhaust->system.alive(), 100, 2) << "a second of 140 per 1.4 s, on the frame update";
    const RenderStats3D& st = r->renderer().stats();
    EXPECT_EQ(st.items, 2u);
    EXPECT_EQ(st.draw_calls, 3u) << "the body, one instanced draw for the exhaust and the smoothed picture put on the window";
    // All living particles go out in the single instanced draw, so this count follows the emitter
    // while the draw calls stay at three.
    EXPECT_EQ(st.instances_drawn, size_t(exhaust->system.alive()));
    EXPECT_GT(st.triangles, 48u);
}
