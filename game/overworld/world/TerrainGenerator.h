// TerrainGenerator ("TerrainGenerator"): the overworld's generated ground as a node. On
// creation it samples the height field once and builds its coloured mesh "TerrainMesh"
// (drawn with shaders/terrain_v2, cut into chunks the renderer culls and simplifies by
// distance) and its collision "TerrainCollision", a static height-field body on the same
// samples and triangles; afterwards it answers height and biome queries in constant time.
#pragma once

#include "engine/scene3d/Node3D.h"
#include "game/overworld/world/TerrainField.h"

#include <memory>

namespace kel {
class MeshNode;
class StaticBody;
}

namespace kel::game {

class TerrainGenerator : public Node3D {
public:
    static constexpr const char* NAME = "TerrainGenerator";
    static constexpr const char* SHADER = "shaders/terrain_v2";

    /// Samples the field and builds the mesh and the collision at once (a few milliseconds).
    TerrainGenerator();
    ~TerrainGenerator() override;

    /// Bilinear height from the grid, metres, in the generator's frame.
    double get_height_at(double world_x, double world_z) const { return _field->get_height_at(world_x, world_z); }
    Biome get_biome_at(double world_x, double world_z) const { return _field->get_biome_at(world_x, world_z); }
    static double smoothstep_ee(double a, double b, double x) { return TerrainField::smoothstep_ee(a, b, x); }

    const TerrainField& field() const { return *_field; }
    MeshNode* mesh() const { return _mesh; }
    StaticBody* collision() const { return _collision; }

private:
    std::unique_ptr<TerrainField> _field;
    MeshNode* _mesh = nullptr;
    StaticBody* _collision = nullptr;
};

} // namespace kel::game
