/*
 * Holds the main thread's view of buses, players and output device, and hands it to the mixer as
 * numbered snapshots. publish() resolves names and decibels into indices, gains and raw pointers;
 * pump_streams() refills the decode rings; collect() frees what retire() parked once the mixer is
 * done with the snapshots that could name it. With a device, SDL's callback drives the mixer;
 * without one, mix_offline() drives it on the calling thread. A device is opened by init_later(),
 * open_device() and adopt_opened_device(), in that order, with the atomic opening state passing
 * the result between threads.
 */
#include "engine/audio/AudioServer.h"

#include "engine/audio/ServerCore.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cstring>

namespace kel {
namespace audio_detail {

ServerCore::ServerCore() : mixer(std::make_unique<Mixer>()) {
    // Master has to be entry 0: publish() ends the send chain there and falls back to index 0 for
    // names it cannot resolve.
    buses.push_back(BusDef{"Master", "", 0.0f, false, {}});
}

// Players belong to their callers and may outlive the server, so their back pointers are cleared
// here; AudioPlayer tests _server before using it.
ServerCore::~ServerCore() {
    for (AudioPlayer* p : slots)
        if (p) p->_server = nullptr;
}

int ServerCore::find_bus(std::string_view name) const {
    for (size_t i = 0; i < buses.size(); ++i)
        if (buses[i].name == name) return int(i);
    return -1;
}

void ServerCore::retire(std::shared_ptr<const void> p) {
    // The current snapshot may still hold a raw pointer to the object, so it is tagged with the
    // next one. Retired at seq 7, it gets tag 8 and is freed once done_seq() reaches 8. The owner
    // must therefore let go of it before the next publish().
    if (p) retired.emplace_back(seq + 1, std::move(p));
}

void ServerCore::publish() {
    Snapshot& s = snap;
    s.seq = ++seq;
    s.bus_count = int(buses.size());
    for (int b = 0; b < s.bus_count; ++b) {
        const BusDef& def = buses[size_t(b)];
        SnapBus& sb = s.buses[b];
        sb.gain = def.mute ? 0.0f : db_to_linear(def.volume_db);
        if (b == 0) {
            sb.parent = -1;
        } else {
            const int p = find_bus(def.send);
            // A parent must come earlier in the list, which rules out cycles. Bus 2 sending to
            // itself, to bus 3 or to an unknown name goes to Master instead.
            sb.parent = (p >= 0 && p < b) ? p : 0;
        }
        sb.effect_count = int(std::min<size_t>(def.effects.size(), MAX_BUS_EFFECTS));
        for (int e = 0; e < sb.effect_count; ++e) {
            sb.effects[e].id = def.effects[size_t(e)].id;
            // Coefficients depend on the output rate, so they are worked out again at each publish
            // and follow a rate change when a device is adopted.
            sb.effects[e].k = biquad_for(def.effects[size_t(e)].effect, rate);
        }
    }
    for (int v = 0; v < MAX_VOICES; ++v) {
        SnapVoice sv{};
        const AudioPlayer* p = slots[v];
        // An emptied slot goes on sending its last generation, so a destroyed player shows up as
        // the same play gone inactive, not as a new one.
        if (p) slot_gen[v] = p->_gen;
        sv.gen = slot_gen[v];
        if (p && p->_playing && p->_stream) {
            const AudioStream& st = *p->_stream;
            const int bus = find_bus(p->_bus);
            sv.bus = bus < 0 ? 0 : bus;
            sv.gain = db_to_linear(p->_volume_db);
            // Source frames to advance per output frame: a 44100 Hz stream on a 48000 Hz output
            // steps 0.91875 at pitch 1 and 1.8375 at pitch 2.
            sv.step = double(std::max(0.0f, p->_pitch)) * double(st.sample_rate()) / double(rate);
            sv.loop = st.loop();
            sv.channels = st.channels();
            sv.frames = uint64_t(std::max<int64_t>(0, st.frames()));
            if (st.storage() == AudioStream::Storage::MEMORY) {
                // The snapshot owns nothing. These samples, like the ring below, stay valid
                // through the player's shared pointer and later through the retired list.
                sv.samples = st.samples().data();
                sv.active = true;
            } else if (p->_feed && p->_feed->ring) {
                sv.ring = p->_feed->ring.get();
                sv.active = true;
            }
        }
        s.voices[v] = sv;
    }
    mixer->publish(s);
}

void ServerCore::pump_streams(double max_seconds) {
    for (AudioPlayer* p : slots) {
        if (!p || !p->_playing || !p->_feed || !p->_stream) continue;
        // Caps the decoding per stream and call: 0.25 s at 44100 Hz is 11025 frames. The floor of
        // 1 keeps a tiny time slice from rounding down to no progress, and pump_feed() also stops
        // when the ring is full.
        const uint64_t max_frames = uint64_t(std::max(1.0, max_seconds * p->_stream->sample_rate()));
        pump_feed(*p->_feed, *p->_stream, max_frames);
    }
}

void ServerCore::collect() {
    const uint64_t done = mixer->done_seq();
    // Objects are released here, on the thread that calls collect(), and not in the audio
    // callback.
    std::erase_if(retired, [done](const auto& r) { return r.first <= done; });
}

int ServerCore::mix_offline(float* out, int frames) {
    publish();
    constexpr int CHUNK = 1024;
    for (int at = 0; at < frames;) {
        const int n = std::min(CHUNK, frames - at);
        // Refilled before each chunk, since a long render would otherwise drain the rings. A chunk
        // of 1024 frames lasts about 21 ms at 48 kHz, well under the quarter second decoded for it
        // at normal pitch.
        pump_streams(0.25);
        if (out) mixer->mix(out + size_t(at) * 2, n);
        else mixer->advance(n);
        at += n;
    }
    collect();
    return frames;
}

void ServerCore::sdl_callback(void* user, Uint8* stream, int len) {
    auto* m = static_cast<Mixer*>(user);
    // SDL counts bytes, and a stereo float frame takes 8 of them: 8192 bytes make 1024 frames.
    m->mix(reinterpret_cast<float*>(stream), len / int(sizeof(float) * 2));
}

} // namespace audio_detail

using audio_detail::ServerCore;

AudioServer::AudioServer() : _core(std::make_unique<ServerCore>()) {}

AudioServer::~AudioServer() { shutdown(); }

bool ServerCore::open_paused(SDL_AudioDeviceID& out, int& out_rate, std::string& error) {
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = Uint16(std::clamp(settings.device_buffer_frames, 64, 8192));
    want.callback = &ServerCore::sdl_callback;
    want.userdata = mixer.get();
    // Only rate and buffer size may differ from the request. Format and channel count stay fixed,
    // which the callback's cast to stereo floats relies on.
    out = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (out == 0) {
        error = SDL_GetError();
        return false;
    }
    out_rate = have.freq;
    return true;
}

// Takes over the result of open_device() on the main thread. False means the opening is still
// pending; true means it is settled, even if it failed. The acquire load makes the opened_ fields
// written by the other thread visible.
bool ServerCore::adopt_opened_device() {
    const int state = opening.load(std::memory_order_acquire);
    if (state == WAITING) return false;
    // Cleared as ownership moves to device; left at OPENED, shutdown() would close the same device
    // twice.
    opening.store(NOT_OPENING, std::memory_order_relaxed);
    if (state == OPENED) {
        device = opened_device;
        rate = opened_rate;
        publish(); // steps and filters at the device's rate before the first callback
        SDL_PauseAudioDevice(device, 0);
    } else if (state == FAILED) {
        // SDL's audio stays up until shutdown(): stopping it joins its device-watching thread,
        // a tenth of a second that start-up need not spend.
        log_warning(format("Audio: no output device, running silent (%s)", opened_error.c_str()));
    }
    return true;
}

bool AudioServer::init(const AudioSettings& settings) {
    if (!init_later(settings)) return false;
    open_device();
    _core->adopt_opened_device();
    return has_device();
}

bool AudioServer::init_later(const AudioSettings& settings) {
    shutdown();
    ServerCore& c = *_core;
    c.settings = settings;
    c.rate = std::clamp(settings.mix_rate, 8000, 192000);
    // Set before the early returns below, so that update() can advance a headless or deviceless
    // server.
    c.initialized = true;
    if (settings.headless) return false;

    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_warning(format("Audio: no output device, running silent (%s)", SDL_GetError()));
        return false;
    }
    c.sdl_audio_up = true;
    // open_device() does nothing unless it finds this state, so it must be set before that call.
    c.opening.store(ServerCore::WAITING, std::memory_order_release);
    return true;
}

