// The overworld HUD's readouts and the objective compass's placement.
#include "engine/gfx/Canvas.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Label.h"
#include "game/art/SectorArt.h"
#include "game/overworld/interface/KelvarineHUD.h"
#include "game/overworld/interface/ObjectiveCompass.h"
#include "game/overworld/loop/CoreLoopManager.h"
#include "game/menus/MainMenu.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/progress/InstanceLock.h"
#include "support/game/GameHarness.h"
#include "tests/game/overworld/SliceFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kel::test {
namespace {

using game::KelvarineHUD;
using game::Mode;
using game::ObjectiveCompass;
using game::Phase;
using Marker = ObjectiveCompass::Marker;

TEST(ObjectiveCompassPlace, ReticleOnScreenArrowOnTheInsetRectangleOtherwise) {
    const glm::vec2 vp(1280.0f, 720.0f);
    struct Case {
        glm::vec2 projected;
        bool behind;
        Marker::Kind kind;
        glm::vec2 pos;
    };
    const Case cases[] = {
        {{700.0f, 300.0f}, false, Marker::RETICLE, {700.0f, 300.0f}},
        {{640.0f + 594.0f, 360.0f}, false, Marker::RETICLE, {1234.0f, 360.0f}},     // on the limit
        {{3000.0f, 360.0f}, false, Marker::ARROW, {1234.0f, 360.0f}},               // far right
        {{640.0f, -5000.0f}, false, Marker::ARROW, {640.0f, 46.0f}},                // far above
        {{700.0f, 360.0f}, true, Marker::ARROW, {46.0f, 360.0f}},                   // behind: the other side
        {{640.0f, 360.0f}, true, Marker::NONE, {0.0f, 0.0f}},                       // straight behind the centre
        {{640.4f, 360.3f}, false, Marker::NONE, {0.0f, 0.0f}},                      // under a pixel
    };
    for (const Case& c : cases) {
        const Marker m = ObjectiveCompass::place(c.projected, c.behind, vp);
        EXPECT_EQ(m.kind, c.kind) << c.projected.x << "," << c.projected.y;
        if (m.kind != Marker::NONE) {
            EXPECT_NEAR(m.pos.x, c.pos.x, 1e-3);
            EXPECT_NEAR(m.pos.y, c.pos.y, 1e-3);
        }
    }
    // A diagonal arrow sits on the border of the inset rectangle, pointing outward.
    const Marker d = ObjectiveCompass::place({5000.0f, 5000.0f}, false, vp);
    EXPECT_NEAR(d.pos.y, 720.0f - 46.0f, 1e-3);
    EXPECT_GT(d.dir.x, 0.0f);
    // A tiny window: the rectangle stays at least 46 px from the centre.
    const Marker tiny = ObjectiveCompass::place({500.0f, 30.0f}, false, {60.0f, 60.0f});
    EXPECT_EQ(tiny.kind, Marker::ARROW);
    EXPECT_NEAR(tiny.pos.x, 30.0f + 46.0f, 1e-3);
}

class HudTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.bus().set_cores_carried(2);
        f.bus().set_thruster_fuel(37.6f);
        hud = f.screen().add(KelvarineHUD::instantiate());
        f.input_mode().set_mode(Mode::OVERWORLD);
    }
    std::string text(const std::string& name) { return hud->label(name)->text(); }

    SliceFixture f;
    KelvarineHUD* hud = nullptr;
};

