// The colour-vision palettes keep the campaign's goal (warm zones), danger (the reach rings
// of giants, black holes and embers, drawn while the player aims) and the embers' warming
// rings apart for the players they are made for: levels are drawn for real (software GL)
// with each palette while an aim is held, the pictures are put through a simulation of the
// deficiency and the marks' colours, sampled where they are drawn, are compared in CIELAB.
// The default palette, put through the same simulation, shows what the palettes are for.
#include "SectorTestKit.h"
#include "game/art/SectorArt.h"
#include "game/progress/PlayerOptions.h"
#include "support/ColourVision.h"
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

using namespace kel::test::colour_vision;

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

} // namespace

TEST(SectorColourVision, EachPaletteKeepsGoalDangerAndWarmthApartForItsDeficiency) {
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
        {"off", "protanopia", &PROTAN},       {"off", "deuteranopia", &DEUTAN},     {"off", "tritanopia", &TRITAN},
    };
    for (glm::vec2 size : {glm::vec2{1280, 720}, glm::vec2{800, 600}}) {
        cam.resize(size);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.palette) + " for " + c.deficiency + " at " + std::to_string(int(size.x)));
            s.save().set_setting(kel::game::PlayerOptions::COLOUR_VISION, c.palette);
            SectorArt::set_colour_vision(c.palette);
            std::vector<Lab> goal, danger, ember;
            for (int level : {2, 4, 12, 21, 24}) {
                s.open(level);
                s.seconds(1.0);
                // An aim held (pressed and pulled, not let go): the reach rings show.
                s.h.touch(kel::TouchPhase::PRESS, CENTRE);
                s.h.touch(kel::TouchPhase::DRAG, CENTRE + glm::vec2(-60.0f, 20.0f));
                s.step(2);
                ASSERT_TRUE(s.g->_aiming);
                const kel::Image img = cam.shoot();
                auto window = [&](glm::dvec2 w) { return s.g->_cam_pos + glm::vec2(float(w.x), float(w.y)) * s.g->_cam_scale; };
                auto ring = [&](std::vector<Lab>& out, glm::dvec2 centre, double r, int marks) {
                    for (int k = 0; k < marks; ++k) {
                        const double a = 2.0 * M_PI * k / marks;
                        const glm::vec2 at = window(centre + glm::dvec2(std::cos(a), std::sin(a)) * r);
                        if (at.y < s.g->_top_band() || at.x < 1 || at.y < 1 || at.x > size.x - 2 || at.y > size.y - 2) continue;
                        out.push_back(seen(core(img, at), *c.sim));
                    }
                };
                for (const auto& b : s.g->run.def.bodies) {
                    if (b.kind == BodyKind::STAR) ring(goal, b.pos, b.zone, 24);
                    else ring(danger, b.pos, b.kind == BodyKind::BLACK_HOLE ? b.radius : b.radius + SectorRun::PLANET_R, 24);
                    // The warming ring is dashed and turns: sampled densely.
                    if (b.kind == BodyKind::EMBER) ring(ember, b.pos, b.ring, 60);
                }
                s.h.touch(kel::TouchPhase::RELEASE, CENTRE + glm::vec2(-60.0f, 20.0f));
            }
            ASSERT_GT(goal.size(), 20u);
            ASSERT_GT(danger.size(), 20u);
            ASSERT_GT(ember.size(), 20u);
            // Half the ember samples fall between dashes: the brighter half are the dashes.
            std::sort(ember.begin(), ember.end(), [](const Lab& p, const Lab& q) { return p.l > q.l; });
            ember.resize(ember.size() / 2);
            const Lab g = median(goal), d = median(danger), e = median(ember);
            const double gd = distance(g, d), de = distance(d, e), ge = distance(g, e);
            if (report)
                std::printf("%-11s %-13s %4dx%-4d  goal-danger dE %5.1f  danger-ember %5.1f  goal-ember %5.1f\n", c.palette,
                            c.deficiency, int(size.x), int(size.y), gd, de, ge);
            // 20 is a difference seen at a glance; the default palette is only reported.
            if (std::string(c.palette) != "off") {
                EXPECT_GE(gd, 20.0) << "goal and danger";
                EXPECT_GE(de, 20.0) << "danger and the embers' warmth";
                EXPECT_GE(ge, 20.0) << "goal and the embers' warmth";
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
