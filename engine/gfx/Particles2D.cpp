/*
 * Simulates particles on the CPU and draws them as textures or discs. An update is cut into short
 * steps; each step first emits the particles that are due, then moves them all, then removes the
 * expired ones. Cycle time and emitted count carry over between steps, so emission does not depend
 * on where frames fall. Drawing changes no particle.
 */
#include "engine/gfx/Particles2D.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/Canvas.h"

namespace kel {

namespace {
constexpr float PI = 3.14159265358979323846f;
uint64_t g_emitter_counter = 0x9e3779b97f4a7c15ull;

// Reads evenly spaced values with linear blending; an empty curve means a constant 1. For {0, 1,
// 0} at t = 0.75, x is 1.5, i is 1 and the result is 0.5.
float sample_curve(const std::vector<float>& c, float t) {
    if (c.empty()) return 1.0f;
    if (c.size() == 1) return c[0];
    float x = std::clamp(t, 0.0f, 1.0f) * float(c.size() - 1);
    // At t = 1 this keeps i + 1 on the last element.
    size_t i = std::min(size_t(x), c.size() - 2);
    float k = x - float(i);
    return c[i] + (c[i + 1] - c[i]) * k;
}
} // namespace

Particles2D::Particles2D(ParticleSettings settings) : _s(std::move(settings)) {
    // A nonzero seed repeats the same sequence; seed 0 advances a counter shared by all emitters,
    // so each starts from a different state.
    _rng = _s.seed ? uint64_t(_s.seed) * 0x9e3779b97f4a7c15ull + 1 : (g_emitter_counter += 0x632be59bd9b4e019ull);
}

float Particles2D::rand01() {
    // xorshift64*: quick, and each emitter has its own sequence.
    _rng ^= _rng >> 12; _rng ^= _rng << 25; _rng ^= _rng >> 27;
    // The top 24 bits fit a float exactly, so the result is at least 0 and stays below 1.
    return float((_rng * 0x2545f4914f6cdd1dull) >> 40) / float(1u << 24);
}

void Particles2D::set_emitting(bool on) {
    // Only the change from off to on starts a new cycle; repeated calls with true leave a running
    // one alone.
    if (on && !_emitting) {
        _cycle_time = 0.0f;
        _emitted = 0;
    }
    _emitting = on;
}

void Particles2D::restart() {
    _particles.clear();
    // Cleared first, or set_emitting would see no change and keep the old cycle time and count.
    _emitting = false;
    set_emitting(true);
}

void Particles2D::emit() {
    Particle p;
    // The floor keeps the division by life in draw valid when the lifetime is zero.
    p.life = std::max(1e-3f, _s.lifetime);
    p.age = 0.0f;
    glm::vec2 offset(0.0f);
    if (_s.shape != EmissionShape::POINT && _s.emission_radius > 0.0f) {
        float a = rand01() * 2.0f * PI;
        // The square root spreads points evenly over the disc's area: a random 0.25 lands at half
        // the radius, which encloses a quarter of the area.
        float r = _s.shape == EmissionShape::CIRCLE_SURFACE ? _s.emission_radius : _s.emission_radius * std::sqrt(rand01());
        offset = {std::cos(a) * r, std::sin(a) * r};
    }
    p.pos = _s.local_coords ? offset : _position + offset;
    glm::vec2 d = _s.direction;
    float dl = std::sqrt(d.x * d.x + d.y * d.y);
    d = dl > 0 ? d / dl : glm::vec2(1.0f, 0.0f);
    // The spread applies to either side: 45 gives angles from -45 to +45 degrees.
    float ang = (rand01() * 2.0f - 1.0f) * _s.spread_degrees * PI / 180.0f;
    float c = std::cos(ang), s = std::sin(ang);
    glm::vec2 dir(d.x * c - d.y * s, d.x * s + d.y * c);
    p.vel = dir * range(_s.speed_min, _s.speed_max);
    p.damping = range(_s.damping_min, _s.damping_max);
    p.radial = range(_s.radial_accel_min, _s.radial_accel_max);
    p.orbit = range(_s.orbit_speed_min, _s.orbit_speed_max);
    p.scale = range(_s.scale_min, _s.scale_max);
    // One cycle's worth at once: grown by doubling, a long-lived emitter would
    // allocate again and again over its first lifetime.
    if (_particles.size() == _particles.capacity())
        _particles.reserve(std::max(_particles.size() * 2, size_t(std::max(0, _s.amount)) + 1));
    _particles.push_back(p);
}

void Particles2D::update(float dt) {
    // Written as a negation so that NaN is rejected too.
    if (!(dt > 0.0f)) return;
    // Keep steps short so damping and orbits stay smooth after a long frame.
    int steps = std::clamp(int(std::ceil(dt / (1.0f / 60.0f))), 1, 16);
    float h = dt / float(steps);
    for (int i = 0; i < steps; ++i) step(h);
}

void Particles2D::step(float dt) {
    // Emit what falls due during this step first, so every particle, old or new, then moves
    // for exactly the time it has aged.
    if (_emitting) {
        // Same floor as in emit; with a zero life the subtraction below would never bring t1 down
        // and the loop would not end.
        const float life = std::max(1e-3f, _s.lifetime);
        const int amount = std::max(0, _s.amount);
        // Explosiveness 1 shrinks the window to zero, so the whole amount is due at once. With
        // life 2, explosiveness 0.5 and amount 4, particles are due at 0, 0.25, 0.5 and 0.75.
        const float window = life * (1.0f - std::clamp(_s.explosiveness, 0.0f, 1.0f));
        float t1 = _cycle_time + dt;
        while (true) {
            // Testing the count first also prevents a division by a zero amount.
            while (_emitted < amount && window * float(_emitted) / float(amount) <= t1) {
                emit();
                ++_emitted;
            }
            if (t1 < life) {
                _cycle_time = t1;
                break;
            }
            if (_s.one_shot) {
                _emitting = false;
                break;
            }
            t1 -= life; // the next cycle starts inside this step
            _emitted = 0;
        }
    }

    const glm::vec2 origin = _s.local_coords ? glm::vec2(0.0f) : _position;
    for (Particle& p : _particles) {
        p.age += dt;
        glm::vec2 r = p.pos - origin;
        float rl = std::sqrt(r.x * r.x + r.y * r.y);
        if (p.radial != 0.0f && rl > 1e-6f) p.vel += r / rl * p.radial * dt;
        if (p.orbit != 0.0f && rl > 1e-6f) {
            // Orbit speed is in turns per second. The turn moves the position about the origin and
            // leaves the velocity's direction as it was.
            float a = p.orbit * 2.0f * PI * dt;
            float c = std::cos(a), s = std::sin(a);
            p.pos = origin + glm::vec2(r.x * c - r.y * s, r.x * s + r.y * c);
        }
        p.vel += _s.gravity * dt;
        if (p.damping > 0.0f) {
            float sp = std::sqrt(p.vel.x * p.vel.x + p.vel.y * p.vel.y);
            // Damping takes a fixed amount of speed per second and stops at zero, so it cannot
            // reverse the motion.
            if (sp > 0.0f) p.vel *= std::max(0.0f, sp - p.damping * dt) / sp;
        }
        p.pos += p.vel * dt;
    }
    _particles.erase(std::remove_if(_particles.begin(), _particles.end(), [](const Particle& p) { return p.age >= p.life; }),
                     _particles.end());
}

void Particles2D::draw(Canvas& canvas) const {
    if (_particles.empty()) return;
    if (_s.material) canvas.push_material(_s.material);
    // Local particles are stored relative to the emitter and follow it when it moves; the others
    // already hold their full position.
    const glm::vec2 base = _s.local_coords ? _position : glm::vec2(0.0f);
    const bool has_ramp = !_s.color_ramp.colors.empty();
    for (const Particle& p : _particles) {
        float t = p.age / p.life;
        float k = p.scale * sample_curve(_s.scale_over_life, t);
        if (k <= 0.0f) continue;
        Color c = (has_ramp ? _s.color_ramp.sample(t) : Color::white()) * _s.color;
        glm::vec2 at = base + p.pos;
        if (_s.texture) {
            glm::vec2 sz(float(_s.texture->width()) * k, float(_s.texture->height()) * k);
            canvas.draw_texture_rect(_s.texture, Rect2(at - sz * 0.5f, sz), c);
        } else {
            canvas.draw_disc(at, _s.disc_diameter * 0.5f * k, c);
        }
    }
    if (_s.material) canvas.pop_material();
}

} // namespace kel
