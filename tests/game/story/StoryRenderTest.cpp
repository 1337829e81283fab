// Rendering smoke test of the film and the chapters: moments of every phase and
// every chapter drawn for real (SDL's offscreen driver: an EGL pbuffer on Mesa's
// software rasteriser), at a desktop, a phone and a wide window. Every shader
// must draw, and every picture must show something: neither blank nor flat.
//
// Set KEL_STORY_OUT=/some/dir to keep the pictures as PNG files.
#include "StoryTestKit.h"
#include "support/GlWindow.h"
#include "support/game/ShotCamera.h"


#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <vector>

namespace story_test {
namespace {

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

// The camera with this test's checks: every shader draws, and the picture is
// neither blank nor flat.
class Camera {
public:
    explicit Camera(kel::test::GameHarness& h) : _cam(h, "KEL_STORY_OUT") {}
    bool ok() const { return _cam.ok(); }

    void resize(const Size& s) {
        _size = s;
        _cam.resize({s.w, s.h});
    }
    void shoot(const std::string& name) {
        SCOPED_TRACE(name);
        kel::Image img = _cam.shoot();
        EXPECT_EQ(_cam.renderer().device().stats().skipped, 0u) << "draws dropped for a missing or failed shader";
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
        _cam.save(img, name + "-" + _size.name);
    }

private:
    kel::test::ShotCamera _cam;
    Size _size{1280, 720, "desktop"};
};

// One harness per test: it owns SDL, and the window must go before it does.
TEST(StoryRender, EveryPhaseOfTheFilmDraws) {
    Screen<IntroCinematic> in;
    kel::test::GlWindow gl(kel::test::ShotCamera::MAX_W, kel::test::ShotCamera::MAX_H);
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
    kel::test::GlWindow gl(kel::test::ShotCamera::MAX_W, kel::test::ShotCamera::MAX_H);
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
