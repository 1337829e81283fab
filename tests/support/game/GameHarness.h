// The game booted headless for screen tests: the harness with the game's
// switches, global services and screens.
#pragma once

#include "support/AppHarness.h"

namespace kel::test {

/// The game's boot for AppHarness.
AppHarness::Boot game_boot();

/// A harness running the whole game: `GameHarness h({"--sector=3"});`
class GameHarness : public AppHarness {
public:
    explicit GameHarness(std::vector<std::string> args = {}, Seed seed = {})
        : AppHarness(std::move(args), game_boot(), std::move(seed)) {}
};

} // namespace kel::test
