// Makes the overworld's interface types known to the scene loader:
// "SubtitleDisplay", "KelvarineHUD" and the "Timer" countdown node. (The level
// scene's own types, the radio script director among them, are registered by
// register_overworld_scene_types.)
#pragma once

namespace kel::game {

/// Idempotent; the game's start-up calls it once the controls are registered.
void register_overworld_ui_types();

} // namespace kel::game
