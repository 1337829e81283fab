// Rendering smoke test: the gallery drawn for real (SDL's offscreen driver gives an EGL
// pbuffer on Mesa's software rasteriser, no display needed). Every shader must compile and
// link, and every exhibit must show a picture: neither blank nor one flat colour.
//
// Set KEL_GALLERY_OUT=/some/dir to keep the pages as gallery-1.png .. gallery-3.png.
// Also: the shaders compile as GLSL ES 3.00, and the full-window effects at rest change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/InputEvent.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneTree.h"
#include "engine/gfx/nodes/CanvasRenderer.h"
#include "engine/gfx/RenderDevice.h"
#include "engine/gfx/Shader.h"
#include "engine/ui/Control.h"
#include "engine/ui/Gui.h"
#include "game/art/Gallery.h"
#include "game/art/SectorArt.h"
#include "support/GlWindow.h"

namespace kel::game {
namespace {

constexpr int W = 1280, H = 720;

// The three measures back each other up: the mean catches a dark tile, the channel gap one flat
// colour, and the spread a tile where only a few pixels differ from the rest.
struct PixelStats {
    double mean_luma = 0.0;
    double luma_spread = 0.0; // standard deviation of luma, 0..1
    double max_channel_gap = 0.0; // largest |pixel - first pixel| over channels, 0..1
};

// Measures the half-open rectangle from (x0, y0) up to but not including (x1, y1). It must lie
// inside the image and hold at least one pixel, because the first pixel is read before the loops
// and the sums are divided by the pixel count.
PixelStats stats_of(const Image& img, int x0, int y0, int x1, int y1) {
    PixelStats s;
    double sum = 0.0, sum2 = 0.0;
    int n = 0;
    const uint8_t* first = img.at(x0, y0);
    int gap = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = img.at(x, y);
            // The weights add up to 1, so white gives 1.0 and pure green 0.7152. They are applied
            // to the stored bytes as they are, with no gamma decoding.
            double l = (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255.0;
            sum += l;
            sum2 += l * l;
            ++n;
            // Colour channels are compared one by one, so a tile that changes hue at equal luma
            // still shows a gap. Alpha is left out.
            for (int c = 0; c < 3; ++c) gap = std::max(gap, std::abs(int(p[c]) - int(first[c])));
        }
    s.mean_luma = sum / n;
    // Variance as the mean of the squares minus the square of the mean: half black and half white
    // gives 0.5 - 0.25 = 0.25, a spread of 0.5. Rounding can push a flat tile just below zero, and
    // the max keeps the square root from returning NaN.
    s.luma_spread = std::sqrt(std::max(0.0, sum2 / n - s.mean_luma * s.mean_luma));
    s.max_channel_gap = gap / 255.0;
    return s;
}

TEST(GalleryRender, EveryShaderCompilesAndEveryTileShowsAPicture) {
    // Declared first so that it is destroyed last, after the device and renderer that work in its
    // context.
    kel::test::GlWindow gl(W, H);
    if (!gl.ok()) GTEST_SKIP() << "no OpenGL context could be created: " << gl.why;

    Resources::set_root(KEL_SOURCE_DIR);
    // Cached programs belong to the context they were built in, so none from an earlier test may
    // be reused here.
    Shaders::clear_cache();
    // Starts before the first shader is loaded, so the check at the end of the test covers loading
    // as well as drawing.
    LogCapture log;

    auto device = RenderDevice::create_gl({W, H});
    ASSERT_TRUE(device) << "a context exists but the GL device refused it";
    device->set_shader_time(2.5);
    for (const std::string& name : Gallery::shader_names()) {
        ShaderProgramRef p = Shaders::load(name);
        // EXPECT rather than ASSERT, so that one run lists every broken shader with its error.
        EXPECT_TRUE(device->prepare(*p)) << name << ": " << p->error();
    }
    // The renderer takes over the device here; the local pointer is empty from now on and the
    // device is reached through renderer.device().
    CanvasRenderer renderer(std::move(device));

    SceneTree tree;
    tree.set_viewport_size({float(W), float(H)});
    Gui::install(tree);
    tree.change_screen_to(std::make_unique<Gallery>(0), Gallery::PATH);
    tree._flush_screen_change();
    auto* gallery = dynamic_cast<Gallery*>(tree.current_screen());
    ASSERT_TRUE(gallery);

    const char* out_dir = std::getenv("KEL_GALLERY_OUT");
    int checked = 0;
    for (int page = 0; page < Gallery::PAGE_COUNT; ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        gallery->show_page(page);
        // A fifth of a second, so the bursts are in flight.
        for (int f = 0; f < 12; ++f) {
            tree.process_frame(1.0 / 60.0);
            tree.end_frame();
        }
        renderer.render(tree.root(), {float(W), float(H)}, {W, H}, Color(0.012f, 0.007f, 0.035f));
        EXPECT_EQ(renderer.device().stats().skipped, 0u) << "draws dropped for a missing or failed shader";
        Image img = renderer.device().read_pixels();
        // The tile rectangles below are worked out in window pixels and index straight into this
        // image, so a different size has to stop the test.
        ASSERT_EQ(img.width, W);
        ASSERT_EQ(img.height, H);
        if (out_dir) {
            std::filesystem::create_directories(out_dir);
            img.save_png(std::filesystem::path(out_dir) / ("gallery-" + std::to_string(page + 1) + ".png"));
        }

        for (const Gallery::Tile& tile : gallery->tiles()) {
            // The list spans the pages, but only the page just drawn is in the image.
            if (tile.page != page) continue;
            SCOPED_TRACE(tile.caption);
            Transform2D xf = tile.content->screen_transform();
            glm::vec2 a = xf.xform({0.0f, 0.0f});
            glm::vec2 b = xf.xform(tile.content->size());
            // Rounds inwards and drops two more pixels on each side, so that blended edge pixels
            // and neighbours stay out of the measurement. A tile from 100.4 to 300.7 is measured
            // from 103 to 298. The clamp keeps the reads inside the image.
            int x0 = std::clamp(int(std::ceil(std::min(a.x, b.x))) + 2, 0, W);
            int y0 = std::clamp(int(std::ceil(std::min(a.y, b.y))) + 2, 0, H);
            int x1 = std::clamp(int(std::floor(std::max(a.x, b.x))) - 2, 0, W);
            int y1 = std::clamp(int(std::floor(std::max(a.y, b.y))) - 2, 0, H);
            // Also catches a tile pushed off the window, which the clamp would shrink to nothing,
            // before stats_of could divide by a zero count.
            ASSERT_GT(x1 - x0, 20);
            ASSERT_GT(y1 - y0, 20);
            PixelStats s = stats_of(img, x0, y0, x1, y1);
            EXPECT_GT(s.mean_luma, 0.02) << "blank tile";
            // A gap above 0.15 means that some channel differs from the first pixel by at least 39
            // of 255 steps.
            EXPECT_GT(s.max_channel_gap, 0.15) << "flat tile";
            EXPECT_GT(s.luma_spread, 0.015) << "nearly uniform tile";
            ++checked;
        }
    }
    // Without this count the test would pass with an empty tile list, having measured nothing.
    EXPECT_GE(checked, 40);
    for (const std::string& name : Gallery::shader_names())
        EXPECT_EQ(Shaders::load(name)->status(), ShaderProgram::Status::READY) << name;
    EXPECT_FALSE(log.contains("Shader")) << log.all();
}

TEST(GalleryRender, EveryShaderCompilesAsGlslEs300) {
    kel::test::GlWindow gl(64, 64, kel::test::GlWindow::Api::GLES30);
    if (!gl.ok()) GTEST_SKIP() << "no OpenGL ES 3.0 context could be created: " << gl.why;
    Resources::set_root(KEL_SOURCE_DIR);
    Shaders::clear_cache();
    auto device = RenderDevice::create_gl({64, 64});
    ASSERT_TRUE(device);
    for (const std::string& name : Gallery::shader_names()) {
        ShaderProgramRef p = Shaders::load(name);
        EXPECT_TRUE(device->prepare(*p)) << name << ": " << p->error();
    }
    Shaders::clear_cache(); // the programs belong to this context
}

// The play screen keeps the frost and rewind layers over the world; with their parameters
// at 0 they must not touch a single pixel.
TEST(GalleryRender, FullWindowEffectsAtRestLeaveThePictureUnchanged) {
    constexpr int S = 256;
    kel::test::GlWindow gl(S, S);
    if (!gl.ok()) GTEST_SKIP() << "no OpenGL context could be created: " << gl.why;
    Resources::set_root(KEL_SOURCE_DIR);
    Shaders::clear_cache();
    auto device = RenderDevice::create_gl({S, S});
    ASSERT_TRUE(device);
    device->set_shader_time(1.0);

    // Records the same commands on each canvas, with the same warmth, so a difference between two
    // pictures can come only from the layer drawn on top.
    auto scene = [&](Canvas& c) {
        c.begin({float(S), float(S)});
        auto neb = SectorArt::nebula_rect();
        neb->material()->set_param("warmth", 0.7f);
        c.draw_shader_rect(neb->material(), {0.0f, 0.0f, float(S), float(S)});
        c.draw_disc({128.0f, 128.0f}, 60.0f, SectorArt::AMBER);
    };
    // Renders one complete frame from a black clear, so nothing from the previous case remains in
    // the picture that is read back.
    auto draw = [&](Canvas& c) {
        device->begin_frame(Color::black());
        device->draw(c);
        device->end_frame();
        return device->read_pixels();
    };
    Canvas bare;
    scene(bare);
    Image before = draw(bare);

    // Empty params test the defaults written in the shader; the filled ones set the rest values
    // explicitly. The pulse of 1 must stay invisible while frost and focus are 0.
    struct Case { const char* shader; ShaderParams params; };
    const Case cases[] = {
        {"shaders/frost_vignette", {}},
        {"shaders/frost_vignette", {{"frost", 0.0f}, {"pulse", 1.0f}, {"focus", 0.0f}}},
        {"shaders/chrono_rewind", {}},
        {"shaders/chrono_rewind", {{"rewind_progress", 0.0f}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.shader);
        Canvas c;
        scene(c);
        MaterialRef m = ShaderMaterial::create(k.shader);
        for (const auto& [n, v] : k.params) m->set_param(n, v);
        c.draw_shader_rect(m, {0.0f, 0.0f, float(S), float(S)});
        Image after = draw(c);
        EXPECT_EQ(device->stats().skipped, 0u);
        // Compared byte for byte with no tolerance, which works because the shader time was set
        // once and stays the same for all the draws.
        EXPECT_TRUE(after.pixels == before.pixels) << "the effect changed the picture at rest";
    }
    // And they do show once driven.
    for (auto [shader, param] : {std::pair{"shaders/frost_vignette", "frost"}, std::pair{"shaders/frost_vignette", "focus"},
                                 std::pair{"shaders/chrono_rewind", "rewind_progress"}}) {
        Canvas c;
        scene(c);
        MaterialRef m = ShaderMaterial::create(shader);
        // Drives one parameter and leaves the others at their defaults, so each has to show by
        // itself.
        m->set_param(param, 0.8f);
        c.draw_shader_rect(m, {0.0f, 0.0f, float(S), float(S)});
        EXPECT_FALSE(draw(c).pixels == before.pixels) << shader << " with " << param << " 0.8 drew nothing";
    }
    Shaders::clear_cache();
}

// Headless: the pages turn with the keys, also on the kit page where a button holds the
// keyboard focus (the arrows would otherwise move that focus).
TEST(Gallery, PagesTurnWithArrowAndNumberKeys) {
    Resources::set_root(KEL_SOURCE_DIR);
    SceneTree tree;
    tree.set_viewport_size({1280.0f, 720.0f});
    Gui* gui = Gui::install(tree);
    tree.change_screen_to(std::make_unique<Gallery>(), Gallery::PATH);
    tree._flush_screen_change();
    auto* g = dynamic_cast<Gallery*>(tree.current_screen());
    ASSERT_TRUE(g);
    // Sends a press and then a release, so no key is still held when the next one arrives.
    auto key = [&](const char* name) {
        InputEvent e;
        e.type = InputType::KEY;
        e.key = name;
        e.pressed = true;
        tree.dispatch_input(e);
        e.pressed = false;
        tree.dispatch_input(e);
    };
    EXPECT_EQ(g->page(), 0);
    key("Right");
    EXPECT_EQ(g->page(), 1);
    key("3");
    EXPECT_EQ(g->page(), 2);
    // Makes sure the next key press really covers the case of a focused button; without focus it
    // would prove nothing about the arrows.
    ASSERT_TRUE(gui->focused()) << "the focus exhibit should hold the focus on the kit page";
    // Page indices wrap at both ends: right from 2 gives 0, and left from 0 gives 2.
    key("Right");
    EXPECT_EQ(g->page(), 0);
    key("Left");
    EXPECT_EQ(g->page(), 2);
}

} // namespace
} // namespace kel::game
