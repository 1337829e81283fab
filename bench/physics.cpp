// Collision costs of the overworld on its own terrain, per fixed tick: one
// character's move_and_slide on the 201 × 201 grid among the course's blocks
// (goal ≤ 100 µs), 24 Umbra troopers closing on the thruster (≤ 1.5 ms per
// tick for all), a 60 m camera ray (≤ 10 µs), the trigger pass, and building
// the grid's shape (≤ 20 ms). Arg closed_form:1 queries the grid in closed
// form (what the game does), closed_form:0 through Bullet's triangle tests.
#include "engine/core/Rng.h"
#include "engine/core/SceneTree.h"
#include "engine/physics/CharacterBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/StaticBody.h"
#include "engine/physics/TriggerArea.h"
#include "game/overworld/world/TerrainField.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <memory>
#include <vector>

using namespace kel;

namespace {

// The overworld's own ground, sampled as the terrain generator does.
const kel::game::TerrainField& ground() {
    static const kel::game::TerrainField field;
    return field;
}

float ground_height(float x, float z) { return float(ground().get_height_at(x, z)); }

std::vector<float> ground_samples() { return ground().heights(); }

void box(Node& parent, glm::vec3 center, glm::vec3 size) {
    auto* b = parent.make<StaticBody>("Block");
    b->set_position(center);
    b->add_shape(PhysicsShape::box(size));
}

// The course of the overworld: terrain, pad, rocks, ridge, anchors, cores, thruster.
struct Course {
    SceneTree tree;
    Node3D* root = nullptr;
    explicit Course(bool closed_form) {
        auto screen = std::make_unique<Node3D>("Course");
        root = screen.get();
        root->make<StaticBody>("Terrain")->add_shape(
            PhysicsShape::heights(std::make_shared<HeightField>(201, 201, 1.0f, ground_samples())));
        box(*root, {0, -0.05f, 0}, {12, 0.15f, 12});
        box(*root, {0, 0.4f, -10}, {5, 1.6f, 3.6f});
        box(*root, {-4.4f, 0.25f, -9}, {2, 0.9f, 1.8f});
        box(*root, {-14.5f, 2.8f, -25.4f}, {15, 5.6f, 3.4f});
        box(*root, {0, 3.2f, -26}, {14, 6.4f, 3});
        box(*root, {14.5f, 2.6f, -26.7f}, {15, 5.2f, 3.6f});
        for (glm::vec3 p : {glm::vec3(-6, 4.6f, -23), glm::vec3(0, 16, -28), glm::vec3(6, 4.9f, -29)}) {
            auto* a = root->make<StaticBody>("Anchor");
            a->set_position(p);
            a->set_collision_layer(2);
            a->set_collision_mask(0);
            a->add_shape(PhysicsShape::sphere(0.55f));
        }
        for (glm::vec3 p : {glm::vec3(-6, 1, -44), glm::vec3(0, 1, -47), glm::vec3(6, 1, -44), glm::vec3(-12, 1, -50),
                            glm::vec3(12, 1, -50)}) {
            auto* core = root->make<TriggerArea>("Core");
            core->set_position(p);
            core->add_shape(PhysicsShape::sphere(1.6f));
        }
        auto* thruster = root->make<StaticBody>("MainThruster");
        thruster->set_position({0, 0, -66});
        thruster->add_shape(PhysicsShape::cylinder(5.5f, 0.12f), Transform3D{glm::mat3(1.0f), {0, 0.06f, 0}});
        thruster->add_shape(PhysicsShape::cylinder(4.5f, 14.0f), Transform3D{glm::mat3(1.0f), {0, 7.0f, 0}});
        tree.change_screen_to(std::move(screen));
        tree.end_frame();
        PhysicsWorld::of(tree).set_height_fields_in_closed_form(closed_form);
    }
};

// A runner-like walk: 7 m/s around a loop, gravity, a jump now and then.
struct Runner : CharacterBody {
    using CharacterBody::CharacterBody;
    glm::vec2 centre{0, -30};
    float radius = 20.0f, angle = 0.0f;
    int tick = 0;
    void step(double dt) {
        angle += float(7.0 / radius * dt);
        const glm::vec2 dir(-std::sin(angle), std::cos(angle));
        velocity.x = dir.x * 7.0f;
        velocity.z = dir.y * 7.0f;
        if (is_on_floor()) velocity.y = (++tick % 90 == 0) ? 9.0f : 0.0f;
        else velocity.y = std::max(velocity.y - 22.0f * float(dt), -40.0f);
        move_and_slide(dt);
    }
};

void BM_CharacterMoveAndSlide(benchmark::State& state) {
    const bool closed_form = state.range(0) != 0;
    const bool hills = state.range(1) != 0;
    Course course(closed_form);
    auto* r = course.root->make<Runner>("Runner");
    if (hills) {  // rolling ground west of the course strip
        r->centre = {-57, -22};
        r->radius = 14.0f;
    }
    r->set_position({r->centre.x + r->radius, ground_height(r->centre.x + r->radius, r->centre.y) + 1.0f, r->centre.y});
    for (int i = 0; i < 120; ++i) r->step(SceneTree::PHYSICS_DT);  // land first
    int floor_ticks = 0, n = 0;
    for (auto _ : state) {
        r->step(SceneTree::PHYSICS_DT);
        floor_ticks += r->is_on_floor();
        ++n;
    }
    state.counters["on_floor_%"] = 100.0 * floor_ticks / std::max(1, n);
}
BENCHMARK(BM_CharacterMoveAndSlide)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"closed_form", "hills"})
    ->Unit(benchmark::kMicrosecond);