void AudioServer::open_device() {
    ServerCore& c = *_core;
    if (c.opening.load(std::memory_order_acquire) != ServerCore::WAITING) return;
    const bool ok = c.open_paused(c.opened_device, c.opened_rate, c.opened_error);
    // The release store comes last: whoever sees the new state also sees the device, rate and
    // error written before it.
    c.opening.store(ok ? ServerCore::OPENED : ServerCore::FAILED, std::memory_order_release);
}

void AudioServer::shutdown() {
    ServerCore& c = *_core;
    // A device opened but not yet taken over is closed like one in use; one never asked
    // for (open_device() not called) is simply forgotten.
    if (c.opening.load(std::memory_order_acquire) == ServerCore::OPENED) SDL_CloseAudioDevice(c.opened_device);
    c.opening.store(ServerCore::NOT_OPENING, std::memory_order_relaxed);
    if (c.device) {
        SDL_CloseAudioDevice(c.device); // waits for a running callback
        c.device = 0;
    }
    if (c.sdl_audio_up) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        c.sdl_audio_up = false;
    }
    // From here update() no longer advances voices by dt, though render() still mixes.
    c.initialized = false;
}

bool AudioServer::has_device() const { return _core->device != 0; }
int AudioServer::mix_rate() const { return _core->rate; }

