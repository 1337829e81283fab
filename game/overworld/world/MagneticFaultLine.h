// MagneticFaultLine: a glowing magnetic rail along a curve that a body can grind. A body
// that enters the rail's "GrindArea" and offers grinding (GrindRole, the runner) is handed
// the rail's follower "PathFollow3D", set to the curve point nearest to it, and the sparks
// "SparkParticles" start at that point and follow it; when the body leaves the area it is
// let go and the sparks stop. Anything else passing through starts nothing.
//
// Made on creation when missing, from the curve: the area (a chain of boxes hugging the rail
// from the ground to a little above it), the follower, the sparks in `spark_color`, and the
// rail itself: a glowing bar on dark posts that reach down to the node's ground plane.
// Frame: metres, the curve in the node's space, +Y up, the node's origin on the ground.
#pragma once

#include "engine/core/NodeRef.h"
#include "engine/gfx/Color.h"
#include "engine/scene3d/Path3D.h"

namespace kel {
class CollisionObject;
class ParticleEmitter3D;
class PathFollow3D;
class TriggerArea;
}

namespace kel::game {

class MagneticFaultLine : public Path3D {
public:
    static constexpr float AREA_WIDTH = 1.4f;    ///< metres across the rail
    static constexpr float AREA_BELOW = 1.6f;    ///< metres the area reaches under the rail
    static constexpr float AREA_ABOVE = 0.7f;    ///< ... and over it
    static constexpr float AREA_PIECE = 2.0f;    ///< metres of rail per box
    static constexpr float RAIL_RADIUS = 0.09f;  ///< metres
    static constexpr float POST_SPACING = 5.0f;  ///< metres between posts

    explicit MagneticFaultLine(std::string name = "MagneticFaultLine");
    ~MagneticFaultLine() override;

    float grind_speed_multiplier = 1.5f;          ///< the grinding body's boost
    Color spark_color{0.2f, 0.8f, 1.0f, 0.8f};

    TriggerArea* grind_area() const { return _area; }
    ParticleEmitter3D* sparks() const { return _sparks; }
    PathFollow3D* follower() const { return _follow; }
    /// The body riding the rail now, or null.
    CollisionObject* rider() const { return _rider.get(); }

protected:
    void ready() override;
    void process(double dt) override;

private:
    void _make_missing_parts();
    void _make_area();
    void _make_rail();
    void _on_entered(CollisionObject* body);
    void _on_exited(CollisionObject* body);

    TriggerArea* _area = nullptr;
    ParticleEmitter3D* _sparks = nullptr;
    PathFollow3D* _follow = nullptr;
    NodeRef<CollisionObject> _rider;
};

} // namespace kel::game
