/*
 * Runs a program from its command line to its exit code: switches become an AppConfig, init()
 * prepares resources, replay, recorder, SDL and window in that order, start() installs a screen,
 * and run() repeats step_frame() until the tree asks to quit. In a frame, SDL events, replayed
 * entries and injected ones are gathered into one list, recorded and delivered; then come the
 * fixed physics ticks, the frame update and the drawing. Device input becomes ScriptEntry values
 * before the tree sees it, which is what lets a recording stand in for the devices.
 */
#include "engine/platform/App.h"
#include "engine/platform/StartupProfile.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/RunSeed.h"
#include "engine/input/Gamepad.h"
#include "engine/input/Input.h"
#include "engine/platform/FrameLoop.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kel {

App* App::s_instance = nullptr;

// ---- configuration ------------------------------------------------------------

void AppConfig::declare_switches(CommandLine& cl) {
    cl.declare("headless", "no window, no GL, silent audio; frames take --fixed-dt and run flat out");
    cl.declare("fixed-dt", "every frame lasts S seconds (default 1/60 when headless), so runs repeat", "S");
    cl.declare("quit-after", "end with exit code 0 after S seconds of game time", "S");
    cl.declare("record", "write every input event with its frame number (JSON lines)", "FILE");
    cl.declare("replay", "feed recorded input back at the same frames", "FILE");
    cl.declare("window", "window size, also the virtual size when headless (default 1280x720)", "WxH");
    cl.declare("screen", "start on any registered screen (development aid)", "PATH");
    cl.declare("resources", "take the packaged resources (data/, shaders/, audio/, art/, scenes/) from DIR", "DIR");
    cl.declare("screenshot", "save the last frame as a PNG when the program ends", "PATH");
    cl.declare("seed", "seed of every random choice of the run (default: a replay's recorded seed, else fixed "
                       "when headless or replaying, else from the clock, printed)", "N");
    cl.declare("profile-startup", "print where the time from start to the first shown frame went (one line)");
    cl.declare("help", "print this list and exit (also -h)");
    cl.declare("version", "print the version and exit");
}

// Reads the switches into a config. An empty file name or a malformed --window or --seed logs a
// warning and the run goes on without it, while a bad --quit-after fills usage_error, which makes
// init() fail.
AppConfig AppConfig::from_command_line(const CommandLine& cl) {
    AppConfig c;
    c.headless = cl.has("headless");
    StartupProfile::enable(cl.has("profile-startup") || std::getenv("KEL_STARTUP_TRACE"));  // the variable: same, for benchmarks
    // Zero stands for real time: run() then measures each frame with the clock. A headless run is
    // never left at zero.
    c.fixed_dt = cl.get_double("fixed-dt", c.headless ? 1.0 / 60.0 : 0.0, 1e-4, 1.0);
    if (c.headless && c.fixed_dt <= 0.0) c.fixed_dt = 1.0 / 60.0;
    // An empty file name would be ignored without a word: the run would go unrecorded,
    // or play without its script, and nobody would know.
    auto file_value = [&cl](const char* name, const char* expected, const char* instead) {
        std::optional<std::string> v = cl.value(name);
        if (v && v->empty())
            log_warning(format("Bad value --%s= (expected --%s=%s); %s", name, name, expected, instead));
        return v.value_or("");
    };
    c.replay_path = file_value("replay", "FILE", "playing without a replay");
    c.record_path = file_value("record", "FILE", "not recording");
    // A run asked to end must end: a value that cannot be honoured stops the
    // program at once rather than letting it run forever.
    if (auto q = cl.value("quit-after")) {
        if (auto s = cl.number("quit-after", 0.0, 1e7)) c.quit_after = *s;
        else
            c.usage_error =
                format("Bad value --quit-after=%s (expected seconds of game time from 0 to 1e7)", q->c_str());
    }
    if (auto w = cl.value("window")) {
        int ww = 0, hh = 0;
        char tail = 0;
        // The trailing %c catches leftovers: "1280x720" fills two fields and passes, "1280x720p"
        // fills three and is refused.
        if (std::sscanf(w->c_str(), "%dx%d%c", &ww, &hh, &tail) == 2 && ww >= 160 && hh >= 120 && ww <= 16384 &&
            hh <= 16384) {
            c.width = ww;
            c.height = hh;
        } else {
            log_warning(format("Bad value --window=%s (expected WIDTHxHEIGHT, e.g. 1280x720); using 1280x720", w->c_str()));
        }
    }
    c.start_screen = cl.get("screen");
    c.resources = cl.get("resources");
    c.screenshot_path = file_value("screenshot", "PATH", "no screenshot is taken");
    if (auto v = cl.value("seed")) {
        char* end = nullptr;
        errno = 0;
        const unsigned long long n = std::strtoull(v->c_str(), &end, 10);
        // strtoull alone is too lenient: it wraps "-1" to a huge number, stops quietly at the "a"
        // of "12a", and reports overflow only through errno, which is why errno is cleared before
        // the call.
        if (!v->empty() && v->front() != '-' && end && *end == 0 && errno == 0) c.seed = std::uint64_t(n);
        else log_warning(format("Bad value --seed=%s (expected a whole number from 0); using the default seed", v->c_str()));
    }
    return c;
}

