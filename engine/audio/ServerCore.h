// Main-thread state behind AudioServer and AudioPlayer (internal header):
// the bus list, the player slots, snapshot building and deferred frees.
#pragma once

#include "engine/audio/AudioEffect.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/AudioServer.h"
#include "engine/audio/Mixer.h"

#include <atomic>
#include <string>

#include <SDL.h>
#include <sndfile.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kel {

namespace audio_detail {

/// Decoder and ring of one player while it plays a STREAMED stream.
struct StreamFeed {
    ~StreamFeed();
    SNDFILE* sf = nullptr;
    int file_channels = 1;
    std::shared_ptr<audio_detail::StreamRing> ring;
    std::vector<float> scratch;
    bool ended = false;
    uint64_t read_since_seek = 0;
};

struct BusDef {
    struct Fx {
        uint32_t id;
        AudioEffect effect;
    };
    std::string name;
    std::string send;
    float volume_db = 0.0f;
    bool mute = false;
    std::vector<Fx> effects;
};

struct ServerCore {
    ServerCore();
    ~ServerCore();

    AudioSettings settings;
    bool initialized = false;
    SDL_AudioDeviceID device = 0;
    bool sdl_audio_up = false;
    int rate = 48000;

    // A device being opened beside the main thread (AudioServer::init_later): open_device()
    // fills the opened_* fields, then moves `opening` from WAITING to OPENED or FAILED;
    // update() takes the device over from there.
    enum Opening { NOT_OPENING, WAITING, OPENED, FAILED };
    std::atomic<int> opening{NOT_OPENING};
    SDL_AudioDeviceID opened_device = 0;
    int opened_rate = 0;
    std::string opened_error;
    /// Opens the device paused; the result in `device`/`rate` or, false, the reason in `error`.
    bool open_paused(SDL_AudioDeviceID& device, int& rate, std::string& error);
    /// Takes over a device open_device() finished opening. False while it is still opening.
    bool adopt_opened_device();

    std::unique_ptr<Mixer> mixer;
    std::vector<BusDef> buses;
    AudioPlayer* slots[MAX_VOICES] = {};
    uint32_t slot_gen[MAX_VOICES] = {};
    uint32_t gen_counter = 0;
    uint32_t next_effect_id = 1;
    uint64_t seq = 0;
    Snapshot snap; // scratch, rebuilt on each publish

    // Memory the mixer may still read, freed once it has mixed snapshot `first`.
    std::vector<std::pair<uint64_t, std::shared_ptr<const void>>> retired;

    double carry_frames = 0.0;

    int find_bus(std::string_view name) const;
    void retire(std::shared_ptr<const void> p);
    void publish();
    void pump_streams(double max_seconds); // per feed, in source seconds
    void collect();
    /// `out` null: the voices only move on (nothing to hear).
    int mix_offline(float* out, int frames);
    static void sdl_callback(void* user, Uint8* stream, int len);
};

/// Tops up a feed's ring from its decoder, at most `max_frames` frames.
void pump_feed(StreamFeed& feed, const AudioStream& stream, uint64_t max_frames);

} // namespace audio_detail
} // namespace kel
