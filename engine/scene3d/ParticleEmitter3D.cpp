#include "engine/scene3d/ParticleEmitter3D.h"

namespace kel {

void ParticleEmitter3D::process(double dt) { system.update(dt, global_transform().to_mat4()); }

void ParticleEmitter3D::collect(RenderScene3D& scene) const {
    if (!mesh || system.instances().empty()) return;
    RenderItem3D it = item(mesh.get(), material.get());
    // Particles are in world space; the box follows the emitter.
    it.bounds = system.settings.visibility_box.transformed(it.transform);
    it.transform = glm::mat4(1.0f);
    it.instances = system.instances();
    it.cull_instances = false;
    scene.items.push_back(it);
}

} // namespace kel
