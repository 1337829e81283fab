// A sound that players can play: either decoded once into memory (short
// effects) or read from its file while it plays (long music), WAV or Ogg Vorbis.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace kel {

/// How a file is held while it plays.
enum class AudioLoad {
    AUTO,   ///< MEMORY up to STREAM_THRESHOLD_S long, STREAMED beyond.
    MEMORY, ///< Decode the whole file to float samples now.
    STREAMED ///< Keep only the file's description; each player decodes as it plays.
};

class AudioStream {
public:
    /// Files longer than this (in seconds) are streamed under AudioLoad::AUTO:
    /// a streamed piece costs one small ring per playing player instead of its
    /// whole decoded length (100 s of stereo float at 44.1 kHz is 35 MB).
    static constexpr double STREAM_THRESHOLD_S = 15.0;

    enum class Storage { MEMORY, STREAMED };

    /// Opens a WAV or Ogg Vorbis file. nullptr (and one warning line) when it
    /// cannot be read. A WAV whose sampler chunk carries a forward loop starts
    /// with loop() on, and so does a file whose comment is LOOP_COMMENT (Ogg
    /// Vorbis has no sampler chunk; the browser's package compresses the looping
    /// music that way).
    static std::shared_ptr<AudioStream> load(const std::filesystem::path& file,
                                             AudioLoad mode = AudioLoad::AUTO);
    /// Same, by packaged-resource path ("audio/sfx/jump.wav").
    static std::shared_ptr<AudioStream> load_resource(std::string_view rel,
                                                      AudioLoad mode = AudioLoad::AUTO);
    /// An in-memory stream from interleaved samples (1 or 2 channels).
    static std::shared_ptr<AudioStream> from_samples(std::vector<float> interleaved, int channels,
                                                     int sample_rate);

    Storage storage() const { return _storage; }
    int channels() const { return _channels; }       ///< 1 or 2 (extra file channels are dropped).
    int sample_rate() const { return _sample_rate; } ///< In Hz.
    int64_t frames() const { return _frames; }       ///< Length in sample frames.
    double length() const;                           ///< Length in seconds.

    /// Whether players wrap around at the end instead of stopping. Read by
    /// every player of this stream, including ones already playing.
    static constexpr const char* LOOP_COMMENT = "kelvarine:loop";
    bool loop() const { return _loop; }
    void set_loop(bool on) { _loop = on; }

    const std::filesystem::path& path() const { return _path; } ///< Empty for from_samples.
    /// Decoded interleaved samples (MEMORY only; empty for STREAMED).
    const std::vector<float>& samples() const { return _samples; }
    /// Bytes this stream holds in memory (its samples; streamed ones hold none).
    size_t memory_bytes() const { return _samples.size() * sizeof(float); }

    AudioStream() = default;

private:
    Storage _storage = Storage::MEMORY;
    int _channels = 1;
    int _sample_rate = 44100;
    int64_t _frames = 0;
    bool _loop = false;
    std::filesystem::path _path;
    std::vector<float> _samples;
};

} // namespace kel
