// OceanFreezeController: the sea that freezes as the sun fades. Its ice sheet shows from a
// solar distance of FREEZE_MELT_THRESHOLD and turns solid (walkable, slippery) from
// FREEZE_SOLID_THRESHOLD; between the two the ice is there to see but not to stand on. It
// follows the bus's solar_distance_changed, and switches the ice's collision at the end of
// the frame (only when it changes). Over the thin ice the sheet's opacity rises with the cold.
//
// The level scene may give it the ice body and its collision shape ("ice_body", "ice_shape":
// names of nodes beside or below its parent) and the sheet's mesh ("ice_mesh"). Without
// them it makes its own sea under itself: the water "SeaSurface" at `sea_level` and the
// ice sheet "IceSheet" just above it (the body, "IceCollision" a slab whose top is the
// ice, "IceMesh"), `sea_size` metres across, so it lies under the land and shows only where
// the ground dips below the sea.
#pragma once

#include "engine/core/NodeRef.h"
#include "engine/scene3d/Node3D.h"

#include <string>

namespace kel {
class CollisionShape;
class MeshNode;
class StaticBody;
}

namespace kel::game {

class OceanFreezeController : public Node3D {
public:
    static constexpr float FREEZE_SOLID_THRESHOLD = 0.72f;
    static constexpr float FREEZE_MELT_THRESHOLD = 0.5f;
    static constexpr float ICE_FRICTION = 0.08f;
    static constexpr float ICE_BOUNCE = 0.05f;
    static constexpr float THIN_ICE_ALPHA = 0.45f;   ///< the sheet's opacity as it first shows
    static constexpr float SOLID_ICE_ALPHA = 0.94f;  ///< ... and once it bears weight

    explicit OceanFreezeController(std::string name = "OceanFreezeController");
    ~OceanFreezeController() override;

    NodeRef<StaticBody> ice_collision_body;
    NodeRef<CollisionShape> ice_collision_shape;
    NodeRef<MeshNode> ice_mesh;  ///< optional: its material's alpha follows the cold
    /// Node names the level scene gives, looked up from the parent when the references are unset.
    std::string ice_body_name, ice_shape_name, ice_mesh_name;
    float sea_level = -0.35f;  ///< the water's surface, metres (the ice lies ICE_ABOVE_SEA over it)
    float sea_size = 420.0f;   ///< side of the square of sea it makes, metres
    static constexpr float ICE_ABOVE_SEA = 0.06f;
    static constexpr float ICE_THICKNESS = 1.0f;  ///< of the collision slab, metres

    /// Shows, hides and (at the end of the frame) makes solid or not the ice for `solar`.
    void sync(float solar);
    bool is_solid() const;

protected:
    void ready() override;

private:
    void _resolve();
    void _make_sea();

    bool _want_solid = false;
    bool _switch_pending = false;
};

} // namespace kel::game
