// Umbra troopers on their hot path: one fixed tick of 24 troopers on the overworld's terrain
// around the real thruster (goal ≤ 1.5 ms per tick), walking in from a ring 20 m out, and
// standing in range beaming into it. Between rounds the walkers are put back on the ring
// (outside the timing).
#include "engine/input/Input.h"
#include "engine/physics/StaticBody.h"
#include "game/overworld/actors/ContinentalThruster.h"
#include "game/overworld/actors/UmbraTrooper.h"
#include "game/overworld/world/TerrainField.h"
#include "tests/game/overworld/SliceFixture.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace kel;
using namespace kel::game;

constexpr int TROOPERS = 24;
constexpr glm::vec3 THRUSTER{0.0f, 0.0f, -66.0f};

struct Field {
    test::SliceFixture f;
    std::vector<UmbraTrooper*> troopers;

    Field() {
        static const TerrainField terrain;
        f.add<StaticBody>("Terrain")->add_shape(
            PhysicsShape::heights(std::make_shared<HeightField>(201, 201, 1.0f, terrain.heights())));
        f.screen().add(ContinentalThruster::build_main(THRUSTER));
        for (int i = 0; i < TROOPERS; ++i) troopers.push_back(f.add<UmbraTrooper>("Umbra_" + std::to_string(i)));
        f.input_mode().set_mode(Mode::OVERWORLD);
    }
    void ring(float radius) {
        for (int i = 0; i < TROOPERS; ++i) {
            const float a = 6.2831853f * float(i) / float(TROOPERS);
            troopers[size_t(i)]->teleport(THRUSTER + glm::vec3(std::cos(a) * radius, 0.05f, std::sin(a) * radius));
        }
    }
    void tick() {
        SceneTree& tree = f.h.tree();
        Input::get().begin_tick(tree.physics_frame());
        tree.physics_tick(SceneTree::PHYSICS_DT);
        Input::get().end_tick();
    }
};

void BM_TroopersWalking(benchmark::State& state) {
    Field field;
    field.ring(20.0f);
    for (int i = 0; i < 10; ++i) field.tick();  // settled on the ground
    int ticks = 0;
    for (auto _ : state) {
        field.tick();
        if (++ticks == 150) {  // before they reach the thruster
            state.PauseTiming();
            field.ring(20.0f);
            for (int i = 0; i < 10; ++i) field.tick();
            ticks = 0;
            state.ResumeTiming();
        }
    }
    int walking = 0;
    for (UmbraTrooper* t : field.troopers) walking += !t->is_channeling() && t->is_on_floor();
    state.counters["walking"] = walking;
}
BENCHMARK(BM_TroopersWalking)->Unit(benchmark::kMicrosecond);

void BM_TroopersChanneling(benchmark::State& state) {
    Field field;
    field.ring(5.95f);
    for (int i = 0; i < 30; ++i) field.tick();
    for (auto _ : state) field.tick();
    int beaming = 0;
    for (UmbraTrooper* t : field.troopers) beaming += t->is_channeling();
    state.counters["beaming"] = beaming;
}
BENCHMARK(BM_TroopersChanneling)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
