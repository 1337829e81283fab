/*
 * Gives the scene loader one factory per node type that a 3D level file can name. Each factory
 * makes a node with its class defaults. Where the type is placed in space it then applies the
 * shared Node3D keys, and after that it copies over the keys of its own that are present and of
 * the right kind. A missing or mistyped value read here leaves the default standing rather than
 * stopping the load. Registration has to come before a level that uses these names is loaded, and
 * the nodes are returned unparented, owned by the caller.
 */
#include "game/overworld/loop/OverworldSceneTypes.h"

#include "engine/core/SceneLoader.h"
#include "engine/scene3d/Scene3DLoader.h"
#include "engine/ui/UiLoader.h"
#include "game/overworld/actors/CoreRunner.h"
#include "game/overworld/actors/UmbraSpawner.h"
#include "game/overworld/finale/ChoiceSystem.h"
#include "game/overworld/finale/FinaleSequence.h"
#include "game/overworld/finale/HeliovoreEncounter.h"
#include "game/overworld/interface/TouchControls.h"
#include "game/overworld/planner/AstrolabeController.h"
#include "game/overworld/radio/AudioDirector.h"
#include "game/overworld/world/EnvironmentDirector.h"
#include "game/overworld/world/MagneticFaultLine.h"
#include "game/overworld/world/MountainRaiser.h"
#include "game/overworld/world/OceanFreezeController.h"
#include "game/overworld/world/TectonicPlate.h"

