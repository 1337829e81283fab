/*
 * Computes easing values from a progress that is first clamped to 0..1. The transition curves are
 * written once, in their "in" form, and transition() builds the other three types by mirroring and
 * joining halves.
 */
#include "engine/core/Ease.h"

#include <cmath>

namespace kel {

double ease(double x, double c) {
    x = clampd(x, 0.0, 1.0);
    // The exponent is inverted, so a smaller c rises faster: x = 0.5 with c = 0.5 gives 1 - 0.5^2
    // = 0.75.
    if (c > 0.0 && c < 1.0) return 1.0 - std::pow(1.0 - x, 1.0 / c);
    if (c >= 1.0) return std::pow(x, c);
    if (c < 0.0) {
        if (x < 0.5) return std::pow(2.0 * x, -c) / 2.0;
        return 1.0 - std::pow(2.0 - 2.0 * x, -c) / 2.0;
    }
    return 0.0;
}

double smoothstep(double a, double b, double x) {
    // Equal edges would divide by zero, so they act as a step at a. Edges in falling order work
    // and give a falling curve.
    if (a == b) return x < a ? 0.0 : 1.0;
    double t = clampd((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

namespace {

constexpr double PI = 3.14159265358979323846;

// Every curve below is the "in" form; out / in-out are derived from it.
double curve_in(Trans trans, double t) {
    switch (trans) {
    case Trans::LINEAR: return t;
    case Trans::SINE: return 1.0 - std::cos(t * PI * 0.5);
    case Trans::QUAD: return t * t;
    case Trans::CUBIC: return t * t * t;
    case Trans::QUART: return t * t * t * t;
    case Trans::QUINT: return t * t * t * t * t;
    // The formula alone gives 2^-10 at t = 0, so the start is pinned to 0.
    case Trans::EXPO: return t <= 0.0 ? 0.0 : std::pow(2.0, 10.0 * (t - 1.0));
    case Trans::CIRC: return 1.0 - std::sqrt(std::fmax(0.0, 1.0 - t * t));
    case Trans::BACK: {
        constexpr double s = 1.70158;
        return t * t * ((s + 1.0) * t - s);
    }
    case Trans::ELASTIC: {
        if (t <= 0.0 || t >= 1.0) return t;
        constexpr double p = 0.3;
        return -std::pow(2.0, 10.0 * (t - 1.0)) * std::sin(((t - 1.0) - p / 4.0) * (2.0 * PI) / p);
    }
    case Trans::BOUNCE: {
        double u = 1.0 - t;  // bounce is defined as an out-curve
        double r;
        if (u < 1.0 / 2.75) r = 7.5625 * u * u;
        else if (u < 2.0 / 2.75) { u -= 1.5 / 2.75; r = 7.5625 * u * u + 0.75; }
        else if (u < 2.5 / 2.75) { u -= 2.25 / 2.75; r = 7.5625 * u * u + 0.9375; }
        else { u -= 2.625 / 2.75; r = 7.5625 * u * u + 0.984375; }
        return 1.0 - r;
    }
    }
    return t;
}

// Mirrors the curve in both axes: QUAD at 0.25 gives 1 - 0.75^2 = 0.4375.
double curve_out(Trans trans, double t) { return 1.0 - curve_in(trans, 1.0 - t); }

} // namespace

double transition(Trans trans, EaseType e, double t) {
    t = clampd(t, 0.0, 1.0);
    switch (e) {
    case EaseType::IN: return curve_in(trans, t);
    case EaseType::OUT: return curve_out(trans, t);
    case EaseType::IN_OUT:
        // Each half runs a full curve at double speed and half height, and both meet at 0.5: QUAD
        // at 0.25 gives 0.5^2 * 0.5 = 0.125.
        return t < 0.5 ? curve_in(trans, t * 2.0) * 0.5 : 0.5 + curve_out(trans, t * 2.0 - 1.0) * 0.5;
    case EaseType::OUT_IN:
        return t < 0.5 ? curve_out(trans, t * 2.0) * 0.5 : 0.5 + curve_in(trans, t * 2.0 - 1.0) * 0.5;
    }
    return t;
}

} // namespace kel
