// Scene nodes around the CPU particle emitter: ParticleEmitter2D keeps an emitter in the tree
// (continuous, or a one-shot burst fired again and again); ParticleBurst2D fires once when it
// enters the tree and frees itself when its last particle is gone.
//
// Particles live in the emitter node's parent space: with local_coords off they stay where
// they were emitted while the node moves on.
#pragma once

#include "engine/gfx/Particles2D.h"
#include "engine/gfx/nodes/Node2D.h"

namespace kel {

class ParticleEmitter2D : public Node2D {
public:
    explicit ParticleEmitter2D(std::string name = "Particles", ParticleSettings settings = {});

    Particles2D& particles() { return _particles; }
    const Particles2D& particles() const { return _particles; }
    ParticleSettings& settings() { return _particles.settings(); }

    void set_emitting(bool on) { _sync(); _particles.set_emitting(on); }
    bool emitting() const { return _particles.emitting(); }
    void restart() { _sync(); _particles.restart(); }
    /// Moves to `pos` (parent space), aims along `dir` and emits a fresh cycle.
    void fire(glm::vec2 pos, glm::vec2 dir = {1.0f, 0.0f});

    void draw(Canvas& canvas) override;

protected:
    void process(double dt) override;
    void _sync() { _particles.set_position(position()); }

private:
    Particles2D _particles;
};

class ParticleBurst2D : public ParticleEmitter2D {
public:
    explicit ParticleBurst2D(std::string name = "Burst", ParticleSettings settings = {});

protected:
    void ready() override;
    void process(double dt) override;
};

} // namespace kel
