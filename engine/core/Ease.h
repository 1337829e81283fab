// Shared curves: the game's easing curve ease(x, c), smoothstep, lerp, and
// the transition curves (linear, sine, quad, ...) that tweens use.
#pragma once

namespace kel {

/// The game's easing curve. x is clamped to 0..1; 0 < c < 1 eases out,
/// c >= 1 eases in (x^c), c < 0 eases in and out, c == 0 gives 0.
double ease(double x, double c);
/// t = clamp((x - a) / (b - a), 0, 1); returns t^2 (3 - 2t).
double smoothstep(double a, double b, double x);
/// a + (b - a) * k, not clamped.
inline double lerp(double a, double b, double k) { return a + (b - a) * k; }
inline double clampd(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

/// Shape of a transition curve.
enum class Trans { LINEAR, SINE, QUAD, CUBIC, QUART, QUINT, EXPO, CIRC, BACK, ELASTIC, BOUNCE };
/// Which end of the curve eases.
enum class EaseType { IN, OUT, IN_OUT, OUT_IN };

/// Curve value at t in 0..1 (0 at t=0, 1 at t=1; BACK and ELASTIC overshoot).
double transition(Trans trans, EaseType ease, double t);

} // namespace kel
