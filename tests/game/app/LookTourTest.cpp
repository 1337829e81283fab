// A picture of every screen at the moments players see most, at the four window
// sizes the game is laid out for (a desktop, a large desktop, a wide phone and a
// small window): the menus and their overlays, the play screen waiting, aiming, after
// a crash, paused and on its results, the film and a chapter. Slow with software GL
// and meant for a person to look at, so it runs only when asked: KEL_LOOK_OUT=DIR
// keeps the PNGs.
#include "engine/ui/Button.h"
#include "game/menus/Hangar.h"
#include "game/menus/LevelSelect.h"
#include "game/menus/MainMenu.h"
#include "game/menus/SettingsPanel.h"
#include "game/overworld/planner/AstrolabeUI.h"
#include "game/app/Game.h"
#include "game/art/SectorArt.h"
#include "game/services/ControlBindings.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/progress/Rewards.h"
#include "game/sector/SectorGame.h"
#include "game/services/Services.h"
#include "game/story/IntroCinematic.h"
#include "game/story/StoryBridge.h"
#include "support/GlWindow.h"
#include "support/game/ShotCamera.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

using namespace kel;
using namespace kel::game;

const glm::ivec2 SIZES[] = {{1280, 720}, {1920, 1080}, {2340, 1080}, {800, 600}};

std::string size_name(glm::ivec2 s) { return std::to_string(s.x) + "x" + std::to_string(s.y); }

struct Tour {
    test::GameHarness h;
    test::GlWindow gl{test::ShotCamera::MAX_W, test::ShotCamera::MAX_H};
    test::ShotCamera cam{h, "KEL_LOOK_OUT"};
    glm::ivec2 size{1280, 720};

    bool ok() const { return h.ok() && gl.ok() && cam.ok(); }
    ChronoSaveManager& save() { return Services::get()->save(); }
    void shot(const std::string& name) { cam.save(cam.shoot(), name + "-" + size_name(size)); }
    void open(const std::string& path) {
        ASSERT_TRUE(h.start(path)) << path;
        h.step(1);
    }
    // A partly played campaign: the first stage and a half won, some stardust.
    void played_save() {
        for (int i = 0; i < 15; ++i) save().data["sector_stars"][std::to_string(i)] = i % 3 + 1;
        Rewards::state(save())["dust"] = 240;
        for (int i : {11, 13, 14}) Rewards::state(save())["jewels"][std::to_string(i)] = true;  // badges on
        for (int i : {10, 13}) Rewards::state(save())["one_burn"][std::to_string(i)] = true;   // plain and gold tiles
        save().save_now();
    }
    void touch(TouchPhase phase, glm::vec2 p) { h.touch(phase, p); }
    glm::vec2 centre() const { return glm::vec2(size) * 0.5f; }
};

} // namespace

