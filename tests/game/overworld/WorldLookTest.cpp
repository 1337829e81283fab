// The world's reactions and the slice's last act as the program draws them (real GL through
// SDL's offscreen driver): the dying sun at solar distance 0, 0.5 and 1, Umbra troopers
// beaming at the thruster and a pulse bursting them, the star map of the burn, the rail,
// the plates and the frozen sea, the Heliovore's reveal, the escape card at two window
// sizes, the finale's stages and the touch controls on a phone-sized and a small window. The freeze
// must look darker and colder than the thaw. On request (KEL_WORLD_SHOTS=DIR) every picture
// is kept.
#include "engine/gfx/Image.h"
#include "engine/gfx/RenderDevice.h"
#include "engine/scene3d/Camera3D.h"
#include "engine/scene3d/SceneRenderer3D.h"
#include "game/app/Game.h"
#include "game/overworld/actors/ContinentalThruster.h"
#include "game/overworld/actors/CoreRunner.h"
#include "game/overworld/actors/GrappleAnchor.h"
#include "game/overworld/actors/UmbraEncounter.h"
#include "game/overworld/actors/UmbraTrooper.h"
#include "game/overworld/actors/VolatileCorePickup.h"
#include "game/overworld/world/TerrainGenerator.h"
#include "game/overworld/finale/ChoiceSystem.h"
#include "game/overworld/finale/FinaleSequence.h"
#include "game/overworld/finale/HeliovoreEncounter.h"
#include "game/overworld/interface/TutorialSequence.h"
#include "game/overworld/loop/CoreLoopManager.h"
#include "game/overworld/planner/AstrolabeController.h"
#include "engine/input/Input.h"
#include "game/services/InputMode.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "support/game/WindowedGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace kel::test {
namespace {

struct View {
    glm::vec3 at;  ///< where the runner stands
    float yaw;     ///< radians, 0 looks down -Z
    float pitch;   ///< radians, up positive
};

constexpr View PAD{{0.0f, 0.05f, 3.0f}, 0.0f, -0.02f};
constexpr View EAST_SEA{{22.0f, 0.05f, -6.0f}, -1.2f, -0.12f};
constexpr View UMBRA_DROP{{0.0f, 0.05f, -30.0f}, 0.0f, 0.34f};
constexpr View UMBRA_SIDE{{-2.0f, 0.05f, -58.0f}, -0.92f, 0.08f};
constexpr View RAIL{{-23.0f, 1.4f, -30.5f}, -0.12f, -0.3f};  // on the fault rail's start, along it
constexpr View HELIOVORE{{4.0f, 0.05f, -40.0f}, 0.61f, 0.3f};

double mean_luminance(const Image& img) {
    double sum = 0.0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.at(x, y);
            sum += 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
        }
    return sum / (double(img.width) * double(img.height));
}

// Blue over red, averaged: the freeze leans blue.
double coldness(const Image& img) {
    double sum = 0.0;
    for (int y = 0; y < img.height; y += 2)
        for (int x = 0; x < img.width; x += 2) sum += double(img.at(x, y)[2]) - double(img.at(x, y)[0]);
    return sum / (double(img.width / 2) * double(img.height / 2));
}

// Most of the tour renders hundreds of frames on the software rasteriser: on request only.
bool tour_requested() { return std::getenv("KEL_WORLD_SHOTS") != nullptr; }

struct Slice {
    WindowedGame game;
    const char* out = std::getenv("KEL_WORLD_SHOTS");
    explicit Slice(glm::ivec2 size) : game(size) {}

