/*
 * Drives a particle system from the node tree. Each step copies the node's position into the
 * system before advancing it, and the burst variant checks for the end after that same step.
 */
#include "engine/gfx/nodes/ParticleNodes.h"

#include <glm/geometric.hpp>

namespace kel {

ParticleEmitter2D::ParticleEmitter2D(std::string name, ParticleSettings settings)
    : Node2D(std::move(name)), _particles(std::move(settings)) {}

void ParticleEmitter2D::fire(glm::vec2 pos, glm::vec2 dir) {
    set_position(pos);
    float len = glm::length(dir);
    // A zero vector cannot be normalised, so it aims along +x; (3, 4) becomes (0.6, 0.8).
    settings().direction = len > 0.0f ? dir / len : glm::vec2(1.0f, 0.0f);
    _sync();
    _particles.restart();
}

void ParticleEmitter2D::process(double dt) {
    _sync();
    _particles.update(float(dt));
}

void ParticleEmitter2D::draw(Canvas& canvas) {
    // Particles are kept in the parent's space; undo this node's own placement.
    canvas.push_transform(local_transform().affine_inverse());
    _particles.draw(canvas);
    canvas.pop_transform();
}

ParticleBurst2D::ParticleBurst2D(std::string name, ParticleSettings settings)
    : ParticleEmitter2D(std::move(name), [&] {
          // Set before the settings move into the base constructor, so it overrides whatever the
          // caller passed.
          settings.one_shot = true;
          return std::move(settings);
      }()) {}

void ParticleBurst2D::ready() { restart(); }

void ParticleBurst2D::process(double dt) {
    ParticleEmitter2D::process(dt);
    if (particles().finished() && !is_queued_for_deletion()) queue_free();
}

} // namespace kel
