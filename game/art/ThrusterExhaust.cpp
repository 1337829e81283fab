/*
 * Provides two particle tunings for one exhaust. base() fills in what both plumes share, including
 * the colour ramp, and pilot() and main() each set spread, speed, gravity, size and lifetime
 * variation on their own copy.
 */
#include "game/art/ThrusterExhaust.h"

namespace kel::game {

namespace {

ParticleSettings3D base() {
    ParticleSettings3D s;
    s.amount = ThrusterExhaust::PARTICLES;
    s.lifetime = ThrusterExhaust::LIFETIME;
    s.explosiveness = 0.0f;
    s.direction = {0.0f, 1.0f, 0.0f};
    s.color_ramp = ThrusterExhaust::ramp();
    s.visibility_box = {glm::vec3(-8.0f, -2.0f, -8.0f), glm::vec3(8.0f, 26.0f, 8.0f)};
    return s;
}

} // namespace

// Positions are fractions of a particle's life: at 1.4 s, 0.4 falls at 0.56 s. Alpha ends at 0 so
// particles fade out rather than vanish.
Gradient ThrusterExhaust::ramp() {
    Gradient g;
    g.add_point(0.0f, {1.0f, 0.62f, 0.2f, 1.0f});
    g.add_point(0.4f, {1.0f, 0.78f, 0.45f, 1.0f});
    g.add_point(0.75f, {0.55f, 0.75f, 1.0f, 0.8f});
    g.add_point(1.0f, {0.35f, 0.55f, 1.0f, 0.0f});
    return g;
}

ParticleSettings3D ThrusterExhaust::pilot() {
    ParticleSettings3D s = base();
    s.spread_degrees = 10.0f;
    s.speed_min = 3.0f;
    s.speed_max = 6.0f;
    // Positive y, so the plume accelerates upward.
    s.gravity = {0.0f, 2.0f, 0.0f};
    s.scale_min = 0.25f;
    s.scale_max = 0.5f;
    s.lifetime_randomness = 0.5f;
    return s;
}

ParticleSettings3D ThrusterExhaust::main() {
    ParticleSettings3D s = base();
    s.spread_degrees = 28.0f;
    s.speed_min = 12.0f;
    s.speed_max = 18.0f;
    s.gravity = {0.0f, 6.0f, 0.0f};
    s.scale_min = 0.5f;
    s.scale_max = 1.4f;
    s.lifetime_randomness = 0.4f;
    return s;
}

} // namespace kel::game
