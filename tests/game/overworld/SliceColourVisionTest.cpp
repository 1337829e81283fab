// The surface expedition's marks that must never be confused, as the program draws them
// (real GL through SDL's offscreen driver): a volatile core to gather, an Umbra trooper and a
// grapple anchor stand side by side against the sky, and the Astrolabe's corridor is drawn
// beside the burn's forecast. Each picture is put through a simulation of the deficiency its
// palette is for, and the marks' glowing pixels are compared in CIELAB. The default palette
// is measured the same way and only reported (KEL_CONTRAST_REPORT=1 prints every figure;
// KEL_WORLD_SHOTS=DIR keeps the pictures). Both at 1280 x 720 and at 800 x 600.
#include "engine/gfx/Image.h"
#include "engine/gfx/RenderDevice.h"
#include "engine/scene3d/Camera3D.h"
#include "engine/scene3d/SceneRenderer3D.h"
#include "game/app/Game.h"
#include "game/art/SectorArt.h"
#include "game/overworld/actors/CoreRunner.h"
#include "game/overworld/actors/GrappleAnchor.h"
#include "game/overworld/actors/UmbraTrooper.h"
#include "game/overworld/actors/VolatileCorePickup.h"
#include "game/overworld/planner/AstrolabeUI.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "support/ColourVision.h"
#include "support/game/WindowedGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kel::test {
namespace {

using namespace colour_vision;

struct Deficiency {
    const char* name;
    const Mat* sim;
};
const Deficiency PROTANOPIA{"protanopia", &PROTAN}, DEUTERANOPIA{"deuteranopia", &DEUTAN}, TRITANOPIA{"tritanopia", &TRITAN};

struct Case {
    const char* palette;
    std::vector<Deficiency> for_whom;
    bool judged;  ///< the default palette is only reported
};
const Case CASES[] = {
    {"red_green", {PROTANOPIA, DEUTERANOPIA}, true},
    {"blue_yellow", {TRITANOPIA}, true},
    {"off", {PROTANOPIA, DEUTERANOPIA, TRITANOPIA}, false},
};

constexpr double APART = 20.0;  // CIELAB: told apart at a glance

// The window sizes the game is laid out for: its usual one and its smallest.
constexpr glm::ivec2 WINDOW_SIZES[] = {{1280, 720}, {800, 600}};

std::string size_tag(glm::ivec2 size) { return std::to_string(size.x) + "x" + std::to_string(size.y); }

// The pixels a figure changes, the brightest third of them: the glow that carries its colour.
std::vector<const uint8_t*> glow_of(const Image& with, const Image& without, glm::ivec2 lo, glm::ivec2 hi) {
    std::vector<std::pair<int, const uint8_t*>> changed;
    lo = glm::max(lo, glm::ivec2(0));
    hi = glm::min(hi, glm::ivec2(with.width - 1, with.height - 1));
    for (int y = lo.y; y <= hi.y; ++y)
        for (int x = lo.x; x <= hi.x; ++x) {
            const uint8_t *a = with.at(x, y), *b = without.at(x, y);
            const int diff = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
            if (diff > 45) changed.push_back({a[0] + a[1] + a[2], a});
        }
    std::sort(changed.begin(), changed.end(), [](const auto& p, const auto& q) { return p.first > q.first; });
    changed.resize(changed.size() / 3);
    std::vector<const uint8_t*> out;
    for (const auto& c : changed) out.push_back(c.second);
    return out;
}

Lab typical(const std::vector<const uint8_t*>& pixels, const Mat& sim) {
    std::vector<Lab> seen_as;
    for (const uint8_t* p : pixels) seen_as.push_back(seen(p, sim));
    return median(seen_as);
}

struct Slice {
    WindowedGame game;
    const char* out = std::getenv("KEL_WORLD_SHOTS");
    explicit Slice(glm::ivec2 size) : game(size) {}
    SceneTree& tree() { return game.app().tree(); }
    bool enter() {
        if (!game.ok() || !game.open(game::OVERWORLD_SCREEN)) return false;
        game.step(3);
        SceneRenderer3D::of(tree())->renderer().set_quality(QualityTier::LOW);
        game.renderer()->device().set_shader_time(20.0);
        return true;
    }
    Image shoot(const std::string& name, int settle) {
        game.step(settle);
        game.finish();
        Image img = game.renderer()->device().read_pixels();
        if (out) {
            std::filesystem::create_directories(out);
            img.save_png(std::filesystem::path(out) / (name + ".png"));
        }
        return img;
    }
};

} // namespace

