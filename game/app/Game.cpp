#include "game/app/Game.h"

#include "engine/core/Log.h"
#include "engine/gfx/Image.h"
#include "engine/gfx/Noise.h"
#include "engine/gfx/nodes/CanvasRenderer.h"
#include "engine/input/Input.h"
#include "engine/platform/Os.h"
#include "engine/platform/StartupProfile.h"
#include "engine/platform/StartupTask.h"
#include "engine/scene3d/SceneRenderer3D.h"
#include "engine/ui/Gui.h"
#include "game/app/BootScreen.h"
#include "game/art/Gallery.h"
#include "game/art/Gallery3D.h"
#include "game/art/SectorArt.h"
#include "game/menus/Hangar.h"
#include "game/menus/HighScores.h"
#include "game/menus/LevelSelect.h"
#include "game/menus/MainMenu.h"
#include "game/menus/SettingsPanel.h"
#include "game/overworld/loop/MainGameController.h"
#include "game/flight/SectorDefs.h"
#include "game/overworld/loop/OverworldUiTypes.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/sector/SectorGame.h"
#include "game/selfcheck/DemoDriver.h"
#include "game/selfcheck/TestDriver.h"
#include "game/progress/PlayerOptions.h"
#include "game/services/ControlBindings.h"
#include "game/services/DisplayOptions.h"
#include "game/services/Services.h"
#include "game/story/IntroCinematic.h"
#include "game/story/StoryBridge.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <unistd.h>

