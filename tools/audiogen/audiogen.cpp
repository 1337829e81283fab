// audiogen: synthesises every sound effect and music piece the game ships
// (audio/sfx/*.wav, audio/music/*), and checks the files it wrote.
//
//   audiogen generate <repo>       writes the files under <repo>/audio/
//   audiogen check <repo>          decodes them back and prints level, loudness,
//                                  start/end and loop-seam figures per file
//
// Everything is deterministic (fixed seeds), so regenerating gives the same
// files. Design notes:
// - Music is rendered into circular buffers: a note that rings past the end of
//   a piece continues at its start, continuous oscillators and LFOs are snapped
//   to a whole number of cycles per loop, and filters and the reverb are run
//   twice round the loop so their state at the seam is the steady state. The
//   last sample therefore leads into the first as any other pair does.
// - Loudness is measured K-weighted (the broadcast loudness curve). Effects are
//   normalised on their loudest 200 ms, music on its gated integrated loudness;
//   peaks are held under a ceiling. Effects are hot (the game trims them by
//   12 dB), music is quieter (the game lifts its bus by 4 dB).
// - Effects are mono 44.1 kHz; the game's effects bus low-passes at 5.5 kHz, so
//   their content is kept below that (the crystalline pickup too, up to the
//   1.6x pitch the game plays it at). Ambient pieces are 32 kHz stereo Ogg
//   Vorbis; the three overworld phase tracks are 22.05 kHz stereo WAV carrying
//   a forward loop in their sampler chunk, which the engine honours.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double PI = std::numbers::pi;
constexpr double TAU = 2.0 * std::numbers::pi;

// ---- small DSP kit -----------------------------------------------------------

struct Rng {
    uint64_t s;
    // Xorshift can never leave a state of zero, so the + 1 matters: seed 0, which phase_thaw
    // passes for its first tick, starts at 1. The multiplication spreads neighbouring seeds such
    // as 101 and 102 far apart.
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    // The top 53 bits fill a double's precision exactly, so the quotient is never rounded up to 1.
    double uni() { return double(next() >> 11) / double(1ull << 53); }    // [0, 1)
    double bi() { return 2.0 * uni() - 1.0; }                              // [-1, 1)
    // Gives 0 to n - 1; n must be positive, being the divisor too.
    int pick(int n) { return int(uni() * n) % n; }
};

// Note 69 is 440 Hz and 12 steps double it, so 81 gives 880 and 57 gives 220. Fractions of a note
// work as well.
double midi_hz(double m) { return 440.0 * std::pow(2.0, (m - 69.0) / 12.0); }

// Second-order filter whose memory is z1 and z2. set() replaces the coefficients but leaves that
// memory alone, which lets the effects move a cutoff at every sample without a jump. Each signal
// needs its own instance, and a fresh one passes its input through unchanged until set() is
// called.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    enum Kind { LP, HP, BP };
    void set(Kind k, double fc, double q, double rate) {
        // At or above half the sample rate sin(w) is no longer positive and the filter would
        // become unstable, so the cutoff stops just short: 10804.5 Hz at a rate of 22050.
        fc = std::clamp(fc, 5.0, rate * 0.49);
        const double w = TAU * fc / rate, c = std::cos(w), al = std::sin(w) / (2 * q), a0 = 1 + al;
        if (k == LP) { b0 = (1 - c) / 2; b1 = 1 - c; b2 = (1 - c) / 2; }
        if (k == HP) { b0 = (1 + c) / 2; b1 = -(1 + c); b2 = (1 + c) / 2; }
        // This form peaks at a gain of 1 at fc whatever q is, so narrowing the band does not raise
        // its centre.
        if (k == BP) { b0 = al; b1 = 0; b2 = -al; }
        b0 /= a0; b1 /= a0; b2 /= a0;
        a1 = -2 * c / a0;
        a2 = (1 - al) / a0;
    }
    double run(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Band-limited sawtooth (PolyBLEP), phase in cycles.
struct Saw {
    // Carries over between calls, so run() must be called once per sample, in order. A caller may
    // preset it to start the wave elsewhere in its cycle, as pad_note does.
    double phase = 0;
    double run(double hz, double rate) {
        const double dt = hz / rate;
        phase += dt;
        // One subtraction is enough as long as hz stays below rate.
        if (phase >= 1.0) phase -= 1.0;
        double y = 2.0 * phase - 1.0;
        // Within one step of the wrap the jump from 1 to -1 is rounded off. At phase 0 the raw -1
        // is raised by 1 to 0, and just before phase 1 the raw 1 is lowered to 0, so both sides
        // meet halfway and far less energy folds back as false tones.
        if (phase < dt) { const double t = phase / dt; y -= t + t - t * t - 1.0; }
        else if (phase > 1.0 - dt) { const double t = (phase - 1.0) / dt; y -= t * t + t + t + 1.0; }
        return y;
    }
};

double env_ad(double t, double attack, double tau) { // smooth attack, exponential decay
    // Zero before the start lets callers pass t minus a start time without testing it. The attack
    // reaches 1 with a flat slope, and from there the level falls to about 0.05 after three tau;
    // it never reaches zero by itself, so long notes multiply in env_asr to end.
    if (t < 0) return 0;
    if (t < attack) { const double a = t / attack; return a * a * (3 - 2 * a); }
    return std::exp(-(t - attack) / tau);
}

double env_asr(double t, double dur, double attack, double release) { // raised-cosine edges
    // The release begins at dur, so the sound lasts dur + release and the caller's buffer or put()
    // length has to cover both. Where attack and release overlap the two gains multiply, which
    // keeps the curve free of steps.
    if (t < 0 || t > dur + release) return 0;
    double g = 1.0;
    if (t < attack) g = 0.5 - 0.5 * std::cos(PI * t / attack);
    if (t > dur) g *= 0.5 + 0.5 * std::cos(PI * (t - dur) / release);
    return g;
}

void pan_gains(double pan, float& l, float& r) { // constant power, pan -1..1
    // The squares of the two gains add up to 1: the centre gives 0.707 on each side, and -1 gives
    // left only. Outside -1..1 one gain turns negative, so callers must keep pan in range.
    const double a = (pan + 1.0) * PI / 4.0;
    l = float(std::cos(a));
    r = float(std::sin(a));
}

// ---- loudness (K-weighted, as broadcast meters measure it) -----------------

struct KWeight {
    // Two filters in series, the shelf first; each channel needs its own KWeight because both
    // carry state.
    Biquad shelf, hp;
    explicit KWeight(double rate) {
        {
            const double f0 = 1681.974450955533, G = 3.999843853973347, Q = 0.7071752369554196;
            // K adapts the coefficients to the sample rate, so the weighting sits at the same
            // frequencies for 44100, 32000 and 22050 Hz. They are written straight into the fields
            // because Biquad::set has no shelf.
            const double K = std::tan(PI * f0 / rate), Vh = std::pow(10.0, G / 20.0),
                         Vb = std::pow(Vh, 0.4996667741545416), a0 = 1 + K / Q + K * K;
            shelf.b0 = (Vh + Vb * K / Q + K * K) / a0;
            shelf.b1 = 2 * (K * K - Vh) / a0;
            shelf.b2 = (Vh - Vb * K / Q + K * K) / a0;
            shelf.a1 = 2 * (K * K - 1) / a0;
            shelf.a2 = (1 - K / Q + K * K) / a0;
        }
        {
            const double f0 = 38.13547087602444, Q = 0.5003270373238773;
            const double K = std::tan(PI * f0 / rate), a0 = 1 + K / Q + K * K;
            // The numerator is deliberately not divided by a0, unlike the shelf's. The fixed
            // offset in measure() belongs to this convention, so scaling one without the other
            // would shift each loudness figure.
            hp.b0 = 1; hp.b1 = -2; hp.b2 = 1;
            hp.a1 = 2 * (K * K - 1) / a0;
            hp.a2 = (1 - K / Q + K * K) / a0;
        }
    }
    double run(double x) { return hp.run(shelf.run(x)); }
};

struct Loudness {
    double integrated = -99;  // gated, LUFS
    double max_window = -99;  // loudest window, LUFS
    double peak_db = -99;
};

// chans: planar channels. window_s: the "loudest window" length.
Loudness measure(const std::vector<std::vector<float>>& chans, double rate, double window_s) {
    // Expects at least one channel, and all channels as long as the first.
    Loudness out;
    const size_t n = chans[0].size();
    std::vector<double> power(n, 0.0); // sum over channels of K-weighted x^2
    double peak = 0;
    for (const auto& c : chans) {
        KWeight k(rate);
        for (size_t i = 0; i < n; ++i) {
            const double y = k.run(c[i]);
            power[i] += y * y;
            // The peak is taken from the raw samples, not the weighted ones, because the ceiling
            // applies to what is written to the file.
            peak = std::max(peak, double(std::fabs(c[i])));
        }
    }
    out.peak_db = 20 * std::log10(std::max(1e-9, peak));
    // The floor turns silence into -120.691 instead of minus infinity, so later sums and
    // comparisons still work.
    auto lufs = [](double ms) { return -0.691 + 10 * std::log10(std::max(1e-12, ms)); };
    // Running total, with csum[i] the sum of the first i values. The mean of a window then costs
    // one subtraction, however long the window is.
    std::vector<double> csum(n + 1, 0.0);
    for (size_t i = 0; i < n; ++i) csum[i + 1] = csum[i] + power[i];
    // A signal shorter than the window is measured whole. For effects, 0.2 s at 44100 Hz is 8820
    // samples, moved on by 1102 at a time.
    const size_t w = std::min(n, std::max<size_t>(1, size_t(window_s * rate)));
    for (size_t i = 0; i + w <= n; i += std::max<size_t>(1, w / 8))
        out.max_window = std::max(out.max_window, lufs((csum[i + w] - csum[i]) / double(w)));
    // Gated integrated loudness over 400 ms blocks with 75 % overlap.
    const size_t b = size_t(0.4 * rate), hop = b / 4;
    std::vector<double> blocks;
    for (size_t i = 0; i + b <= n; i += hop) blocks.push_back((csum[i + b] - csum[i]) / double(b));
    // Averages power, not decibels, over the blocks above the gate. With no block above it the
    // result is 0, which lufs() turns into its floor.
    auto gated = [&](double gate) {
        double s = 0; int c = 0;
        for (double m : blocks) if (lufs(m) > gate) { s += m; ++c; }
        return c ? s / c : 0.0;
    };
    // Anything shorter than 0.4 s has no block and keeps -99, as the 0.34 s jump does; finish_sfx
    // therefore relies on max_window instead.
    if (!blocks.empty()) {
        // Gating takes two steps: blocks under -70 are dropped, then those more than 10 below the
        // average of the rest. If that average is -25 the final gate is -35, so quiet passages do
        // not pull the figure down. For pure silence the gate falls back to -70.
        const double rel = lufs(gated(-70.0)) - 10.0;
        out.integrated = lufs(gated(std::max(-70.0, rel)));
    }
    return out;
}

// ---- file output ---------------------------------------------------------------

struct WriteOpts {
    int format;
    bool loop = false;
    double vorbis_quality = 0.4;
};

// Interleaves equally long planar channels and writes them in the given format. A file that cannot
// be opened is reported and returned as false, which generate() adds to its failures.
bool write_file(const fs::path& path, const std::vector<std::vector<float>>& chans, int rate, const WriteOpts& o) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = int(chans.size());
    info.format = o.format;
    SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!sf) {
        std::fprintf(stderr, "audiogen: cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    const size_t n = chans[0].size();
    // The quality has to be set before the first samples are written, since the encoder is
    // configured by then.
    if ((o.format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS) {
        double q = o.vorbis_quality;
        sf_command(sf, SFC_SET_VBR_ENCODING_QUALITY, &q, sizeof(q));
    }
    // The loop covers the whole piece, from frame 0 up to n, because the music is mixed as a
    // closed circle. It is set before the samples are written.
    if (o.loop) {
        SF_INSTRUMENT inst{};
        inst.basenote = 60;
        inst.velocity_hi = 127;
        inst.key_hi = 127;
        inst.loop_count = 1;
        inst.loops[0].mode = SF_LOOP_FORWARD;
        inst.loops[0].start = 0;
        inst.loops[0].end = unsigned(n);
        sf_command(sf, SFC_SET_INSTRUMENT, &inst, sizeof(inst));
    }
    std::vector<float> inter(n * chans.size());
    // A fixed seed gives the same dither in each run. One generator serves all channels in turn,
    // so left and right get different noise.
    Rng dither(7);
    const bool pcm16 = (o.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
    for (size_t i = 0; i < n; ++i)
        for (size_t c = 0; c < chans.size(); ++c) {
            float x = chans[c][i];
            // TPDF dither keeps quiet fades from turning into 16-bit grit; the
            // exact-zero first and last samples stay zero.
            if (pcm16 && x != 0.0f) x += float((dither.uni() - dither.uni()) / 32768.0);
            inter[i * chans.size() + c] = std::clamp(x, -1.0f, 1.0f);
        }
    // Small writes: the Vorbis encoder takes each call's block on the stack.
    for (size_t at = 0; at < n; at += 4096)
        sf_writef_float(sf, inter.data() + at * chans.size(), sf_count_t(std::min<size_t>(4096, n - at)));
    sf_close(sf);
    return true;
}

// ============================================================================
// Sound effects
// ============================================================================

constexpr int SFX_RATE = 44100;
constexpr double SFX_TARGET_LUFS = -10.0; // loudest 200 ms
constexpr double SFX_CEILING_DB = -1.0;
constexpr double SFX_MAX_LIMIT_DB = 5.0;   // most peak reduction the limiter may apply

using Mono = std::vector<float>;

Mono make(double seconds) { return Mono(size_t(seconds * SFX_RATE), 0.0f); }
double tt(size_t i) { return double(i) / SFX_RATE; }

// Exponential sweep phase helper: frequency from f0 to f1 over `dur`, then holds.
struct Sweep {
    double phase = 0;
    // Adds up the phase sample by sample instead of taking sin(TAU * f * t), where a changing f
    // would also shift the time already passed. Hence one call per sample at SFX_RATE, with both
    // frequencies positive. Pitch moves evenly by ear: halfway from 190 to 560 Hz is 326 Hz, not
    // 375.
    double run(double t, double f0, double f1, double dur) {
        const double k = std::min(1.0, t / dur);
        const double f = f0 * std::pow(f1 / f0, k);
        phase += f / SFX_RATE;
        return std::sin(TAU * phase);
    }
};

Mono sfx_jump() {
    Mono m = make(0.34);
    Sweep s;
    Biquad bp;
    bp.set(Biquad::BP, 1500, 1.2, SFX_RATE);
    Rng r(11);
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = tt(i);
        const double tone = s.run(t, 190, 560, 0.18);
        const double e = env_ad(t, 0.006, 0.085);
        const double puff = bp.run(r.bi()) * env_ad(t, 0.003, 0.03);
        // The cubed term adds a little third harmonic: 0.2 times sin cubed is 0.15 of the tone
        // itself plus 0.05 at three times its pitch.
        m[i] = float(e * (tone + 0.2 * tone * tone * tone) * 0.8 + 0.5 * puff);
    }
    return m;
}

Mono sfx_land() {
    Mono m = make(0.4);
    Sweep s;
    Biquad lp;
    lp.set(Biquad::LP, 900, 0.7, SFX_RATE);
    Biquad grit;
    grit.set(Biquad::BP, 2200, 2.0, SFX_RATE);
    Rng r(12);
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = tt(i);
        const double thump = s.run(t, 120, 45, 0.12) * env_ad(t, 0.002, 0.075);
        // One noise value feeds both filters, so crunch and grit stay related. The second draw
        // below roughens the grit by passing about 30 % of samples at full level and the rest at
        // 0.3.
        const double n = r.bi();
        const double crunch = lp.run(n) * env_ad(t, 0.001, 0.04);
        const double gr = grit.run(n) * env_ad(t - 0.01, 0.002, 0.03) * (r.uni() < 0.3 ? 1.0 : 0.3);
        m[i] = float(thump + 0.9 * crunch + 0.25 * gr);
    }
    return m;
}

Mono sfx_hook_fire() {
    Mono m = make(0.32);
    Biquad bp;
    Sweep chirp;
    Rng r(13);
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = tt(i);
        const double k = std::min(1.0, t / 0.14);
        // The band is moved at every sample, from 800 to 3360 Hz within 0.14 s, and the filter's
        // memory carries across the changes.
        bp.set(Biquad::BP, 800 * std::pow(4.2, k), 4.0, SFX_RATE);
        const double zip = bp.run(r.bi()) * env_ad(t, 0.003, 0.07);
        const double c = chirp.run(t, 600, 1700, 0.12) * env_ad(t, 0.002, 0.045);
        m[i] = float(1.6 * zip + 0.35 * c);
    }
    return m;
}

