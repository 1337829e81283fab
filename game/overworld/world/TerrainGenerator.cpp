/*
 * Builds the whole ground inside the constructor: one TerrainField supplies the arrays of the
 * drawn mesh and then the heights of the collision body. Both become child nodes, while the field
 * stays with the generator.
 */
#include "game/overworld/world/TerrainGenerator.h"

#include "engine/core/Log.h"
#include "engine/gfx3d/Material3D.h"
#include "engine/gfx3d/Mesh.h"
#include "engine/physics/HeightField.h"
#include "engine/physics/PhysicsShape.h"
#include "engine/physics/StaticBody.h"
#include "engine/scene3d/MeshNode.h"

namespace kel::game {

TerrainGenerator::TerrainGenerator() : Node3D(NAME), _field(std::make_unique<TerrainField>()) {
    TerrainMeshData data = _field->mesh_data();
    MeshArrays arrays;
    arrays.positions = std::move(data.positions);
    arrays.normals = std::move(data.normals);
    arrays.uvs = std::move(data.uvs);
    arrays.colors = std::move(data.colors);
    arrays.indices = std::move(data.indices);
    MeshRef mesh = Mesh::create(std::move(arrays));
    std::string why;
    // Must run before the mesh is moved into its node below, since that leaves this reference
    // empty. A failed split costs only a warning, and construction goes on.
    if (!mesh->split_grid(_field->samples(), _field->samples(), 20, 3, 3.0f, &why))
        log_warning("TerrainGenerator: the ground is drawn in one piece: " + why);
    _mesh = add(std::make_unique<MeshNode>("TerrainMesh", std::move(mesh), ShaderMaterial3D::create(SHADER)));

    // The same samples, 1 m apart and centred on the generator, as the collision world's
    // height field: it lies exactly on the drawn ground.
    auto grid = std::make_shared<HeightField>(_field->samples(), _field->samples(), float(_field->step()), _field->heights());
    auto body = std::make_unique<StaticBody>("TerrainCollision");
    body->add_shape(PhysicsShape::heights(std::move(grid)), {}, "TerrainShape");
    // Ownership passes to add(); _collision, like _mesh, is a plain pointer that does not keep its
    // node alive.
    _collision = add(std::move(body));
}

TerrainGenerator::~TerrainGenerator() = default;

} // namespace kel::game