TEST_F(HudTest, ReadoutsFollowTheBus) {
    EXPECT_EQ(hud->layer(), 20);
    EXPECT_EQ(text("HeatCaption"), "CORE HEAT");
    EXPECT_EQ(text("CoresLabel"), "VOLATILE CORES: 2");
    EXPECT_EQ(text("FuelLabel"), "THRUSTER FUEL: 37");
    EXPECT_EQ(text("ObjectiveLabel"), "OBJECTIVE: \u2014");
    EXPECT_EQ(text("PromptLabel"), "");
    EXPECT_EQ(text("CountdownLabel"), "");
    EXPECT_EQ(hud->heat(), 100.0f);

    f.bus().set_objective("HARVEST");
    f.bus().set_prompt("PRESS T");
    f.bus().set_current_phase(Phase::THAW);
    f.bus().set_cores_carried(3);
    EXPECT_EQ(text("ObjectiveLabel"), "OBJECTIVE: HARVEST");
    EXPECT_EQ(text("PromptLabel"), "PRESS T");
    EXPECT_EQ(text("PhaseLabel"), "THE THAW \u2014 harvest before the sun dies");
    EXPECT_EQ(text("CoresLabel"), "VOLATILE CORES: 3");

    // Heat tints, each band also named beside the caption (the tint is not the only telling),
    // and the once-only low-heat prompt.
    struct Band {
        float heat;
        Color tint;
        const char* word;
    };
    for (const Band& b : {Band{51.0f, Color(0.35f, 0.9f, 0.5f), ""}, Band{50.0f, Color(0.95f, 0.8f, 0.3f), "LOW"},
                          Band{40.0f, Color(0.95f, 0.8f, 0.3f), "LOW"}, Band{100.0f, Color(0.35f, 0.9f, 0.5f), ""},
                          Band{30.0f, Color(1.0f, 0.35f, 0.3f), "CRITICAL"}, Band{35.0f, Color(0.95f, 0.8f, 0.3f), "LOW"},
                          Band{29.0f, Color(1.0f, 0.35f, 0.3f), "CRITICAL"}}) {
        f.bus().set_thermal_momentum(b.heat);
        EXPECT_EQ(hud->heat_color(), b.tint) << b.heat;
        EXPECT_EQ(text("HeatState"), b.word) << b.heat;
        EXPECT_EQ(hud->label("HeatState")->color(), b.tint) << b.heat;
    }
    EXPECT_EQ(text("PromptLabel"), "CORE HEAT LOW \u2014 stand near the lit thruster to slow the freeze");
    f.bus().set_prompt("");
    f.bus().set_thermal_momentum(20.0f);
    EXPECT_EQ(text("PromptLabel"), "");

    for (auto [state, glyph] : {std::pair{"VALID", "\u2295"}, {"BLOCKED", "\u00d7"}, {"NONE", "+"}}) {
        f.bus().aim_state.emit(state);
        EXPECT_EQ(text("Crosshair"), glyph);
    }
    f.bus().aim_state.emit("VALID");
    EXPECT_EQ(hud->label("Crosshair")->color(), Color(0.3f, 1.0f, 0.6f));
}

TEST_F(HudTest, ARefusedHookSaysWhyUnderTheCrosshairForAMoment) {
    Label* hint = hud->label("HookHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->is_visible());
    f.bus().hook_rejected.emit("NOT AN ANCHOR");
    f.h.step(1);
    EXPECT_TRUE(hint->is_visible());
    EXPECT_EQ(hint->text(), "NOT AN ANCHOR");
    EXPECT_EQ(hint->color().a, 1.0f);
    f.h.step_seconds(1.2);
    EXPECT_TRUE(hint->is_visible());
    EXPECT_LT(hint->color().a, 0.7f);  // fading
    f.h.step_seconds(0.4);
    EXPECT_FALSE(hint->is_visible());

    // Resting on an anchor, it names the hook's control; off it, it goes.
    f.bus().aim_state.emit("VALID");
    EXPECT_TRUE(hint->is_visible());
    EXPECT_EQ(hint->text(), "[RIGHT CLICK] HOOK");
    // A pad plugged in while resting on the anchor renames the control at once.
    InputEvent plug;
    plug.type = InputType::PAD_CONNECTION;
    plug.pad_kind = PadKind::XBOX;
    plug.pressed = true;
    f.h.app().inject(plug);
    f.h.step(1);
    EXPECT_EQ(hint->text(), "[RT] HOOK");
    f.h.tap_key("W");
    f.h.step(1);
    EXPECT_EQ(hint->text(), "[RIGHT CLICK] HOOK");
    f.bus().aim_state.emit("BLOCKED");
    EXPECT_FALSE(hint->is_visible());
}

TEST_F(HudTest, CountdownNavigationAndKeptUpgrades) {
    auto* loop = f.add<game::CoreLoopManager>();
    f.h.step(2);
    f.bus().set_current_phase(Phase::FREEZE);
    loop->freeze_timer = 30.4;
    f.h.step(1);
    EXPECT_EQ(text("CountdownLabel"), "HOLD ON: 60 s");
    EXPECT_EQ(text("NavLabel"), "\u2192 LIT THRUSTER");  // no runner: the name alone
    auto* runner = f.add<FakeRunner>();
    runner->set_position({0.0f, 1.0f, -30.4f});
    f.h.step(1);
    EXPECT_EQ(text("NavLabel"), "\u2192 LIT THRUSTER   36 m");
    f.bus().set_current_phase(Phase::BURN);
    f.h.step(1);
    EXPECT_EQ(text("NavLabel"), "");  // the target is not shown in the burn
    EXPECT_EQ(text("CountdownLabel"), "");

    EXPECT_EQ(text("KeptLabel"), "");  // "None yet ..." shows nothing
    f.services().save().data["upgrades"]["hook_range"] = 1;
    f.h.step(1);
    EXPECT_EQ(text("KeptLabel"), "CHRONO-CORE: " + f.services().save().upgrade_summary());
}

// Started straight on the slice, a second copy of the game still says it will not save.
TEST(HudSecondCopy, TheSliceSaysThisCopyPlaysWithoutSaving) {
    std::unique_ptr<game::InstanceLock> first;
    GameHarness h({}, [&](const std::filesystem::path& dir) {
        first = std::make_unique<game::InstanceLock>(dir / game::ChronoSaveManager::LOCK_FILE);
    });
    ASSERT_TRUE(first && first->held());
    ASSERT_TRUE(h.start(game::MainMenu::OVERWORLD_PATH));
    h.step(3);
    auto* kept = h.find<Label>("KeptLabel");
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept->text().find(game::ChronoSaveManager::ANOTHER_COPY_NOTICE), std::string::npos) << kept->text();
}

