#include "engine/gfx3d/Primitives.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

namespace kel {

namespace {

constexpr float TAU = glm::two_pi<float>();

MeshRef finish(MeshArrays a, bool smooth) {
    MeshRef m = Mesh::create(std::move(a));
    if (!smooth) m->make_flat();
    return m;
}

// A grid of (cols + 1) × (rows + 1) vertices already pushed from `base`, row by row; the
// quads between them wind so that the cross of (next column − here) and (next row − here)
// is their front.
void grid_indices(MeshArrays& a, uint32_t base, int cols, int rows, bool column_then_row_is_front) {
    const uint32_t w = uint32_t(cols + 1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            uint32_t i0 = base + uint32_t(r) * w + uint32_t(c), i1 = i0 + 1, i2 = i0 + w, i3 = i2 + 1;
            if (column_then_row_is_front) a.indices.insert(a.indices.end(), {i0, i1, i2, i1, i3, i2});
            else a.indices.insert(a.indices.end(), {i0, i2, i1, i1, i2, i3});
        }
}

// Rows of segments + 1 vertices from the north pole (first row) to the south pole (last row),
// columns from +X toward +Z; the triangles that would collapse at a pole are left out.
void pole_grid_indices(MeshArrays& a, int segments, int rows) {
    const uint32_t w = uint32_t(segments + 1);
    for (int j = 0; j + 1 < rows; ++j)
        for (int i = 0; i < segments; ++i) {
            uint32_t i0 = uint32_t(j) * w + uint32_t(i), i1 = i0 + 1, i2 = i0 + w, i3 = i2 + 1;
            if (j != 0) a.indices.insert(a.indices.end(), {i0, i1, i2});
            if (j + 2 != rows) a.indices.insert(a.indices.end(), {i1, i3, i2});
        }
}

} // namespace

MeshRef Primitives::box(glm::vec3 size) {
    MeshArrays a;
    const glm::vec3 h = glm::max(size, glm::vec3(0.0f)) * 0.5f;
    // Each face: its normal and two in-plane axes (u right, v down in the texture).
    struct Face { glm::vec3 n, u, v; };
    const Face faces[6] = {
        {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
    };
    for (const Face& f : faces) {
        uint32_t base = uint32_t(a.positions.size());
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                glm::vec3 p = f.n + f.u * float(i * 2 - 1) + f.v * float(j * 2 - 1);
                a.positions.push_back(p * h);
                a.normals.push_back(f.n);
                a.uvs.push_back({float(i), float(j)});
            }
        grid_indices(a, base, 1, 1, glm::dot(glm::cross(f.u, f.v), f.n) > 0.0f);
    }
    return Mesh::create(std::move(a));
}

MeshRef Primitives::cylinder(float top_r, float bottom_r, float height, int sides, bool caps, bool smooth) {
    sides = std::max(sides, 3);
    top_r = std::max(top_r, 0.0f);
    bottom_r = std::max(bottom_r, 0.0f);
    const float hh = height * 0.5f;
    MeshArrays a;
    // Side: two rings (top, bottom), the seam vertex repeated for the uv wrap.
    const float slope = height > 0.0f ? (bottom_r - top_r) / height : 0.0f;
    for (int ring = 0; ring < 2; ++ring) {
        const float r = ring == 0 ? top_r : bottom_r, y = ring == 0 ? hh : -hh;
        for (int i = 0; i <= sides; ++i) {
            float t = float(i) / float(sides), ang = t * TAU;
            float c = std::cos(ang), s = std::sin(ang);
            a.positions.push_back({c * r, y, s * r});
            a.normals.push_back(glm::normalize(glm::vec3(c, slope, s)));
            a.uvs.push_back({t, float(ring)});
        }
    }
    // Angle grows from +X toward +Z and y falls per row: (next column) × (next row) points out.
    // A ring of radius 0 (a cone's tip) leaves out the triangles that would collapse there.
    const uint32_t w = uint32_t(sides + 1);
    for (uint32_t c = 0; c < uint32_t(sides); ++c) {
        uint32_t i0 = c, i1 = c + 1, i2 = w + c, i3 = w + c + 1;
        if (top_r > 0.0f) a.indices.insert(a.indices.end(), {i0, i1, i2});
        if (bottom_r > 0.0f) a.indices.insert(a.indices.end(), {i1, i3, i2});
    }
    if (caps) {
        for (int end = 0; end < 2; ++end) {
            const float r = end == 0 ? top_r : bottom_r, y = end == 0 ? hh : -hh;
            if (r <= 0.0f) continue;
            const glm::vec3 n{0, end == 0 ? 1.0f : -1.0f, 0};
            uint32_t center = uint32_t(a.positions.size());
            a.positions.push_back({0, y, 0});
            a.normals.push_back(n);
            a.uvs.push_back({0.5f, 0.5f});
            for (int i = 0; i < sides; ++i) {
                float ang = float(i) / float(sides) * TAU;
                float c = std::cos(ang), s = std::sin(ang);
                a.positions.push_back({c * r, y, s * r});
                a.normals.push_back(n);
                a.uvs.push_back({0.5f + c * 0.5f, 0.5f + s * 0.5f});
            }
            for (int i = 0; i < sides; ++i) {
                uint32_t p = center + 1 + uint32_t(i), q = center + 1 + uint32_t((i + 1) % sides);
                // Seen from above, +X toward +Z turns clockwise: the top wants (c, q, p).
                if (end == 0) a.indices.insert(a.indices.end(), {center, q, p});
                else a.indices.insert(a.indices.end(), {center, p, q});
            }
        }
    }
    return finish(std::move(a), smooth);
}

MeshRef Primitives::sphere(float radius, float height, int segments, int rings, bool smooth) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 1);
    radius = std::max(radius, 0.0f);
    const float hh = std::max(height, 0.0f) * 0.5f;
    MeshArrays a;
    const int rows = rings + 2; // both poles and the rings between them
    for (int j = 0; j < rows; ++j) {
        float v = float(j) / float(rows - 1), phi = v * glm::pi<float>();
        float y = std::cos(phi), ring_r = std::sin(phi);
        for (int i = 0; i <= segments; ++i) {
            float u = float(i) / float(segments), ang = u * TAU;
            glm::vec3 unit{std::cos(ang) * ring_r, y, std::sin(ang) * ring_r};
            glm::vec3 p{unit.x * radius, unit.y * hh, unit.z * radius};
            a.positions.push_back(p);
            // The ellipsoid's normal: the gradient of x²/r² + y²/h² + z²/r².
            glm::vec3 g{unit.x / std::max(radius, 1e-6f), unit.y / std::max(hh, 1e-6f), unit.z / std::max(radius, 1e-6f)};
            a.normals.push_back(glm::length(g) > 0 ? glm::normalize(g) : glm::vec3(0, 1, 0));
            a.uvs.push_back({u, v});
        }
    }
    // Rows run top to bottom, columns from +X toward +Z: as for the cylinder's side.
    pole_grid_indices(a, segments, rows);
    return finish(std::move(a), smooth);
}

