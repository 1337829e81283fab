/*
 * Answers a bus event by adding three box-shaped rock bodies to this node's parent and moving them
 * up out of the ground. raise_at buries each body, notes its start and end in _rising and sets
 * _age back to zero. physics_process then advances _age and places the bodies between those two
 * points until RISE_SECONDS is reached.
 */
#include "game/overworld/world/MountainRaiser.h"

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/gfx3d/Material3D.h"
#include "engine/gfx3d/Primitives.h"
#include "engine/physics/AnimatableBody.h"
#include "engine/physics/CollisionShape.h"
#include "engine/physics/PhysicsShape.h"
#include "engine/scene3d/MeshNode.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "game/services/Sfx.h"

#include <algorithm>
#include <cmath>

namespace kel::game {

MountainRaiser::MountainRaiser() : Node(NAME) {}

MountainRaiser::~MountainRaiser() = default;

void MountainRaiser::ready() {
    if (Services* s = Services::get()) s->bus().raise_mountain_range.connect(this, [this](glm::vec2 at) { raise_at(at); });
}

void MountainRaiser::raise_at(glm::vec2 at) {
    Node* holder = parent();
    if (!holder) return;
    ++_ranges;
    _rising.clear();
    _age = 0.0;
    int i = 0;
    for (const Peak& p : PEAKS) {
        auto body = std::make_unique<AnimatableBody>(format("Mountain_%d_%d", _ranges, i++));
        // The 10 m peak ends centred at y = 4.4, its foot 0.6 m below zero, and starts at y =
        // -5.8, its top 0.8 m below zero.
        const glm::vec3 to(at.x + p.offset.x, p.size.y * 0.5f - 0.6f, at.y + p.offset.y);
        const glm::vec3 from(to.x, -p.size.y * 0.5f - 0.8f, to.z);  // buried
        body->set_position(from);
        body->add_shape(PhysicsShape::box(p.size));
        auto rock = ShaderMaterial3D::create(ROCK_SHADER);
        rock->set_param("base_color", Color(0.33f, 0.29f, 0.27f));
        rock->set_param("moss_amount", 0.0f);
        body->add(std::make_unique<MeshNode>("Mesh", Primitives::box(p.size), std::move(rock)));
        AnimatableBody* added = holder->add(std::move(body));
        _rising.push_back({added, from, to});
    }
    if (Services* s = Services::get()) {
        s->bus().camera_trauma.emit(QUAKE);
        s->sfx().play("quake", 0.0f, 0.7f);
    }
}

float MountainRaiser::rise() const { return float(std::clamp(_age / RISE_SECONDS, 0.0, 1.0)); }

void MountainRaiser::physics_process(double dt) {
    // _age starts out equal to RISE_SECONDS, so nothing moves until raise_at resets it.
    if (_age >= RISE_SECONDS) return;
    _age = std::min(RISE_SECONDS, _age + dt);
    // Eased out: it bursts up and settles.
    const float k = 1.0f - std::pow(1.0f - rise(), 2.0f);
    // The tremble is zero on the last tick, where rise() is 1, so the peaks stop exactly at their
    // end points.
    const float tremble = _age < RISE_SECONDS ? 0.05f * std::sin(float(_age) * 70.0f) : 0.0f;
    for (Rising& r : _rising)
        if (AnimatableBody* b = r.body.get()) b->set_position(r.from + (r.to - r.from) * k + glm::vec3(tremble, 0.0f, 0.0f));
}

} // namespace kel::game
