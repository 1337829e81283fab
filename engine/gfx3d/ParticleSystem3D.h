// 3D particles simulated on the CPU and drawn as one instanced batch: point, box or sphere
// emission, a direction with a spread, a speed range, gravity, a scale range, a colour ramp
// over each particle's life, lifetime randomness, continuous or one-shot emission and restart.
// Seeded, so a run repeats exactly. Units: metres, seconds, degrees for the spread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Rng.h"
#include "engine/core/RunSeed.h"
#include "engine/gfx/Color.h"
#include "engine/gfx/Gradient.h"
#include "engine/gfx3d/Aabb.h"
#include "engine/gfx3d/RenderScene3D.h"

namespace kel {

struct ParticleSettings3D {
    enum class Shape : uint8_t { POINT, BOX, SPHERE };

    int amount = 16;                   ///< particles alive at most
    float lifetime = 1.0f;             ///< seconds a particle lives
    bool one_shot = false;             ///< one round of `amount`, then emitting stops
    float explosiveness = 0.0f;        ///< 0: evenly over the lifetime .. 1: a round all at once
    float lifetime_randomness = 0.0f;  ///< each particle lives lifetime × (1 − random × this), 0..1
    Shape shape = Shape::POINT;
    glm::vec3 box_extents{1.0f};       ///< half sizes of the BOX, metres (emitter space)
    float sphere_radius = 1.0f;        ///< radius of the SPHERE, metres
    glm::vec3 direction{0.0f, 1.0f, 0.0f}; ///< emitter space
    float spread_degrees = 45.0f;      ///< half angle of the cone around direction (180: everywhere)
    float speed_min = 1.0f;            ///< initial speed range, m/s
    float speed_max = 1.0f;
    glm::vec3 gravity{0.0f, -9.8f, 0.0f}; ///< acceleration, m/s² (world)
    float damping = 0.0f;              ///< slowing, m/s² against the motion
    float scale_min = 1.0f;            ///< size range (times the mesh)
    float scale_max = 1.0f;
    float scale_end = 1.0f;            ///< size multiplier reached at the end of life (from 1)
    Gradient color_ramp;               ///< colour over life (empty: white)
    Color color = Color::white();      ///< multiplies the ramp
    bool local_coords = false;         ///< particles move with the emitter (else they stay where emitted)
    Aabb visibility_box{glm::vec3(-4.0f), glm::vec3(4.0f)}; ///< emitter space; out of view, nothing is drawn
};

class ParticleSystem3D {
public:
    /// `seed` picks this system's stream of the run seed.
    explicit ParticleSystem3D(uint64_t seed = 1) : _rng(RunSeed::stream_seed("particles", seed)) {}

    ParticleSettings3D settings;

    /// Starts or stops emitting; particles in flight live on.
    void set_emitting(bool on);
    bool emitting() const { return _emitting; }
    /// Removes every particle and starts a new round (emitting).
    void restart();
    /// Advances by dt seconds with the emitter at `emitter_world`.
    void update(double dt, const glm::mat4& emitter_world);

    int alive() const { return int(_live.size()); }
    /// Particles emitted since creation (tests).
    uint64_t emitted_total() const { return _emitted; }
    /// The live particles as instances, in world space.
    std::span<const Instance3D> instances() const { return {_instances.data(), _instances.size()}; }

private:
    struct Particle {
        glm::vec3 position, velocity; // world, or emitter space with local_coords
        float age, life, scale;
    };
    void _emit(const glm::mat4& emitter_world);

    Rng _rng;
    bool _emitting = true;
    double _clock = 0.0;   // seconds into the current round
    int _round_emitted = 0;
    uint64_t _emitted = 0;
    std::vector<Particle> _live;
    std::vector<Instance3D> _instances;
};

} // namespace kel
