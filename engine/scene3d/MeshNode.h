// One mesh drawn with one material at the node's place: a rock, a pylon, the thruster's body.
// The mesh and material are shared references, so many nodes can draw the same ones; `color`
// tints this node only (shaders read it as INSTANCE_COLOR).
#pragma once

#include "engine/gfx/Color.h"
#include "engine/gfx3d/Material3D.h"
#include "engine/gfx3d/Mesh.h"
#include "engine/scene3d/VisualInstance3D.h"

namespace kel {

class MeshNode : public VisualInstance3D {
public:
    explicit MeshNode(std::string name = "MeshNode", MeshRef mesh = nullptr, Material3DRef material = nullptr)
        : VisualInstance3D(std::move(name)), mesh(std::move(mesh)), material(std::move(material)) {}

    MeshRef mesh;            ///< nothing is drawn without one
    Material3DRef material;  ///< null: plain white standard material
    Color color = Color::white();

    /// The mesh's bounds in world space (empty without a mesh).
    Aabb world_bounds() const;
    void collect(RenderScene3D& scene) const override;
};

} // namespace kel
