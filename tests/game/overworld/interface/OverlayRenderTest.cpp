// Renders the overworld's 2D overlays with real GL over a stand-in for the
// 3D view (a dusk sky over dark ground): the HUD in each phase with the
// compass, the subtitles, the open Astrolabe with both forecasts and its
// corridor, and the death card, at 1280 x 720 and 800 x 600. Checks that each
// picture holds a scene; set KEL_OVERWORLD_SHOTS=DIR to keep the PNGs.
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Rects.h"
#include "game/overworld/interface/DeathOverlay.h"
#include "game/overworld/interface/KelvarineHUD.h"
#include "game/overworld/interface/SubtitleDisplay.h"
#include "game/overworld/loop/CoreLoopManager.h"
#include "game/overworld/planner/AstrolabeUI.h"
#include "game/services/SubtitleOptions.h"
#include "engine/ui/Label.h"
#include "support/game/ShotCamera.h"
#include "support/GlWindow.h"
#include "tests/game/overworld/SliceFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kel::test {
namespace {

using namespace game;

std::unique_ptr<Node> stand_in_world() {
    auto root = std::make_unique<Node>("SliceRoot");
    auto* sky = root->make<ColorRect>("Sky", Color(0.16f, 0.2f, 0.32f));
    sky->set_preset(Preset::FULL_RECT);
    sky->set_mouse_filter(MouseFilter::IGNORE);
    auto* glow = root->make<ColorRect>("Dusk", Color(0.55f, 0.36f, 0.3f));
    glow->set_anchors(0.0f, 0.45f, 1.0f, 0.62f);
    glow->set_mouse_filter(MouseFilter::IGNORE);
    auto* ground = root->make<ColorRect>("Ground", Color(0.09f, 0.1f, 0.12f));
    ground->set_anchors(0.0f, 0.62f, 1.0f, 1.0f);
    ground->set_mouse_filter(MouseFilter::IGNORE);
    return root;
}

// The luminance spread of a picture (0 = one flat colour).
double spread(const Image& img) {
    double sum = 0.0, sum2 = 0.0;
    const size_t n = size_t(img.width) * size_t(img.height);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &img.pixels[i * 4];
        const double l = 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
        sum += l;
        sum2 += l * l;
    }
    const double mean = sum / double(std::max<size_t>(1, n));
    return std::sqrt(std::max(0.0, sum2 / double(std::max<size_t>(1, n)) - mean * mean));
}

void tour(glm::ivec2 size) {
    SliceFixture f;
    GlWindow gl(ShotCamera::MAX_W, ShotCamera::MAX_H);  // after the harness, before the camera
    if (!gl.ok()) GTEST_SKIP() << "no GL context here: " << gl.why;
    ShotCamera cam(f.h, "KEL_OVERWORLD_SHOTS");
    if (!cam.ok()) GTEST_SKIP() << "no GL device here";
    cam.resize(size);
    f.h.tree().screens().add("test/OverlayPreview", stand_in_world);
    ASSERT_TRUE(f.h.start("test/OverlayPreview"));
    Node& screen = *f.h.tree().current_screen();
    Services& s = *Services::get();
    const std::string tag = std::to_string(size.x) + "x" + std::to_string(size.y);
    auto shot = [&](const std::string& name) {
        const Image img = cam.shoot();
        cam.save(img, name + "_" + tag);
        return spread(img);
    };
    auto* runner = screen.make<FakeRunner>();
    runner->set_position({-3.0f, 1.6f, -34.0f});
    screen.make<FakeCore>("Core_1", glm::vec3(0.0f, 1.0f, -47.0f));
    screen.make<FakeThruster>();
    auto p = std::make_unique<AstrolabeUI>();
    p->sim = slice_map();
    p->set_start_orbit({0.0, 0.0}, {34.0, 8.0});
    p->dest_world = glm::dvec2(2400.0, -600.0);
    auto* planner = screen.add(std::move(p));
    s.bus().register_ref("astrolabe", planner);
    screen.add(KelvarineHUD::instantiate());
    screen.add(SubtitleDisplay::instantiate());
    auto* death = screen.make<DeathOverlay>();
    auto* loop = screen.make<CoreLoopManager>();
    s.input_mode().set_mode(Mode::OVERWORLD);
    f.h.step(2);

    // The thaw: objective, prompt, a core ahead in the reticle, a radio line.
    s.bus().set_cores_carried(1);
    s.bus().set_prompt("Cores glow gold. You need 3 to charge the thruster.");
    s.bus().radio_line.emit(0, "Runner, Aris here. The sun is failing. Harvest every volatile core you find.");
    s.bus().aim_state.emit("VALID");
    f.h.step(20);
    EXPECT_GT(shot("hud_thaw"), 4.0);

    // The burn: no compass, the prompt names the key; the heat in its low band.
    s.bus().set_current_phase(Phase::BURN);
    s.bus().set_thermal_momentum(42.0f);
    s.bus().set_thruster_fuel(100.0f);
    s.bus().set_objective("OPEN THE ASTROLABE (T) \u2014 SET COURSE FOR NEW HEARTH");
    s.bus().set_prompt("PRESS T");
    f.h.step(12);
    EXPECT_GT(shot("hud_burn"), 4.0);
    // With a PlayStation pad in hand the same texts name its triangle.
    InputEvent plug;
    plug.type = InputType::PAD_CONNECTION;
    plug.pad_kind = PadKind::PLAYSTATION;
    plug.pressed = true;
    f.h.app().inject(plug);
    f.h.step(1);
    s.bus().set_objective(game::DeviceWording::wording(CoreLoopManager::OBJECTIVE_OPEN_MAP));
    s.bus().set_prompt(game::DeviceWording::wording(CoreLoopManager::PROMPT_OPEN_MAP));
    f.h.step(6);
    EXPECT_GT(shot("hud_burn_pad"), 4.0);
    plug.pressed = false;
    f.h.app().inject(plug);
    f.h.tap_key("W");
    f.h.step(1);

    // The Astrolabe at once: both forecasts and a wide corridor, a radio line over it.
    planner->open_map();
    planner->preview_power = 0.8;
    planner->preview_dir = glm::normalize(glm::dvec2(1.0, -0.25));
    s.bus().radio_line.emit(0, "Aim the burn down the green corridor. We have fuel for one good push.");
    f.h.step(12);
    EXPECT_GT(shot("astrolabe_open"), 4.0);
    // Aimed outside the corridor.
    planner->preview_dir = glm::normalize(glm::dvec2(-0.3, 1.0));
    f.h.step(6);
    EXPECT_GT(shot("astrolabe_misaligned"), 4.0);
    planner->close();

    // 80 s of coasting later: the corridor has narrowed.
    f.h.step(80 * 60);
    planner->open_map();
    planner->preview_power = 1.0;
    f.h.step(6);
    EXPECT_GT(shot("astrolabe_late"), 4.0);
    planner->close();

    // The freeze with the thruster behind: the arrow on the edge, the countdown, low heat.
    s.bus().set_current_phase(Phase::FREEZE);
    s.bus().set_objective("SURVIVE THE FREEZE \u2014 STAY NEAR THE LIT THRUSTER");
    loop->freeze_timer = 41.2;
    s.bus().set_thermal_momentum(26.0f);
    runner->set_position({8.0f, 2.0f, -74.0f});
    f.h.step(30);
    EXPECT_GT(shot("hud_freeze_arrow"), 4.0);

    // Death and the rewind effect.
    loop->_die(CoreLoopManager::CAUSE_FROZE);
    f.h.step(20);
    EXPECT_GT(shot("death"), 4.0);
    death->rewind_button()->pressed.emit();
    f.h.step(24);
    EXPECT_GT(shot("rewind_effect"), 4.0);
}