    SceneTree& tree() { return game.app().tree(); }
    game::PlanetaryStateBus& bus() { return game::Services::get()->bus(); }
    bool enter() {
        if (!game.ok() || !game.open(game::OVERWORLD_SCREEN)) return false;
        game.step(3);
        SceneRenderer3D::of(tree())->renderer().set_quality(QualityTier::LOW);
        return true;
    }
    game::CoreRunner* runner() { return tree().find<game::CoreRunner>("CoreRunner"); }
    void stand(const View& v) {
        if (auto* r = runner()) {
            r->revive(v.at);
            r->set_view_angles(v.yaw, v.pitch);
        }
    }
    Image shoot(const char* name, int settle = 20) {
        game.step(settle);
        game.finish();
        Image img = game.renderer()->device().read_pixels();
        if (out) {
            std::filesystem::create_directories(out);
            img.save_png(std::filesystem::path(out) / (std::string(name) + ".png"));
        }
        return img;
    }
};

TEST(WorldLook, TheWorldDiesAndFreezesAsTheSunFades) {
    Slice s({1280, 720});
    if (!s.enter()) GTEST_SKIP() << "no GL context here";
    double light[3], cold[3];
    const float solar[3] = {0.0f, 0.5f, 1.0f};
    const bool tour = tour_requested();
    for (int i = 0; i < 3; ++i) {
        if (!tour && i == 1) continue;
        s.bus().set_solar_distance(solar[i]);
        s.stand(PAD);
        const Image pad = s.shoot(i == 0 ? "solar-0.0-pad" : i == 1 ? "solar-0.5-pad" : "solar-1.0-pad", tour ? 40 : 12);
        light[i] = mean_luminance(pad);
        cold[i] = coldness(pad);
        if (!tour) continue;
        s.stand(EAST_SEA);
        s.shoot(i == 0 ? "solar-0.0-sea" : i == 1 ? "solar-0.5-sea" : "solar-1.0-sea", 30);
    }
    EXPECT_GT(light[0], light[2]) << "the dying sun leaves a darker world";
    EXPECT_GT(cold[2], cold[0] + 10.0) << "and a bluer one";
    if (!tour) return;
    // Grinding the fault rail in the freeze: the sparks at the runner's feet.
    s.stand(RAIL);
    s.game.step(12);
    EXPECT_TRUE(s.runner()->is_grinding());
    s.shoot("rail-grind", 4);
    // And from beside the rail, a watcher's camera on the runner as it grinds past.
    auto* watcher = s.tree().current_screen()->make<Camera3D>("RailWatcher");
    const glm::vec3 at = s.runner()->global_position();
    watcher->set_position(at + glm::vec3(3.5f, 1.2f, -1.5f));
    watcher->look_at(at + glm::vec3(0.0f, 0.3f, 0.0f));
    watcher->make_current();
    s.shoot("rail-sparks", 2);
    watcher->queue_free();
}

double linear_luminance(const uint8_t* p) {
    auto lin = [](uint8_t v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(p[0]) + 0.7152 * lin(p[1]) + 0.0722 * lin(p[2]);
}

// How a figure stands out: the contrast ratio (lighter + 0.05) / (darker + 0.05) between the
// luminance of a part of the figure and that of the same pixels without it. A figure of a dark
// body and glowing trim reads by its body against snow and by its trim against a night sky, so
// the darkest and the brightest third of its pixels are each measured and the better counts.
// The figure's pixels are those that change when it is hidden, inside its box on screen.
struct FigureContrast {
    double ratio = 0.0;
    double dark = 0.0, bright = 0.0;  ///< the two thirds' own ratios
    size_t pixels = 0;
};
FigureContrast figure_contrast(const Image& with, const Image& without, glm::ivec2 lo, glm::ivec2 hi) {
    std::vector<std::pair<double, double>> px;  // (figure, background) luminance
    for (int y = std::max(lo.y, 0); y < std::min(hi.y, with.height); ++y)
        for (int x = std::max(lo.x, 0); x < std::min(hi.x, with.width); ++x) {
            const uint8_t* a = with.at(x, y);
            const uint8_t* b = without.at(x, y);
            if (std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])}) < 24) continue;
            px.emplace_back(linear_luminance(a), linear_luminance(b));
        }
    if (px.size() < 3) return {};
    std::sort(px.begin(), px.end());
    auto ratio = [&](size_t from, size_t to) {
        double fig = 0.0, back = 0.0;
        for (size_t i = from; i < to; ++i) {
            fig += px[i].first;
            back += px[i].second;
        }
        fig /= double(to - from);
        back /= double(to - from);
        return (std::max(fig, back) + 0.05) / (std::min(fig, back) + 0.05);
    };
    FigureContrast fc;
    fc.pixels = px.size();
    fc.dark = ratio(0, px.size() / 3);
    fc.bright = ratio(px.size() - px.size() / 3, px.size());
    fc.ratio = std::max(fc.dark, fc.bright);
    return fc;
}

