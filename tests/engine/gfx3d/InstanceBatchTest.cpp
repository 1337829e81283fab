// Instanced batches: slots start unused (zero scale), are filled, freed and reused, and only
// used slots in view are handed to the GPU.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/gfx/RenderDevice.h"
#include "engine/gfx3d/InstanceBatch.h"
#include "engine/gfx3d/Primitives.h"
#include "engine/gfx3d/Renderer3D.h"

using namespace kel;

namespace {
// Checks slot bookkeeping on a batch alone, then what Renderer3D draws from a batch on a null
// device. The rendering tests place slots with at(), hand the batch's instances and version to a
// scene item, render, and read the outcome from last_frame() and stats(). The item's version
// number is a copy, so a test that changes a batch refreshes it before the next render, unless the
// item uses 0 to have its instances placed afresh.
glm::mat4 at(float x, float z, float s = 1.0f) {
    return glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(x, 0, z)), glm::vec3(s));
}
} // namespace

TEST(InstanceBatch, SlotsStartUnusedAndAreReusedAfterRelease) {
    InstanceBatch b(4);
    EXPECT_EQ(b.count(), 4);
    EXPECT_EQ(b.used_count(), 0) << "every slot starts at zero scale";
    EXPECT_EQ(b.acquire(at(1, 0)), 0);
    EXPECT_EQ(b.acquire(at(2, 0)), 1);
    // Filling slot 3 directly leaves only slot 2 empty; once slot 0 is released, the next acquires
    // must return 0, then 2, and then grow the batch to reach 4.
    b.set_transform(3, at(3, 0));
    b.release(0);
    EXPECT_FALSE(b.is_used(0));
    EXPECT_EQ(b.acquire(at(5, 0), {1, 0, 0, 1}), 0) << "the freed slot is taken first";
    EXPECT_EQ(b.acquire(at(6, 0)), 2);
    EXPECT_EQ(b.acquire(at(7, 0)), 4) << "a full batch grows";
    EXPECT_EQ(b.count(), 5);
    EXPECT_EQ(b.used_count(), 5);
    EXPECT_EQ(b.color(0), glm::vec4(1, 0, 0, 1));
    // Slot 3 was filled before the batch grew, so its translation (column 3 of a glm matrix) shows
    // that growing keeps what the slots hold.
    EXPECT_NEAR(b.transform(3)[3].x, 3.0f, 1e-6f);
    b.set_transform(9, at(1, 1)); // out of range: ignored
    EXPECT_EQ(b.count(), 5);
}

TEST(InstanceBatch, OnlyUsedSlotsInViewReachTheDrawAndTheLowTierThinsThem) {
    auto dev = RenderDevice::create_null({1280, 720});
    Renderer3D r(*dev);
    MeshRef mesh = Primitives::box({1, 1, 1});
    InstanceBatch b(200);
    for (int i = 0; i < 100; ++i) b.set_transform(i, at(float(i % 10) - 5.0f, -10.0f - float(i / 10)));
    // This makes 101 used slots; the other 99 keep zero scale and count neither as drawn nor as
    // culled.
    b.set_transform(150, at(0, 40)); // behind the camera
    RenderScene3D scene;
    scene.has_camera = true; // at the origin, looking down -Z
    RenderItem3D item;
    item.mesh = mesh.get();
    item.instances = b.instances();
    item.instances_version = b.version();   // kept between frames: the tier switch must still show
    item.low_tier_density = 0.5f;
    scene.items.push_back(item);

    r.set_quality(QualityTier::HIGH);
    r.render(scene, {1280, 720});
    ASSERT_EQ(r.last_frame().opaque_draws.size(), 1u);
    EXPECT_EQ(r.last_frame().opaque_draws[0].instance_count, 100u);
    EXPECT_EQ(r.stats().instances_culled, 1u) << "the one behind";
    EXPECT_EQ(r.stats().triangles, 100u * 12u);
    EXPECT_EQ(r.stats().draw_calls, 2u) << "one for the batch, one putting the smoothed picture on the window";

    r.set_quality(QualityTier::LOW);
    r.render(scene, {1280, 720});
    // Copied out to compare with the frame after. Half of 100 would be 50; the bounds leave room
    // for how the slots are picked.
    const uint32_t low = r.last_frame().opaque_draws[0].instance_count;
    EXPECT_GT(low, 30u);
    EXPECT_LT(low, 70u);
    r.render(scene, {1280, 720});
    EXPECT_EQ(r.last_frame().opaque_draws[0].instance_count, low) << "the same slots every frame";
}

// The renderer keeps a still batch's world placements between frames: whatever changes (a
// slot, the node's placement, the tier, another batch in the same storage) shows the next frame.
TEST(InstanceBatch, KeptPlacementsFollowEveryChange) {
    auto dev = RenderDevice::create_null({1280, 720});
    Renderer3D r(*dev);
    r.set_quality(QualityTier::HIGH);
    MeshRef mesh = Primitives::box({1, 1, 1});
    InstanceBatch b(4);
    for (int i = 0; i < 4; ++i) b.set_transform(i, at(float(i), -10.0f));
    RenderScene3D scene;
    scene.has_camera = true;
    RenderItem3D item;
    item.mesh = mesh.get();
    item.instances = b.instances();
    item.instances_version = b.version();
    scene.items.push_back(item);
    // Renders one frame and lists the world x of each instance in the first opaque draw.
    // instance_first offsets into the frame's instance array; with no draw the list is empty.
    auto drawn_x = [&] {
        r.render(scene, {1280, 720});
        std::vector<float> xs;
        const Frame3D& f = r.last_frame();
        if (f.opaque_draws.empty()) return xs;
        const DrawCall3D& d = f.opaque_draws[0];
        for (uint32_t i = 0; i < d.instance_count; ++i) xs.push_back(f.instances[d.instance_first + i].origin().x);
        return xs;
    };
    EXPECT_EQ(drawn_x(), (std::vector<float>{0, 1, 2, 3}));
    EXPECT_EQ(drawn_x(), (std::vector<float>{0, 1, 2, 3}));

    b.set_transform(2, at(-2.0f, -10.0f));
    scene.items[0].instances_version = b.version();
    EXPECT_EQ(drawn_x(), (std::vector<float>{0, 1, -2, 3})) << "a slot moved";
    // The version stays the same here, so the node's placement alone must bring the change: slot 2
    // at -2 lands on -1.5.
    scene.items[0].transform = at(0.5f, 0.0f);
    EXPECT_EQ(drawn_x(), (std::vector<float>{0.5f, 1.5f, -1.5f, 3.5f})) << "the node moved";
    b.release(0);
    scene.items[0].instances_version = b.version();
    EXPECT_EQ(drawn_x(), (std::vector<float>{1.5f, -1.5f, 3.5f})) << "a slot freed";
    // Unversioned instances (filled by hand) are placed afresh every frame.
    InstanceBatch hand(1);
    hand.set_transform(0, at(7.0f, -10.0f));
    // Going back to the untouched item drops the 0.5 shift, so the slot at 7 is drawn at 7.
    scene.items[0] = item;
    scene.items[0].instances = hand.instances();
    scene.items[0].instances_version = 0;
    EXPECT_EQ(drawn_x(), (std::vector<float>{7.0f}));
    hand.set_transform(0, at(6.0f, -10.0f));
    EXPECT_EQ(drawn_x(), (std::vector<float>{6.0f}));
}
