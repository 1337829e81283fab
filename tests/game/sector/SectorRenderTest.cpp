// Renders the play screen with real GL (SDL's offscreen driver) at the
// moments a player sees most: waiting, aiming into a warm zone, a crash and
// its rewind, the capture and the results panel. Checks that each picture
// holds a scene, not a blank window. Set KEL_SECTOR_SHOTS=DIR to keep the
// PNGs for a look. Skips where no GL context can be had.
#include "engine/gfx/nodes/CanvasRenderer.h"
#include "engine/platform/App.h"
#include "game/sector/SectorGame.h"
#include "support/TempDir.h"
#include "support/game/WindowedGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

using kel::game::SectorGame;
using kel::game::SectorRun;

namespace {

struct Windowed {
    kel::test::TempDir scratch;
    kel::test::WindowedGame game;
    kel::App* app = nullptr;
    kel::CanvasRenderer* renderer = nullptr;
    SectorGame* g = nullptr;
    std::filesystem::path shots;
    bool ok = false;

    Windowed(int w, int h) : game({w, h}) {
        if (!game.ok()) return;
        app = &game.app();
        renderer = game.renderer();
        // Frames between the pictures run without drawing: software GL would
        // make every frame cost as much as a picture.
        app->set_render_hook({});
        const char* dir = std::getenv("KEL_SECTOR_SHOTS");
        shots = dir ? std::filesystem::path(dir) : scratch / "shots";
        std::filesystem::create_directories(shots);
        ok = true;
    }
    void open(int level) {
        SectorGame::requested_level = level;
        game.open(SectorGame::PATH);
        g = dynamic_cast<SectorGame*>(game.screen());
    }
    void step(int n = 1) { game.step(n); }
    void touch(kel::TouchPhase phase, glm::vec2 p) { game.touch(phase, p); }
    /// Writes the current frame; returns how varied it is (0 = one flat colour).
    double shot(const std::string& name) {
        kel::Window* w = app->window();
        const auto file = shots / (name + ".png");
        EXPECT_TRUE(renderer->save_screenshot(file, app->tree().root(), app->tree().viewport_size(),
                                              w->drawable_size(), kel::Color(0.012f, 0.007f, 0.035f, 1.0f)));
        auto img = kel::Image::load_file(file);
        if (!img) return 0.0;
        double sum = 0.0, sum2 = 0.0;
        const size_t n = size_t(img->width) * size_t(img->height);
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* p = &img->pixels[i * 4];
            const double l = 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
            sum += l;
            sum2 += l * l;
        }
        const double mean = sum / double(n);
        return std::sqrt(std::max(0.0, sum2 / double(n) - mean * mean));
    }
};

} // namespace

TEST(SectorRender, KeyMomentsDrawAScene) {
    Windowed win(1280, 720);
    if (!win.ok) GTEST_SKIP() << "no GL context here (SDL offscreen driver unavailable)";
    const glm::vec2 c(640.0f, 400.0f);

    for (int level : {1, 12, 33}) {
        win.open(level);
        ASSERT_NE(win.g, nullptr);
        win.step(40);
        EXPECT_GT(win.shot("level" + std::to_string(level) + "_waiting"), 4.0);

        // Aim along the route (into the warm zone when the route is good).
        const auto& route = win.g->run.def.route;
        glm::dvec2 dv = route ? SectorRun::route_dv(*route) : glm::dvec2(60.0, 0.0);
        const glm::vec2 pull = glm::vec2(float(dv.x), float(dv.y)) / float(SectorRun::DV_MAX) * 240.0f;
        win.touch(kel::TouchPhase::PRESS, c);
        win.step(2);
        win.touch(kel::TouchPhase::DRAG, c - pull);
        win.step(6);
        EXPECT_GT(win.shot("level" + std::to_string(level) + "_aiming"), 4.0);
        win.touch(kel::TouchPhase::RELEASE, c - pull);
        win.step(20);
        EXPECT_GT(win.shot("level" + std::to_string(level) + "_flying"), 4.0);

        // A crash: straight into the void, seen mid-rewind.
        win.g->run.vel = glm::dvec2(-2000.0, 0.0);
        for (int i = 0; i < 120 && !win.g->_rewinding; ++i) win.step();
        win.step(4);
        EXPECT_GT(win.shot("level" + std::to_string(level) + "_crash"), 4.0);
        win.step(36);
        EXPECT_GT(win.shot("level" + std::to_string(level) + "_rewind"), 4.0);
        for (int i = 0; i < 120 && win.g->_rewinding; ++i) win.step();

        // A capture: the planet set just inside the warm zone.
        win.touch(kel::TouchPhase::PRESS, c);
        win.touch(kel::TouchPhase::RELEASE, c);
        win.step();
        if (const auto* star = win.g->run.def.goal_star()) {
            win.g->run.pos = star->pos + glm::dvec2(-star->zone + 2.0, 10.0);
            win.g->run.vel = glm::dvec2(60.0, -40.0);
        }
        win.step(50);
        EXPECT_GT(win.shot("level" + std::to_string(level) + "_capture"), 4.0);
        win.step(150);
        EXPECT_GT(win.shot("level" + std::to_string(level) + "_results"), 4.0);
        win.step(180);
        EXPECT_GT(win.shot("level" + std::to_string(level) + "_tally"), 4.0);
    }
}

