// The autopilot completes the slice from every state a save can hold: each upgrade track at
// each of its levels alone, and the tracks combined, at 30, 60 and 144 frames a second. A
// rewind awards an upgrade and saves it, so a state the slice cannot be finished from is a
// save the player can never finish again. Each run is the whole slice, headless; the table
// is split by frame rate and into two halves of the states (so the parts may run side by
// side), each printing what it cost.
#include "game/progress/ChronoSaveManager.h"
#include "game/app/Game.h"
#include "game/selfcheck/DemoDriver.h"
#include "game/services/Services.h"
#include "support/game/GameHarness.h"
#include "tests/game/selfcheck/LogLines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace kel::test {
namespace {

using Upgrades = std::map<std::string, int>;

std::string describe(const Upgrades& u, int fps) {
    std::string s;
    for (const auto& [k, v] : u) s += k + "=" + std::to_string(v) + " ";
    return s + "at " + std::to_string(fps) + " fps";
}

/// A frame rate, and which half of the table: 0 the first two tracks, 1 the others and the
/// combined states.
using Part = std::tuple<int, int>;
class DemoUpgrades : public ::testing::TestWithParam<Part> {};

TEST_P(DemoUpgrades, TheAutopilotCompletesTheSliceFromEveryUpgradeState) {
    const auto [fps, half] = GetParam();
    std::vector<Upgrades> states;
    int index = 0;
    for (const game::UpgradeTrack& track : game::ChronoSaveManager::TRACKS) {
        if ((index++ < 2) == (half == 0))
            for (int level = 1; level <= track.max; ++level) states.push_back({{track.key, level}});
    }
    if (half == 1) {
        Upgrades all_max, mixed;
        int i = 0;
        for (const game::UpgradeTrack& track : game::ChronoSaveManager::TRACKS) {
            all_max[track.key] = track.max;
            mixed[track.key] = 1 + (i++ % track.max);
        }
        states.push_back(all_max);
        states.push_back(mixed);
    }

    const auto began = std::chrono::steady_clock::now();
    int runs = 0;
    for (const Upgrades& state : states) {
        {
            SCOPED_TRACE(describe(state, fps));
            GameHarness h{{"--demo"}};
            ASSERT_TRUE(h.ok()) << h.error();
            game::ChronoSaveManager& save = game::Services::get()->save();
            for (const auto& [k, v] : state) save.data["upgrades"][k] = v;
            ASSERT_TRUE(save.save_now());
            ASSERT_TRUE(h.start(game::OVERWORLD_SCREEN));
            const double dt = 1.0 / fps;
            const double limit = game::DemoDriver::TIMEOUT + 30.0;
            while (h.step(1, dt) && h.tree().time() < limit) {
            }
            ++runs;
            EXPECT_TRUE(has_line(h, "[DemoDriver] result=complete")) << h.log().text(LogLevel::PRINT);
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("[DemoUpgrades] %d runs of the whole slice at %d fps (half %d) in %.1f s wall\n", runs, fps, half, wall);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, DemoUpgrades, ::testing::Combine(::testing::Values(30, 60, 144), ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<Part>& i) {
                             return std::to_string(std::get<0>(i.param)) + "fps_half" + std::to_string(std::get<1>(i.param));
                         });

} // namespace
} // namespace kel::test
