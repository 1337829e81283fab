// Makes the overworld's own 3D level types known to the scene loader, so the level scene
// scenes/3d/Overworld3D can place them: "AudioDirector" (the script radio), "CoreRunner"
// (the player, with "tunables" overriding its defaults by name), "EnvironmentDirector"
// (the light that follows the dying sun, beside "SunLight" and the world environment),
// "UmbraSpawner", "OceanFreezeController", "TectonicPlate" and "MagneticFaultLine" (the
// world's reactions), "HeliovoreEncounter", "ChoiceSystem" and "FinaleSequence" (the last
// act), "AstrolabeController" (the star map) and "TouchControls"; their keys are read where
// each is registered.
#pragma once

namespace kel::game {

/// Idempotent; the world builder calls it before it loads the level scene.
void register_overworld_scene_types();

} // namespace kel::game
