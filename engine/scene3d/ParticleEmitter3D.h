// A 3D particle emitter node: the ParticleSystem3D (its `settings`, emitting, restart) runs on
// the frame update at the node's place; the live particles draw as one instanced batch of
// `mesh` with `material` (often a billboard quad or a small sphere, unshaded and additive).
// Its settings' visibility box, in node space, is what culling tests.
#pragma once

#include "engine/gfx3d/Material3D.h"
#include "engine/gfx3d/Mesh.h"
#include "engine/gfx3d/ParticleSystem3D.h"
#include "engine/scene3d/VisualInstance3D.h"

namespace kel {

class ParticleEmitter3D : public VisualInstance3D {
public:
    explicit ParticleEmitter3D(std::string name = "ParticleEmitter3D", uint64_t seed = 1)
        : VisualInstance3D(std::move(name)), system(seed) {
        cast_shadows = false;
    }

    ParticleSystem3D system;
    MeshRef mesh;
    Material3DRef material;

    ParticleSettings3D& settings() { return system.settings; }
    void set_emitting(bool on) { system.set_emitting(on); }
    bool emitting() const { return system.emitting(); }
    void restart() { system.restart(); }

    void collect(RenderScene3D& scene) const override;

protected:
    void process(double dt) override;
};

} // namespace kel