// The first stage flown as a player would, by touch along each level's
// route, with a picture at every moment worth a look. Slow with software GL,
// so it runs only when asked: KEL_SECTOR_TOUR=1 (and KEL_SECTOR_SHOTS=DIR).
TEST(SectorRender, FirstStageTour) {
    if (!std::getenv("KEL_SECTOR_TOUR")) GTEST_SKIP() << "set KEL_SECTOR_TOUR=1 to fly the tour";
    Windowed win(1280, 720);
    if (!win.ok) GTEST_SKIP() << "no GL context here";
    const glm::vec2 c(640.0f, 400.0f);
    for (int level = 0; level < 10; ++level) {
        win.open(level);
        ASSERT_NE(win.g, nullptr);
        const std::string name = "tour" + std::to_string(level);
        const auto& route = win.g->run.def.route;
        ASSERT_TRUE(route.has_value());
        const glm::dvec2 dv = SectorRun::route_dv(*route);
        const glm::vec2 pull = glm::vec2(float(dv.x), float(dv.y)) / float(SectorRun::DV_MAX) * 240.0f;
        win.step(30);
        win.touch(kel::TouchPhase::PRESS, c);
        for (int k = 1; k <= 10; ++k) {
            win.touch(kel::TouchPhase::DRAG, c - pull * (float(k) / 10.0f));
            win.step(2);
        }
        win.step(10);
        EXPECT_GT(win.shot(name + "_aim"), 4.0);
        win.touch(kel::TouchPhase::RELEASE, c - pull);
        win.step(90);
        EXPECT_GT(win.shot(name + "_fly"), 4.0);
        for (int i = 0; i < 3600 && win.g->run.status == SectorRun::Status::RUNNING; ++i) win.step();
        EXPECT_TRUE(win.g->_won) << "level " << level;
        win.step(40);
        EXPECT_GT(win.shot(name + "_capture"), 4.0);
        win.step(360);
        EXPECT_GT(win.shot(name + "_results"), 4.0);
    }
}

// More moments worth a look, on request like the tour: the pause card, a
// black hole and an ember level while aiming, a core about to freeze, the
// guide after two misses, a level without forecasts.
TEST(SectorRender, MomentsTour) {
    if (!std::getenv("KEL_SECTOR_TOUR")) GTEST_SKIP() << "set KEL_SECTOR_TOUR=1 to fly the tour";
    Windowed win(1280, 720);
    if (!win.ok) GTEST_SKIP() << "no GL context here";
    const glm::vec2 c(640.0f, 400.0f);
    auto aim = [&](glm::vec2 pull) {
        win.touch(kel::TouchPhase::PRESS, c);
        win.step(2);
        win.touch(kel::TouchPhase::DRAG, c - pull);
        win.step(8);
    };
    auto release = [&](glm::vec2 pull) {
        win.touch(kel::TouchPhase::RELEASE, c - pull);
        win.step();
    };

    win.open(2);
    win.step(100);
    win.g->_pause();
    win.step(30);
    EXPECT_GT(win.shot("moment_pause"), 4.0);
    win.g->_resume();

    win.open(21);
    win.step(100);
    aim({150.0f, -30.0f});
    EXPECT_GT(win.shot("moment_blackhole_aim"), 4.0);
    release({150.0f, -30.0f});

    win.open(12);
    win.step(100);
    const auto& route = win.g->run.def.route;
    const glm::dvec2 dv = route ? SectorRun::route_dv(*route) : glm::dvec2(80.0, 0.0);
    const glm::vec2 pull = glm::vec2(float(dv.x), float(dv.y)) / float(SectorRun::DV_MAX) * 240.0f;
    aim(pull);
    release(pull);
    for (int i = 0; i < 600 && win.g->run.status == SectorRun::Status::RUNNING; ++i) {
        bool inside = false;
        for (const auto& b : win.g->run.def.bodies)
            if (b.kind == kel::game::BodyKind::EMBER && glm::length(win.g->run.pos - b.pos) < b.ring * 0.8) inside = true;
        if (inside) break;
        win.step();
    }
    EXPECT_GT(win.shot("moment_ember_warmth"), 4.0);
    win.g->run.heat = 3.5;
    win.step(20);
    EXPECT_GT(win.shot("moment_freezing"), 4.0);

    win.open(3);
    for (int miss = 0; miss < 2; ++miss) {
        win.step(20);
        win.touch(kel::TouchPhase::PRESS, c);
        win.touch(kel::TouchPhase::RELEASE, c);
        win.step();
        win.g->run.vel = glm::dvec2(0.0, -3000.0);
        for (int i = 0; i < 200 && !win.g->_rewinding; ++i) win.step();
        for (int i = 0; i < 200 && win.g->_rewinding; ++i) win.step();
    }
    win.step(70);
    EXPECT_TRUE(win.g->_ghost_on);
    EXPECT_GT(win.shot("moment_guide"), 4.0);

    win.open(14);
    win.step(100);
    aim({160.0f, 40.0f});
    EXPECT_GT(win.shot("moment_no_forecast_aim"), 4.0);
}