// 24 troopers dropped in a ring walk to the thruster and crowd at its foot.
void BM_TwentyFourTroopers(benchmark::State& state) {
    Course course(state.range(0) != 0);
    std::vector<CharacterBody*> troopers;
    for (int i = 0; i < 24; ++i) {
        auto* t = course.root->make<CharacterBody>("Umbra");
        const float a = 6.2831853f * float(i) / 24.0f + 0.4f, d = 10.0f + float(i % 3) * 4.0f;
        t->set_position({std::cos(a) * d, 6.0f, -66.0f + std::sin(a) * d});
        troopers.push_back(t);
    }
    auto tick = [&] {
        for (CharacterBody* t : troopers) {
            glm::vec3 to = glm::vec3(0, 0, -66) - t->global_position();
            to.y = 0;
            if (t->is_on_floor()) {
                const float len = glm::length(to);
                const glm::vec3 walk = len > 6.0f ? to / len * 4.5f : glm::vec3(0.0f);
                t->velocity = {walk.x, 0.0f, walk.z};
            } else {
                t->velocity.y -= 22.0f * float(SceneTree::PHYSICS_DT);
            }
            t->move_and_slide();
        }
    };
    for (int i = 0; i < 60; ++i) tick();  // they land
    for (auto _ : state) tick();
    state.counters["troopers"] = 24;
}
BENCHMARK(BM_TwentyFourTroopers)->Arg(1)->Arg(0)->ArgName("closed_form")->Unit(benchmark::kMicrosecond);

// The hook's aim and the autopilot's look-ahead: 60 m rays from head height.
void BM_Ray60m(benchmark::State& state) {
    Course course(true);
    PhysicsWorld& w = PhysicsWorld::of(course.tree);
    Rng rng(3);
    std::vector<RayQuery> rays;
    for (int i = 0; i < 256; ++i) {
        const glm::vec3 eye(float(rng.randf_range(-20, 20)), 1.6f, float(rng.randf_range(-60, 5)));
        const float yaw = float(rng.randf_range(0, 6.2831853)), pitch = float(rng.randf_range(-0.6, 0.5));
        const glm::vec3 dir(std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw));
        rays.push_back({eye, eye + dir * 60.0f});
    }
    size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        hits += bool(w.intersect_ray(rays[i]));
        i = (i + 1) % rays.size();
    }
    state.counters["hit_%"] = 100.0 * hits / double(std::max<size_t>(1, size_t(state.iterations())));
}
BENCHMARK(BM_Ray60m)->Unit(benchmark::kMicrosecond);

// The end-of-tick trigger pass: five core pickups and a runner crossing them.
void BM_TriggerPassFiveCores(benchmark::State& state) {
    Course course(true);
    auto* r = course.root->make<Runner>("Runner");
    r->centre = {0, -47};
    r->radius = 4.0f;
    r->set_position({4, 0.5f, -47});
    for (int i = 0; i < 60; ++i) r->step(SceneTree::PHYSICS_DT);
    PhysicsWorld& w = PhysicsWorld::of(course.tree);
    for (auto _ : state) w._step(SceneTree::PHYSICS_DT);
}
BENCHMARK(BM_TriggerPassFiveCores)->Unit(benchmark::kMicrosecond);

// Building the terrain's collision: the grid, then Bullet's shape with its ray accelerator.
void BM_BuildHeightFieldShape(benchmark::State& state) {
    const std::vector<float> samples = ground_samples();
    for (auto _ : state) {
        auto field = std::make_shared<HeightField>(201, 201, 1.0f, samples);
        auto shape = PhysicsShape::heights(field).build();
        benchmark::DoNotOptimize(shape.get());
    }
}
BENCHMARK(BM_BuildHeightFieldShape)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