// A figure at the freeze's darkest against snow (the frozen sea), the sky and the ground down
// the course: each at least 3:1. The figure's box on screen: `half` metres either side of
// where it is put and below it, `height` up. KEL_WORLD_SHOTS keeps the pictures.
struct Backdrop {
    const char* name;
    glm::vec3 at;   ///< the figure
    glm::vec3 eye;  ///< the watching camera
};
void expect_stands_out(Slice& s, Node3D& figure, const char* what, float half, float height, const std::vector<Backdrop>& cases) {
    auto* eye = s.tree().current_screen()->make<Camera3D>("ContrastEye");
    for (const Backdrop& c : cases) {
        SCOPED_TRACE(std::string(what) + " against " + c.name);
        figure.set_position(c.at);
        figure.show();
        eye->look_at_from_position(c.eye, c.at + glm::vec3(0.0f, height * 0.5f, 0.0f));
        eye->make_current();
        const std::string shot = std::string(what) + "-contrast-" + c.name;
        const Image with = s.shoot(shot.c_str(), 3);
        figure.hide();
        const Image without = s.shoot((shot + "-empty").c_str(), 1);
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (float dy : {-half, height})
            for (float dx : {-half, half})
                for (float dz : {-half, half}) {
                    const glm::vec2 p = eye->world_to_screen(c.at + glm::vec3(dx, dy, dz));
                    lo = glm::min(lo, p);
                    hi = glm::max(hi, p);
                }
        const FigureContrast fc = figure_contrast(with, without, glm::ivec2(lo) - 2, glm::ivec2(hi) + 2);
        EXPECT_GT(fc.pixels, 20u) << "in view";
        EXPECT_GE(fc.ratio, 3.0) << "over " << fc.pixels << " pixels";
        std::printf("[contrast] %s against %s: %.2f:1 (dark third %.2f, bright third %.2f) over %zu pixels\n", what, c.name,
                    fc.ratio, fc.dark, fc.bright, fc.pixels);
    }
    eye->queue_free();
}

// The freeze at its darkest, seen from the pad.
bool enter_darkest_freeze(Slice& s) {
    if (!s.enter()) return false;
    s.game.renderer()->device().set_shader_time(30.0);
    s.bus().set_current_phase(game::Phase::FREEZE);
    s.bus().set_solar_distance(1.0f);
    s.stand(PAD);
    s.game.step(20);
    return true;
}

// An Umbra trooper: against the sky falling from its drop (9 m up: the figure's box is where
// its feet are put, and it must stay in view of a camera 10 m off).
TEST(WorldLook, UmbraTroopersStandOutAgainstSnowSkyAndGroundInTheFreeze) {
    Slice s({1280, 720});
    if (!enter_darkest_freeze(s)) GTEST_SKIP() << "no GL context here";
    auto* terrain = s.tree().find<game::TerrainGenerator>("TerrainGenerator");
    ASSERT_NE(terrain, nullptr);
    const float ground = float(terrain->get_height_at(-4.0f, -52.0f));
    auto* trooper = s.tree().current_screen()->add(std::make_unique<game::UmbraTrooper>("ContrastProbe"));
    trooper->defeated = true;  // stands still where it is put
    expect_stands_out(s, *trooper, "trooper", 0.6f, 1.9f,
                      {{"snow", {48.0f, -0.35f, 2.0f}, {36.0f, 2.5f, 5.0f}},
                       {"sky", {0.0f, 9.0f, -36.0f}, {0.0f, 1.7f, -26.0f}},
                       {"ground", {-4.0f, ground, -52.0f}, {0.0f, 2.0f, -30.0f}}});
    trooper->queue_free();
}