namespace {

// Both name one file: the same file (links followed) when it exists, else the same path.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    if (std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec))
        return std::filesystem::equivalent(a, b, ec) && !ec;
    // weakly_canonical accepts a path whose last parts do not exist yet, so "x/../run.log" and
    // "run.log" still compare equal before the file is created.
    return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

// `file` is an existing file inside one of the resource folders.
bool is_resource(const std::filesystem::path& file, const std::filesystem::path& root) {
    std::error_code ec;
    if (root.empty() || !std::filesystem::exists(file, ec)) return false;
    // Links are resolved first, so a link lying elsewhere that points into a resource folder
    // counts as that resource.
    const std::filesystem::path f = std::filesystem::canonical(file, ec);
    if (ec) return false;
    for (const char* folder : {"data", "shaders", "audio", "art", "scenes"}) {
        const std::filesystem::path dir = std::filesystem::weakly_canonical(root / folder, ec);
        // Relative to root/data, root/data/a/b.json gives "a/b.json" and is inside;
        // root/saves/b.json gives "../saves/b.json" and is not. An empty result means the two
        // paths cannot be related.
        const auto rel = f.lexically_relative(dir);
        if (!rel.empty() && *rel.begin() != "..") return true;
    }
    return false;
}

} // namespace

// Gives the reason why the record file must not be written, or an empty string when it may be or
// no recording was asked for. It has to be asked before the recorder opens the file.
std::string AppConfig::record_refusal(const std::filesystem::path& resources) const {
    if (record_path.empty()) return "";
    const std::filesystem::path rec = record_path;
    if (!replay_path.empty() && same_file(rec, replay_path)) return "it is the replay being played";
    for (const std::filesystem::path& kept : kept_files)
        if (same_file(rec, kept)) return "it is " + kept.string() + ", which the game reads and keeps";
    if (is_resource(rec, resources)) return "it is one of the game's packaged resources";
    return "";
}

// ---- life -----------------------------------------------------------------------

App::App(AppConfig config) : _config(std::move(config)), _tree(std::make_unique<SceneTree>()) {
    s_instance = this;
    // Before anything is built: every random choice of the run draws from a stream of it.
    if (_config.seed) {
        RunSeed::set(*_config.seed);
    } else if (_config.headless || !_config.replay_path.empty()) {
        RunSeed::set(RunSeed::FIXED_DEFAULT);
    } else {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        // The remainder keeps a clock seed below 10^12, so at most 12 digits have to be typed back
        // after --seed=.
        RunSeed::set(RunSeed::mix(std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count())) %
                     1000000000000ULL);
        log_print(format("Run seed: %llu (repeat this run's random choices with --seed=%llu)",
                        (unsigned long long)RunSeed::get(), (unsigned long long)RunSeed::get()));
    }
    // The configured size serves until init() opens a window and reads the real one; headless it
    // holds until something sets another, such as a RESIZE entry.
    _tree->set_viewport_size({float(_config.width), float(_config.height)});
}

App::~App() {
    _tree.reset();  // nodes go before the window and SDL
    _close_pads();
    _recorder.close();
    _window.close();
    // The hooks set in init() capture this App, and the input state is not a member of it, so they
    // are replaced with empty ones before the App is gone.
    Input::get().set_pointer_hooks({});
    if (_sdl_started) SDL_Quit();
    // A later App may have put itself here meanwhile; its pointer is left alone.
    if (s_instance == this) s_instance = nullptr;
}

