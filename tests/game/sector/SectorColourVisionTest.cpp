// The colour-vision palettes keep the campaign's goal (warm zones) and danger (the rims of
// giants, black holes and embers) apart for the players they are made for: levels are drawn
// for real (software GL) with each palette, the pictures are put through a simulation of the
// deficiency (Machado, Oliveira and Fernandes 2009, full severity, on linear RGB) and the
// marks' colours, sampled where they are drawn, are compared in CIELAB. The default palette,
// put through the same simulation, shows what the palettes are for.
#include "SectorTestKit.h"
#include "game/art/SectorArt.h"
#include "game/progress/PlayerOptions.h"
#include "support/GlWindow.h"
#include "support/game/ShotCamera.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace sector_test;
using kel::game::BodyKind;
using kel::game::SectorArt;

namespace {

using Mat = std::array<double, 9>;
const Mat PROTAN{0.152286, 1.052583, -0.204868, 0.114503, 0.786281, 0.099216, -0.003882, -0.048116, 1.051998};
const Mat DEUTAN{0.367322, 0.860646, -0.227968, 0.280085, 0.672501, 0.047413, -0.011820, 0.042940, 0.968881};
const Mat TRITAN{1.255528, -0.076749, -0.178779, -0.078411, 0.930809, 0.147602, 0.004733, 0.691367, 0.303900};

struct Lab {
    double l, a, b;
};

double to_linear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

// A pixel as a viewer with the deficiency sees it, in CIELAB (D65).
Lab seen(const uint8_t* px, const Mat& m) {
    const double r = to_linear(px[0] / 255.0), g = to_linear(px[1] / 255.0), b = to_linear(px[2] / 255.0);
    const double sr = std::clamp(m[0] * r + m[1] * g + m[2] * b, 0.0, 1.0);
    const double sg = std::clamp(m[3] * r + m[4] * g + m[5] * b, 0.0, 1.0);
    const double sb = std::clamp(m[6] * r + m[7] * g + m[8] * b, 0.0, 1.0);
    const double x = (0.4124 * sr + 0.3576 * sg + 0.1805 * sb) / 0.95047;
    const double y = 0.2126 * sr + 0.7152 * sg + 0.0722 * sb;
    const double z = (0.0193 * sr + 0.1192 * sg + 0.9505 * sb) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

double distance(const Lab& p, const Lab& q) { return std::hypot(p.l - q.l, p.a - q.a, p.b - q.b); }

// The brightest pixel near a point of a mark: its core, not the nebula beside it.
const uint8_t* core(const kel::Image& img, glm::vec2 p) {
    const uint8_t* best = nullptr;
    int best_sum = -1;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int x = std::clamp(int(p.x) + dx, 0, img.width - 1), y = std::clamp(int(p.y) + dy, 0, img.height - 1);
            const uint8_t* px = img.at(x, y);
            if (px[0] + px[1] + px[2] > best_sum) best_sum = px[0] + px[1] + px[2], best = px;
        }
    return best;
}

Lab median(std::vector<Lab> v) {
    auto mid = [&](double Lab::*c) {
        std::vector<double> x;
        for (const Lab& s : v) x.push_back(s.*c);
        std::nth_element(x.begin(), x.begin() + long(x.size() / 2), x.end());
        return x[x.size() / 2];
    };
    return {mid(&Lab::l), mid(&Lab::a), mid(&Lab::b)};
}

} // namespace

TEST(SectorColourVision, EachPaletteKeepsGoalAndDangerApartForItsDeficiency) {
    Screen s;
    kel::test::GlWindow gl(1280, 720);
    if (!gl.ok()) GTEST_SKIP() << "no OpenGL context could be created: " << gl.why;
    kel::test::ShotCamera cam(s.h);
    ASSERT_TRUE(cam.ok());
    const bool report = std::getenv("KEL_CONTRAST_REPORT") != nullptr;

    const struct {
        const char* palette;
        const char* deficiency;
        const Mat* sim;
    } cases[] = {
        {"red_green", "protanopia", &PROTAN}, {"red_green", "deuteranopia", &DEUTAN}, {"blue_yellow", "tritanopia", &TRITAN},
        {"off", "deuteranopia", &DEUTAN},     {"off", "tritanopia", &TRITAN},
    };
    for (glm::vec2 size : {glm::vec2{1280, 720}, glm::vec2{800, 600}}) {
        cam.resize(size);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.palette) + " for " + c.deficiency + " at " + std::to_string(int(size.x)));
            s.save().set_setting(kel::game::PlayerOptions::COLOUR_VISION, c.palette);
            SectorArt::set_colour_vision(c.palette);
            std::vector<Lab> goal, danger;
            for (int level : {2, 4, 12, 21}) {
                s.open(level);
                s.seconds(1.0);
                const kel::Image img = cam.shoot();
                auto window = [&](glm::dvec2 w) { return s.g->_cam_pos + glm::vec2(float(w.x), float(w.y)) * s.g->_cam_scale; };
                auto ring = [&](std::vector<Lab>& out, glm::dvec2 centre, double r) {
                    for (int k = 0; k < 24; ++k) {
                        const double a = 2.0 * M_PI * k / 24;
                        const glm::vec2 at = window(centre + glm::dvec2(std::cos(a), std::sin(a)) * r);
                        if (at.y < s.g->_top_band() || at.x < 1 || at.y < 1 || at.x > size.x - 2 || at.y > size.y - 2) continue;
                        out.push_back(seen(core(img, at), *c.sim));
                    }
                };
                for (const auto& b : s.g->run.def.bodies) {
                    if (b.kind == BodyKind::STAR) ring(goal, b.pos, b.zone);
                    else ring(danger, b.pos, b.kind == BodyKind::BLACK_HOLE ? b.radius : b.radius + SectorRun::PLANET_R);
                }
            }
            ASSERT_GT(goal.size(), 20u);
            ASSERT_GT(danger.size(), 20u);
            const double d = distance(median(goal), median(danger));
            if (report) std::printf("%-11s %-13s %4dx%-4d  goal vs danger  dE %5.1f\n", c.palette, c.deficiency, int(size.x), int(size.y), d);
            // 20 is a difference seen at a glance; the default palette is only reported.
            if (std::string(c.palette) != "off") {
                EXPECT_GE(d, 20.0);
            }
        }
    }
    SectorArt::set_colour_vision("off");
}

// The surface expedition's cores and troopers, as their glowing colours reach the eye: the
// palette for each deficiency keeps them a glance apart.
TEST(SectorColourVision, TheSlicePaletteKeepsCoresAndTroopersApart) {
    auto px = [](kel::Color c) {
        return std::array<uint8_t, 4>{uint8_t(std::lround(c.r * 255)), uint8_t(std::lround(c.g * 255)),
                                      uint8_t(std::lround(c.b * 255)), 255};
    };
    const struct {
        const char* palette;
        const Mat* sim;
    } cases[] = {{"red_green", &PROTAN}, {"red_green", &DEUTAN}, {"blue_yellow", &TRITAN}};
    for (const auto& c : cases) {
        const auto core = px(SectorArt::core_colour(c.palette)), trooper = px(SectorArt::trooper_colour(c.palette));
        EXPECT_GE(distance(seen(core.data(), *c.sim), seen(trooper.data(), *c.sim)), 20.0) << c.palette;
    }
}
