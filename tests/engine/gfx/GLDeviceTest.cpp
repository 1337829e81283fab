// The GL device on a real (offscreen) context: primitives reach the framebuffer, layers stack
// by depth, shader parameters and defaults apply, a broken shader is reported once and skipped.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>


#include "GlTestContext.h"
#include "engine/core/Log.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/Particles2D.h"
#include "engine/gfx/RenderDevice.h"
#include "support/TempDir.h"

namespace kel {
namespace {

// The size asked for the desktop context. Probe points such as (200, 50) and (192, 122) are
// written as literals, so a smaller picture could push them off the edge.
constexpr int W = 256, H = 160;

// gtest builds a fresh fixture per test, so no GL state, cached picture or recorded canvas carries
// over from one test to the next.
class GLDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = std::make_unique<test::GlTestContext>(W, H);
        // On failure the macro returns from SetUp through GTEST_SKIP with the device still null.
        // gtest then leaves out the test body but still runs TearDown, where resetting the null
        // pointer does nothing.
        KEL_REQUIRE_GL(*ctx);
        device = RenderDevice::create_gl({ctx->width(), ctx->height()});
        ASSERT_TRUE(device) << "a context exists but the device refused it";
        canvas.begin({float(ctx->width()), float(ctx->height())});
    }
    void TearDown() override {
        // The device goes before the context, because whatever it releases through GL needs that
        // context to be current.
        device.reset();
        ctx.reset();
    }
    // Draws what the canvas holds at this moment and does not restart it. Calling this twice
    // without canvas.begin() therefore draws the same recording again, which the texture test
    // relies on.
    Image render(Color clear = Color::black()) {
        device->begin_frame(clear);
        device->draw(canvas);
        device->end_frame();
        return device->read_pixels();
    }
    static Color px(const Image& img, int x, int y) { return img.get(x, y); }
    // Compares channel by channel and ignores alpha. The default tolerance of 0.02 is about 5
    // steps out of 255, enough for rounding to 8 bits; probes on anti-aliased shapes pass 0.1
    // instead.
    static bool near(Color a, Color b, float tol = 0.02f) {
        return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol;
    }

    std::unique_ptr<test::GlTestContext> ctx;
    std::unique_ptr<RenderDevice> device;
    Canvas canvas;
};

