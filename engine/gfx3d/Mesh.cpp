/*
 * Builds triangle meshes, repairs their arrays and splits height-field grids into chunks with
 * levels of detail. New or edited arrays pass through _repair(), which makes the per-vertex arrays
 * match the positions and resets the chunk data, and then get a fresh version. split_grid()
 * rewrites the indices with the full detail of all chunks first and the coarser levels behind it.
 * _full_index_count marks that boundary, and commit(), generate_normals() and make_flat() rely on
 * it to leave the coarser levels out.
 */
#include "engine/gfx3d/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/Log.h"

namespace kel {

namespace {
// One count for every mesh: a version names one state of one mesh program-wide, so a new mesh
// at a freed one's address is never taken for it (the kept shadow map relies on that).
std::atomic<uint64_t> g_mesh_versions{1};
// Relaxed order is enough because only uniqueness matters, not the order relative to other memory.
// The first version handed out is 2, so none equals the 0 of a mesh not yet versioned.
uint64_t next_version() { return g_mesh_versions.fetch_add(1, std::memory_order_relaxed) + 1; }
} // namespace


MeshRef Mesh::create(MeshArrays arrays) {
    MeshRef m(new Mesh());
    m->_a = std::move(arrays);
    m->_repair();
    m->_version = next_version();
    return m;
}

MeshRef Mesh::from_arrays(MeshArrays a, std::string* error) {
    auto fail = [&](std::string why) -> MeshRef {
        if (error) *error = std::move(why);
        return nullptr;
    };
    const size_t n = a.positions.size();
    // Tested first, so that n - 1 in the index message below cannot wrap around.
    if (n == 0) return fail("no positions");
    // An empty optional array passes here and in the checks below, since create() fills it in.
    if (!a.normals.empty() && a.normals.size() != n)
        return fail(format("%zu normals for %zu positions", a.normals.size(), n));
    if (!a.uvs.empty() && a.uvs.size() != n) return fail(format("%zu uvs for %zu positions", a.uvs.size(), n));
    if (!a.colors.empty() && a.colors.size() != n)
        return fail(format("%zu colours for %zu positions", a.colors.size(), n));
    if (a.indices.size() % 3 != 0) return fail(format("%zu indices is not a whole number of triangles", a.indices.size()));
    for (size_t i = 0; i < a.indices.size(); ++i)
        if (a.indices[i] >= n) return fail(format("index %zu is %u, past the last vertex %zu", i, a.indices[i], n - 1));
    for (const glm::vec3& p : a.positions)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return fail("a position is not a finite number");
    return create(std::move(a));
}

void Mesh::_repair() {
    const size_t n = _a.positions.size();
    if (_a.uvs.size() != n) _a.uvs.resize(n, glm::vec2(0.0f));
    if (_a.colors.size() != n) _a.colors.resize(n, glm::vec4(1.0f));
    // Integer division drops an incomplete last triangle: 8 indices become 6.
    if (_a.indices.size() % 3) _a.indices.resize(_a.indices.size() / 3 * 3);
    // generate_normals() looks up positions by these indices without a check, so none may reach n.
    std::erase_if(_a.indices, [n](uint32_t i) { return i >= n; });
    if (_a.indices.size() % 3) _a.indices.clear();
    // Has to be set before generate_normals(), which takes it as its limit; an old, smaller count
    // would leave triangles out.
    _full_index_count = uint32_t(_a.indices.size());
    _chunks.clear();
    _lod_count = 1;
    // Normals of the right count are kept even if positions moved; emptying them before commit()
    // has them rebuilt here.
    if (_a.normals.size() != n) generate_normals();
    _bounds = Aabb();
    for (const glm::vec3& p : _a.positions) _bounds.expand(p);
}

void Mesh::commit() {
    // A split mesh keeps only its full detail (skirts included) until it is split again.
    if (!_chunks.empty()) _a.indices.resize(_full_index_count);
    _repair();
    _version = next_version();
}

// Adds each face's cross product to its three corners before normalising. The product's length is
// twice the face's area, which gives the weighting: a right triangle with legs of 2 counts four
// times as much as one with legs of 1. The version is left as it is.
void Mesh::generate_normals() {
    const size_t n = _a.positions.size();
    _a.normals.assign(n, glm::vec3(0.0f));
    // Coarser levels of a split mesh cover the same surface again and would be counted twice, so
    // the sum stops at the full detail.
    const size_t count = std::min<size_t>(_a.indices.size(), _full_index_count ? _full_index_count : _a.indices.size());
    for (size_t t = 0; t + 2 < count; t += 3) {
        uint32_t i0 = _a.indices[t], i1 = _a.indices[t + 1], i2 = _a.indices[t + 2];
        glm::vec3 face = glm::cross(_a.positions[i1] - _a.positions[i0], _a.positions[i2] - _a.positions[i0]);
        _a.normals[i0] += face;
        _a.normals[i1] += face;
        _a.normals[i2] += face;
    }
    for (glm::vec3& v : _a.normals) {
        float len = glm::length(v);
        // A vertex without any face, or with faces of no area, gets +Y instead of a division by
        // zero.
        v = len > 1e-12f ? v / len : glm::vec3(0, 1, 0);
    }
}

// Runs over all indices, so the coarser levels of a split mesh turn together with the full detail.
void Mesh::flip_winding() {
    for (size_t t = 0; t + 2 < _a.indices.size(); t += 3) std::swap(_a.indices[t + 1], _a.indices[t + 2]);
    _version = next_version();
}

// Reads the arrays without checks, so an edit() must be committed first. A quad with 4 vertices
// and 6 indices ends up with 6 of each. Coarser levels are not copied, and commit() then drops the
// chunks.
void Mesh::make_flat() {
    MeshArrays out;
    const size_t count = _full_index_count;
    out.positions.reserve(count);
    for (size_t t = 0; t + 2 < count; t += 3) {
        const uint32_t tri[3] = {_a.indices[t], _a.indices[t + 1], _a.indices[t + 2]};
        glm::vec3 face = glm::cross(_a.positions[tri[1]] - _a.positions[tri[0]], _a.positions[tri[2]] - _a.positions[tri[0]]);
        float len = glm::length(face);
        // A triangle without area has no direction of its own and borrows the normal of its first
        // corner.
        glm::vec3 n = len > 1e-12f ? face / len : _a.normals[tri[0]];
        for (uint32_t i : tri) {
            out.indices.push_back(uint32_t(out.positions.size()));
            out.positions.push_back(_a.positions[i]);
            out.normals.push_back(n);
            out.uvs.push_back(_a.uvs[i]);
            out.colors.push_back(_a.colors[i]);
        }
    }
    _a = std::move(out);
    commit();
}

// ---- large height-field grids -------------------------------------------------------------

namespace {

// Samples of one chunk axis at a level's step: the chunk's first sample, every step-th one
// after it, and always its last (so a chunk whose width is not a multiple still closes).
void axis_samples(int first, int last, int step, std::vector<int>& out) {
    out.clear();
    // From 0 to 20 at step 8 this gives 0, 8, 16 and then 20. The strict comparison keeps the last
    // sample from appearing twice.
    for (int i = first; i < last; i += step) out.push_back(i);
    out.push_back(last);
}

} // namespace

bool Mesh::split_grid(int nx, int nz, int cells, int lods, float skirt_depth, std::string* error) {
    // Nothing has been modified yet, so a mismatch leaves the mesh as it was. The product is taken
    // in size_t to avoid int overflow.
    if (nx < 2 || nz < 2 || size_t(nx) * size_t(nz) != _a.positions.size()) {
        if (error)
            *error = format("a %d x %d grid needs %lld vertices, the mesh has %zu", nx, nz, (long long)nx * nz,
                            _a.positions.size());
        return false;
    }
    // cells is a divisor below and must not be 0.
    cells = std::max(cells, 1);
    lods = std::clamp(lods, 1, MeshChunk::MAX_LODS);
    skirt_depth = std::max(skirt_depth, 0.0f);
    _a.positions.resize(size_t(nx) * nz); // drop skirt vertices of an earlier split
    _a.normals.resize(_a.positions.size());
    _a.uvs.resize(_a.positions.size());
    _a.colors.resize(_a.positions.size());

    auto at = [nx](int ix, int iz) { return uint32_t(iz * nx + ix); };
    // Which way is up for this grid's index order: the (i0, i2, i1) triangle must face +Y.
    glm::vec3 up_test = glm::cross(_a.positions[at(0, 1)] - _a.positions[at(0, 0)],
                                   _a.positions[at(1, 0)] - _a.positions[at(0, 0)]);
    // With +x and +z neighbours in their usual places the product is +Y and no flip is needed; a
    // grid mirrored in one axis gives -Y. Only the first cell is examined, so the whole grid must
    // share its orientation.
    const bool flip = up_test.y < 0.0f;

    // One lowered copy of every vertex on a chunk border, shared by all levels.
    std::vector<int32_t> skirt(_a.positions.size(), -1);
    auto on_border = [&](int ix, int iz) {
        return ix % cells == 0 || iz % cells == 0 || ix == nx - 1 || iz == nz - 1;
    };
    for (int iz = 0; iz < nz; ++iz)
        for (int ix = 0; ix < nx; ++ix) {
            if (!on_border(ix, iz)) continue;
            uint32_t i = at(ix, iz);
            // Copies go behind the grid's vertices, so at() stays valid. Inner vertices keep -1
            // and must never reach skirt_quad().
            skirt[i] = int32_t(_a.positions.size());
            _a.positions.push_back(_a.positions[i] - glm::vec3(0, skirt_depth, 0));
            _a.normals.push_back(_a.normals[i]);
            _a.uvs.push_back(_a.uvs[i]);
            _a.colors.push_back(_a.colors[i]);
        }

    std::vector<uint32_t>& idx = _a.indices;
    idx.clear();
    auto tri = [&](uint32_t a, uint32_t b, uint32_t c) {
        if (flip) std::swap(b, c);
        idx.push_back(a);
        idx.push_back(b);
        idx.push_back(c);
    };
    // A skirt quad below the border edge a-b, facing away from the chunk's centre.
    auto skirt_quad = [&](uint32_t a, uint32_t b, glm::vec3 chunk_center) {
        uint32_t as = uint32_t(skirt[a]), bs = uint32_t(skirt[b]);
        const glm::vec3 &pa = _a.positions[a], &pb = _a.positions[b], &pas = _a.positions[as];
        glm::vec3 n = glm::cross(pb - pa, pas - pa);
        glm::vec3 out = (pa + pb) * 0.5f - chunk_center;
        // Height is ignored so that a steep border cannot sway the choice of the outward side.
        out.y = 0.0f;
        if (glm::dot(n, out) >= 0.0f) {
            idx.insert(idx.end(), {a, b, as, b, bs, as});
        } else {
            idx.insert(idx.end(), {a, as, b, b, as, bs});
        }
    };

    // Rounds the cell count up to whole chunks: with 20 cells per chunk, 41 samples (40 cells)
    // give 2 chunks and 42 samples give 3, the last one cell wide.
    const int cx_count = (nx - 2) / cells + 1, cz_count = (nz - 2) / cells + 1;
    _chunks.assign(size_t(cx_count) * cz_count, MeshChunk());
    std::vector<int> xs, zs;
    // Levels form the outer loop so that the full detail of all chunks is one unbroken run at the
    // front of the indices. With chunks outside, cutting at _full_index_count would lose geometry.
    for (int lod = 0; lod < lods; ++lod) {
        const int step = 1 << lod;
        for (int cz = 0; cz < cz_count; ++cz)
            for (int cx = 0; cx < cx_count; ++cx) {
                MeshChunk& ch = _chunks[size_t(cz) * cx_count + cx];
                // Neighbours share their border samples: chunk 0 spans 0 to 20, chunk 1 spans 20
                // to 40.
                const int x0 = cx * cells, x1 = std::min(x0 + cells, nx - 1);
                const int z0 = cz * cells, z1 = std::min(z0 + cells, nz - 1);
                axis_samples(x0, x1, step, xs);
                axis_samples(z0, z1, step, zs);
                ch.lods[lod].first = uint32_t(idx.size());
                for (size_t j = 0; j + 1 < zs.size(); ++j)
                    for (size_t i = 0; i + 1 < xs.size(); ++i) {
                        uint32_t i0 = at(xs[i], zs[j]), i1 = at(xs[i + 1], zs[j]);
                        uint32_t i2 = at(xs[i], zs[j + 1]), i3 = at(xs[i + 1], zs[j + 1]);
                        tri(i0, i2, i1);
                        tri(i1, i2, i3);
                    }
                // Measured once, from every sample, so the box also holds the coarser levels. It
                // must precede the skirts, which need its centre.
                if (lod == 0) {
                    for (int iz = z0; iz <= z1; ++iz)
                        for (int ix = x0; ix <= x1; ++ix) ch.bounds.expand(_a.positions[at(ix, iz)]);
                    ch.bounds.min.y -= skirt_depth;
                }
                if (skirt_depth > 0.0f) {
                    glm::vec3 c = ch.bounds.center();
                    for (size_t i = 0; i + 1 < xs.size(); ++i) {
                        skirt_quad(at(xs[i], z0), at(xs[i + 1], z0), c);
                        skirt_quad(at(xs[i], z1), at(xs[i + 1], z1), c);
                    }
                    for (size_t j = 0; j + 1 < zs.size(); ++j) {
                        skirt_quad(at(x0, zs[j]), at(x0, zs[j + 1]), c);
                        skirt_quad(at(x1, zs[j]), at(x1, zs[j + 1]), c);
                    }
                }
                ch.lods[lod].count = uint32_t(idx.size()) - ch.lods[lod].first;
            }
        if (lod == 0) _full_index_count = uint32_t(idx.size());
    }
    _lod_count = lods;
    _bounds = Aabb();
    // The positions now include the lowered copies, so the mesh bounds reach down to the skirts.
    for (const glm::vec3& p : _a.positions) _bounds.expand(p);
    _version = next_version();
    return true;
}

} // namespace kel