Mono sfx_hook_attach() {
    Mono m = make(0.5);
    const double f0 = 1020.0;
    // The ratios are not whole numbers, which sounds like struck metal rather than a string: 1020,
    // 2811 and 5512 Hz. Higher partials die sooner, so the ring grows purer as it fades.
    const double ratio[3] = {1.0, 2.756, 5.404}, amp[3] = {1.0, 0.45, 0.2}, tau[3] = {0.16, 0.08, 0.04};
    Biquad hp;
    hp.set(Biquad::HP, 1800, 0.7, SFX_RATE);
    Rng r(14);
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = tt(i);
        double y = 0;
        for (int p = 0; p < 3; ++p) y += amp[p] * std::sin(TAU * f0 * ratio[p] * t) * env_ad(t, 0.0008, tau[p]);
        const double click = hp.run(r.bi()) * env_ad(t, 0.0005, 0.004);
        m[i] = float(0.7 * y + 0.5 * click);
    }
    return m;
}

Mono sfx_hook_release() {
    Mono m = make(0.28);
    Sweep s;
    Biquad lp;
    lp.set(Biquad::LP, 1400, 0.7, SFX_RATE);
    Rng r(15);
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = tt(i);
        // The pitch falls where sfx_jump's rises, and the noise below has a slower 10 ms attack,
        // so it reads as a breath rather than a hit.
        const double tone = s.run(t, 720, 260, 0.15) * env_ad(t, 0.004, 0.06);
        const double air = lp.run(r.bi()) * env_ad(t, 0.01, 0.06);
        m[i] = float(0.8 * tone + 0.35 * air);
    }
    return m;
}

Mono sfx_hook_invalid() {
    Mono m = make(0.38);
    Biquad lp;
    lp.set(Biquad::LP, 1800, 0.7, SFX_RATE);
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = tt(i);
        double y = 0;
        // Adds into y by reference. The cut at 0.12 s matches the envelope's 0.1 + 0.02, and since
        // the second buzz starts at 0.16 s there are 40 ms of silence between them.
        auto buzz = [&](double start, double f) {
            const double u = t - start;
            if (u < 0 || u > 0.12) return;
            double sq = 0;
            // Odd harmonics weighted 1/h build up a square wave. Stopping at the 15th keeps the
            // highest at 2475 Hz, far below half the sample rate, so nothing folds back.
            for (int h = 1; h <= 15; h += 2) sq += std::sin(TAU * f * h * u) / h;
            y += sq * env_asr(u, 0.1, 0.006, 0.02);
        };
        buzz(0.0, 165);
        buzz(0.16, 131);
        m[i] = float(lp.run(y));
    }
    return m;
}

// Three quick sweet bells (E major), mostly harmonic partials; the top partial
// of the top note stays under 5.5 kHz even at 1.6x pitch.
Mono sfx_core_pickup() {
    Mono m = make(0.95);
    struct Note { double start, hz, amp, tau; };
    const Note notes[] = {{0.0, 987.77, 0.8, 0.30}, {0.055, 1318.51, 0.75, 0.28}, {0.11, 1661.22, 0.7, 0.38}};
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = tt(i);
        double y = 0;
        for (const Note& n : notes) {
            const double u = t - n.start;
            if (u < 0) continue;
            // The modulation fades within about 50 ms, giving a bright strike and a nearly pure
            // tail. Because the modulator runs at twice the note, the extra tones fall on odd
            // multiples of it and stay in tune.
            const double idx = 1.2 * std::exp(-u / 0.05);
            const double mod = std::sin(TAU * n.hz * 2.0 * u) * idx;
            y += n.amp * std::sin(TAU * n.hz * u + mod) * env_ad(u, 0.0015, n.tau);
            y += 0.12 * n.amp * std::sin(TAU * n.hz * 3.0 * u) * env_ad(u, 0.001, n.tau * 0.3);
        }
        // A faint shimmer that keeps it sparkling as it fades.
        y += 0.08 * std::sin(TAU * 1661.22 * 1.5 * t) * env_ad(t - 0.11, 0.05, 0.3) * (0.6 + 0.4 * std::sin(TAU * 11 * t));
        m[i] = float(y);
    }
    return m;
}