TEST_F(GLDevice, DrawsMixedPrimitivesIntoTheFramebuffer) {
    const Color red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1);
    canvas.draw_disc({40, 40}, 25, red);
    canvas.draw_line({80, 10}, {150, 70}, green, 4);
    // A concave outline with its inner corner at (190, 30). Its bounding box spans 170..240 by
    // 10..70, so the probe at (220, 55) is within the box but outside the shape.
    std::vector<glm::vec2> l_shape = {{170, 10}, {240, 10}, {240, 30}, {190, 30}, {190, 70}, {170, 70}};
    canvas.draw_polygon(l_shape, blue);
    canvas.draw_circle({40, 120}, 25, Color::white(), 3);
    canvas.draw_rounded_rect({80, 95, 70, 50}, 12, Color(1, 1, 0));
    // Additive blending over black leaves the cyan tint as it is, so the glow's centre at (160 +
    // 32, 90 + 32) = (192, 122) should be strong in green and almost without red.
    canvas.push_material(ShaderMaterial::additive());
    canvas.draw_texture_rect(make_glow_texture(), {160, 90, 64, 64}, Color(0, 1, 1));
    canvas.pop_material();
    FontRef font = Font::default_font();
    TextStyle st;
    st.size = 18;
    canvas.draw_text(*font, {4, 140}, "Kelvarine", st);

    Image img = render();
    ASSERT_EQ(img.width, ctx->width());
    ASSERT_EQ(img.height, ctx->height());
    EXPECT_TRUE(near(px(img, 40, 40), red)) << "disc centre";
    // The midpoint of the line's ends: (80 + 150) / 2 = 115 and (10 + 70) / 2 = 40.
    EXPECT_TRUE(near(px(img, 115, 40), green, 0.1f)) << "line middle";
    EXPECT_TRUE(near(px(img, 180, 50), blue)) << "inside the L";
    EXPECT_TRUE(near(px(img, 220, 55), Color::black())) << "in the L's notch";
    EXPECT_TRUE(near(px(img, 40, 120), Color::black())) << "inside the ring";
    EXPECT_TRUE(near(px(img, 40, 95), Color::white(), 0.1f)) << "on the ring";
    EXPECT_TRUE(near(px(img, 115, 120), Color(1, 1, 0))) << "rounded rect";
    // This pixel is one step inside the rectangle but about 15 from the corner arc's centre at
    // (92, 107), beyond the radius of 12.
    EXPECT_TRUE(near(px(img, 81, 96), Color::black(), 0.1f)) << "its rounded-off corner";
    Color glow = px(img, 192, 122);
    EXPECT_GT(glow.g, 0.9f);
    EXPECT_LT(glow.r, 0.05f);
    // Anti-aliased: the disc's edge has in-between shades.
    std::set<int> edge_reds;
    // The disc's left edge lies at x = 40 - 25 = 15, in the middle of this scan. A hard edge would
    // give two red values, so three or more prove blending.
    for (int x = 10; x < 20; ++x) edge_reds.insert(img.at(x, 40)[0]);
    EXPECT_GE(edge_reds.size(), 3u);
    // Non-empty, non-uniform picture, and text left marks.
    std::set<uint32_t> colours;
    for (int y = 0; y < img.height; y += 2)
        for (int x = 0; x < img.width; x += 2) colours.insert(img.get(x, y).to_rgba8());
    EXPECT_GT(colours.size(), 20u);
    int text_px = 0;
    for (int y = 138; y < 160; ++y)
        for (int x = 4; x < 90; ++x) text_px += img.at(x, y)[0] > 128;
    if (font->valid()) {
        EXPECT_GT(text_px, 40);
    }
}

TEST_F(GLDevice, LayersStackByDepthAndClipping) {
    canvas.push_layer(2);
    canvas.draw_rect({10, 10, 50, 50}, Color(1, 0, 0));
    canvas.pop_layer();
    canvas.push_layer(1, Transform2D::translation({20, 0}));
    // The layer moves this by 20, so x runs from -10 + 20 = 10 to 60, exactly over the red square.
    // Red at (30, 30) then shows that depth 2 wins over recording order.
    canvas.draw_rect({-10, 10, 50, 50}, Color(0, 0, 1)); // same place, lower depth, drawn later
    canvas.pop_layer();
    // The clip leaves 100..120 by 10..30 of a green rectangle that spans 90..150 by 0..60. Both
    // black probes lie within the rectangle, one before the clip and one past it.
    canvas.push_clip({100, 10, 20, 20});
    canvas.draw_rect({90, 0, 60, 60}, Color(0, 1, 0));
    canvas.pop_clip();
    Image img = render();
    EXPECT_TRUE(near(px(img, 30, 30), Color(1, 0, 0)));
    EXPECT_TRUE(near(px(img, 110, 20), Color(0, 1, 0)));
    EXPECT_TRUE(near(px(img, 95, 5), Color::black())) << "outside the clip";
    EXPECT_TRUE(near(px(img, 130, 40), Color::black())) << "outside the clip";
}

