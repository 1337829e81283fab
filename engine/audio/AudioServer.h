// The audio engine as the game sees it: named buses with levels, sends and
// filters, the players that play streams on them, and the output device.
//
// Everything here is main-thread only, but for open_device(). Changes are gathered and handed to the
// mixer once per update() (or render()); the mixer runs in the SDL audio
// callback. Without a device (headless, or none found) the same graph is
// mixed on the main thread: update(dt) advances it by dt so sounds end on
// time, and render() hands the mixed samples to a caller (tests, tools).
//
// Index
//   AudioSettings     how init() sets up the output
//   AudioServer       lifetime (init, or init_later + open_device), buses, bus effects,
//                     players, per-frame update, offline render
#pragma once

#include "engine/audio/AudioEffect.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/AudioStream.h"
#include "engine/audio/Decibel.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

struct AudioSettings {
    bool headless = false;       ///< Never open a device; mix on the main thread.
    int mix_rate = 48000;        ///< Requested output rate in Hz (a device may choose another).
    int device_buffer_frames = 1024; ///< Frames per device callback (21 ms at 48 kHz).
    /// Without a device, update(dt) mixes dt worth of audio and throws it away,
    /// so voices finish and positions move in real time. Tests that call
    /// render() themselves turn this off.
    bool advance_in_update = true;
};

class AudioServer {
public:
    static constexpr int MAX_BUSES = 16;       ///< Including Master.
    static constexpr int MAX_BUS_EFFECTS = 4;  ///< Per bus.
    static constexpr int MAX_PLAYERS = 64;     ///< Players alive at once.

    AudioServer();
    ~AudioServer();
    AudioServer(const AudioServer&) = delete;
    AudioServer& operator=(const AudioServer&) = delete;

    /// Opens the output. A missing device is not an error: the server runs
    /// silent and says so in one warning line. True when a device is playing.
    bool init(const AudioSettings& settings = {});
    /// init() in two halves, so start-up need not wait for the output: opening a device can
    /// take a tenth of a second. This half sets the server up (and starts SDL's audio);
    /// open_device() does the slow rest, on any thread. Until update() finds the device open
    /// the server is silent and its voices hold still, so a sound started meanwhile is heard
    /// from its beginning. False when no device will come (headless, or SDL's audio is absent).
    bool init_later(const AudioSettings& settings = {});
    /// The second half of init_later(): opens the device, paused. Touches nothing else of the
    /// server, so it may run beside the main thread; call it at most once, and let it return
    /// before shutdown() or the server's end.
    void open_device();
    /// Closes the device. Buses and players stay usable (silent, offline).
    void shutdown();
    bool has_device() const;
    int mix_rate() const; ///< Output rate in Hz.

    // ---- buses --------------------------------------------------------------
    // Bus 0 is "Master" and always exists. A bus sends to a bus earlier in the
    // list; a send naming a missing or later bus goes to Master.
    int bus_count() const;
    int bus_index(std::string_view name) const; ///< -1 when there is no such bus.
    std::string bus_name(int bus) const;
    /// Adds a bus at the end of the list. -1 if the name is taken or the list is full.
    int add_bus(std::string_view name, std::string_view send = "Master");
    /// Index of the bus, adding it at the end (sending to `send`) if missing.
    int ensure_bus(std::string_view name, std::string_view send = "Master");
    void set_bus_volume_db(int bus, float db);
    float bus_volume_db(int bus) const;
    void set_bus_send(int bus, std::string_view send);
    std::string bus_send(int bus) const; ///< "" for Master.
    void set_bus_mute(int bus, bool mute);
    bool bus_mute(int bus) const;

    // ---- bus effects (applied in order, before the bus level) -----------------
    int bus_effect_count(int bus) const;
    /// Appends an effect; its index, or -1 when the bus is full or missing.
    int add_bus_effect(int bus, const AudioEffect& effect);
    std::optional<AudioEffect> bus_effect(int bus, int index) const;
    void set_bus_effect(int bus, int index, const AudioEffect& effect);
    void remove_bus_effect(int bus, int index);

    // ---- players ------------------------------------------------------------
    /// A new idle player on `bus` (by name). nullptr when MAX_PLAYERS are alive.
    std::unique_ptr<AudioPlayer> create_player(std::string_view name = "",
                                               std::string_view bus = "Master");

    // ---- per frame ----------------------------------------------------------
    /// Hands changes to the mixer, keeps streamed music decoded ahead, notices
    /// voices that ended, frees what the mixer no longer reads. dt in seconds.
    void update(double dt);
    /// Offline only: mixes `frames` stereo frames (interleaved L, R) into out.
    /// Returns the frames rendered: 0 while a device owns the mixer.
    int render(float* out, int frames);
    std::vector<float> render(int frames);

    /// Bytes held by streamed playback right now (decode rings of playing music).
    size_t streaming_memory_bytes() const;

private:
    std::unique_ptr<audio_detail::ServerCore> _core;
};

} // namespace kel
