// 2D rectangles and affine transforms for drawing, layout and hit-testing.
// Screen convention: x grows to the right, y grows downward, angles in radians clockwise on screen.
#pragma once

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

namespace kel {

/// Axis-aligned rectangle: top-left corner and size (pixels, or world units).
struct Rect2 {
    glm::vec2 position{0.0f}; // top-left corner
    glm::vec2 size{0.0f};     // width and height, normally >= 0

    constexpr Rect2() = default;
    constexpr Rect2(glm::vec2 pos, glm::vec2 sz) : position(pos), size(sz) {}
    constexpr Rect2(float x, float y, float w, float h) : position(x, y), size(w, h) {}

    constexpr glm::vec2 end() const { return position + size; }
    constexpr glm::vec2 center() const { return position + size * 0.5f; }
    constexpr bool has_area() const { return size.x > 0 && size.y > 0; }
    /// Inclusive of the top-left edges, exclusive of the bottom-right ones.
    constexpr bool has_point(glm::vec2 p) const {
        return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x && p.y < position.y + size.y;
    }
    /// Grown by d on every side (negative shrinks).
    constexpr Rect2 grown(float d) const { return {position - glm::vec2(d), size + glm::vec2(2 * d)}; }
    constexpr Rect2 grown(float left, float top, float right, float bottom) const {
        return {position - glm::vec2(left, top), size + glm::vec2(left + right, top + bottom)};
    }
    /// Overlap of two rectangles; zero size when they do not meet.
    Rect2 intersection(const Rect2& o) const {
        glm::vec2 a = glm::max(position, o.position);
        glm::vec2 b = glm::min(end(), o.end());
        return {a, glm::max(b - a, glm::vec2(0.0f))};
    }
    /// Smallest rectangle holding both.
    Rect2 merged(const Rect2& o) const {
        glm::vec2 a = glm::min(position, o.position);
        glm::vec2 b = glm::max(end(), o.end());
        return {a, b - a};
    }
    constexpr bool operator==(const Rect2& o) const = default;
};

/// Affine 2D transform: p' = x * p.x + y * p.y + origin (columns like a 2x3 matrix).
struct Transform2D {
    glm::vec2 x{1.0f, 0.0f};      // image of the unit x axis
    glm::vec2 y{0.0f, 1.0f};      // image of the unit y axis
    glm::vec2 origin{0.0f, 0.0f}; // translation

    static constexpr Transform2D identity() { return {}; }
    static Transform2D translation(glm::vec2 t) { Transform2D r; r.origin = t; return r; }
    static Transform2D rotation(float radians) {
        float c = std::cos(radians), s = std::sin(radians);
        Transform2D r; r.x = {c, s}; r.y = {-s, c}; return r;
    }
    static Transform2D scaling(glm::vec2 s) { Transform2D r; r.x = {s.x, 0}; r.y = {0, s.y}; return r; }
    /// Translate * rotate * scale: how a node places its children.
    static Transform2D trs(glm::vec2 pos, float radians = 0.0f, glm::vec2 scale = glm::vec2(1.0f)) {
        Transform2D r = rotation(radians);
        r.x *= scale.x; r.y *= scale.y; r.origin = pos; return r;
    }
    /// Scales (and rotates) about a pivot point given in local coordinates (pop and shrink effects).
    static Transform2D about_pivot(glm::vec2 pivot, glm::vec2 scale, float radians = 0.0f) {
        return translation(pivot) * trs({0, 0}, radians, scale) * translation(-pivot);
    }

    /// Applies the transform to a point.
    constexpr glm::vec2 xform(glm::vec2 p) const { return x * p.x + y * p.y + origin; }
    /// Applies only the linear part (directions, sizes).
    constexpr glm::vec2 basis_xform(glm::vec2 v) const { return x * v.x + y * v.y; }
    /// this * o: first o, then this.
    constexpr Transform2D operator*(const Transform2D& o) const {
        Transform2D r;
        r.x = basis_xform(o.x); r.y = basis_xform(o.y); r.origin = xform(o.origin);
        return r;
    }
    constexpr float determinant() const { return x.x * y.y - x.y * y.x; }
    /// Inverse; a degenerate transform yields the identity.
    Transform2D affine_inverse() const {
        float det = determinant();
        if (det == 0.0f) return {};
        float id = 1.0f / det;
        Transform2D r;
        r.x = {y.y * id, -x.y * id};
        r.y = {-y.x * id, x.x * id};
        r.origin = -r.basis_xform(origin);
        return r;
    }
    /// Mean linear scale (square root of the area factor).
    float average_scale() const { return std::sqrt(std::fabs(determinant())); }
    /// Rotation + uniform scale (+ translation) only, so circles stay circles.
    bool is_similarity(float eps = 1e-4f) const {
        return std::fabs(x.x - y.y) <= eps * (std::fabs(x.x) + std::fabs(x.y) + 1e-6f) &&
               std::fabs(x.y + y.x) <= eps * (std::fabs(x.x) + std::fabs(x.y) + 1e-6f);
    }
    constexpr bool operator==(const Transform2D& o) const = default;
};

} // namespace kel