TEST_F(GLDevice, ShaderParametersDefaultsAndTheContract) {
    // The shader makes its inputs visible as colour: `left` is 1 up to UV.x = 0.5 and 0 beyond,
    // and `local_ok` drops to 0 where LOCAL / SIZE disagrees with UV by more than 0.01. A wrong
    // input thus turns the rectangle black. The black default of `extra` adds nothing.
    auto prog = ShaderProgram::from_source("shaders/test_tint", R"(
uniform vec3 tint; //= 0.0, 0.5, 1.0
uniform float gain; //= 1.0
uniform sampler2D extra; //= black
void main() {
    // UV runs 0..1 across the rect, SIZE is its size in pixels, LOCAL the pixel inside it.
    float left = step(UV.x, 0.5);
    float local_ok = step(abs(LOCAL.x / SIZE.x - UV.x), 0.01);
    FRAG_COLOR = vec4(tint * gain * left * local_ok + texture(extra, UV).rgb, 1.0) * COLOR;
}
)");
    ASSERT_TRUE(device->prepare(*prog)) << prog->error();
    // Both materials share one program, and GL keeps uniform values in the program. Values set for
    // one material would leak into the next draw unless the defaults are applied again.
    MaterialRef untouched = ShaderMaterial::create(prog);
    MaterialRef changed = ShaderMaterial::create(prog);
    changed->set_param("tint", Color(1, 0, 0)); // a colour sets a vec3 from its rgb
    changed->set_param("gain", 0.5f);
    // Drawn after the changed one, the untouched material must still show the defaults.
    canvas.draw_shader_rect(changed, {0, 0, 100, 50});
    canvas.draw_shader_rect(untouched, {0, 60, 100, 50});
    Image img = render();
    // At x = 25 of 100, UV.x is about 0.25, so the left half shows tint times gain: (1, 0, 0) x
    // 0.5.
    EXPECT_TRUE(near(px(img, 25, 25), Color(0.5f, 0, 0))) << "set values";
    EXPECT_TRUE(near(px(img, 75, 25), Color::black())) << "UV past the middle";
    EXPECT_TRUE(near(px(img, 25, 85), Color(0, 0.5f, 1))) << "defaults";
}

// A cached material shows its kept picture and redraws one strip of rows per frame behind it; a jump
// of a parameter (or a new tint) redraws it whole at once, and so does a device without caches.
TEST_F(GLDevice, CachedMaterialRedrawsOneStripPerFrameAndAllOfItOnAJump) {
    // Red carries the level and so tells when a row was drawn; green carries UV.y and tells
    // whether the row sits where it belongs.
    auto prog = ShaderProgram::from_source("shaders/test_level", R"(
uniform float level; //= 0.0
void main() { FRAG_COLOR = vec4(level, UV.y, 0.0, 1.0) * COLOR; }
)");
    ASSERT_TRUE(device->prepare(*prog)) << prog->error();
    MaterialRef m = ShaderMaterial::create(prog);
    m->set_cache_bands(4);
    // Restarts the canvas on each call, so a frame holds exactly one full-size rectangle and
    // differs from the last only in level and tint.
    auto frame = [&](float level, Color tint = Color::white()) {
        m->set_param("level", level);
        canvas.begin({float(W), float(H)});
        canvas.draw_shader_rect(m, {0, 0, float(W), float(H)}, tint);
        return render();
    };
    // Rows as the image gives them, top first; strips count from the framebuffer's bottom.
    auto red_at_row = [&](const Image& img, int y) { return img.get(W / 2, y).r; };

    Image first = frame(0.5f);
    for (int y : {2, H / 2, H - 3}) EXPECT_NEAR(red_at_row(first, y), 0.5f, 0.02f) << "drawn whole at first";
    EXPECT_NEAR(first.get(W / 2, H / 4).g, 0.25f, 0.02f) << "UV as drawn directly";

    // A small change: the new picture is drawn a strip a frame out of sight, and shown whole
    // once its last strip is in, so strips of different ages never meet on screen.
    Image drift = frame(0.6f);
    // Four frames at 0.6 are drawn: one before the loop and one at the end of each of its three
    // passes. The checks inside see the results of the first three, still at 0.5; the fourth
    // completes the picture and is checked after the loop.
    for (int k = 0; k < 3; ++k) {
        for (int y : {2, H / 2, H - 3}) EXPECT_NEAR(red_at_row(drift, y), 0.5f, 0.02f) << "the whole kept picture, frame " << k;
        drift = frame(0.6f);
    }
    for (int y : {2, H / 2, H - 3}) EXPECT_NEAR(red_at_row(drift, y), 0.6f, 0.02f) << "every strip redrawn after `bands` frames";
    // Row 40 of 160 should have UV.y near 0.25. If UV restarted within each strip, red would still
    // be right but green would not.
    EXPECT_NEAR(drift.get(W / 2, H / 4).g, 0.25f, 0.02f) << "the strips put together in place";

    // The step from 0.6 to 1.0 must count as a jump, while the earlier step from 0.5 to 0.6 must
    // not. A changed jump threshold has to stay between those two.
    Image jump = frame(1.0f);
    for (int y : {2, H / 2, H - 3}) EXPECT_NEAR(red_at_row(jump, y), 1.0f, 0.02f) << "a jump redraws it whole";
    // The level stays at 1.0, so the tint alone has to trigger the redraw: 1.0 x 0.5 = 0.5.
    Image tinted = frame(1.0f, Color(0.5f, 0.5f, 0.5f));
    EXPECT_NEAR(red_at_row(tinted, 2), 0.5f, 0.02f) << "so does a new tint";

    device->set_draw_caches(false);
    // 0.7 x 0.5 = 0.35, whereas the kept picture would still show 0.5.
    Image direct = frame(0.7f, Color(0.5f, 0.5f, 0.5f));
    EXPECT_NEAR(red_at_row(direct, 2), 0.35f, 0.02f) << "without caches every frame is drawn afresh";
}