TEST(SliceColourVision, CoresTroopersAndAnchorsStayApartForEachDeficiency) {
    const bool report = std::getenv("KEL_CONTRAST_REPORT") != nullptr;
    for (const glm::ivec2 size : WINDOW_SIZES)
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.palette);
        const std::string tag = size_tag(size);
        SCOPED_TRACE(tag);
        Slice s(size);
        // Set once the game is up (it applies the save's) and before the slice is built:
        // the marks take their palette when they are made.
        game::SectorArt::set_colour_vision(c.palette);
        if (!s.enter()) GTEST_SKIP() << "no GL context here";
        // The runner well out of reach, so nothing is picked up or hooked.
        if (auto* r = s.tree().find<game::CoreRunner>("CoreRunner")) r->revive({60.0f, 0.05f, 40.0f});
        Node* screen = s.tree().current_screen();
        auto* core = screen->add(std::make_unique<game::VolatileCorePickup>("ProbeCore"));
        auto* trooper = screen->add(std::make_unique<game::UmbraTrooper>("ProbeTrooper"));
        trooper->defeated = true;  // stands where it is put
        auto* anchor = screen->add(std::make_unique<game::GrappleAnchor>("ProbeAnchor"));
        // Side by side, some 6 m off, high against the sky.
        const glm::vec3 eye_at{0.0f, 14.0f, 30.0f};
        const struct {
            Node3D* mark;
            glm::vec3 at;
            glm::vec3 lo, hi;  ///< its extent around `at`
        } marks[] = {
            {core, {-1.6f, 15.0f, 24.0f}, {-0.6f, -0.6f, -0.6f}, {0.6f, 0.6f, 0.6f}},
            {trooper, {0.0f, 14.2f, 24.0f}, {-0.6f, 0.0f, -0.6f}, {0.6f, 1.9f, 0.6f}},
            {anchor, {1.6f, 15.0f, 24.0f}, {-0.8f, -0.8f, -0.8f}, {0.8f, 0.8f, 0.8f}},
        };
        auto* eye = screen->make<Camera3D>("PaletteEye");
        eye->look_at_from_position(eye_at, {0.0f, 15.0f, 24.0f});
        eye->make_current();
        for (const auto& m : marks) m.mark->set_position(m.at);
        s.game.step(3);

        std::vector<std::vector<const uint8_t*>> glows;
        std::vector<Image> keep;  // the pixels point into these
        keep.reserve(2 * std::size(marks));
        for (const auto& m : marks) {
            for (const auto& other : marks) other.mark->set_visible(&other == &m);
            keep.push_back(s.shoot(std::string("palette-") + c.palette + "-" + m.mark->name() + "-" + tag, 4));
            m.mark->hide();
            keep.push_back(s.shoot(std::string("palette-") + c.palette + "-" + m.mark->name() + "-empty-" + tag, 1));
            glm::vec2 lo(1e9f), hi(-1e9f);
            for (float x : {m.lo.x, m.hi.x})
                for (float y : {m.lo.y, m.hi.y})
                    for (float z : {m.lo.z, m.hi.z}) {
                        const glm::vec2 p = eye->world_to_screen(m.at + glm::vec3(x, y, z));
                        lo = glm::min(lo, p);
                        hi = glm::max(hi, p);
                    }
            glows.push_back(glow_of(keep[keep.size() - 2], keep.back(), glm::ivec2(lo) - 2, glm::ivec2(hi) + 2));
            EXPECT_GT(glows.back().size(), 8u) << m.mark->name() << " is in view";
        }
        if (glows[0].empty() || glows[1].empty() || glows[2].empty()) continue;
        const char* names[] = {"core", "trooper", "anchor"};
        for (const Deficiency& d : c.for_whom) {
            const Lab seen_as[] = {typical(glows[0], *d.sim), typical(glows[1], *d.sim), typical(glows[2], *d.sim)};
            for (int i = 0; i < 3; ++i)
                for (int j = i + 1; j < 3; ++j) {
                    const double de = distance(seen_as[i], seen_as[j]);
                    if (report)
                        std::printf("[palette] %s %-11s %-12s %s-%s dE %5.1f\n", tag.c_str(), c.palette, d.name, names[i],
                                    names[j], de);
                    if (c.judged) {
                        EXPECT_GE(de, APART) << names[i] << " and " << names[j] << " for " << d.name;
                    }
                }
        }
    }
    game::SectorArt::set_colour_vision("off");
}