namespace kel::game {

namespace {

using nlohmann::json;

// Writes `out` only when the key exists and holds a number, so the caller's field keeps its
// default otherwise. Whole numbers count too: 3 arrives as 3.0f. On a value that is not an object,
// find() gives end(), so nothing is read.
void read(const json& d, const char* key, float& out) {
    if (auto it = d.find(key); it != d.end() && it->is_number()) out = it->get<float>();
}

// The same rule for text: a number under "ice_body", say, is passed over, where a bare
// get<std::string>() would throw.
void read(const json& d, const char* key, std::string& out) {
    if (auto it = d.find(key); it != d.end() && it->is_string()) out = it->get<std::string>();
}

} // namespace

// The static flag lets the first call register and turns later ones into no-ops, so callers need
// not track whether it has run.
void register_overworld_scene_types() {
    static bool done = false;
    if (done) return;
    done = true;
    SceneLoader::register_type("AudioDirector",
                               [](const nlohmann::json&) -> std::unique_ptr<Node> { return std::make_unique<AudioDirector>(); });
    SceneLoader::register_type("EnvironmentDirector", [](const json& d) -> std::unique_ptr<Node> {
        auto director = std::make_unique<EnvironmentDirector>();
        apply_node3d_keys(*director, d);
        return director;
    });
    SceneLoader::register_type("UmbraSpawner", [](const json& d) -> std::unique_ptr<Node> {
        auto spawner = std::make_unique<UmbraSpawner>();
        apply_node3d_keys(*spawner, d);
        return spawner;
    });
    // A slab of the continent: "plate_id", "size" [x,y,z], "color", the shift ranges.
    SceneLoader::register_type("TectonicPlate", [](const json& d) -> std::unique_ptr<Node> {
        auto plate = std::make_unique<TectonicPlate>();
        apply_node3d_keys(*plate, d);
        if (!d.is_object()) return plate;
        // Only a JSON integer is accepted: 3 sets the id, while 3.0 is stored as a float and
        // leaves the default.
        if (auto it = d.find("plate_id"); it != d.end() && it->is_number_integer()) plate->plate_id = it->get<int>();
        if (auto it = d.find("size"); it != d.end()) json_vec3(*it, plate->plate_size);
        if (auto it = d.find("color"); it != d.end()) json_color(*it, plate->plate_color);
        read(d, "vertical_shift_range", plate->vertical_shift_range);
        read(d, "lateral_shift_range", plate->lateral_shift_range);
        read(d, "shake_duration", plate->shake_duration);
        return plate;
    });
    // A rail: "points" [[x,y,z], ...] in its own space, "grind_speed_multiplier", "spark_color".
    SceneLoader::register_type("MagneticFaultLine", [](const json& d) -> std::unique_ptr<Node> {
        auto rail = std::make_unique<MagneticFaultLine>();
        apply_node3d_keys(*rail, d);
        if (!d.is_object()) return rail;
        if (auto it = d.find("points"); it != d.end() && it->is_array())
            for (const json& p : *it) {
                // `v` has no value until json_vec3 succeeds, so the result is tested before use.
                // An entry that does not parse is skipped, and the others join the curve in array
                // order, which is the order the rail runs in.
                glm::vec3 v;
                if (json_vec3(p, v)) rail->curve.add_point(v);
            }
        read(d, "grind_speed_multiplier", rail->grind_speed_multiplier);
        if (auto it = d.find("spark_color"); it != d.end()) json_color(*it, rail->spark_color);
        return rail;
    });
    // The freezing sea: "ice_body", "ice_shape", "ice_mesh" (node names), or its own sea at
    // "sea_level", "sea_size".
    SceneLoader::register_type("OceanFreezeController", [](const json& d) -> std::unique_ptr<Node> {
        auto sea = std::make_unique<OceanFreezeController>();
        apply_node3d_keys(*sea, d);
        if (!d.is_object()) return sea;
        // Only the names are stored here; no node is looked up while the scene is still being
        // made.
        read(d, "ice_body", sea->ice_body_name);
        read(d, "ice_shape", sea->ice_shape_name);
        read(d, "ice_mesh", sea->ice_mesh_name);
        read(d, "sea_level", sea->sea_level);
        read(d, "sea_size", sea->sea_size);
        return sea;
    });
    // The last act and the interface parts the level holds.
    SceneLoader::register_type("HeliovoreEncounter", [](const json& d) -> std::unique_ptr<Node> {
        auto h = std::make_unique<HeliovoreEncounter>();
        // The find() runs before the is_object() test, which is harmless because it gives end() on
        // a value that is not an object.
        if (auto it = d.find("after_slice_complete"); d.is_object() && it != d.end() && it->is_boolean())
            h->after_slice_complete = it->get<bool>();
        return h;
    });
    SceneLoader::register_type("MountainRaiser", [](const json&) -> std::unique_ptr<Node> { return std::make_unique<MountainRaiser>(); });
    SceneLoader::register_type("ChoiceSystem", [](const json&) -> std::unique_ptr<Node> { return std::make_unique<ChoiceSystem>(); });
    SceneLoader::register_type("FinaleSequence", [](const json&) -> std::unique_ptr<Node> { return std::make_unique<FinaleSequence>(); });
    SceneLoader::register_type("AstrolabeController", [](const json& d) -> std::unique_ptr<Node> {
        auto map = std::make_unique<AstrolabeController>();
        // Has to be set before the node enters the tree: its ready() divides the path's line width
        // by this zoom and places the map with it.
        read(d, "view_zoom", map->view_zoom);
        return map;
    });
    SceneLoader::register_type("TouchControls", [](const json&) -> std::unique_ptr<Node> { return std::make_unique<TouchControls>(); });
    // The runner's place and facing, and any tunables the level overrides ("tunables": {...}).
    SceneLoader::register_type("CoreRunner", [](const nlohmann::json& d) -> std::unique_ptr<Node> {
        auto runner = std::make_unique<CoreRunner>();
        apply_node3d_keys(*runner, d);
        // The whole "tunables" value is handed on without a type check here; without the key the
        // runner keeps its default tuning.
        if (d.is_object())
            if (auto it = d.find("tunables"); it != d.end()) runner->tune.apply(*it);
        return runner;
    });
}

} // namespace kel::game