// A cached picture cut around a covered rectangle is redrawn whole when the cut changes:
// nothing kept from before the cover shows once it is gone.
TEST_F(GLDevice, CachedMaterialUnderACoverIsRedrawnWholeWhenTheCoverGoes) {
    auto prog = ShaderProgram::from_source("shaders/test_level", R"(
uniform float level; //= 0.0
void main() { FRAG_COLOR = vec4(level, 0.0, 0.0, 1.0) * COLOR; }
)");
    ASSERT_TRUE(device->prepare(*prog)) << prog->error();
    MaterialRef m = ShaderMaterial::create(prog);
    m->set_cache_bands(4);
    // Covers 64..192 by 40..120, so the centre probe (128, 80) is under the cover and (4, 4) is
    // outside it.
    const Rect2 middle(W / 4.0f, H / 4.0f, W / 2.0f, H / 2.0f);
    auto frame = [&](float level, const Rect2& covered) {
        m->set_param("level", level);
        canvas.begin({float(W), float(H)});
        canvas.set_covered(covered);
        canvas.draw_shader_rect(m, {0, 0, float(W), float(H)});
        return render();
    };
    frame(0.5f, {});
    Image cut = frame(0.55f, middle);  // a drift small enough to redraw a strip only
    EXPECT_NEAR(cut.get(W / 2, H / 2).r, 0.0f, 0.02f) << "the covered part is left out";
    // Without a change of the cut, a drift from 0.5 to 0.55 would still show the kept 0.5 in this
    // frame. Seeing 0.55 proves the whole redraw.
    EXPECT_NEAR(cut.get(4, 4).r, 0.55f, 0.02f) << "the rest is drawn whole at the new shape";
    // Again a drift of only 0.05, so the vanished cover must be what forces the redraw. The middle
    // was left out of the last picture and has nothing current to show.
    Image back = frame(0.6f, {});
    EXPECT_NEAR(back.get(W / 2, H / 2).r, 0.6f, 0.02f) << "uncovered, the middle is current at once";
}

