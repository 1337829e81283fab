/*
 * Assembles a thruster from primitive meshes and moves it between rest, pilot, venting and main
 * burn. build_main() makes the solid body. ready() then finds or creates the flames, exhaust and
 * light, collects the vent materials and subscribes to the firing signal. The stage methods all
 * work on those same parts, with is_burning and _venting deciding which requests are heeded. A
 * burn takes precedence over the other stages and ends through a timer or a direct shut_down().
 */
#include "game/overworld/actors/ContinentalThruster.h"

#include "engine/core/SceneTree.h"
#include "engine/gfx3d/Primitives.h"
#include "engine/gfx3d/Material3D.h"
#include "engine/gfx3d/Mesh.h"
#include "engine/gfx3d/StandardMaterial3D.h"
#include "engine/physics/CollisionShape.h"
#include "engine/scene3d/MeshNode.h"
#include "engine/scene3d/ParticleEmitter3D.h"
#include "engine/scene3d/PointLight3D.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace kel::game {

namespace {

constexpr float PI = 3.14159265f;
constexpr Color HULL{0.3f, 0.31f, 0.36f};
constexpr Color DARK{0.12f, 0.13f, 0.16f};
constexpr Color PANEL{0.42f, 0.43f, 0.47f};
constexpr Color PANEL_DARK{0.24f, 0.25f, 0.29f};
constexpr Color VENT_GLOW{1.0f, 0.42f, 0.12f};
constexpr Color BEACON{0.3f, 0.9f, 1.0f};
constexpr Color FLAME{0.35f, 0.75f, 1.0f, 0.7f};
constexpr Color PILOT{0.45f, 0.8f, 1.0f, 0.8f};
constexpr Color PILOT_LIGHT{0.5f, 0.75f, 1.0f};
constexpr Color EXHAUST_EMISSION{1.0f, 0.6f, 0.25f};

std::shared_ptr<StandardMaterial3D> solid(Color albedo, float roughness, float metallic) {
    auto m = StandardMaterial3D::create(albedo);
    m->set_roughness(roughness);
    m->set_metallic(metallic);
    return m;
}

std::shared_ptr<StandardMaterial3D> glowing(Color c, float strength, bool translucent) {
    auto m = StandardMaterial3D::create(c);
    m->set_emission({c.r, c.g, c.b});
    m->set_emission_strength(strength);
    m->set_unshaded(true);
    // With culling off, the far wall of an open tube is drawn as well as the near one.
    if (translucent) {
        m->set_translucent(true);
        m->cull = Cull3D::NONE;
    }
    m->cast_shadows = false;
    return m;
}

constexpr const char* FLAME_SHADER = "shaders/thruster_flame";
constexpr float FLAME_CORE_LENGTH = 6.5f;  // m, unscaled: past the tube's top, where it thins out

// A flame's body standing on Y, its base (radius base_radius) at -length/2: it swells a little
// above the nozzle and narrows to a point at the tip. Open at the base, which sits in the nozzle.
MeshRef flame_cone(float base_radius, float length, int sides, int rings) {
    MeshArrays a;
    for (int j = 0; j <= rings; ++j) {
        const float t = float(j) / float(rings);
        // The sine swells the radius and the power narrows it to zero at the tip. For a base
        // radius of 0.85 and t = 0.3125 the sine is 1, giving 0.85 * 1.45 * 0.74, about 0.91. The
        // min() holds the sine at zero from t = 0.625 up; past that it would go negative and pinch
        // the flame.
        const float r = base_radius * (1.0f + 0.45f * std::sin(PI * std::min(t * 1.6f, 1.0f))) * std::pow(1.0f - t, 0.8f);
        // Each ring has one vertex more than it has sides: the last repeats the first position
        // with u = 1, so the texture does not run backwards across the seam.
        for (int i = 0; i <= sides; ++i) {
            const float a0 = 2.0f * PI * float(i) / float(sides);
            a.positions.emplace_back(r * std::sin(a0), (t - 0.5f) * length, r * std::cos(a0));
            a.uvs.emplace_back(float(i) / float(sides), t);
        }
    }
    const uint32_t row = uint32_t(sides + 1);
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < sides; ++i) {
            // Two triangles join each cell to the ring above, which starts `row` vertices later.
            // With 16 sides a row is 17, so cell 0 uses vertices 0, 1, 17 and 18. In the top ring
            // the points coincide and one triangle of each pair has no area.
            const uint32_t v = uint32_t(j) * row + uint32_t(i);
            a.indices.insert(a.indices.end(), {v, v + 1, v + row + 1, v, v + row + 1, v + row});
        }
    return Mesh::create(std::move(a));
}

