#include "game/services/Services.h"


#include "engine/core/SceneTree.h"
#include "engine/gfx3d/GlobalShaderParams.h"
#include "engine/input/Input.h"
#include "engine/platform/App.h"
#include "engine/platform/CommandLine.h"
#include "engine/platform/Os.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/progress/ScratchFolder.h"
#include "engine/audio/AudioServer.h"
#include "game/services/DisplayOptions.h"
#include "game/services/InputMode.h"
#include "game/services/MusicDirector.h"
#include "game/services/Sfx.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/WaypointTracker.h"

namespace kel::game {

namespace {
Services* g_services = nullptr;

// The bus's view of the renderer's global shader parameters.
class RendererShaderParameters final : public GlobalShaderParameters {
public:
    bool is_declared(std::string_view name) const override { return GlobalShaderParams::instance().is_declared(name); }
    void set(std::string_view name, float value) override { GlobalShaderParams::instance().set(name, value); }
};
} // namespace

/// Holds the services in the tree: it lives outside every screen, runs
/// through the pause and gives them the input and frames they need.
class ServicesNode : public Node {
public:
    explicit ServicesNode(std::unique_ptr<Services> s) : Node("GlobalServices"), _s(std::move(s)) { g_services = _s.get(); }
    ~ServicesNode() override {
        if (g_services == _s.get()) g_services = nullptr;
    }

protected:
    // F11 and Alt+Enter switch the window mode on every screen. Taken in the early pass,
    // before a focused button sees Enter as its accept.
    void input(InputEvent& ev) override {
        if (ev.type != InputType::KEY || !ev.pressed || ev.echo) return;  // a held F11 toggles once
        const Input& in = Input::get();
        const bool alt = in.is_key_pressed("Left Alt") || in.is_key_pressed("Right Alt");
        if (ev.key == "F11" || (alt && (ev.key == "Return" || ev.key == "Keypad Enter"))) {
            ev.handled = true;
            _s->display().toggle_fullscreen();
        }
    }
    void process(double dt) override {
        _s->music().process(dt);
        _s->audio().update(dt);
    }
    void unhandled_input(InputEvent& ev) override {
        UnhandledInput in;
        in.focus_next_pressed = ev.is_action_pressed(ACTION_FOCUS_NEXT);
        in.tab_pressed = ev.type == InputType::KEY && ev.key == "Tab" && ev.pressed;
        if (in.focus_next_pressed || in.tab_pressed) _s->input_mode().unhandled_input(in);
    }

private:
    std::unique_ptr<Services> _s;
};

Services* Services::get() { return g_services; }

Services::~Services() { _audio_open.wait(); }  // before the server it opens a device for

void Services::create(App& app) {
    auto s = std::unique_ptr<Services>(new Services());
    SceneTree& tree = app.tree();

    ProgressPlatform pp;
    pp.data_dir = Os::user_data_dir(&pp.data_dir_problem);
    if (CommandLine::program().has("gates")) {
        // The self-check saves, rewinds and writes junk over the save: it does all that on a
        // scratch store of its own, so the player's files are only read, even under a kill.
        // Without a data folder the scratch store goes to the system's temporary folder.
        std::error_code ec;
        const std::filesystem::path parent = pp.data_dir.empty() ? std::filesystem::temp_directory_path(ec) : pp.data_dir;
        if (!parent.empty()) s->_scratch = std::make_unique<ScratchFolder>(parent);
        pp.work_dir = s->_scratch ? s->_scratch->path() : std::filesystem::path();
        if (pp.work_dir.empty() && !pp.data_dir.empty()) {
            pp.data_dir.clear();  // never the player's folder in its place
            pp.data_dir_problem = "the self-check cannot make its scratch folder";
        }
    } else {
        pp.hold_instance_lock = true;
    }
    pp.local_date = [] {
        LocalDateTime now = Os::local_now();
        return CalendarDate{now.year, now.month, now.day};
    };
    pp.set_frame_rate_cap = [&app](int fps) { app.set_max_fps(fps); };
    pp.stored = [] { Os::persist_user_data(); };
    s->_save = std::make_unique<ChronoSaveManager>(std::move(pp));

    DisplayHost display;
    display.set_fullscreen = [&app](bool on) { app.set_fullscreen(on); };
    display.set_frame_rate_cap = [&app](int fps) { app.set_max_fps(fps); };
    s->_display = std::make_unique<DisplayOptions>(*s->_save, std::move(display));
    s->_display->apply_stored();

    // The overworld's shaders read these (the sky, terrain, rock and flora react to the planet).
    GlobalShaderParams& globals = GlobalShaderParams::instance();
    for (const char* name : {"solar_distance", "thermal_momentum", "phase_blend", "void_progress", "heliovore_reveal"})
        globals.declare(name, 0.0f);
    s->_shader_params = std::make_unique<RendererShaderParameters>();
    s->_bus = std::make_unique<PlanetaryStateBus>(s->_shader_params.get());

    InputModeHost host;
    host.set_pointer_captured = [](bool on) { Input::get().set_mouse_captured(on); };
    host.release_action = [](std::string_view a) { Input::get().action_release(std::string(a)); };
    host.claim_keyboard = [](bool on) { Input::get().set_keyboard_claimed(on); };
    host.is_paused = [&tree] { return tree.is_paused(); };
    host.skip_radio_dialogue = [&tree] {
        if (auto* radio = dynamic_cast<SkipsCurrentLine*>(tree.find_node("AudioIntegrator"))) radio->skip_current();
    };
    host.demo = CommandLine::program().has("demo");
    s->_input_mode = std::make_unique<InputMode>(std::move(host));

    s->_audio = std::make_unique<AudioServer>();
    AudioSettings audio_settings;
    audio_settings.headless = app.headless();
    // Opening the output can take a tenth of a second: it happens beside the first screen's
    // build, and sounds asked for meanwhile wait for it.
    if (s->_audio->init_later(audio_settings))
        s->_audio_open = StartupTask::start([audio = s->_audio.get()] { audio->open_device(); });
    s->_sfx = std::make_unique<Sfx>(*s->_audio, *s->_save);
    s->_music = std::make_unique<MusicDirector>(*s->_audio, *s->_save, *s->_bus);
    s->_waypoints = std::make_unique<WaypointTracker>(*s->_bus, &tree);
    MusicDirector* music = s->_music.get();
    tree.call_deferred([music] {
        if (Services::get() && &Services::get()->music() == music) music->start_from_current_phase();
    });

    tree.add_service(std::make_unique<ServicesNode>(std::move(s)));
}

} // namespace kel::game