namespace kel::game {

void declare_game_switches(CommandLine& cl) {
    cl.declare("sector", "open the play screen on level N (1-50) each time it is entered; the game starts as usual "
                         "(menu or intro film): --screen=scenes/sector/SectorGame starts on it", "N");
    cl.declare("overworld", "start on the 3D overworld slice");
    cl.declare("gates", "run the overworld's self-check (exit code 0 when every gate passes, else 1)");
    cl.declare("demo", "let the autopilot play the overworld, the pointer left free");
    cl.declare("gallery", "show every shader, burst, button and font (development aid)");
    cl.declare("gallery3d", "show the 3D renderer's exhibits, from page N (development aid)", "N");
    cl.declare("quality", "3D quality tier: high or low (default: low on software GL)", "TIER");
}

std::string usage_text(const CommandLine& cl) {
    return format("Kelvarine %s \xe2\x80\x94 steer a frozen planet to a new sun.\n"
                  "\n"
                  "Usage: kelvarine [SWITCH]...\n"
                  "\n"
                  "%s"
                  "\n"
                  "Progress is saved in kelvarine_save.json in the per-user data directory\n"
                  "($XDG_DATA_HOME/kelvarine/, by default ~/.local/share/kelvarine/).\n",
                  Os::version(), cl.help_text().c_str());
}

void set_window_icon(App& app) {
    Window* window = app.window();
    if (!window) return;
    if (auto icon = Image::load_resource(WINDOW_ICON)) window->set_icon(icon->pixels.data(), icon->width, icon->height);
}

void register_screens(ScreenRegistry& registry) {
    registry.add(BOOT_SCREEN, [] { return std::make_unique<BootScreen>(); });
    registry.add(Gallery::PATH, [] { return std::make_unique<Gallery>(); });
    registry.add(Gallery3D::PATH, [] {
        long long page = CommandLine::program().get_int_prefix("gallery3d").value_or(1);
        return std::make_unique<Gallery3D>(int(std::clamp(page, 1LL, (long long)Gallery3D::PAGE_COUNT)) - 1);
    });
    registry.add("scenes/sector/SectorGame", [] { return std::make_unique<SectorGame>(); });
    registry.add(IntroCinematic::PATH, [] { return std::make_unique<IntroCinematic>(); });
    registry.add(StoryBridge::PATH, [] { return std::make_unique<StoryBridge>(); });
    registry.add(MainMenu::PATH, [] { return std::make_unique<MainMenu>(); });
    registry.add(LevelSelect::PATH, [] { return std::make_unique<LevelSelect>(); });
    registry.add(Hangar::PATH, [] { return std::make_unique<Hangar>(); });
    // An overlay, not a screen: the play screen builds it from here for its results panel.
    registry.add(HighScores::PATH, [] { return std::make_unique<HighScores>(); });
    registry.add(OVERWORLD_SCREEN, [] { return std::make_unique<MainGameController>(); });
    MainGameController::self_check_factory = [] { return std::make_unique<TestDriver>(); };
    MainGameController::autopilot_factory = [] { return std::make_unique<DemoDriver>(); };
    registry.add(SettingsPanel::PATH, [] { return SettingsPanel::make_layer(SettingsPanel::Where::CAMPAIGN); });
    registry.add(SettingsPanel::CONTROLS_PATH, [] {
        return SettingsPanel::make_layer(std::make_unique<SettingsPanel>(
            SettingsPanel::Where::MAIN_MENU, SettingsPanel::Page::CONTROLS, ControlBindings::Part::SURFACE));
    });
}

void create_services(App& app) {
    Input::get().install_default_actions();
    SectorGame::bind_actions();
    ControlBindings::remember_defaults();
    // Drawing and the controls' input stage come first: screens built later
    // (and the prepared layouts they load) rely on both.
    CanvasRenderer::install(app);
    set_window_icon(app);
    SceneRenderer3D* world = SceneRenderer3D::install(app);
    Gui::install(app.tree());
    register_overworld_ui_types();
    StartupProfile::mark("renderers");
    Services::create(app);
    ControlBindings::load(Services::get()->save());
    // The player's own options, as the settings panel last left them.
    SectorArt::set_interface_scale(float(PlayerOptions::interface_scale(Services::get()->save())));
    SectorArt::set_colour_vision(PlayerOptions::colour_vision(Services::get()->save()));
    SettingsPanel::apply_master_volume();
    warn_bad_sector_values(CommandLine::program());
    // The stored 3D quality: "auto" takes the renderer's own choice for this GL device.
    Services::get()->display().set_render_quality_hook([&app](const std::string& tier) {
        SceneRenderer3D* scene = SceneRenderer3D::of(app.tree());
        if (!scene) return;
        Renderer3D& r = scene->renderer();
        QualityTier t = Renderer3D::default_tier(r.device());
        if (tier != "auto") parse_quality_tier(tier, t);
        r.set_quality(t);
        scene->dynamic_resolution().reset();   // the tier's own scale is a new starting point
    });
    // The frame rate dynamic resolution holds (a safety net for slow machines; off on a GPU in "auto").
    Services::get()->display().set_frame_rate_hook([&app](const std::string& mode, bool battery_saver) {
        SceneRenderer3D* scene = SceneRenderer3D::of(app.tree());
        if (!scene) return;
        const bool software = Renderer3D::is_software_renderer(scene->renderer().device().description());
        scene->dynamic_resolution().set_target_fps(DisplayOptions::resolution_goal_fps(mode, battery_saver, software));
    });
    // --quality wins over the stored setting for this run (the settings panel can still change it).
    if (auto tier = CommandLine::program().value("quality")) {
        QualityTier t;
        if (parse_quality_tier(*tier, t)) world->renderer().set_quality(t);
        else log_warning(format("Bad value --quality=%s (expected high or low); keeping \"%s\"", tier->c_str(),
                                quality_tier_name(world->renderer().quality())));
    }
    // Only now: the tier comes from the stored setting and --quality, both applied above.
    SceneRenderer3D::announce(app);
    // The slice draws no nebula: the noise images the 2D screens' backdrops (and the 3D
    // renderer's own noise, already made into its texture) were made from are given back
    // there, and made again, the same, when a backdrop asks for them after it.
    app.tree().screen_changed.connect([&app](Node*) {
        if (app.tree().current_screen_path() == OVERWORLD_SCREEN) release_noise_cache();
    });
}

std::vector<std::filesystem::path> kept_files() {
    std::string why;
    const std::filesystem::path dir = Os::user_data_dir(&why);
    if (dir.empty()) return {};
    std::vector<std::filesystem::path> out;
    for (const char* name : {ChronoSaveManager::SAVE_FILE, ChronoSaveManager::DAMAGED_COPY, ChronoSaveManager::LOCK_FILE,
                             TestDriver::RESULTS_FILE})
        out.push_back(dir / name);
    out.push_back(dir / (std::string(ChronoSaveManager::TEMP_FILE) + "." + std::to_string(long(::getpid()))));
    return out;
}

void warn_bad_sector_values(const CommandLine& cl) {
    static constexpr std::string_view PREFIX = "--sector=";
    const int count = SectorDefs::count();
    for (const std::string& a : cl.raw()) {
        if (a == "--sector") {
            log_warning("Bad value --sector (expected --sector=N, a level number); ignored");
            continue;
        }
        if (a.compare(0, PREFIX.size(), PREFIX) != 0 || count <= 0) continue;
        const std::string v = a.substr(PREFIX.size());
        const bool digits = !v.empty() && v.size() <= 9 && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
        const int n = digits ? std::stoi(v) : 0;
        if (digits && n >= 1 && n <= count) continue;
        // The play screen still opens the level it always made of such a value.
        const int used = SectorGame::choose_level(-1, {a}, 0, count) + 1;
        log_warning(format("Bad value --sector=%s (expected a level number from 1 to %d); using level %d", v.c_str(),
                           count, used));
    }
}

std::string first_screen(const CommandLine& cl, const AppConfig& config) {
    if (!config.start_screen.empty()) return config.start_screen;
    if (cl.has("gallery")) return Gallery::PATH;
    if (cl.has("gallery3d")) return Gallery3D::PATH;
    if (cl.has("overworld") || cl.has("gates") || cl.has("demo")) return OVERWORLD_SCREEN;
    return MainMenu::PATH;
}

int run_game(int argc, char** argv) {
    StartupProfile::begin();
    CommandLine& cl = CommandLine::program();
    declare_game_switches(cl);
    AppConfig::declare_switches(cl);
    cl.parse(argc, argv);
    if (cl.has("help")) {
        std::fputs(usage_text(cl).c_str(), stdout);
        return 0;
    }
    if (cl.has("version")) {
        std::printf("Kelvarine %s\n", Os::version());
        return 0;
    }

    AppConfig config = AppConfig::from_command_line(cl);
    config.kept_files = kept_files();
    if (!config.usage_error.empty()) {
        log_error(config.usage_error);
        return 2;
    }
    // The backdrop's noise images are a good part of the first screen's build, and the 3D
    // renderer's of its set-up: made on a worker while the window and the GL driver start,
    // they are ready when those are built.
    StartupTask backdrop = StartupTask::start([headless = config.headless] {
        SectorArt::prepare_nebula_noise();
        if (!headless) Renderer3D::prepare_noise();
    });
    App app(config);
    std::string error;
    if (!app.init(&error)) {
        log_error(error);
        return 1;
    }
    StartupProfile::mark("window and GL");
    register_screens(app.tree().screens());
    create_services(app);
    StartupProfile::mark("services");

    std::string screen = first_screen(cl, app.config());
    if (!app.tree().screens().has(screen)) {
        std::string list;
        for (const auto& p : app.tree().screens().paths()) list += "\n  " + p;
        log_error(format("Unknown screen %s; registered screens:%s", screen.c_str(), list.c_str()));
        return 2;
    }
    backdrop.wait();
    StartupProfile::mark("backdrop noise");
    app.start(screen);
    StartupProfile::mark("first screen built");
    return app.run();
}

} // namespace kel::game
