// The whole game as the program runs it, for render tests and benchmarks: a real App
// with its window (SDL's offscreen driver when there is no display: an EGL pbuffer on
// Mesa's software rasteriser) or headless, the game's services and screens, a private
// per-user data folder, and input injected as the system would deliver it.
//
//   kel::test::WindowedGame game({1280, 720});
//   if (!game.ok()) ...                  // no GL context here
//   game.open(SectorGame::PATH);         // frame 0 is the screen's first frame
//   game.step(60);
#pragma once

#include "engine/core/InputEvent.h"
#include "engine/gfx/nodes/CanvasRenderer.h"
#include "engine/platform/App.h"
#include "support/TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace kel::test {

class WindowedGame {
public:
    /// `headless`: no window, the null device (the canvas is still built every frame).
    /// `args` are extra switches.
    explicit WindowedGame(glm::ivec2 size, bool headless = false, std::vector<std::string> args = {});
    ~WindowedGame();
    WindowedGame(const WindowedGame&) = delete;
    WindowedGame& operator=(const WindowedGame&) = delete;

    /// Up, and drawing with GL unless headless.
    bool ok() const { return _ok; }
    App& app() { return *_app; }
    CanvasRenderer* renderer() { return _renderer; }
    /// Switches to a screen at once; false when it is not registered.
    bool open(const std::string& path);
    Node* screen() const { return _app->tree().current_screen(); }
    /// n whole frames of dt seconds each, drawn as the program draws them.
    void step(int n = 1, double dt = 1.0 / 60.0);
    /// Queues a touch (finger 0) for the next frame.
    void touch(TouchPhase phase, glm::vec2 pos);
    /// Queue a key, a mouse button or a mouse motion for the next frame, as the system
    /// delivers them (so --record writes them).
    void key(const std::string& key_name, bool pressed);
    void mouse_button(MouseButton b, bool pressed, glm::vec2 pos);
    void mouse_motion(glm::vec2 pos, glm::vec2 rel = {0, 0});
    SceneTree& tree() { return _app->tree(); }
    template <class T>
    T* find(const std::string& name) const { return dynamic_cast<T*>(_app->tree().find_node(name)); }
    /// Waits until the GL device has finished every frame submitted so far.
    void finish();

private:
    TempDir _home;
    std::unique_ptr<App> _app;
    CanvasRenderer* _renderer = nullptr;
    bool _ok = false;
};

} // namespace kel::test
