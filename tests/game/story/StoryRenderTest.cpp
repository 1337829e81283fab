// Rendering smoke test of the film and the chapters: moments of every phase and
// every chapter drawn for real (SDL's offscreen driver: an EGL pbuffer on Mesa's
// software rasteriser), at a desktop, a phone and a wide window. Every shader
// must draw, and every picture must show something: neither blank nor flat.
//
// Set KEL_STORY_OUT=/some/dir to keep the pictures as PNG files.
#include "StoryTestKit.h"
#include "support/GlWindow.h"

#include "engine/core/Resources.h"
#include "engine/gfx/Image.h"
#include "engine/gfx/RenderDevice.h"
#include "engine/gfx/nodes/CanvasRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <vector>

namespace story_test {
namespace {

constexpr int MAX_W = 1920, MAX_H = 1280;

struct Shot {
    double at;         ///< film time, s
    const char* name;  ///< file name stem
};

struct Size {
    int w, h;
    const char* name;
};
const Size SIZES[] = {{1280, 720, "desktop"}, {720, 1280, "phone"}, {1920, 820, "wide"}};

// Software rendering is slow: a plain test run draws the film at two sizes and
// the chapters at one; keeping the pictures draws everything at every size.
std::vector<Size> sizes(size_t plain_count) {
    size_t n = std::getenv("KEL_STORY_OUT") ? std::size(SIZES) : plain_count;
    return std::vector<Size>(SIZES, SIZES + n);
}

class Camera {
public:
    explicit Camera(kel::test::GameHarness& h) : _h(h) {
        _device = kel::RenderDevice::create_gl({MAX_W, MAX_H});
        if (_device) {
            _device->set_shader_time(3.0);
            _renderer = std::make_unique<kel::CanvasRenderer>(std::move(_device));
        }
        if (const char* out = std::getenv("KEL_STORY_OUT")) _out = out;
    }
    bool ok() const { return _renderer != nullptr; }

    void resize(const Size& s) {
        _size = s;
        _h.tree().set_viewport_size({float(s.w), float(s.h)});
        _h.tree().notify_all(kel::Notification::WINDOW_RESIZED);
    }
    /// Draws the running tree and checks the picture.
    void shoot(const std::string& name) {
        SCOPED_TRACE(name);
        _renderer->device().set_drawable_size({_size.w, _size.h});
        _renderer->render(_h.tree().root(), {float(_size.w), float(_size.h)}, {_size.w, _size.h},
                          kel::Color(0.012f, 0.007f, 0.035f));
        EXPECT_EQ(_renderer->device().stats().skipped, 0u) << "draws dropped for a missing or failed shader";
        kel::Image img = _renderer->device().read_pixels();
        ASSERT_EQ(img.width, _size.w);
        ASSERT_EQ(img.height, _size.h);
        double sum = 0.0, sum2 = 0.0;
        int n = 0;
        for (int y = 0; y < img.height; y += 3)
            for (int x = 0; x < img.width; x += 3) {
                const uint8_t* p = img.at(x, y);
                double l = (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255.0;
                sum += l;
                sum2 += l * l;
                ++n;
            }
        double mean = sum / n, spread = std::sqrt(std::max(0.0, sum2 / n - mean * mean));
        EXPECT_GT(mean, 0.01) << "blank picture";
        EXPECT_GT(spread, 0.02) << "flat picture";
        if (!_out.empty()) {
            std::filesystem::create_directories(_out);
            img.save_png(std::filesystem::path(_out) / (name + "-" + _size.name + ".png"));
        }
    }

private:
    kel::test::GameHarness& _h;
    std::unique_ptr<kel::RenderDevice> _device;
    std::unique_ptr<kel::CanvasRenderer> _renderer;
    Size _size{1280, 720, "desktop"};
    std::string _out;
};

// One harness per test: it owns SDL, and the window must go before it does.
TEST(StoryRender, EveryPhaseOfTheFilmDraws) {
    Screen<IntroCinematic> in;
    kel::test::GlWindow gl(MAX_W, MAX_H);
    if (!gl.ctx) GTEST_SKIP() << "no OpenGL context could be created: " << gl.why;
    Camera cam(in.h);
    ASSERT_TRUE(cam.ok());
    const Shot shots[] = {{1.5, "intro-home"},  {6.2, "intro-kick"},  {10.0, "intro-freeze"},
                          {14.6, "intro-aim"},  {16.4, "intro-fly"},  {18.6, "intro-fly-late"},
                          {21.8, "intro-orbit"}, {25.6, "intro-title"}};
    for (const Size& size : sizes(2)) {
        SCOPED_TRACE(size.name);
        cam.resize(size);
        IntroCinematic::return_to_menu = false;
        in.open(IntroCinematic::PATH);
        for (const Shot& shot : shots) {
            ASSERT_TRUE(in.until([&] { return in.s->_t >= shot.at; }, 40.0));
            cam.shoot(shot.name);
        }
    }
}

TEST(StoryRender, EveryChapterDraws) {
    Screen<StoryBridge> ch;
    kel::test::GlWindow gl(MAX_W, MAX_H);
    if (!gl.ctx) GTEST_SKIP() << "no OpenGL context could be created: " << gl.why;
    Camera cam(ch.h);
    ASSERT_TRUE(cam.ok());
    for (const Size& size : sizes(1)) {
        SCOPED_TRACE(size.name);
        cam.resize(size);
        for (int c = 1; c <= 5; ++c) {
            StoryBridge::chapter = c;
            StoryBridge::next_level = -1;
            StoryBridge::return_to_levels = true;
            ch.open(StoryBridge::PATH);
            const double len = ch.s->current().len;
            const Shot shots[] = {{1.6, "title"}, {3.3, "line1"}, {7.45, "middle"}, {10.6, "line3"}, {len - 2.2, "late"}};
            for (const Shot& shot : shots) {
                ASSERT_TRUE(ch.until([&] { return ch.s->_t >= shot.at; }, 25.0));
                cam.shoot("chapter" + std::to_string(c) + "-" + shot.name);
            }
            if (c == 5) {
                ASSERT_TRUE(ch.until([&] { return ch.s->_end_card && ch.s->end_card_opacity() >= 1.0f; }, 25.0));
                cam.shoot("chapter5-endcard");
            }
        }
    }
}

} // namespace
} // namespace story_test