TEST_F(HudTest, TheAstrolabeHidesEverythingAndTheTextsComeBack) {
    f.bus().set_objective("GO");
    f.bus().set_prompt("PRESS T");
    f.input_mode().set_mode(Mode::ASTROLABE);
    EXPECT_FALSE(hud->is_visible());
    EXPECT_EQ(text("ObjectiveLabel"), "");
    EXPECT_EQ(text("PromptLabel"), "");
    // Cancelled: the texts it had come back.
    f.input_mode().set_mode(Mode::OVERWORLD);
    EXPECT_TRUE(hud->is_visible());
    EXPECT_EQ(text("ObjectiveLabel"), "OBJECTIVE: GO");
    EXPECT_EQ(text("PromptLabel"), "PRESS T");
    // A burn while open: the newer texts stand.
    f.input_mode().set_mode(Mode::ASTROLABE);
    f.bus().set_objective("COURSE SET");
    f.bus().set_prompt("");
    EXPECT_FALSE(hud->is_visible());
    f.input_mode().set_mode(Mode::OVERWORLD);
    EXPECT_EQ(text("ObjectiveLabel"), "OBJECTIVE: COURSE SET");
    EXPECT_EQ(text("PromptLabel"), "");
}

TEST_F(HudTest, ChronoRewindEffectFallsOverOnePointSixSeconds) {
    EXPECT_EQ(hud->rewind_progress(), 0.0f);
    f.bus().chrono_rewind_triggered.emit();
    EXPECT_EQ(hud->rewind_progress(), 1.0f);
    f.h.step_seconds(0.8);
    EXPECT_NEAR(hud->rewind_progress(), 0.25f, 0.02f);  // p = 0.5, p squared
    f.h.step_seconds(0.9);
    EXPECT_EQ(hud->rewind_progress(), 0.0f);
    EXPECT_FALSE(hud->_chrono_active);
}

TEST_F(HudTest, CompassMarksTheTargetOnlyInGameplayWithACamera) {
    auto* runner = f.add<FakeRunner>();
    f.bus().set_current_phase(Phase::FREEZE);  // target: the thruster fallback, ahead down -Z
    f.h.step(1);
    EXPECT_EQ(hud->compass()->last_marker().kind, Marker::RETICLE);
    runner->set_position({3.0f, 1.5f, -80.0f});  // now the target is behind the camera, a little left
    f.h.step(1);
    EXPECT_EQ(hud->compass()->last_marker().kind, Marker::ARROW);
    EXPECT_GT(hud->compass()->last_marker().dir.x, 0.0f);  // mirrored: it points right
    runner->has_camera = false;
    f.h.step(1);
    EXPECT_EQ(hud->compass()->last_marker().kind, Marker::NONE);
    runner->has_camera = true;
    f.input_mode().set_mode(Mode::PAUSE);
    f.h.step(1);
    EXPECT_EQ(hud->compass()->last_marker().kind, Marker::NONE);
    f.input_mode().set_mode(Mode::OVERWORLD);
    f.bus().set_current_phase(Phase::BURN);
    f.h.step(1);
    EXPECT_EQ(hud->compass()->last_marker().kind, Marker::NONE);
}

