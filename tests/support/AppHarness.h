// Boots the real game headless for screen tests: a temporary per-user data
// directory, the game's services and screens, fixed-length frames, injected
// input, named-node lookup and the captured log.
#pragma once

#include "engine/core/Log.h"
#include "engine/platform/App.h"
#include "support/TempDir.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kel::test {

class AppHarness {
public:
    /// What a program adds to the bare engine: its switches, then its screens
    /// and services once the app is up. GameHarness.h gives the game's.
    struct Boot {
        std::function<void(CommandLine&)> declare;
        std::function<void(App&)> start;
    };
    /// Runs on the per-user data directory before anything starts (to place a player's save).
    using Seed = std::function<void(const std::filesystem::path& data_dir)>;
    /// `args` are extra switches ("--sector=3"); --headless is implied.
    explicit AppHarness(std::vector<std::string> args = {}, Boot boot = {}, Seed seed = {});
    ~AppHarness();

    bool ok() const { return _ok; }
    const std::string& error() const { return _error; }
    App& app() { return *_app; }
    SceneTree& tree() { return _app->tree(); }
    /// The per-user data directory of this run (inside a temporary folder).
    std::filesystem::path data_dir() const;

    /// Switches to a screen at once (it is ready on return).
    bool start(const std::string& screen_path);
    /// Runs n frames of dt seconds; false if the program asked to quit.
    bool step(int frames = 1, double dt = 1.0 / 60.0);
    bool step_seconds(double seconds, double dt = 1.0 / 60.0);

    // Input, delivered on the next frame.
    void key(const std::string& key_name, bool pressed);
    void tap_key(const std::string& key_name);  ///< press, one frame, release
    void key_repeat(const std::string& key_name); ///< the system's repeat of a held key (echo)
    void touch(TouchPhase phase, glm::vec2 pos, int index = 0);
    void mouse_button(MouseButton b, bool pressed, glm::vec2 pos);
    void mouse_motion(glm::vec2 pos, glm::vec2 rel = {0, 0});
    void back();
    void focus(bool focused);

    Node* find(const std::string& name) const { return _app->tree().find_node(name); }
    template <class T>
    T* find(const std::string& name) const { return dynamic_cast<T*>(find(name)); }
    LogCapture& log() { return *_log; }

private:
    TempDir _home;
    std::string _old_xdg;
    bool _had_xdg = false;
    std::unique_ptr<LogCapture> _log;
    std::unique_ptr<App> _app;
    bool _ok = false;
    std::string _error;
};

} // namespace kel::test
