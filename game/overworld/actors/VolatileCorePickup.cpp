/*
 * Assembles a collectable core from children looked up by name, making those that are absent, then
 * animates it until a body in the "player" group enters its trigger. Taking and restoring are two
 * halves of one toggle over the collected flag, the gem, the light and the trigger's monitoring.
 * The flag stops the animation and blocks a second take. The state bus carries the count raised on
 * taking and, through reset_transient, the signal that brings the core back.
 */
#include "game/overworld/actors/VolatileCorePickup.h"

#include "engine/gfx3d/Primitives.h"
#include "engine/gfx3d/StandardMaterial3D.h"
#include "engine/scene3d/MeshNode.h"
#include "engine/scene3d/ParticleEmitter3D.h"
#include "engine/scene3d/PointLight3D.h"
#include "game/art/SectorArt.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "game/services/Sfx.h"

#include <cmath>

namespace kel::game {

namespace {

constexpr Color GEM_COLOR{1.0f, 0.55f, 0.15f};
constexpr Color GEM_EMISSION{1.0f, 0.6f, 0.15f};
constexpr Color OUTLINE{0.03f, 0.02f, 0.05f};
// Applied to the gem's own mesh: 0.45 m * 1.28 = 0.576 m, so the rim stands about 0.13 m outside a
// default gem.
constexpr float OUTLINE_SCALE = 1.28f;
constexpr Color LIGHT_COLOR{1.0f, 0.6f, 0.2f};

std::unique_ptr<ParticleEmitter3D> make_burst(std::uint64_t seed) {
    auto e = std::make_unique<ParticleEmitter3D>("PickupBurst", seed);
    ParticleSettings3D& s = e->settings();
    s.amount = 36;
    s.lifetime = 0.7f;
    s.one_shot = true;
    s.explosiveness = 1.0f;
    s.lifetime_randomness = 0.4f;
    s.shape = ParticleSettings3D::Shape::SPHERE;
    s.sphere_radius = 0.3f;
    s.spread_degrees = 180.0f;
    s.speed_min = 3.0f;
    s.speed_max = 7.0f;
    s.gravity = {0.0f, -6.0f, 0.0f};
    s.damping = 4.0f;
    s.scale_min = 0.6f;
    s.scale_max = 1.0f;
    s.scale_end = 0.0f;
    s.color_ramp.add_point(0.0f, {1.0f, 0.85f, 0.45f, 1.0f});
    s.color_ramp.add_point(1.0f, {1.0f, 0.45f, 0.1f, 0.0f});
    s.visibility_box = {glm::vec3(-6.0f), glm::vec3(6.0f)};
    e->mesh = Primitives::sphere(0.07f, 0.14f, 6, 3);
    auto m = StandardMaterial3D::create();
    m->set_unshaded(true);
    m->blend = Blend3D::ADD;
    m->cast_shadows = false;
    e->material = m;
    // Kept silent until _collect calls restart; the one-shot burst should not go off while the
    // core is being built.
    e->set_emitting(false);
    return e;
}

} // namespace

VolatileCorePickup::VolatileCorePickup(std::string name) : TriggerArea(std::move(name)) {}

void VolatileCorePickup::ready() {
    add_to_group("volatile_cores");
    rest_height = global_position().y;

    _gem = dynamic_cast<MeshNode*>(get_child_named("Gem"));
    if (!_gem) {
        // The off palette keeps its two tones; a colour-vision palette takes its own.
        const std::string& mode = SectorArt::colour_vision();
        auto m = StandardMaterial3D::create(mode == "off" ? GEM_COLOR : SectorArt::core_colour(mode));
        m->set_roughness(0.25f);
        m->set_metallic(0.4f);
        m->set_emission(mode == "off" ? GEM_EMISSION : SectorArt::core_colour(mode));
        m->set_emission_strength(3.0f);
        _gem = make<MeshNode>("Gem", Primitives::sphere(GEM_RADIUS, GEM_HEIGHT, 4, 2, false), m);
        _gem->set_rotation({GEM_TILT, 0.0f, 0.0f});
    }
    // A dark shell just outside the gem (its back faces only): over bright snow the glow alone
    // is about as light as what is behind it; the rim of shadow keeps it at 3:1 there too.
    if (!_gem->get_child_named("GemOutline")) {
        // One material for every core's shell, so the renderer draws them as one instanced call.
        static const Material3DRef shell = [] {
            auto m = StandardMaterial3D::create(OUTLINE);
            m->set_unshaded(true);
            m->cull = Cull3D::FRONT;
            m->cast_shadows = false;
            return Material3DRef(m);
        }();
        // As a child sharing the gem's mesh, the shell follows its bob, turn and hiding with no
        // code of its own.
        auto* outline = _gem->make<MeshNode>("GemOutline", _gem->mesh, shell);
        outline->set_scale(glm::vec3(OUTLINE_SCALE));
        outline->cast_shadows = false;
    }
    _light = dynamic_cast<PointLight3D*>(get_child_named("GlowLight"));
    if (!_light) {
        const std::string& mode = SectorArt::colour_vision();
        _light = make<PointLight3D>("GlowLight", mode == "off" ? LIGHT_COLOR : SectorArt::core_colour(mode), 2.0f, 6.0f);
    }
    if (!get_child_named("PickupArea")) add_shape(PhysicsShape::sphere(PICKUP_RADIUS), {}, "PickupArea");
    _burst = dynamic_cast<ParticleEmitter3D*>(get_child_named("PickupBurst"));
    // Seeding from the node's name lets cores with different names scatter their sparks
    // differently.
    if (!_burst) _burst = add(make_burst(std::hash<std::string>{}(name())));

    body_entered.connect(this, [this](CollisionObject* body) {
        if (body && body->is_in_group("player") && !collected) _collect();
    });
    if (Services* s = Services::get()) s->bus().reset_transient.connect(this, [this] { restore(); });
}

void VolatileCorePickup::process(double dt) {
    if (collected || !_gem) return;
    bob_time += float(dt);
    const glm::vec3 p = _gem->position();
    // The height is set outright around the pickup's origin, not added to, so it cannot drift; a
    // gem's own starting height is lost. At bob_time 0.785 the sine is about 1 and the gem sits at
    // +0.25 m.
    _gem->set_position({p.x, std::sin(2.0f * bob_time) * BOB_HEIGHT, p.z});
    _gem->set_rotation({GEM_TILT, _gem->rotation().y + SPIN * float(dt), 0.0f});
    // Swings between 1.4 and 2.2 at twice the bob's rate.
    if (_light) _light->energy = 1.8f + 0.4f * std::sin(4.0f * bob_time);
}

void VolatileCorePickup::_collect() {
    if (collected) return;
    // Set before the sound and bus calls, so anything they trigger that leads back here returns at
    // the guard and the core counts once.
    collected = true;
    if (Services* s = Services::get()) {
        s->sfx().play("core_pickup");
        s->bus().set_prompt("");
        s->bus().set_cores_carried(s->bus().cores_carried() + 1);
    }
    if (_gem) {
        if (_burst) {
            // The burst hangs from the pickup, not the gem, so it stays visible when the gem
            // hides; it is moved to wherever the bob had carried the gem.
            _burst->set_position(_gem->position());
            _burst->restart();
        }
        _gem->hide();
    }
    if (_light) _light->hide();
    set_monitoring(false);
}

// Reverses what _collect hid and switched off, but leaves the carried count alone. bob_time is
// kept too, so the motion resumes from where it stopped.
void VolatileCorePickup::restore() {
    collected = false;
    set_monitoring(true);
    if (_gem) _gem->show();
    if (_light) _light->show();
}

} // namespace kel::game
