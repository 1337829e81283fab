// RockMesh: the sculpted stone of the slice's blocks (the ridge, the rocks, the sea plates),
// built in code from the box the block's collision uses. Edges are bevelled, the faces are
// lumped by a seeded noise, so blocks of one size differ by their seed; vertex alpha marks the
// bevels (0 on an edge, 1 on a flat face) for the rock shader's edge wear.
#pragma once

#include <cstdint>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/gfx3d/Mesh.h"

namespace kel::game {

struct RockMeshOptions {
    float bevel = 0.3f;         ///< metres of rounding on every edge (capped to a third of the shortest side)
    float cell = 1.0f;          ///< metres between the lattice lines across a face
    float side_in = 0.5f;       ///< metres the sides may sink in (at most a tenth of the shortest side)
    float side_out = 0.04f;     ///< metres the sides may bulge past the box (what brushes them barely notices)
    float top_in = 0.03f;       ///< metres the top may sink in; it never rises above the box, where things stand
    float lump_scale = 0.3f;    ///< noise features per metre
    float round = 0.0f;         ///< 0 a box, 1 pulled onto the ball the shortest side fits (a nugget)

    /// A standing stone cut square, edges worn round: the course's waymark posts.
    static RockMeshOptions standing_stone();
    /// A cast iron post, square-cut with worn edges and a pitted skin: the fault rail's posts.
    static RockMeshOptions cast_post();
    /// A worn nugget, a cube pulled nearly round and lumped: the waymarks' beads.
    static RockMeshOptions nugget();
};

class RockMesh {
public:
    /// A closed, outward-wound block of `size` centred on the origin, lumped by `seed`.
    static MeshRef build(glm::vec3 size, uint32_t seed, const RockMeshOptions& options = {});
    /// A stable seed from a name, so a block keeps its shape run after run.
    static uint32_t seed_of(std::string_view name);
};

} // namespace kel::game
