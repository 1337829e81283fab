/*
 * Answers height, normal, nearest-point and moving-sphere questions by working directly on the two
 * triangles of each grid cell. Point lookups go through _cell_at, which clamps to the grid and
 * picks one cell; the nearest-point search and the sweep take a range of cells from _cell_range
 * and keep the best result over both triangles of each. The sphere sweep reduces every triangle to
 * its face, edges and corners, with the earliest touch winning. The constructor fixes size,
 * heights and bounds, and the other methods only read them. All coordinates are local to the grid.
 */
#include "engine/physics/HeightField.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kel {

namespace {

// The point of triangle abc nearest to p (by regions of the triangle's Voronoi
// diagram: vertices, edges, face).
glm::vec3 closest_on_triangle(glm::vec3 p, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    const glm::vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    const glm::vec3 bp = p - b;
    const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    // vc, vb and va are unnormalised weights of c, b and a; one that is not positive puts p beyond
    // the opposite edge. The fraction d1 / (d1 - d3) is p's place along ab: with ab 2 long and p
    // 0.5 along it, d1 = 1 and d3 = -3 give 1/4.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
    const glm::vec3 cp = p - c;
    const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// A sphere of radius r moving from o by d (t in 0..1) against the point c:
// the first t where they touch, while moving toward it.
bool sweep_point(glm::vec3 o, glm::vec3 d, glm::vec3 c, float r, float& t, glm::vec3& n) {
    const glm::vec3 m = o - c;
    // Half-coefficients of |m + d t|² = r², so the usual factors 2 and 4 drop out. A zero motion
    // gives b = 0 and leaves here too, which keeps the later division by a valid.
    const float b = glm::dot(m, d), cc = glm::dot(m, m) - r * r;
    if (b >= 0.0f) return false;  // not closing in
    const float a = glm::dot(d, d);
    if (cc <= 0.0f) {  // already touching
        t = 0.0f;
    } else {
        const float disc = b * b - a * cc;
        if (disc < 0.0f) return false;
        // The smaller root is the first touch. A sphere of radius 1 starting 3 above c and moving
        // 4 down has a = 16, b = -12, cc = 8, so t = (12 - 4) / 16 = 0.5.
        t = (-b - std::sqrt(disc)) / a;
        if (t > 1.0f) return false;
    }
    const glm::vec3 off = m + d * t;
    const float len = glm::length(off);
    // With the centre on the point itself there is no direction to read off, so the normal opposes
    // the motion.
    n = len > 1e-9f ? off / len : -glm::normalize(d);
    return true;
}

// The same against the segment pq (its side; the ends are points).
bool sweep_segment(glm::vec3 o, glm::vec3 d, glm::vec3 p, glm::vec3 q, float r, float& t, glm::vec3& n) {
    const glm::vec3 axis = q - p;
    const float len2 = glm::dot(axis, axis);
    if (len2 < 1e-12f) return false;
    const glm::vec3 m = o - p;
    // Taking out the part along the edge leaves a circle moving against a point in the plane
    // across it, the same quadratic as in sweep_point.
    const glm::vec3 dp = d - axis * (glm::dot(d, axis) / len2);
    const glm::vec3 mp = m - axis * (glm::dot(m, axis) / len2);
    const float a = glm::dot(dp, dp), b = glm::dot(mp, dp), c = glm::dot(mp, mp) - r * r;
    if (a < 1e-12f || b >= 0.0f) return false;  // parallel to the edge, or moving away from it
    float tt;
    if (c <= 0.0f) {
        tt = 0.0f;
    } else {
        const float disc = b * b - a * c;
        if (disc < 0.0f) return false;
        tt = (-b - std::sqrt(disc)) / a;
        if (tt > 1.0f) return false;
    }
    const float s = glm::dot(m + d * tt, axis) / len2;
    // A touch past either end of the segment is refused here; sweep_triangle tests the corners
    // separately with sweep_point.
    if (s < 0.0f || s > 1.0f) return false;
    const glm::vec3 off = mp + dp * tt;
    const float len = glm::length(off);
    if (len < 1e-9f) return false;
    t = tt;
    n = off / len;
    return true;
}

// A moving sphere against one triangle (face, then edges and corners).
bool sweep_triangle(glm::vec3 o, glm::vec3 d, float r, glm::vec3 a, glm::vec3 b, glm::vec3 c, float& t, glm::vec3& n) {
    // wound keeps the winding of a, b, c because inside() compares against it, while fn below is
    // turned upward. Using the flipped normal in both places would reject every interior point of
    // a downward-wound triangle.
    const glm::vec3 wound = glm::cross(b - a, c - a);  // for the inside test, whichever way it faces
    const float fl = glm::length(wound);
    if (fl < 1e-12f) return false;
    glm::vec3 fn = wound / fl;
    if (fn.y < 0.0f) fn = -fn;
    const float d0 = glm::dot(o - a, fn), speed = glm::dot(d, fn);
    if (d0 < -r) return false;  // under the surface: depenetration's business, not a sweep's
    bool hit = false;
    // Larger than any fraction a sweep can return (0..1), so the first touch found replaces it.
    float best = 2.0f;
    glm::vec3 best_n(0.0f);
    auto inside = [&](glm::vec3 q) {
        // Same-side tests against the three edges, in the plane of the face.
        const glm::vec3 c0 = glm::cross(b - a, q - a), c1 = glm::cross(c - b, q - b), c2 = glm::cross(a - c, q - c);
        return glm::dot(c0, wound) >= 0.0f && glm::dot(c1, wound) >= 0.0f && glm::dot(c2, wound) >= 0.0f;
    };
    if (speed < 0.0f) {
        // The face is met when d0 + speed × t = r: with d0 = 3, r = 1 and speed = -4, tf = 2 / 4 =
        // 0.5. A sphere already within r of the plane meets it at 0.
        float tf = d0 >= r ? (d0 - r) / -speed : 0.0f;
        // Where the sphere meets the plane: its centre then, dropped onto it.
        if (tf <= 1.0f && inside(o + d * tf - fn * (d0 + speed * tf))) {
            best = tf;
            best_n = fn;
            hit = true;
        }
    }
    // No edge or corner can be earlier than 0, so the face normal stands and the remaining tests
    // are skipped.
    if (hit && best == 0.0f) {
        t = 0.0f;
        n = best_n;
        return true;
    }
    const glm::vec3 verts[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        float te;
        glm::vec3 ne;
        // The strict comparison keeps the earlier candidate on a tie, so a face touch is not
        // replaced by an edge touch at the same fraction.
        if (sweep_segment(o, d, verts[i], verts[(i + 1) % 3], r, te, ne) && te < best) {
            best = te;
            best_n = ne;
            hit = true;
        }
        if (sweep_point(o, d, verts[i], r, te, ne) && te < best) {
            best = te;
            best_n = ne;
            hit = true;
        }
    }
    if (!hit) return false;
    t = best;
    n = best_n;
    return true;
}

} // namespace

HeightField::HeightField(int columns, int rows, float spacing, std::vector<float> heights)
    : _columns(std::max(2, columns)), _rows(std::max(2, rows)), _spacing(spacing > 0.0f ? spacing : 1.0f),
      _heights(std::move(heights)) {
    _heights.resize(size_t(_columns) * size_t(_rows), 0.0f);
    _min = std::numeric_limits<float>::max();
    _max = std::numeric_limits<float>::lowest();
    for (float& h : _heights) {
        // An infinite height would spread into _min and _max, which sweep_sphere uses for its
        // early exit, so it is flattened before the bounds are taken.
        if (!std::isfinite(h)) h = 0.0f;
        _min = std::min(_min, h);
        _max = std::max(_max, h);
    }
    // Centres the grid: 5 columns 2 m apart are 8 m wide, so samples run from x = -4 to 4.
    // covers() relies on this symmetry when it uses -_x0 as the far edge.
    _x0 = -0.5f * width();
    _z0 = -0.5f * depth();
}

float HeightField::sample(int ix, int iz) const {
    ix = std::clamp(ix, 0, _columns - 1);
    iz = std::clamp(iz, 0, _rows - 1);
    return _heights[size_t(iz) * size_t(_columns) + size_t(ix)];
}

glm::vec3 HeightField::_vertex(int ix, int iz) const {
    return {_x0 + float(ix) * _spacing, sample(ix, iz), _z0 + float(iz) * _spacing};
}

bool HeightField::covers(float x, float z) const {
    return x >= _x0 && x <= -_x0 && z >= _z0 && z <= -_z0;
}

HeightField::Cell HeightField::_cell_at(float x, float z) const {
    const float fx = std::clamp((x - _x0) / _spacing, 0.0f, float(_columns - 1));
    const float fz = std::clamp((z - _z0) / _spacing, 0.0f, float(_rows - 1));
    // A point on the far edge belongs to the last cell rather than to one beyond it: with 5
    // columns, fx = 4 gives ix = 3 and tx = 1.
    const int ix = std::min(int(fx), _columns - 2), iz = std::min(int(fz), _rows - 2);
    return {fx - float(ix), fz - float(iz), sample(ix, iz), sample(ix + 1, iz), sample(ix, iz + 1), sample(ix + 1, iz + 1)};
}

float HeightField::surface_height(float x, float z) const {
    const Cell c = _cell_at(x, z);
    // The cell's diagonal is tx + tz = 1, and each side is a plane measured from its own corner.
    // For tx = 0.75, tz = 0.5, h11 = 4, h01 = 2 and h10 = 3, the far side gives 4 - 0.5 - 0.5 = 3.
    if (c.tx + c.tz <= 1.0f) return c.h00 + c.tx * (c.h10 - c.h00) + c.tz * (c.h01 - c.h00);
    return c.h11 + (1.0f - c.tx) * (c.h01 - c.h11) + (1.0f - c.tz) * (c.h10 - c.h11);
}

glm::vec3 HeightField::surface_normal(float x, float z) const {
    const Cell c = _cell_at(x, z);
    return glm::normalize(c.tx + c.tz <= 1.0f ? glm::vec3(c.h00 - c.h10, _spacing, c.h00 - c.h01)
                                              : glm::vec3(c.h01 - c.h11, _spacing, c.h10 - c.h11));
}

void HeightField::_cell_range(float x0, float x1, float z0, float z1, int& ix0, int& ix1, int& iz0, int& iz1) const {
    // Only the near side is clamped up and only the far side down, so a range wholly off the grid
    // ends with first > last and the callers' loops do nothing.
    ix0 = std::max(0, int(std::floor((x0 - _x0) / _spacing)));
    iz0 = std::max(0, int(std::floor((z0 - _z0) / _spacing)));
    ix1 = std::min(_columns - 2, int(std::floor((x1 - _x0) / _spacing)));
    iz1 = std::min(_rows - 2, int(std::floor((z1 - _z0) / _spacing)));
}

bool HeightField::closest_point(glm::vec3 p, float reach, glm::vec3& out) const {
    int ix0, ix1, iz0, iz1;
    // reach only chooses cells; the point found may lie farther than reach from p, so callers must
    // check the distance themselves. out is left untouched when no cell is in range.
    _cell_range(p.x - reach, p.x + reach, p.z - reach, p.z + reach, ix0, ix1, iz0, iz1);
    float best = std::numeric_limits<float>::max();
    bool found = false;
    for (int iz = iz0; iz <= iz1; ++iz)
        for (int ix = ix0; ix <= ix1; ++ix) {
            const glm::vec3 v00 = _vertex(ix, iz), v10 = _vertex(ix + 1, iz), v01 = _vertex(ix, iz + 1),
                            v11 = _vertex(ix + 1, iz + 1);
            for (const glm::vec3& q : {closest_on_triangle(p, v00, v10, v01), closest_on_triangle(p, v10, v11, v01)}) {
                const glm::vec3 dq = q - p;
                const float d2 = glm::dot(dq, dq);
                if (d2 < best) {
                    best = d2;
                    out = q;
                    found = true;
                }
            }
        }
    return found;
}

bool HeightField::sweep_sphere(glm::vec3 from, glm::vec3 motion, float radius, float& fraction, glm::vec3& normal) const {
    const glm::vec3 to = from + motion;
    const glm::vec3 lo = glm::min(from, to) - glm::vec3(radius), hi = glm::max(from, to) + glm::vec3(radius);
    // lo and hi already include the radius, so this drops paths that stay above the highest sample
    // or well under the lowest before visiting a cell.
    if (lo.y > _max || hi.y < _min - radius) return false;
    int ix0, ix1, iz0, iz1;
    _cell_range(lo.x, hi.x, lo.z, hi.z, ix0, ix1, iz0, iz1);
    float best = 2.0f;
    glm::vec3 best_n(0.0f);
    for (int iz = iz0; iz <= iz1; ++iz)
        for (int ix = ix0; ix <= ix1; ++ix) {
            const glm::vec3 v00 = _vertex(ix, iz), v10 = _vertex(ix + 1, iz), v01 = _vertex(ix, iz + 1),
                            v11 = _vertex(ix + 1, iz + 1);
            // A cell wholly below the sphere's path cannot be touched.
            if (std::max(std::max(v00.y, v10.y), std::max(v01.y, v11.y)) < lo.y) continue;
            float t;
            glm::vec3 n;
            if (sweep_triangle(from, motion, radius, v00, v10, v01, t, n) && t < best) {
                best = t;
                best_n = n;
            }
            if (sweep_triangle(from, motion, radius, v10, v11, v01, t, n) && t < best) {
                best = t;
                best_n = n;
            }
        }
    if (best > 1.0f) return false;
    fraction = best;
    normal = best_n;
    return true;
}

} // namespace kel
