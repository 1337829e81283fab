#include "engine/gfx/Triangulate.h"

#include <cmath>

namespace kel {

float polygon_signed_area(std::span<const glm::vec2> p) {
    double a = 0.0;
    for (size_t i = 0, n = p.size(); i < n; ++i) {
        const glm::vec2& u = p[i];
        const glm::vec2& v = p[(i + 1) % n];
        a += double(u.x) * v.y - double(v.x) * u.y;
    }
    return float(a * 0.5);
}

namespace {

inline double cross(glm::vec2 o, glm::vec2 a, glm::vec2 b) {
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

// Inside or on the edge of triangle abc, whose orientation sign is `s`.
inline bool in_triangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c, double s) {
    return cross(a, b, p) * s >= 0 && cross(b, c, p) * s >= 0 && cross(c, a, p) * s >= 0;
}

} // namespace

bool triangulate_polygon(std::span<const glm::vec2> pts, std::vector<uint32_t>& out) {
    // The remaining outline. Kept between calls so shapes filled every frame do not allocate;
    // one per thread, so callers on different threads never share it.
    thread_local std::vector<uint32_t> v;
    v.clear();
    for (uint32_t i = 0; i < pts.size(); ++i)
        if (v.empty() || pts[i] != pts[v.back()]) v.push_back(i);
    while (v.size() > 1 && pts[v.front()] == pts[v.back()]) v.pop_back();
    if (v.size() < 3) return false;

    double area = 0.0;
    for (size_t i = 0; i < v.size(); ++i) {
        glm::vec2 a = pts[v[i]], b = pts[v[(i + 1) % v.size()]];
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    if (area == 0.0) return false;
    const double s = area > 0 ? 1.0 : -1.0;
    // Tolerance for "collinear", relative to the polygon's size.
    const double eps = std::fabs(area) * 1e-9;

    const size_t start = out.size();
    size_t guard = v.size() * v.size() + 16;
    size_t i = 0;
    while (v.size() > 3 && guard-- > 0) {
        size_t n = v.size();
        bool clipped = false;
        for (size_t k = 0; k < n; ++k) {
            size_t ic = (i + k) % n;
            size_t ip = (ic + n - 1) % n, in = (ic + 1) % n;
            glm::vec2 a = pts[v[ip]], b = pts[v[ic]], c = pts[v[in]];
            double turn = cross(a, b, c) * s;
            if (std::fabs(turn) <= eps) {
                // Collinear: the middle point adds no area.
                v.erase(v.begin() + long(ic));
                i = ic % v.size();
                clipped = true;
                break;
            }
            if (turn < 0) continue; // reflex
            bool ear = true;
            for (size_t m = 0; m < n && ear; ++m) {
                if (m == ip || m == ic || m == in) continue;
                glm::vec2 p = pts[v[m]];
                if (p == a || p == b || p == c) continue;
                if (in_triangle(p, a, b, c, s)) ear = false;
            }
            if (!ear) continue;
            out.push_back(v[ip]); out.push_back(v[ic]); out.push_back(v[in]);
            v.erase(v.begin() + long(ic));
            i = ic % v.size();
            clipped = true;
            break;
        }
        if (!clipped) {
            // No ear: the outline crosses itself. Cut the current corner anyway so we finish.
            size_t n2 = v.size();
            size_t ic = i % n2;
            out.push_back(v[(ic + n2 - 1) % n2]); out.push_back(v[ic]); out.push_back(v[(ic + 1) % n2]);
            v.erase(v.begin() + long(ic));
            i = ic % v.size();
        }
    }
    if (v.size() == 3 && std::fabs(cross(pts[v[0]], pts[v[1]], pts[v[2]])) > eps) {
        out.push_back(v[0]); out.push_back(v[1]); out.push_back(v[2]);
    }
    return out.size() > start;
}

} // namespace kel
