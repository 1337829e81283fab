// Conversions between linear gain and decibels, shared by the mixer and the
// audio services. -80 dB is the floor: a gain of 0 maps to it, not to -inf.
#pragma once

#include <algorithm>
#include <cmath>

namespace kel {

constexpr float SILENCE_DB = -80.0f; ///< Level that counts as silence, in dB.

/// Decibels of a linear gain: 20·log10(max(0.0001, g)), so 0 gives -80 dB.
inline float linear_to_db(float gain) { return 20.0f * std::log10(std::max(0.0001f, gain)); }

/// Linear gain of a level in dB (-80 dB gives 0.0001, 0 dB gives 1).
inline float db_to_linear(float db) { return std::pow(10.0f, db / 20.0f); }

} // namespace kel
