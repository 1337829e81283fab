// An instanced batch: one mesh and material drawn at every used slot of its InstanceBatch
// (transform and colour per slot, relative to the node) in one draw call; the flora. Each
// instance is culled on its own; on the low tier only low_tier_density of the slots draw.
#pragma once

#include "engine/gfx3d/InstanceBatch.h"
#include "engine/gfx3d/Material3D.h"
#include "engine/gfx3d/Mesh.h"
#include "engine/scene3d/VisualInstance3D.h"

namespace kel {

class InstancedMeshNode : public VisualInstance3D {
public:
    explicit InstancedMeshNode(std::string name = "InstancedMeshNode", MeshRef mesh = nullptr,
                               Material3DRef material = nullptr, int count = 0)
        : VisualInstance3D(std::move(name)), mesh(std::move(mesh)), material(std::move(material)), batch(count) {}

    MeshRef mesh;
    Material3DRef material;
    InstanceBatch batch;
    float low_tier_density = 1.0f; ///< share of the slots drawn on the low tier, 0..1

    void collect(RenderScene3D& scene) const override;
};

} // namespace kel
