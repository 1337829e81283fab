/*
 * Starts the real application inside a test process and drives it one frame at a time. The
 * constructor rebuilds the global command line, resets the global input state, then brings up app,
 * screens, services and renderer in that order; _ok stays false if it returns early. The input
 * helpers only hand events to the app, so a test calls step() afterwards to see their effect.
 */
#include "support/game/WindowedGame.h"
#include "support/InputEvents.h"

#include "engine/input/Input.h"
#include "engine/platform/CommandLine.h"
#include "engine/ui/Gui.h"
#include "game/app/Game.h"

#include <cstdlib>

namespace kel::test {

WindowedGame::WindowedGame(glm::ivec2 size, bool headless, std::vector<std::string> args) {
    setenv("XDG_DATA_HOME", _home.path().c_str(), 1);
    // The final 0 keeps a driver already set in the environment, while the 1 above replaces the
    // data folder.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    CommandLine& cl = CommandLine::program();
    cl = CommandLine();
    AppConfig::declare_switches(cl);
    game::declare_game_switches(cl);
    args.push_back("--fixed-dt=0.016666666666666666");
    bool has_resources = false;
    // rfind with position 0 is a starts-with test, so a caller's own --resources switch suppresses
    // the source-tree default.
    for (const auto& a : args) has_resources |= a.rfind("--resources=", 0) == 0;
    if (!has_resources) args.push_back(std::string("--resources=") + KEL_SOURCE_DIR);
    cl.parse(args);
    AppConfig cfg = AppConfig::from_command_line(cl);
    cfg.headless = headless;
    cfg.width = size.x;
    cfg.height = size.y;
    Input::get().reset();
    _app = std::make_unique<App>(cfg);
    std::string error;
    if (!_app->init(&error)) return;
    if (!headless && !_app->window()) return;
    game::register_screens(_app->tree().screens());
    game::create_services(*_app);
    _renderer = CanvasRenderer::install(*_app);
    if (!Gui::of(&_app->tree())) Gui::install(_app->tree());
    _ok = _renderer && (headless || !_renderer->device().is_null());
}

WindowedGame::~WindowedGame() {
    // The app goes before _home, a member that outlives this body, so its data folder still exists
    // during shutdown.
    _app.reset();
    Input::get().reset();
}

bool WindowedGame::open(const std::string& path) { return _app->start(path); }

void WindowedGame::step(int n, double dt) {
    for (int i = 0; i < n; ++i) _app->step_frame(dt);
}

void WindowedGame::touch(TouchPhase phase, glm::vec2 pos) {
    _app->inject(touch_event(phase, pos));
}

void WindowedGame::key(const std::string& key_name, bool pressed) {
    _app->inject(key_event(key_name, pressed));
}

void WindowedGame::mouse_button(MouseButton b, bool pressed, glm::vec2 pos) {
    _app->inject(mouse_button_event(b, pressed, pos));
}

void WindowedGame::mouse_motion(glm::vec2 pos, glm::vec2 rel) {
    _app->inject(mouse_motion_event(pos, rel));
}

void WindowedGame::finish() {
    if (_renderer) _renderer->device().finish();
}

} // namespace kel::test
