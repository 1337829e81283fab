// Drawing transforms of a 3D scene, once per frame: 250 small hierarchies
// (root, two levels, four leaves: 1750 nodes) whose roots move every tick or
// stand still, read at a leftover fraction of half a tick, as the renderer
// reads every mesh.
#include "engine/core/SceneTree.h"
#include "engine/scene3d/Node3D.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace kel;

namespace {

struct Mover : Node3D {
    using Node3D::Node3D;
    void physics_process(double) override { set_position(position() + glm::vec3(0.01f, 0.0f, 0.0f)); }
};

void BM_RenderTransforms1000Leaves(benchmark::State& state) {
    const bool moving = state.range(0) != 0;
    SceneTree tree;
    auto screen = std::make_unique<Node3D>("Scene");
    std::vector<Node3D*> leaves;
    for (int i = 0; i < 250; ++i) {
        Node3D* root = moving ? static_cast<Node3D*>(screen->make<Mover>("Body")) : screen->make<Node3D>("Prop");
        Node3D* mid = root->make<Node3D>("Pivot")->make<Node3D>("Mount");
        for (int k = 0; k < 4; ++k) leaves.push_back(mid->make<Node3D>("Mesh"));
    }
    tree.change_screen_to(std::move(screen));
    tree.end_frame();
    tree.physics_tick(SceneTree::PHYSICS_DT);
    tree.set_physics_fraction(0.5);
    for (auto _ : state) {
        tree.end_frame();  // a new frame: last frame's drawing transforms are stale
        float sum = 0.0f;
        for (Node3D* leaf : leaves) sum += leaf->render_transform().origin.x;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_RenderTransforms1000Leaves)->Arg(0)->Arg(1)->ArgName("moving")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
