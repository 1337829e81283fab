// The global services, created once at start-up in a fixed order (the save
// store first: the others read their settings from it) and kept for the
// whole run, through screen switches and the pause.
#pragma once

#include "engine/platform/StartupTask.h"

#include <memory>

namespace kel {
class App;
class AudioServer;
}

namespace kel::game {

class ChronoSaveManager;
class ScratchFolder;
class GlobalShaderParameters;
class PlanetaryStateBus;
class InputMode;
class Sfx;
class MusicDirector;
class WaypointTracker;
class DisplayOptions;

/// Offered by the overworld's radio player so Tab can skip the line in progress.
class SkipsCurrentLine {
public:
    virtual ~SkipsCurrentLine() = default;
    virtual void skip_current() = 0;
};

class Services {
public:
    /// The running program's services; nullptr before create() and after shutdown.
    static Services* get();

    /// Creates every service in order and hangs them in the app's tree.
    static void create(App& app);

    ChronoSaveManager& save() { return *_save; }
    /// Fullscreen, the battery saver's cap and the render quality, over the save.
    DisplayOptions& display() { return *_display; }
    PlanetaryStateBus& bus() { return *_bus; }
    InputMode& input_mode() { return *_input_mode; }
    AudioServer& audio() { return *_audio; }
    Sfx& sfx() { return *_sfx; }
    /// The music director, known to the screens as `Music`.
    MusicDirector& music() { return *_music; }
    /// The overworld's current navigation target.
    WaypointTracker& waypoints() { return *_waypoints; }

    ~Services();

private:
    Services() = default;
    friend class ServicesNode;

    // Declared in creation order; destroyed in reverse.
    std::unique_ptr<ScratchFolder> _scratch;  // the self-check's save store, with --gates
    std::unique_ptr<ChronoSaveManager> _save;
    std::unique_ptr<DisplayOptions> _display;
    std::unique_ptr<GlobalShaderParameters> _shader_params; // the bus writes through it
    std::unique_ptr<PlanetaryStateBus> _bus;
    std::unique_ptr<InputMode> _input_mode;
    std::unique_ptr<AudioServer> _audio;
    StartupTask _audio_open;  // the output device, opened beside the main thread
    std::unique_ptr<Sfx> _sfx;
    std::unique_ptr<MusicDirector> _music;
    std::unique_ptr<WaypointTracker> _waypoints;
};

} // namespace kel::game