// The volatile cores and the grapple anchors keep their colours in the freeze's dark too.
TEST(WorldLook, CoresAndAnchorsStandOutAgainstSnowSkyAndGroundInTheFreeze) {
    Slice s({1280, 720});
    if (!enter_darkest_freeze(s)) GTEST_SKIP() << "no GL context here";
    auto* terrain = s.tree().find<game::TerrainGenerator>("TerrainGenerator");
    ASSERT_NE(terrain, nullptr);
    const float ground = float(terrain->get_height_at(-4.0f, -52.0f));
    const std::vector<Backdrop> cases = {{"snow", {48.0f, 0.2f, 2.0f}, {40.0f, 2.0f, 4.0f}},
                                         {"sky", {0.0f, 7.0f, -36.0f}, {0.0f, 1.7f, -28.0f}},
                                         {"ground", {-4.0f, ground + 0.4f, -52.0f}, {0.0f, 2.0f, -40.0f}}};
    auto* core = s.tree().current_screen()->add(std::make_unique<game::VolatileCorePickup>("ContrastCore"));
    expect_stands_out(s, *core, "core", 0.5f, 0.8f, cases);
    core->queue_free();
    auto* anchor = s.tree().current_screen()->add(std::make_unique<game::GrappleAnchor>("ContrastAnchor"));
    expect_stands_out(s, *anchor, "anchor", 0.6f, 0.6f, cases);
    anchor->queue_free();
}

TEST(WorldLook, TroopersBeamAtTheThrusterAndAPulseBurstsThem) {
    if (!tour_requested()) GTEST_SKIP() << "set KEL_WORLD_SHOTS=DIR to keep the world's pictures";
    Slice s({1280, 720});
    if (!s.enter()) GTEST_SKIP() << "no GL context here";
    // The opening's lines and steps played out, then the freeze as the core loop runs it:
    // its state and phase, the lit pilot, the drop.
    s.game.step(420);
    if (auto* tutorial = s.tree().find<game::TutorialSequence>("TutorialSequence")) tutorial->done = true;
    auto* loop = s.tree().find<game::CoreLoopManager>("CoreLoopManager");
    ASSERT_NE(loop, nullptr);
    loop->state = game::CoreLoopManager::S::FREEZE;
    s.bus().set_current_phase(game::Phase::FREEZE);
    s.bus().set_solar_distance(1.0f);
    s.bus().set_objective("SURVIVE THE FREEZE \u2014 STAY NEAR THE LIT THRUSTER");
    if (auto* pilot = dynamic_cast<game::ChargeThrusterRole*>(s.tree().get_first_node_in_group("charge_thruster")))
        pilot->ignite_pilot();
    auto* enc = s.tree().find<game::UmbraEncounter>("UmbraEncounter");
    ASSERT_NE(enc, nullptr);
    // Well back from the thruster, looking up at the drop.
    s.stand(UMBRA_DROP);
    enc->begin_encounter(3);
    s.game.step(30);
    s.stand(UMBRA_DROP);
    s.shoot("umbra-drop", 10);
    s.game.step(300);
    // Beside the first trooper, the snow behind it, its beam reaching into the thruster.
    s.stand(UMBRA_SIDE);
    s.shoot("umbra-beaming", 10);
    ASSERT_EQ(enc->standing(), 3);
    // The pulse from there reaches the two nearer troopers (9 and 5 m), not the third (14 m).
    s.runner()->pulse_timer = 0.0f;
    ASSERT_TRUE(s.runner()->thermal_pulse());
    EXPECT_EQ(enc->standing(), 1);
    s.shoot("umbra-pulse", 6);
}

