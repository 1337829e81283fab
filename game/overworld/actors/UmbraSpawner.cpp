/*
 * Sends squads of troopers down near random continental thrusters while the bus phase is FREEZE.
 * The phase signal switches the timer in process on and off, and the timer calls spawn_squad,
 * which picks the place and drops the members one after another through make_trooper. Members
 * still waiting carry the _generation they were started in; _clear moves it on, so they do nothing
 * after a reset.
 */
#include "game/overworld/actors/UmbraSpawner.h"

#include "engine/core/RunSeed.h"
#include "engine/core/SceneTree.h"
#include "engine/gfx3d/Primitives.h"
#include "engine/gfx3d/StandardMaterial3D.h"
#include "engine/physics/PhysicsShape.h"
#include "engine/scene3d/ParticleEmitter3D.h"
#include "game/overworld/actors/UmbraTrooper.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"

#include <cmath>

namespace kel::game {

namespace {

constexpr double TAU = 6.283185307179586;

Gradient jet_ramp() {
    Gradient g;
    g.add_point(0.0f, {0.7f, 0.3f, 1.0f, 0.9f});
    g.add_point(1.0f, {0.25f, 0.05f, 0.4f, 0.0f});
    return g;
}

} // namespace

UmbraSpawner::UmbraSpawner(std::uint64_t seed) : Node3D(NAME), _rng(seed ? seed : RunSeed::stream_seed("umbra_spawner")) {}

UmbraSpawner::~UmbraSpawner() = default;

std::unique_ptr<UmbraTrooper> UmbraSpawner::make_trooper() {
    auto t = std::make_unique<UmbraTrooper>("UmbraTrooper");
    // The trooper's own setup looks for a capsule among its children and adds its default one only
    // when there is none, so this one is kept.
    t->add_shape(PhysicsShape::capsule(0.5f, 2.0f), Transform3D{glm::mat3(1.0f), {0.0f, 1.0f, 0.0f}});
    auto* jets = t->make<ParticleEmitter3D>("JetpackParticles", std::uint64_t(0x1e7));
    ParticleSettings3D& s = jets->settings();
    s.amount = 24;
    s.lifetime = 0.5f;
    s.direction = {0.0f, -1.0f, 0.0f};
    s.spread_degrees = 12.0f;
    s.speed_min = 0.5f;
    s.speed_max = 1.0f;
    s.gravity = glm::vec3(0.0f);
    s.scale_min = 0.5f;
    s.scale_max = 0.9f;
    s.scale_end = 0.1f;
    s.color_ramp = jet_ramp();
    s.visibility_box = {glm::vec3(-2.0f, -4.0f, -2.0f), glm::vec3(2.0f, 2.0f, 2.0f)};
    jets->set_position({0.0f, 0.9f, 0.25f});
    jets->mesh = Primitives::sphere(0.12f, 0.24f, 6, 3);
    auto m = StandardMaterial3D::create(Color(0.6f, 0.3f, 1.0f));
    m->set_unshaded(true);
    m->set_emission(Color(0.6f, 0.3f, 1.0f));
    m->set_emission_strength(2.0f);
    m->blend = Blend3D::ADD;
    m->cast_shadows = false;
    jets->material = m;
    // The trooper finds this emitter by its name and switches it on while it is off the floor.
    jets->set_emitting(false);
    return t;
}

void UmbraSpawner::ready() {
    if (Services* s = Services::get()) {
        PlanetaryStateBus& bus = s->bus();
        bus.phase_changed.connect(this, &UmbraSpawner::_on_phase);
        bus.reset_transient.connect(this, [this] { _clear(); });
    }
}

void UmbraSpawner::_on_phase(int, int new_phase) {
    const bool was = is_active;
    is_active = new_phase == int(Phase::FREEZE);
    // Only the change into FREEZE sets the timer, so a repeated FREEZE signal does not disturb it.
    // With the default 20 s interval it starts at 10 s, and the first squad comes 10 s later.
    if (is_active && !was) spawn_timer = spawn_interval * 0.5;
}

void UmbraSpawner::process(double dt) {
    if (!is_active) return;
    spawn_timer += dt;
    // active_squads counts squads started and is not lowered when troopers fall, so the limit
    // holds for the spawner's whole life.
    if (spawn_timer >= spawn_interval && active_squads < max_concurrent_squads) {
        spawn_squad();
        spawn_timer = 0.0;
    }
}

bool UmbraSpawner::spawn_squad() {
    const int size = _rng.randi_range(squad_size_min, squad_size_max);
    std::vector<Node*> thrusters = tree()->get_nodes_in_group("continental_thrusters");
    if (thrusters.empty()) return false;
    auto* thruster = Node3D::as_3d(thrusters[size_t(_rng.randi_range(0, int(thrusters.size()) - 1))]);
    if (!thruster) return false;
    const double angle = _rng.randf_range(0.0, TAU);
    const double distance = _rng.randf_range(20.0, spawn_radius);
    const glm::vec3 origin =
        thruster->global_position() + glm::vec3(float(std::cos(angle)), 0.0f, float(std::sin(angle))) * float(distance);
    ++active_squads;
    const std::uint64_t generation = _generation;
    for (int i = 0; i < size; ++i) {
        glm::vec3 at = origin + glm::vec3(float(_rng.randf_range(-SPREAD, SPREAD)), 0.0f,
                                          float(_rng.randf_range(-SPREAD, SPREAD)));
        // The height is a world height of 30 to 40 m, not one above the thruster; only x and z
        // follow the squad's origin.
        at.y = DROP_HEIGHT + float(_rng.randf_range(0.0, DROP_HEIGHT_RANGE));
        ++_pending;
        // The landing point is drawn before the wait and captured by value, so a cancelled member
        // has used the same random numbers as one that drops.
        auto drop = [this, at, generation] {
            if (generation != _generation) return;
            --_pending;
            auto t = make_trooper();
            // The trooper becomes this node's child, so the world point is turned into an offset
            // from it.
            t->set_position(at - global_position());
            _troopers.emplace_back(add(std::move(t)));
        };
        // The first member drops inside this call. A squad of 4 leaves 3 pending, due after 0.3,
        // 0.6 and 0.9 s.
        if (i == 0) drop();
        else tree()->after(MEMBER_SPACING * i, this, drop);
    }
    return true;
}

std::vector<UmbraTrooper*> UmbraSpawner::troopers() const {
    std::vector<UmbraTrooper*> out;
    for (const NodeRef<UmbraTrooper>& t : _troopers)
        if (UmbraTrooper* u = t.get(); u && !u->is_queued_for_deletion()) out.push_back(u);
    return out;
}

void UmbraSpawner::_clear() {
    ++_generation;
    _pending = 0;
    for (NodeRef<UmbraTrooper>& t : _troopers)
        if (UmbraTrooper* u = t.get()) u->queue_free();
    _troopers.clear();
}

} // namespace kel::game