MeshNode* part(Node3D& parent, const std::string& name, MeshRef mesh, Material3DRef material, glm::vec3 at,
               glm::quat turn = glm::quat(1.0f, 0.0f, 0.0f, 0.0f)) {
    auto* n = parent.make<MeshNode>(name, std::move(mesh), std::move(material));
    n->set_position(at);
    n->set_quaternion(turn);
    return n;
}

/// Turns a part to face outward at angle `a` around the axis (its +Z along the radius)
/// and leans its top inward by `lean` radians.
glm::quat facing_out(float a, float lean) {
    // The right-hand turn applies first: it swings +Z onto the radius, and the lean then tips the
    // part about the tangent. At a = 0 the part faces +X, the tangent is +Z and a positive lean
    // moves the top towards -X.
    const glm::vec3 tangent(-std::sin(a), 0.0f, std::cos(a));
    return glm::angleAxis(lean, tangent) * glm::angleAxis(PI * 0.5f - a, glm::vec3(0.0f, 1.0f, 0.0f));
}

} // namespace

ParticleSettings3D ContinentalThruster::pilot_exhaust() { return ThrusterExhaust::pilot(); }

ParticleSettings3D ContinentalThruster::main_exhaust() { return ThrusterExhaust::main(); }

ContinentalThruster::ContinentalThruster(std::string name) : AnimatableBody(std::move(name)) {}

ContinentalThruster::~ContinentalThruster() = default;

// ---- the slice's thruster -------------------------------------------------------------------

