// The game's start-up: its switches, the global services in their order, the
// screen registry, and the choice of the first screen. Shared by main() and
// the screen-test harness so both boot the same program.
#pragma once

#include "engine/platform/App.h"
#include "game/menus/MainMenu.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kel::game {

/// Declares the game's own switches (--sector, --gates, --demo, ...).
void declare_game_switches(CommandLine& cl);
/// What --help prints: the version, the usage line and every declared switch.
std::string usage_text(const CommandLine& cl);
/// Gives the window (when there is one) the game's icon.
void set_window_icon(App& app);
/// Registers every screen under its path ("scenes/ui/MainMenu", ...).
void register_screens(ScreenRegistry& registry);
/// Creates the global services in their fixed order; they outlive screens.
void create_services(App& app);
/// The files of the per-user data folder --record must never write over (the save, its
/// copies, the lock, the self-check's results).
std::vector<std::filesystem::path> kept_files();
/// Warns about each --sector value that is no level number of the catalogue (what the play
/// screen makes of it is said too).
void warn_bad_sector_values(const CommandLine& cl);
/// The screen the program starts on, given its switches.
std::string first_screen(const CommandLine& cl, const AppConfig& config);
/// The whole program: parse, boot, run; returns the exit code.
int run_game(int argc, char** argv);

/// Screen path of the 3D overworld slice (--overworld, --gates, --demo, and the main
/// menu's way in); not the level scene the slice's builder instances.
inline constexpr const char* OVERWORLD_SCREEN = MainMenu::OVERWORLD_PATH;
/// The window icon, one of the hicolor icons (tools/icongen).
inline constexpr const char* WINDOW_ICON = "art/icons/kelvarine-128.png";
/// Screen path of the bare boot screen (a fallback start for development).
inline constexpr const char* BOOT_SCREEN = "scenes/ui/Boot";

} // namespace kel::game