// The burn from below on both tiers: the flame's hot heart shows as warm pixels in the sky
// above the thruster (the tube alone is ice blue), bloom or none.
TEST(WorldLook, TheBurnFlameReadsAsFireOnBothTiers) {
    if (!tour_requested()) GTEST_SKIP() << "set KEL_WORLD_SHOTS=DIR to keep the world's pictures";
    for (QualityTier tier : {QualityTier::LOW, QualityTier::HIGH}) {
        SCOPED_TRACE(quality_tier_name(tier));
        Slice s({1280, 720});
        if (!s.enter()) GTEST_SKIP() << "no GL context here";
        SceneRenderer3D::of(s.tree())->renderer().set_quality(tier);
        auto* thruster = s.tree().find<game::ContinentalThruster>("MainThruster");
        ASSERT_NE(thruster, nullptr);
        s.stand({{0.0f, 0.05f, -36.0f}, 0.0f, 0.3f});
        auto hot = [](const Image& img) {
            int n = 0;
            for (int y = 0; y < img.height * 45 / 100; ++y)
                for (int x = 0; x < img.width; ++x) n += img.at(x, y)[0] > 190 && img.at(x, y)[0] > img.at(x, y)[2] + 40;
            return n;
        };
        const int unlit = hot(s.shoot(tier == QualityTier::LOW ? "burn-unlit-low" : "burn-unlit-high"));
        thruster->fire(1.0f);
        const int lit = hot(s.shoot(tier == QualityTier::LOW ? "burn-low" : "burn-high", 30));
        EXPECT_GT(lit - unlit, 400) << "lit " << lit << ", unlit " << unlit;
    }
}

TEST(WorldLook, TheStarMapOfTheBurn) {
    if (!tour_requested()) GTEST_SKIP() << "set KEL_WORLD_SHOTS=DIR to keep the world's pictures";
    Slice s({1280, 720});
    if (!s.enter()) GTEST_SKIP() << "no GL context here";
    s.bus().set_current_phase(game::Phase::BURN);
    s.stand(PAD);
    s.shoot("star-map", 120);
}