TEST_F(GLDevice, BrokenShaderLogsOnceAndDrawsNothingWhileTheRestDraws) {
    auto broken = ShaderProgram::from_source("shaders/broken.frag", "void main() { FRAG_COLOR = vec4(oops); }\n");
    MaterialRef m = ShaderMaterial::create(broken);
    // Capturing starts after the program and material exist, so the single message counted below
    // comes from drawing. Three frames with one message mean that the failure is remembered.
    LogCapture cap;
    for (int frame = 0; frame < 3; ++frame) {
        canvas.begin({float(W), float(H)});
        canvas.draw_shader_rect(m, {0, 0, 100, 100}, Color::white());
        canvas.draw_disc({200, 50}, 20, Color(0, 1, 0));
        Image img = render();
        EXPECT_TRUE(near(px(img, 50, 50), Color::black())) << "the broken sprite draws nothing";
        EXPECT_TRUE(near(px(img, 200, 50), Color(0, 1, 0))) << "everything else still draws";
    }
    EXPECT_EQ(cap.count("shaders/broken.frag"), 1) << cap.all();
    EXPECT_NE(cap.all().find("oops"), std::string::npos) << "the compiler's message is in it: " << cap.all();
    EXPECT_EQ(broken->status(), ShaderProgram::Status::FAILED);
    EXPECT_FALSE(m->drawable());
    // Three frames have been drawn, yet one call is expected: the figure covers the last frame,
    // where the disc is drawn and the broken rectangle costs nothing.
    EXPECT_EQ(device->stats().draw_calls, 1u);
}

TEST_F(GLDevice, TexturesFollowTheirPixelsAndScreenshotsArePng) {
    // Each of the 4 x 4 texels covers 10 x 10 pixels of the rectangle. Texel (1, 1) spans 10..20
    // both ways with (15, 15) at its middle, and (5, 5) is the middle of texel (0, 0).
    TextureRef t = Texture::create(Image(4, 4, Color(1, 0, 0)), {.linear = false});
    canvas.draw_texture_rect(t, {0, 0, 40, 40});
    Image first = render();
    EXPECT_TRUE(near(px(first, 20, 20), Color(1, 0, 0)));
    t->edit_image().set(1, 1, Color(0, 0, 1));
    // The edit changes the image in memory; marking x, y, width and height tells the texture which
    // part to upload again. The next render() reuses the recording made above.
    t->mark_dirty(1, 1, 1, 1);
    Image second = render();
    EXPECT_TRUE(near(px(second, 15, 15), Color(0, 0, 1))) << "the changed pixel was re-uploaded";
    EXPECT_TRUE(near(px(second, 5, 5), Color(1, 0, 0)));

    test::TempDir dir;
    auto file = dir / "shot.png";
    ASSERT_TRUE(device->save_screenshot(file));
    auto back = Image::load_file(file);
    ASSERT_TRUE(back.has_value());
    // PNG is lossless, so the file can be held to exact equality with the last picture read back.
    EXPECT_EQ(back->pixels, second.pixels);
}

TEST(GLES, BuiltInAndContractShadersCompileAsGlslEs300) {
    test::GlTestContext es(64, 64, test::GlTestContext::Api::GLES30);
    KEL_REQUIRE_GL(es);
    auto device = RenderDevice::create_gl({es.width(), es.height()});
    ASSERT_TRUE(device);
    auto prog = ShaderProgram::from_source("shaders/es_check", R"(
uniform vec2 light_dir; //= 0.6, -0.8
uniform sampler2D noise_a;
void main() {
    float n = texture(noise_a, UV + light_dir * TIME * 0.01).r;
    FRAG_COLOR = vec4(vec3(n), 1.0) * COLOR * texture(TEXTURE, UV);
}
)");
    // Set up before prepare(), so errors from compiling the contract shader and from drawing the
    // disc with the built-in one both land in the final check.
    LogCapture cap;
    EXPECT_TRUE(device->prepare(*prog)) << prog->error();
    Canvas c;
    c.begin({64, 64});
    c.draw_disc({32, 32}, 20, Color(1, 0, 0));
    device->begin_frame(Color::black());
    device->draw(c);
    device->end_frame();
    EXPECT_EQ(device->stats().skipped, 0u);
    EXPECT_GT(device->read_pixels().get(32, 32).r, 0.9f);
    EXPECT_EQ(cap.text(LogLevel::ERROR), "");
}

} // namespace
} // namespace kel
