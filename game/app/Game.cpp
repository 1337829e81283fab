#include "game/app/Game.h"

#include "engine/core/Log.h"
#include "engine/gfx/nodes/CanvasRenderer.h"
#include "engine/ui/Gui.h"
#include "game/art/Gallery.h"
#include "engine/input/Input.h"
#include "game/app/BootScreen.h"
#include "game/menus/Hangar.h"
#include "game/menus/HighScores.h"
#include "game/menus/LevelSelect.h"
#include "game/menus/MainMenu.h"
#include "game/overworld/OverworldUiTypes.h"
#include "game/sector/SectorGame.h"
#include "game/services/Services.h"
#include "game/story/IntroCinematic.h"
#include "game/story/StoryBridge.h"

#include <cstdio>

namespace kel::game {

void declare_game_switches(CommandLine& cl) {
    for (const char* s : {"sector", "gates", "demo", "overworld", "gallery"}) cl.declare(s);
}

void register_screens(ScreenRegistry& registry) {
    registry.add(BOOT_SCREEN, [] { return std::make_unique<BootScreen>(); });
    registry.add(Gallery::PATH, [] { return std::make_unique<Gallery>(); });
    registry.add("scenes/sector/SectorGame", [] { return std::make_unique<SectorGame>(); });
    registry.add(IntroCinematic::PATH, [] { return std::make_unique<IntroCinematic>(); });
    registry.add(StoryBridge::PATH, [] { return std::make_unique<StoryBridge>(); });
    registry.add(MainMenu::PATH, [] { return std::make_unique<MainMenu>(); });
    registry.add(LevelSelect::PATH, [] { return std::make_unique<LevelSelect>(); });
    registry.add(Hangar::PATH, [] { return std::make_unique<Hangar>(); });
    // An overlay, not a screen: the play screen builds it from here for its results panel.
    registry.add(HighScores::PATH, [] { return std::make_unique<HighScores>(); });
}

void create_services(App& app) {
    Input::get().install_default_actions();
    // Drawing and the controls' input stage come first: screens built later
    // (and the prepared layouts they load) rely on both.
    CanvasRenderer::install(app);
    Gui::install(app.tree());
    register_overworld_ui_types();
    Services::create(app);
}

std::string first_screen(const CommandLine& cl, const AppConfig& config) {
    if (!config.start_screen.empty()) return config.start_screen;
    if (cl.has("gallery")) return Gallery::PATH;
    if (cl.has("overworld") || cl.has("gates") || cl.has("demo")) return OVERWORLD_SCREEN;
    return MainMenu::PATH;
}

int run_game(int argc, char** argv) {
    CommandLine& cl = CommandLine::program();
    AppConfig::declare_switches(cl);
    declare_game_switches(cl);
    cl.parse(argc, argv);

    AppConfig config = AppConfig::from_command_line(cl);
    App app(config);
    std::string error;
    if (!app.init(&error)) {
        log_error(error);
        return 1;
    }
    register_screens(app.tree().screens());
    create_services(app);

    std::string screen = first_screen(cl, app.config());
    if (!app.tree().screens().has(screen)) {
        std::string list;
        for (const auto& p : app.tree().screens().paths()) list += "\n  " + p;
        log_error(format("Unknown screen %s; registered screens:%s", screen.c_str(), list.c_str()));
        return 2;
    }
    app.start(screen);
    return app.run();
}

} // namespace kel::game
