/*
 * Supplies the boot hooks that make the bare harness run the game: switches first, then screens
 * and services.
 */
#include "support/game/GameHarness.h"

#include "game/app/Game.h"

namespace kel::test {

AppHarness::Boot game_boot() {
    return {[](CommandLine& cl) { game::declare_game_switches(cl); },
            [](App& app) {
                game::register_screens(app.tree().screens());
                game::create_services(app);
            }};
}

} // namespace kel::test