std::unique_ptr<ContinentalThruster> ContinentalThruster::build_main(glm::vec3 origin) {
    auto t = std::make_unique<ContinentalThruster>("MainThruster");
    t->thruster_id = 0;
    t->set_position(origin);
    t->add_to_group("charge_thruster");
    t->add_to_group("continental_thrusters");

    const auto hull = solid(HULL, 0.55f, 0.35f);
    const auto dark = solid(DARK, 0.7f, 0.0f);
    // One material serves all four strips, so a change of its emission strength lights them
    // together.
    auto vents = solid(VENT_GLOW, 0.5f, 0.0f);
    vents->set_emission(VENT_GLOW);
    vents->set_emission_strength(VENT_REST);

    part(*t, "Apron", Primitives::cylinder(5.5f, 5.5f, 0.12f, 6, true, false), dark, {0.0f, 0.06f, 0.0f});
    t->add_shape(PhysicsShape::cylinder(5.5f, 0.12f), Transform3D{glm::mat3(1.0f), {0.0f, 0.06f, 0.0f}}, "ApronCol");
    part(*t, "Body", Primitives::cylinder(2.2f, 4.5f, 14.0f, 12, true, false), hull, {0.0f, 7.0f, 0.0f});
    // The collider is a straight cylinder of the base radius, while the drawn body tapers. Halfway
    // up, at y = 7, the hull's radius is 3.35 and the collider's still 4.5.
    t->add_shape(PhysicsShape::cylinder(4.5f, 14.0f), Transform3D{glm::mat3(1.0f), {0.0f, 7.0f, 0.0f}}, "BodyCol");
    const MeshRef pylon = Primitives::box({0.7f, 6.5f, 0.7f});
    for (int i = 0; i < 4; ++i) {
        // The quarter-pi offset puts the pylons at 45, 135, 225 and 315 degrees, between the vent
        // strips, which start at 0.
        const float a = 2.0f * PI * float(i) / 4.0f + PI / 4.0f;
        part(*t, "Pylon_" + std::to_string(i), pylon, hull, {std::cos(a) * 5.2f, 3.2f, std::sin(a) * 5.2f},
             facing_out(a, 0.3f));
    }
    part(*t, "Collar", Primitives::cylinder(3.4f, 3.4f, 0.9f, 12, true, false), dark, {0.0f, 9.6f, 0.0f});
    const MeshRef strip = Primitives::box({0.55f, 3.0f, 0.14f});
    // The body narrows by 2.3 over its height of 14, a slope of about 9.3 degrees. Parts leaned by
    // this angle lie flush with the hull.
    const float taper = std::atan(2.3f / 14.0f);
    for (int i = 0; i < 4; ++i) {
        const float a = 2.0f * PI * float(i) / 4.0f;
        // ready() looks these strips up by name, so the names and the count of four must match
        // there. At y = 4.2 the hull's corner radius is 3.81; 3.88 adds half the strip's depth and
        // rests its back on the hull.
        part(*t, "VentStrip_" + std::to_string(i), strip, vents, {std::cos(a) * 3.88f, 4.2f, std::sin(a) * 3.88f},
             facing_out(a, taper));
    }
    // Plating: a panel proud of each of the body's twelve faces in two bands, lighter and
    // smoother than the hull, so neighbouring faces catch the light differently; a ring of
    // rivets round the collar's top and slatted intakes under it (one mesh each: they draw as
    // instanced calls). Flat on the hull, their shadows would not show: they cast none.
    const auto plate = solid(PANEL, 0.38f, 0.6f);
    const auto plate_dark = solid(PANEL_DARK, 0.6f, 0.5f);
    const MeshRef rivet = Primitives::sphere(0.09f, 0.18f, 8, 4);
    const MeshRef slat = Primitives::box({0.9f, 0.1f, 0.16f});
    for (int band = 0; band < 2; ++band) {
        const float y = band == 0 ? 2.6f : 12.0f, h = band == 0 ? 3.4f : 2.6f;
        // The corner radius shrinks linearly with height, and its product with cos 15 degrees is
        // the distance to the middle of a face. At y = 2.6 the corner radius is about 4.07 and the
        // face lies 3.93 from the axis.
        const float apothem = (4.5f - 2.3f * y / 14.0f) * std::cos(PI / 12.0f);
        // The chord of one face, cut to 78% so that hull shows between panels: at y = 2.6 a face
        // 2.11 wide carries a panel of 1.64.
        const float width = (4.5f - 2.3f * y / 14.0f) * 2.0f * std::sin(PI / 12.0f) * 0.78f;
        const MeshRef panel = Primitives::box({width, h, 0.08f});
        for (int i = 0; i < 12; ++i) {
            // The half step aims at the middle of a face, since the corners lie at multiples of 30
            // degrees.
            const float a = 2.0f * PI * (float(i) + 0.5f) / 12.0f;
            // Adding the band to the index shifts the light and dark pattern by one, so the two
            // panels on the same face differ. Twelve is even, so the alternation also closes round
            // the ring.
            part(*t, "Panel_" + std::to_string(band) + "_" + std::to_string(i), panel, (i + band) % 2 ? plate : plate_dark,
                 {std::cos(a) * (apothem + 0.05f), y, std::sin(a) * (apothem + 0.05f)}, facing_out(a, taper))
                ->cast_shadows = false;
        }
    }
    for (int i = 0; i < 24; ++i) {
        const float a = 2.0f * PI * float(i) / 24.0f;
        // The collar's top is at 9.6 + 0.45 = 10.05. Centres at 10.07 leave the lower part of each
        // rivet sunk in it.
        part(*t, "Rivet_" + std::to_string(i), rivet, plate, {std::cos(a) * 3.3f, 10.07f, std::sin(a) * 3.3f})->cast_shadows = false;
    }
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) {
            // The slats are 0.1 high and 0.32 apart, which leaves gaps of 0.22. The half step
            // turns the four stacks to 45 degrees and its quarter-turn repeats, away from the vent
            // strips.
            const float a = 2.0f * PI * (float(i) + 0.5f) / 4.0f, y = 7.4f + 0.32f * float(k);
            const float r = (4.5f - 2.3f * y / 14.0f) * 0.97f;  // mid-face: cos 15 degrees of the corner radius
            part(*t, "Intake_" + std::to_string(i) + "_" + std::to_string(k), slat, dark, {std::cos(a) * r, y, std::sin(a) * r},
                 facing_out(a, taper))
                ->cast_shadows = false;
        }
    part(*t, "Nozzle", Primitives::cylinder(2.6f, 1.0f, 2.4f, 12, true, false), dark, {0.0f, 15.2f, 0.0f});
    auto* beacon = t->make<PointLight3D>("Beacon", BEACON, 3.0f, 30.0f);
    beacon->set_position({0.0f, 17.0f, 0.0f});
    part(*t, "BeaconMesh", Primitives::sphere(0.6f, 1.2f, 20, 10), glowing(BEACON, 3.0f, false), {0.0f, 17.0f, 0.0f});
    return t;
}

// ---- creation -------------------------------------------------------------------------------