// Prepares everything a run needs and returns false at the first step that fails, with the reason
// in error when the caller passed one. Checks that need no SDL come first, so a bad switch, folder
// or replay ends the run before a window appears. What was already started is undone by the
// destructor.
bool App::init(std::string* error) {
    if (!_config.usage_error.empty()) {
        if (error) *error = _config.usage_error;
        return false;
    }
    // Resources first: nothing can be shown without them.
    std::filesystem::path root = _config.resources;
    if (root.empty()) {
        // SDL allows this call before SDL_Init. The string belongs to the caller, hence SDL_free;
        // without one the working directory is searched.
        char* base = SDL_GetBasePath();
        std::filesystem::path exe_dir = base ? std::filesystem::path(base) : std::filesystem::current_path();
        if (base) SDL_free(base);
        root = Resources::locate_for_executable(exe_dir);
        if (root.empty()) {
            if (error)
                *error = "Resources not found: no data/ folder beside the program (" + exe_dir.string() +
                         ") or in ../share/kelvarine; use --resources=DIR";
            return false;
        }
    } else {
        std::error_code ec;
        // A folder given by --resources is taken or refused as it is, with no falling back to the
        // search above.
        if (!std::filesystem::is_directory(root / "data", ec)) {
            if (error) *error = "Resources not found: " + root.string() + " has no data/ folder";
            return false;
        }
    }
    Resources::set_root(root);

    if (!_config.replay_path.empty()) {
        std::string why;
        _replay = InputReplay::load(_config.replay_path, &why);
        if (!_replay) {
            if (error) *error = "Bad replay file: " + why;
            return false;
        }
        // The recording's own seed, so its random choices come out as they did; --seed still wins.
        // Nothing has drawn from the seed yet: no screen is built before this.
        if (!_config.seed && _replay->seed()) RunSeed::set(*_replay->seed());
    }
    // Opening the record file truncates it: checked before, so it can never be the save.
    if (std::string why = _config.record_refusal(root); !why.empty()) {
        if (error) *error = "Refusing --record=" + _config.record_path + ": " + why;
        return false;
    }
    if (!_config.record_path.empty()) {
        if (!_recorder.open(_config.record_path)) {
            if (error) *error = "Cannot write the record file " + _config.record_path;
            return false;
        }
        // The seed is the first entry written, and after a replay's own seed was adopted above, so
        // the new recording carries the seed this run really uses.
        ScriptEntry seed;
        seed.kind = ScriptEntry::Kind::SEED;
        seed.seed = RunSeed::get();
        _recorder.write(seed);
    }

    // Real touches arrive as touches only; the mouse becomes a finger by our own rule.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // With the button trapped, Android delivers it as the SDLK_AC_BACK key, which _translate turns
    // into a BACK event.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    if (_config.headless) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        if (error) *error = std::string("Cannot start SDL: ") + SDL_GetError();
        return false;
    }
    // Set only once SDL_Init has succeeded: the polling in _gather, use_system_pads and the
    // destructor's SDL_Quit all depend on it.
    _sdl_started = true;

    if (!_config.headless) {
        std::string why;
        if (!_window.open(_config.title, _config.width, _config.height, &why)) {
            if (error) *error = "Cannot open a window (" + why + "). Run with --headless to play without a display.";
            return false;
        }
        // The drawable size is in pixels and may differ from the size asked for: on a display with
        // scale 2, a 1280x720 window can have 2560x1440 of them.
        glm::ivec2 d = _window.drawable_size();
        _tree->set_viewport_size({float(d.x), float(d.y)});
        use_system_pads(true);
    }
    // Headless the pointer is only the input state's own (tests read it back).
    Input::PointerHooks hooks;
    hooks.capture = [this](bool on) { _window.set_mouse_captured(on); };
    hooks.warp = [this](glm::vec2 p) { _window.warp_mouse(p); };
    hooks.center = [this] { return _tree->viewport_size() * 0.5f; };
    Input::get().set_pointer_hooks(std::move(hooks));
    return true;
}

// Turns the system's gamepads on or off and returns whether the wish was met. It fails before
// init() has started SDL or when the controller subsystem does not start; asking for on twice does
// nothing the second time.
bool App::use_system_pads(bool on) {
    if (!_sdl_started) return false;
    if (!on) {
        // The farewell events must be made before _close_pads empties the map that knows the
        // slots. They wait in _injected, so the game meets them in the next frame's input.
        for (auto& [id, pad] : _pads) {  // the game sees them go
            ScriptEntry gone;
            gone.event.type = InputType::PAD_CONNECTION;
            gone.event.pad = pad.slot;
            _injected.push_back(gone);
        }
        _close_pads();
        if (_pads_on) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        _pads_on = false;
        return true;
    }
    if (_pads_on) return true;
    // Buttons by position, so the bottom face button accepts on every family of pad; the
    // prompts name it as the pad prints it.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log_warning(format("Gamepads are not available: %s", SDL_GetError()));
        return false;
    }
    _pads_on = true;  // pads already plugged in arrive as device-added events
    return true;
}

