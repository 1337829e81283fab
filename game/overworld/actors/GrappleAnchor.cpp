#include "game/overworld/actors/GrappleAnchor.h"

#include "engine/core/SceneTree.h"
#include "engine/gfx3d/Primitives.h"
#include "engine/gfx3d/StandardMaterial3D.h"
#include "engine/physics/CollisionShape.h"
#include "engine/scene3d/MeshNode.h"
#include "game/art/SectorArt.h"
#include "game/overworld/actors/CoreRunner.h"

#include <cmath>

namespace kel::game {

GrappleAnchor::GrappleAnchor(std::string name) : StaticBody(std::move(name)) {
    set_collision_layer(1u << (LAYER - 1));
    set_collision_mask(0);
}

GrappleAnchor::~GrappleAnchor() = default;

void GrappleAnchor::ready() {
    add_to_group("grapple_anchors");
    auto* mesh = dynamic_cast<MeshNode*>(get_child_named("AnchorMesh"));
    if (mesh) _material = std::dynamic_pointer_cast<StandardMaterial3D>(mesh->material);
    // A colour-vision palette gives the course's anchors its own colour (a prepared scene's
    // too); an anchor given a colour of its own (the finale's chamber) keeps it.
    const std::string& mode = SectorArt::colour_vision();
    const bool repaint = mode != "off" && idle_color == SectorArt::anchor_colour("off");
    if (repaint) idle_color = SectorArt::anchor_colour(mode);
    if (!_material) {
        _material = StandardMaterial3D::create(idle_color);
        _material->set_emission(idle_color);
        _material->set_emission_strength(START_EMISSION);
        _material->set_roughness(0.35f);
    } else if (repaint) {
        _material->set_albedo(idle_color);
        _material->set_emission(idle_color);
    }
    if (!mesh) mesh = make<MeshNode>("AnchorMesh", Primitives::sphere(MESH_RADIUS, 2.0f * MESH_RADIUS, 24, 12));
    mesh->material = _material;

    auto* ring = dynamic_cast<MeshNode*>(get_child_named("AnchorRing"));
    if (!ring) {
        ring = make<MeshNode>("AnchorRing", Primitives::torus(RING_INNER, RING_OUTER, 40, 10));
        // Upright and facing along the course, so it reads as a target from the approach.
        ring->set_rotation({1.5707963f, 0.0f, 0.0f});
    }
    ring->material = _material;
    _ring = ring;
    // Dark shells just outside the ball and the ring (back faces only): over bright snow the
    // cyan glow is about as light as what is behind it; the rim of shadow keeps it at 3:1.
    // One material for every anchor's shells, so the renderer draws them as instanced calls.
    static const Material3DRef shell = [] {
        auto m = StandardMaterial3D::create(Color(0.02f, 0.03f, 0.05f));
        m->set_unshaded(true);
        m->cull = Cull3D::FRONT;
        m->cast_shadows = false;
        return Material3DRef(m);
    }();
    for (MeshNode* part : {mesh, ring}) {
        if (part->get_child_named("Outline")) continue;
        auto* outline = part->make<MeshNode>("Outline", part->mesh, shell);
        outline->set_scale(glm::vec3(part == ring ? 1.12f : 1.22f));
        outline->cast_shadows = false;
    }

    if (!get_child_named("AnchorCol")) add_shape(PhysicsShape::sphere(COLLISION_RADIUS), {}, "AnchorCol");
}

bool GrappleAnchor::is_aimed_at() const {
    const CoreRunner* runner = _runner.get();
    return runner && runner->aim_target() == this;
}

void GrappleAnchor::process(double dt) {
    if (!_runner && tree()) _runner = tree()->find<CoreRunner>(CoreRunner::NAME);
    pulse_time += float(dt);
    const float want = is_aimed_at() ? 1.0f : 0.0f;
    _aim_glow += (want - _aim_glow) * (1.0f - std::exp(-14.0f * float(dt)));
    if (_material)
        _material->set_emission_strength(1.8f + 0.8f * std::sin(3.0f * pulse_time) + AIMED_EMISSION_BOOST * _aim_glow);
    if (_ring) _ring->set_scale(1.0f + 0.25f * _aim_glow);
}

} // namespace kel::game