int AudioServer::bus_count() const { return int(_core->buses.size()); }
int AudioServer::bus_index(std::string_view name) const { return _core->find_bus(name); }

std::string AudioServer::bus_name(int bus) const {
    if (bus < 0 || bus >= bus_count()) return {};
    return _core->buses[size_t(bus)].name;
}

int AudioServer::add_bus(std::string_view name, std::string_view send) {
    ServerCore& c = *_core;
    if (name.empty() || c.find_bus(name) >= 0 || int(c.buses.size()) >= MAX_BUSES) return -1;
    // The send is kept as a name and looked up at each publish, so an unknown one is accepted
    // here.
    c.buses.push_back(audio_detail::BusDef{std::string(name), std::string(send), 0.0f, false, {}});
    return int(c.buses.size()) - 1;
}

int AudioServer::ensure_bus(std::string_view name, std::string_view send) {
    const int existing = _core->find_bus(name);
    return existing >= 0 ? existing : add_bus(name, send);
}

void AudioServer::set_bus_volume_db(int bus, float db) {
    if (bus < 0 || bus >= bus_count()) return;
    _core->buses[size_t(bus)].volume_db = db;
}

float AudioServer::bus_volume_db(int bus) const {
    if (bus < 0 || bus >= bus_count()) return 0.0f;
    return _core->buses[size_t(bus)].volume_db;
}

void AudioServer::set_bus_send(int bus, std::string_view send) {
    if (bus <= 0 || bus >= bus_count()) return;
    _core->buses[size_t(bus)].send = std::string(send);
}

std::string AudioServer::bus_send(int bus) const {
    if (bus <= 0 || bus >= bus_count()) return {};
    return _core->buses[size_t(bus)].send;
}

void AudioServer::set_bus_mute(int bus, bool mute) {
    if (bus < 0 || bus >= bus_count()) return;
    _core->buses[size_t(bus)].mute = mute;
}

bool AudioServer::bus_mute(int bus) const {
    if (bus < 0 || bus >= bus_count()) return false;
    return _core->buses[size_t(bus)].mute;
}

int AudioServer::bus_effect_count(int bus) const {
    if (bus < 0 || bus >= bus_count()) return 0;
    return int(_core->buses[size_t(bus)].effects.size());
}

