// The program's frame loop and its link to the system. One frame, in order:
//   1. input: SDL events (or nothing headless), replayed and injected events,
//      synthetic events; each is recorded, annotated with its actions and
//      dispatched through the tree (the mouse also as a one-finger touch);
//   2. fixed ticks: an accumulator runs physics_tick 60 times per second of
//      frame time, however fast or slow the frames come, up to
//      SceneTree::MAX_TICKS_PER_FRAME in one frame (frames slower than 7.5
//      per second drop the rest, see SceneTree.h); what is left over, as a
//      fraction of a tick, is handed to the tree for drawing to blend by;
//   3. the frame update (process, timers, tweens) with the frame time;
//   4. drawing (not headless): the window is cleared, the render passes run in
//      their order (the 3D world, then the 2D canvas layers on top), the buffer
//      is swapped;
//   5. end of frame: deferred calls, frees, the screen switch;
//   6. the frame-rate cap.
// Headless, frames take --fixed-dt (default 1/60 s) and run flat out, so a
// replayed run repeats bit for bit.
#pragma once

#include "engine/core/SceneTree.h"
#include "engine/input/InputScript.h"
#include "engine/platform/CommandLine.h"
#include "engine/platform/Window.h"

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

union SDL_Event;

namespace kel {

struct AppConfig {
    std::string title = "Kelvarine";
    bool headless = false;
    double fixed_dt = 0.0;           ///< seconds per frame; 0 = measured frame time
    std::string replay_path;         ///< --replay=FILE
    std::string record_path;         ///< --record=FILE
    double quit_after = -1.0;        ///< seconds of game time; < 0 = never
    int width = 1280, height = 720;  ///< window (and headless viewport) size
    std::string start_screen;        ///< --screen=PATH (a development aid)
    std::filesystem::path resources; ///< resource root; empty = found from the executable
    std::string screenshot_path;     ///< --screenshot=PATH (taken when the program ends)
    /// --seed=N: the run seed (RunSeed). Unset: a replay's recorded seed (--record writes it),
    /// else fixed when headless or replaying, so those runs repeat, else taken from the clock and printed.
    std::optional<std::uint64_t> seed;
    /// Files the program reads or keeps (its save, its results): --record never truncates
    /// one of them, nor the replay or a packaged resource. Filled by the program.
    std::vector<std::filesystem::path> kept_files;
    /// Why the program cannot run as asked (a --quit-after it could never
    /// honour); "" when it can. init() refuses to start with it.
    std::string usage_error;

    /// Declares the engine's switches on `cl`.
    static void declare_switches(CommandLine& cl);
    /// Reads the engine's switches; odd values are warned about and defaulted,
    /// except those that would change how the run ends (see usage_error).
    static AppConfig from_command_line(const CommandLine& cl);
    /// Why --record may not write its file ("it is the replay being played", ...), "" when
    /// it may. `resources` is the resource root in use.
    std::string record_refusal(const std::filesystem::path& resources) const;
};

class App {
public:
    explicit App(AppConfig config);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    /// The running app (nullptr before one exists).
    static App* instance() { return s_instance; }

    /// Finds the resources, opens the window (unless headless), loads the
    /// replay and opens the record file. False with a message on failure.
    bool init(std::string* error);
    /// Installs the first screen at once (frame 0 is then its first frame).
    bool start(const std::string& screen_path);
    /// Runs frames until a quit is asked; returns the exit code.
    int run();
    /// One whole frame of `dt` seconds. False once the program should end.
    bool step_frame(double dt);

    SceneTree& tree() { return *_tree; }
    const AppConfig& config() const { return _config; }
    bool headless() const { return _config.headless; }
    Window* window() { return _window.is_open() ? &_window : nullptr; }
    std::uint64_t frame() const { return _frame; }
    /// Wall time of the last whole frame the loop ran (input to swap, without the frame-rate
    /// cap's wait), ms; 0 before the first and for frames stepped from outside run().
    double last_frame_work_ms() const { return _work_ms; }

    /// Queues an event for the next frame's input stage, as if it came from
    /// the system (recorded, mouse-as-touch applied).
    void inject(const ScriptEntry& entry) { _injected.push_back(entry); }
    void inject(const InputEvent& event);

