// The shapes the game builds its world from, made in code: box, cylinder (tapered, cone,
// prism by side count), sphere (flattened, faceted gem), capsule, torus ring, plane and quad.
// All are centred on the origin with +Y up, wound counter-clockwise outward, with outward
// normals and uvs; `smooth` false gives each face its own normal (faceted look).
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/gfx3d/Mesh.h"

namespace kel {

struct Primitives {
    /// size: full extents in metres. Each face has its own four vertices and uvs 0..1.
    static MeshRef box(glm::vec3 size);
    /// A cylinder standing on Y from −height/2 to height/2 with `sides` faces around (3 or
    /// more): top_radius 0 makes a cone, 6 sides a hexagonal prism. `caps` closes the ends.
    static MeshRef cylinder(float top_radius, float bottom_radius, float height, int sides = 16, bool caps = true,
                            bool smooth = true);
    /// An ellipsoid of the given radius (around Y) and full height: height 2 × radius is a
    /// sphere, less flattens it. `segments` around (3 or more), `rings` latitude rings between
    /// the poles (1 or more): 4 segments with 2 rings is a faceted gem.
    static MeshRef sphere(float radius, float height, int segments = 32, int rings = 16, bool smooth = true);
    /// A capsule of full height `height` (the two half-sphere caps included, at least
    /// 2 × radius) standing on Y.
    static MeshRef capsule(float radius, float height, int segments = 16, int rings = 4);
    /// A ring lying in the XZ plane between inner_radius and outer_radius (the tube's
    /// thickness is their difference): `rings` steps around the ring, `ring_segments` around
    /// the tube.
    static MeshRef torus(float inner_radius, float outer_radius, int rings = 48, int ring_segments = 12);
    /// A flat rectangle in XZ facing +Y, `subdivisions` extra lines each way.
    static MeshRef plane(glm::vec2 size, int subdivisions = 0);
    /// A rectangle in XY facing +Z (billboards and particles), uvs 0..1 with v down.
    static MeshRef quad(glm::vec2 size);
};

} // namespace kel
