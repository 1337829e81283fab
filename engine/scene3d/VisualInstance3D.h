// A 3D node that puts something into the rendered frame: meshes, batches, particle emitters,
// lights and the environment. The scene renderer asks every one that is visible in the tree
// to add itself to the frame's RenderScene3D, at its render_transform().
#pragma once

#include "engine/gfx3d/RenderScene3D.h"
#include "engine/scene3d/Node3D.h"

namespace kel {

class VisualInstance3D : public Node3D {
public:
    explicit VisualInstance3D(std::string name) : Node3D(std::move(name)) { _mark_kind(KIND_VISUAL_3D); }
    /// The node as one, or null (a test of the node's kind, not a dynamic_cast).
    static const VisualInstance3D* as_visual(const Node* n) {
        return n && n->is_kind(KIND_VISUAL_3D) ? static_cast<const VisualInstance3D*>(n) : nullptr;
    }

    bool cast_shadows = true;      ///< into the sun's shadow map
    float visibility_range = 0.0f; ///< metres from the camera beyond which it is not drawn; 0: always

    /// Adds this frame's contribution (called only while visible in the tree).
    virtual void collect(RenderScene3D& scene) const = 0;

protected:
    /// An item of this node: mesh and material at render_transform(), with its range and shadows.
    RenderItem3D item(const Mesh* mesh, const Material3D* material) const {
        RenderItem3D it;
        it.mesh = mesh;
        it.material = material;
        it.transform = render_transform().to_mat4();
        it.visibility_range = visibility_range;
        it.cast_shadows = cast_shadows;
        return it;
    }
};

} // namespace kel
