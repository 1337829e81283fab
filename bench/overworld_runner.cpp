// The runner and the thruster on their hot paths. One fixed tick of the core runner on
// the overworld's terrain among the course's blocks and anchors (movement with its
// collide-and-slide, the heat-hook's aim ray, the camera feel), walking and sprinting in
// a circle, and swinging on the hook (goal ≤ 0.3 ms per tick). One frame of the burning
// thruster's exhaust: 140 particles simulated and handed to the renderer (goal ≤ 0.2 ms).
#include "engine/gfx3d/RenderScene3D.h"
#include "engine/input/Input.h"
#include "engine/scene3d/ParticleEmitter3D.h"
#include "game/overworld/actors/ContinentalThruster.h"
#include "game/overworld/actors/GrappleAnchor.h"
#include "game/overworld/world/TerrainField.h"
#include "tests/game/overworld/RunnerRig.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kel;
using namespace kel::game;

void course(Node3D& level) {
    static const TerrainField field;
    level.make<StaticBody>("Terrain")->add_shape(
        PhysicsShape::heights(std::make_shared<HeightField>(201, 201, 1.0f, field.heights())));
    test::add_block(level, "Pad", {0, -0.05f, 0}, {12, 0.15f, 12});
    test::add_block(level, "JumpRock", {0, 0.4f, -10}, {5, 1.6f, 3.6f});
    test::add_block(level, "CompanionStone", {-4.4f, 0.25f, -9}, {2, 0.9f, 1.8f});
    test::add_block(level, "Ridge_Left", {-14.5f, 2.8f, -25.4f}, {15, 5.6f, 3.4f});
    test::add_block(level, "Ridge_Middle", {0, 3.2f, -26}, {14, 6.4f, 3});
    test::add_block(level, "Ridge_Right", {14.5f, 2.6f, -26.7f}, {15, 5.2f, 3.6f});
    int i = 0;
    for (glm::vec3 p : {glm::vec3(-6, 4.6f, -23), glm::vec3(0, 16, -28), glm::vec3(6, 4.9f, -29)}) {
        auto a = std::make_unique<GrappleAnchor>("Anchor_" + std::to_string(i++));
        a->set_position(p);
        level.add(std::move(a));
    }
}

/// One tick of the whole screen: the runner, the pilot and probe (trivial) and the trigger pass.
void tick(test::RunnerRig& rig) {
    SceneTree& tree = rig.f.h.tree();
    Input::get().begin_tick(tree.physics_frame());
    tree.physics_tick(SceneTree::PHYSICS_DT);
    Input::get().end_tick();
    rig.probe->trail.clear();
}

void BM_RunnerTickWalking(benchmark::State& state) {
    const bool sprint = state.range(0) != 0;
    // On the pad's box, or on the terrain's grid among the cores.
    const glm::vec3 start = state.range(1) ? glm::vec3(0.0f, 0.05f, -44.0f) : glm::vec3(0.0f, 0.05f, 3.0f);
    test::RunnerRig rig(course, start);
    Input::get().action_press("move_forward");
    if (sprint) Input::get().action_press("sprint");
    for (int i = 0; i < 30; ++i) tick(rig);
    for (auto _ : state) {
        rig.runner->set_yaw(rig.runner->yaw() + 0.02f);  // a circle of about 6 m across the pad
        tick(rig);
    }
    state.counters["on_floor"] = rig.runner->is_on_floor();
    Input::get().release_all();
}
BENCHMARK(BM_RunnerTickWalking)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"sprint", "terrain"})
    ->Unit(benchmark::kMicrosecond);

void BM_RunnerTickSwinging(benchmark::State& state) {
    test::RunnerRig rig(course, {0.0f, 0.05f, -16.0f});
    auto* anchor = rig.f.h.find<GrappleAnchor>("Anchor_1");
    int attached = 0, ticks = 0;
    for (auto _ : state) {
        if (rig.runner->hook_state == CoreRunner::HookState::NONE) {
            state.PauseTiming();
            rig.runner->respawn({0.0f, 0.05f, -16.0f});
            rig.runner->hook_state = CoreRunner::HookState::ATTACHED;
            rig.runner->hook_anchor = anchor;
            rig.runner->hook_point = anchor->global_position() + glm::vec3(0.0f, -0.55f, 0.55f);
            state.ResumeTiming();
        }
        tick(rig);
        attached += rig.runner->hook_state == CoreRunner::HookState::ATTACHED;
        ++ticks;
    }
    state.counters["attached_share"] = ticks ? double(attached) / ticks : 0.0;
}
BENCHMARK(BM_RunnerTickSwinging)->Unit(benchmark::kMicrosecond);

void BM_ThrusterExhaustFrame(benchmark::State& state) {
    test::SliceFixture f;
    auto* thruster = f.screen().add(ContinentalThruster::build_main());
    thruster->fire(1.0f);
    ParticleEmitter3D& exhaust = *thruster->exhaust();
    const glm::mat4 at = exhaust.global_transform().to_mat4();
    for (int i = 0; i < 120; ++i) exhaust.system.update(1.0 / 60.0, at);
    RenderScene3D scene;
    for (auto _ : state) {
        exhaust.system.update(1.0 / 60.0, at);
        scene.clear();
        exhaust.collect(scene);
        benchmark::DoNotOptimize(scene.items.data());
    }
    state.counters["alive"] = exhaust.system.alive();
}
BENCHMARK(BM_ThrusterExhaustFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