// The subtitles at their three sizes over the HUD, in the smallest window and on a wide
// phone: the box stays inside the window (the pictures show it clear of the prompt line).
void subtitle_sizes(glm::ivec2 size) {
    SliceFixture f;
    GlWindow gl(ShotCamera::MAX_W, ShotCamera::MAX_H);
    if (!gl.ok()) GTEST_SKIP() << "no GL context here: " << gl.why;
    ShotCamera cam(f.h, "KEL_OVERWORLD_SHOTS");
    if (!cam.ok()) GTEST_SKIP() << "no GL device here";
    cam.resize(size);
    f.h.tree().screens().add("test/OverlayPreview", stand_in_world);
    ASSERT_TRUE(f.h.start("test/OverlayPreview"));
    Node& screen = *f.h.tree().current_screen();
    Services& s = *Services::get();
    screen.make<FakeRunner>()->set_position({-3.0f, 1.6f, -34.0f});
    screen.add(KelvarineHUD::instantiate());
    auto* subs = screen.add(SubtitleDisplay::instantiate());
    s.input_mode().set_mode(Mode::OVERWORLD);
    f.h.step(2);
    s.bus().set_current_phase(Phase::FREEZE);
    s.bus().set_objective("SURVIVE THE FREEZE \u2014 STAY NEAR THE LIT THRUSTER");
    s.bus().set_prompt("CORE HEAT LOW \u2014 stand near the lit thruster to slow the freeze");
    s.bus().radio_line.emit(2, "Little world, you were promised to the dark. The Umbra will collect.");
    const std::string tag = std::to_string(size.x) + "x" + std::to_string(size.y);
    const glm::vec2 view = f.h.tree().viewport_size();
    int last_px = 0;
    for (int step = 0; step < SubtitleOptions::SIZE_STEPS; ++step) {
        SubtitleOptions o = SubtitleOptions::read(&s.save());
        o.size = step;
        o.store(&s.save());
        f.h.step(12);
        Label* line = subs->line_label();
        EXPECT_GT(line->font_size(), last_px);
        last_px = line->font_size();
        const auto* box = dynamic_cast<const Control*>(line->parent()->parent());
        ASSERT_NE(box, nullptr);
        const glm::vec2 at = box->global_position(), end = at + box->size();
        EXPECT_GE(at.x, 0.0f);
        EXPECT_GE(at.y, 0.0f);
        EXPECT_LE(end.x, view.x);
        EXPECT_LE(end.y, view.y);
        const Image img = cam.shoot();
        cam.save(img, "subtitles_" + std::string(SubtitleOptions::SIZE_NAMES[step]) + "_" + tag);
        EXPECT_GT(spread(img), 4.0);
    }
}

TEST(OverlayRender, SubtitlesAtTheirThreeSizes) {
    subtitle_sizes({800, 600});
    subtitle_sizes({2340, 1080});
}

TEST(OverlayRender, OverlaysAtBothWindowSizes) {
    tour({1280, 720});
    tour({800, 600});
}

} // namespace
} // namespace kel::test