    /// Reads the system's gamepads through SDL's game-controller API, plugged in and out
    /// while the game runs. On with a window; a headless run takes no device input, unless
    /// a test turns this on to drive SDL's virtual joysticks. False when SDL refuses.
    bool use_system_pads(bool on);

    /// The campaign screens get the mouse as one finger (on by default); the
    /// overworld turns it off (the mouse looks and hooks there, and its touch
    /// controls want real fingers only). Turning it off while the left button
    /// is held ends that finger with a cancelled release.
    void set_touch_from_mouse(bool on);
    bool touch_from_mouse() const { return _touch_from_mouse; }
    /// Frame-rate cap in frames per second; 0 removes it.
    void set_max_fps(int fps) { _max_fps = fps < 0 ? 0 : fps; }
    int max_fps() const { return _max_fps; }
    void set_vsync(bool on) { _window.set_vsync(on); }
    void set_fullscreen(bool on) { _window.set_fullscreen(on); }
    bool is_fullscreen() const { return _window.is_fullscreen(); }
    void set_clear_color(glm::vec4 c) { _window.set_clear_color(c); }

    // ---- drawing ---------------------------------------------------------------
    /// Pass orders: the frame starts (the device clears), the 3D world with its post
    /// effects, the 2D canvas layers and overlays, the frame ends.
    static constexpr int PASS_FRAME_BEGIN = -1000;
    static constexpr int PASS_WORLD = 0;
    static constexpr int PASS_CANVAS = 1000;
    static constexpr int PASS_FRAME_END = 10000;
    /// Installs (or, with an empty `draw`, removes) the drawing pass called `name`; passes run
    /// every frame in ascending `order` (equal orders in the order installed), never headless.
    void set_render_pass(const std::string& name, int order, std::function<void(App&)> draw);
    bool has_render_pass(const std::string& name) const;
    /// The 2D canvas pass (installed by the canvas renderer); empty removes it.
    void set_render_hook(std::function<void(App&)> hook) { set_render_pass("canvas", PASS_CANVAS, std::move(hook)); }
    /// Runs every pass once into the back buffer, without swapping (the loop calls it each
    /// frame with a window; screenshots call it once more before reading the pixels).
    void draw_frame();
    /// Runs once when the loop ends, before the window closes (screenshots).
    void set_exit_hook(std::function<void(App&)> hook) { _exit_hook = std::move(hook); }

private:
    void _gather(std::vector<ScriptEntry>& out);
    void _translate(const SDL_Event& e, std::vector<ScriptEntry>& out);
    void _translate_pad(const SDL_Event& e, std::vector<ScriptEntry>& out);
    void _close_pads();
    void _deliver(const ScriptEntry& entry);
    void _dispatch(InputEvent ev);
    int _finger_index(long long finger_id, bool allocate);

    static App* s_instance;
    AppConfig _config;
    std::unique_ptr<SceneTree> _tree;
    Window _window;
    std::optional<InputReplay> _replay;
    InputRecorder _recorder;
    std::vector<ScriptEntry> _injected;
    std::vector<ScriptEntry> _entries;  // this frame's input, gathered
    struct RenderPass {
        std::string name;
        int order = 0;
        std::function<void(App&)> draw;
    };
    std::vector<RenderPass> _passes;  // sorted by order
    std::function<void(App&)> _exit_hook;
    std::map<long long, int> _fingers;  // SDL finger id -> our finger index
    struct OpenPad {
        void* controller = nullptr;     // SDL_GameController
        int slot = 0;                   // our pad number
        std::array<float, 7> sent{};    // last axis values passed on, by PadAxis
    };
    std::map<int, OpenPad> _pads;       // SDL joystick instance id -> pad
    bool _pads_on = false;
    bool _touch_from_mouse = true;
    bool _mouse_left_down = false;
    int _max_fps = 0;
    double _accumulator = 0.0;
    double _work_ms = 0.0;
    std::uint64_t _frame = 0;
    bool _sdl_started = false;
};

} // namespace kel
