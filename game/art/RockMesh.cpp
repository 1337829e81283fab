#include "game/art/RockMesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include <glm/geometric.hpp>

namespace kel::game {

namespace {

uint32_t mix32(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

float lattice(int x, int y, int z, uint32_t seed) {
    uint32_t h = mix32(uint32_t(x) * 0x9e3779b1U ^ mix32(uint32_t(y) * 0x85ebca77U ^ mix32(uint32_t(z) * 0xc2b2ae3dU ^ seed)));
    return float(h & 0xffffff) / float(0x1000000);
}

float value_noise(glm::vec3 p, uint32_t seed) {
    const glm::vec3 i = glm::floor(p);
    glm::vec3 f = p - i;
    f = f * f * (3.0f - 2.0f * f);
    const int x = int(i.x), y = int(i.y), z = int(i.z);
    auto l = [&](int dx, int dy, int dz) { return lattice(x + dx, y + dy, z + dz, seed); };
    const float a = l(0, 0, 0) + (l(1, 0, 0) - l(0, 0, 0)) * f.x;
    const float b = l(0, 1, 0) + (l(1, 1, 0) - l(0, 1, 0)) * f.x;
    const float c = l(0, 0, 1) + (l(1, 0, 1) - l(0, 0, 1)) * f.x;
    const float d = l(0, 1, 1) + (l(1, 1, 1) - l(0, 1, 1)) * f.x;
    const float ab = a + (b - a) * f.y, cd = c + (d - c) * f.y;
    return ab + (cd - ab) * f.z;
}

// -1..1, three octaves.
float lumps(glm::vec3 p, uint32_t seed) {
    float sum = 0.0f, amp = 1.0f, norm = 0.0f;
    for (int o = 0; o < 3; ++o) {
        sum += (value_noise(p, seed + uint32_t(o) * 101U) * 2.0f - 1.0f) * amp;
        norm += amp;
        amp *= 0.45f;
        p = p * 2.1f + glm::vec3(5.3f, 1.7f, 9.1f);
    }
    return sum / norm;
}

// The lattice lines along one axis of the box: its two faces, a line a bevel in from each
// (so the rounding has a row of its own), and evenly spaced lines between.
std::vector<float> lines(float half, float bevel, float cell) {
    std::vector<float> v{-half};
    const float inner = half - bevel;
    if (bevel > 1e-4f) v.push_back(-inner);
    const int n = std::clamp(int(std::ceil(2.0f * inner / cell)), 1, 40);
    for (int i = 1; i < n; ++i) v.push_back(-inner + 2.0f * inner * float(i) / float(n));
    if (bevel > 1e-4f) v.push_back(inner);
    v.push_back(half);
    return v;
}

} // namespace

RockMeshOptions RockMeshOptions::standing_stone() {
    RockMeshOptions o;
    o.bevel = 0.07f;
    o.cell = 0.2f;
    o.side_in = 0.04f;
    o.side_out = 0.01f;
    o.lump_scale = 1.4f;
    return o;
}

RockMeshOptions RockMeshOptions::cast_post() {
    RockMeshOptions o;
    o.bevel = 0.04f;
    o.cell = 0.15f;
    o.side_in = 0.015f;
    o.side_out = 0.005f;
    o.top_in = 0.01f;
    o.lump_scale = 2.5f;
    return o;
}

RockMeshOptions RockMeshOptions::nugget() {
    RockMeshOptions o;
    o.bevel = 0.2f;  // capped by the size; marks the rounded edges for the wear all the same
    o.cell = 0.08f;
    o.side_in = 0.05f;
    o.side_out = 0.0f;
    o.top_in = 0.03f;
    o.lump_scale = 5.0f;
    o.round = 0.9f;
    return o;
}

uint32_t RockMesh::seed_of(std::string_view name) {
    uint32_t h = 2166136261U;
    for (char c : name) h = (h ^ uint8_t(c)) * 16777619U;
    return mix32(h);
}

MeshRef RockMesh::build(glm::vec3 size, uint32_t seed, const RockMeshOptions& o) {
    const glm::vec3 half = glm::max(size * 0.5f, glm::vec3(0.01f));
    const float shortest = std::min({half.x, half.y, half.z}) * 2.0f;
    const float bevel = std::clamp(o.bevel, 0.0f, shortest / 6.0f);
    const float side_in = std::min(o.side_in, shortest * 0.1f);
    const float top_in = std::min(o.top_in, shortest * 0.1f);
    const std::vector<float> axis[3] = {lines(half.x, bevel, o.cell), lines(half.y, bevel, o.cell), lines(half.z, bevel, o.cell)};

    MeshArrays a;
    std::map<std::tuple<int, int, int>, uint32_t> welded;  // lattice index -> vertex
    auto vertex = [&](int i, int j, int k) -> uint32_t {
        const auto key = std::make_tuple(i, j, k);
        if (auto it = welded.find(key); it != welded.end()) return it->second;
        const glm::vec3 b(axis[0][size_t(i)], axis[1][size_t(j)], axis[2][size_t(k)]);
        // The rounded box: the point pulled onto a bevel-radius round of the inner box.
        const glm::vec3 inner = glm::clamp(b, -(half - bevel), half - bevel);
        const glm::vec3 out = b - inner;
        const float out_len = glm::length(out);
        glm::vec3 n;
        glm::vec3 p;
        float edge = 0.0f;
        if (bevel > 1e-4f && out_len > 1e-6f) {
            n = out / out_len;
            p = inner + n * bevel;
            // On a bevel when more than one axis pushes out.
            const glm::vec3 push = glm::abs(out) / bevel;
            const float second = push.x + push.y + push.z - std::max({push.x, push.y, push.z});
            edge = std::clamp(second * 1.5f, 0.0f, 1.0f);
        } else {
            const glm::vec3 r = glm::abs(b) / half;
            n = r.x >= r.y && r.x >= r.z ? glm::vec3(b.x > 0 ? 1 : -1, 0, 0)
                : r.y >= r.z             ? glm::vec3(0, b.y > 0 ? 1 : -1, 0)
                                         : glm::vec3(0, 0, b.z > 0 ? 1 : -1);
            p = b;
        }
        if (o.round > 0.0f && glm::length(b) > 1e-6f) {
            const glm::vec3 radial = glm::normalize(b);
            const float w = std::clamp(o.round, 0.0f, 1.0f);
            p = p + (radial * (shortest * 0.5f) - p) * w;
            n = glm::normalize(n + (radial - n) * w);
        }
        // Lumps along the normal: the top only sinks (what stands there stands on the box), the
        // sides sink more than they bulge, the underside anything. They fade out toward a
        // face's border, so the bevels stay whole and nothing folds over.
        const glm::vec3 room = half - glm::abs(b);
        const glm::vec3 an = glm::abs(n);
        const float border = an.x >= an.y && an.x >= an.z ? std::min(room.y, room.z)
                             : an.y >= an.z              ? std::min(room.x, room.z)
                                                         : std::min(room.x, room.y);
        const float t = std::clamp((border - bevel) / std::min(2.0f, 4.0f * o.cell), 0.0f, 1.0f);
        float d = lumps(p * o.lump_scale, seed) * t * t * (3.0f - 2.0f * t);
        if (n.y > 0.6f) d = -std::abs(d) * top_in;
        else if (n.y < -0.6f) d *= side_in;
        else d = d < 0.0f ? d * side_in : d * o.side_out;
        // Edges sink a little more, so the bevel reads as worn.
        d -= edge * bevel * 0.25f;
        p += n * d;
        const uint32_t index = uint32_t(a.positions.size());
        a.positions.push_back(p);
        a.colors.emplace_back(1.0f, 1.0f, 1.0f, 1.0f - edge);
        a.uvs.emplace_back(0.0f);
        welded.emplace(key, index);
        return index;
    };
    auto quad = [&](uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3) {  // counter-clockwise
        a.indices.insert(a.indices.end(), {v0, v1, v2, v0, v2, v3});
    };
    const int nx = int(axis[0].size()) - 1, ny = int(axis[1].size()) - 1, nz = int(axis[2].size()) - 1;
    // Six faces, each a grid over the two other axes, wound to face out.
    for (int j = 0; j < ny; ++j)
        for (int k = 0; k < nz; ++k) {
            quad(vertex(nx, j, k), vertex(nx, j + 1, k), vertex(nx, j + 1, k + 1), vertex(nx, j, k + 1));
            quad(vertex(0, j, k), vertex(0, j, k + 1), vertex(0, j + 1, k + 1), vertex(0, j + 1, k));
        }
    // The underside keeps the cells of its bevels; its flat middle, which nothing sees, is one
    // fan from the centre instead of a grid (a third of a sea plate's triangles).
    const bool fan = nx > 2 && nz > 2;
    for (int i = 0; i < nx; ++i)
        for (int k = 0; k < nz; ++k) {
            quad(vertex(i, ny, k), vertex(i, ny, k + 1), vertex(i + 1, ny, k + 1), vertex(i + 1, ny, k));
            if (!fan || i == 0 || k == 0 || i == nx - 1 || k == nz - 1)
                quad(vertex(i, 0, k), vertex(i + 1, 0, k), vertex(i + 1, 0, k + 1), vertex(i, 0, k + 1));
        }
    if (fan) {
        std::vector<uint32_t> ring;  // round the flat middle, turning as the cells' corners do
        for (int i = 1; i < nx - 1; ++i) ring.push_back(vertex(i, 0, 1));
        for (int k = 1; k < nz - 1; ++k) ring.push_back(vertex(nx - 1, 0, k));
        for (int i = nx - 1; i > 1; --i) ring.push_back(vertex(i, 0, nz - 1));
        for (int k = nz - 1; k > 1; --k) ring.push_back(vertex(1, 0, k));
        const uint32_t centre = uint32_t(a.positions.size());
        a.positions.emplace_back(0.0f, -half.y, 0.0f);
        a.colors.emplace_back(1.0f, 1.0f, 1.0f, 1.0f);
        a.uvs.emplace_back(0.0f);
        for (size_t r = 0; r < ring.size(); ++r)
            a.indices.insert(a.indices.end(), {centre, ring[r], ring[(r + 1) % ring.size()]});
    }
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            quad(vertex(i, j, nz), vertex(i + 1, j, nz), vertex(i + 1, j + 1, nz), vertex(i, j + 1, nz));
            quad(vertex(i, j, 0), vertex(i, j + 1, 0), vertex(i + 1, j + 1, 0), vertex(i + 1, j, 0));
        }
    return Mesh::create(std::move(a));  // smooth normals over the welded lattice
}

} // namespace kel::game
