/*
 * Moves a slab to a randomly offset resting place when an event strikes near enough. ready() seeds
 * the generator, adds absent child parts, records the resting position and connects to the bus.
 * on_tectonic_event picks the target and sets is_shifting, and physics_process carries the slab
 * there, then clears the flag and makes the target the new rest. The dust emitter runs between
 * those two moments.
 */
#include "game/overworld/world/TectonicPlate.h"

#include "game/art/RockMesh.h"

#include "engine/gfx3d/Material3D.h"
#include "engine/gfx3d/Primitives.h"
#include "engine/gfx3d/StandardMaterial3D.h"
#include "engine/physics/CollisionShape.h"
#include "engine/scene3d/MeshNode.h"
#include "engine/scene3d/ParticleEmitter3D.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace kel::game {

TectonicPlate::TectonicPlate(std::string name) : AnimatableBody(std::move(name)) {}

TectonicPlate::~TectonicPlate() = default;

void TectonicPlate::ready() {
    // The seed comes from plate_id, so plates with different ids do not share a seed.
    _rng.set_seed(0x7ec70 + std::uint64_t(plate_id));
    _make_missing_parts();
    original_position = position();
    if (Services* s = Services::get())
        s->bus().tectonic_event.connect(this, [this](float intensity, glm::vec2 at) { on_tectonic_event(intensity, at); });
}

// A collision shape is recognised by type under whatever name, but the mesh and the dust by their
// names. A dust emitter already present keeps its own settings.
void TectonicPlate::_make_missing_parts() {
    bool has_shape = false;
    for (const auto& c : children()) has_shape = has_shape || dynamic_cast<CollisionShape*>(c.get());
    if (!has_shape) add_shape(PhysicsShape::box(plate_size), {}, "PlateCollision");
    if (!get_child_named("PlateMesh")) {
        auto rock = ShaderMaterial3D::create(ROCK_SHADER);
        rock->set_param("base_color", plate_color);
        make<MeshNode>("PlateMesh", RockMesh::build(plate_size, RockMesh::seed_of(name()) ^ uint32_t(plate_id)), std::move(rock));
    }
    _dust = dynamic_cast<ParticleEmitter3D*>(get_child_named("PlateDust"));
    if (!_dust) {
        _dust = make<ParticleEmitter3D>("PlateDust", std::uint64_t(0xd05700) + std::uint64_t(plate_id));
        ParticleSettings3D& d = _dust->settings();
        d.amount = 40;
        d.lifetime = 1.6f;
        d.shape = ParticleSettings3D::Shape::BOX;
        d.box_extents = {plate_size.x * 0.5f, 0.1f, plate_size.z * 0.5f};
        d.direction = {0.0f, 1.0f, 0.0f};
        d.spread_degrees = 50.0f;
        d.speed_min = 0.6f;
        d.speed_max = 2.2f;
        d.gravity = {0.0f, -0.6f, 0.0f};
        d.damping = 0.8f;
        d.scale_min = 0.6f;
        d.scale_max = 1.6f;
        d.scale_end = 2.2f;
        Gradient g;
        // Alpha climbs from 0 to 0.55 over the first fifth of a particle's life and then fades to
        // 0, so puffs neither pop in nor vanish abruptly.
        g.add_point(0.0f, {0.55f, 0.5f, 0.46f, 0.0f});
        g.add_point(0.2f, {0.55f, 0.5f, 0.46f, 0.55f});
        g.add_point(1.0f, {0.45f, 0.42f, 0.4f, 0.0f});
        d.color_ramp = g;
        // The box leaves 3 m around the slab's half size and 4 m more above for rising dust: a 6 x
        // 1 x 6 slab gives a top at 7.5 m over the emitter.
        const glm::vec3 half = plate_size * 0.5f + glm::vec3(3.0f);
        d.visibility_box = {-half, half + glm::vec3(0.0f, 4.0f, 0.0f)};
        _dust->set_position({0.0f, plate_size.y * 0.5f, 0.0f});
        _dust->mesh = Primitives::sphere(0.25f, 0.5f, 6, 3);
        auto m = StandardMaterial3D::create(Color::white());
        m->set_translucent(true);
        m->set_roughness(1.0f);
        _dust->material = m;
        _dust->set_emitting(false);
    }
}

bool TectonicPlate::on_tectonic_event(float intensity, glm::vec2 epicenter) {
    // Refusing events here keeps _from, _to and _elapsed intact for the shift under way.
    if (is_shifting) return false;
    const glm::vec2 here(global_position().x, global_position().z);
    const float d = glm::distance(here, epicenter * EPICENTER_SCALE);
    if (d >= EVENT_REACH) return false;  // at the edge of its reach the shift would be nil
    // Strength falls off linearly with distance. For a plate at x = 25 and an epicentre of (1, 0),
    // which is 50 m along x, d is 25; intensity 1 then gives 0.75, so the height changes by at
    // most 2.25 m with the default range.
    const float local = intensity * (1.0f - d / EVENT_REACH);
    const glm::vec3 offset(float(_rng.randf_range(-lateral_shift_range, lateral_shift_range)),
                           float(_rng.randf_range(-vertical_shift_range, vertical_shift_range)),
                           float(_rng.randf_range(-lateral_shift_range, lateral_shift_range)));
    _from = position();
    _to = original_position + offset * local;
    _elapsed = 0.0f;
    is_shifting = true;
    if (_dust) _dust->set_emitting(true);
    if (Services* s = Services::get()) s->bus().camera_trauma.emit(local * 0.5f);
    return true;
}

// The shift runs on the tick, so a runner standing on the plate rides it at any frame rate.
void TectonicPlate::physics_process(double dt) {
    if (!is_shifting) return;
    _elapsed += float(dt);
    // A duration of zero or less completes the shift on the first tick instead of dividing by it.
    const float k = shake_duration > 0.0f ? std::min(_elapsed / shake_duration, 1.0f) : 1.0f;
    glm::vec3 at = _from + (_to - _from) * k;
    if (k < 1.0f) {
        // A tremble that dies out as the slab settles.
        const float amp = TREMBLE * (1.0f - k);
        // The two axes swing at different rates, so the slab wanders rather than shaking along one
        // line. Halfway through, the amplitude is 0.03 m.
        at += glm::vec3(std::sin(_elapsed * 71.0f), 0.0f, std::cos(_elapsed * 59.0f)) * amp;
        set_position(at);
        return;
    }
    // The slab is put exactly on the target, without tremble, and that target becomes the base for
    // the next event's offset. This is how successive shifts accumulate.
    set_position(_to);
    is_shifting = false;
    original_position = _to;
    if (_dust) _dust->set_emitting(false);
}

} // namespace kel::game
