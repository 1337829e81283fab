/*
 * Turns JSON descriptions into 3D nodes. register_scene3d_types() gives SceneLoader one factory
 * per type; a factory builds the node with its defaults, applies the shared Node3D keys, then the
 * type's own. The small readers write to their target only after a value has passed its checks, so
 * a missing or malformed key leaves the field as it was.
 */
#include "engine/scene3d/Scene3DLoader.h"

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/gfx/ColorJson.h"
#include "engine/gfx3d/Material3D.h"
#include "engine/scene3d/DirectionalLight3D.h"
#include "engine/scene3d/Node3D.h"
#include "engine/scene3d/PointLight3D.h"
#include "engine/scene3d/WorldEnvironment.h"

#include <cmath>

namespace kel {

using nlohmann::json;

namespace {

bool real(const json& d, const char* k, float& out) {
    auto it = d.find(k);
    if (it == d.end() || !it->is_number()) return false;
    const double v = it->get<double>();
    if (!std::isfinite(v)) return false;
    out = float(v);
    return true;
}

bool flag(const json& d, const char* k, bool& out) {
    auto it = d.find(k);
    if (it == d.end() || !it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

bool color(const json& d, const char* k, Color& out) {
    auto it = d.find(k);
    return it != d.end() && json_color(*it, out);
}

// keys may be null for a type with nothing beyond the Node3D keys. The factory copies the function
// pointer, so it stays valid after reg() returns.
template <class T>
void reg(const char* type, void (*keys)(T&, const json&)) {
    SceneLoader::register_type(type, [keys](const json& d) -> std::unique_ptr<Node> {
        auto n = std::make_unique<T>();
        apply_node3d_keys(*n, d);
        if (keys && d.is_object()) keys(*n, d);
        return n;
    });
}

} // namespace

bool json_vec3(const json& v, glm::vec3& out) {
    if (!v.is_array() || v.size() != 3) return false;
    // Filled apart from out, so a bad last element cannot leave the caller with half a vector: [1,
    // 2, "x"] returns false and changes nothing.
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
    // Shared by the keys below; each setter that takes it runs only after json_vec3 has filled it.
    glm::vec3 v;
    if (auto it = d.find("position"); it != d.end() && json_vec3(*it, v)) n.set_position(v);
    if (auto it = d.find("rotation_degrees"); it != d.end() && json_vec3(*it, v)) n.set_rotation_degrees(v);
    if (auto it = d.find("scale"); it != d.end()) {
        // 2 goes to the single-number set_scale, [1, 2, 1] to the vector one. A non-finite number
        // falls through to json_vec3, which refuses it because it is not an array.
        if (it->is_number() && std::isfinite(it->get<double>())) n.set_scale(float(it->get<double>()));
        else if (json_vec3(*it, v)) n.set_scale(v);
    }
    if (auto it = d.find("visible"); it != d.end() && it->is_boolean()) n.set_visible(it->get<bool>());
    if (auto it = d.find("top_level"); it != d.end() && it->is_boolean()) n.set_as_top_level(it->get<bool>());
}

void apply_environment_keys(Environment& e, const json& d) {
    if (!d.is_object()) return;
    if (auto it = d.find("sky_shader"); it != d.end() && it->is_string()) {
        const std::string name = it->get<std::string>();
        // The sky is replaced only once the shader has loaded; a name that fails is logged and the
        // earlier sky stays.
        if (Shader3DRef sky = Shader3D::load(name, Shader3DKind::SKY)) e.sky = ShaderMaterial3D::create(std::move(sky));
        else log_error(format("SceneLoader: no sky shader %s", name.c_str()));
    }
    color(d, "background_color", e.background_color);
    color(d, "ambient_color", e.ambient_color);
    real(d, "ambient_energy", e.ambient_energy);
    real(d, "ground_ambient", e.ground_ambient);
    // Keys inside a group are independent too: "fog" {"density": 0.02} changes the density and
    // leaves fog_enabled alone.
    if (auto f = d.find("fog"); f != d.end() && f->is_object()) {
        flag(*f, "enabled", e.fog_enabled);
        color(*f, "color", e.fog_color);
        real(*f, "density", e.fog_density);
        real(*f, "height", e.fog_height);
        real(*f, "height_falloff", e.fog_height_falloff);
        real(*f, "max_distance", e.fog_max_distance);
        real(*f, "sun_scatter", e.fog_sun_scatter);
    }
    if (auto g = d.find("glow"); g != d.end() && g->is_object()) {
        flag(*g, "enabled", e.glow_enabled);
        real(*g, "intensity", e.glow_intensity);
        real(*g, "strength", e.glow_strength);
        real(*g, "bloom", e.glow_bloom);
        real(*g, "threshold", e.glow_threshold);
    }
    real(d, "exposure", e.exposure);
    real(d, "contrast", e.contrast);
    real(d, "saturation", e.saturation);
}

void register_scene3d_types() {
    static bool done = false;
    if (done) return;
    done = true;
    reg<Node3D>("Node3D", nullptr);
    // These lambdas capture nothing, so they convert to the plain function pointer reg() takes.
    reg<DirectionalLight3D>("DirectionalLight3D", +[](DirectionalLight3D& l, const json& d) {
        color(d, "color", l.color);
        real(d, "energy", l.energy);
        flag(d, "shadow", l.shadow_enabled);
        real(d, "shadow_max_distance", l.shadow_max_distance);
        real(d, "shadow_opacity", l.shadow_opacity);
    });
    reg<PointLight3D>("PointLight3D", +[](PointLight3D& l, const json& d) {
        color(d, "color", l.color);
        real(d, "energy", l.energy);
        real(d, "range", l.range);
    });
    reg<WorldEnvironment>("WorldEnvironment",
                          +[](WorldEnvironment& w, const json& d) { apply_environment_keys(w.environment, d); });
}

} // namespace kel
