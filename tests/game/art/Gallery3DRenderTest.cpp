// Rendering smoke test of the 3D gallery on real GL (SDL's offscreen driver: Mesa's software
// rasteriser): the four overworld shaders compile and link as GLSL 3.30 and GLSL ES 3.00 in
// every variant the renderer asks for, and on every page, in both quality tiers, each exhibit
// shows a picture where it stands on the screen: neither blank nor one flat colour.
//
// Set KEL_GALLERY3D_OUT=/some/dir to keep the pages as gallery3d-N-high.png / -low.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneTree.h"
#include "engine/gfx/RenderDevice.h"
#include "engine/gfx/nodes/CanvasRenderer.h"
#include "engine/gfx3d/Shader3D.h"
#include "engine/scene3d/SceneRenderer3D.h"
#include "engine/ui/Gui.h"
#include "game/art/Gallery3D.h"
#include "support/GlWindow.h"

namespace kel::game {
namespace {

// The window, the tree's viewport and the clamps in stats_of() all use this one size, so an
// exhibit's screen rectangle can index the read-back image directly.
constexpr int W = 640, H = 360;

// Brightness mean, its standard deviation, and the largest channel difference from the area's
// first pixel, each on a 0 to 1 scale.
struct Stats {
    double mean = 0, spread = 0, gap = 0;
};

Stats stats_of(const Image& img, Rect2 r) {
    // Rounding inwards keeps only whole pixels of the rectangle: x from 10.3 to 20.7 reads columns
    // 11 to 19. The clamps stay inside the image and leave at least one pixel, so the divisions by
    // n hold.
    const int x0 = std::clamp(int(std::ceil(r.position.x)), 0, W - 1), y0 = std::clamp(int(std::ceil(r.position.y)), 0, H - 1);
    const int x1 = std::clamp(int(std::floor(r.end().x)), x0 + 1, W), y1 = std::clamp(int(std::floor(r.end().y)), y0 + 1, H);
    double sum = 0, sum2 = 0;
    int n = 0, gap = 0;
    const uint8_t* first = img.at(x0, y0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = img.at(x, y);
            double l = (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255.0;
            sum += l;
            sum2 += l * l;
            ++n;
            // Measured against the top-left pixel, not between the extremes: channel values of 70
            // and 130 around a first pixel of 100 give 30, not 60.
            for (int c = 0; c < 3; ++c) gap = std::max(gap, std::abs(int(p[c]) - int(first[c])));
        }
    Stats s;
    s.mean = sum / n;
    // Rounding can push the variance of a uniform area just below zero, and the square root would
    // then be NaN.
    s.spread = std::sqrt(std::max(0.0, sum2 / n - s.mean * s.mean));
    s.gap = gap / 255.0;
    return s;
}

// One variant per switch that changes the code, and every switch together.
const uint32_t VARIANTS[] = {
    0,
    Shader3DFeature::DEPTH_ONLY,
    Shader3DFeature::FOG | Shader3DFeature::SHADOWS | Shader3DFeature::SOFT_SHADOWS | Shader3DFeature::SKY_REFLECTIONS,
    Shader3DFeature::UNSHADED | Shader3DFeature::FOG | Shader3DFeature::BILLBOARD | Shader3DFeature::TONEMAP,
};

TEST(Gallery3DRender, TheOverworldShadersCompileForDesktopGlAndGlslEs) {
    Resources::set_root(KEL_SOURCE_DIR);
    for (auto api : {test::GlWindow::Api::GL33_CORE, test::GlWindow::Api::GLES30}) {
        SCOPED_TRACE(api == test::GlWindow::Api::GLES30 ? "GLSL ES 3.00" : "GLSL 3.30");
        test::GlWindow gl(64, 64, api);
        if (!gl.ok()) GTEST_SKIP() << "no OpenGL context could be created: " << gl.why;
        auto dev = RenderDevice::create_gl({64, 64});
        ASSERT_TRUE(dev);
        // Each pass loads the shaders afresh, so the ES context doesn't reuse programs prepared in
        // the desktop one.
        Shader3D::clear_cache();
        LogCapture log;
        for (const std::string& name : Gallery3D::shader_names()) {
            const bool sky = name == "shaders/kelvarine_sky";
            Shader3DRef s = Shader3D::load(name, sky ? Shader3DKind::SKY : Shader3DKind::SURFACE);
            ASSERT_TRUE(s->has_source()) << name;
            // Both arms build a vector so that the conditional has a single type; skies get just
            // the plain and the fog variant.
            for (uint32_t f : sky ? std::vector<uint32_t>{0, Shader3DFeature::FOG} : std::vector<uint32_t>(std::begin(VARIANTS), std::end(VARIANTS))) {
                const ShaderProgramRef& p = s->variant(f);
                EXPECT_TRUE(dev->prepare(*p)) << name << " variant " << f << ": " << p->error();
            }
        }
        // Warnings fail this test too, even when every prepare() succeeded.
        EXPECT_EQ(log.text(LogLevel::WARNING) + log.text(LogLevel::ERROR), "");
    }
    Shader3D::clear_cache();
}

TEST(Gallery3DRender, EveryExhibitShowsAPictureInBothTiers) {
    test::GlWindow gl(W, H);
    if (!gl.ok()) GTEST_SKIP() << "no OpenGL context could be created: " << gl.why;
    Resources::set_root(KEL_SOURCE_DIR);
    Shader3D::clear_cache();
    LogCapture log;
    auto device = RenderDevice::create_gl({W, H});
    ASSERT_TRUE(device);
    device->set_shader_time(2.0);
    // Ownership of the device moves to the canvas here, so later code reaches it through
    // canvas.device(). The 3D renderer shares it and is declared second, so it is destroyed first.
    CanvasRenderer canvas(std::move(device));
    SceneRenderer3D world(canvas.device());

    SceneTree tree;
    tree.set_viewport_size({float(W), float(H)});
    Gui::install(tree);
    tree.change_screen_to(std::make_unique<Gallery3D>(0), Gallery3D::PATH);
    // Applies the requested screen change now, so current_screen() can return the gallery on the
    // next line.
    tree._flush_screen_change();
    auto* gallery = dynamic_cast<Gallery3D*>(tree.current_screen());
    ASSERT_TRUE(gallery);

    const char* out = std::getenv("KEL_GALLERY3D_OUT");
    int checked = 0;
    for (int page = 0; page < Gallery3D::PAGE_COUNT; ++page) {
        gallery->show_page(page);
        gallery->set_sweep_time(3.0); // the sky page at solar distance 0.25
        // The tree advances before the tier loop and not inside it, so both tiers draw the same
        // state of the page.
        for (int f = 0; f < 6; ++f) {
            tree.process_frame(1.0 / 60.0);
            tree.end_frame();
        }
        for (QualityTier tier : {QualityTier::HIGH, QualityTier::LOW}) {
            SCOPED_TRACE(std::string(Gallery3D::page_name(page)) + ", " + quality_tier_name(tier));
            world.renderer().set_quality(tier);
            for (int f = 0; f < 2; ++f) { // the second frame with the sky's cube map of this page
                canvas.device().begin_frame(Color::black());
                // The 3D world goes first and the 2D layers are drawn over it within the same
                // frame.
                world.render(tree, tree.root(), {W, H});
                canvas.draw_layers(tree.root(), {float(W), float(H)});
                canvas.device().end_frame();
            }
            EXPECT_EQ(canvas.device().stats().skipped, 0u);
            EXPECT_GT(world.renderer().stats().draw_calls, 3u);
            Image img = canvas.device().read_pixels();
            ASSERT_EQ(img.width, W);
            // Saved before the exhibit checks, so a page that fails them still leaves its picture.
            if (out) {
                std::filesystem::create_directories(out);
                img.save_png(std::filesystem::path(out) /
                             ("gallery3d-" + std::to_string(page + 1) + "-" + quality_tier_name(tier) + ".png"));
            }
            for (const Gallery3D::Exhibit& e : gallery->exhibits()) {
                if (e.page != page) continue;
                SCOPED_TRACE(e.caption);
                Rect2 r = gallery->screen_rect(e);
                // The part of it on the screen, a little inside its box.
                Rect2 on = r.intersection(Rect2{{0, 0}, {float(W), float(H)}});
                ASSERT_GT(on.size.x, 10.0f) << "the exhibit is off the screen";
                ASSERT_GT(on.size.y, 10.0f) << "the exhibit is off the screen";
                // A negative growth pulls each edge in by a tenth of the shorter side: 200 by 100
                // becomes 180 by 80.
                on = on.grown(-std::min(on.size.x, on.size.y) * 0.1f);
                Stats s = stats_of(img, on);
                // The three limits catch different failures: a uniform mid-grey passes the mean
                // but has no gap, while one white pixel among 10,000 black ones has a gap of 1 but
                // a spread of only 0.01.
                EXPECT_GT(s.mean, 0.03) << "blank";
                EXPECT_GT(s.gap, 0.12) << "one flat colour";
                EXPECT_GT(s.spread, 0.02) << "nearly uniform";
                ++checked;
            }
        }
    }
    // Each exhibit counts once per tier, so this needs at least 50 of them and fails if the page
    // filter matched too few.
    EXPECT_GE(checked, 2 * 50);
    EXPECT_EQ(log.text(LogLevel::ERROR), "");
    Shader3D::clear_cache();
}

} // namespace
} // namespace kel::game
