// Per-frame engine overhead: a tree of 1000 idle nodes with 50 running
// tweens, one fixed tick and one frame update per iteration (the 60 Hz case).
#include "engine/core/SceneTree.h"

#include <benchmark/benchmark.h>

using namespace kel;

namespace {

struct Idle : Node {
    using Node::Node;
    float value = 0.0f;
};

void BM_EngineFrame1000Nodes50Tweens(benchmark::State& state) {
    SceneTree tree;
    auto screen = std::make_unique<Node>("Screen");
    std::vector<Idle*> nodes;
    // A realistic shape: 50 panels of 19 children each.
    for (int p = 0; p < 50; ++p) {
        auto* panel = screen->make<Idle>("Panel" + std::to_string(p));
        nodes.push_back(panel);
        for (int c = 0; c < 19; ++c) nodes.push_back(panel->make<Idle>("Item" + std::to_string(c)));
    }
    tree.change_screen_to(std::move(screen));
    tree.end_frame();
    for (int i = 0; i < 50; ++i) {
        auto tw = tree.create_tween(nodes[size_t(i) * 20]);
        tw->set_loops(0);
        tw->tween_property(&nodes[size_t(i) * 20]->value, 1.0f, 0.5).set_trans(Trans::SINE);
        tw->tween_property(&nodes[size_t(i) * 20]->value, 0.0f, 0.5);
    }
    for (auto _ : state) {
        tree.physics_tick(SceneTree::PHYSICS_DT);
        tree.process_frame(1.0 / 60.0);
        tree.end_frame();
    }
    state.counters["nodes"] = double(nodes.size() + 2);
    state.counters["tweens"] = double(tree.tween_count());
}
BENCHMARK(BM_EngineFrame1000Nodes50Tweens)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
