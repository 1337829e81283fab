#include "engine/gfx3d/ShadowCasterVolume.h"

#include <glm/geometric.hpp>

namespace kel {

namespace {

// Corners: near 0..3 then far 4..7, each (-x -y), (+x -y), (+x +y), (-x +y).
constexpr int FACES[6][4] = {{0, 3, 7, 4}, {1, 2, 6, 5}, {0, 1, 5, 4}, {3, 2, 6, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};
// Edges and the two faces (left, right, bottom, top, near, far) they join.
constexpr int EDGES[12][4] = {{0, 3, 0, 4}, {1, 2, 1, 4}, {0, 1, 2, 4}, {3, 2, 3, 4}, {4, 7, 0, 5}, {5, 6, 1, 5},
                              {4, 5, 2, 5}, {7, 6, 3, 5}, {0, 4, 0, 2}, {1, 5, 1, 2}, {2, 6, 1, 3}, {3, 7, 0, 3}};

// The plane through `p` with normal `n`, facing `inside`.
glm::vec4 plane_facing(glm::vec3 n, glm::vec3 p, glm::vec3 inside) {
    n = glm::normalize(n);
    float w = -glm::dot(n, p);
    if (glm::dot(n, inside) + w < 0.0f) {
        n = -n;
        w = -w;
    }
    return glm::vec4(n, w);
}

} // namespace

ShadowCasterVolume ShadowCasterVolume::from_view(const glm::mat4& inv, float from, float to, glm::vec3 travel,
                                                 float margin) {
    glm::vec3 corner[8];
    for (int i = 0; i < 4; ++i) {
        const float x = (i == 1 || i == 2) ? 1.0f : -1.0f, y = i >= 2 ? 1.0f : -1.0f;
        glm::vec4 n = inv * glm::vec4(x, y, -1.0f, 1.0f), f = inv * glm::vec4(x, y, 1.0f, 1.0f);
        const glm::vec3 a = glm::vec3(n) / n.w, b = glm::vec3(f) / f.w;
        corner[i] = a + (b - a) * from;
        corner[i + 4] = a + (b - a) * to;
    }
    glm::vec3 centre(0.0f);
    for (const glm::vec3& c : corner) centre += c * 0.125f;
    travel = glm::normalize(travel);

    ShadowCasterVolume v;
    glm::vec4 face[6];
    bool kept[6];
    for (int i = 0; i < 6; ++i) {
        const glm::vec3* c = corner;
        const int* q = FACES[i];
        face[i] = plane_facing(glm::cross(c[q[1]] - c[q[0]], c[q[3]] - c[q[0]]), c[q[0]], centre);
        // Walking toward the light leaves this side only if its inside faces along the light.
        kept[i] = glm::dot(glm::vec3(face[i]), travel) <= 0.0f;
        if (kept[i]) v.planes[v.count++] = face[i];
    }
    // Where a kept side meets a dropped one, the sweep is bounded by the plane through that
    // edge along the light.
    for (const auto& e : EDGES) {
        if (kept[e[2]] == kept[e[3]]) continue;
        const glm::vec3 a = corner[e[0]], b = corner[e[1]];
        const glm::vec3 n = glm::cross(b - a, travel);
        if (glm::dot(n, n) < 1e-10f) continue; // along the light: the sides beside it bound it
        v.planes[v.count++] = plane_facing(n, a, centre);
    }
    for (int i = 0; i < v.count; ++i) v.planes[i].w += margin;
    return v;
}

bool ShadowCasterVolume::intersects(const Aabb& b) const {
    if (b.empty()) return false;
    for (int i = 0; i < count; ++i) {
        const glm::vec4& p = planes[i];
        const glm::vec3 v{p.x >= 0 ? b.max.x : b.min.x, p.y >= 0 ? b.max.y : b.min.y, p.z >= 0 ? b.max.z : b.min.z};
        if (glm::dot(glm::vec3(p), v) + p.w < 0.0f) return false;
    }
    return true;
}

bool ShadowCasterVolume::intersects_sphere(glm::vec3 c, float r) const {
    for (int i = 0; i < count; ++i)
        if (glm::dot(glm::vec3(planes[i]), c) + planes[i].w < -r) return false;
    return true;
}

} // namespace kel
