// The 3D nodes as prepared-screen types for SceneLoader, and the JSON readers they share
// (so game code can register its own 3D types the same way).
//
// Types and keys (all optional; unknown keys are ignored):
//   Node3D              "position" [x,y,z] (metres), "rotation_degrees" [x,y,z] (applied Y,
//                       X, Z), "scale" (number or [x,y,z]), "visible", "top_level"
//   DirectionalLight3D  the Node3D keys (it shines along its -Z), "color", "energy",
//                       "shadow" (on/off), "shadow_max_distance" (metres), "shadow_opacity"
//   PointLight3D        the Node3D keys, "color", "energy", "range" (metres)
//   WorldEnvironment    the Node3D keys and every field of Environment:
//                       "sky_shader" (a sky shader's name, e.g. "shaders/kelvarine_sky"),
//                       "background_color", "ambient_color", "ambient_energy", "ground_ambient",
//                       "fog" {"enabled", "color", "density", "height", "height_falloff",
//                       "max_distance", "sun_scatter"}, "glow" {"enabled", "intensity",
//                       "strength", "bloom", "threshold"}, "exposure", "contrast", "saturation"
// Colours as in ColorJson.h. Numbers must be finite; a malformed value keeps the default.
#pragma once

#include <nlohmann/json.hpp>

#include <glm/vec3.hpp>

namespace kel {

class Node3D;
struct Environment;

/// Registers every type above with SceneLoader (idempotent).
void register_scene3d_types();

/// [x, y, z] of finite numbers.
bool json_vec3(const nlohmann::json& v, glm::vec3& out);
/// The Node3D keys above, for 3D types made elsewhere.
void apply_node3d_keys(Node3D& node, const nlohmann::json& desc);
/// The WorldEnvironment keys above onto an Environment.
void apply_environment_keys(Environment& env, const nlohmann::json& desc);

} // namespace kel
