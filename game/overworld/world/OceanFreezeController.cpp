/*
 * Drives an ice sheet's visibility, opacity and collision from one solar distance value. ready()
 * first takes ice nodes from the scene or builds a sea, then connects to the bus and calls sync
 * once with the current value. Visibility and opacity change at once inside sync, while the
 * collision switch is deferred through the tree. _want_solid and _switch_pending link sync to that
 * deferred step.
 */
#include "game/overworld/world/OceanFreezeController.h"

#include "engine/core/SceneTree.h"
#include "engine/gfx3d/Primitives.h"
#include "engine/gfx3d/StandardMaterial3D.h"
#include "engine/physics/CollisionShape.h"
#include "engine/physics/PhysicsShape.h"
#include "engine/physics/StaticBody.h"
#include "engine/scene3d/MeshNode.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"

#include <algorithm>

namespace kel::game {

OceanFreezeController::OceanFreezeController(std::string name) : Node3D(std::move(name)) {}

OceanFreezeController::~OceanFreezeController() = default;

// Fills only the references that are still unset, so ones assigned beforehand win over names. A
// node of the wrong type fails the cast and leaves its reference null.
void OceanFreezeController::_resolve() {
    Node* scope = parent() ? parent() : this;
    if (!ice_collision_body && !ice_body_name.empty())
        ice_collision_body = dynamic_cast<StaticBody*>(scope->find_node(ice_body_name));
    if (!ice_collision_shape && !ice_shape_name.empty())
        ice_collision_shape = dynamic_cast<CollisionShape*>(scope->find_node(ice_shape_name));
    if (!ice_mesh && !ice_mesh_name.empty()) ice_mesh = dynamic_cast<MeshNode*>(scope->find_node(ice_mesh_name));
}

void OceanFreezeController::ready() {
    _resolve();
    // A sea is built only if no body name was given; a name that finds nothing leaves the scene
    // without a generated one.
    if (!ice_collision_body && ice_body_name.empty()) _make_sea();
    if (StaticBody* body = ice_collision_body.get(); body && !body->has_surface())
        body->set_surface({ICE_FRICTION, ICE_BOUNCE});
    Services* s = Services::get();
    if (s) s->bus().solar_distance_changed.connect(this, [this](float v) { sync(v); });
    // This first call sets the starting state without waiting for a signal. Without services it
    // uses 0, which hides the ice.
    sync(s ? s->bus().solar_distance() : 0.0f);
}

void OceanFreezeController::_make_sea() {
    auto water = StandardMaterial3D::create(Color(0.04f, 0.2f, 0.3f, 0.88f));
    water->set_translucent(true);
    water->set_roughness(0.08f);
    water->set_metallic(0.2f);
    auto* surface = make<MeshNode>("SeaSurface", Primitives::plane({sea_size, sea_size}, 8), water);
    surface->set_position({0.0f, sea_level, 0.0f});
    surface->cast_shadows = false;

    auto* body = make<StaticBody>("IceSheet");
    const float top = sea_level + ICE_ABOVE_SEA;
    body->set_position({0.0f, top, 0.0f});
    // The box is centred on its transform, so moving it down by half its thickness puts its top at
    // the body's origin. With the defaults the slab spans y = -1.29 to -0.29.
    ice_collision_shape = body->add_shape(PhysicsShape::box({sea_size, ICE_THICKNESS, sea_size}),
                                          Transform3D{glm::mat3(1.0f), {0.0f, -ICE_THICKNESS * 0.5f, 0.0f}}, "IceCollision");
    ice_collision_shape->set_disabled(true);
    auto ice = StandardMaterial3D::create(Color(0.74f, 0.86f, 0.96f, THIN_ICE_ALPHA));
    ice->set_translucent(true);
    ice->set_roughness(0.25f);
    ice->set_emission(Color(0.12f, 0.2f, 0.3f));
    ice->set_emission_strength(0.6f);
    ice_mesh = body->make<MeshNode>("IceMesh", Primitives::plane({sea_size, sea_size}, 8), std::move(ice));
    ice_mesh->cast_shadows = false;
    ice_collision_body = body;
}

// Reads the shape itself, so after sync the answer can stay the old one until the deferred switch
// has run.
bool OceanFreezeController::is_solid() const {
    const CollisionShape* shape = ice_collision_shape.get();
    return shape && !shape->is_disabled();
}

void OceanFreezeController::sync(float solar) {
    // Updated on every call, even with a switch pending, because the deferred step reads it when
    // it runs. If 0.8 and then 0.6 arrive in one frame, the step finds the shape already disabled
    // and changes nothing.
    _want_solid = solar >= FREEZE_SOLID_THRESHOLD;
    // The collision changes at the end of the frame, to the last state asked for then.
    if (CollisionShape* shape = ice_collision_shape.get(); shape && !_switch_pending && shape->is_disabled() == _want_solid) {
        _switch_pending = true;
        // The deferred call holds a NodeRef and tests it, since this node may be gone by the time
        // it runs.
        NodeRef<OceanFreezeController> self = this;
        auto apply = [self] {
            OceanFreezeController* me = self.get();
            if (!me) return;
            me->_switch_pending = false;
            if (CollisionShape* s = me->ice_collision_shape.get(); s && s->is_disabled() == me->_want_solid)
                s->set_disabled(!me->_want_solid);
        };
        if (tree()) tree()->call_deferred(apply);
        else apply();
    }
    const bool shown = solar >= FREEZE_MELT_THRESHOLD;
    if (StaticBody* body = ice_collision_body.get()) body->set_visible(shown);
    if (MeshNode* mesh = ice_mesh.get())
        if (auto* m = dynamic_cast<StandardMaterial3D*>(mesh->material.get())) {
            // Maps the span between the thresholds to 0 .. 1: a distance of 0.61 gives k = 0.5 and
            // an alpha of 0.695.
            const float k = std::clamp((solar - FREEZE_MELT_THRESHOLD) / (FREEZE_SOLID_THRESHOLD - FREEZE_MELT_THRESHOLD), 0.0f, 1.0f);
            Color c = m->albedo();
            c.a = THIN_ICE_ALPHA + (SOLID_ICE_ALPHA - THIN_ICE_ALPHA) * k;
            m->set_albedo(c);
        }
}

} // namespace kel::game
