// The 3D nodes as prepared-screen types for SceneLoader, and the JSON readers they share
// (so game code can register its own 3D types the same way).
//
// Types: Node3D. Keys (all optional; unknown keys are ignored):
//   Node3D   "position" [x,y,z] (metres), "rotation_degrees" [x,y,z] (applied Y, X, Z),
//            "scale" (number or [x,y,z]), "visible", "top_level"
// Numbers in vectors must be finite; a malformed vector is ignored with the node's default.
#pragma once

#include <nlohmann/json.hpp>

#include <glm/vec3.hpp>

namespace kel {

class Node3D;

/// Registers every type above with SceneLoader (idempotent).
void register_scene3d_types();

/// [x, y, z] of finite numbers.
bool json_vec3(const nlohmann::json& v, glm::vec3& out);
/// The Node3D keys above, for 3D types made elsewhere.
void apply_node3d_keys(Node3D& node, const nlohmann::json& desc);

} // namespace kel
