// The continental thruster's exhaust: one tuning read by the thruster in the slice and by
// the renderer's test field and gallery, so what they measure and show is what the game draws.
#pragma once

#include "engine/gfx3d/ParticleSystem3D.h"

namespace kel::game {

struct ThrusterExhaust {
    static constexpr int PARTICLES = 140;       ///< alive at most
    static constexpr float LIFETIME = 1.4f;     ///< s
    static constexpr float NOZZLE_Y = 15.6f;    ///< emitter above the thruster's base, metres

    /// Orange at the nozzle, cooling to a fading blue.
    static Gradient ramp();
    /// The charged thruster's idle plume.
    static ParticleSettings3D pilot();
    /// The burn's full plume.
    static ParticleSettings3D main();
};

} // namespace kel::game
