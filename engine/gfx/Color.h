// Colour with straight (not premultiplied) alpha, as float RGBA in 0..1.
// The one colour type of the drawing layer, the UI controls and the art kit.
#pragma once

#include <algorithm>
#include <cstdint>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace kel {

struct Color {
    float r = 1.0f; // red, 0..1
    float g = 1.0f; // green, 0..1
    float b = 1.0f; // blue, 0..1
    float a = 1.0f; // alpha (opacity), 0..1

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color transparent() { return {1, 1, 1, 0}; }
    /// From 8-bit channels (0..255).
    static constexpr Color rgba8(int r, int g, int b, int a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    /// From 0xRRGGBBAA.
    static constexpr Color hex(uint32_t rgba) {
        return rgba8(int(rgba >> 24), int((rgba >> 16) & 255), int((rgba >> 8) & 255), int(rgba & 255));
    }

    constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
    /// Component-wise product: how a modulate colour tints another.
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr bool operator==(const Color& o) const = default;
    /// Towards black by f (0..1), alpha kept.
    constexpr Color darkened(float f) const { return {r * (1 - f), g * (1 - f), b * (1 - f), a}; }
    /// Towards white by f (0..1), alpha kept.
    constexpr Color lightened(float f) const { return {r + (1 - r) * f, g + (1 - g) * f, b + (1 - b) * f, a}; }

    glm::vec4 vec4() const { return {r, g, b, a}; }
    glm::vec3 rgb() const { return {r, g, b}; }

    /// Packed 8-bit RGBA, red in the lowest byte (the vertex colour layout).
    uint32_t to_rgba8() const {
        auto q = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        return q(r) | (q(g) << 8) | (q(b) << 16) | (q(a) << 24);
    }
};

/// Linear blend, not clamped: a + (b - a) * t per channel.
constexpr Color lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

} // namespace kel