void App::_close_pads() {
    for (auto& [id, pad] : _pads) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad.controller));
    _pads.clear();
}

bool App::start(const std::string& screen_path) {
    if (!_tree->change_screen(screen_path)) return false;
    // Install now, outside any frame: frame 0 is the new screen's first frame.
    _tree->_flush_screen_change();
    return true;
}

// Hands the frame loop two callbacks, one per frame and one for the end, and returns what the loop
// returns. Both use this App, which must outlive the loop.
int App::run() {
    using clock = std::chrono::steady_clock;
    FrameLoopHooks loop;
    loop.flat_out = _config.headless;
    loop.frame = [this, last = clock::now()](double& min_frame_seconds) mutable {
        const auto frame_start = clock::now();
        double dt = _config.fixed_dt;
        if (dt <= 0.0) {
            dt = std::chrono::duration<double>(frame_start - last).count();
            if (dt > 0.5) dt = 0.5;  // a stall (breakpoint, suspend) must not fast-forward the world
            // For frame 0 the time since `last` would be the set-up between building the callback
            // and the first call, so a plain 1/60 s is used. A fixed step skips this whole block.
            if (_frame == 0) dt = 1.0 / 60.0;
        }
        last = frame_start;
        // The passes of this frame read the last frame's time; this one's is known after it.
        const bool go_on = step_frame(dt);
        _work_ms = std::chrono::duration<double, std::milli>(clock::now() - frame_start).count();
        if (!go_on) return false;
        // Tells the loop the shortest time a frame may take: a limit of 50 gives 0.02 s, and a
        // limit of 0 or less gives 0, which is no limit.
        min_frame_seconds = _max_fps > 0 ? 1.0 / _max_fps : 0.0;
        return true;
    };
    loop.finish = [this] {
        // The hook runs while the recorder is still open and before the exit code is read, so a
        // code it sets on the tree still counts.
        if (_exit_hook) _exit_hook(*this);
        _recorder.close();
        return _tree->exit_code();
    };
    return run_frame_loop(std::move(loop));
}

// One frame: input, ticks, update, drawing, bookkeeping. Input goes first so the ticks and the
// update of this frame already see it. A quit asked for on the way does not cut the frame short
// here; it shows in the return value, which is false when the loop should stop.
bool App::step_frame(double dt) {
    Input& input = Input::get();
    input.begin_frame(_frame, _tree->physics_frame());

    _entries.clear();  // kept across frames: a frame with input allocates nothing for it
    _gather(_entries);
    for (const auto& e : _entries) {
        // Written before delivery, and only what _gather brought. Touches made from the mouse and
        // edges made from the sticks are left out, because a replay derives them again from the
        // recorded events.
        _recorder.write(e);
        _deliver(e);
    }
    // Synthetic events join the same path (they may produce more; bounded).
    for (int round = 0; round < 8; ++round) {
        // Each round takes what was queued so far, and handlers may queue more while it is
        // dispatched, which the next round picks up. Eight rounds is the limit, so two handlers
        // answering each other cannot hang the frame.
        auto synthetic = input.take_synthetic();
        if (synthetic.empty()) break;
        for (auto& ev : synthetic) {
            ev.synthetic = true;
            _dispatch(std::move(ev));
        }
    }

    _accumulator += dt;
    int ticks = 0, dropped = 0;
    // The small tolerance forgives rounding: when the frame length equals the tick length, a sum a
    // hair too small would otherwise give no tick in one frame and two in a later one.
    while (_accumulator + 1e-9 >= SceneTree::PHYSICS_DT) {
        _accumulator -= SceneTree::PHYSICS_DT;
        // The time of a dropped tick is still taken off the accumulator, so no backlog reaches the
        // next frame. Were the limit 8 with 12 ticks due, 8 would run and 4 be counted as dropped.
        if (ticks >= SceneTree::MAX_TICKS_PER_FRAME) {  // far behind: drop ticks rather than spiral
            ++dropped;
            continue;
        }
        input.begin_tick(_tree->physics_frame());
        _tree->physics_tick(SceneTree::PHYSICS_DT);
        input.end_tick();
        ++ticks;
    }
    // The tolerance above can leave a tiny negative rest, which would make the fraction below
    // negative.
    if (_accumulator < 0.0) _accumulator = 0.0;
    if (dropped > 0) _tree->_count_dropped_ticks(dropped);
    // The part of a tick already elapsed but not simulated: a rest of a quarter tick gives 0.25.
    _tree->set_physics_fraction(_accumulator / SceneTree::PHYSICS_DT);

    _tree->process_frame(dt);

    if (_window.is_open()) {
        glm::ivec2 d = _window.drawable_size();
        // Read again each frame, so a resize shows up here whoever caused it, the user, the system
        // or a replay.
        _tree->set_viewport_size({float(d.x), float(d.y)});
        if (_frame == 0) StartupProfile::mark("first update");
        draw_frame();
        _window.swap();
    }
    StartupProfile::frame_shown();  // headless: the first frame's end

    _tree->end_frame();
    ++_frame;
    // A negative limit means none; 0 ends the run after its first frame. A quit already asked for
    // is left alone, so its exit code is not overwritten by 0.
    if (_config.quit_after >= 0.0 && _tree->time() + 1e-9 >= _config.quit_after && !_tree->quit_requested())
        _tree->quit(0);
    return !_tree->quit_requested();
}

