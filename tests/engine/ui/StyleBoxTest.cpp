// The flat style's geometry: margins, content area, and where its drawing lands.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/gfx/Canvas.h"
#include "engine/ui/StyleBox.h"

namespace kel {
namespace {

Rect2 vertex_bounds(const Canvas& c) {
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (const auto& v : c.vertices()) {
        lo = glm::min(lo, v.pos);
        hi = glm::max(hi, v.pos);
    }
    return {lo, hi - lo};
}

void expect_rect_near(Rect2 a, Rect2 b, float eps) {
    EXPECT_NEAR(a.position.x, b.position.x, eps);
    EXPECT_NEAR(a.position.y, b.position.y, eps);
    EXPECT_NEAR(a.size.x, b.size.x, eps);
    EXPECT_NEAR(a.size.y, b.size.y, eps);
}

TEST(StyleBoxTest, ContentMarginsDefaultToTheBorderWidths) {
    auto s = StyleBoxFlat::make({0, 0, 0, 1}, {1, 1, 1, 1}, 3.0f, 14.0f);
    EXPECT_EQ(s->minimum_size(), glm::vec2(6, 6));
    s->border_width = SideWidths(1, 2, 3, 4);
    expect_rect_near(s->content_rect({10, 10, 100, 50}), {11, 12, 96, 44}, 0.0f);
    s->set_content_margins(22, 10);  // the kit's boxes
    EXPECT_EQ(s->minimum_size(), glm::vec2(44, 20));
    expect_rect_near(s->content_rect({0, 0, 200, 60}), {22, 10, 156, 40}, 0.0f);
    // A content area never turns negative.
    expect_rect_near(s->content_rect({0, 0, 10, 10}), {22, 10, 0, 0}, 0.0f);
}

TEST(StyleBoxTest, DrawingCoversTheRectAndTheGlowReachesShadowSizeBeyond) {
    const Rect2 r(100, 50, 300, 120);
    struct Case { float shadow; glm::vec2 offset; SideWidths expand; Rect2 bounds; };
    const Case cases[] = {
        {0.0f, {0, 0}, SideWidths(0), r},
        {12.0f, {0, 0}, SideWidths(0), r.grown(12)},
        {10.0f, {0, 6}, SideWidths(0), Rect2(90, 46, 320, 140)},  // offset glow: lower edge farther out
        {0.0f, {0, 0}, SideWidths(4, 0, 4, 0), Rect2(96, 50, 308, 120)},
    };
    for (const Case& k : cases) {
        auto s = StyleBoxFlat::make({0.1f, 0.1f, 0.2f, 1}, {1, 0.6f, 0.3f, 1}, 2.0f, 14.0f);
        s->shadow_color = {1, 0.6f, 0.3f, 0.3f};
        s->shadow_size = k.shadow;
        s->shadow_offset = k.offset;
        s->expand_margin = k.expand;
        s->anti_aliased = false;  // exact edges, so the bounds are exact
        Canvas c;
        c.begin({1280, 720});
        s->draw(c, r);
        ASSERT_FALSE(c.vertices().empty());
        expect_rect_near(vertex_bounds(c), k.bounds, 0.01f);
        expect_rect_near(s->draw_bounds(r), k.bounds, 0.01f);
    }
}

TEST(StyleBoxTest, RoundedCornersCutTheCornerAndAntiAliasingFeathersHalfAPixel) {
    auto s = StyleBoxFlat::make({1, 1, 1, 1}, Color::transparent(), 0.0f, 14.0f);
    Canvas c;
    c.begin({800, 600});
    s->anti_aliased = false;
    s->draw(c, {100, 100, 200, 100});
    float nearest = 1e9f;
    for (const auto& v : c.vertices()) nearest = std::min(nearest, glm::length(v.pos - glm::vec2(100, 100)));
    // Nothing is left at the corner itself: the arc's closest point lies r (sqrt 2 - 1) away.
    EXPECT_GE(nearest, 14.0f * (std::sqrt(2.0f) - 1.0f) - 0.01f);
    EXPECT_LE(nearest, 14.0f * 0.6f);

    Canvas aa;
    aa.begin({800, 600});
    s->anti_aliased = true;
    s->draw(aa, {100, 100, 200, 100});
    Rect2 b = vertex_bounds(aa);
    EXPECT_NEAR(b.position.x, 99.5f, 0.01f);
    EXPECT_NEAR(b.end().x, 300.5f, 0.01f);
    EXPECT_TRUE(aa.antialiased());  // the style restores the canvas setting it found
}

TEST(StyleBoxTest, SeeThroughBorderDoesNotPaintTheFillUnderIt) {
    auto s = StyleBoxFlat::make({0, 0, 1, 1}, {1, 0, 0, 0.5f}, 6.0f, 0.0f);
    s->anti_aliased = false;
    Canvas c;
    c.begin({800, 600});
    s->draw(c, {0, 0, 100, 100});
    const uint32_t fill = Color(0, 0, 1, 1).to_rgba8();
    for (const auto& v : c.vertices())
        if (v.color == fill) {
            EXPECT_GE(v.pos.x, 6.0f);
            EXPECT_LE(v.pos.x, 94.0f);
        }
    // An opaque border lets the fill run to the edge (no seam between fill and border).
    s->border_color.a = 1.0f;
    Canvas c2;
    c2.begin({800, 600});
    s->draw(c2, {0, 0, 100, 100});
    float min_fill_x = 1e9f;
    for (const auto& v : c2.vertices())
        if (v.color == fill) min_fill_x = std::min(min_fill_x, v.pos.x);
    EXPECT_FLOAT_EQ(min_fill_x, 0.0f);
}

} // namespace
} // namespace kel