Mono sfx_charge() {
    Mono m = make(0.72);
    Saw saw;
    Biquad lp;
    double ph = 0;
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = tt(i);
        const double k = std::min(1.0, t / 0.62);
        const double f = 110 * std::pow(196.0 / 110.0, k);
        lp.set(Biquad::LP, 350 * std::pow(7.0, k), 1.4, SFX_RATE);
        ph += f / SFX_RATE;
        // The rate rises while also being multiplied by t, so the wobble quickens more than the
        // two figures suggest: from 12 per second to about 40 at 0.62 s, and a steady 26 once k
        // holds at 1.
        const double trem = 0.75 + 0.25 * std::sin(TAU * (12 + 14 * k) * t);
        // The sine runs on half the accumulated phase and so follows the rising saw exactly one
        // octave below.
        const double y = lp.run(saw.run(f, SFX_RATE)) * 0.7 + 0.5 * std::sin(TAU * ph * 0.5);
        m[i] = float(y * trem * env_asr(t, 0.58, 0.05, 0.13));
    }
    return m;
}

// Soft and airy: filtered noise with a gentle swell and a low body.
Mono sfx_burn() {
    Mono m = make(1.35);
    Biquad lp, hp, bp;
    lp.set(Biquad::LP, 1900, 0.6, SFX_RATE);
    hp.set(Biquad::HP, 140, 0.7, SFX_RATE);
    Rng r(19);
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = tt(i);
        // The body of the sound sinks from 950 to 475 Hz over 0.9 s, then stays there.
        bp.set(Biquad::BP, 950 * std::pow(0.5, std::min(1.0, t / 0.9)), 1.5, SFX_RATE);
        const double n = r.bi();
        const double air = hp.run(lp.run(n));
        const double body = bp.run(n);
        // The exponential decay alone would be cut off by the end of the buffer; the second
        // envelope closes it at 1.2 + 0.15 = 1.35 s, exactly the buffer's length.
        const double e = env_ad(t, 0.07, 0.42) * env_asr(t, 1.2, 0.001, 0.15);
        const double low = std::sin(TAU * 68 * t) * env_ad(t, 0.04, 0.3);
        m[i] = float(e * (0.8 * air + 0.9 * body) + 0.25 * low);
    }
    return m;
}

// Deep rumble with audible upper grit, so small speakers still carry it.
Mono sfx_quake() {
    Mono m = make(2.1);
    Biquad lp, lp2, grit;
    // Two equal low-passes in series double the steepness of the slope, leaving mostly the deep
    // part of the noise.
    lp.set(Biquad::LP, 220, 0.7, SFX_RATE);
    lp2.set(Biquad::LP, 220, 0.7, SFX_RATE);
    grit.set(Biquad::BP, 1100, 1.5, SFX_RATE);
    Rng r(20);
    double brown = 0, wobble = 0;
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = tt(i);
        // Summed noise gives the low, rolling spectrum. The factor 0.995 leaks a little at each
        // step, without which the sum would wander off without limit.
        brown = 0.995 * brown + 0.05 * r.bi();
        // 2205 samples are 50 ms. The level is held that long between 0.6 and 1.0, and i = 0 sets
        // it before its first use.
        if (i % 2205 == 0) wobble = 0.6 + 0.4 * r.uni(); // irregular 20 Hz shudder
        const double rumble = lp2.run(lp.run(brown * 8.0));
        const double thump = std::sin(TAU * 48 * t + 3 * std::exp(-t / 0.05)) * env_ad(t, 0.004, 0.35);
        const double debris = grit.run(r.bi()) * env_ad(t - 0.05, 0.02, 0.5) * (r.uni() < 0.15 ? 1.0 : 0.15);
        const double e = env_ad(t, 0.03, 0.65) * env_asr(t, 1.9, 0.001, 0.2);
        m[i] = float(e * (1.1 * rumble * wobble + 0.25 * debris) + 0.8 * thump);
    }
    return m;
}

Mono sfx_thermal_warning() {
    Mono m = make(0.5);
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = tt(i);
        double y = 0;
        // Each beep is silent after 0.19 + 0.018 = 0.208 s, before its cut at 0.22 s and before
        // the second begins at 0.24 s.
        auto beep = [&](double start, double f) {
            const double u = t - start;
            if (u < 0 || u > 0.22) return;
            const double s = std::sin(TAU * f * u) + 0.3 * std::sin(TAU * 3 * f * u) + 0.1 * std::sin(TAU * 5 * f * u);
            y += s * env_asr(u, 0.19, 0.006, 0.018);
        };
        beep(0.0, 880);
        beep(0.24, 660);
        m[i] = float(y * 0.7);
    }
    return m;
}

// A glissando that falls like a drop of ice, with crystals crackling round it.
Mono sfx_freeze() {
    Mono m = make(1.6);
    Sweep s, s2;
    Biquad hp;
    hp.set(Biquad::HP, 3000, 0.7, SFX_RATE);
    Rng r(22);
    struct Grain { double start, hz, amp; };
    std::vector<Grain> grains;
    for (int g = 0; g < 28; ++g) {
        const double u = r.uni();
        // Squaring u crowds the crystals towards the start: half of them begin before 0.03 + 1.2 *
        // 0.25 = 0.33 s, and the last no later than 1.23 s. The grains use up their random numbers
        // before the noise does, so changing their count changes the noise too.
        grains.push_back({0.03 + 1.2 * u * u, 2300 + 2700 * r.uni(), 0.15 + 0.2 * r.uni()});
    }
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = tt(i);
        const double vib = 1.0 + 0.004 * std::sin(TAU * 6 * t);
        // The second sweep stays at 1.5 times the first, a fifth above. Vibrato bends only the
        // starting frequency, so it fades out as both reach their end pitch.
        const double fall = s.run(t, 2200 * vib, 500, 1.3) + 0.3 * s2.run(t, 3300 * vib, 750, 1.3);
        double y = fall * env_ad(t, 0.01, 0.55);
        for (const Grain& g : grains) {
            const double u = t - g.start;
            // By 60 ms a grain has decayed to less than 1 % of its level, so it can be dropped
            // without a click.
            if (u >= 0 && u < 0.06) y += g.amp * std::sin(TAU * g.hz * u) * env_ad(u, 0.001, 0.012);
        }
        y += 0.12 * hp.run(r.bi()) * env_ad(t, 0.02, 0.4);
        m[i] = float(y * env_asr(t, 1.45, 0.002, 0.15));
    }
    return m;
}

// A bright chord struck with a little room, played backwards: it swells up
// and stops, the way a tape being rewound sounds.
Mono sfx_rewind() {
    const double len = 1.25;
    Mono fwd = make(len);
    Biquad lp;
    lp.set(Biquad::LP, 3200, 0.7, SFX_RATE);
    Rng r(23);
    const double hz[3] = {440.0, 659.26, 880.0};
    for (size_t i = 0; i < fwd.size(); ++i) {
        const double t = tt(i);
        // The warble scales t itself, so the pitch swing grows with time, by about 0.44 of the
        // pitch per second. Played backwards, the sound starts unsteady and settles into the
        // chord.
        const double warble = 1.0 + 0.01 * std::sin(TAU * 7 * t);
        double y = 0;
        for (int k = 0; k < 3; ++k) y += std::sin(TAU * hz[k] * warble * t) * env_ad(t, 0.002, 0.32) / (1 + k * 0.4);
        y += 0.6 * lp.run(r.bi()) * env_ad(t, 0.001, 0.18);
        fwd[i] = float(y);
    }
    // A short smear (three echoes) so the reversed tail blooms instead of stepping.
    Mono wet = fwd;
    // Delays of 30, 66 and 108 ms. They read from fwd and not from wet, so an echo never echoes
    // itself.
    const int taps[3] = {1323, 2911, 4763};
    for (int tap : taps)
        for (size_t i = size_t(tap); i < wet.size(); ++i) wet[i] += 0.35f * fwd[i - size_t(tap)];
    Mono m(wet.rbegin(), wet.rend());
    // The last 8 ms are silent, and the 12 ms release before them gives the abrupt stop. The loud
    // strike of the forward sound lands here, so a long release would swallow it.
    for (size_t i = 0; i < m.size(); ++i) m[i] *= float(env_asr(tt(i), len - 0.02, 0.05, 0.012));
    return m;
}

Mono sfx_pulse() {
    Mono m = make(0.62);
    Sweep s;
    Biquad lp;
    Rng r(24);
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = tt(i);
        const double whoom = s.run(t, 160, 55, 0.25) * env_ad(t, 0.004, 0.2);
        // The modulator runs at half the note and loses its depth over 0.1 s, so the ring starts
        // rough and ends as a plain 440 Hz tone.
        const double ring = std::sin(TAU * 440 * t + 1.5 * std::sin(TAU * 220 * t) * std::exp(-t / 0.1)) * env_ad(t, 0.003, 0.22);
        // The filter closes from 2700 Hz towards 200 Hz as the noise fades.
        lp.set(Biquad::LP, 2500 * std::exp(-t / 0.15) + 200, 0.8, SFX_RATE);
        const double air = lp.run(r.bi()) * env_ad(t, 0.005, 0.12);
        m[i] = float(0.9 * whoom + 0.35 * ring + 0.45 * air);
    }
    return m;
}

Mono sfx_pod_drop() {
    Mono m = make(1.25);
    Sweep s, th;
    Biquad lp;
    lp.set(Biquad::LP, 800, 0.7, SFX_RATE);
    Rng r(25);
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = tt(i);
        double y = 0;
        if (t < 0.85) {
            const double whistle = s.run(t, 1400, 240, 0.8);
            y += 0.45 * whistle * env_asr(t, 0.7, 0.2, 0.12);
        }
        // The whistle's envelope reaches zero at 0.7 + 0.12 = 0.82 s, the moment of impact, so the
        // two need no crossfade. Sweep th is first run here, which starts its phase and pitch
        // fresh.
        const double u = t - 0.82;
        if (u >= 0) {
            y += th.run(u, 110, 40, 0.15) * env_ad(u, 0.002, 0.12);
            y += 0.9 * lp.run(r.bi()) * env_ad(u, 0.001, 0.08);
        } else {
            lp.run(0.0);
        }
        m[i] = float(y);
    }
    return m;
}

