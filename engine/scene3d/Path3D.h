// A curve placed in the 3D world: the node's Curve3D, in its own space. Followers
// (PathFollow3D children) ride it by distance.
#pragma once

#include "engine/scene3d/Curve3D.h"
#include "engine/scene3d/Node3D.h"

namespace kel {

class Path3D : public Node3D {
public:
    explicit Path3D(std::string name = "Path3D") : Node3D(std::move(name)) {}

    Curve3D curve;  ///< in this node's space, metres

    /// The curve point closest to a world point, as a distance along the curve.
    float closest_offset_to_global(glm::vec3 world_point) const { return curve.closest_offset(to_local(world_point)); }
};

} // namespace kel
