// Triangle geometry built in code: positions, normals, texture coordinates, vertex colours and
// indices, kept on the CPU (tests and tools read them; the GPU copy follows commit()).
//
// Conventions: metres, +Y up, triangles wind counter-clockwise seen from their front (the
// OpenGL rule; data written for a clockwise engine needs flip_winding()). Vertex colours are
// written like every colour of the game (display values, 0..1 meant, larger allowed) and reach
// shaders as COLOR. Large height-field grids (the terrain) can be split into chunks with
// coarser levels of detail, so the renderer culls and simplifies what is far or out of view.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/gfx3d/Aabb.h"

namespace kel {

class Mesh;
using MeshRef = std::shared_ptr<Mesh>;

struct MeshArrays {
    std::vector<glm::vec3> positions; ///< object space, metres
    std::vector<glm::vec3> normals;   ///< unit length, one per position
    std::vector<glm::vec2> uvs;       ///< texture coordinates, one per position
    std::vector<glm::vec4> colors;    ///< vertex colours RGBA, one per position
    std::vector<uint32_t> indices;    ///< three per triangle, counter-clockwise from the front
};

/// One spatial piece of a split mesh: its bounds and, per level of detail, its index range.
struct MeshChunk {
    static constexpr int MAX_LODS = 4;
    struct Range {
        uint32_t first = 0; ///< first index into arrays().indices
        uint32_t count = 0; ///< index count (three per triangle)
    };
    Aabb bounds;            ///< object space, skirts included
    Range lods[MAX_LODS];   ///< 0 is full detail; each next level halves the grid resolution
};

class Mesh : public std::enable_shared_from_this<Mesh> {
public:
    /// A mesh from arrays the caller vouches for (the builders). Missing normals are made
    /// smooth, missing uvs are 0, missing colours white.
    static MeshRef create(MeshArrays arrays);
    /// The same after checking: every per-vertex array empty or as long as positions, a whole
    /// number of triangles, every index in range. nullptr (and the reason in *error) otherwise.
    static MeshRef from_arrays(MeshArrays arrays, std::string* error = nullptr);

    const MeshArrays& arrays() const { return _a; }
    /// Change the arrays in place, then commit().
    MeshArrays& edit() { return _a; }
    /// Takes an edit: recomputes the bounds and lets the GPU copy follow. Chunks are dropped
    /// (split again if wanted); arrays that no longer match are repaired as in create().
    void commit();

    const Aabb& bounds() const { return _bounds; }
    /// Changes on every commit, to a value no other mesh has had (the renderer re-uploads
    /// changed meshes; dynamic meshes such as ribbons may commit every frame).
    uint64_t version() const { return _version; }
    size_t vertex_count() const { return _a.positions.size(); }
    /// Triangles of the whole mesh at full detail.
    size_t triangle_count() const { return _full_index_count / 3; }
    /// Index count of the whole mesh at full detail (the first indices; split meshes keep their
    /// coarser levels after them).
    uint32_t full_index_count() const { return _full_index_count; }

    /// Smooth normals, each the area-weighted mean of the faces around the vertex.
    void generate_normals();
    /// Reverses every triangle (and so which side is the front). Normals are kept.
    void flip_winding();
    /// Gives every triangle its own three vertices with the face's normal (faceted look).
    void make_flat();

    // ---- large height-field grids -----------------------------------------------------------
    /// Treats the vertices as a grid of samples_x × samples_z (vertex index = iz × samples_x + ix,
    /// +Y up) and rebuilds the indices as chunks of chunk_cells × chunk_cells cells, each with
    /// `lod_count` levels (every level halves the resolution) and a skirt hanging skirt_depth
    /// metres below its border to hide cracks between levels. Full detail keeps the grid's cells
    /// split along the same diagonal ((i0, i1, i2), (i1, i3, i2) with i1 the +x and i2 the +z
    /// neighbour), wound to face up. False (mesh unchanged, reason in *error) when the vertex
    /// count does not match.
    bool split_grid(int samples_x, int samples_z, int chunk_cells = 20, int lod_count = 3, float skirt_depth = 3.0f,
                    std::string* error = nullptr);
    const std::vector<MeshChunk>& chunks() const { return _chunks; }
    int lod_count() const { return _lod_count; }

private:
    Mesh() = default;
    void _repair();
    MeshArrays _a;
    Aabb _bounds;
    uint64_t _version = 0;
    uint32_t _full_index_count = 0;
    std::vector<MeshChunk> _chunks;
    int _lod_count = 1;
};

} // namespace kel
