// Makes the overworld's own 3D level types known to the scene loader, so the level scene
// scenes/3d/Overworld3D can place them: "AudioDirector" (the script radio) and "CoreRunner"
// (the player, with "tunables" overriding its defaults by name).
#pragma once

namespace kel::game {

/// Idempotent; the world builder calls it before it loads the level scene.
void register_overworld_scene_types();

} // namespace kel::game