// ---- drawing ------------------------------------------------------------------

void App::set_render_pass(const std::string& name, int order, std::function<void(App&)> draw) {
    // A name stands for one pass: setting it again replaces the old one, and an empty function
    // just removes it.
    std::erase_if(_passes, [&](const RenderPass& p) { return p.name == name; });
    if (!draw) return;
    // upper_bound places the new pass behind those of equal order: adding 10 to 0, 10, 20 gives 0,
    // 10, new 10, 20. A replaced pass therefore also moves behind its equals.
    auto at = std::upper_bound(_passes.begin(), _passes.end(), order,
                               [](int o, const RenderPass& p) { return o < p.order; });
    _passes.insert(at, RenderPass{name, order, std::move(draw)});
}

bool App::has_render_pass(const std::string& name) const {
    return std::any_of(_passes.begin(), _passes.end(), [&](const RenderPass& p) { return p.name == name; });
}

void App::draw_frame() {
    if (!_window.is_open()) return;
    _window.clear();
    // Passes draw over one another in ascending order, so the highest order ends up on top.
    for (size_t i = 0; i < _passes.size(); ++i) _passes[i].draw(*this);
}

// ---- input ------------------------------------------------------------------

void App::inject(const InputEvent& event) {
    ScriptEntry e;
    e.kind = ScriptEntry::Kind::EVENT;
    e.event = event;
    // Queued rather than delivered at once: the next _gather takes it, so an injected event is
    // stamped, recorded and delivered like one from a device.
    _injected.push_back(std::move(e));
}

void App::set_touch_from_mouse(bool on) {
    if (on == _touch_from_mouse) return;
    // Switched off with the button held, the finger would stay down for good, as the real release
    // no longer makes a touch. A cancelled release lifts it.
    if (!on && _mouse_left_down) {
        _mouse_left_down = false;
        InputEvent t;
        t.type = InputType::TOUCH;
        t.phase = TouchPhase::RELEASE;
        t.index = 0;
        t.cancelled = true;
        t.from_mouse = true;
        t.position = Input::get().mouse_position();
        // Delivered with the next round of synthetic events, never recorded:
        // a replay makes it again from the same call.
        Input::get().parse_input_event(std::move(t));
    }
    _touch_from_mouse = on;
}

// Collects the frame's entries in a fixed order: devices, then the replay, then injected ones. The
// list must come in empty, since every entry in it gets the current frame number.
void App::_gather(std::vector<ScriptEntry>& out) {
    if (_sdl_started) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            // The queue is emptied in headless runs too, but there its events are dropped unless
            // pads were switched on.
            if (!_config.headless) _translate(e, out);
            else if (_pads_on) _translate_pad(e, out);  // headless: only pads a test asked for
        }
    }
    if (_replay)
        for (auto& r : _replay->take(_frame)) out.push_back(std::move(r));
    for (auto& i : _injected) out.push_back(std::move(i));
    _injected.clear();
    for (auto& e : out) e.frame = _frame;
}

// Maps SDL's finger ids, which can be any number, to small indices. Only a press may allocate one;
// for an unknown finger that moves or lifts the answer is -1.
int App::_finger_index(long long id, bool allocate) {
    auto it = _fingers.find(id);
    if (it != _fingers.end()) return it->second;
    if (!allocate) return -1;
    int idx = 0;
    // Finds the lowest index not in use: with 0 and 2 taken it gives 1. The break leaves before
    // ++idx, so idx is still the free one.
    for (bool taken = true; taken; ++idx) {
        taken = false;
        for (auto& [k, v] : _fingers)
            if (v == idx) taken = true;
        if (!taken) break;
    }
    _fingers[id] = idx;
    return idx;
}

