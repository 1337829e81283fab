/*
 * Forecasts a body's path through fixed gravity wells and measures its energy. The forecast turns
 * its two durations into whole step counts, then advances local copies of position and velocity,
 * summing the forces before and after each move. Nothing in the object changes.
 */
#include "game/flight/OrbitalSim.h"

#include <climits>
#include <cmath>

namespace kel::game {

int OrbitalSim::whole_steps(double seconds, double dt) {
    const double n = seconds / dt;
    if (!(n >= 1.0)) return 0;                  // also catches NaN
    if (n >= double(INT_MAX)) return INT_MAX;   // keeps the cast defined
    return int(n);
}

std::vector<glm::dvec2> OrbitalSim::predict(glm::dvec2 pos, glm::dvec2 vel, double horizon,
                                            glm::dvec2 burn, double burn_duration) const {
    const int steps = whole_steps(horizon, FIXED_DT);
    const int burn_steps = whole_steps(burn_duration, FIXED_DT);
    std::vector<glm::dvec2> out;
    // Caps the memory reserved up front at 1048577 points; a longer forecast still runs and the
    // vector grows as needed.
    out.reserve(size_t(steps < (1 << 20) ? steps : (1 << 20)) + 1);
    out.push_back(pos);
    const double half_dt2 = 0.5 * FIXED_DT * FIXED_DT;
    const double half_dt = 0.5 * FIXED_DT;
    glm::dvec2 p = pos;
    glm::dvec2 v = vel;
    for (int i = 0; i < steps; ++i) {
        const glm::dvec2 a = _accel(wells, p);
        // The kick lands before the drift, while `a` keeps its pre-kick value.
        if (i < burn_steps) v += burn * FIXED_DT;
        p = p + v * FIXED_DT + a * half_dt2;
        const glm::dvec2 a1 = _accel(wells, p);
        v = v + (a + a1) * half_dt;
        out.push_back(p);
    }
    return out;
}

double OrbitalSim::energy(glm::dvec2 pos, glm::dvec2 vel) const {
    double e = 0.5 * (vel.x * vel.x + vel.y * vel.y);
    for (const Well& w : wells) {
        const double dx = w.pos.x - pos.x;
        const double dy = w.pos.y - pos.y;
        // The softening must match _accel: the negative gradient of this term is that well's
        // acceleration.
        e -= G * w.mass / std::sqrt(dx * dx + dy * dy + SOFTENING2);
    }
    return e;
}

} // namespace kel::game
