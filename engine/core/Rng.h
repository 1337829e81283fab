// Seeded random numbers (PCG32). The integer draws are exact integer arithmetic
// and the uniform ones one exact division of them, so both repeat bit for bit
// on every platform and compiler, and seeded worlds and replays repeat exactly.
// randfn alone goes through the math library's log and cos, whose last bits
// may differ between platforms: keep it out of anything that must replay.
#pragma once

#include <cmath>
#include <cstdint>

namespace kel {

class Rng {
public:
    explicit Rng(std::uint64_t seed = 0x853c49e6748fea9bULL) { set_seed(seed); }

    void set_seed(std::uint64_t seed) {
        _state = 0;
        _inc = (seed << 1u) | 1u;
        next_u32();
        _state += seed;
        next_u32();
    }
    std::uint32_t next_u32() {
        std::uint64_t old = _state;
        _state = old * 6364136223846793005ULL + _inc;
        auto xorshifted = std::uint32_t(((old >> 18u) ^ old) >> 27u);
        auto rot = std::uint32_t(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
    }
    /// Uniform in [0, 1).
    double randf() { return double(next_u32()) / 4294967296.0; }
    /// Uniform in [a, b) (one multiply and add: exact wherever IEEE doubles are).
    double randf_range(double a, double b) { return a + (b - a) * randf(); }
    /// Uniform integer in [a, b], both ends included.
    int randi_range(int a, int b) {
        if (b < a) { int t = a; a = b; b = t; }
        auto span = std::uint64_t(std::int64_t(b) - std::int64_t(a) + 1);
        return int(std::int64_t(a) + std::int64_t(std::uint64_t(next_u32()) % span));
    }
    /// Normally distributed (Box-Muller): repeatable on one platform, not across them.
    double randfn(double mean = 0.0, double deviation = 1.0) {
        double u1 = randf(), u2 = randf();
        if (u1 < 1e-300) u1 = 1e-300;
        return mean + deviation * std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }

private:
    std::uint64_t _state = 0, _inc = 1;
};

} // namespace kel