void ContinentalThruster::ready() {
    // The parts must exist before the subscription below, because a firing signal goes straight to
    // fire(), which drives them.
    _make_missing_parts();
    // Emptied first so that a repeated call does not list the strips twice. The entries are plain
    // pointers into the strips' materials, so a strip given another material needs this list
    // rebuilt.
    _vents.clear();
    for (int i = 0; i < 4; ++i)
        if (auto* strip = dynamic_cast<MeshNode*>(get_child_named("VentStrip_" + std::to_string(i))))
            if (auto* m = dynamic_cast<StandardMaterial3D*>(strip->material.get())) _vents.push_back(m);
    if (Services* s = Services::get())
        s->bus().thruster_fired.connect(this, [this](int id, float intensity, glm::vec2) {
            // The signal carries the id of the thruster meant, and the others ignore it. The third
            // argument is not used here.
            if (id == thruster_id) fire(intensity);
        });
}

void ContinentalThruster::_make_missing_parts() {
    // Each part is looked up by name before it is made, so a child already present is kept with
    // its own settings and a second call adds no duplicates.
    _exhaust = dynamic_cast<ParticleEmitter3D*>(get_child_named("ExhaustParticles"));
    if (!_exhaust) {
        _exhaust = make<ParticleEmitter3D>("ExhaustParticles", std::uint64_t(0x7e57ab1e));
        _exhaust->set_position({0.0f, EXHAUST_Y, 0.0f});
        _exhaust->settings() = pilot_exhaust();
        _exhaust->mesh = Primitives::sphere(0.3f, 0.6f, 8, 4);
        auto m = StandardMaterial3D::create();
        m->set_emission(EXHAUST_EMISSION);
        m->set_emission_strength(2.5f);
        m->set_unshaded(true);
        m->set_translucent(true);
        _exhaust->material = m;
        _exhaust->set_emitting(false);
    }
    _flame = dynamic_cast<MeshNode*>(get_child_named("FlameMesh"));
    if (!_flame) {
        _flame = part(*this, "FlameMesh", Primitives::cylinder(1.3f, 0.9f, FLAME_HEIGHT, 12), glowing(FLAME, 4.0f, true),
                      {0.0f, FLAME_CENTER_Y, 0.0f});
        _flame->cast_shadows = false;
        _flame->hide();
    }
    // The tube alone reads as a pale pipe where nothing blooms; a shaped cone of heat over it,
    // white-hot at the nozzle through gold to ice blue, makes it a flame on every tier. It
    // shows, hides and grows with the tube.
    if (!_flame->get_child_named("FlameCore")) {
        auto heat = ShaderMaterial3D::create(FLAME_SHADER);
        heat->set_param("flame_length", FLAME_CORE_LENGTH);
        heat->blend = Blend3D::ALPHA;
        heat->cull = Cull3D::NONE;
        heat->unshaded = true;
        heat->cast_shadows = false;
        heat->render_priority = 1;  // over the tube, whose alpha would veil most of it
        // The offset brings the two bases together. The core's centre is raised by half the
        // difference in length, so its base lands at -FLAME_HEIGHT / 2, where the tube's is. As a
        // child of the tube it also takes on the tube's scale.
        auto* core = part(*_flame, "FlameCore", flame_cone(0.85f, FLAME_CORE_LENGTH, 16, 10), std::move(heat),
                          {0.0f, 0.5f * (FLAME_CORE_LENGTH - FLAME_HEIGHT), 0.0f});
        core->cast_shadows = false;
    }
    _pilot = dynamic_cast<MeshNode*>(get_child_named("PilotFlame"));
    if (!_pilot) {
        _pilot = part(*this, "PilotFlame", Primitives::cylinder(0.55f, 0.8f, 2.4f, 10), glowing(PILOT, 2.6f, true),
                      {0.0f, PILOT_CENTER_Y, 0.0f});
        _pilot->cast_shadows = false;
        _pilot->hide();
    }
    _light = dynamic_cast<PointLight3D*>(get_child_named("PilotLight"));
    if (!_light) {
        // Zero energy keeps the light dark until a stage raises it.
        _light = make<PointLight3D>("PilotLight", PILOT_LIGHT, 0.0f, 22.0f);
        _light->set_position({0.0f, PILOT_LIGHT_Y, 0.0f});
    }
}

// ---- the stages -----------------------------------------------------------------------------

void ContinentalThruster::ignite_pilot() {
    // A request during a burn is dropped, not kept for later.
    if (is_burning) return;
    if (_pilot) _pilot->show();
    if (_light) _light->energy = PILOT_ENERGY;
    if (_exhaust) _exhaust->set_emitting(true);
    _set_vents(VENT_PILOT);
}