// A warm major-ninth chord on a soft electric-piano voice, lightly strummed.
Mono sfx_success() {
    Mono m = make(1.9);
    const double notes[5] = {60, 64, 67, 71, 74};
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = tt(i);
        double y = 0;
        for (int k = 0; k < 5; ++k) {
            // Each note enters 28 ms after the one below it, which makes the strum.
            const double u = t - 0.028 * k;
            if (u < 0) continue;
            const double f = midi_hz(notes[k]);
            const double e = env_ad(u, 0.008, 0.85);
            // Two copies 0.17 % below and above the note beat slowly against each other: at 261.6
            // Hz they are 0.89 Hz apart.
            for (double det : {-0.0017, 0.0017}) {
                const double fd = f * (1 + det);
                y += e * (std::sin(TAU * fd * u) + 0.3 * std::sin(TAU * 2 * fd * u) * std::exp(-u / 0.3) +
                          0.08 * std::sin(TAU * 3 * fd * u) * std::exp(-u / 0.15));
            }
        }
        m[i] = float(y * (1.0 + 0.06 * std::sin(TAU * 4.5 * t)) * env_asr(t, 1.75, 0.001, 0.15));
    }
    return m;
}

// Look-ahead peak limiter: the gain dips smoothly (1 ms down, 40 ms back up)
// around peaks above the ceiling instead of clipping them, so sharp attacks
// keep their level without distortion.
void limit(Mono& m, int rate, double ceiling_db) {
    const float ceiling = float(std::pow(10.0, ceiling_db / 20.0));
    // Must not be zero: n - 1 below would wrap round to a huge index.
    const size_t n = m.size();
    std::vector<float> g(n, 1.0f);
    // The gain each sample needs by itself: 1 below the ceiling, and 0.5 for a peak at twice the
    // ceiling. The passes below only ever lower it.
    for (size_t i = 0; i < n; ++i) g[i] = std::min(1.0f, ceiling / std::max(1e-9f, std::fabs(m[i])));
    const float att = float(1.0 - std::exp(-1.0 / (0.001 * rate))), rel = float(1.0 - std::exp(-1.0 / (0.04 * rate)));
    // Walks backwards from each peak and lets the gain climb back to 1 only gradually, so that in
    // playback it is already falling when the peak arrives. At 44100 Hz a gain of 0.5 allows at
    // most 0.511 one sample earlier.
    for (size_t i = n - 1; i-- > 0;) g[i] = std::min(g[i], g[i + 1] + (1.0f - g[i + 1]) * att); // fall ahead of peaks
    for (size_t i = 1; i < n; ++i) g[i] = std::min(g[i], g[i - 1] + (1.0f - g[i - 1]) * rel);   // recover slowly
    // No gain exceeds what its sample needs, so the clamp only catches rounding.
    for (size_t i = 0; i < n; ++i) m[i] = std::clamp(m[i] * g[i], -ceiling, ceiling);
}

// Remove DC, soften the very edges, normalise. Every file starts and ends on 0.
void finish_sfx(Mono& m) {
    // The DC filter comes before the fades, since run afterwards it could move the ends away from
    // zero again.
    Biquad dc;
    dc.set(Biquad::HP, 20, 0.7, SFX_RATE);
    for (auto& x : m) x = float(dc.run(x));
    // 66 samples in and 529 out; the start is kept short so as not to blunt the attack.
    const size_t in = size_t(0.0015 * SFX_RATE), out = size_t(0.012 * SFX_RATE);
    for (size_t i = 0; i < in && i < m.size(); ++i) m[i] *= float(0.5 - 0.5 * std::cos(PI * double(i) / in));
    for (size_t i = 0; i < out && i < m.size(); ++i)
        m[m.size() - 1 - i] *= float(0.5 - 0.5 * std::cos(PI * double(i) / out));
    // Exact zeros matter because write_file leaves them free of dither. The buffer must not be
    // empty.
    m.front() = 0.0f;
    m.back() = 0.0f;
    const Loudness l = measure({m}, SFX_RATE, 0.2);
    double gain_db = SFX_TARGET_LUFS - l.max_window;
    // Caps the gain so that the limiter never has to take off more than 5 dB. A peak at -6 dB
    // allows -1 + 6 + 5 = 10 dB, so an effect that wanted 14 ends up quieter than the target
    // instead of being squashed.
    gain_db = std::min(gain_db, SFX_CEILING_DB - l.peak_db + SFX_MAX_LIMIT_DB);
    const float g = float(std::pow(10.0, gain_db / 20.0));
    for (auto& x : m) x *= g;
    limit(m, SFX_RATE, SFX_CEILING_DB);
}

// ============================================================================
// Music
// ============================================================================

// A circular stereo mix: dry bus plus a send into the reverb.
struct Track {
    int rate;
    // Must stay declared before len and the buffers, which are initialised from it in declaration
    // order. len is worked out again from the whole number of samples, so loop arithmetic uses the
    // real length.
    size_t n;
    double len; // seconds
    std::vector<float> L, R, SL, SR;
    Track(int r, double seconds)
        : rate(r), n(size_t(seconds * r)), len(double(n) / r), L(n), R(n), SL(n), SR(n) {}
    void add(size_t i, float l, float r, float send) {
        // The wrap makes the mix a circle: what runs past the end is added on top of the
        // beginning.
        i %= n;
        L[i] += l;
        R[i] += r;
        // The send is taken after panning, so the reverb hears each note on its own side.
        SL[i] += l * send;
        SR[i] += r * send;
    }
    // Frequency with a whole number of cycles per loop, for continuous oscillators.
    double snap(double hz) const { return std::max(1.0, std::round(hz * len)) / len; }
};

// Renders f(t) (mono) for `dur` seconds at t0, panned, into the track.
template <class F> void put(Track& tr, double t0, double dur, double pan, float send, float amp, F&& f) {
    // Calls f once per sample, in order, with time counted from the note's start. The instruments
    // depend on that, as they keep phases and filter memory in the lambda they pass.
    float gl, gr;
    pan_gains(pan, gl, gr);
    const int64_t n = int64_t(tr.n);
    // The remainder of a negative number is negative, hence the added n. At 32000 Hz in a 96 s
    // loop, t0 = -0.01 becomes -320 and then 3071680, just before the seam.
    const size_t start = size_t(((std::llround(t0 * tr.rate) % n) + n) % n); // t0 may be just before 0
    const size_t count = size_t(dur * tr.rate);
    for (size_t i = 0; i < count; ++i) {
        const float y = float(f(double(i) / tr.rate)) * amp;
        tr.add(start + i, y * gl, y * gr, send);
    }
}

// Warm pad: three detuned band-limited saws through a slowly breathing low-pass.
void pad_note(Track& tr, double t0, double dur, double midi, float amp, double pan, double cutoff,
              double attack, double release, float send, Rng& rng) {
    const double f = midi_hz(midi);
    for (int v = 0; v < 3; ++v) {
        // The voices sit 0.45 % below, on and 0.45 % above the note, each shifted by up to 0.1 %
        // at random. A pad note takes twelve random numbers in all, so adding a chord note changes
        // the pads after it.
        const double det = (v - 1) * 0.0045 + 0.001 * rng.bi();
        Saw saw;
        // Random starting points keep the three waves from lining up into one sharp edge at the
        // onset.
        saw.phase = rng.uni();
        Biquad lp;
        const double lfo_rate = 0.05 + 0.05 * rng.uni(), lfo_ph = rng.uni() * TAU;
        int cnt = 0;
        const int rate = tr.rate;
        // The outer voices are spread by 0.35 to either side; the clamp keeps the sum within what
        // pan_gains accepts.
        put(tr, t0, dur + release, std::clamp(pan + (v - 1) * 0.35, -1.0, 1.0), send, amp / 3.0f, [&](double t) {
            // The filter is recomputed only at every 32nd sample, 1 ms at 32000 Hz, which is too
            // fine to hear and saves most of the trigonometry. The count starts at 0, so the
            // filter is set before its first use.
            if ((cnt++ & 31) == 0)
                lp.set(Biquad::LP, cutoff * (1.0 + 0.35 * std::sin(TAU * lfo_rate * t + lfo_ph)), 0.8, rate);
            return lp.run(saw.run(f * (1 + det), rate)) * env_asr(t, dur, attack, release);
        });
    }
}

// FM bell: ratio 1 is glassy, 2 sweet, 3.5 a distant metal bell.
void bell_note(Track& tr, double t0, double midi, float amp, double pan, double tau, double ratio, double index,
               float send) {
    const double f = midi_hz(midi);
    // Six tau of sound, closed by the envelope from 5.5 tau on, when the decay has already reached
    // 0.4 %.
    put(tr, t0, tau * 6, pan, send, amp, [&](double t) {
        // The modulation dies 2.5 times as fast as the note itself, so a bell starts bright and
        // ends almost as a sine.
        const double mod = index * std::exp(-t / (tau * 0.4)) * std::sin(TAU * f * ratio * t);
        return std::sin(TAU * f * t + mod) * env_ad(t, 0.004, tau) * env_asr(t, tau * 5.5, 0.001, tau * 0.5);
    });
}

// Plucked string (Karplus-Strong), soft and woody.
void pluck_note(Track& tr, double t0, double midi, float amp, double pan, double decay_s, double bright, float send,
                Rng& rng) {
    const double f = midi_hz(midi);
    // One period in whole samples, so the pitch moves in steps that grow coarser for high notes:
    // 440 Hz at 32000 asks for 72.7 samples and gets 73.
    const int len = std::max(2, int(std::lround(tr.rate / f)));
    std::vector<double> line{}; line.resize(size_t(len));
    Biquad lp;
    lp.set(Biquad::LP, 800 + 4000 * bright, 0.7, tr.rate);
    // A burst of filtered noise is the pluck itself, and bright decides how much treble it starts
    // with: 0.35 puts the cutoff at 2200 Hz.
    for (auto& x : line) x = lp.run(rng.bi());
    // Loop gain for a -60 dB decay over decay_s.
    const double g = std::pow(0.001, 1.0 / (decay_s * f));
    size_t p = 0;
    double prev = 0;
    put(tr, t0, decay_s * 1.2, pan, send, amp, [&](double t) {
        const double cur = line[p];
        // Averaging neighbouring samples removes a bit of treble on each trip round the line, so
        // high harmonics fade first. g is applied once per period: at 220 Hz and a decay of 1.4 s
        // there are 308 periods and g is 0.978.
        const double next = g * 0.5 * (cur + prev);
        prev = cur;
        line[p] = next;
        p = (p + 1) % line.size();
        return cur * env_asr(t, decay_s * 1.05, 0.002, decay_s * 0.15);
    });
}

