#include "game/overworld/OverworldSceneTypes.h"

#include "engine/core/SceneLoader.h"
#include "game/overworld/AudioDirector.h"

namespace kel::game {

void register_overworld_scene_types() {
    static bool done = false;
    if (done) return;
    done = true;
    SceneLoader::register_type("AudioDirector",
                               [](const nlohmann::json&) -> std::unique_ptr<Node> { return std::make_unique<AudioDirector>(); });
}

} // namespace kel::game
