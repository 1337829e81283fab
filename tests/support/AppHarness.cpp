/*
 * Runs an app inside the test process and drives it frame by frame. The constructor points the
 * per-user data directory at a temporary folder, parses the switches and initialises the app.
 * After that the input helpers queue events through inject(), and step() runs the frames that
 * deliver them. The environment variable, the command line and Input are process-wide, so two
 * harnesses alive at once would disturb each other.
 */
#include "support/AppHarness.h"
#include "support/InputEvents.h"

#include "engine/input/Input.h"

#include <cstdlib>

namespace kel::test {

AppHarness::AppHarness(std::vector<std::string> args, Boot boot, Seed seed) {
    if (const char* x = std::getenv("XDG_DATA_HOME")) {
        _had_xdg = true;
        _old_xdg = x;
    }
    setenv("XDG_DATA_HOME", _home.path().c_str(), 1);
    // Seeding comes before the app exists, so a save placed here is already on disk when init()
    // and boot.start run.
    if (seed) {
        std::error_code ec;
        std::filesystem::create_directories(data_dir(), ec);
        seed(data_dir());
    }
    _log = std::make_unique<LogCapture>(false);

    CommandLine& cl = CommandLine::program();
    // Drops switches left by an earlier harness in this process; the declarations below must
    // precede parse().
    cl = CommandLine();
    AppConfig::declare_switches(cl);
    if (boot.declare) boot.declare(cl);
    args.insert(args.begin(), "--headless");
    bool has_resources = false;
    for (const auto& a : args) has_resources |= a.rfind("--resources=", 0) == 0;
    if (!has_resources) args.push_back(std::string("--resources=") + KEL_SOURCE_DIR);
    cl.parse(args);

    Input::get().reset();
    _app = std::make_unique<App>(AppConfig::from_command_line(cl));
    _ok = _app->init(&_error);
    if (_ok && boot.start) boot.start(*_app);
}

AppHarness::~AppHarness() {
    // The app goes first, while its log capture and redirected data directory still exist.
    _app.reset();
    _log.reset();
    if (_had_xdg) setenv("XDG_DATA_HOME", _old_xdg.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    Input::get().reset();
}

std::filesystem::path AppHarness::data_dir() const { return _home.path() / "kelvarine"; }

bool AppHarness::start(const std::string& screen_path) { return _ok && _app->start(screen_path); }

bool AppHarness::step(int frames, double dt) {
    for (int i = 0; i < frames; ++i)
        if (!_app->step_frame(dt)) return false;
    return true;
}

// Rounds to the nearest whole frame: at 1/60, 0.1 s gives 6.5, cut to 6, while 0.008 s gives 0.98,
// so no frame runs.
bool AppHarness::step_seconds(double seconds, double dt) { return step(int(seconds / dt + 0.5), dt); }

void AppHarness::key(const std::string& key_name, bool pressed) {
    _app->inject(key_event(key_name, pressed));
}

void AppHarness::key_repeat(const std::string& key_name) {
    _app->inject(key_event(key_name, true, true));
}

// The release is only queued here; it takes a further step() to deliver it.
void AppHarness::tap_key(const std::string& key_name) {
    key(key_name, true);
    step();
    key(key_name, false);
}

void AppHarness::touch(TouchPhase phase, glm::vec2 pos, int index) {
    _app->inject(touch_event(phase, pos, index));
}

void AppHarness::mouse_button(MouseButton b, bool pressed, glm::vec2 pos) {
    _app->inject(mouse_button_event(b, pressed, pos));
}

void AppHarness::mouse_motion(glm::vec2 pos, glm::vec2 rel) {
    _app->inject(mouse_motion_event(pos, rel));
}

void AppHarness::back() {
    InputEvent e;
    e.type = InputType::BACK;
    e.pressed = true;
    _app->inject(e);
}

void AppHarness::focus(bool focused) {
    ScriptEntry s;
    s.kind = ScriptEntry::Kind::FOCUS;
    s.focused = focused;
    _app->inject(s);
}

} // namespace kel::test
