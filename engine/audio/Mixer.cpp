/*
 * Renders the audio graph in stereo blocks of at most 256 frames. A call to mix() first takes the
 * newest published snapshot, then mix_block() runs the voices, each adding its frames to its bus
 * buffer through render_source(), and last folds the buses down into bus 0, which writes the
 * output. Settings come from the snapshot, while play positions, current gains and filter memory
 * live in the mixer and carry over from block to block. Publishing and mixing share only the three
 * snapshot slots and a few atomics.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kel::audio_detail {

namespace {
constexpr uint32_t DIRTY = 4;

// Smallest power of two not below v: 1500 gives 2048, and 0 gives 1. The ring relies on this,
// since it wraps positions with a bit mask instead of a division.
uint64_t next_pow2(uint64_t v) {
    uint64_t p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Catmull-Rom through four neighbouring samples, at fraction f past x0.
inline float hermite(float xm1, float x0, float x1, float x2, float f) {
    // c1 is the slope at x0, half the distance between its neighbours. The curve passes through x0
    // at f = 0 and x1 at f = 1; samples 0, 0, 1, 1 at f = 0.5 give 0.5.
    const float c1 = 0.5f * (x1 - xm1);
    const float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
    const float c3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
    return ((c3 * f + c2) * f + c1) * f + x0;
}
} // namespace

StreamRing::StreamRing(int ch, uint64_t min_frames)
    : channels(ch), capacity(next_pow2(std::max<uint64_t>(min_frames, 1024))),
      data(size_t(capacity) * size_t(ch), 0.0f) {}

Mixer::Mixer() { std::memset(_bus_buf, 0, sizeof(_bus_buf)); }

// The three slot indices are always split between _write, _middle and _read, so neither thread
// touches a slot the other is using. At the start they are 0, 1 and 2; the first publish leaves 0
// | DIRTY in the middle and takes slot 1 to write next. A snapshot the mixer has not picked up yet
// is simply replaced.
void Mixer::publish(const Snapshot& snap) {
    _slots[_write] = snap;
    const uint32_t prev = _middle.exchange(_write | DIRTY, std::memory_order_acq_rel);
    _write = prev & 3u;
}

void Mixer::advance(int frames) { mix(nullptr, frames); }

void Mixer::mix(float* out, int frames) {
    // Swap only when DIRTY is set: without a new snapshot, the exchange would trade the current
    // one for an older one. The index handed back carries no DIRTY bit, so the same snapshot is
    // not taken twice.
    if (_middle.load(std::memory_order_acquire) & DIRTY) {
        const uint32_t prev = _middle.exchange(_read, std::memory_order_acq_rel);
        _read = prev & 3u;
        _have_snapshot = true;
    }
    if (!_have_snapshot) {
        if (out) std::memset(out, 0, sizeof(float) * size_t(frames) * 2);
        return;
    }
    const Snapshot& s = _slots[_read];
    for (int done = 0; done < frames;) {
        const int n = std::min(BLOCK_FRAMES, frames - done);
        mix_block(s, out ? out + size_t(done) * 2 : nullptr, n);
        done += n;
    }
    // Stored after the last block, because from here on the main thread may free memory that only
    // earlier snapshots pointed at.
    _done_seq.store(s.seq, std::memory_order_release);
}

// Frame i gets gain g0 + dg * (i + 1), so the ramp lands on g1 at the last frame and the next
// block can start from g1 without repeating a step.
bool Mixer::render_source(Source& src, float g0, float g1, float* buf, int n) {
    const SnapVoice& v = src.v;
    const int ch = v.channels;
    const float dg = (g1 - g0) / float(n);
    double pos = src.pos;
    bool alive = true;
    int i = 0;

    if (v.samples) {
        const float* data = v.samples;
        const int64_t len = int64_t(v.frames);
        if (len <= 0) return false;
        bool wrapped = src.wrapped;
        if (!buf) {
            // Nothing to hear: the same walk through the source, without the samples.
            for (; i < n; ++i) {
                if (pos >= double(len)) {
                    if (!v.loop) { alive = false; break; }
                    // fmod keeps the fraction, so a loop stays in time: with 100 frames, position
                    // 100.5 becomes 0.5.
                    pos = std::fmod(pos, double(len));
                    wrapped = true;
                }
                pos += v.step;
            }
            src.wrapped = wrapped;
            src.pos = pos;
            return alive;
        }
        auto at = [&](int64_t k, int c) -> float {
            if (k < 0 || k >= len) {
                // Before the first frame is silence, unless we came round a loop.
                if (!v.loop || (k < 0 && !wrapped)) return 0.0f;
                // The remainder of a negative k is negative in C++, hence the second step: with
                // 100 frames, k = -1 stays -1 and then becomes 99.
                k %= len;
                if (k < 0) k += len;
            }
            return data[size_t(k) * size_t(ch) + size_t(c)];
        };
        for (; i < n; ++i) {
            if (pos >= double(len)) {
                if (!v.loop) { alive = false; break; }
                pos = std::fmod(pos, double(len));
                wrapped = true;
            }
            const int64_t k = int64_t(pos);
            const float f = float(pos - double(k));
            const float g = g0 + dg * float(i + 1);
            // The curve reads frames k - 1 to k + 2; when all four lie inside the source they can
            // be read directly. Frames near either end go through at().
            if (k >= 1 && k + 2 < len) { // interior: no wrap checks
                const float* p = data + size_t(k - 1) * size_t(ch);
                if (ch == 1) {
                    const float y = hermite(p[0], p[1], p[2], p[3], f) * g;
                    buf[2 * i] += y;
                    buf[2 * i + 1] += y;
                } else {
                    buf[2 * i] += hermite(p[0], p[2], p[4], p[6], f) * g;
                    buf[2 * i + 1] += hermite(p[1], p[3], p[5], p[7], f) * g;
                }
            } else if (ch == 1) {
                const float y = hermite(at(k - 1, 0), at(k, 0), at(k + 1, 0), at(k + 2, 0), f) * g;
                buf[2 * i] += y;
                buf[2 * i + 1] += y;
            } else {
                for (int c = 0; c < 2; ++c)
                    buf[2 * i + c] += hermite(at(k - 1, c), at(k, c), at(k + 1, c), at(k + 2, c), f) * g;
            }
            pos += v.step;
        }
        src.wrapped = wrapped;
    } else if (v.ring) {
        StreamRing& r = *v.ring;
        const uint64_t written = r.write_pos.load(std::memory_order_acquire);
        // Until the source's length is known this is UINT64_MAX, so the end test below cannot fire
        // and a lack of data counts as a stall.
        const uint64_t end = r.end_pos.load(std::memory_order_acquire);
        const uint64_t mask = r.capacity - 1;
        const float* data = r.data.data();
        auto at = [&](int64_t k, int c) -> float {
            if (k < 0 || uint64_t(k) >= end) return 0.0f;
            return data[size_t(uint64_t(k) & mask) * size_t(ch) + size_t(c)];
        };
        for (; i < n; ++i) {
            if (pos >= double(end)) { alive = false; break; }
            // Reading up to frame k + 2 takes k + 3 written frames: k = 10 needs 13. Breaking out
            // leaves pos where it is and alive true, so the sound resumes at the same frame once
            // data arrives.
            const int64_t k = int64_t(pos);
            // Not decoded yet and not past the end: wait (silence) rather than
            // read stale ring contents.
            if (uint64_t(k + 3) > written && uint64_t(k + 3) <= end) break;
            if (!buf) {
                pos += v.step;
                continue;
            }
            const float f = float(pos - double(k));
            const float g = g0 + dg * float(i + 1);
            if (ch == 1) {
                const float y = hermite(at(k - 1, 0), at(k, 0), at(k + 1, 0), at(k + 2, 0), f) * g;
                buf[2 * i] += y;
                buf[2 * i + 1] += y;
            } else {
                for (int c = 0; c < 2; ++c)
                    buf[2 * i + c] += hermite(at(k - 1, c), at(k, c), at(k + 1, c), at(k + 2, c), f) * g;
            }
            pos += v.step;
        }
        // The frame before pos is still needed as the curve's left neighbour: at pos 10.4, frames
        // below 9 are given up. The release store comes after the reads, so the producer cannot
        // reuse their space too early.
        const int64_t keep = int64_t(pos) - 1;
        r.read_pos.store(uint64_t(std::max<int64_t>(0, keep)), std::memory_order_release);
    } else {
        return false;
    }
    src.pos = pos;
    return alive;
}

void Mixer::mix_block(const Snapshot& s, float* out, int n) {
    const int bus_count = std::clamp(s.bus_count, 1, MAX_BUSES);
    const bool audible = out != nullptr;
    // Voices and child buses add into these buffers, so they must start at zero.
    if (audible)
        for (int b = 0; b < bus_count; ++b) std::memset(_bus_buf[b], 0, sizeof(float) * size_t(n) * 2);

    for (int vi = 0; vi < MAX_VOICES; ++vi) {
        const SnapVoice& sv = s.voices[vi];
        VoiceState& st = _voices[vi];
        const bool restarted = sv.gen != st.gen;
        if ((restarted || !sv.active) && st.sounding) {
            // Cut: keep the old sound for a few milliseconds, fading to zero.
            st.tail = true;
            // The copy keeps the old position and settings, which lets the old sound fade from
            // exactly where it was while cur is reused for the new start.
            st.tail_src = st.cur;
            st.tail_gain = st.gain_now;
            st.sounding = false;
        }
        bool fresh = false;
        if (restarted) {
            // Noted even for an inactive voice, so a start that was already stopped again does not
            // sound later under the same gen.
            st.gen = sv.gen;
            if (sv.active) {
                st.sounding = true;
                st.cur.v = sv;
                st.cur.pos = 0.0;
                st.cur.wrapped = false;
                st.gain_now = sv.gain;
                fresh = true;
            }
        }
        if (st.tail) {
            // The tail still holds the bus of an older snapshot, and the bus count may have shrunk
            // since.
            const int bus = std::clamp(st.tail_src.v.bus, 0, bus_count - 1);
            const int m = std::min(n, DECLICK_FRAMES);
            if (audible) render_source(st.tail_src, st.tail_gain, 0.0f, _bus_buf[bus], m);
            st.tail = false;
        }
        // A voice that reached its end has sounding cleared and stays silent until a new gen, even
        // if the snapshot still calls it active.
        if (!st.sounding || !sv.active) continue;

        st.cur.v = sv; // gain, pitch, bus and loop follow the main thread
        const int bus = std::clamp(sv.bus, 0, bus_count - 1);
        bool alive;
        if (fresh) {
            // A fresh block of 256 frames is rendered as a 64-frame ramp from zero, then 192
            // frames at full gain, starting m * 2 floats into the buffer.
            const int m = std::min(n, START_RAMP_FRAMES);
            alive = render_source(st.cur, 0.0f, sv.gain, audible ? _bus_buf[bus] : nullptr, m);
            if (alive && n > m)
                alive = render_source(st.cur, sv.gain, sv.gain, audible ? _bus_buf[bus] + size_t(m) * 2 : nullptr, n - m);
        } else {
            alive = render_source(st.cur, st.gain_now, sv.gain, audible ? _bus_buf[bus] : nullptr, n);
        }
        st.gain_now = sv.gain;
        const uint64_t frame = uint64_t(std::max(0.0, st.cur.pos)); // the main thread wraps loops
        // Gen and frame share one atomic, so a reader cannot pair the frame of one start with the
        // gen of another.
        _feedback[vi].position.store(pack_position(st.gen, frame), std::memory_order_relaxed);
        if (!alive) {
            st.sounding = false;
            _feedback[vi].ended_gen.store(st.gen, std::memory_order_release);
        }
    }

    if (!audible) {
        // Silence through the buses: the levels still follow, the filters keep resting.
        for (int b = 0; b < bus_count; ++b) _buses[b].gain_now = s.buses[b].gain;
        return;
    }
    // Children have higher indices than their parents, so one backward pass
    // folds every bus into Master.
    for (int b = bus_count - 1; b >= 0; --b) {
        const SnapBus& sb = s.buses[b];
        BusState& bs = _buses[b];
        float* buf = _bus_buf[b];
        for (int e = 0; e < std::min(sb.effect_count, MAX_BUS_EFFECTS); ++e) {
            const SnapEffect& fx = sb.effects[e];
            // A different effect in this slot must not inherit the filter memory of the one before
            // it.
            if (bs.effect_id[e] != fx.id) {
                bs.effect_id[e] = fx.id;
                std::memset(bs.z[e], 0, sizeof(bs.z[e]));
            }
            const BiquadCoefficients& k = fx.k;
            for (int c = 0; c < 2; ++c) {
                double z1 = bs.z[e][c][0], z2 = bs.z[e][c][1];
                for (int i = 0; i < n; ++i) {
                    const double x = buf[2 * i + c];
                    const double y = k.b0 * x + z1; // transposed direct form II
                    z1 = k.b1 * x - k.a1 * y + z2;
                    z2 = k.b2 * x - k.a2 * y;
                    buf[2 * i + c] = float(y);
                }
                // Keep decaying state out of the denormal range.
                if (std::fabs(z1) < 1e-20) z1 = 0.0;
                if (std::fabs(z2) < 1e-20) z2 = 0.0;
                bs.z[e][c][0] = z1;
                bs.z[e][c][1] = z2;
            }
        }
        const float g0 = bs.gain_now, g1 = sb.gain;
        const float dg = (g1 - g0) / float(n);
        if (b == 0) {
            for (int i = 0; i < n; ++i) {
                const float g = g0 + dg * float(i + 1);
                out[2 * i] = std::clamp(buf[2 * i] * g, -1.0f, 1.0f);
                out[2 * i + 1] = std::clamp(buf[2 * i + 1] * g, -1.0f, 1.0f);
            }
        } else {
            // A parent at or above b has already been folded, so sound added there would be lost;
            // such a bus goes to Master instead.
            const int parent = (sb.parent >= 0 && sb.parent < b) ? sb.parent : 0;
            float* dst = _bus_buf[parent];
            for (int i = 0; i < n; ++i) {
                const float g = g0 + dg * float(i + 1);
                dst[2 * i] += buf[2 * i] * g;
                dst[2 * i + 1] += buf[2 * i + 1] * g;
            }
        }
        bs.gain_now = g1;
    }
}

} // namespace kel::audio_detail
