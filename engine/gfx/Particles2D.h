// CPU 2D particle emitter: one-shot bursts and continuous emitters, simulated in update(dt)
// and drawn through the canvas. A plain object; a scene node wraps it and calls both.
//
// Space: the emitter's `position` and the particles are in the coordinates the canvas uses
// when draw() is called (the parent's space). With local_coords false (the default) particles
// keep the place they were emitted at while the emitter moves on; with true they follow it.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/gfx/Color.h"
#include "engine/gfx/Gradient.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/Texture.h"

namespace kel {

class Canvas;

enum class EmissionShape {
    POINT,          // at the emitter position
    CIRCLE,         // anywhere inside a circle of emission_radius
    CIRCLE_SURFACE, // on the rim of a circle of emission_radius
};

struct ParticleSettings {
    int amount = 8;              // particles per emission cycle
    float lifetime = 1.0f;       // seconds each particle lives; also the length of a cycle
    bool one_shot = false;       // one cycle, then emitting turns itself off
    float explosiveness = 0.0f;  // 0: emission spread over the cycle .. 1: all at its start
    bool local_coords = false;   // particles follow the emitter (true) or stay where emitted
    EmissionShape shape = EmissionShape::POINT;
    float emission_radius = 0.0f;       // pixels, for the circle shapes
    glm::vec2 direction{1.0f, 0.0f};    // centre of the emission cone
    float spread_degrees = 45.0f;       // half-angle of the cone (180: every direction)
    float speed_min = 0.0f, speed_max = 0.0f;               // initial speed, pixels per second
    float damping_min = 0.0f, damping_max = 0.0f;           // speed lost per second, px/s^2
    glm::vec2 gravity{0.0f, 0.0f};                          // px/s^2
    float radial_accel_min = 0.0f, radial_accel_max = 0.0f; // px/s^2 away from the emitter (< 0: toward)
    float orbit_speed_min = 0.0f, orbit_speed_max = 0.0f;   // turns per second about the emitter
    float scale_min = 1.0f, scale_max = 1.0f;               // size factor picked per particle
    std::vector<float> scale_over_life;  // evenly spaced factors over the life ({1, 0}: shrink to 0); empty: 1
    Gradient color_ramp;                 // colour over the life; empty: white
    Color color = Color::white();        // multiplies the ramp
    TextureRef texture;                  // drawn centred, texture size x scale; nullptr: a disc
    float disc_diameter = 8.0f;          // pixels at scale 1 when there is no texture
    MaterialRef material;                // e.g. ShaderMaterial::additive(); nullptr: normal blend
    uint32_t seed = 0;                   // 0: a different sequence per emitter
};

class Particles2D {
public:
    explicit Particles2D(ParticleSettings settings = {});

    /// Change freely; takes effect for particles emitted afterwards.
    ParticleSettings& settings() { return _s; }
    const ParticleSettings& settings() const { return _s; }

    void set_position(glm::vec2 p) { _position = p; }
    glm::vec2 position() const { return _position; }

    /// Starts emitting (a one-shot emitter emits its cycle once more).
    void set_emitting(bool on);
    bool emitting() const { return _emitting; }
    /// Removes all particles and starts a fresh cycle, emitting.
    void restart();

    /// Advances the simulation by dt seconds (large steps are split internally).
    void update(float dt);
    /// Draws the live particles under the canvas's current transform.
    void draw(Canvas& canvas) const;

    int alive_count() const { return int(_particles.size()); }
    /// A one-shot emitter that has emitted and whose particles are all gone.
    bool finished() const { return !_emitting && _particles.empty(); }

    struct Particle {
        glm::vec2 pos{0.0f};  // world, or relative to the emitter with local_coords
        glm::vec2 vel{0.0f};
        float age = 0.0f, life = 1.0f;
        float damping = 0.0f, radial = 0.0f, orbit = 0.0f, scale = 1.0f;
    };
    const std::vector<Particle>& particles() const { return _particles; }

private:
    void step(float dt);
    void emit();
    float rand01();
    float range(float lo, float hi) { return lo + (hi - lo) * rand01(); }

    ParticleSettings _s;
    glm::vec2 _position{0.0f};
    bool _emitting = false;
    float _cycle_time = 0.0f;
    int _emitted = 0; // in the current cycle
    uint64_t _rng;
    std::vector<Particle> _particles;
};

} // namespace kel
