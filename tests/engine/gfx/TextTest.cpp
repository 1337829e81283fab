// Text measurement and layout with the default font, headless (FreeType only, no GL).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/gfx/Canvas.h"
#include "engine/gfx/Font.h"

namespace kel {
namespace {

class Text : public ::testing::Test {
protected:
    void SetUp() override {
        font = Font::default_font();
        if (!font->valid()) GTEST_SKIP() << "no default font on this machine (install fonts-dejavu-core)";
    }
    FontRef font;
};

TEST_F(Text, MeasuresHeadless) {
    glm::vec2 hello = font->measure("HELLO", 32);
    glm::vec2 hello_world = font->measure("HELLO WORLD", 32);
    EXPECT_GT(hello.x, 32.0f * 2);   // five capitals are wider than two ems
    EXPECT_LT(hello.x, 32.0f * 5);
    EXPECT_GT(hello_world.x, hello.x * 1.8f);
    EXPECT_FLOAT_EQ(hello.y, font->line_height(32));
    EXPECT_NEAR(font->line_height(32), 32.0f * 1.16f, 3.0f); // DejaVu: ascent + descent ~ 1.16 em
    EXPECT_NEAR(font->measure("HELLO", 64).x, hello.x * 2, 4.0f);
    glm::vec2 two = font->measure("A\nBB", 20);
    EXPECT_FLOAT_EQ(two.y, 2 * font->line_height(20));
    EXPECT_FLOAT_EQ(two.x, font->measure("BB", 20).x);
    EXPECT_EQ(font->measure("", 20).x, 0.0f);
    // Trailing spaces do not count towards the width.
    EXPECT_FLOAT_EQ(font->measure("HELLO   ", 32).x, hello.x);
}

TEST_F(Text, SpacingAndEmboldenWidenText) {
    const std::string s = "STARDUST";
    float plain = font->measure(s, 24).x;
    FontRef spaced = font->with_variation(0.0f, 2);
    FontRef bold = font->with_variation(0.9f, 0);
    EXPECT_FLOAT_EQ(spaced->measure(s, 24).x, plain + 2.0f * float(s.size() - 1));
    // 0.9 x 24 / 16 = 1.35 px more per glyph.
    EXPECT_NEAR(bold->measure(s, 24).x, plain + 1.35f * float(s.size()), 2.0f);
    EXPECT_NE(spaced, font->with_variation(0.0f, 2)) << "the kit caches variations, not the font";
}

TEST_F(Text, WrapsAtSpacesAndAligns) {
    TextLayoutOptions o;
    o.size = 20;
    o.max_width = font->measure("ONE TWO", 20).x + 1.0f;
    o.align = TextAlign::CENTER;
    TextLayout l = font->layout("ONE TWO THREE FOUR", o);
    ASSERT_EQ(l.lines.size(), 3u); // "ONE TWO" / "THREE" / "FOUR"
    EXPECT_EQ(l.char_count, 18);
    for (const TextLine& line : l.lines) EXPECT_LE(line.width, o.max_width);
    // The centred second line starts about half its spare room in.
    const TextLine& second = l.lines[1];
    float x0 = l.glyphs[size_t(second.first_glyph)].pen.x;
    EXPECT_NEAR(x0, (o.max_width - second.width) / 2, 1.0f);
    EXPECT_EQ(l.glyphs[size_t(second.first_glyph)].char_index, 8); // 'T' of THREE
    EXPECT_FLOAT_EQ(l.lines[2].baseline - l.lines[1].baseline, font->line_height(20));

    // A word longer than the width breaks inside the word rather than overflowing.
    o.max_width = font->measure("WWW", 20).x;
    TextLayout w = font->layout("WWWWWWWWW", o);
    EXPECT_GE(w.lines.size(), 3u);
    for (const TextLine& line : w.lines) EXPECT_LE(line.width, o.max_width + 0.01f);
}

TEST_F(Text, DrawsOnlyVisibleCharactersWithOutlineAndShadowPasses) {
    Canvas c;
    c.begin({400, 100});
    TextStyle st;
    st.size = 24;
    st.visible_characters = 3; // "AB " -> two glyphs with pixels
    c.draw_text(*font, {10, 10}, "AB CD", st);
    EXPECT_EQ(c.vertices().size(), 2u * 4);

    c.begin({400, 100});
    st.visible_characters = -1;
    st.outline_size = 2;
    st.shadow_color = Color(0, 0, 0, 0.5f);
    glm::vec2 size = c.draw_text(*font, {10, 10}, "AB CD", st);
    EXPECT_EQ(c.vertices().size(), 4u * 4 * 3); // shadow, outline, fill
    EXPECT_EQ(size, font->measure("AB CD", 24));
    // Glyph quads stay inside the layout box, give or take the outline and shadow.
    for (const CanvasVertex& v : c.vertices()) {
        EXPECT_GE(v.pos.x, 10.0f - 4.0f);
        EXPECT_LE(v.pos.x, 10.0f + size.x + 5.0f);
        EXPECT_GE(v.pos.y, 10.0f - 4.0f);
        EXPECT_LE(v.pos.y, 10.0f + size.y + 5.0f);
    }
}

// A balanced wrap width keeps the line count and evens the lines out: no word alone at the end.
TEST_F(Text, BalancedWrapWidthEvensTheLines) {
    const std::string line = "We drifted off the charts! Bring us back toward the light.";
    const float wide = font->measure(line, 22).x;
    const float max_w = wide * 0.8f;  // two lines, the second one short
    const float even = font->balanced_wrap_width(line, 22, max_w);
    EXPECT_LT(even, max_w);
    const TextLayout a = font->layout(line, TextLayoutOptions{22, max_w});
    const TextLayout b = font->layout(line, TextLayoutOptions{22, even});
    ASSERT_EQ(a.lines.size(), 2u);
    ASSERT_EQ(b.lines.size(), 2u) << "the same number of lines";
    EXPECT_GT(font->layout(line, TextLayoutOptions{22, even - 2.0f}).lines.size(), 2u) << "and no narrower";
    EXPECT_FLOAT_EQ(font->balanced_wrap_width("SHORT", 22, 500.0f), font->measure("SHORT", 22).x);
}

// Under a uniform scale (a zoomed layer, a pop) the glyphs come from the font at the scaled
// size, placed at the scaled pen positions: crisp, not stretched bitmaps.
TEST_F(Text, ScaledTextIsDrawnAtTheScaledSize) {
    TextStyle st;
    st.size = 20;
    const TextLayout layout = font->layout("H", TextLayoutOptions{20});
    ASSERT_FALSE(layout.glyphs.empty());
    for (float zoom : {1.5f, 0.8f}) {
        SCOPED_TRACE(zoom);
        Canvas c;
        c.begin({400, 200});
        c.push_transform(Transform2D::trs({7.0f, 5.0f}, 0.0f, glm::vec2(zoom)));
        c.draw_text_layout(*font, {10, 10}, layout, st);
        ASSERT_EQ(c.vertices().size(), 4u);
        const glm::vec2 quad = c.vertices()[2].pos - c.vertices()[0].pos;
        const GlyphSprite* big = font->sprite(layout.glyphs[0].glyph, int(std::lround(20 * zoom)));
        ASSERT_NE(big, nullptr);
        EXPECT_EQ(quad, big->size) << "one glyph pixel per window pixel";
        // The pen lands where the transform puts it, on a whole pixel.
        const glm::vec2 pen = glm::vec2(7.0f, 5.0f) + (glm::vec2(10.0f) + layout.glyphs[0].pen) * zoom;
        EXPECT_NEAR(c.vertices()[0].pos.x - big->offset.x, pen.x, 0.5f);
        EXPECT_NEAR(c.vertices()[0].pos.y - big->offset.y, pen.y, 0.5f);
    }
}

} // namespace
} // namespace kel