void ContinentalThruster::fire(float intensity) {
    if (is_burning) return;
    // The burn takes over from venting. A later set_venting(false) then finds nothing to end and
    // returns, so it does not bring the pilot back.
    _venting = false;
    is_burning = true;
    // Only the upper end is capped here. The flame's size, the camera shake and the burn's length
    // all use this capped value.
    current_intensity = std::min(intensity, max_intensity);
    if (_pilot) _pilot->hide();
    if (_light) {
        _light->energy = BURN_ENERGY;
        _light->range = BURN_LIGHT_RANGE;
    }
    if (_exhaust) {
        _exhaust->settings() = main_exhaust();
        _exhaust->restart();
        _exhaust->set_emitting(true);
    }
    if (_flame) {
        // At intensity 0.5 the height scale is 2.5, which adds 1.5 flame heights. Raising the
        // centre by half of that, 0.75, leaves the base in place.
        const float i = current_intensity;
        _flame->set_scale({1.0f + 2.0f * i, 1.0f + 3.0f * i, 1.0f + 2.0f * i});
        // It grows up and out of the nozzle, its base where it was: scaled about its centre
        // it would reach down over the nozzle and the body.
        _flame->set_position({0.0f, FLAME_CENTER_Y + 0.5f * FLAME_HEIGHT * 3.0f * i, 0.0f});
        _flame->show();
    }
    _set_vents(VENT_BURN);
    if (Services* s = Services::get()) s->bus().camera_trauma.emit(current_intensity);
    // Each burn takes a new number and its timer remembers it. If burn 1 is shut down early and
    // burn 2 starts, the first timer still arrives, sees a different number and leaves burn 2
    // alone.
    const std::uint64_t serial = ++_burn_serial;
    // A stronger burn is shorter: intensity 0.5 lasts twice burn_duration. The 0.1 floor prevents
    // a division by zero and limits the length to ten times burn_duration. Outside a tree there is
    // no timer, and the burn lasts until shut_down() is called.
    if (tree())
        tree()->after(burn_duration / std::max(0.1f, current_intensity), this, [this, serial] {
            if (serial == _burn_serial && is_burning) shut_down();
        });
}

void ContinentalThruster::shut_down() {
    // The thruster ends at rest and not in the pilot stage, since fire() hid the pilot flame and
    // nothing here shows it. Clearing the flag also makes a timer still pending for this burn do
    // nothing.
    is_burning = false;
    if (_exhaust) _exhaust->set_emitting(false);
    if (_flame) _flame->hide();
    if (_light) _light->energy = 0.0f;
    _set_vents(VENT_REST);
}

void ContinentalThruster::set_venting(bool on) {
    // The check for a repeated request protects the remembered pilot state. A second
    // set_venting(true) would find the pilot already hidden and record it as unlit.
    if (is_burning || on == _venting) return;
    _venting = on;
    if (on) {
        // This has to be read before the next line hides the pilot, as pilot_lit() goes by the
        // flame's visibility.
        _pilot_before_vent = pilot_lit();
        if (_pilot) _pilot->hide();
        if (_light) {
            _light->energy = BURN_ENERGY * 0.8f;
            _light->range = BURN_LIGHT_RANGE;
        }
        if (_exhaust) {
            _exhaust->settings() = main_exhaust();
            _exhaust->set_emitting(true);
        }
        if (_flame) {
            // The same shape as a burn of intensity 0.4: 1 + 2 * 0.4 = 1.8 across and 1 + 3 * 0.4
            // = 2.2 high. The lift below uses the matching 3 * 0.4 = 1.2.
            _flame->set_scale({1.8f, 2.2f, 1.8f});
            _flame->set_position({0.0f, FLAME_CENTER_Y + 0.5f * FLAME_HEIGHT * 1.2f, 0.0f});
            _flame->show();
        }
        _set_vents(VENT_BURN);
        return;
    }
    if (_flame) _flame->hide();
    if (_pilot_before_vent) {
        // ignite_pilot() turns the emitter on without choosing its settings, so the pilot's are
        // put back first.
        if (_exhaust) _exhaust->settings() = pilot_exhaust();
        ignite_pilot();
    } else {
        if (_exhaust) _exhaust->set_emitting(false);
        if (_light) _light->energy = 0.0f;
        _set_vents(VENT_REST);
    }
}

// No separate flag is kept: hiding or showing the flame's mesh is what changes the answer.
bool ContinentalThruster::pilot_lit() const { return _pilot && _pilot->is_visible(); }

// The first material can speak for all because _set_vents() writes the same strength to each. With
// no strips found the result is 0.
float ContinentalThruster::vent_strength() const { return _vents.empty() ? 0.0f : _vents.front()->emission_strength(); }

void ContinentalThruster::_set_vents(float strength) {
    for (StandardMaterial3D* m : _vents) m->set_emission_strength(strength);
}

} // namespace kel::game
