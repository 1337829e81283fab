// Makes the overworld's prepared-screen types known to the scene loader:
// "SubtitleDisplay", "KelvarineHUD", the radio script director "AudioDirector"
// (which the level scene places) and the "Timer" countdown node.
#pragma once

namespace kel::game {

/// Idempotent; the game's start-up calls it once the controls are registered.
void register_overworld_ui_types();

} // namespace kel::game