int AudioServer::add_bus_effect(int bus, const AudioEffect& effect) {
    if (bus < 0 || bus >= bus_count()) return -1;
    auto& fx = _core->buses[size_t(bus)].effects;
    if (int(fx.size()) >= MAX_BUS_EFFECTS) return -1;
    // The id stays with the effect while its index may shift: removing effect 0 moves effect 1
    // down but leaves its id alone.
    fx.push_back({_core->next_effect_id++, effect});
    return int(fx.size()) - 1;
}

std::optional<AudioEffect> AudioServer::bus_effect(int bus, int index) const {
    // bus_effect_count() gives 0 for a bad bus, so this one test covers both arguments.
    if (index < 0 || index >= bus_effect_count(bus)) return std::nullopt;
    return _core->buses[size_t(bus)].effects[size_t(index)].effect;
}

void AudioServer::set_bus_effect(int bus, int index, const AudioEffect& effect) {
    if (index < 0 || index >= bus_effect_count(bus)) return;
    _core->buses[size_t(bus)].effects[size_t(index)].effect = effect; // same id: filter state carries on
}

void AudioServer::remove_bus_effect(int bus, int index) {
    if (index < 0 || index >= bus_effect_count(bus)) return;
    auto& fx = _core->buses[size_t(bus)].effects;
    fx.erase(fx.begin() + index);
}

std::unique_ptr<AudioPlayer> AudioServer::create_player(std::string_view name, std::string_view bus) {
    ServerCore& c = *_core;
    for (int i = 0; i < audio_detail::MAX_VOICES; ++i) {
        if (c.slots[i]) continue;
        std::unique_ptr<AudioPlayer> p(new AudioPlayer(&c, i, name, bus));
        // The slot only borrows the pointer; the player's destructor clears it and so frees the
        // voice.
        c.slots[i] = p.get();
        return p;
    }
    log_warning(format("Audio: no free player for %.*s (%d in use)", int(name.size()), name.data(),
                       MAX_PLAYERS));
    return nullptr;
}

void AudioServer::update(double dt) {
    ServerCore& c = *_core;
    // A device still opening: nothing plays yet, so nothing moves on either.
    if (c.opening.load(std::memory_order_relaxed) != ServerCore::NOT_OPENING && !c.adopt_opened_device()) {
        c.publish();
        return;
    }
    // Always: a stream's loop flag can change without the server hearing of it.
    c.publish();
    if (c.device) {
        // A few frames' worth per call keeps the rings seconds ahead without
        // decoding a whole piece in one frame.
        c.pump_streams(0.25);
        c.collect();
        return;
    }
    if (c.initialized && c.settings.advance_in_update && dt > 0.0) {
        // Fractions carry over so that rounding does not make time drift. At 48 kHz, a dt of
        // 0.0101 s is 484.8 frames: 484 are mixed now and 0.8 is added to the next call. The 1 s
        // cap limits the work after a long stall.
        c.carry_frames += std::min(dt, 1.0) * double(c.rate);
        const int frames = int(c.carry_frames);
        c.carry_frames -= frames;
        // Nobody hears it: voices move on and end on time, but no sample is mixed.
        if (frames > 0) c.mix_offline(nullptr, frames);
    } else {
        c.pump_streams(0.25);
        c.collect();
    }
}

int AudioServer::render(float* out, int frames) {
    if (frames <= 0) return 0;
    // The device's callback is already driving the mixer, so the caller gets silence and a count
    // of 0.
    if (_core->device) {
        std::memset(out, 0, sizeof(float) * size_t(frames) * 2);
        return 0;
    }
    return _core->mix_offline(out, frames);
}

std::vector<float> AudioServer::render(int frames) {
    std::vector<float> out(size_t(std::max(0, frames)) * 2, 0.0f);
    render(out.data(), frames);
    return out;
}

size_t AudioServer::streaming_memory_bytes() const {
    size_t total = 0;
    for (const AudioPlayer* p : _core->slots)
        if (p && p->_feed && p->_feed->ring)
            total += p->_feed->ring->data.size() * sizeof(float) + p->_feed->scratch.size() * sizeof(float);
    return total;
}

} // namespace kel
