// The slice's 2D layers laid out on the real slice screen, headless, at 800 x 600 up to a
// phone's 2340 x 1080: the Astrolabe's plot panel keeps clear of its lines, its buttons
// and the subtitles; the subtitles keep clear of the HUD's prompt (the tutorial's hint);
// the buttons are big enough for a finger and the pause menu's for the menus; a tap just
// beside a button does not re-aim the burn, and a burn executed by touch closes the map.
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/app/Game.h"
#include "game/art/SectorArt.h"
#include "game/menus/MenuStyle.h"
#include "game/overworld/interface/PauseMenu.h"
#include "game/overworld/interface/SubtitleDisplay.h"
#include "game/overworld/loop/MainGameController.h"
#include "game/overworld/planner/AstrolabeUI.h"
#include "game/services/InputMode.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "support/game/GameHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace kel::test {
namespace {

using game::AstrolabeUI;

bool overlap(const Rect2& a, const Rect2& b) { return a.intersection(b).has_area(); }

std::string text(const Rect2& r) {
    return "(" + std::to_string(int(r.position.x)) + ", " + std::to_string(int(r.position.y)) + ") " +
           std::to_string(int(r.size.x)) + "x" + std::to_string(int(r.size.y));
}

struct Slice {
    GameHarness h;
    Slice() {
        EXPECT_TRUE(h.start(game::OVERWORLD_SCREEN));
        h.step(3);
    }
    game::PlanetaryStateBus& bus() { return game::Services::get()->bus(); }
    AstrolabeUI* planner() { return bus().ref_as<AstrolabeUI>("astrolabe"); }
    Control* control(const char* name) { return h.find<Control>(name); }
    /// A control of a layer drawn at the interface scale (the HUD), in window pixels.
    Rect2 scaled(Control* c) {
        const float k = game::MenuStyle::scale_for(h.tree().viewport_size());
        const Rect2 r = c->global_rect();
        return {r.position * k, r.size * k};
    }
};

constexpr glm::vec2 SIZES[] = {{800, 600}, {1280, 720}, {1920, 1080}, {2340, 1080}};

// At every interface scale: the subtitles grow with the HUD's scale, the map's own text
// stops at 100 %, so the plot must make room for them by their size, not its own.
TEST(SliceLayout, TheMapsPlotKeepsClearOfItsTextButtonsAndSubtitles) {
    Slice s;
    AstrolabeUI* map = s.planner();
    ASSERT_NE(map, nullptr);
    s.bus().set_thruster_fuel(s.bus().thruster_fuel_max);
    // The radio's line as the map opens, two lines long in the box.
    s.bus().radio_line.emit(0, "The thruster is lit! Open the Astrolabe and plot a course for New Hearth.");
    map->open_map();
    for (float scale : {1.0f, 1.5f})
        for (glm::vec2 size : SIZES) {
            SCOPED_TRACE(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)) + " at " +
                         std::to_string(int(scale * 100)) + "%");
            game::SectorArt::set_interface_scale(scale);
            s.h.tree().set_viewport_size(size);
            s.h.tree().notify_all(Notification::WINDOW_RESIZED);
            s.h.step(2);
            const Rect2 plot = map->plot_rect();
            EXPECT_TRUE(Rect2({0, 0}, size).intersection(plot).size == plot.size) << "inside the window " << text(plot);
            EXPECT_GT(plot.size.y, size.y * 0.3f) << "a good part of the height";
            for (const char* name : {"AstrolabeTitle", "FuelLine", "CorridorHint", "ExecuteButton", "CancelButton",
                                     "StatusLine", "PowerLine", "SubtitleBox"}) {
                Control* c = s.control(name);
                ASSERT_NE(c, nullptr) << name;
                EXPECT_FALSE(overlap(plot, c->global_rect())) << name << " " << text(c->global_rect())
                                                              << " under the plot " << text(plot);
            }
            EXPECT_FALSE(overlap(s.control("SubtitleBox")->global_rect(), s.control("ExecuteButton")->global_rect()));
            EXPECT_TRUE(plot.has_point(map->map_to_screen(map->planet_pos))) << "the planet at the plot's heart";
            const float finger = game::MenuStyle::touch_target_px(size);
            for (const char* name : {"ExecuteButton", "CancelButton"})
                EXPECT_GE(s.control(name)->size().y, finger) << name << " is a finger's size";
        }
    game::SectorArt::set_interface_scale(1.0f);
}