// ---- the compass laid out with the HUD, at every window size and interface scale ----------

// A runner whose camera puts the target wherever the case asks.
class AimedRunner : public FakeRunner {
public:
    bool project_to_screen(glm::vec3, glm::vec2, glm::vec2& s, bool& behind) const override {
        s = at;
        behind = back;
        return has_camera;
    }
    glm::vec2 at{0.0f};
    bool back = false;
};

struct HudAtSize {
    HudAtSize() {
        loop = f.add<game::CoreLoopManager>();
        runner = f.add<AimedRunner>();
        hud = f.screen().add(KelvarineHUD::instantiate());
        f.input_mode().set_mode(Mode::OVERWORLD);
        f.h.step(2);
    }
    ~HudAtSize() { game::SectorArt::set_interface_scale(1.0f); }
    void resize(glm::vec2 vp, float interface_scale) {
        game::SectorArt::set_interface_scale(interface_scale);
        f.h.tree().set_viewport_size(vp);
        f.h.tree().notify_all(Notification::WINDOW_RESIZED);
        f.h.step(2);
    }
    /// A control's rectangle in viewport pixels, measured from the HUD's own layout.
    Rect2 on_screen(const std::string& name) const {
        const auto* c = dynamic_cast<const Control*>(hud->find_node(name));
        if (!c || !c->is_visible_in_tree()) return {};
        const Rect2 r = c->global_rect();
        const glm::vec2 a = hud->to_screen(r.position), b = hud->to_screen(r.end());
        return {a, b - a};
    }
    /// Where the compass's strokes land this frame (viewport pixels; empty when it draws nothing).
    Rect2 drawn_marker() {
        Canvas c;
        c.begin(f.h.tree().viewport_size());
        c.push_layer(KelvarineHUD::LAYER, hud->camera_transform());
        hud->compass()->draw(c);
        if (c.vertices().empty()) return {};
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (const CanvasVertex& v : c.vertices()) {
            lo = glm::min(lo, v.pos);
            hi = glm::max(hi, v.pos);
        }
        return {lo, hi - lo};
    }

    SliceFixture f;
    game::CoreLoopManager* loop = nullptr;
    AimedRunner* runner = nullptr;
    KelvarineHUD* hud = nullptr;
};

bool meet(const Rect2& a, const Rect2& b) { return a.intersection(b).has_area(); }