// Electric-piano-like keys: sine with a decaying second harmonic.
void keys_note(Track& tr, double t0, double midi, float amp, double pan, double tau, float send) {
    const double f = midi_hz(midi);
    // The second harmonic fades at 0.3 tau, leaving a mellow sine, and the last envelope closes
    // the note at 4.5 + 0.5 = 5 tau, the length asked for.
    put(tr, t0, tau * 5, pan, send, amp, [&](double t) {
        return (std::sin(TAU * f * t) + 0.25 * std::sin(TAU * 2 * f * t) * std::exp(-t / (tau * 0.3))) *
               env_ad(t, 0.006, tau) * env_asr(t, tau * 4.5, 0.001, tau * 0.5);
    });
}

// Soft tone with a slow attack: distant voices, sonar, long-dark calls.
void swell_note(Track& tr, double t0, double dur, double midi, float amp, double pan, double attack, double release,
                float send, double vibrato = 0.0) {
    const double f = midi_hz(midi);
    double ph = 0;
    const int rate = tr.rate;
    put(tr, t0, dur + release, pan, send, amp, [&](double t) {
        // The phase is accumulated so that the vibrato keeps the same depth for the whole note;
        // 0.003 means 0.3 % up and down.
        ph += f * (1 + vibrato * std::sin(TAU * 4.8 * t)) / rate;
        return (std::sin(TAU * ph) + 0.15 * std::sin(TAU * 2 * ph)) * env_asr(t, dur, attack, release);
    });
}

// Continuous drone across the whole loop, with a loop-snapped swell.
void drone(Track& tr, double midi, float amp, double swell_period, float send, double beat_hz = 0.0) {
    // In a 96 s loop note 38, 73.416 Hz, makes 7047.95 cycles and is moved to 7048. With a beat of
    // 0.15 Hz the second tone gets 7062, so they drift through 14 whole beats and the seam falls
    // between equal phases.
    const double f1 = tr.snap(midi_hz(midi)), f2 = tr.snap(midi_hz(midi) + beat_hz);
    const double sw = tr.snap(1.0 / swell_period);
    for (size_t i = 0; i < tr.n; ++i) {
        const double t = double(i) / tr.rate;
        // The swell runs between 0.3 and 1.0 and never mutes the drone.
        const double g = 0.65 + 0.35 * std::sin(TAU * sw * t);
        const double y = amp * g * (std::sin(TAU * f1 * t) + 0.6 * std::sin(TAU * f2 * t + 1.0) +
                                    0.12 * std::sin(TAU * 2 * f1 * t));
        tr.add(i, float(y * 0.7), float(y * 0.7), send);
    }
}

// Filtered noise bed (wind, surf, embers' breath), amplitude swelling in loop time.
void noise_bed(Track& tr, uint64_t seed, float amp, double lp_hz, double hp_hz, double swell_period, double depth,
               float send) {
    const double sw = tr.snap(1.0 / swell_period);
    for (int ch = 0; ch < 2; ++ch) {
        // Each side gets its own noise, which makes the bed wide. A bed therefore uses up seed and
        // seed + 1.
        Rng r(seed + uint64_t(ch));
        // The noise is stored because both passes have to filter the very same samples.
        std::vector<float> w(tr.n);
        for (auto& x : w) x = float(r.bi());
        Biquad lp, hp;
        lp.set(Biquad::LP, lp_hz, 0.7, tr.rate);
        hp.set(Biquad::HP, hp_hz, 0.7, tr.rate);
        for (int pass = 0; pass < 2; ++pass) // second pass starts from the seam's steady state
            for (size_t i = 0; i < tr.n; ++i) {
                const double y = hp.run(lp.run(w[i]));
                if (pass == 1) {
                    const double t = double(i) / tr.rate;
                    // The level moves between 1 and 1 - depth, so depth belongs in 0..1. The
                    // offset of 0.9 on the right makes the swell drift from side to side.
                    const double g = 1.0 - depth * (0.5 + 0.5 * std::sin(TAU * sw * t + ch * 0.9));
                    const float v = float(y * g * amp);
                    if (ch == 0) tr.add(i, v, 0.0f, send);
                    else tr.add(i, 0.0f, v, send);
                }
            }
    }
}

// Freeverb-style stereo reverb, run twice round the loop.
void reverb(Track& tr, double room, double damp, float wet) {
    // The delay lengths below are counted for 44100 Hz and scaled to keep their duration: 1116
    // samples become 809 at 32000 and 558 at 22050.
    const double scale = tr.rate / 44100.0;
    const int combs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    const int alls[4] = {556, 441, 341, 225};
    for (int ch = 0; ch < 2; ++ch) {
        const int spread = ch ? 23 : 0;
        struct Comb { std::vector<float> b; size_t p = 0; float store = 0; };
        struct All { std::vector<float> b; size_t p = 0; };
        Comb cb[8];
        All ab[4];
        for (int k = 0; k < 8; ++k) cb[k].b.assign(size_t((combs[k] + spread) * scale), 0.0f);
        for (int k = 0; k < 4; ++k) ab[k].b.assign(size_t((alls[k] + spread) * scale), 0.0f);
        const std::vector<float>& in = ch ? tr.SR : tr.SL;
        std::vector<float>& out = ch ? tr.R : tr.L;
        // The first two passes only fill the delay lines with the tail that hangs over from the
        // end of the loop; the third, the only one added to the mix, then starts in the middle of
        // that tail.
        for (int pass = 0; pass < 3; ++pass)
            for (size_t i = 0; i < tr.n; ++i) {
                const float x = in[i] * 0.015f;
                float y = 0;
                for (auto& c : cb) {
                    const float o = c.b[c.p];
                    // A low-pass inside the feedback: a higher damp removes more treble on each
                    // round and darkens the tail.
                    c.store = float(o * (1 - damp) + c.store * damp);
                    // room is the share fed back and has to stay below 1, or the tail would grow
                    // instead of dying.
                    c.b[c.p] = x + c.store * float(room);
                    c.p = (c.p + 1) % c.b.size();
                    y += o;
                }
                for (auto& a : ab) {
                    // This stage leaves the balance of frequencies nearly as it was and smears
                    // each echo into many, which hides the regular beat of the combs.
                    const float bo = a.b[a.p];
                    a.b[a.p] = y + bo * 0.5f;
                    a.p = (a.p + 1) % a.b.size();
                    y = bo - y;
                }
                if (pass == 2) out[i] += y * wet;
            }
    }
}

// Ping-pong echo, circular.
void echo(Track& tr, const std::vector<float>& srcL, const std::vector<float>& srcR, double delay_s, float fb,
          float mix) {
    // Must come out as at least one sample, since p is taken modulo d.
    const size_t d = size_t(delay_s * tr.rate);
    std::vector<float> bl(d, 0.0f), br(d, 0.0f);
    size_t p = 0;
    for (int pass = 0; pass < 3; ++pass)
        for (size_t i = 0; i < tr.n; ++i) {
            const float ol = bl[p], orr = br[p];
            // Each line is fed by the opposite side's source and the opposite line's output, so
            // successive repeats change sides.
            bl[p] = srcR[i] * 0.5f + orr * fb;
            br[p] = srcL[i] * 0.5f + ol * fb;
            p = (p + 1) % d;
            // Only the third pass is heard. The sources must be separate buffers of tr.n samples:
            // this add would otherwise change what the echo is still reading. It also feeds the
            // reverb send, so echo() has to run before reverb().
            if (pass == 2) tr.add(i, ol * mix, orr * mix, 0.4f);
        }
}

// High-pass the mix at the seam's steady state, then set its loudness.
std::vector<std::vector<float>> master(Track& tr, double target_lufs, double ceiling_db) {
    std::vector<std::vector<float>> out = {tr.L, tr.R};
    for (auto& c : out) {
        Biquad hp;
        hp.set(Biquad::HP, 28, 0.7, tr.rate);
        std::vector<float> y(c.size());
        // Both passes read the untouched c and overwrite y, so the first one only leaves the
        // filter in the state it has at the seam.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < c.size(); ++i) y[i] = float(hp.run(c[i]));
        c = y;
    }
    const Loudness l = measure(out, tr.rate, 3.0);
    double gain_db = target_lufs - l.integrated;
    // Music has no limiter, so its peaks set a hard cap. A mix at -30 with its peak at -4 dB would
    // need 5 dB for a target of -25, but a ceiling of -3 allows only 1, and it stays at -29.
    gain_db = std::min(gain_db, ceiling_db - l.peak_db);
    const float g = float(std::pow(10.0, gain_db / 20.0));
    for (auto& c : out)
        for (auto& x : c) x *= g;
    return out;
}

// Chord helper: notes of a chord as MIDI numbers.
using Chord = std::vector<int>;

void pads_for(Track& tr, const std::vector<Chord>& chords, double bar, float amp, double cutoff, double attack,
              double release, float send, uint64_t seed) {
    Rng r(seed);
    // Adding 0.5 rounds to the nearest count, so a loop that came out a fraction of a sample short
    // still gets its last chord. For amb_drift 96 / 12 gives 8 slots, twice through its four
    // chords.
    for (size_t c = 0; c < std::max<size_t>(1, size_t(tr.len / bar + 0.5)); ++c) {
        const Chord& ch = chords[c % chords.size()];
        // Notes alternate left and right and move outwards as they rise: in a five-note chord the
        // pans are -0.08, 0.16, -0.24, 0.32 and -0.4.
        for (size_t k = 0; k < ch.size(); ++k)
            pad_note(tr, c * bar, bar, ch[k], amp, (k % 2 ? 0.4 : -0.4) * (k + 1) / ch.size(), cutoff, attack, release,
                     send, r);
    }
}

// ---- the eight ambient pieces ----------------------------------------------------

constexpr int AMB_RATE = 32000;

