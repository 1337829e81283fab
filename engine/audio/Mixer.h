// Audio-thread half of the audio engine: the graph snapshot the main thread
// publishes, the ring that carries streamed music, and the mixer that renders.
//
// Threading. The main thread (AudioServer) owns every setting. After changes it
// writes a complete Snapshot into a triple buffer; the mixer picks up the newest
// one at the start of each callback and never blocks or allocates. Discrete
// requests travel as state: a voice's `gen` counts its starts, so "play from the
// start" is a new gen and is never lost when snapshots are skipped. What flows
// back (positions, ended voices, the last snapshot mixed) are single atomics.
// Memory the snapshot points at (samples, rings) is released by the main thread
// only after the mixer reports it has finished a callback with a later snapshot.
#pragma once

#include "engine/audio/AudioEffect.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace kel::audio_detail {

constexpr int MAX_BUSES = 16;
constexpr int MAX_BUS_EFFECTS = 4;
constexpr int MAX_VOICES = 64;
constexpr int BLOCK_FRAMES = 256;  ///< Gains ramp across one block (5.3 ms at 48 kHz).
constexpr int DECLICK_FRAMES = 128; ///< Fade given to a sound cut by stop or restart.
/// Fade-in of every start (1.3 ms at 48 kHz): looping music begins mid-waveform,
/// and an instant start there would tick. Too short to blunt an effect's attack.
constexpr int START_RAMP_FRAMES = 64;

/// Single-producer (main thread) single-consumer (mixer) ring of decoded frames.
struct StreamRing {
    StreamRing(int channels, uint64_t min_frames);
    int channels;
    uint64_t capacity; ///< Frames, a power of two.
    std::vector<float> data;
    std::atomic<uint64_t> write_pos{0};          ///< Frames written so far.
    std::atomic<uint64_t> read_pos{0};           ///< Frames the mixer no longer needs.
    std::atomic<uint64_t> end_pos{UINT64_MAX};   ///< Total frames once the source ended.
};

struct SnapEffect {
    uint32_t id = 0; ///< Changes when the slot holds a different effect (resets its state).
    BiquadCoefficients k;
};

struct SnapBus {
    float gain = 1.0f; ///< Linear, mute folded in.
    int parent = -1;   ///< Lower index than the bus itself; -1 for Master.
    int effect_count = 0;
    SnapEffect effects[MAX_BUS_EFFECTS];
};

struct SnapVoice {
    bool active = false;     ///< Playing as far as the main thread knows.
    uint32_t gen = 0;        ///< Number of starts; a new value restarts from frame 0.
    int bus = 0;
    float gain = 1.0f;       ///< Linear.
    double step = 1.0;       ///< Source frames per output frame (pitch × rate ratio).
    bool loop = false;
    int channels = 1;
    const float* samples = nullptr; ///< MEMORY source, or nullptr for a ring source.
    uint64_t frames = 0;
    StreamRing* ring = nullptr;
};

struct Snapshot {
    uint64_t seq = 0;
    int bus_count = 1;
    SnapBus buses[MAX_BUSES];
    SnapVoice voices[MAX_VOICES];
};

/// What the mixer tells the main thread about one voice.
struct VoiceFeedback {
    std::atomic<uint64_t> position{0};  ///< (gen & 0xFFFFF) << 44 | source frame.
    std::atomic<uint32_t> ended_gen{0}; ///< Gen of the last start that played to its end.
};

constexpr uint64_t pack_position(uint32_t gen, uint64_t frame) {
    return (uint64_t(gen & 0xFFFFFu) << 44) | (frame & ((uint64_t(1) << 44) - 1));
}

class Mixer {
public:
    Mixer();

    /// Main thread: copies `snap` into the free slot and makes it the newest.
    void publish(const Snapshot& snap);
    /// Audio thread (or the main thread when there is no device): renders
    /// `frames` stereo float frames into `out`, replacing its contents.
    void mix(float* out, int frames);
    /// The same with nothing to hear (no device): every voice moves on, ends, loops and reads
    /// its ring exactly as mix() would have it, but no sample is computed.
    void advance(int frames);

    uint64_t done_seq() const { return _done_seq.load(std::memory_order_acquire); }
    VoiceFeedback& feedback(int voice) { return _feedback[voice]; }

private:
    struct Source { // where one sounding voice reads from
        SnapVoice v;
        double pos = 0.0;
        bool wrapped = false; ///< Has looped at least once, so frame -1 is the last frame.
    };
    struct VoiceState {
        uint32_t gen = 0;
        bool sounding = false;
        float gain_now = 0.0f;
        Source cur;
        bool tail = false; ///< A cut sound still fading out this block.
        Source tail_src;
        float tail_gain = 0.0f;
    };
    struct BusState {
        float gain_now = 1.0f;
        uint32_t effect_id[MAX_BUS_EFFECTS] = {};
        double z[MAX_BUS_EFFECTS][2][2] = {}; ///< [effect][channel][state]
    };

    // `out` null: advance only (see advance()).
    void mix_block(const Snapshot& s, float* out, int n);
    /// Adds source frames into buf with a gain ramp g0 → g1; returns false when
    /// the source has ended (no loop). Stalls silently if a ring runs dry.
    /// A null buf only moves the source on.
    static bool render_source(Source& src, float g0, float g1, float* buf, int n);

    Snapshot _slots[3];
    std::atomic<uint32_t> _middle{1};
    uint32_t _write = 0; // main thread
    uint32_t _read = 2;  // audio thread
    bool _have_snapshot = false;

    VoiceState _voices[MAX_VOICES];
    BusState _buses[MAX_BUSES];
    float _bus_buf[MAX_BUSES][BLOCK_FRAMES * 2];
    VoiceFeedback _feedback[MAX_VOICES];
    std::atomic<uint64_t> _done_seq{0};
};

} // namespace kel::audio_detail