// Turns one SDL event into the entries the game understands, with positions in drawable pixels.
// Events with no meaning here add nothing. Adding copies the entry, so `s` can be changed and
// added again.
void App::_translate(const SDL_Event& e, std::vector<ScriptEntry>& out) {
    ScriptEntry s;
    InputEvent& ev = s.event;
    // For mouse buttons; inside this method it hides the function of the same name below, which
    // maps gamepad buttons.
    auto button_of = [](Uint8 b) {
        switch (b) {
        case SDL_BUTTON_LEFT: return MouseButton::LEFT;
        case SDL_BUTTON_RIGHT: return MouseButton::RIGHT;
        case SDL_BUTTON_MIDDLE: return MouseButton::MIDDLE;
        default: return MouseButton::NONE;
        }
    };
    switch (e.type) {
    case SDL_QUIT:
        s.kind = ScriptEntry::Kind::QUIT;
        s.code = 0;
        out.push_back(s);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (e.key.keysym.sym == SDLK_AC_BACK) {
            // One BACK event per press: the release and the repeats of a held button are
            // swallowed, and none of them reaches the game as a key.
            if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                ev.type = InputType::BACK;
                ev.pressed = true;
                out.push_back(s);
            }
            break;
        }
        // Repeats of a held key arrive as echo presses: the held state ignores
        // them, and each receiver decides whether it takes them.
        ev.type = InputType::KEY;
        ev.key = SDL_GetKeyName(e.key.keysym.sym);
        ev.pressed = e.type == SDL_KEYDOWN;
        ev.echo = ev.pressed && e.key.repeat != 0;
        // SDL returns an empty name for a key it cannot name, and such a key could not be bound or
        // told apart.
        if (!ev.key.empty()) out.push_back(s);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // A mouse event SDL made out of a touch is refused, or one tap would arrive both as a
        // touch and as a click.
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        ev.type = InputType::MOUSE_BUTTON;
        ev.button = button_of(e.button.button);
        if (ev.button == MouseButton::NONE) break;
        ev.pressed = e.type == SDL_MOUSEBUTTONDOWN;
        ev.position = _window.to_pixels({float(e.button.x), float(e.button.y)});
        out.push_back(s);
        break;
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID || e.wheel.y == 0) break;
        int mx = 0, my = 0;
        // The pointer position is asked for separately, as the wheel event is not read for one
        // here.
        SDL_GetMouseState(&mx, &my);
        ev.type = InputType::MOUSE_BUTTON;
        ev.button = e.wheel.y > 0 ? MouseButton::WHEEL_UP : MouseButton::WHEEL_DOWN;
        ev.position = _window.to_pixels({float(mx), float(my)});
        ev.pressed = true;
        // A wheel step has no held state, so it becomes a press and a release at once, and code
        // written for buttons works for it unchanged. Only the sign of y counts: y = 3 gives one
        // such pair, as y = 1 does.
        out.push_back(s);
        ev.pressed = false;
        out.push_back(s);
        break;
    }
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        ev.type = InputType::MOUSE_MOTION;
        ev.position = _window.to_pixels({float(e.motion.x), float(e.motion.y)});
        ev.relative = _window.to_pixels({float(e.motion.xrel), float(e.motion.yrel)});
        out.push_back(s);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
        glm::ivec2 d = _window.drawable_size();
        ev.type = InputType::TOUCH;
        ev.phase = e.type == SDL_FINGERDOWN ? TouchPhase::PRESS
                   : e.type == SDL_FINGERUP ? TouchPhase::RELEASE
                                            : TouchPhase::DRAG;
        ev.index = _finger_index((long long)e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        // A finger whose press was never seen is ignored until it comes down again.
        if (ev.index < 0) break;
        // SDL gives finger positions as a share of the window from 0 to 1: x = 0.5 on a drawable
        // 1280 wide is pixel 640.
        ev.position = {e.tfinger.x * float(d.x), e.tfinger.y * float(d.y)};
        ev.pressed = e.type != SDL_FINGERUP;
        // Freed after its index was read, so the release still carries it and the next finger down
        // can take it over.
        if (e.type == SDL_FINGERUP) _fingers.erase((long long)e.tfinger.fingerId);
        out.push_back(s);
        break;
    }
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            s.kind = ScriptEntry::Kind::FOCUS;
            s.focused = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            out.push_back(s);
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            // Recorded so a replay (headless too) meets the same sizes at the same frames.
            const glm::ivec2 d = _window.drawable_size();
            s.kind = ScriptEntry::Kind::RESIZE;
            // Clamped to the limits ScriptEntry sets for a size, so a window shrunk to almost
            // nothing still yields an entry within them.
            s.width = std::clamp(d.x, ScriptEntry::MIN_WIDTH, ScriptEntry::MAX_SIDE);
            s.height = std::clamp(d.y, ScriptEntry::MIN_HEIGHT, ScriptEntry::MAX_SIDE);
            out.push_back(s);
        }
        break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
        _translate_pad(e, out);
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        _tree->notify_all(Notification::APP_PAUSED);
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        _tree->notify_all(Notification::APP_RESUMED);
        break;
    default:
        break;
    }
}

