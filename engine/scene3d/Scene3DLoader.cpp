#include "engine/scene3d/Scene3DLoader.h"

#include "engine/core/SceneLoader.h"
#include "engine/scene3d/Node3D.h"

#include <cmath>

namespace kel {

using nlohmann::json;

bool json_vec3(const json& v, glm::vec3& out) {
    if (!v.is_array() || v.size() != 3) return false;
    glm::vec3 r;
    for (int i = 0; i < 3; ++i) {
        if (!v[size_t(i)].is_number()) return false;
        const double x = v[size_t(i)].get<double>();
        if (!std::isfinite(x)) return false;
        r[i] = float(x);
    }
    out = r;
    return true;
}

void apply_node3d_keys(Node3D& n, const json& d) {
    if (!d.is_object()) return;
    glm::vec3 v;
    if (auto it = d.find("position"); it != d.end() && json_vec3(*it, v)) n.set_position(v);
    if (auto it = d.find("rotation_degrees"); it != d.end() && json_vec3(*it, v)) n.set_rotation_degrees(v);
    if (auto it = d.find("scale"); it != d.end()) {
        if (it->is_number() && std::isfinite(it->get<double>())) n.set_scale(float(it->get<double>()));
        else if (json_vec3(*it, v)) n.set_scale(v);
    }
    if (auto it = d.find("visible"); it != d.end() && it->is_boolean()) n.set_visible(it->get<bool>());
    if (auto it = d.find("top_level"); it != d.end() && it->is_boolean()) n.set_as_top_level(it->get<bool>());
}

void register_scene3d_types() {
    static bool done = false;
    if (done) return;
    done = true;
    SceneLoader::register_type("Node3D", [](const json& d) -> std::unique_ptr<Node> {
        auto n = std::make_unique<Node3D>();
        apply_node3d_keys(*n, d);
        return n;
    });
}

} // namespace kel
