#include "game/overworld/TerrainGenerator.h"

#include "engine/physics/HeightField.h"
#include "engine/physics/PhysicsShape.h"
#include "engine/physics/StaticBody.h"

namespace kel::game {

TerrainGenerator::TerrainGenerator() : Node3D(NAME), _field(std::make_unique<TerrainField>()) {
    // The grid's samples, 1 m apart and centred on the generator, as the collision world's
    // height field: it lies exactly on the drawn ground.
    auto grid = std::make_shared<HeightField>(_field->samples(), _field->samples(), float(_field->step()), _field->heights());
    auto body = std::make_unique<StaticBody>("TerrainCollision");
    body->add_shape(PhysicsShape::heights(std::move(grid)), {}, "TerrainShape");
    _collision = add(std::move(body));
}

TerrainGenerator::~TerrainGenerator() = default;

} // namespace kel::game