// drift: D major, floating. Wide pad, slow space-bell arpeggio, distant shimmer.
Track amb_drift() {
    // The loop length is a whole number of passes through the chords, eight times 12 s, so the
    // last chord leads back into the first.
    Track tr(AMB_RATE, 96.0);
    const std::vector<Chord> ch = {{50, 57, 64, 66, 73}, {47, 54, 62, 64, 69}, {43, 55, 62, 66, 69}, {45, 52, 59, 61, 66}};
    pads_for(tr, ch, 12.0, 0.16f, 900, 3.5, 4.0, 0.5f, 101);
    drone(tr, 38, 0.05f, 24.0, 0.2f, 0.15);
    Rng r(102);
    const int pattern[8] = {0, 2, 3, 4, 3, 2, 1, 2};
    for (int step = 0; step < int(tr.len / 0.75); ++step) {
        // Leaves out about 38 % of the steps, so the repeating pattern never sounds mechanical.
        if (r.uni() > 0.62) continue;
        // Uses the same 12 s per chord as the pads_for call above; changing one without the other
        // would put the bells out of harmony with the pad.
        const Chord& c = ch[size_t(step * 0.75 / 12.0) % ch.size()];
        const int note = c[size_t(pattern[step % 8]) % c.size()] + 12;
        bell_note(tr, step * 0.75, note, 0.09f + 0.04f * float(r.uni()), r.bi() * 0.7, 0.9, 3.5, 1.4, 0.7f);
    }
    // These faint bells pick time and chord independently of what is sounding. They take the fifth
    // note, so each chord here needs at least five.
    for (int k = 0; k < 14; ++k)
        bell_note(tr, r.uni() * tr.len, ch[size_t(r.pick(4))][4] + 24, 0.03f, r.bi(), 1.8, 1.0, 0.6, 0.9f);
    // Comes last because it reads the sends that all the notes above have filled.
    reverb(tr, 0.9, 0.3, 1.0f);
    return tr;
}

// embers: A minor, warm and glowing. Darker saw pad, soft keys, breathing
// low noise and tiny rounded ember grains.
Track amb_embers() {
    Track tr(AMB_RATE, 96.0);
    const std::vector<Chord> ch = {{45, 57, 60, 64, 71}, {41, 57, 60, 64, 67}, {48, 55, 62, 64, 67}, {43, 55, 59, 62, 69}};
    pads_for(tr, ch, 12.0, 0.18f, 650, 3.0, 4.0, 0.4f, 201);
    drone(tr, 33, 0.06f, 32.0, 0.15f, 0.2);
    Rng r(202);
    for (int step = 0; step < int(tr.len / 1.5); ++step) {
        const Chord& c = ch[size_t(step * 1.5 / 12.0) % ch.size()];
        // The note index runs from 1 to 4, leaving the bass note to the pad. Onsets wander by up
        // to 20 ms, and at step 0 that may fall before the loop's start, which put() wraps.
        if (r.uni() < 0.7)
            keys_note(tr, step * 1.5 + 0.02 * r.bi(), c[size_t(1 + r.pick(4))] + 12, 0.07f, r.bi() * 0.5, 1.1, 0.5f);
    }
    noise_bed(tr, 203, 0.05f, 500, 80, 12.0, 0.7, 0.3f);
    for (int k = 0; k < 90; ++k) { // embers: soft short grains, never sharp
        const double t0 = r.uni() * tr.len;
        const double hz = 1800 + 2500 * r.uni();
        const float a = 0.012f + 0.012f * float(r.uni());
        put(tr, t0, 0.05, r.bi(), 0.5f, a, [&](double t) { return std::sin(TAU * hz * t) * env_asr(t, 0.02, 0.006, 0.025); });
    }
    reverb(tr, 0.86, 0.45, 0.9f);
    return tr;
}

// deep: C minor, dark and slow. Low drones, sub swells, sonar pings echoing away.
Track amb_deep() {
    Track tr(AMB_RATE, 104.0);
    const std::vector<Chord> ch = {{36, 48, 51, 55, 62}, {32, 48, 51, 55, 58}, {41, 48, 53, 56, 63}, {43, 50, 55, 60, 62}};
    pads_for(tr, ch, 13.0, 0.17f, 480, 4.0, 5.0, 0.45f, 301);
    drone(tr, 24, 0.09f, 26.0, 0.1f, 0.12);
    drone(tr, 31, 0.05f, 52.0, 0.2f, 0.09);
    // The pings get a track of their own because echo() needs them without the pad and drones.
    // They are mixed into tr afterwards, both dry and as echoes.
    Track dry(AMB_RATE, 104.0);
    Rng r(302);
    for (int k = 0; k < 12; ++k) {
        // Twelve slots of 8.667 s fill the 104 s loop, with each ping 1 to 2.5 s into its slot.
        const double t0 = k * 8.667 + 1.0 + r.uni() * 1.5;
        const int note = (k % 3 == 2) ? 79 : 75;
        swell_note(dry, t0, 0.05, note, 0.12f, r.bi() * 0.3, 0.01, 0.9, 0.0f);
    }
    for (size_t i = 0; i < tr.n; ++i) tr.add(i, dry.L[i], dry.R[i], 0.8f);
    echo(tr, dry.L, dry.R, 0.62, 0.55f, 0.8f);
    noise_bed(tr, 303, 0.025f, 300, 40, 26.0, 0.8, 0.2f);
    reverb(tr, 0.92, 0.5, 1.0f);
    return tr;
}

// belt: E dorian, gently rhythmic. Plucked arpeggios echoing across the field,
// woody knocks like distant rocks, a soft pad beneath.
Track amb_belt() {
    // At 84 beats a minute a beat lasts 0.714 s and a bar 2.857 s. Lengths below are multiples of
    // these, so the loop closes on a bar line.
    const double beat = 60.0 / 84.0, bar = beat * 4;
    Track tr(AMB_RATE, bar * 32);
    const std::vector<Chord> ch = {{40, 52, 55, 59, 62, 66}, {45, 52, 57, 61, 64, 66}, {36, 52, 55, 59, 64, 67},
                                   {38, 50, 57, 62, 64, 66}};
    pads_for(tr, ch, bar * 2, 0.11f, 800, 2.0, 3.0, 0.45f, 401);
    Track arp(AMB_RATE, bar * 32);
    Rng r(402);
    const int pattern[16] = {1, 3, 2, 4, 3, 5, 4, 2, 1, 3, 5, 4, 2, 3, 1, 4};
    for (int s = 0; s < int(tr.len / (beat / 4)); ++s) {
        const int bar_i = int(s / 16);
        const Chord& c = ch[size_t(bar_i / 2) % ch.size()];
        // Notes on the beat always sound and the rest 55 % of the time. On the beat no random
        // number is drawn.
        const bool on = (s % 4 == 0) || r.uni() < 0.55;
        if (!on) continue;
        const float vel = (s % 4 == 0 ? 0.16f : 0.09f) * float(0.8 + 0.3 * r.uni());
        // The pattern reaches index 5 and there is no wrap, so these chords must have six notes.
        pluck_note(arp, s * beat / 4, c[size_t(pattern[s % 16])] + 12, vel, (s % 2 ? 0.35 : -0.35), 1.4, 0.35, 0.0f, r);
    }
    for (size_t i = 0; i < tr.n; ++i) tr.add(i, arp.L[i], arp.R[i], 0.35f);
    // Three quarters of a beat is three sixteenth notes, so the repeats land on the grid between
    // the plucks.
    echo(tr, arp.L, arp.R, beat * 0.75, 0.4f, 0.45f);
    for (int b = 0; b < int(tr.len / beat); ++b) { // knocks on the off-beats
        // Lets through odd beats only, about 70 % of them; the half beat added below puts the
        // knock between beats.
        if (b % 2 == 0 || r.uni() < 0.3) continue;
        const double hz = 520 + 160 * r.pick(3);
        put(tr, b * beat + beat * 0.5, 0.12, r.bi() * 0.6, 0.5f, 0.06f,
            [&](double t) { return std::sin(TAU * hz * t) * env_ad(t, 0.001, 0.025); });
    }
    for (int bar_i = 0; bar_i < 32; ++bar_i) { // soft bass on the one
        const Chord& c = ch[size_t(bar_i / 2) % ch.size()];
        swell_note(tr, bar_i * bar, bar * 0.8, c[0] - 12, 0.12f, 0.0, 0.05, 0.6, 0.1f);
    }
    reverb(tr, 0.84, 0.4, 0.8f);
    return tr;
}

// longdark: B-flat minor, sparse and cold. Beating low drones, wind, and lone
// calls that fade in from far away.
Track amb_longdark() {
    Track tr(AMB_RATE, 108.0);
    drone(tr, 34, 0.08f, 36.0, 0.2f, 0.11);
    drone(tr, 41, 0.05f, 54.0, 0.3f, 0.07);
    // Three chords of 18 s take 54 s, so they go round exactly twice in the 108 s loop.
    pads_for(tr, {{46, 53, 58, 61}, {44, 53, 56, 61}, {42, 49, 56, 61}}, 18.0, 0.09f, 420, 6.0, 6.0, 0.6f, 501);
    noise_bed(tr, 502, 0.05f, 1200, 300, 18.0, 0.85, 0.4f);
    Rng r(503);
    const int scale[5] = {70, 73, 75, 77, 80}; // B-flat minor pentatonic
    for (int k = 0; k < 11; ++k) {
        // The last call starts between 98 and 101 s and may last 8 s, so it can ring across the
        // seam.
        const double t0 = k * 9.8 + r.uni() * 3.0;
        swell_note(tr, t0, 2.5 + r.uni() * 2, scale[r.pick(5)], 0.07f, r.bi() * 0.8, 2.2, 3.5, 0.9f, 0.003);
    }
    reverb(tr, 0.93, 0.35, 1.1f);
    return tr;
}