TEST(LookTour, EveryScreenAtEverySize) {
    if (!std::getenv("KEL_LOOK_OUT")) GTEST_SKIP() << "set KEL_LOOK_OUT=DIR to take the pictures";
    for (glm::ivec2 size : SIZES) {
        SCOPED_TRACE(size_name(size));
        Tour t;
        if (!t.ok()) GTEST_SKIP() << "no GL context here";
        t.size = size;
        t.cam.resize(size);
        t.played_save();

        MainMenu::film_played = true;
        t.open(MainMenu::PATH);
        t.h.step_seconds(2.0);
        t.shot("menu");
        if (auto* menu = dynamic_cast<MainMenu*>(t.h.tree().current_screen())) {
            menu->open_credits();
            t.h.step_seconds(0.8);
            t.shot("menu-credits");
            menu->close_credits();
            menu->open_high_scores();
            t.h.step_seconds(0.8);
            t.shot("menu-scores");
        }
        t.open(MainMenu::PATH);
        if (auto* menu = dynamic_cast<MainMenu*>(t.h.tree().current_screen())) {
            menu->open_settings();
            t.h.step_seconds(0.8);
            t.shot("menu-settings");
        }

        t.open(LevelSelect::PATH);
        t.h.step_seconds(1.0);
        t.shot("levels");
        t.open(Hangar::PATH);
        t.h.step_seconds(0.6);
        t.shot("hangar");

        // The play screen: a jewel level waiting with its bark up, then aiming.
        SectorGame::requested_level = 4;
        t.open(SectorGame::PATH);
        auto* g = dynamic_cast<SectorGame*>(t.h.tree().current_screen());
        ASSERT_NE(g, nullptr);
        t.h.step_seconds(1.7);
        t.shot("sector-waiting");
        const glm::vec2 c = t.centre();
        const auto& route = g->run.def.route;
        const glm::dvec2 dv = route ? SectorRun::route_dv(*route) : glm::dvec2(60.0, 0.0);
        const glm::vec2 pull = glm::vec2(float(dv.x), float(dv.y)) / float(SectorRun::DV_MAX) * 240.0f;
        t.touch(TouchPhase::PRESS, c);
        t.h.step(2);
        t.touch(TouchPhase::DRAG, c - pull);
        t.h.step(8);
        t.shot("sector-aiming");
        t.touch(TouchPhase::DRAG, c - pull * 0.4f + glm::vec2(0.0f, 60.0f));
        t.h.step(4);
        t.shot("sector-aiming-open");
        t.touch(TouchPhase::RELEASE, c - pull * 0.4f + glm::vec2(0.0f, 60.0f));
        t.h.step(30);
        t.shot("sector-flying");
        // The three bonus orbs side by side ahead of the planet.
        const BonusOrb kept = g->_bonus;
        const BonusOrb::Type kinds[3] = {BonusOrb::Type::HEAT, BonusOrb::Type::FUEL, BonusOrb::Type::ZONE};
        for (int k = 0; k < 3; ++k) {
            g->_bonus = BonusOrb{};
            g->_bonus.pos = g->run.pos + glm::dvec2(140.0 + 90.0 * k, -60.0);
            g->_bonus.type = kinds[k];
            t.h.step();
            t.shot("sector-orb-" + std::to_string(k));
        }
        g->_bonus = kept;
        // A crash into the void: its bark over the fuel pips.
        g->run.vel = glm::dvec2(-3000.0, 0.0);
        for (int i = 0; i < 120 && !g->_rewinding; ++i) t.h.step();
        t.h.step(6);
        t.shot("sector-crash");
        for (int i = 0; i < 200 && g->_rewinding; ++i) t.h.step();
        t.h.step(10);
        t.shot("sector-after-crash");
        g->_pause();
        t.h.step(30);
        t.shot("sector-paused");
        g->_resume();

        // An ember level and a black hole level, aiming.
        for (int level : {12, 21}) {
            SectorGame::requested_level = level;
            t.open(SectorGame::PATH);
            g = dynamic_cast<SectorGame*>(t.h.tree().current_screen());
            t.h.step_seconds(2.0);
            t.touch(TouchPhase::PRESS, c);
            t.h.step(2);
            t.touch(TouchPhase::DRAG, c - glm::vec2(150.0f, -30.0f));
            t.h.step(8);
            t.shot("sector-aiming-" + std::to_string(level));
            t.touch(TouchPhase::RELEASE, c - glm::vec2(150.0f, -30.0f));
            t.h.step(2);
        }

        // A win on level 3: the capture, the panel opening, the full tally.
        SectorGame::requested_level = 2;
        t.open(SectorGame::PATH);
        g = dynamic_cast<SectorGame*>(t.h.tree().current_screen());
        t.h.step(20);
        t.touch(TouchPhase::PRESS, c);
        t.touch(TouchPhase::RELEASE, c);
        t.h.step();
        if (const auto* star = g->run.def.goal_star()) {
            g->run.pos = star->pos + glm::dvec2(-star->zone + 2.0, 10.0);
            g->run.vel = glm::dvec2(60.0, -40.0);
        }
        t.h.step(50);
        t.shot("sector-capture");
        for (int i = 0; i < 400 && !g->_win_shown; ++i) t.h.step();
        t.h.step(30);
        t.shot("sector-results-open");
        t.h.step_seconds(4.0);
        t.shot("sector-results");

        // The training flight.
        SectorGame::requested_level = 0;
        t.open(SectorGame::PATH);
        t.h.step_seconds(2.5);
        t.shot("sector-training");

        IntroCinematic::return_to_menu = true;
        t.open(IntroCinematic::PATH);
        auto* in = dynamic_cast<IntroCinematic*>(t.h.tree().current_screen());
        ASSERT_NE(in, nullptr);
        for (double at : {1.5, 10.0, 14.6, 25.6}) {
            while (in->_t < at && !in->_finished) t.h.step();
            t.shot("intro-" + std::to_string(int(at * 10)));
        }

        StoryBridge::chapter = 2;
        StoryBridge::next_level = -1;
        StoryBridge::return_to_levels = true;
        t.open(StoryBridge::PATH);
        auto* ch = dynamic_cast<StoryBridge*>(t.h.tree().current_screen());
        ASSERT_NE(ch, nullptr);
        for (double at : {1.6, 6.6}) {
            while (ch->_t < at) t.h.step();
            t.shot("chapter2-" + std::to_string(int(at * 10)));
        }
        StoryBridge::chapter = 5;
        StoryBridge::next_level = -1;
        StoryBridge::return_to_levels = true;
        t.open(StoryBridge::PATH);
        ch = dynamic_cast<StoryBridge*>(t.h.tree().current_screen());
        while (ch->_t < 9.0) t.h.step();
        t.shot("chapter5-line");
        while (!(ch->_end_card && ch->end_card_opacity() >= 1.0f)) t.h.step();
        t.shot("chapter5-end");
    }
}

