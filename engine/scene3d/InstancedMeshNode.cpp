/*
 * Adds one render item for the whole batch, carrying its instances and version, and nothing when
 * the mesh is missing or the batch is empty.
 */
#include "engine/scene3d/InstancedMeshNode.h"

namespace kel {

void InstancedMeshNode::collect(RenderScene3D& scene) const {
    if (!mesh || batch.count() == 0) return;
    RenderItem3D it = item(mesh.get(), material.get());
    it.instances = batch.instances();
    it.instances_version = batch.version();
    it.low_tier_density = low_tier_density;
    scene.items.push_back(it);
}

} // namespace kel