// aurora: F-sharp lydian, shimmering. Bright chorused pad, a glassy arpeggio
// rippling up and down, high partials that come and go.
Track amb_aurora() {
    Track tr(AMB_RATE, 96.0);
    const std::vector<Chord> ch = {{42, 54, 61, 65, 68, 72}, {44, 56, 60, 63, 68, 72}, {39, 58, 61, 65, 66, 70},
                                   {47, 54, 61, 63, 66, 70}};
    pads_for(tr, ch, 12.0, 0.14f, 1500, 3.0, 4.0, 0.6f, 601);
    Rng r(602);
    const int up_down[12] = {0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 2, 3};
    for (int s = 0; s < int(tr.len / 0.25); ++s) {
        const Chord& c = ch[size_t(s * 0.25 / 12.0) % ch.size()];
        // The 24 s wave fits four times into the 96 s loop and therefore meets itself at the seam.
        const double phase = std::sin(TAU * s * 0.25 / 24.0); // ripples in and out in 24 s waves
        // The chance of a note swings with the wave between 35 % and 80 %.
        if (r.uni() > 0.35 + 0.45 * (0.5 + 0.5 * phase)) continue;
        bell_note(tr, s * 0.25, c[size_t(up_down[s % 12])] + 12, 0.05f, std::sin(s * 0.7) * 0.8, 0.6, 1.0, 0.8, 0.7f);
    }
    for (int k = 0; k < 24; ++k) {
        const Chord& c = ch[size_t(r.pick(4))];
        swell_note(tr, r.uni() * tr.len, 3.0, c[size_t(r.pick(6))] + 24, 0.025f, r.bi(), 2.0, 3.0, 1.0f);
    }
    reverb(tr, 0.9, 0.2, 1.1f);
    return tr;
}

// haven: G major, warm and hopeful. I-V-vi-IV on soft keys and pad, a slow
// bell melody over it.
Track amb_haven() {
    Track tr(AMB_RATE, 96.0);
    const std::vector<Chord> ch = {{43, 55, 59, 62, 66}, {42, 54, 57, 62, 64}, {40, 55, 59, 62, 66}, {36, 55, 59, 62, 64}};
    pads_for(tr, ch, 6.0, 0.12f, 1000, 1.5, 3.0, 0.4f, 701);
    Rng r(702);
    for (int bar = 0; bar < 16; ++bar) {
        const Chord& c = ch[size_t(bar) % ch.size()];
        // The four upper notes are rolled 90 ms apart and spread from -0.375 on the left to 0.375
        // on the right.
        for (int k = 1; k < 5; ++k) keys_note(tr, bar * 6.0 + (k - 1) * 0.09, c[size_t(k)], 0.05f, (k - 2.5) * 0.25, 1.6, 0.4f);
        keys_note(tr, bar * 6.0 + 3.0, c[size_t(1 + r.pick(4))], 0.04f, r.bi() * 0.4, 1.2, 0.4f);
        swell_note(tr, bar * 6.0, 5.0, c[0] - 12, 0.07f, 0.0, 0.3, 1.5, 0.1f);
    }
    // An eight-bar melody stated twice, the second time an octave higher.
    const int melody[16][2] = {{74, 0}, {71, 2}, {74, 4}, {76, 8}, {74, 12}, {71, 14}, {69, 16}, {67, 20},
                               {71, 24}, {74, 26}, {79, 28}, {78, 32}, {76, 36}, {74, 40}, {71, 42}, {74, 44}};
    // Each melody pair holds a note and its start in seconds. The repeat comes 48 s later, an
    // octave up and softer, 0.06 against 0.08; its last bell starts at 92.5 s and rings on into
    // the start of the loop.
    for (int rep = 0; rep < 2; ++rep)
        for (const auto& m : melody)
            bell_note(tr, rep * 48.0 + m[1] * 1.0 + 0.5, m[0] + rep * 12, 0.08f - rep * 0.02f, 0.2, 1.4, 2.0, 0.9, 0.6f);
    reverb(tr, 0.86, 0.35, 0.9f);
    return tr;
}

// lowtide: E-flat major, rocking in 6/8. Surf-like noise swells, a lullaby
// arpeggio, a low pulse on the first beat.
Track amb_lowtide() {
    // An eighth note is a third of a second and a bar 4 s, so chords change after 24 eighths and
    // the loop passes through all four of them three times.
    const double eighth = 1.0 / 3.0, bar = eighth * 12; // two 6/8 groups
    Track tr(AMB_RATE, bar * 24);
    const std::vector<Chord> ch = {{39, 51, 55, 58, 62}, {36, 51, 55, 58, 62}, {44, 51, 55, 60, 63}, {46, 51, 53, 58, 62}};
    pads_for(tr, ch, bar * 2, 0.1f, 700, 2.5, 3.5, 0.45f, 801);
    noise_bed(tr, 802, 0.09f, 900, 120, 8.0, 0.95, 0.35f);
    Rng r(803);
    const int arp[6] = {0, 2, 3, 4, 3, 2};
    for (int s = 0; s < int(tr.len / eighth); ++s) {
        const Chord& c = ch[size_t(s / 24) % ch.size()];
        // Drops a fifth of the notes but never the first of a group of six, which carries the
        // rocking beat and the low pulse below.
        if (s % 6 != 0 && r.uni() < 0.2) continue;
        pluck_note(tr, s * eighth, c[size_t(arp[s % 6])] + 12, (s % 6 == 0 ? 0.12f : 0.075f), std::sin(s * 0.5) * 0.5,
                   1.8, 0.25, 0.55f, r);
        if (s % 6 == 0) swell_note(tr, s * eighth, 1.2, c[0] - 12, 0.08f, 0.0, 0.04, 0.8, 0.1f);
    }
    reverb(tr, 0.87, 0.4, 0.9f);
    return tr;
}

// ---- the three overworld phase tracks ----------------------------------------------

constexpr int PHASE_RATE = 22050;

void kick(Track& tr, double t0, float amp) {
    double ph = 0;
    const int rate = tr.rate;
    put(tr, t0, 0.3, 0.0, 0.05f, amp, [&](double t) {
        // The pitch drops from 135 Hz towards 45 with a time constant of 30 ms, which gives the
        // thud its knock.
        ph += (45 + 90 * std::exp(-t / 0.03)) / rate;
        return std::sin(TAU * ph) * env_ad(t, 0.001, 0.09);
    });
}

void tick(Track& tr, double t0, float amp, double hz, double pan, uint64_t seed) {
    // The seed comes from the caller, which passes the beat number, so successive ticks differ
    // slightly while the piece repeats exactly.
    Rng r(seed);
    Biquad bp;
    bp.set(Biquad::BP, hz, 3.0, tr.rate);
    put(tr, t0, 0.08, pan, 0.3f, amp, [&](double t) { return bp.run(r.bi()) * env_ad(t, 0.0008, 0.012); });
}

// thaw: D major, hopeful and moving: running plucks, pad, a light pulse.
Track phase_thaw() {
    const double beat = 0.6, bar = beat * 4;
    // Twenty bars of 2.4 s make 48 s. A chord lasts two bars, so there are ten slots: the loop
    // ends on the second chord and returns to the first.
    Track tr(PHASE_RATE, bar * 20);
    const std::vector<Chord> ch = {{50, 57, 62, 66, 69}, {47, 54, 59, 62, 66}, {43, 55, 59, 62, 67}, {45, 57, 61, 64, 69}};
    pads_for(tr, ch, bar * 2, 0.12f, 1100, 1.2, 2.0, 0.4f, 901);
    Rng r(902);
    const int pattern[8] = {0, 2, 4, 2, 3, 4, 1, 4};
    for (int s = 0; s < int(tr.len / (beat / 2)); ++s) {
        const Chord& c = ch[size_t(s / 16) % ch.size()];
        pluck_note(tr, s * beat / 2, c[size_t(pattern[s % 8])] + 12, (s % 2 ? 0.08f : 0.12f), (s % 2 ? 0.3 : -0.3), 0.9,
                   0.45, 0.35f, r);
    }
    for (int b = 0; b < int(tr.len / beat); ++b) {
        // Kicks fall on the first and third beat of a bar, ticks between all beats, and the bass
        // note once per bar.
        if (b % 2 == 0) kick(tr, b * beat, 0.22f);
        tick(tr, b * beat + beat / 2, 0.05f, 5000, 0.3, uint64_t(b));
        if (b % 4 == 0) {
            const Chord& c = ch[size_t(b / 8) % ch.size()];
            swell_note(tr, b * beat, bar * 0.9, c[0] - 12, 0.12f, 0.0, 0.03, 0.3, 0.05f);
        }
    }
    reverb(tr, 0.8, 0.4, 0.7f);
    return tr;
}

// burn: E minor, driving: pulsing filtered bass in eighths, rising pad,
// kick on every beat, hats.
Track phase_burn() {
    const double beat = 0.5, bar = beat * 4;
    Track tr(PHASE_RATE, bar * 24);
    const std::vector<Chord> ch = {{40, 52, 55, 59, 64}, {36, 52, 55, 60, 64}, {38, 50, 54, 57, 62}, {35, 51, 54, 59, 63}};
    pads_for(tr, ch, bar * 2, 0.12f, 1400, 0.8, 1.5, 0.35f, 1001);
    Rng r(1002);
    for (int e = 0; e < int(tr.len / (beat / 2)); ++e) {
        const Chord& c = ch[size_t(e / 16) % ch.size()];
        // The seventh eighth of each bar jumps up an octave.
        const double f = midi_hz(c[0] - 12 + ((e % 8) == 6 ? 12 : 0));
        Saw saw;
        Biquad lp;
        // The comparison counts as 1 or 0, so the first and fifth eighths open the filter to 1200
        // Hz and the others stay at 700. Saw and filter are new for each note, which gives equal
        // attacks.
        lp.set(Biquad::LP, 700 + 500 * ((e % 4) == 0), 2.0, tr.rate);
        put(tr, e * beat / 2, beat / 2, 0.0, 0.05f, 0.22f,
            [&](double t) { return lp.run(saw.run(f, PHASE_RATE)) * env_asr(t, beat / 2 - 0.05, 0.004, 0.04); });
    }
    for (int b = 0; b < int(tr.len / beat); ++b) {
        kick(tr, b * beat, 0.35f);
        // The two hats fall a quarter and three quarters into the beat, the second one louder. b *
        // 2 + h gives each its own seed.
        for (int h = 0; h < 2; ++h) tick(tr, b * beat + h * beat / 2 + beat / 4, h ? 0.06f : 0.035f, 6500, -0.3, uint64_t(b * 2 + h));
    }
    const int lead[8] = {76, 79, 78, 74, 76, 71, 74, 75};
    // One bell per bar, three times through the eight-note line.
    for (int k = 0; k < 24; ++k)
        bell_note(tr, k * bar, lead[k % 8], 0.06f, 0.3, 0.5, 2.0, 1.5, 0.5f);
    reverb(tr, 0.75, 0.45, 0.55f);
    return tr;
}