// The settings panel's CONTROLS page (keyboard and pad, campaign and surface, after a
// rebinding) and each colour-vision palette where it shows: a campaign level with embers
// while aiming and the Astrolabe's corridor.
// At the desktop and the small window. KEL_LOOK_OUT=DIR keeps the PNGs.
TEST(LookTour, TheControlsPageAndEachPalette) {
    if (!std::getenv("KEL_LOOK_OUT")) GTEST_SKIP() << "set KEL_LOOK_OUT=DIR to take the pictures";
    for (glm::ivec2 size : {glm::ivec2{1280, 720}, glm::ivec2{800, 600}}) {
        SCOPED_TRACE(size_name(size));
        Tour t;
        if (!t.ok()) GTEST_SKIP() << "no GL context here";
        t.size = size;
        t.cam.resize(size);

        Input::Binding k;
        k.key = "K";
        ControlBindings::rebind("jump", k);
        MainMenu::film_played = true;
        t.open(MainMenu::PATH);
        t.h.step_seconds(1.0);
        if (auto* menu = dynamic_cast<MainMenu*>(t.h.tree().current_screen())) menu->open_settings();
        t.h.step(2);
        auto* panel = t.h.find<SettingsPanel>("SettingsPanel");
        ASSERT_NE(panel, nullptr);
        panel->show_page(SettingsPanel::Page::CONTROLS);
        for (auto device : {ControlBindings::Device::KEYS, ControlBindings::Device::PAD})
            for (auto part : {ControlBindings::Part::CAMPAIGN, ControlBindings::Part::SURFACE}) {
                panel->show_device(device);
                panel->show_part(part);
                t.h.step_seconds(0.5);
                t.shot(std::string("controls-") + (device == ControlBindings::Device::KEYS ? "keys" : "pad") + "-" +
                       (part == ControlBindings::Part::CAMPAIGN ? "campaign" : "surface"));
            }
        panel->show_page(SettingsPanel::Page::ACCESS);
        t.h.step_seconds(0.5);
        t.shot("controls-access");
        ControlBindings::reset();

        for (const char* palette : {"off", "red_green", "blue_yellow"}) {
            SectorArt::set_colour_vision(palette);
            SectorGame::requested_level = 12;
            t.open(SectorGame::PATH);
            t.h.step_seconds(1.0);
            t.touch(TouchPhase::PRESS, t.centre());
            t.touch(TouchPhase::DRAG, t.centre() + glm::vec2(-70.0f, 30.0f));
            t.h.step(4);
            t.shot(std::string("palette-") + palette + "-campaign");
            t.touch(TouchPhase::RELEASE, t.centre() + glm::vec2(-70.0f, 30.0f));

            // The slice's 3D marks are pictured by SliceColourVisionTest (KEL_WORLD_SHOTS).
            t.open(OVERWORLD_SCREEN);
            t.h.step_seconds(1.0);
            // The last palette's map with the move keys rebound: its longest controls line.
            const bool rebound = std::string(palette) == "blue_yellow";
            if (rebound)
                for (auto [action, key] : {std::pair{"move_forward", "I"}, {"move_back", "K"}, {"move_left", "J"}, {"move_right", "L"}}) {
                    Input::Binding b;
                    b.key = key;
                    ControlBindings::rebind(action, b);
                }
            if (rebound) t.h.tap_key("Left Shift");  // the keyboard in hand, not the finger of the campaign
            if (auto* planner = Services::get()->bus().ref_as<AstrolabeUI>("astrolabe")) {
                planner->open_map();
                t.h.step(3);
                t.shot(std::string("palette-") + palette + "-astrolabe" + (rebound ? "-rebound" : ""));
                planner->close();
            }
            if (rebound) ControlBindings::reset();
        }
        SectorArt::set_colour_vision("off");
    }
}
