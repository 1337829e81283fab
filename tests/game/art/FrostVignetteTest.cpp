// The frost vignette drawn in parts (the shader on the band the ice can reach, a colour
// grid in the middle) is the picture the shader draws over the whole window, and it
// shades only the band while the frost is light.
#include "engine/core/Resources.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/RenderDevice.h"
#include "game/art/FrostVignette.h"
#include "support/GlWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using namespace kel;
using kel::game::FrostVignette;

TEST(FrostVignette, PartsDrawTheShadersWholePicture) {
    constexpr int W = 640, H = 360;
    test::GlWindow gl(W, H);
    if (!gl.ok()) GTEST_SKIP() << "no OpenGL context could be created: " << gl.why;
    Resources::set_root(KEL_SOURCE_DIR);
    auto device = RenderDevice::create_gl({W, H});
    ASSERT_TRUE(device);
    device->set_shader_time(1.5);

    struct Case { float frost, pulse, focus; };
    for (const Case& k : {Case{0.0f, 0.0f, 1.0f}, Case{0.15f, 0.0f, 0.6f}, Case{0.5f, 0.8f, 0.0f}, Case{0.35f, 0.0f, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << "frost " << k.frost << " pulse " << k.pulse << " focus " << k.focus);
        FrostVignette v;
        v.set_size({float(W), float(H)});
        v.set_frost(k.frost);
        v.set_pulse(k.pulse);
        v.set_focus(k.focus);
        auto render = [&](bool parts) {
            Canvas c;
            c.begin({float(W), float(H)});
            c.draw_rect(Rect2(0, 0, W, H), Color(0.3f, 0.5f, 0.4f));  // something to darken
            if (parts) v.draw(c);
            else c.draw_shader_rect(v.material(), Rect2(0, 0, W, H));
            device->begin_frame(Color::black());
            device->draw(c);
            device->end_frame();
            return device->read_pixels();
        };
        const Image whole = render(false), parts = render(true);
        ASSERT_EQ(whole.pixels.size(), parts.pixels.size());
        int worst = 0;
        for (size_t i = 0; i < whole.pixels.size(); ++i) worst = std::max(worst, std::abs(int(whole.pixels[i]) - int(parts.pixels[i])));
        EXPECT_LE(worst, 3) << "largest channel difference";
    }
}

TEST(FrostVignette, ReachFollowsTheFrost) {
    const glm::vec2 window(1280, 720);
    EXPECT_EQ(FrostVignette::reach(0.0f, 1.0f, window), 0.0f) << "no ice, no flash";
    const float light = FrostVignette::reach(0.2f, 0.0f, window), heavy = FrostVignette::reach(0.6f, 0.0f, window);
    EXPECT_LT(light, 60.0f);
    EXPECT_GT(heavy, light);
    EXPECT_GE(FrostVignette::reach(0.2f, 0.5f, window), 0.18f * 720.0f) << "the edge flash needs its band";
    // Beyond the reach only haze and focus: nothing at all with neither.
    EXPECT_EQ(FrostVignette::middle_color({640, 360}, window, 0.0f, 0.0f).a, 0.0f);
    EXPECT_GT(FrostVignette::middle_color({40, 360}, window, 0.0f, 1.0f).a, 0.2f) << "focus darkens the edges";
}

} // namespace
