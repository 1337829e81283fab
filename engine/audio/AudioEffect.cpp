/*
 * Turns an effect's cutoff and resonance into normalised second-order filter coefficients, and
 * computes a filter's gain at one frequency from its coefficients, without running samples.
 */
#include "engine/audio/AudioEffect.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace kel {

BiquadCoefficients biquad_for(const AudioEffect& effect, double mix_rate) {
    BiquadCoefficients c;
    if (!effect.enabled || mix_rate <= 0) return c;
    const double nyquist = mix_rate * 0.5;
    // At 48000 Hz the ceiling is 23520 Hz. At Nyquist itself alpha would be 0, leaving the poles
    // on the unit circle.
    const double fc = std::clamp(double(effect.cutoff_hz), 1.0, nyquist * 0.98);
    const double q = std::max(0.05, double(effect.resonance));
    const double w0 = 2.0 * std::numbers::pi * fc / mix_rate;
    const double cw = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    if (effect.type == AudioEffect::Type::LOW_PASS) {
        c.b0 = (1.0 - cw) * 0.5 / a0;
        c.b1 = (1.0 - cw) / a0;
        c.b2 = c.b0;
    } else {
        c.b0 = (1.0 + cw) * 0.5 / a0;
        c.b1 = -(1.0 + cw) / a0;
        c.b2 = c.b0;
    }
    c.a1 = -2.0 * cw / a0;
    c.a2 = (1.0 - alpha) / a0;
    return c;
}

double biquad_magnitude(const BiquadCoefficients& c, double freq_hz, double mix_rate) {
    // z1 stands for a one-sample delay at this frequency; at 0 Hz it is 1, where a low-pass gives
    // gain 1.
    const double w = 2.0 * std::numbers::pi * freq_hz / mix_rate;
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> num = c.b0 + c.b1 * z1 + c.b2 * z2;
    const std::complex<double> den = 1.0 + c.a1 * z1 + c.a2 * z2;
    return std::abs(num / den);
}

} // namespace kel
