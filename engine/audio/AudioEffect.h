// Description of one effect in a bus's effect chain (a second-order filter),
// and the biquad coefficients the mixer runs for it at a given mix rate.
#pragma once

#include <cstdint>

namespace kel {

struct AudioEffect {
    enum class Type { LOW_PASS, HIGH_PASS };

    Type type = Type::LOW_PASS; ///< Filter shape.
    float cutoff_hz = 5500.0f;  ///< -3 dB corner at resonance 1/sqrt(2), in Hz.
    float resonance = 0.70710678f; ///< Q of the biquad; 1/sqrt(2) is Butterworth (no peak).
    bool enabled = true;        ///< A disabled effect passes the signal unchanged.

    static AudioEffect low_pass(float cutoff_hz, float resonance = 0.70710678f) {
        return AudioEffect{Type::LOW_PASS, cutoff_hz, resonance, true};
    }
    static AudioEffect high_pass(float cutoff_hz, float resonance = 0.70710678f) {
        return AudioEffect{Type::HIGH_PASS, cutoff_hz, resonance, true};
    }
};

/// Normalised biquad y = b0·x + b1·x1 + b2·x2 - a1·y1 - a2·y2 (a0 divided out).
struct BiquadCoefficients {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

/// Bilinear-transform (RBJ cookbook) coefficients of an effect at mix_rate Hz.
/// The cutoff is clamped below Nyquist so a high setting never blows up.
BiquadCoefficients biquad_for(const AudioEffect& effect, double mix_rate);

/// Magnitude of the filter's response at freq_hz (linear), for tests and tools.
double biquad_magnitude(const BiquadCoefficients& c, double freq_hz, double mix_rate);

} // namespace kel