namespace {

PadKind kind_of(SDL_GameController* c) {
    // Decides only what a pad is called and how its buttons are named in prompts; an unknown type
    // is GENERIC. The Joy-Con constants exist from SDL 2.24 on, hence the version check.
    switch (SDL_GameControllerGetType(c)) {
    case SDL_CONTROLLER_TYPE_XBOX360:
    case SDL_CONTROLLER_TYPE_XBOXONE: return PadKind::XBOX;
    case SDL_CONTROLLER_TYPE_PS3:
    case SDL_CONTROLLER_TYPE_PS4:
    case SDL_CONTROLLER_TYPE_PS5: return PadKind::PLAYSTATION;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
#if SDL_VERSION_ATLEAST(2, 24, 0)
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR:
#endif
        return PadKind::NINTENDO;
    default: return PadKind::GENERIC;
    }
}

PadButton button_of(Uint8 b) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
    case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::BACK;
    case SDL_CONTROLLER_BUTTON_GUIDE: return PadButton::GUIDE;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::START;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return PadButton::LEFT_STICK;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return PadButton::RIGHT_STICK;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LEFT_SHOULDER;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RIGHT_SHOULDER;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DPAD_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DPAD_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DPAD_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DPAD_RIGHT;
    default: return PadButton::NONE;  // paddles and the like are not used
    }
}

PadAxis axis_of(Uint8 a) {
    switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTX: return PadAxis::LEFT_X;
    case SDL_CONTROLLER_AXIS_LEFTY: return PadAxis::LEFT_Y;
    case SDL_CONTROLLER_AXIS_RIGHTX: return PadAxis::RIGHT_X;
    case SDL_CONTROLLER_AXIS_RIGHTY: return PadAxis::RIGHT_Y;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return PadAxis::LEFT_TRIGGER;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return PadAxis::RIGHT_TRIGGER;
    default: return PadAxis::NONE;
    }
}

} // namespace

// Handles the gamepad events, for _translate and directly for headless runs. SDL names a pad by
// its instance id; the game sees a slot instead, so everything but the arrival looks the id up in
// _pads and is dropped when it is unknown.
void App::_translate_pad(const SDL_Event& e, std::vector<ScriptEntry>& out) {
    ScriptEntry s;
    InputEvent& ev = s.event;
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
        // In this one event `which` is a device index, good only for opening; the removal, button
        // and axis events carry the instance id, which is asked for below.
        SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
        if (!c) {
            log_warning(format("Cannot open a gamepad: %s", SDL_GetError()));
            return;
        }
        const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        if (_pads.count(id)) {  // announced twice (it was there at start-up as well)
            // SDL counts how often a controller was opened, so this close only gives back the
            // second opening and the pad in use stays open.
            SDL_GameControllerClose(c);
            return;
        }
        int slot = 0;
        // The lowest free slot, found as in _finger_index: with pads in slots 0 and 1, pulling out
        // 0 and plugging in another gives the new one slot 0, while the pad in slot 1 keeps its
        // place.
        for (bool taken = true; taken; ++slot) {
            taken = false;
            for (auto& [k, p] : _pads) taken |= p.slot == slot;
            if (!taken) break;
        }
        _pads[id] = OpenPad{c, slot, {}};
        const char* name = SDL_GameControllerName(c);
        ev.type = InputType::PAD_CONNECTION;
        ev.pressed = true;
        ev.pad = slot;
        ev.pad_kind = kind_of(c);
        ev.pad_name = name ? name : "Gamepad";
        log_print(format("Gamepad %d plugged in: %s (%s)", slot, ev.pad_name.c_str(), Gamepad::kind_name(ev.pad_kind)));
        out.push_back(s);
        return;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        auto it = _pads.find(e.cdevice.which);
        if (it == _pads.end()) return;
        ev.type = InputType::PAD_CONNECTION;
        ev.pressed = false;
        // The slot is copied out before the erase, which ends the life of the record `it` points
        // to.
        ev.pad = it->second.slot;
        SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second.controller));
        _pads.erase(it);
        log_print(format("Gamepad %d pulled out", ev.pad));
        out.push_back(s);
        return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        auto it = _pads.find(e.cbutton.which);
        ev.pad_button = button_of(e.cbutton.button);
        if (it == _pads.end() || ev.pad_button == PadButton::NONE) return;
        ev.type = InputType::PAD_BUTTON;
        ev.pad = it->second.slot;
        ev.pressed = e.type == SDL_CONTROLLERBUTTONDOWN;
        out.push_back(s);
        return;
    }
    case SDL_CONTROLLERAXISMOTION: {
        auto it = _pads.find(e.caxis.which);
        ev.pad_axis = axis_of(e.caxis.axis);
        if (it == _pads.end() || ev.pad_axis == PadAxis::NONE) return;
        // Raw values run from -32768 to 32767; the clamp turns the lowest, about -1.00003, into
        // exactly -1, which the end test below relies on.
        const float v = std::clamp(float(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
        // Sticks report every tremor; pass on changes a player could mean (1/512 of the
        // throw), and always the rest and end positions.
        float& sent = it->second.sent[size_t(ev.pad_axis)];
        // Compared with the last value passed on, not the last one read, so a slow drift adds up
        // until it gets through. The step is about 64 raw units: after 16000, a reading of 16040
        // is held back and one of 16070 goes out.
        if (std::fabs(v - sent) < 1.0f / 512.0f && v != 0.0f && std::fabs(v) != 1.0f) return;
        sent = v;
        ev.type = InputType::PAD_AXIS;
        ev.pad = it->second.slot;
        ev.axis_value = v;
        out.push_back(s);
        return;
    }
    default:
        return;
    }
}

