/*
 * Simulates particles in rounds that each last one lifetime. update() ages and moves the live
 * particles, removes the expired ones, has _emit() add those now due and rebuilds the instances
 * from the result. _clock and _round_emitted hold the progress within a round and start over
 * together.
 */
#include "engine/gfx3d/ParticleSystem3D.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>

namespace kel {

// Switching on while already emitting does not disturb the current round.
void ParticleSystem3D::set_emitting(bool on) {
    if (on && !_emitting) {
        _clock = 0.0;
        _round_emitted = 0;
    }
    _emitting = on;
}

// The random generator and the emitted total carry on, so the new round does not replay the first
// one.
void ParticleSystem3D::restart() {
    _live.clear();
    _instances.clear();
    _clock = 0.0;
    _round_emitted = 0;
    _emitting = true;
}

// The random draws come from one seeded stream, so adding, removing or reordering a draw changes
// all later particles of a run.
void ParticleSystem3D::_emit(const glm::mat4& world) {
    const ParticleSettings3D& s = settings;
    Particle p;
    glm::vec3 local{0.0f};
    if (s.shape == ParticleSettings3D::Shape::BOX) {
        local = {float(_rng.randf_range(-1, 1)) * s.box_extents.x, float(_rng.randf_range(-1, 1)) * s.box_extents.y,
                 float(_rng.randf_range(-1, 1)) * s.box_extents.z};
    } else if (s.shape == ParticleSettings3D::Shape::SPHERE) {
        // Points of the cube outside the unit ball are drawn again, which fills the sphere evenly.
        glm::vec3 d;
        do d = {float(_rng.randf_range(-1, 1)), float(_rng.randf_range(-1, 1)), float(_rng.randf_range(-1, 1))};
        while (glm::dot(d, d) > 1.0f);
        local = d * s.sphere_radius;
    }
    // A direction uniform over the cap of half angle `spread` around the axis.
    glm::vec3 axis = glm::length(s.direction) > 0.0f ? glm::normalize(s.direction) : glm::vec3(0, 1, 0);
    const float spread = glm::radians(std::clamp(s.spread_degrees, 0.0f, 180.0f));
    // Equal steps in the cosine cover equal areas of the cap. With a spread of 90 degrees, a draw
    // of 0.5 gives 0.5, which is 60 degrees off the axis.
    const float cos_t = 1.0f - float(_rng.randf()) * (1.0f - std::cos(spread));
    const float sin_t = std::sqrt(std::max(0.0f, 1.0f - cos_t * cos_t));
    const float phi = float(_rng.randf()) * glm::two_pi<float>();
    // Near the vertical the cross product with +Y shrinks towards zero and could not be
    // normalised, so a fixed axis is used.
    glm::vec3 t1 = std::abs(axis.y) < 0.99f ? glm::normalize(glm::cross(axis, glm::vec3(0, 1, 0))) : glm::vec3(1, 0, 0);
    glm::vec3 t2 = glm::cross(axis, t1);
    glm::vec3 dir = axis * cos_t + (t1 * std::cos(phi) + t2 * std::sin(phi)) * sin_t;
    const float speed = float(_rng.randf_range(s.speed_min, std::max(s.speed_min, s.speed_max)));
    if (s.local_coords) {
        p.position = local;
        p.velocity = dir * speed;
    } else {
        p.position = glm::vec3(world * glm::vec4(local, 1.0f));
        // w = 0 leaves out the emitter's translation. Rescaling to speed afterwards keeps the
        // emitter's scale out of it.
        p.velocity = glm::vec3(world * glm::vec4(dir, 0.0f));
        float len = glm::length(p.velocity);
        p.velocity = len > 0.0f ? p.velocity / len * speed : glm::vec3(0.0f);
    }
    p.age = 0.0f;
    // A lifetime of 2 with randomness 0.5 gives 1 to 2 seconds. The floor keeps age / life from
    // dividing by zero.
    p.life = std::max(1e-3f, s.lifetime * (1.0f - float(_rng.randf()) * std::clamp(s.lifetime_randomness, 0.0f, 1.0f)));
    p.scale = float(_rng.randf_range(s.scale_min, std::max(s.scale_min, s.scale_max)));
    _live.push_back(p);
    ++_emitted;
}

void ParticleSystem3D::update(double dt, const glm::mat4& world) {
    const ParticleSettings3D& s = settings;
    const int amount = std::max(s.amount, 0);
    const float lifetime = std::max(s.lifetime, 1e-3f);
    const float fdt = float(std::max(dt, 0.0));

    // Age and move what flies.
    for (Particle& p : _live) {
        p.age += fdt;
        p.velocity += s.gravity * fdt;
        if (s.damping > 0.0f) {
            float sp = glm::length(p.velocity);
            // Stops at rest instead of reversing: speed 1 with damping 3 over 0.5 s becomes 0, not
            // -0.5.
            if (sp > 0.0f) p.velocity *= std::max(0.0f, sp - s.damping * fdt) / sp;
        }
        p.position += p.velocity * fdt;
    }
    // Done before emitting, so that expired particles free their places under the `amount` limit.
    std::erase_if(_live, [](const Particle& p) { return p.age >= p.life; });

    // Emit: a round of `amount` spread over (1 − explosiveness) of the lifetime.
    if (_emitting && amount > 0) {
        _clock += dt;
        const double window = double(lifetime) * (1.0 - std::clamp(double(s.explosiveness), 0.0, 1.0));
        for (;;) {
            // The + 1 puts the first birth at the start of the round. With amount 4, a window of 1
            // s and the clock at 0.3, 2 are due: those of 0 and 0.25 s.
            int due = window <= 0.0 ? amount : std::min(amount, int(std::floor(_clock / window * amount)) + 1);
            while (_round_emitted < due) {
                if (int(_live.size()) < amount) {
                    _emit(world);
                    // A particle born late in the step has flown for part of it already.
                    Particle& p = _live.back();
                    const double born = window <= 0.0 ? 0.0 : double(_round_emitted) / amount * window;
                    const float head = float(std::clamp(_clock - born, 0.0, double(fdt)));
                    p.age = head;
                    p.position += p.velocity * head;
                }
                // Counted even when the system was full, so a skipped birth is not made up later
                // in the round.
                ++_round_emitted;
            }
            if (_clock < lifetime) break;
            // The round is over.
            if (s.one_shot) {
                _emitting = false;
                break;
            }
            // Subtracting keeps the time left over, so a long step can run through several rounds.
            _clock -= lifetime;
            _round_emitted = 0;
        }
    }

    // Instances for drawing.
    _instances.resize(_live.size());
    for (size_t i = 0; i < _live.size(); ++i) {
        const Particle& p = _live[i];
        // A particle born late in a long step may already be older than its life; the clamp holds
        // it at the end values until the next update removes it.
        const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
        const float sc = p.scale * (1.0f + (s.scale_end - 1.0f) * t);
        glm::mat4 m(sc);
        m[3] = glm::vec4(p.position, 1.0f);
        // Without local_coords the position is already in world space.
        if (s.local_coords) m = world * m;
        Color c = (s.color_ramp.point_count() ? s.color_ramp.sample(t) : Color::white()) * s.color;
        _instances[i] = Instance3D::from(m, c.vec4());
    }
}

} // namespace kel
