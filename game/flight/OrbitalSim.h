// OrbitalSim: the game's one gravity model. A single test body moves through
// fixed softened point masses (wells) with a velocity-Verlet step.
#pragma once

// Determinism: every force sum runs over the wells in their stored order and
// the build forbids fast-math and FMA contraction, so one list of wells and
// one start always give the same bits. Callers own the clock and pick dt; the
// integrator knows nothing of levels, heat or collisions.

#include <glm/vec2.hpp>

#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kel::game {

class OrbitalSim {
public:
    static constexpr double FIXED_DT = 1.0 / 30.0;   ///< step of `predict`, in seconds
    static constexpr double G = 9000.0;               ///< gravitational constant, world units^3 / (mass * s^2)
    static constexpr double SOFTENING2 = 25.0;        ///< softening length squared, world units^2 (length 5)

    /// One gravity source. Only `pos` and `mass` enter the physics.
    struct Well {
        glm::dvec2 pos{0.0};   ///< centre, world units; wells never move
        double mass = 0.0;     ///< attracting mass, data mass units
        std::string kind;      ///< carried for callers ("star", "giant", "gas_giant", ...)
        double radius = 0.0;   ///< carried for callers (drawing, collisions), world units
    };

    std::vector<Well> wells;   ///< the field; callers assign it whole, nothing here changes it

    /// Acceleration at `p` from `wells`, units / s^2.
    glm::dvec2 accel_at(glm::dvec2 p) const { return _accel(wells, p); }

    /// Softened force sum over `wells` in list order. Zero at a well's own centre.
    static glm::dvec2 _accel(std::span<const Well> wells, glm::dvec2 p);

    /// One velocity-Verlet step of `dt` seconds; returns (position, velocity).
    static std::pair<glm::dvec2, glm::dvec2> step(glm::dvec2 pos, glm::dvec2 vel,
                                                  std::span<const Well> wells, double dt);

    /// Fixed-step forecast at FIXED_DT: the start plus one position per step
    /// (trunc(horizon / FIXED_DT) steps). `burn` is an acceleration, units / s^2,
    /// applied as a velocity kick on each of the first trunc(burn_duration / FIXED_DT) steps.
    std::vector<glm::dvec2> predict(glm::dvec2 pos, glm::dvec2 vel, double horizon,
                                    glm::dvec2 burn = glm::dvec2(0.0), double burn_duration = 0.0) const;

    /// Specific orbital energy (per unit body mass) in the softened potential.
    double energy(glm::dvec2 pos, glm::dvec2 vel) const;

    /// Whole steps of `dt` in `seconds` (truncated; 0 for non-positive or non-finite input).
    static int whole_steps(double seconds, double dt);
};

// The step and the force sum are inline: forecasts call them hundreds of
// times per frame, and inlining keeps them free of call overhead.
inline glm::dvec2 OrbitalSim::_accel(std::span<const Well> wells, glm::dvec2 p) {
    double ax = 0.0;
    double ay = 0.0;
    for (const Well& w : wells) {
        const double dx = w.pos.x - p.x;
        const double dy = w.pos.y - p.y;
        const double r2 = dx * dx + dy * dy + SOFTENING2;
        // r2^1.5 as r2 * sqrt(r2): same value, a fraction of the cost of pow.
        const double k = G * w.mass / (r2 * std::sqrt(r2));
        ax += dx * k;
        ay += dy * k;
    }
    return {ax, ay};
}

inline std::pair<glm::dvec2, glm::dvec2> OrbitalSim::step(glm::dvec2 pos, glm::dvec2 vel,
                                                   std::span<const Well> wells, double dt) {
    const glm::dvec2 a0 = _accel(wells, pos);
    const glm::dvec2 p1 = pos + vel * dt + a0 * (0.5 * dt * dt);
    const glm::dvec2 a1 = _accel(wells, p1);
    const glm::dvec2 v1 = vel + (a0 + a1) * (0.5 * dt);
    return {p1, v1};
}

} // namespace kel::game