MeshRef Primitives::capsule(float radius, float height, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 1);
    radius = std::max(radius, 0.0f);
    height = std::max(height, 2.0f * radius);
    const float half_mid = height * 0.5f - radius; // half the straight part
    MeshArrays a;
    // Rows: north pole, `rings` rings of the top cap, its equator, the bottom cap's equator,
    // `rings` rings, south pole; the straight part is the band between the two equators.
    std::vector<std::pair<float, float>> rows; // (phi, y offset)
    for (int j = 0; j <= rings + 1; ++j) rows.push_back({float(j) / float(rings + 1) * glm::half_pi<float>(), half_mid});
    for (int j = 0; j <= rings + 1; ++j)
        rows.push_back({glm::half_pi<float>() + float(j) / float(rings + 1) * glm::half_pi<float>(), -half_mid});
    const float total = height;
    for (size_t j = 0; j < rows.size(); ++j) {
        auto [phi, off] = rows[j];
        float y = std::cos(phi), rr = std::sin(phi);
        for (int i = 0; i <= segments; ++i) {
            float u = float(i) / float(segments), ang = u * TAU;
            glm::vec3 n{std::cos(ang) * rr, y, std::sin(ang) * rr};
            glm::vec3 p = n * radius + glm::vec3(0, off, 0);
            a.positions.push_back(p);
            a.normals.push_back(n);
            a.uvs.push_back({u, total > 0 ? 0.5f - p.y / total : 0.0f});
        }
    }
    pole_grid_indices(a, segments, int(rows.size()));
    return Mesh::create(std::move(a));
}

MeshRef Primitives::torus(float inner_radius, float outer_radius, int rings, int ring_segments) {
    rings = std::max(rings, 3);
    ring_segments = std::max(ring_segments, 3);
    if (outer_radius < inner_radius) std::swap(outer_radius, inner_radius);
    const float major = (outer_radius + inner_radius) * 0.5f, minor = (outer_radius - inner_radius) * 0.5f;
    MeshArrays a;
    for (int j = 0; j <= rings; ++j) {
        float u = float(j) / float(rings), ang = u * TAU;
        glm::vec3 dir{std::cos(ang), 0, std::sin(ang)};
        for (int i = 0; i <= ring_segments; ++i) {
            float v = float(i) / float(ring_segments), t = v * TAU;
            glm::vec3 n = dir * std::cos(t) + glm::vec3(0, std::sin(t), 0);
            a.positions.push_back(dir * major + n * minor);
            a.normals.push_back(n);
            a.uvs.push_back({u, v});
        }
    }
    // Rows step around the ring (+X toward +Z), columns around the tube (outward, then up):
    // (next column) × (next row) points out.
    grid_indices(a, 0, ring_segments, rings, true);
    return Mesh::create(std::move(a));
}

MeshRef Primitives::plane(glm::vec2 size, int subdivisions) {
    const int n = std::max(subdivisions, 0) + 1;
    MeshArrays a;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            float u = float(i) / float(n), v = float(j) / float(n);
            a.positions.push_back({(u - 0.5f) * size.x, 0, (v - 0.5f) * size.y});
            a.normals.push_back({0, 1, 0});
            a.uvs.push_back({u, v});
        }
    // Columns +X, rows +Z: (+X) × (+Z) is −Y, so the front is the other order.
    grid_indices(a, 0, n, n, false);
    return Mesh::create(std::move(a));
}

MeshRef Primitives::quad(glm::vec2 size) {
    MeshArrays a;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            a.positions.push_back({(float(i) - 0.5f) * size.x, (0.5f - float(j)) * size.y, 0});
            a.normals.push_back({0, 0, 1});
            a.uvs.push_back({float(i), float(j)});
        }
    // Columns +X, rows −Y: (+X) × (−Y) is −Z, so the front is the other order.
    grid_indices(a, 0, 1, 1, false);
    return Mesh::create(std::move(a));
}

} // namespace kel
