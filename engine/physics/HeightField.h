// A grid of terrain heights as the collision world sees it: `columns` × `rows`
// samples `spacing` metres apart, centred on the owner's origin, two triangles
// per cell. Besides feeding Bullet's height-field shape it answers the surface
// height, the surface normal and sphere queries in closed form, which the
// character body uses instead of sweeping a capsule over thousands of
// triangles.
//
// Layout: sample (ix, iz) is heights[iz * columns + ix] and sits at
// x = (ix − (columns − 1) / 2) × spacing, z = (iz − (rows − 1) / 2) × spacing
// (local space, metres). Each cell (ix, iz) is cut along the diagonal from
// sample (ix + 1, iz) to (ix, iz + 1), the same split as the terrain mesh.
#pragma once

#include <glm/vec3.hpp>

#include <vector>

namespace kel {

class HeightField {
public:
    /// `heights` must hold columns × rows values (missing ones read as 0, extra
    /// ones are dropped); columns and rows are raised to at least 2.
    HeightField(int columns, int rows, float spacing, std::vector<float> heights);

    int columns() const { return _columns; }
    int rows() const { return _rows; }
    float spacing() const { return _spacing; }              ///< metres between samples
    const std::vector<float>& heights() const { return _heights; }
    float min_height() const { return _min; }               ///< metres
    float max_height() const { return _max; }               ///< metres
    float width() const { return float(_columns - 1) * _spacing; }  ///< extent along X, metres
    float depth() const { return float(_rows - 1) * _spacing; }     ///< extent along Z, metres
    float sample(int ix, int iz) const;                     ///< clamped to the grid

    /// Height of the collision surface at a local point; outside the grid the
    /// edge is extended.
    float surface_height(float x, float z) const;
    /// Upward unit normal of the triangle under a local point.
    glm::vec3 surface_normal(float x, float z) const;
    /// Whether (x, z) lies over the grid.
    bool covers(float x, float z) const;

    /// The point of the surface (within the grid) nearest to `p`, searching the
    /// cells within `reach` metres of p horizontally. False when there are none.
    bool closest_point(glm::vec3 p, float reach, glm::vec3& out) const;
    /// First touch of a sphere moving from `from` by `motion` (local space):
    /// the fraction 0..1 of the motion and the surface normal there. Contacts
    /// the sphere is moving away from are skipped, so a sphere resting on the
    /// surface can leave it. False when it touches nothing.
    bool sweep_sphere(glm::vec3 from, glm::vec3 motion, float radius, float& fraction, glm::vec3& normal) const;

private:
    // The cell under a point: the point's place in it (0..1 each way) and its corner heights.
    struct Cell {
        float tx, tz, h00, h10, h01, h11;
    };
    Cell _cell_at(float x, float z) const;
    void _cell_range(float x0, float x1, float z0, float z1, int& ix0, int& ix1, int& iz0, int& iz1) const;
    glm::vec3 _vertex(int ix, int iz) const;

    int _columns, _rows;
    float _spacing;
    std::vector<float> _heights;
    float _min = 0.0f, _max = 0.0f;
    float _x0 = 0.0f, _z0 = 0.0f;  // local position of sample (0, 0)
};

} // namespace kel
