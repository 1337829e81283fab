/*
 * Registers factories that let the scene loader create overworld nodes from their type names. Each
 * factory receives the node's JSON description and returns a new node that the caller owns.
 * Registration has to come before a scene naming these types is loaded.
 */
#include "game/overworld/OverworldSceneTypes.h"

#include "engine/core/SceneLoader.h"
#include "engine/scene3d/Scene3DLoader.h"
#include "game/overworld/AudioDirector.h"
#include "game/overworld/CoreRunner.h"
#include "game/overworld/EnvironmentDirector.h"
#include "game/overworld/UmbraSpawner.h"

namespace kel::game {

void register_overworld_scene_types() {
    static bool done = false;
    // Later calls leave here, so each factory is registered once per run.
    if (done) return;
    done = true;
    SceneLoader::register_type("AudioDirector",
                               [](const nlohmann::json&) -> std::unique_ptr<Node> { return std::make_unique<AudioDirector>(); });
    SceneLoader::register_type("EnvironmentDirector", [](const nlohmann::json& d) -> std::unique_ptr<Node> {
        auto director = std::make_unique<EnvironmentDirector>();
        apply_node3d_keys(*director, d);
        return director;
    });
    SceneLoader::register_type("UmbraSpawner", [](const nlohmann::json& d) -> std::unique_ptr<Node> {
        auto spawner = std::make_unique<UmbraSpawner>();
        apply_node3d_keys(*spawner, d);
        return spawner;
    });
    // The runner's place and facing, and any tunables the level overrides ("tunables": {...}).
    SceneLoader::register_type("CoreRunner", [](const nlohmann::json& d) -> std::unique_ptr<Node> {
        // The placement keys go on first, then the tunables if the description has them. Without
        // that key the runner keeps the values it was constructed with.
        auto runner = std::make_unique<CoreRunner>();
        apply_node3d_keys(*runner, d);
        if (d.is_object())
            if (auto it = d.find("tunables"); it != d.end()) runner->tune.apply(*it);
        return runner;
    });
}

} // namespace kel::game
