// Signal helpers for the audio engine tests: tones, levels and pitch measured
// on rendered stereo buffers.
#pragma once

#include <cmath>
#include <numbers>
#include <vector>

namespace audio_test {

inline std::vector<float> tone(double hz, double seconds, int rate, float amp = 0.5f, int channels = 1) {
    const size_t n = size_t(seconds * rate);
    std::vector<float> out(n * size_t(channels));
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
            out[i * size_t(channels) + size_t(c)] =
                amp * float(std::sin(2.0 * std::numbers::pi * hz * double(i) / rate));
    return out;
}

/// RMS of one channel of an interleaved stereo buffer over frames [from, to).
inline double rms(const std::vector<float>& st, int channel, size_t from, size_t to) {
    double acc = 0.0;
    for (size_t i = from; i < to; ++i) acc += double(st[2 * i + size_t(channel)]) * st[2 * i + size_t(channel)];
    return std::sqrt(acc / double(to - from));
}

inline double db(double x) { return 20.0 * std::log10(x); }

/// Frequency from upward zero crossings of one channel over frames [from, to).
inline double frequency(const std::vector<float>& st, int channel, size_t from, size_t to, int rate) {
    int crossings = 0;
    double first = -1, last = -1;
    for (size_t i = from + 1; i < to; ++i) {
        const float a = st[2 * (i - 1) + size_t(channel)], b = st[2 * i + size_t(channel)];
        if (a < 0.0f && b >= 0.0f) {
            const double t = double(i - 1) + double(a / (a - b));
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return double(crossings - 1) * rate / (last - first);
}

inline float max_step(const std::vector<float>& st, int channel, size_t from, size_t to) {
    float m = 0.0f;
    for (size_t i = from + 1; i < to; ++i)
        m = std::max(m, std::fabs(st[2 * i + size_t(channel)] - st[2 * (i - 1) + size_t(channel)]));
    return m;
}

} // namespace audio_test
