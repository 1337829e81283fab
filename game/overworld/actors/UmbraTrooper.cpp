/*
 * Runs one Umbra trooper from its fall to its defeat. Each physics tick it falls with its jets on,
 * walks across the floor toward its target, and within CHANNEL_RANGE stands still and stretches a
 * beam to it. A pulse hit ends it: it leaves a burst under its parent, emits umbra_defeated on the
 * bus and queues its own deletion. Meshes and materials come from one shared Look, so a change to
 * a material shows on every trooper that uses it.
 */
#include "game/overworld/actors/UmbraTrooper.h"

#include "engine/core/SceneTree.h"
#include "engine/gfx3d/Material3D.h"
#include "engine/gfx3d/Primitives.h"
#include "engine/gfx3d/StandardMaterial3D.h"
#include "engine/physics/CollisionShape.h"
#include "engine/scene3d/MeshNode.h"
#include "engine/scene3d/ParticleEmitter3D.h"
#include "game/art/SectorArt.h"
#include "game/services/InputMode.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace kel::game {

namespace {

constexpr const char* CLOAK_SHADER = "shaders/umbra_cloak";
constexpr Color VISOR{1.0f, 0.55f, 0.75f};
constexpr Color BEAM{0.4f, 0.8f, 1.0f};
constexpr float BURST_SECONDS = 1.4f;  // the shards' life, then the burst is removed

// One set of meshes and materials for every trooper, so a squad draws as few batches.
struct Look {
    MeshRef cloak = Primitives::cylinder(0.14f, 0.5f, 1.7f, 7, true, false);
    MeshRef hood = Primitives::sphere(0.17f, 0.3f, 12, 6);
    MeshRef visor = Primitives::box({0.16f, 0.05f, 0.06f});
    // The beam is one unit long so that _channel can use the distance itself as the scale along
    // its axis. The sheath is also one unit long and hangs under the beam, so it stretches with
    // it.
    MeshRef beam = Primitives::cylinder(0.08f, 0.08f, 1.0f, 8, false);
    MeshRef sheath = Primitives::cylinder(0.24f, 0.24f, 1.0f, 10, false);
    MeshRef shard = Primitives::sphere(0.09f, 0.14f, 4, 2, false);
    MeshRef ring = Primitives::torus(0.45f, 0.6f, 32, 6);
    // Crimson seams and a magenta silhouette that glow on their own: the Umbra's signature
    // keeps its colour and its contrast however dark or blue the freeze makes the world.
    Material3DRef cloth = ShaderMaterial3D::create(CLOAK_SHADER);
    std::shared_ptr<StandardMaterial3D> visor_glow = StandardMaterial3D::create(VISOR);
    std::shared_ptr<StandardMaterial3D> beam_glow = StandardMaterial3D::create(BEAM);
    std::shared_ptr<StandardMaterial3D> sheath_glow = StandardMaterial3D::create(BEAM.with_alpha(0.3f));
    std::shared_ptr<StandardMaterial3D> shard_glow = StandardMaterial3D::create(Color(0.85f, 0.2f, 0.45f));
    std::shared_ptr<StandardMaterial3D> ring_glow = StandardMaterial3D::create(Color(0.55f, 0.85f, 1.0f, 0.9f));

    Look() {
        visor_glow->set_unshaded(true);
        visor_glow->set_emission(VISOR);
        visor_glow->set_emission_strength(6.0f);
        beam_glow->set_emission(BEAM);
        beam_glow->set_emission_strength(2.0f);
        beam_glow->cast_shadows = false;
        for (auto* m : {shard_glow.get(), ring_glow.get(), sheath_glow.get()}) {
            m->set_unshaded(true);
            m->set_emission(Color(m->albedo().r, m->albedo().g, m->albedo().b));
            m->set_emission_strength(3.0f);
            m->blend = Blend3D::ADD;
            m->cast_shadows = false;
        }
        // This must follow the loop, which gives all three glows a strength of 3; the wide sheath
        // is meant to stay fainter than the beam inside it.
        sheath_glow->set_emission_strength(1.2f);
    }
};

const Look& look() {
    // Built on the first call and kept from then on. The Look is const, but the materials behind
    // its pointers can still be changed, as _build_figure does with the visor.
    static const Look l;
    return l;
}

Services* svc() { return Services::get(); }

// The colour of the shards over their life: hot pink to a fading violet.
Gradient shard_ramp() {
    Gradient g;
    g.add_point(0.0f, {1.0f, 0.55f, 0.75f, 1.0f});
    g.add_point(0.35f, {0.9f, 0.2f, 0.5f, 1.0f});
    g.add_point(1.0f, {0.3f, 0.1f, 0.6f, 0.0f});
    return g;
}

} // namespace

UmbraTrooper::UmbraTrooper(std::string name) : CharacterBody(std::move(name)) {
    add_to_group(GROUP);
    // Layer n is bit n - 1. The mask of 1 makes the body test against layer 1 only.
    set_collision_layer(1u << (LAYER - 1));
    set_collision_mask(1u);
}