TEST(WorldLook, TheHeliovoreTheEscapeCardAndTheFinale) {
    if (!tour_requested()) GTEST_SKIP() << "set KEL_WORLD_SHOTS=DIR to keep the world's pictures";
    for (glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(800, 600)}) {
        Slice s(size);
        if (!s.enter()) GTEST_SKIP() << "no GL context here";
        const std::string tag = std::to_string(size.x) + "x" + std::to_string(size.y);
        // As after the freeze: the slice complete (else the thaw's drain freezes the runner
        // to death under the finale).
        if (auto* loop = s.tree().find<game::CoreLoopManager>("CoreLoopManager")) loop->state = game::CoreLoopManager::S::COMPLETE;
        s.bus().set_current_phase(game::Phase::SLICE_COMPLETE);
        s.bus().set_solar_distance(1.0f);
        auto* heliovore = s.tree().find<game::HeliovoreEncounter>("HeliovoreEncounter");
        ASSERT_NE(heliovore, nullptr);
        s.stand(HELIOVORE);
        heliovore->arm();
        s.shoot(("heliovore-rising-" + tag).c_str(), 90);
        s.stand(HELIOVORE);
        s.shoot(("heliovore-revealed-" + tag).c_str(), 80);
        auto* card = s.tree().find<game::ChoiceSystem>("ChoiceSystem");
        ASSERT_NE(card, nullptr);
        // The card waits for the radio line in progress.
        for (int i = 0; i < 60 * 10 && !card->is_showing(); ++i) s.game.step(1);
        ASSERT_TRUE(card->is_showing());
        s.shoot(("choice-card-" + tag).c_str(), 5);
        if (size.x != 1280) continue;
        card->choose("A");
        s.shoot("choice-consequence", 20);
        s.game.step(200);
        auto* finale = s.tree().find<game::FinaleSequence>("FinaleSequence");
        ASSERT_NE(finale, nullptr);
        ASSERT_TRUE(finale->active);
        s.stand(PAD);
        s.shoot("finale-1-dive", 100);
        using FStage = game::FinaleSequence::Stage;
        // Each stage waited for within a bound, so a stage that never ends fails the tour
        // instead of hanging it.
        const auto run_while = [&](FStage st, double dt) {
            for (int i = 0; i < 3000 && finale->stage == st; ++i) s.game.step(1, dt);
            EXPECT_NE(finale->stage, st) << "stuck in stage " << int(st);
        };
        run_while(FStage::CHRONO_CORE_DIVE, 1.0 / 60.0);
        s.shoot("finale-2-ignite", 10);
        run_while(FStage::SUPERNOVA_IGNITE, 1.0 / 60.0);
        s.shoot("finale-3-surf", 60);
        // Fast through the long stages, at the most ticks a frame runs. After a whole surf
        // the brake lasts one tick (the air-brake's brake is TheEscapePlayed's): past it, not at it.
        const double fast = SceneTree::MAX_TICKS_PER_FRAME * SceneTree::PHYSICS_DT;
        run_while(FStage::DUAL_SURF, fast);
        run_while(FStage::CONTINENTAL_BRAKE, fast);
        ASSERT_EQ(finale->stage, FStage::PARALLEL_PARK);
        for (int i = 0; i < 60; ++i) s.game.step(1, fast);
        s.shoot("finale-5-park", 3);
        run_while(FStage::PARALLEL_PARK, fast);
        ASSERT_EQ(finale->stage, FStage::VICTORY);
        s.stand(PAD);
        s.shoot("finale-6-victory", 90);
    }
}

