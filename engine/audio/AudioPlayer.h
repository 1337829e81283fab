// One voice of the audio engine: plays a stream on a bus with its own level
// and pitch. Created by AudioServer::create_player; main thread only.
#pragma once

#include "engine/audio/AudioStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kel {

namespace audio_detail {
struct ServerCore;
struct StreamFeed;
}

class AudioPlayer {
public:
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    const std::string& name() const { return _name; }

    /// Replaces the stream; a player that was playing stops.
    void set_stream(std::shared_ptr<AudioStream> stream);
    const std::shared_ptr<AudioStream>& stream() const { return _stream; }

    /// Bus by name; a name that is not a bus plays on Master.
    void set_bus(std::string_view bus);
    const std::string& bus() const { return _bus; }

    void set_volume_db(float db);
    float volume_db() const { return _volume_db; }

    /// Playback speed and pitch together (2.0 = an octave up, twice as fast).
    void set_pitch_scale(float scale);
    float pitch_scale() const { return _pitch; }

    /// Starts the stream from its beginning, cutting whatever this player played.
    void play();
    /// Stops at once (with a few milliseconds of fade so nothing clicks).
    void stop();
    /// True from play() until stop() or until a non-looping stream has ended.
    bool playing() const;
    /// Seconds into the stream (wrapping on loops); 0 when not playing.
    double playback_position() const;
    /// Length of the stream in seconds; 0 without a stream.
    double stream_length() const;

private:
    friend class AudioServer;
    friend struct audio_detail::ServerCore;
    AudioPlayer(audio_detail::ServerCore* server, int slot, std::string_view name, std::string_view bus);
    void drop_ring();

    audio_detail::ServerCore* _server = nullptr; // null once the server is gone
    int _slot = -1;
    std::string _name;
    std::string _bus;
    std::shared_ptr<AudioStream> _stream;
    float _volume_db = 0.0f;
    float _pitch = 1.0f;
    mutable bool _playing = false;
    uint32_t _gen = 0;
    std::unique_ptr<audio_detail::StreamFeed> _feed; // decoder + ring while a STREAMED stream plays
};

} // namespace kel
