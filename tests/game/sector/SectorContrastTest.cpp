// The marks a player plans by must read against the nebula wherever they fall: drawn for
// real (software GL), each mark's core is compared with the picture right beside it (its
// dark edge where it has one, else the backdrop) on levels of every stage, and the
// contrast ratio (relative luminance, as for web graphics) must reach 3 : 1 for at least
// four samples in five. KEL_CONTRAST_REPORT=1 prints the figures per level and mark;
// KEL_CONTRAST_SHOTS=DIR keeps the pictures.
#include "SectorTestKit.h"
#include "engine/gfx/nodes/CanvasItem.h"
#include "support/GlWindow.h"
#include "support/game/ShotCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

using namespace sector_test;
using kel::game::BodyKind;

namespace {

double luminance(const kel::Image& img, glm::vec2 p) {
    const int x = std::clamp(int(std::floor(p.x)), 0, img.width - 1);  // the pixel holding p
    const int y = std::clamp(int(std::floor(p.y)), 0, img.height - 1);
    const uint8_t* px = img.at(x, y);
    auto lin = [](uint8_t c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(px[0]) + 0.7152 * lin(px[1]) + 0.0722 * lin(px[2]);
}

double ratio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// One sample: the mark's core at `at` (the brightest pixel around it), its sides `side`
// window px away along `normal`; the stronger side counts, as where another mark touches
// one side the other still shows the mark.
struct Sample {
    glm::vec2 at, normal;
    float side;
};

double contrast(const kel::Image& img, const Sample& s) {
    // A thin mark's brightest pixel may sit half a pixel off its centre line.
    double core = 0.0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) core = std::max(core, luminance(img, s.at + glm::vec2(float(dx), float(dy))));
    const double a = luminance(img, s.at + s.normal * s.side), b = luminance(img, s.at - s.normal * s.side);
    return std::max(ratio(core, a), ratio(core, b));
}

struct Stats {
    std::vector<double> v;
    double share_at_least(double r) const {
        if (v.empty()) return 1.0;
        return double(std::count_if(v.begin(), v.end(), [r](double x) { return x >= r; })) / double(v.size());
    }
    double median() {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

} // namespace

TEST(SectorContrast, MarksReadAgainstTheNebulaOnEveryStage) {
    Screen s;
    kel::test::GlWindow gl(1280, 720);
    if (!gl.ok()) GTEST_SKIP() << "no OpenGL context could be created: " << gl.why;
    kel::test::ShotCamera cam(s.h);
    ASSERT_TRUE(cam.ok());
    cam.resize({1280, 720});
    const bool report = std::getenv("KEL_CONTRAST_REPORT") != nullptr;

    std::map<std::string, Stats> all;
    for (int level : {1, 2, 4, 10, 12, 16, 21, 26, 29, 31, 36, 39, 41, 46, 49}) {
        s.open(level);
        s.seconds(1.7);
        // Aim along the level's route (into the warm zone on the first stage's levels).
        const auto& route = s.g->run.def.route;
        const glm::dvec2 dv = route ? SectorRun::route_dv(*route) : glm::dvec2(60.0, 0.0);
        const glm::vec2 pull = glm::vec2(float(dv.x), float(dv.y)) / float(SectorRun::DV_MAX) * 240.0f;
        s.h.touch(kel::TouchPhase::PRESS, CENTRE);
        s.step();
        s.h.touch(kel::TouchPhase::DRAG, CENTRE - pull);
        s.step(2);
        ASSERT_TRUE(s.g->_aiming);
        const kel::Image img = cam.shoot();
        if (const char* dir = std::getenv("KEL_CONTRAST_SHOTS")) img.save_png(std::string(dir) + "/contrast-level" + std::to_string(level) + ".png");

        std::map<std::string, Stats> here;
        auto window = [&](glm::dvec2 w) { return s.g->_cam_pos + glm::vec2(float(w.x), float(w.y)) * s.g->_cam_scale; };
        const float scale = s.g->_cam_scale;
        auto ring = [&](const std::string& mark, glm::dvec2 c, double r, float width, int n, double from = 0.0, double step = 0.0) {
            for (int k = 0; k < n; ++k) {
                const double a = from + (step > 0.0 ? step * k : 2.0 * M_PI * k / n);
                const glm::dvec2 u(std::cos(a), std::sin(a));
                const glm::vec2 at = window(c + u * r);
                if (at.y < s.g->_top_band() || at.x < 0 || at.y < 0 || at.x > 1279 || at.y > 719) continue;
                here[mark].v.push_back(contrast(img, {at, glm::vec2(float(u.x), float(u.y)), width * scale * 0.5f + 1.5f}));
            }
        };
        const double t = s.g->_time;
        for (const auto& b : s.g->run.def.bodies) {
            if (b.kind == BodyKind::STAR) ring("warm zone", b.pos, b.zone, 2.5f, 24);
            else ring("danger ring", b.pos, b.kind == BodyKind::BLACK_HOLE ? b.radius : b.radius + SectorRun::PLANET_R, 2.0f, 24);
            if (b.kind == BodyKind::EMBER) {
                const double dash = 6.0 * M_PI / 180.0;
                ring("ember ring", b.pos, b.ring, 2.0f, 30, 0.4 * t + dash * 0.5, 2.0 * dash);
            }
        }
        if (s.g->_preview && s.g->_forecast_alpha >= 0.5) {
            const auto& pts = s.g->_preview->points;
            for (size_t i = 2; i + 1 < pts.size(); i += 2) {
                if (i % 15 == 0 || glm::length(pts[i] - s.g->run.pos) < 25.0) continue;
                const glm::vec2 at = window(pts[i]);
                if (at.y < s.g->_top_band() || at.x < 0 || at.x > 1279 || at.y > 719) continue;
                const glm::dvec2 d = glm::normalize(pts[i + 1] - pts[i - 1]);
                here["forecast path"].v.push_back(contrast(img, {at, glm::vec2(float(-d.y), float(d.x)), 3.3f * scale + 1.5f}));
            }
            if (s.g->_preview->end == kel::game::Outcome::GOAL && s.g->_star) {
                const SectorRun::Insertion cap(*s.g->_star, pts.back(), s.g->_preview->velocity, SectorGame::PLANET_DRAW_R);
                // The first half of the preview: past it the dots fade out by design.
                for (int i = 0; i < 12; ++i) {
                    // The dots run close together: their sides are across the chain.
                    // Those inside the goal's end rings are covered by them.
                    if (glm::length(cap.position_at(0.12 * (i + 1)) - pts.back()) < 30.0) continue;
                    const glm::vec2 at = window(cap.position_at(0.12 * (i + 1)));
                    const glm::vec2 along = window(cap.position_at(0.12 * (i + 2))) - window(cap.position_at(0.12 * i));
                    const glm::vec2 across = glm::normalize(glm::vec2(-along.y, along.x));
                    here["capture dots"].v.push_back(contrast(img, {at, across, 3.2f * scale + 1.5f}));
                }
            }
        }
        // The forecast fades over the first stage by design: its marks must read while it
        // is still strong; later levels are only reported.
        const bool strong = s.g->_forecast_alpha >= 0.75;
        for (auto& [mark, st] : here) {
            if (report)
                std::printf("level %2d  %-14s  median %5.2f  at least 3:1 %5.1f%%  (%zu samples)\n", level, mark.c_str(),
                            st.median(), 100.0 * st.share_at_least(3.0), st.v.size());
            const bool forecast = mark == "forecast path" || mark == "capture dots";
            if (!forecast || strong) all[mark].v.insert(all[mark].v.end(), st.v.begin(), st.v.end());
        }
        s.g->_cancel_aim();
        s.h.touch(kel::TouchPhase::RELEASE, CENTRE - pull);
        s.step();
    }
    for (auto& [mark, st] : all) {
        SCOPED_TRACE(mark);
        if (report) std::printf("all       %-14s  median %5.2f  at least 3:1 %5.1f%%\n", mark.c_str(), st.median(), 100.0 * st.share_at_least(3.0));
        // Crossings (a path over a ring, a ring over a planet) take the rest.
        EXPECT_GE(st.share_at_least(3.0), 0.8) << "median " << st.median();
    }
}
