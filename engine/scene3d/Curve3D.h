// A smooth 3D curve through control points (a Catmull-Rom spline), baked into short straight
// pieces so distances along it are cheap: the point and direction at a distance, the
// distance of the curve point closest to any point. Rails, paths and flight lines use it.
// Units: metres, in the space of whatever holds the curve.
#pragma once

#include <glm/vec3.hpp>

#include <vector>

namespace kel {

class Curve3D {
public:
    /// Spacing of the baked points, metres.
    float bake_interval = 0.2f;

    void add_point(glm::vec3 p);
    void set_points(std::vector<glm::vec3> points);
    void clear();
    int point_count() const { return int(_points.size()); }
    glm::vec3 point(int i) const { return _points.at(size_t(i)); }

    /// Length along the curve (0 with fewer than two points).
    float length() const;
    /// The point at `offset` metres from the start, clamped to the ends.
    glm::vec3 sample(float offset) const;
    /// The unit direction of travel at `offset` ((0, 0, -1) on a curve without length).
    glm::vec3 tangent(float offset) const;
    /// The distance from the start of the curve point closest to `p`.
    float closest_offset(glm::vec3 p) const;
    /// The baked points, from the first control point to the last.
    const std::vector<glm::vec3>& baked() const;

private:
    void _bake() const;
    std::vector<glm::vec3> _points;
    mutable std::vector<glm::vec3> _baked;
    mutable std::vector<float> _distance;  // along the curve at each baked point
    mutable bool _dirty = true;
};

} // namespace kel