// The Astrolabe's corridor against the burn's forecast beside it (the cyan line the player
// steers into it): apart for each palette's players.
TEST(SliceColourVision, TheAstrolabeCorridorStandsApartFromTheBurnPath) {
    const bool report = std::getenv("KEL_CONTRAST_REPORT") != nullptr;
    for (const glm::ivec2 size : WINDOW_SIZES)
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.palette);
        const std::string tag = size_tag(size);
        SCOPED_TRACE(tag);
        Slice s(size);
        game::SectorArt::set_colour_vision(c.palette);
        if (!s.enter()) GTEST_SKIP() << "no GL context here";
        auto* planner = s.tree().find<game::AstrolabeUI>("AstrolabeUI");
        ASSERT_NE(planner, nullptr);
        ASSERT_TRUE(planner->dest_world.has_value());
        game::Services::get()->bus().set_thruster_fuel(100.0f);
        planner->open_map();
        // Aim a little off the way to New Hearth, so the forecast leaves the corridor's fan.
        const glm::dvec2 to = glm::normalize(*planner->dest_world - planner->planet_pos);
        planner->preview_dir = glm::dvec2(to.x * 0.8 - to.y * 0.6, to.x * 0.6 + to.y * 0.8);
        planner->preview_power = 1.0;
        const Image img = s.shoot(std::string("palette-") + c.palette + "-astrolabe-" + tag, 3);
        ASSERT_GT(planner->corridor_half_angle(), 0.05);

        // The fan's rim: an arc just past the burn arrow's tip, at the rim's own radius.
        auto brightest = [&](glm::vec2 p) {
            const uint8_t* best = img.at(std::clamp(int(p.x), 0, img.width - 1), std::clamp(int(p.y), 0, img.height - 1));
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const uint8_t* px = img.at(std::clamp(int(p.x) + dx, 0, img.width - 1), std::clamp(int(p.y) + dy, 0, img.height - 1));
                    if (px[0] + px[1] + px[2] > best[0] + best[1] + best[2]) best = px;
                }
            return best;
        };
        const glm::vec2 origin = planner->map_to_screen(planner->planet_pos);
        const float base = float(std::atan2(to.y, to.x));
        const float half = float(std::min(planner->corridor_half_angle(), 3.0));
        const float reach = (30.0f + 46.0f + 18.0f);
        std::vector<const uint8_t*> rim, path;
        for (int k = 1; k < 24; ++k) {
            const float a = base - half + 2.0f * half * float(k) / 24.0f;
            rim.push_back(brightest(origin + glm::vec2(std::cos(a), std::sin(a)) * reach));
        }
        const auto& burn = planner->burn_path();
        for (size_t i = 0; i < burn.size(); i += 10) {
            const glm::vec2 p = planner->map_to_screen(burn[i]);
            if (glm::length(p - origin) < reach + 30.0f || !planner->plot_rect().has_point(p)) continue;
            path.push_back(brightest(p));
        }
        ASSERT_GT(path.size(), 10u);
        for (const Deficiency& d : c.for_whom) {
            const double de = distance(typical(rim, *d.sim), typical(path, *d.sim));
            if (report)
                std::printf("[palette] %s %-11s %-12s corridor-burn path dE %5.1f\n", tag.c_str(), c.palette, d.name, de);
            if (c.judged) {
                EXPECT_GE(de, APART) << d.name;
            }
        }
        planner->close();
    }
    game::SectorArt::set_colour_vision("off");
}

} // namespace kel::test