// The marker never lies on the objective, the countdown, the navigation line or the other
// panels, and stays inside the window: straight above and straight behind (an arrow at top
// centre), a target behind the navigation line or the objective (an arrow below them,
// pointing up), toward the status panel and toward the prompt. Its strokes, and the
// navigation line, grow with the window and the interface scale alike.
TEST(HudCompassLayout, TheMarkerKeepsClearOfTheHudAndScalesWithIt) {
    HudAtSize t;
    t.f.bus().set_current_phase(Phase::FREEZE);  // countdown and navigation line both showing
    t.f.bus().set_objective("REACH THE LIT THRUSTER AND HOLD ON");
    t.f.bus().set_prompt("CORE HEAT LOW \u2014 stand near the lit thruster to slow the freeze");
    t.loop->freeze_timer = 10.0;
    const glm::vec2 sizes[] = {{800, 600}, {1280, 720}, {1920, 1080}, {2340, 1080}};
    const float scales[] = {0.9f, 1.0f, 1.25f, 1.5f};
    const char* panels[] = {"StatusPanel", "ObjectivePanel", "CountdownLabel", "NavLabel", "PromptPanel"};
    constexpr float FEATHER = 1.0f;  // the anti-aliased fringe, half a pixel on either side
    float arrow_per_k = 0.0f, reticle_per_k = 0.0f, nav_per_k = 0.0f;  // from the first row
    for (glm::vec2 vp : sizes)
        for (float scale : scales) {
            t.resize(vp, scale);
            const std::string row = std::to_string(int(vp.x)) + "x" + std::to_string(int(vp.y)) + " at " +
                                    std::to_string(int(std::lround(scale * 100))) + "%";
            const float k = std::max(0.5f, std::min(vp.x / 1000.0f, vp.y / 720.0f)) * scale;
            const glm::vec2 centre = vp * 0.5f;
            const Rect2 nav = t.on_screen("NavLabel"), objective = t.on_screen("ObjectivePanel");
            ASSERT_TRUE(nav.has_area()) << row;
            ASSERT_TRUE(objective.has_area()) << row;
            // The HUD's own panels stay inside the window and off each other.
            const Rect2 window({0.0f, 0.0f}, vp);
            for (const char* p : panels) {
                const Rect2 r = t.on_screen(p);
                EXPECT_EQ(r.intersection(window), r) << row << ": " << p << " leaves the window";
            }
            EXPECT_FALSE(meet(t.on_screen("StatusPanel"), t.on_screen("ObjectivePanel"))) << row;
            // The navigation line grows as the HUD does.
            if (nav_per_k == 0.0f) nav_per_k = nav.size.y / k;
            EXPECT_NEAR(nav.size.y / k, nav_per_k, 0.1f * nav_per_k) << row;

            struct Aim {
                const char* what;
                glm::vec2 at;
                bool behind;
                Marker::Kind kind;
            };
            const Aim aims[] = {
                {"far above", {centre.x, -5000.0f}, false, Marker::ARROW},
                {"straight behind", {centre.x, centre.y + 200.0f}, true, Marker::ARROW},
                {"behind the navigation line", nav.center(), false, Marker::ARROW},
                {"behind the objective", objective.center(), false, Marker::ARROW},
                {"up and left", {-5000.0f, -3000.0f}, false, Marker::ARROW},
                {"far below", {centre.x + 10.0f, 9000.0f}, false, Marker::ARROW},
                {"in the open", centre + glm::vec2(0.15f * vp.x, -0.1f * vp.y), false, Marker::RETICLE},
            };
            for (const Aim& a : aims) {
                t.runner->at = a.at;
                t.runner->back = a.behind;
                const Rect2 drawn = t.drawn_marker();
                const Marker& m = t.hud->compass()->last_marker();
                const std::string where = row + ", " + a.what;
                ASSERT_EQ(m.kind, a.kind) << where;
                ASSERT_TRUE(drawn.has_area()) << where;
                EXPECT_TRUE(drawn.position.x >= 0.0f && drawn.position.y >= 0.0f && drawn.end().x <= vp.x &&
                            drawn.end().y <= vp.y)
                    << where;
                for (const char* p : panels)
                    EXPECT_FALSE(meet(drawn, t.on_screen(p))) << where << ": the marker lies on " << p;
                if (m.kind == Marker::RETICLE) {
                    EXPECT_NEAR(m.pos.x, a.at.x, 1e-3f) << where;
                    EXPECT_NEAR(m.pos.y, a.at.y, 1e-3f) << where;
                    const float per_k = (drawn.size.x - FEATHER) / k;
                    if (reticle_per_k == 0.0f) reticle_per_k = per_k;
                    EXPECT_NEAR(per_k, reticle_per_k, 0.05f * reticle_per_k) << where;
                } else {
                    // Still on the line from the centre toward the target.
                    glm::vec2 toward = a.at - centre;
                    if (a.behind) toward = -toward;
                    EXPECT_GT(glm::dot(m.dir, glm::normalize(toward)), 0.999f) << where;
                    EXPECT_GT(glm::dot(m.pos - centre, m.dir), 0.0f) << where;
                    if (std::string(a.what) == "far above") {
                        const float per_k = (drawn.size.x - FEATHER) / k;
                        if (arrow_per_k == 0.0f) arrow_per_k = per_k;
                        EXPECT_NEAR(per_k, arrow_per_k, 0.05f * arrow_per_k) << where;
                    }
                }
            }
        }
}

// The phase line that says the planet holds widens the status panel: the objective moves
// clear of it at once rather than at its next change.
TEST(HudCompassLayout, TheObjectiveKeepsClearOfAWidenedStatusPanel) {
    HudAtSize t;
    t.f.bus().set_current_phase(Phase::THAW);
    t.f.bus().set_objective(game::CoreLoopManager::OBJECTIVE_CHARGE.keys);
    for (glm::vec2 vp : {glm::vec2(800, 600), glm::vec2(1280, 720), glm::vec2(2340, 1080)}) {
        t.resize(vp, 1.0f);
        t.loop->state = game::CoreLoopManager::S::THAW;
        t.f.h.step(2);
        t.loop->state = game::CoreLoopManager::S::CHARGING;
        t.f.h.step(2);
        ASSERT_NE(t.hud->label("PhaseLabel")->text().find("holds"), std::string::npos);
        EXPECT_FALSE(meet(t.on_screen("StatusPanel"), t.on_screen("ObjectivePanel"))) << vp.x << "x" << vp.y;
    }
}

} // namespace
} // namespace kel::test