// The escape played, each stage shot while its action is done: the core hooked in its
// chamber, venting at the thruster, weaving the map's debris, grinding the rail for the
// clutch, holding the corridor, and the ending card with the rank.
TEST(WorldLook, TheEscapePlayed) {
    if (!tour_requested()) GTEST_SKIP() << "set KEL_WORLD_SHOTS=DIR to keep the world's pictures";
    using FStage = game::FinaleSequence::Stage;
    using Course = game::EscapeMapRole::Course;
    Input& in = Input::get();
    for (glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(800, 600)}) {
        Slice s(size);
        if (!s.enter()) GTEST_SKIP() << "no GL context here";
        const std::string tag = "-" + std::to_string(size.x) + "x" + std::to_string(size.y);
        auto* finale = s.tree().find<game::FinaleSequence>("FinaleSequence");
        auto* map = s.tree().find<game::AstrolabeController>("AstrolabeController");
        ASSERT_TRUE(finale && map);
        game::Services::get()->input_mode().set_mode(game::Mode::OVERWORLD);
        // As after the freeze: the slice complete, the Heliovore escaped from, the surf chosen.
        if (auto* loop = s.tree().find<game::CoreLoopManager>("CoreLoopManager")) loop->state = game::CoreLoopManager::S::COMPLETE;
        s.bus().set_current_phase(game::Phase::SLICE_COMPLETE);
        s.bus().set_solar_distance(1.0f);
        s.bus().astrolabe_hazard_transformed.emit();
        s.bus().supernova_sequence_started.emit();
        game::CoreRunner* r = s.runner();
        for (int i = 0; i < 40 && r->aim() != "VALID"; ++i) s.game.step(1);
        EXPECT_EQ(r->aim(), "VALID") << "the chamber's core under the crosshair";
        s.shoot(("escape-1-dive-aim" + tag).c_str(), 1);
        r->fire_requested = true;
        s.game.step(2);
        EXPECT_TRUE(finale->measures.dive_latched);
        s.shoot(("escape-1-dive-hooked" + tag).c_str(), 4);
        while (finale->stage != FStage::DUAL_SURF) s.game.step(1);
        s.stand({{3.0f, 0.05f, -54.0f}, 0.2f, 0.32f});
        in.action_press("thruster_fire");
        s.game.step(30);
        EXPECT_TRUE(finale->venting());
        s.shoot(("escape-2-vent" + tag).c_str(), 30);
        in.action_release("thruster_fire");
        while (map->escape_course() != Course::DEBRIS) s.game.step(1, 0.1);
        // Steer off the first rock on the line as it nears.
        auto first_ahead = [&] { return map->rocks().front().at.x - s.bus().planet_position.x; };
        while (first_ahead() > 230.0f) s.game.step(1);
        in.action_press("thruster_fire");
        in.action_press("move_forward");
        s.game.step(16);
        s.shoot(("escape-3-weave" + tag).c_str(), 1);
        in.action_release("move_forward");
        in.action_release("thruster_fire");
        while (finale->stage == FStage::DUAL_SURF) s.game.step(1, 0.1);
        // The air-brake's long brake, to be ground out on the rail.
        finale->shockwave_progress = 0.0;
        s.bus().continental_brake_engaged.emit();
        s.stand(RAIL);
        s.game.step(50);
        s.shoot(("escape-4-grind" + tag).c_str(), 10);
        while (finale->stage == FStage::CONTINENTAL_BRAKE) s.game.step(1, 0.1);
        s.stand(PAD);
        in.action_press("thruster_fire");
        in.action_press("move_forward");
        for (int i = 0; i < 200 && !map->in_corridor(); ++i) s.game.step(1);
        in.action_release("move_forward");
        in.action_release("thruster_fire");
        s.shoot(("escape-5-park" + tag).c_str(), 2);
        while (finale->stage != FStage::VICTORY) s.game.step(1, 0.1);
        s.shoot(("escape-6-victory" + tag).c_str(), 60);
        in.release_all();
    }
}

// The choices' other events as the world shows them: a raised mountain range, and the cryo
// boost's line on the HUD.
TEST(WorldLook, TheChoicesEventsShow) {
    if (!tour_requested()) GTEST_SKIP() << "set KEL_WORLD_SHOTS=DIR to keep the world's pictures";
    Slice s({1280, 720});
    if (!s.enter()) GTEST_SKIP() << "no GL context here";
    s.stand({{0.0f, 0.05f, -31.0f}, 0.0f, 0.12f});
    s.bus().raise_mountain_range.emit(glm::vec2(0.0f, -50.0f));
    s.shoot("mountain-rising", 60);
    s.bus().cryo_boost_unlocked.emit();
    s.shoot("mountain-risen-cryo-boost", 150);
}

TEST(WorldLook, TouchControlsOnAPhoneAndASmallWindow) {
    if (!tour_requested()) GTEST_SKIP() << "set KEL_WORLD_SHOTS=DIR to keep the world's pictures";
    for (glm::ivec2 size : {glm::ivec2(2340, 1080), glm::ivec2(800, 600)}) {
        Slice s(size);
        if (!s.enter()) GTEST_SKIP() << "no GL context here";
        s.stand(PAD);
        // A thumb on the left half, dragged up and right: the joystick floats to it.
        const glm::vec2 thumb(float(size.x) * 0.13f, float(size.y) * 0.74f);
        s.game.touch(TouchPhase::PRESS, thumb);
        s.game.step(2);
        s.game.touch(TouchPhase::DRAG, thumb + glm::vec2(30.0f, -30.0f));
        s.shoot(("touch-" + std::to_string(size.x) + "x" + std::to_string(size.y)).c_str(), 3);
        s.game.touch(TouchPhase::RELEASE, thumb + glm::vec2(30.0f, -30.0f));
        s.game.step(2);
    }
}

} // namespace
} // namespace kel::test