UmbraTrooper::~UmbraTrooper() = default;

void UmbraTrooper::ready() {
    // The figure, capsule and beam are made before the base class's ready runs.
    _build_figure();
    _jets = dynamic_cast<ParticleEmitter3D*>(get_child_named("JetpackParticles"));
    CharacterBody::ready();
}

void UmbraTrooper::_build_figure() {
    const Look& l = look();
    _figure = Node3D::as_3d(get_child_named("Figure"));
    if (!_figure) {
        _figure = make<Node3D>("Figure");
        _figure->make<MeshNode>("Cloak", l.cloak, l.cloth)->set_position({0.0f, 0.85f, 0.0f});
        _figure->make<MeshNode>("Hood", l.hood, l.cloth)->set_position({0.0f, 1.62f, 0.0f});
        // The visor's colour follows the colour-vision palette in force when a trooper drops.
        const Color visor_colour = SectorArt::trooper_colour(SectorArt::colour_vision());
        // The visor material is shared, so the newest trooper's palette also recolours the visors
        // of those already standing.
        l.visor_glow->set_albedo(visor_colour);
        l.visor_glow->set_emission(visor_colour);
        auto* visor = _figure->make<MeshNode>("Visor", l.visor, l.visor_glow);
        visor->set_position({0.0f, 1.55f, -0.13f});
        visor->cast_shadows = false;
    }
    // A capsule supplied beforehand, such as the one from UmbraSpawner::make_trooper, is kept; a
    // second one would give the body two overlapping shapes.
    bool has_capsule = false;
    for (const auto& c : children())
        if (auto* cs = dynamic_cast<CollisionShape*>(c.get()); cs && cs->shape().type == ShapeType::CAPSULE)
            has_capsule = true;
    if (!has_capsule)
        add_shape(PhysicsShape::capsule(CAPSULE_RADIUS, CAPSULE_HEIGHT),
                  Transform3D{glm::mat3(1.0f), {0.0f, CAPSULE_HEIGHT * 0.5f, 0.0f}});
    _beam = dynamic_cast<MeshNode*>(get_child_named("Beam"));
    if (!_beam) {
        _beam = make<MeshNode>("Beam", l.beam, l.beam_glow);
        _beam->cast_shadows = false;
        // A soft sheath of light round the beam, so it reads from across the field.
        _beam->make<MeshNode>("BeamGlow", l.sheath, l.sheath_glow)->cast_shadows = false;
    }
    // As a top-level node the beam ignores the trooper's own transform, so _channel can place it
    // in world space between two points. Its visibility is also the state that is_channeling
    // reports.
    _beam->set_as_top_level(true);
    _beam->hide();
}

bool UmbraTrooper::is_channeling() const { return _beam && _beam->is_visible(); }

// ---- every tick -----------------------------------------------------------------------------

void UmbraTrooper::physics_process(double dt) {
    Services* s = svc();
    // Outside gameplay the trooper stops where it is, even in mid-air, and a beam already showing
    // stays visible.
    if (defeated || !s || !s->input_mode().is_gameplay()) {
        velocity = glm::vec3(0.0f);
        return;
    }
    // A trooper that drops out of the world is removed without a burst or an umbra_defeated
    // signal, since no pulse hit it.
    if (global_position().y < FALL_LIMIT_Y) {
        queue_free();
        return;
    }
    // A target set beforehand is kept. Otherwise the lookup repeats each tick until a charge
    // thruster exists, and until then the trooper neither falls nor walks.
    if (!target && tree()) target = Node3D::as_3d(tree()->get_first_node_in_group("charge_thruster"));
    Node3D* t = target.get();
    if (!t) return;

    // This is the floor contact left by the last move_and_slide, so landing changes the behaviour
    // one tick later.
    const bool on_floor = is_on_floor();
    if (!on_floor) velocity.y -= GRAVITY * float(dt);
    if (_jets) _jets->set_emitting(!on_floor);
    if (on_floor) {
        const glm::vec3 goal = t->global_position();
        glm::vec3 to = goal - global_position();
        // Range and heading are measured flat, so a difference in height to the thruster's origin
        // does not count toward CHANNEL_RANGE.
        to.y = 0.0f;
        const float d = glm::length(to);
        // The figure faces -z at zero rotation, the side its visor is on. A goal straight along +x
        // gives atan2(-1, 0), a turn of -90 degrees, which points the visor at +x. Only the figure
        // turns, not the body, and a goal almost underfoot keeps the last heading.
        if (d > 0.01f && _figure) _figure->set_rotation({0.0f, std::atan2(-to.x, -to.z), 0.0f});
        if (d > CHANNEL_RANGE) {
            const glm::vec3 walk = to / d * WALK_SPEED;
            velocity.x = walk.x;
            velocity.z = walk.z;
            if (_beam) _beam->hide();
        } else {
            velocity.x = velocity.z = 0.0f;
            _channel(goal);
        }
    }
    move_and_slide(dt);
}