TEST(SliceLayout, SubtitlesKeepClearOfThePromptAndPauseButtonsOfTheMenus) {
    Slice s;
    s.bus().set_prompt("SPACE to jump \u00b7 coyote-time is forgiving");
    s.bus().radio_line.emit(0, "A LINE OF THE RADIO OVER THE TUTORIAL'S HINT, LONG ENOUGH TO FILL THE BOX.");
    for (glm::vec2 size : SIZES) {
        SCOPED_TRACE(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
        s.h.tree().set_viewport_size(size);
        s.h.step(2);
        const Rect2 box = s.control("SubtitleBox")->global_rect();
        const Rect2 prompt = s.scaled(s.control("PromptPanel"));
        EXPECT_FALSE(overlap(box, prompt)) << "subtitles " << text(box) << " over the hint " << text(prompt);
    }
    auto* mgc = s.h.find<game::MainGameController>("MainGameController");
    ASSERT_NE(mgc, nullptr);
    mgc->pause();
    for (glm::vec2 size : SIZES) {
        s.h.tree().set_viewport_size(size);
        s.h.step(1);
        for (const char* name : {"PauseResumeButton", "PauseSettingsButton", "PauseQuitButton"})
            EXPECT_GE(s.control(name)->size().y, game::MenuStyle::MIN_TOUCH) << name << " at " << size.x;
    }
}

TEST(SliceLayout, AFingerAimsOnlyOnThePlotAndItsBurnClosesTheMap) {
    Slice s;
    s.h.tree().set_viewport_size({2340, 1080});
    s.h.step(1);
    AstrolabeUI* map = s.planner();
    ASSERT_NE(map, nullptr);
    s.bus().set_thruster_fuel(s.bus().thruster_fuel_max);
    s.h.touch(TouchPhase::PRESS, {10, 10});  // the last device used: a finger
    s.h.touch(TouchPhase::RELEASE, {10, 10});
    s.h.step(1);
    map->open_map();
    s.h.step(1);
    ASSERT_TRUE(map->opened_by_touch());
    // Aim to the right on the plot.
    const glm::vec2 planet = map->map_to_screen(map->planet_pos);
    s.h.touch(TouchPhase::PRESS, planet + glm::vec2(200, 0));
    s.h.touch(TouchPhase::RELEASE, planet + glm::vec2(200, 0));
    s.h.step(1);
    EXPECT_NEAR(map->preview_dir.x, 1.0, 1e-6);
    const glm::dvec2 aim = map->preview_dir;
    const double power = map->preview_power;
    // A tap 13 px under EXECUTE lands beside it, not on the map.
    auto* execute = s.h.find<Button>("ExecuteButton");
    const Rect2 r = execute->global_rect();
    const glm::vec2 miss = r.position + glm::vec2(r.size.x * 0.5f, r.size.y + 13.0f);
    s.h.touch(TouchPhase::PRESS, miss);
    s.h.touch(TouchPhase::RELEASE, miss);
    s.h.step(1);
    EXPECT_EQ(map->preview_dir, aim);
    EXPECT_EQ(map->preview_power, power);
    // The same a little above it.
    const glm::vec2 above = r.position + glm::vec2(r.size.x * 0.5f, -13.0f);
    s.h.touch(TouchPhase::PRESS, above);
    s.h.touch(TouchPhase::RELEASE, above);
    s.h.step(1);
    EXPECT_EQ(map->preview_dir, aim);
    // A tap on EXECUTE burns and hands the view back.
    const glm::vec2 on = r.center();
    s.h.touch(TouchPhase::PRESS, on);
    s.h.step(1);
    s.h.touch(TouchPhase::RELEASE, on);
    s.h.step(2);
    EXPECT_EQ(s.bus().thruster_fuel(), s.bus().thruster_fuel_max - float(AstrolabeUI::BURN_FUEL_COST)) << "burned";
    EXPECT_FALSE(map->open);
    EXPECT_EQ(game::Services::get()->input_mode().mode(), game::Mode::OVERWORLD);
}

} // namespace
} // namespace kel::test
