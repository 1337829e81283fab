// The overworld slice as the program draws it, with real GL (SDL's offscreen driver): the
// view from the launch pad on the low tier must hold a lit world under a sky, not a blank
// or black picture. On request (KEL_SLICE_SHOTS=DIR) the look tour keeps pictures from the
// pad, the ridge and the thruster at 1280 x 720 and 1920 x 1080 on both tiers, and the
// interface tour the Astrolabe with a subtitle over it, the pause menu and the subtitles
// under the tutorial's hint at 800 x 600, 1280 x 720, 1920 x 1080 and 2340 x 1080.
#include "engine/gfx/Image.h"
#include "engine/gfx/RenderDevice.h"
#include "engine/scene3d/SceneRenderer3D.h"
#include "game/app/Game.h"
#include "game/overworld/loop/MainGameController.h"
#include "game/overworld/planner/AstrolabeUI.h"
#include "game/overworld/roles/SliceRoles.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "support/game/WindowedGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace kel::test {
namespace {

struct View {
    const char* name;
    glm::vec3 at;  ///< where the runner stands
    float yaw;     ///< radians, 0 looks down -Z
    float pitch;   ///< radians, up positive
};

// From the pad down the course; from the ridge's top toward the cores and the thruster;
// from behind the thruster back past it over the course to the pad.
constexpr View VIEWS[] = {
    {"pad", {0.0f, 0.05f, 3.0f}, 0.0f, -0.04f},
    {"ridge", {-3.0f, 6.45f, -26.0f}, 0.15f, -0.22f},
    {"thruster", {14.0f, 0.05f, -74.0f}, 2.75f, 0.1f},
};

struct PictureStats {
    double spread = 0.0;      ///< luminance standard deviation, 0..255
    double black = 0.0;       ///< share of pixels darker than 8 of 255
    double top_light = 0.0;   ///< mean luminance of the top fifth (the sky)
};

PictureStats stats(const Image& img) {
    PictureStats s;
    double sum = 0.0, sum2 = 0.0, top = 0.0;
    size_t black = 0, top_n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.at(x, y);
            const double l = 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
            sum += l;
            sum2 += l * l;
            black += l < 8.0;
            if (y < img.height / 5) {
                top += l;
                ++top_n;
            }
        }
    const double n = double(img.width) * double(img.height);
    s.spread = std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n)));
    s.black = double(black) / n;
    s.top_light = top / double(std::max<size_t>(1, top_n));
    return s;
}

struct Slice {
    WindowedGame game;
    explicit Slice(glm::ivec2 size) : game(size) {}

    bool enter() {
        if (!game.ok() || !game.open(game::OVERWORLD_SCREEN)) return false;
        game.step(3);
        return true;
    }
    void set_tier(QualityTier tier) { SceneRenderer3D::of(game.app().tree())->renderer().set_quality(tier); }
    Image shoot(const View& v) {
        auto* runner = dynamic_cast<game::RunnerRole*>(game.app().tree().find_node("CoreRunner"));
        if (runner) {
            runner->revive(v.at);
            runner->set_view_angles(v.yaw, v.pitch);
        }
        game.step(20);  // settle: the camera's blend, the sky's cube map, the exhaust
        game.finish();
        return game.renderer()->device().read_pixels();
    }
};

} // namespace

TEST(SliceRender, PadViewIsALitWorldUnderASky) {
    Slice s({1280, 720});
    if (!s.enter()) GTEST_SKIP() << "no GL context here";
    s.set_tier(QualityTier::LOW);
    const Image img = s.shoot(VIEWS[0]);
    ASSERT_EQ(img.width, 1280);
    const PictureStats st = stats(img);
    EXPECT_GT(st.spread, 18.0) << "shapes and light, not one flat colour";
    EXPECT_LT(st.black, 0.02) << "no black faces, holes or missing sky";
    EXPECT_GT(st.top_light, 60.0) << "a day sky above";
}

TEST(SliceRender, LookTour) {
    const char* out = std::getenv("KEL_SLICE_SHOTS");
    if (!out) GTEST_SKIP() << "set KEL_SLICE_SHOTS=DIR to keep the slice's pictures";
    std::filesystem::create_directories(out);
    for (glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(1920, 1080)}) {
        Slice s(size);
        if (!s.enter()) GTEST_SKIP() << "no GL context here";
        for (QualityTier tier : {QualityTier::HIGH, QualityTier::LOW}) {
            s.set_tier(tier);
            for (const View& v : VIEWS) {
                const Image img = s.shoot(v);
                const std::string name = std::string(v.name) + "-" + std::to_string(size.x) + "x" +
                                         std::to_string(size.y) + "-" + quality_tier_name(tier);
                SCOPED_TRACE(name);
                const PictureStats st = stats(img);
                EXPECT_GT(st.spread, 18.0);
                EXPECT_LT(st.black, 0.02);
                img.save_png(std::filesystem::path(out) / (name + ".png"));
            }
        }
    }
}

TEST(SliceRender, InterfaceTour) {
    const char* out = std::getenv("KEL_SLICE_SHOTS");
    if (!out) GTEST_SKIP() << "set KEL_SLICE_SHOTS=DIR to keep the slice's pictures";
    std::filesystem::create_directories(out);
    for (glm::ivec2 size : {glm::ivec2(800, 600), glm::ivec2(1280, 720), glm::ivec2(1920, 1080), glm::ivec2(2340, 1080)}) {
        Slice s(size);
        if (!s.enter()) GTEST_SKIP() << "no GL context here";
        s.set_tier(QualityTier::LOW);
        game::PlanetaryStateBus& bus = game::Services::get()->bus();
        const std::string tag = std::to_string(size.x) + "x" + std::to_string(size.y);
        const auto save = [&](const char* name) {
            s.game.finish();
            s.game.renderer()->device().read_pixels().save_png(std::filesystem::path(out) / (std::string(name) + "-" + tag + ".png"));
        };
        // The start: the tutorial's first hint, the radio's first line under it.
        s.shoot(VIEWS[0]);
        bus.set_prompt("SPACE to jump \u00b7 coyote-time is forgiving");
        s.game.step(30);
        save("ui-subtitles");
        // The pause menu.
        auto* mgc = dynamic_cast<game::MainGameController*>(s.game.app().tree().find_node("MainGameController"));
        ASSERT_NE(mgc, nullptr);
        mgc->pause();
        s.game.step(10);
        save("ui-pause");
        mgc->resume();
        s.game.step(2);
        // The map, with a radio line over it.
        bus.radio_line.emit(0, "THE ASTROLABE TRACES THE ORBIT. FIND THE GREEN CORRIDOR AND BURN.");
        bus.set_thruster_fuel(bus.thruster_fuel_max);
        auto* planner = bus.ref_as<game::AstrolabeUI>("astrolabe");
        ASSERT_NE(planner, nullptr);
        planner->open_map();
        planner->preview_power = 1.0;
        s.game.step(20);
        save("ui-astrolabe");
        planner->close();
        s.game.step(2);
    }
}

} // namespace kel::test