// Carries out one entry, whether it came from a device, a replay or inject(), so all three act
// alike. Input events also pass through the mouse-as-finger rule at the end.
void App::_deliver(const ScriptEntry& entry) {
    switch (entry.kind) {
    case ScriptEntry::Kind::QUIT:
        _tree->quit(entry.code);
        return;
    case ScriptEntry::Kind::FOCUS:
        // Keys let go while another window has the focus are not reported to this one, so
        // everything held is released here, before the tree hears of the loss.
        if (!entry.focused) Input::get().release_all();
        _tree->notify_all(entry.focused ? Notification::FOCUS_IN : Notification::FOCUS_OUT);
        return;
    case ScriptEntry::Kind::RESIZE:
        // With a window the frame reads the new size back from it (it may differ: a
        // fullscreen window keeps its size, a window manager may refuse); headless the
        // viewport simply takes it.
        if (_window.is_open()) {
            // For a resize the system itself reported, the sizes already match and nothing is set;
            // a replayed one really changes the window.
            if (_window.drawable_size() != glm::ivec2(entry.width, entry.height))  // not the system's own
                _window.set_drawable_size({entry.width, entry.height});
        } else {
            _tree->set_viewport_size({float(entry.width), float(entry.height)});
        }
        return;
    case ScriptEntry::Kind::SEED:  // read when the replay is loaded; never one of a frame's entries
        return;
    case ScriptEntry::Kind::EVENT:
        break;
    }
    const InputEvent& ev = entry.event;
    _dispatch(ev);
    if (!_touch_from_mouse) return;
    // The mouse as one finger: left button down, motion while held, up.
    if (ev.type == InputType::MOUSE_BUTTON && ev.button == MouseButton::LEFT && ev.pressed != _mouse_left_down) {
        _mouse_left_down = ev.pressed;
        InputEvent t;
        t.type = InputType::TOUCH;
        t.phase = ev.pressed ? TouchPhase::PRESS : TouchPhase::RELEASE;
        t.pressed = ev.pressed;
        t.index = 0;
        t.position = ev.position;
        t.from_mouse = true;
        _dispatch(std::move(t));
    } else if (ev.type == InputType::MOUSE_MOTION && _mouse_left_down) {
        InputEvent t;
        t.type = InputType::TOUCH;
        t.phase = TouchPhase::DRAG;
        t.pressed = true;
        t.index = 0;
        t.position = ev.position;
        t.relative = ev.relative;
        t.from_mouse = true;
        _dispatch(std::move(t));
    }
}

// The way every input event takes to the tree. The input state is fed first, so a handler that
// asks it during dispatch already finds this event applied.
void App::_dispatch(InputEvent ev) {
    Input& input = Input::get();
    input.annotate(ev);
    input.feed(ev);
    _tree->dispatch_input(ev);
    // Stick presses and releases the event made, already applied to the state.
    for (InputEvent& edge : input.take_derived()) _tree->dispatch_input(edge);
}

} // namespace kel