// freeze: F minor, tense and cold: a ticking clock, dissonant beating drone,
// icy glints.
Track phase_freeze() {
    // At 70 beats a minute fourteen bars last 48 s. The swells of two and seven bars divide that
    // evenly, so snap() hardly has to move them.
    const double beat = 60.0 / 70.0, bar = beat * 4;
    Track tr(PHASE_RATE, bar * 14);
    drone(tr, 29, 0.10f, bar * 2, 0.2f, 0.4);
    // At 46.2 Hz against the 43.7 Hz below, the two drones throb about two and a half times a
    // second.
    drone(tr, 30, 0.035f, bar * 7, 0.3f, 0.3); // the minor second that will not resolve
    pads_for(tr, {{41, 53, 56, 60, 67}, {37, 53, 56, 61, 65}, {46, 53, 58, 61, 65}, {36, 52, 55, 60, 67}}, bar * 2, 0.1f,
             550, 2.0, 3.0, 0.5f, 1101);
    Rng r(1102);
    for (int b = 0; b < int(tr.len / beat); ++b) {
        // High on the left and lower on the right in turn, as a clock ticks.
        tick(tr, b * beat, 0.11f, b % 2 ? 2400 : 3200, b % 2 ? 0.4 : -0.4, uint64_t(b + 50));
        if (b % 4 == 3) kick(tr, b * beat, 0.12f);
    }
    for (int k = 0; k < 30; ++k)
        bell_note(tr, r.uni() * tr.len, 84 + r.pick(3) * 3, 0.03f, r.bi(), 0.4, 1.0, 0.7, 0.8f);
    noise_bed(tr, 1103, 0.03f, 6000, 2500, bar * 2, 0.9, 0.3f);
    reverb(tr, 0.88, 0.3, 0.8f);
    return tr;
}

// ---- generation --------------------------------------------------------------------

constexpr double AMB_TARGET_LUFS = -25.0;
constexpr double PHASE_TARGET_LUFS = -23.0;
// Stands as the cap in master(): a piece with high peaks ends below its loudness target rather
// than above this level.
constexpr double MUSIC_CEILING_DB = -3.0;

int generate(const fs::path& repo) {
    const fs::path sfx_dir = repo / "audio/sfx", music_dir = repo / "audio/music";
    fs::create_directories(sfx_dir);
    fs::create_directories(music_dir);

    struct Sfx { const char* name; std::function<Mono()> make; };
    const Sfx sfx[] = {
        {"jump", sfx_jump}, {"land", sfx_land}, {"hook_fire", sfx_hook_fire}, {"hook_attach", sfx_hook_attach},
        {"hook_release", sfx_hook_release}, {"hook_invalid", sfx_hook_invalid}, {"core_pickup", sfx_core_pickup},
        {"charge", sfx_charge}, {"burn", sfx_burn}, {"quake", sfx_quake}, {"thermal_warning", sfx_thermal_warning},
        {"freeze", sfx_freeze}, {"rewind", sfx_rewind}, {"pulse", sfx_pulse}, {"pod_drop", sfx_pod_drop},
        {"success", sfx_success},
    };
    int failures = 0;
    for (const Sfx& s : sfx) {
        // Each effect is made raw and then finished in place, so level and clean edges are settled
        // in one spot and a synthesis function need not care about its loudness.
        Mono m = s.make();
        finish_sfx(m);
        // A failed write is counted and the run goes on, so one bad path does not hold back the
        // other files.
        failures += !write_file(sfx_dir / (std::string(s.name) + ".wav"), {m}, SFX_RATE, {SF_FORMAT_WAV | SF_FORMAT_PCM_16});
    }

    struct Piece { std::string file; std::function<Track()> make; bool ogg; };
    // The ogg flag decides the loudness target, the file format and whether loop points are
    // written; the sample rate comes from the track itself.
    const std::vector<Piece> pieces = {
        {"amb_drift.ogg", amb_drift, true},       {"amb_embers.ogg", amb_embers, true},
        {"amb_deep.ogg", amb_deep, true},         {"amb_belt.ogg", amb_belt, true},
        {"amb_longdark.ogg", amb_longdark, true}, {"amb_aurora.ogg", amb_aurora, true},
        {"amb_haven.ogg", amb_haven, true},       {"amb_lowtide.ogg", amb_lowtide, true},
        {"music_thaw.wav", phase_thaw, false},    {"music_burn.wav", phase_burn, false},
        {"music_freeze.wav", phase_freeze, false},
    };
    // Synthesis in parallel; encoding one file at a time.
    std::vector<std::vector<std::vector<float>>> mixed(pieces.size());
    std::vector<int> rates(pieces.size());
    std::vector<std::thread> workers;
    // One thread per piece. Each takes i by value and writes only its own slot in vectors sized
    // beforehand, so no lock is needed; resizing them while threads run would break this.
    for (size_t i = 0; i < pieces.size(); ++i)
        workers.emplace_back([&, i] {
            Track tr = pieces[i].make();
            rates[i] = tr.rate;
            mixed[i] = master(tr, pieces[i].ogg ? AMB_TARGET_LUFS : PHASE_TARGET_LUFS, MUSIC_CEILING_DB);
        });
    // All workers must be done before the loop below reads mixed and rates.
    for (auto& w : workers) w.join();
    for (size_t i = 0; i < pieces.size(); ++i) {
        size_t bad = 0;
        // A single NaN would stay in a recursive filter and spoil all that follows it, so a
        // damaged piece is counted as a failure and not written.
        for (const auto& c : mixed[i])
            for (float x : c) bad += !std::isfinite(x);
        if (bad) {
            std::fprintf(stderr, "audiogen: %s has %zu non-finite samples\n", pieces[i].file.c_str(), bad);
            ++failures;
            continue;
        }
        WriteOpts o{pieces[i].ogg ? (SF_FORMAT_OGG | SF_FORMAT_VORBIS) : (SF_FORMAT_WAV | SF_FORMAT_PCM_16)};
        // Only the WAV pieces get loop points.
        o.loop = !pieces[i].ogg;
        o.vorbis_quality = 0.35;
        failures += !write_file(music_dir / pieces[i].file, mixed[i], rates[i], o);
    }
    std::printf("audiogen: wrote %zu effects and %zu music files under %s (%d failures)\n", std::size(sfx),
                pieces.size(), (repo / "audio").c_str(), failures);
    return failures ? 1 : 0;
}

// ---- check ---------------------------------------------------------------------------

int check(const fs::path& repo) {
    std::vector<fs::path> files;
    // Also measures a radio folder, which generate() does not write. Folders that do not exist are
    // passed over.
    for (const char* sub : {"audio/sfx", "audio/music", "audio/radio"})
        if (fs::is_directory(repo / sub))
            for (const auto& e : fs::directory_iterator(repo / sub)) files.push_back(e.path());
    // Directory order is unspecified; sorting makes two listings comparable line by line.
    std::sort(files.begin(), files.end());
    std::printf("%-22s %6s %2s %7s %7s %8s %8s %9s %9s %8s %5s\n", "file", "rate", "ch", "sec", "peak", "LUFS",
                "maxwin", "edge", "seam/p99", "dc", "loop");
    uintmax_t total = 0;
    for (const auto& f : files) {
        total += fs::file_size(f);
        SF_INFO info{};
        SNDFILE* sf = sf_open(f.c_str(), SFM_READ, &info);
        if (!sf) { std::printf("%s: cannot open\n", f.c_str()); continue; }
        SF_INSTRUMENT inst{};
        const bool loop = sf_command(sf, SFC_GET_INSTRUMENT, &inst, sizeof(inst)) == SF_TRUE && inst.loop_count > 0;
        std::vector<float> inter(size_t(info.frames) * size_t(info.channels));
        const sf_count_t got = sf_readf_float(sf, inter.data(), info.frames);
        sf_close(sf);
        // Goes by the frames actually decoded, which may be fewer than the header announces.
        const size_t n = size_t(got);
        std::vector<std::vector<float>> ch(size_t(info.channels), std::vector<float>(n));
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < info.channels; ++c) ch[size_t(c)][i] = inter[i * size_t(info.channels) + size_t(c)];
        const bool is_music = f.parent_path().filename() == "music";
        // The same window lengths as in finish_sfx and master; files outside the music folder are
        // measured as effects.
        const Loudness l = measure(ch, info.samplerate, is_music ? 3.0 : 0.2);
        // Edges: largest |sample| at the first and last sample (clicks on start/stop).
        // Seam: jump from last to first sample, against the 99.9th percentile of
        // ordinary sample-to-sample steps (≤ 1 means the loop seam is unremarkable).
        double edge = 0, seam = 0, dc = 0;
        for (const auto& c : ch) {
            edge = std::max({edge, double(std::fabs(c.front())), double(std::fabs(c.back()))});
            std::vector<float> d(n - 1);
            for (size_t i = 1; i < n; ++i) d[i - 1] = std::fabs(c[i] - c[i - 1]);
            // Puts the wanted element in its place without sorting all the rest: of 1000 steps,
            // the one at index 999. A percentile is steadier than the maximum, which one sharp
            // attack could set.
            std::nth_element(d.begin(), d.begin() + long(d.size() * 999 / 1000), d.end());
            // The floor keeps the division below defined for a silent file.
            const double p999 = std::max(1e-9, double(d[d.size() * 999 / 1000]));
            seam = std::max(seam, std::fabs(c.front() - c.back()) / p999);
            double s = 0;
            for (float x : c) s += x;
            dc = std::max(dc, std::fabs(s / double(n)));
        }
        std::printf("%-22s %6d %2d %7.2f %7.2f %8.2f %8.2f %9.5f %9.3f %8.5f %5s\n", f.filename().c_str(),
                    info.samplerate, info.channels, double(n) / info.samplerate, l.peak_db, l.integrated, l.max_window,
                    edge, seam, dc, loop ? "yes" : "no");
    }
    std::printf("total %.2f MB in %zu files\n", double(total) / (1024.0 * 1024.0), files.size());
    // The figures are for reading, not a pass or fail: a file that cannot be opened gets a line in
    // the listing and the result is still 0.
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "generate") == 0) return generate(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "check") == 0) return check(argv[2]);
    std::fprintf(stderr, "usage: audiogen generate|check <repo>\n");
    // Wrong usage returns 2, which scripts can tell from the 1 that generate() returns for failed
    // files.
    return 2;
}
