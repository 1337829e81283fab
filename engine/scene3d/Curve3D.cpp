/*
 * Turns control points into a polyline with a matching table of running distances, and answers
 * each query from these two. Changing the points only sets _dirty; the queries call _bake() first,
 * which rebuilds both tables when needed. The const queries thus write mutable state, and
 * bake_interval is read only during a rebuild.
 */
#include "engine/scene3d/Curve3D.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace kel {

namespace {

// Passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the bend. The slope at p1 is
// (p2 - p0) / 2, which neighbouring segments share, so the joints are smooth.
glm::vec3 catmull_rom(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

} // namespace

void Curve3D::add_point(glm::vec3 p) {
    _points.push_back(p);
    _dirty = true;
}

void Curve3D::set_points(std::vector<glm::vec3> points) {
    _points = std::move(points);
    _dirty = true;
}

void Curve3D::clear() {
    _points.clear();
    _dirty = true;
}

void Curve3D::_bake() const {
    if (!_dirty) return;
    _dirty = false;
    _baked.clear();
    _distance.clear();
    if (_points.empty()) return;
    _baked.push_back(_points.front());
    const size_t n = _points.size();
    // The floor keeps a zero or negative interval from breaking the division below.
    const float step = std::max(bake_interval, 0.01f);
    for (size_t i = 0; i + 1 < n; ++i) {
        // The end segments have no outer neighbour, so the end point is used twice.
        const glm::vec3 p0 = _points[i == 0 ? 0 : i - 1], p1 = _points[i], p2 = _points[i + 1];
        const glm::vec3 p3 = _points[std::min(i + 2, n - 1)];
        // Counted on the straight distance: 0.9 m at a 0.2 m step gives 4.5, so 5 pieces.
        // Coincident points still give one piece, of zero length if the curve does not bend there.
        const int pieces = std::max(1, int(std::ceil(glm::distance(p1, p2) / step)));
        // k starts at 1 because the segment's start is already in the list.
        for (int k = 1; k <= pieces; ++k) _baked.push_back(catmull_rom(p0, p1, p2, p3, float(k) / float(pieces)));
    }
    _distance.resize(_baked.size());
    _distance[0] = 0.0f;
    for (size_t i = 1; i < _baked.size(); ++i) _distance[i] = _distance[i - 1] + glm::distance(_baked[i - 1], _baked[i]);
}

const std::vector<glm::vec3>& Curve3D::baked() const {
    _bake();
    return _baked;
}

float Curve3D::length() const {
    _bake();
    return _distance.empty() ? 0.0f : _distance.back();
}

glm::vec3 Curve3D::sample(float offset) const {
    _bake();
    if (_baked.empty()) return glm::vec3(0.0f);
    if (_baked.size() == 1 || offset <= 0.0f) return _baked.front();
    if (offset >= _distance.back()) return _baked.back();
    // The returns above leave an offset strictly between 0 and the length, so i and i - 1 are both
    // valid. With distances 0, 0.2, 0.4 and offset 0.3, i is 2 and k is 0.5.
    const size_t i = size_t(std::upper_bound(_distance.begin(), _distance.end(), offset) - _distance.begin());
    const float span = _distance[i] - _distance[i - 1];
    const float k = span > 0.0f ? (offset - _distance[i - 1]) / span : 0.0f;
    return _baked[i - 1] + (_baked[i] - _baked[i - 1]) * k;
}

glm::vec3 Curve3D::tangent(float offset) const {
    _bake();
    if (_baked.size() < 2 || _distance.back() <= 0.0f) return {0.0f, 0.0f, -1.0f};
    const float len = _distance.back();
    const float o = std::clamp(offset, 0.0f, len);
    size_t i = size_t(std::upper_bound(_distance.begin(), _distance.end(), o) - _distance.begin());
    // At the very end upper_bound runs past the table; the clamp picks the last piece instead.
    i = std::clamp<size_t>(i, 1, _baked.size() - 1);
    const glm::vec3 d = _baked[i] - _baked[i - 1];
    const float l = glm::length(d);
    return l > 0.0f ? d / l : glm::vec3(0.0f, 0.0f, -1.0f);
}

float Curve3D::closest_offset(glm::vec3 p) const {
    _bake();
    if (_baked.size() < 2) return 0.0f;
    float best = 0.0f, best_d2 = INFINITY;
    for (size_t i = 1; i < _baked.size(); ++i) {
        const glm::vec3 a = _baked[i - 1], ab = _baked[i] - a;
        const float l2 = glm::dot(ab, ab);
        // Projects p onto the piece and clamps to its ends; a zero-length piece uses its start
        // point.
        const float t = l2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / l2, 0.0f, 1.0f) : 0.0f;
        const glm::vec3 q = a + ab * t;
        const float d2 = glm::dot(p - q, p - q);
        // The strict comparison keeps the smallest offset when several pieces are equally close.
        if (d2 < best_d2) {
            best_d2 = d2;
            best = _distance[i - 1] + (_distance[i] - _distance[i - 1]) * t;
        }
    }
    return best;
}

} // namespace kel
