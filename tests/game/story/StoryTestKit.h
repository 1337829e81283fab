// Helpers for the film and chapter tests: the game booted headless on one of
// the two story screens, with the screens they lead to always reachable.
#pragma once

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/sector/SectorGame.h"
#include "game/services/Services.h"
#include "game/story/IntroCinematic.h"
#include "game/story/StoryBridge.h"
#include "support/game/GameHarness.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace story_test {

using kel::game::IntroCinematic;
using kel::game::SectorGame;
using kel::game::StoryBridge;

inline constexpr double FRAME = 1.0 / 60.0;
inline const glm::vec2 CENTRE{640.0f, 360.0f};

template <class T>
struct Screen {
    kel::test::GameHarness h;
    T* s = nullptr;
    std::vector<std::string> sounds;  ///< effects in the order played

    Screen() {
        EXPECT_TRUE(h.ok()) << h.error();
        // Where the story screens lead; a screen not built yet is stood in
        // for, so the switch itself can be seen.
        for (const char* path : {IntroCinematic::MENU_PATH, StoryBridge::LEVELS_PATH})
            if (!h.tree().screens().has(path))
                h.tree().screens().add(path, [path] { return std::make_unique<kel::Node>(std::string("Stub:") + path); });
    }
    /// Enters the screen (the caller has set its hand-over fields).
    void open(const char* path) {
        ASSERT_TRUE(h.start(path));
        s = dynamic_cast<T*>(h.tree().current_screen());
        ASSERT_NE(s, nullptr);
        sounds.clear();
        s->sfx_played.connect(s, [this](std::string_view n, float, float) { sounds.emplace_back(n); });
    }

    kel::game::ChronoSaveManager& save() { return kel::game::Services::get()->save(); }
    /// The save file as it is on disk.
    nlohmann::json save_file() {
        std::ifstream in(h.data_dir() / kel::game::ChronoSaveManager::SAVE_FILE);
        return nlohmann::json::parse(in, nullptr, false);
    }
    void step(int frames = 1, double dt = FRAME) { h.step(frames, dt); }
    void seconds(double t) { h.step_seconds(t); }
    template <class F>
    bool until(F done, double limit) {
        for (double t = 0.0; t < limit; t += FRAME) {
            if (done()) return true;
            h.step(1, FRAME);
        }
        return done();
    }
    void tap(glm::vec2 at = CENTRE) {
        h.touch(kel::TouchPhase::PRESS, at);
        h.touch(kel::TouchPhase::RELEASE, at);
        step();
    }
    std::string path() { return h.tree().current_screen_path(); }
    int count_sound(const std::string& name) const {
        int n = 0;
        for (const auto& s : sounds) n += s == name;
        return n;
    }
};

} // namespace story_test
