// Polygon triangulation for filled shapes: ear clipping of simple polygons, concave allowed.
// Used by the canvas for draw_polygon; exposed so tools and tests can use it directly.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec2.hpp>

namespace kel {

/// Shoelace area: positive when the points run clockwise on screen (y down), negative otherwise.
float polygon_signed_area(std::span<const glm::vec2> points);

/// Appends index triples (into points) covering the polygon, in either winding. Repeated and
/// collinear points are skipped. Returns false, appending nothing, for fewer than 3 distinct
/// points or zero area. Self-intersecting input still ends (with overlapping triangles).
bool triangulate_polygon(std::span<const glm::vec2> points, std::vector<uint32_t>& indices);

} // namespace kel