// The beam from its chest to the thruster's flank: a unit cylinder stretched along the line.
void UmbraTrooper::_channel(glm::vec3 target_origin) {
    if (!_beam) return;
    const glm::vec3 from = global_position() + glm::vec3(0.0f, BEAM_FROM_HEIGHT, 0.0f);
    const glm::vec3 to = target_origin + glm::vec3(0.0f, BEAM_TO_HEIGHT, 0.0f);
    const glm::vec3 line = to - from;
    const float len = glm::length(line);
    Transform3D t;
    // The cylinder is centred on its own origin, so it goes at the midpoint and reaches half its
    // length each way.
    t.origin = (from + to) * 0.5f;
    if (len > 0.1f) {
        const glm::vec3 y = line / len;
        // The cross product needs a helper that is not parallel to the beam, so a nearly vertical
        // beam takes the x axis instead of up. For a beam along +z, x becomes (1, 0, 0) and z
        // becomes (0, -1, 0), a right-handed basis.
        const glm::vec3 helper = std::abs(y.y) < 0.95f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
        const glm::vec3 x = glm::normalize(glm::cross(helper, y));
        const glm::vec3 z = glm::cross(x, y);
        t.basis = glm::mat3(x, y, z);
    }
    // Only the y column is scaled, so the beam keeps its thickness: 10 m apart gives a scale of
    // 10. The floor of 0.1 keeps the basis from collapsing when the two ends meet.
    t.basis[1] *= std::max(len, 0.1f);
    _beam->set_global_transform(t);
    _beam->show();
}

// ---- defeat ---------------------------------------------------------------------------------

void UmbraTrooper::hit_by_pulse() {
    if (defeated) return;
    // The flag has to be set before the signal goes out, because the encounter counts the standing
    // troopers inside its handler and this one still exists then. It also makes a second hit do
    // nothing.
    defeated = true;
    velocity = glm::vec3(0.0f);
    if (_beam) _beam->hide();
    const glm::vec3 at = global_position();
    _burst();
    if (Services* s = svc()) s->bus().umbra_defeated.emit(at);
    queue_free();
}

// Shards flung out of the cloak and a ring of light where it stood; they outlive the trooper
// for a moment under its parent, then go too.
void UmbraTrooper::_burst() {
    Node* home = parent();
    if (!home || !tree()) return;
    const Look& l = look();
    auto burst = std::make_unique<Node3D>("UmbraBurst");
    burst->set_position(global_position());
    // Mixing in the trooper's address gives troopers that exist together different seeds, so their
    // shards do not fly alike.
    auto* shards = burst->make<ParticleEmitter3D>("Shards", std::uint64_t(0x5ca77e12) ^ std::uint64_t(uintptr_t(this)));
    ParticleSettings3D& p = shards->settings();
    p.amount = 26;
    p.lifetime = 1.0f;
    p.one_shot = true;
    p.explosiveness = 1.0f;
    p.lifetime_randomness = 0.4f;
    p.shape = ParticleSettings3D::Shape::SPHERE;
    p.sphere_radius = 0.45f;
    p.direction = {0.0f, 1.0f, 0.0f};
    p.spread_degrees = 70.0f;
    p.speed_min = 3.0f;
    p.speed_max = 7.5f;
    p.gravity = {0.0f, -9.0f, 0.0f};
    p.scale_min = 0.6f;
    p.scale_max = 1.3f;
    p.scale_end = 0.2f;
    p.color_ramp = shard_ramp();
    p.visibility_box = {glm::vec3(-6.0f, -2.0f, -6.0f), glm::vec3(6.0f, 7.0f, 6.0f)};
    shards->mesh = l.shard;
    shards->material = l.shard_glow;
    shards->set_position({0.0f, 1.0f, 0.0f});
    auto* ring = burst->make<MeshNode>("Ring", l.ring, l.ring_glow);
    ring->set_position({0.0f, 0.15f, 0.0f});
    ring->cast_shadows = false;
    Node3D* placed = static_cast<Node3D*>(home->add_child(std::move(burst)));
    auto tw = tree()->create_tween(placed);
    // The ring grows flat along the ground from scale 1 to 6 in 0.45 s, which takes its outer
    // radius from 0.6 m to 3.6 m, and is then hidden while the shards fly on.
    tw->tween_method<float>([ring](float k) { ring->set_scale(glm::vec3(1.0f + 5.0f * k, 1.0f, 1.0f + 5.0f * k)); }, 0.0f,
                            1.0f, 0.45)
        .set_trans(Trans::QUAD)
        .set_ease(EaseType::OUT);
    tw->tween_callback([ring] { ring->hide(); });
    // The burst has to remove itself, because the trooper that made it is gone by then.
    tree()->after(BURST_SECONDS, placed, [placed] { placed->queue_free(); });
}

} // namespace kel::game
