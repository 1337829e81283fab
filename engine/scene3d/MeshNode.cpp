/*
 * Adds one render item, tinted with the node's colour, when there is a mesh.
 */
#include "engine/scene3d/MeshNode.h"

namespace kel {

// Uses the drawing transform, so the box matches the blended pose on screen.
Aabb MeshNode::world_bounds() const { return mesh ? mesh->bounds().transformed(render_transform().to_mat4()) : Aabb(); }

void MeshNode::collect(RenderScene3D& scene) const {
    if (!mesh) return;
    RenderItem3D it = item(mesh.get(), material.get());
    it.color = color.vec4();
    scene.items.push_back(it);
}

} // namespace kel
