#include "game/overworld/loop/MainGameController.h"

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/SceneTree.h"
#include "engine/input/Input.h"
#include "engine/platform/App.h"
#include "engine/platform/CommandLine.h"
#include "engine/scene3d/Node3D.h"
#include "engine/scene3d/Scene3DLoader.h"
#include "game/menus/SettingsPanel.h"
#include "game/overworld/actors/ContinentalThruster.h"
#include "game/overworld/actors/UmbraEncounter.h"
#include "game/overworld/actors/VolatileCorePickup.h"
#include "game/overworld/finale/ChoiceSystem.h"
#include "game/overworld/interface/DeathOverlay.h"
#include "game/overworld/interface/KelvarineHUD.h"
#include "game/overworld/interface/PauseMenu.h"
#include "game/overworld/interface/TutorialSequence.h"
#include "game/overworld/loop/CoreLoopManager.h"
#include "game/overworld/loop/OverworldSceneTypes.h"
#include "game/overworld/planner/AstrolabeUI.h"
#include "game/overworld/radio/AudioIntegrator.h"
#include "game/overworld/world/FloraSpawner.h"
#include "game/overworld/world/TerrainGenerator.h"
#include "game/services/InputMode.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/ScreenHandover.h"
#include "game/services/Services.h"

namespace kel::game {

namespace {

InputMode* input_mode() { return Services::get() ? &Services::get()->input_mode() : nullptr; }

void set_mode(Mode mode) {
    if (InputMode* m = input_mode()) m->set_mode(mode);
}

Mode mode() {
    InputMode* m = input_mode();
    return m ? m->mode() : Mode::BOOT;
}

} // namespace

MainGameController::MainGameController() : Node(NAME) { set_process_mode(ProcessMode::ALWAYS); }

MainGameController::~MainGameController() = default;

Node* MainGameController::_add_part(Node* parent, std::unique_ptr<Node> part) {
    if (!part) return nullptr;
    if (part->process_mode() == ProcessMode::INHERIT) part->set_process_mode(ProcessMode::PAUSABLE);
    return (parent ? parent : this)->add_child(std::move(part));
}

// ---- entering: the build ----------------------------------------------------------------------

void MainGameController::ready() {
    // The slice looks and hooks with the mouse; the campaign's finger emulation would
    // turn every click into a touch.
    if (App* app = App::instance()) app->set_touch_from_mouse(false);

    _set_boot_mode();
    _reset_slice_state();
    _build_level();
    _build_astrolabe();
    _build_interface();
    _build_audio();
    _build_directors();
    _built = true;
    if (!_check_world()) _refuse_broken_world();
}

bool MainGameController::_check_world() {
    struct Part {
        const char* what;
        const char* node;
    };
    // The parts without which the slice cannot be played: a runner to play it with, the
    // ground, the way to the thruster and the thruster itself.
    static constexpr Part PARTS[] = {{"runner", "CoreRunner"},
                                     {"terrain", "TerrainGenerator"},
                                     {"course", PAD.name},
                                     {"course", JUMP_ROCK.name},
                                     {"course", "Ridge_Middle"},
                                     {"thruster", "MainThruster"}};
    for (const Part& p : PARTS)
        if (!_level || !_level->find_node(p.node))
            _build_problems.push_back(format("%s: no \"%s\" in the built world", p.what, p.node));
    if (_terrain && (!_terrain->mesh() || !_terrain->collision()))
        _build_problems.push_back("terrain: \"TerrainGenerator\" made no ground");
    return _build_problems.empty();
}

void MainGameController::_refuse_broken_world() {
    for (const std::string& p : _build_problems) log_error("Overworld: the slice cannot be played: " + p);
    if (CommandLine::program().has("gates")) return;  // the self-check reports it and runs on
    App* app = App::instance();
    if (!app || app->headless()) {
        tree()->quit(1);
        return;
    }
    MainMenuHandover::notice = "THE SURFACE EXPEDITION COULD NOT START: " + _build_problems.front();
    if (!tree()->change_screen(MENU_PATH)) tree()->quit(1);
}

void MainGameController::_set_boot_mode() { set_mode(Mode::BOOT); }

void MainGameController::_reset_slice_state() {
    if (Services* s = Services::get()) s->bus().begin_slice();
}

void MainGameController::_build_level() {
    _level = static_cast<Node3D*>(_add_part(this, std::make_unique<Node3D>("Overworld3D")));
    _add_level_scene();
    _add_terrain();
    _add_flora();
    _add_course();
    _add_cores();
    _add_thruster();
    _add_umbra();
}

void MainGameController::_add_level_scene() {
    register_scene3d_types();
    register_overworld_scene_types();
    std::string why;
    std::unique_ptr<Node> scene = SceneLoader::load(LEVEL_SCENE, &why);
    if (!scene) {
        _build_problems.push_back("level scene: " + why);
        return;
    }
    _add_part(_level, std::move(scene));
}

void MainGameController::_add_terrain() {
    _terrain = static_cast<TerrainGenerator*>(_add_part(_level, std::make_unique<TerrainGenerator>()));
}

void MainGameController::_add_flora() {
    auto flora = std::make_unique<FloraSpawner>();
    flora->terrain = _terrain;
    _add_part(_level, std::move(flora));
}

void MainGameController::_add_cores() {
    for (int i = 0; i < 5; ++i) {
        auto core = std::make_unique<VolatileCorePickup>("Core_" + std::to_string(i));
        core->set_position(CORES[i]);
        _add_part(_level, std::move(core));
    }
}

void MainGameController::_add_thruster() { _add_part(_level, ContinentalThruster::build_main(THRUSTER_ORIGIN)); }

void MainGameController::_add_umbra() { _add_part(_level, std::make_unique<UmbraEncounter>()); }

std::vector<OrbitalSim::Well> MainGameController::map_wells() {
    return {{{900.0, -300.0}, 180.0, "gas_giant", 34.0},
            {{-500.0, -700.0}, 120.0, "gas_giant", 26.0},
            {{1800.0, 500.0}, 260.0, "black_hole", 18.0}};
}

void MainGameController::_build_astrolabe() {
    auto planner = std::make_unique<AstrolabeUI>();
    auto sim = std::make_shared<OrbitalSim>();
    sim->wells = map_wells();
    planner->sim = std::move(sim);
    planner->set_start_orbit(PLANET_START, PLANET_VELOCITY);
    planner->dest_world = NEW_HEARTH;
    Node* added = _add_part(this, std::move(planner));
    if (Services* s = Services::get()) s->bus().register_ref("astrolabe", added);
}

void MainGameController::_build_interface() {
    _add_part(this, KelvarineHUD::instantiate());
    if (std::unique_ptr<Node> subtitles = SceneLoader::load("scenes/ui/SubtitleDisplay"))
        _add_part(this, std::move(subtitles));
    _add_part(this, std::make_unique<DeathOverlay>());
    _add_part(this, std::make_unique<TutorialSequence>());
}

void MainGameController::_build_audio() { _add_part(this, std::make_unique<AudioIntegrator>()); }

void MainGameController::_build_directors() {
    _add_part(this, std::make_unique<CoreLoopManager>());
    _pause_menu = static_cast<PauseMenu*>(_add_part(this, std::make_unique<PauseMenu>()));
    _pause_menu->resume_pressed.connect(this, [this] { resume(); });
    _pause_menu->settings_pressed.connect(this, [this] { open_settings(); });
    _pause_menu->quit_pressed.connect(this, [this] { quit_to_menu(); });

    auto* layer = _add_part(this, SettingsPanel::make_layer(SettingsPanel::Where::OVERWORLD));
    _settings = find<SettingsPanel>(SettingsPanel::NAME);
    (void)layer;
    if (_settings)
        _settings->closed.connect(this, [this] {
            if (mode() == Mode::PAUSE && _pause_menu) _pause_menu->open();
        });

    // The core loop runs through the pause, so the core can freeze with the pause menu or the
    // choice card up: the death card (input mode DEAD) and the rewind take over from them then.
    if (Services* s = Services::get()) {
        s->input_mode().mode_changed.connect(this, [this](int, int to) {
            if (to == int(Mode::DEAD)) _drop_pausing_cards();
        });
        s->bus().chrono_rewind_triggered.connect(this, [this] { _drop_pausing_cards(); });
    }
}

// ---- one frame later: world_ready and the hand-over ---------------------------------------------

void MainGameController::process(double) {
    if (_ready_emitted || !_built) return;
    _hand_over();
}

void MainGameController::_hand_over() {
    _ready_emitted = true;
    world_ready.emit();
    set_mode(Mode::OVERWORLD);
    _attach_driver();
}

void MainGameController::_attach_driver() {
    const CommandLine& cl = CommandLine::program();
    const bool gates = cl.has("gates"), demo = cl.has("demo");
    if (!gates && !demo) return;
    // With both switches only the self-check runs.
    const DriverFactory& factory = gates ? self_check_factory : autopilot_factory;
    const char* what = gates ? "--gates" : "--demo";
    if (!factory) {
        log_warning(format("MainGameController: %s is not available in this build", what));
        return;
    }
    _add_part(this, factory());
}

// ---- pause menu ---------------------------------------------------------------------------------

void MainGameController::pause() {
    if (!_pause_menu) return;
    _pause_menu->open();
    tree()->set_pause(true);
    set_mode(Mode::PAUSE);
}

void MainGameController::resume() {
    if (_settings && _settings->is_open()) _settings->back();
    if (_pause_menu) _pause_menu->close();
    tree()->set_pause(false);
    set_mode(Mode::OVERWORLD);
}

// The choice card was for the attempt that ended: it goes unanswered (no effect runs on the
// next attempt), its pause lifted and the input mode left to the death card or the rewind.
void MainGameController::_drop_pausing_cards() {
    if (auto* card = tree()->find<ChoiceSystem>(ChoiceSystem::NAME)) card->withdraw(mode());
    _drop_pause_menu();
}

void MainGameController::_drop_pause_menu() {
    const bool settings_open = _settings && _settings->is_open();
    if (!settings_open && !(_pause_menu && _pause_menu->is_visible())) return;  // not paused by us
    if (settings_open) _settings->back();
    if (_pause_menu) _pause_menu->close();
    tree()->set_pause(false);
}

void MainGameController::open_settings() {
    if (!_settings) return;
    _settings->open();
    if (_pause_menu) _pause_menu->close();
}

void MainGameController::quit_to_menu() {
    tree()->set_pause(false);
    if (!tree()->change_screen(MENU_PATH)) log_warning(format("MainGameController: %s is not available", MENU_PATH));
}

// ---- keys ---------------------------------------------------------------------------------------

void MainGameController::unhandled_input(InputEvent& event) {
    if (event.is_action_pressed("astrolabe_toggle")) {
        InputMode* m = input_mode();
        if (!m || !m->is_gameplay()) return;  // not ours outside gameplay: left for others
        event.handled = true;
        if (auto* planner = Services::get()->bus().ref_as<AstrolabeUI>("astrolabe")) planner->open_map();
        return;
    }
    const bool pause_key = event.is_action_pressed(ACTION_PAUSE);
    if (!pause_key && !event.is_action_pressed(ACTION_CANCEL)) return;
    switch (mode()) {
    case Mode::OVERWORLD:
        // A pad pauses on Start: its B, the cancel action, crouches in play. Escape and the
        // phone's back request pause as before.
        if (!pause_key && event.type != InputType::BACK) return;
        event.handled = true;
        pause();
        break;
    case Mode::PAUSE:
        event.handled = true;
        // With the settings panel open, cancel goes back to the pause menu rather than
        // into the game under a panel that would stay on screen.
        if (_settings && _settings->is_open()) _settings->back();
        else resume();
        break;
    default:
        break;  // the Astrolabe closes itself; the death overlay has only buttons
    }
}

void MainGameController::notification(Notification what) {
    // Leaving the window mid-run pauses, so the pointer is free and nothing happens unseen.
    if ((what == Notification::FOCUS_OUT || what == Notification::APP_PAUSED) && mode() == Mode::OVERWORLD &&
        _ready_emitted)
        pause();
}

// ---- leaving ------------------------------------------------------------------------------------

void MainGameController::exit_tree() {
    if (tree()) tree()->set_pause(false);
    set_mode(Mode::UI);
    if (App* app = App::instance()) app->set_touch_from_mouse(true);
}

} // namespace kel::game
