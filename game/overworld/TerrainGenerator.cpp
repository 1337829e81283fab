#include "game/overworld/TerrainGenerator.h"

namespace kel::game {

TerrainGenerator::TerrainGenerator() : Node3D(NAME), _field(std::make_unique<TerrainField>()) {}

TerrainGenerator::~TerrainGenerator() = default;

} // namespace kel::game
