// Helpers for the play screen's tests: boot the game headless on the screen,
// reach its nodes, fly the shipped levels' reference routes by touch, listen
// to the effects it plays.
#pragma once

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/flight/SectorDefs.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/sector/SectorGame.h"
#include "game/services/Services.h"
#include "support/game/GameHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace sector_test {

using kel::game::SectorGame;
using kel::game::SectorRun;

inline constexpr double FRAME = 1.0 / 60.0;
/// Where test drags start: the window centre (the headless window is 1280 x 720).
inline const glm::vec2 CENTRE{640.0f, 360.0f};

/// The game booted headless with the play screen open.
struct Screen {
    kel::test::GameHarness h;
    SectorGame* g = nullptr;
    std::vector<std::string> sounds;  ///< effect names in the order played
    std::vector<float> pitches;       ///< and their pitches

    explicit Screen(std::vector<std::string> args = {}, int requested = -1) : h(std::move(args)) {
        EXPECT_TRUE(h.ok()) << h.error();
        // Placeholder screens to leave to, so a switch to them can be seen.
        for (const char* path : {SectorGame::MENU_PATH, SectorGame::LEVELS_PATH, SectorGame::STORY_PATH})
            h.tree().screens().add(path, [path] { return std::make_unique<kel::Node>(std::string("Stub:") + path); });
        open(requested);
    }
    /// (Re-)enters the play screen, as a switch from another screen does,
    /// asking for `level` (-1: the screen chooses).
    void open(int level = -1) {
        SectorGame::requested_level = level;
        EXPECT_TRUE(h.start(SectorGame::PATH));
        g = dynamic_cast<SectorGame*>(h.tree().current_screen());
        EXPECT_NE(g, nullptr);
        sounds.clear();
        pitches.clear();
        if (g)
            g->sfx_played.connect(g, [this](std::string_view n, float, float pitch) {
                sounds.emplace_back(n);
                pitches.push_back(pitch);
            });
    }

    kel::game::ChronoSaveManager& save() { return kel::game::Services::get()->save(); }
    void step(int frames = 1, double dt = FRAME) { h.step(frames, dt); }
    void seconds(double s, double dt = FRAME) { h.step_seconds(s, dt); }
    /// Steps until `done` holds, at most `limit` seconds; false on timeout.
    template <class F>
    bool until(F done, double limit, double dt = FRAME) {
        for (double t = 0.0; t < limit; t += dt) {
            if (done()) return true;
            h.step(1, dt);
        }
        return done();
    }

    kel::Label* label(const std::string& name) { return h.find<kel::Label>(name); }
    std::string text(const std::string& name) {
        kel::Label* l = label(name);
        return l ? l->text() : std::string("<no label ") + name + ">";
    }
    bool shown(const std::string& name) {
        auto* c = dynamic_cast<kel::CanvasItem*>(h.find(name));
        return c && c->is_visible_in_tree();
    }
    void press(const std::string& button) {
        auto* b = h.find<kel::Button>(button);
        ASSERT_NE(b, nullptr) << button;
        b->pressed.emit();
    }
    bool logged(const std::string& fragment) { return h.log().contains(fragment); }
    int count_sound(const std::string& name) {
        int n = 0;
        for (const auto& s : sounds) n += s == name;
        return n;
    }

    /// Press, drag and release in one frame's input: the drag from `from` by `pull`.
    void drag(glm::vec2 from, glm::vec2 to) {
        h.touch(kel::TouchPhase::PRESS, from);
        h.touch(kel::TouchPhase::DRAG, to);
        h.touch(kel::TouchPhase::RELEASE, to);
        step();
    }
    /// The drag that gives the burn `dv` (units / s) by the slingshot rule.
    static glm::vec2 drag_end_for(glm::vec2 from, glm::dvec2 dv) {
        const double len = glm::length(dv);
        const glm::dvec2 dir = dv / len;
        const double pull = len / SectorRun::DV_MAX * SectorGame::DRAG_FULL;
        return from - glm::vec2(float(dir.x * pull), float(dir.y * pull));
    }
    /// A quick tap (press and release within one frame).
    void tap(glm::vec2 at = CENTRE) {
        h.touch(kel::TouchPhase::PRESS, at);
        h.touch(kel::TouchPhase::RELEASE, at);
        step();
    }

    /// Wins the attempt on the next frame: the flight starts (a tap, or a
    /// small pull on a training level) and the planet is put just inside the
    /// goal's warm zone, moving slowly.
    void win_now() {
        if (g->run.status == SectorRun::Status::READY) {
            if (g->_tutorial) drag(CENTRE, CENTRE + glm::vec2(-30.0f, 0.0f));
            else tap();
        }
        const auto* star = g->run.def.goal_star();
        ASSERT_NE(star, nullptr);
        g->run.pos = star->pos + glm::dvec2(star->zone - 2.0, 0.0);
        g->run.vel = glm::dvec2(0.0, -20.0);
        step();
        ASSERT_EQ(g->run.status, SectorRun::Status::WON);
    }
    /// Flies the loaded level along its reference route by touch: a tap to
    /// start when the burn comes later, then the route's pull when the run's
    /// clock reaches its burn time. True when the attempt was won.
    bool fly_route(double limit = 70.0) {
        const auto& route = g->run.def.route;
        if (!route) return false;
        const glm::dvec2 dv = SectorRun::route_dv(*route);
        if (route->burn_t > 0.0) {
            tap();
            if (!until([&] { return g->run.t + 1e-9 >= route->burn_t; }, route->burn_t + 1.0)) return false;
        }
        drag(CENTRE, drag_end_for(CENTRE, dv));
        // Six steps a frame once the burn is made: the same steps, fewer frames.
        until([&] { return g->run.status != SectorRun::Status::RUNNING; }, limit, 0.1);
        return g->run.status == SectorRun::Status::WON;
    }
};

} // namespace sector_test
