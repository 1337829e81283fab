/*
 * Starts, stops and refills one voice on the main thread, while the mixer that ServerCore owns
 * does the reading. play() takes a new generation number and, for a streamed file, opens or
 * rewinds a decoder, makes a fresh ring and decodes the first half second into it; pump_feed()
 * tops that ring up later. Player state reaches the mixer when ServerCore::publish() copies it,
 * and progress comes back as per-slot feedback tagged with the generation. drop_ring() passes a
 * ring to retire(), which keeps it alive while a snapshot may still point to it.
 */
#include "engine/audio/AudioPlayer.h"

#include "engine/audio/ServerCore.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace kel {

using audio_detail::ServerCore;
using audio_detail::StreamRing;

namespace {
// Decoded-ahead window of a streamed voice: enough to ride out a long frame
// (or a level load) on the main thread, which is where decoding happens.
constexpr double RING_SECONDS = 4.0;
// Decoded at play() so the first callbacks never find the ring empty.
constexpr double PREFILL_SECONDS = 0.5;
constexpr uint64_t SCRATCH_FRAMES = 2048;
} // namespace

audio_detail::StreamFeed::~StreamFeed() {
    if (sf) sf_close(sf);
}

namespace audio_detail {

void pump_feed(StreamFeed& feed, const AudioStream& stream, uint64_t max_frames) {
    if (!feed.ring || !feed.sf || feed.ended) return;
    StreamRing& r = *feed.ring;
    const int ch = r.channels;
    const int fch = feed.file_channels;
    uint64_t w = r.write_pos.load(std::memory_order_relaxed);
    const uint64_t rd = r.read_pos.load(std::memory_order_acquire);
    // Positions keep counting up and are wrapped only when indexing, so w - rd is the fill level.
    // With capacity 8, w 10 and rd 5, 3 frames are free and frame 10 lands in slot 10 & 7 = 2. The
    // mask needs a capacity that is a power of two.
    uint64_t todo = std::min<uint64_t>(r.capacity - (w - rd), max_frames);
    const uint64_t mask = r.capacity - 1;
    while (todo > 0) {
        const uint64_t n = std::min<uint64_t>(todo, SCRATCH_FRAMES);
        const sf_count_t got = sf_readf_float(feed.sf, feed.scratch.data(), sf_count_t(n));
        if (got <= 0) {
            // Rewinds only if something was read since the last seek; a looping file that yields
            // no frames would otherwise seek and retry forever.
            if (stream.loop() && feed.read_since_seek > 0 && sf_seek(feed.sf, 0, SEEK_SET) == 0) {
                feed.read_since_seek = 0;
                continue;
            }
            feed.ended = true;
            r.end_pos.store(w, std::memory_order_release);
            return;
        }
        for (sf_count_t i = 0; i < got; ++i) {
            float* dst = r.data.data() + size_t((w + uint64_t(i)) & mask) * size_t(ch);
            const float* src = feed.scratch.data() + size_t(i) * size_t(fch);
            for (int c = 0; c < ch; ++c) dst[c] = src[c];
        }
        w += uint64_t(got);
        feed.read_since_seek += uint64_t(got);
        // Stored with release after the copy, so a thread that acquires this position finds the
        // frames below it complete.
        r.write_pos.store(w, std::memory_order_release);
        todo -= uint64_t(got);
    }
}

} // namespace audio_detail

AudioPlayer::AudioPlayer(ServerCore* server, int slot, std::string_view name, std::string_view bus)
    : _server(server), _slot(slot), _name(name), _bus(bus) {}

AudioPlayer::~AudioPlayer() {
    if (!_server) return;
    drop_ring();
    _server->retire(_stream);
    _server->slots[_slot] = nullptr;
}

void AudioPlayer::drop_ring() {
    if (_feed && _feed->ring) {
        if (_server) _server->retire(std::move(_feed->ring));
        _feed->ring.reset();
    }
}

void AudioPlayer::set_stream(std::shared_ptr<AudioStream> stream) {
    if (stream == _stream) return;
    stop();
    _feed.reset(); // a decoder belongs to one file
    if (_server) _server->retire(_stream);
    _stream = std::move(stream);
}

void AudioPlayer::set_bus(std::string_view bus) {
    _bus = std::string(bus);
}

void AudioPlayer::set_volume_db(float db) {
    _volume_db = db;
}

void AudioPlayer::set_pitch_scale(float scale) {
    // With the floor as first argument, zero, negative and NaN scales all come out as 0.01.
    _pitch = std::max(0.01f, scale);
}

void AudioPlayer::play() {
    if (!_stream || !_server) return;
    // A new number per play keeps a late end report for the previous play from ending this one.
    _gen = ++_server->gen_counter;
    _playing = true;
    if (_stream->storage() != AudioStream::Storage::STREAMED) return;

    drop_ring();
    if (!_feed) _feed = std::make_unique<audio_detail::StreamFeed>();
    audio_detail::StreamFeed& f = *_feed;
    if (!f.sf) {
        SF_INFO info{};
        f.sf = sf_open(_stream->path().c_str(), SFM_READ, &info);
        if (!f.sf) {
            log_warning(format("Audio: cannot open %s (%s)", _stream->path().c_str(), sf_strerror(nullptr)));
            _playing = false;
            return;
        }
        f.file_channels = std::max(1, info.channels);
        f.scratch.assign(size_t(SCRATCH_FRAMES) * size_t(f.file_channels), 0.0f);
    } else {
        sf_seek(f.sf, 0, SEEK_SET);
    }
    f.ended = false;
    f.read_since_seek = 0;
    const double rate = double(_stream->sample_rate());
    // At 44100 Hz this asks for 176400 frames, of which the next line decodes up to 22050.
    f.ring = std::make_shared<StreamRing>(_stream->channels(), uint64_t(rate * RING_SECONDS));
    audio_detail::pump_feed(f, *_stream, uint64_t(rate * PREFILL_SECONDS));
}

void AudioPlayer::stop() {
    if (!_playing) return;
    _playing = false;
    drop_ring();
}

bool AudioPlayer::playing() const {
    if (!_playing || !_server) return false;
    if (_server->mixer->feedback(_slot).ended_gen.load(std::memory_order_acquire) == _gen) _playing = false;
    return _playing;
}

double AudioPlayer::playback_position() const {
    if (!playing() || !_stream || _stream->sample_rate() <= 0) return 0.0;
    // One word carries the low 20 bits of the generation above a 44-bit frame count, so a single
    // load cannot pair one play's generation with another's position.
    const uint64_t packed = _server->mixer->feedback(_slot).position.load(std::memory_order_relaxed);
    if ((packed >> 44) != (_gen & 0xFFFFFu)) return 0.0; // the mixer has not started this play yet
    uint64_t frame = packed & ((uint64_t(1) << 44) - 1);
    const uint64_t len = uint64_t(std::max<int64_t>(0, _stream->frames()));
    // In a 100-frame stream, frame 250 becomes 50 when looping and 100 when not.
    if (len > 0) frame = _stream->loop() ? frame % len : std::min(frame, len);
    return double(frame) / double(_stream->sample_rate());
}

double AudioPlayer::stream_length() const { return _stream ? _stream->length() : 0.0; }

} // namespace kel
