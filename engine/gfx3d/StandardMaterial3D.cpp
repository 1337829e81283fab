/*
 * Turns setter calls into named shader parameters through set_param, keeping a copy of the plain
 * values for the getters.
 */
#include "engine/gfx3d/StandardMaterial3D.h"

#include <algorithm>

namespace kel {

std::shared_ptr<StandardMaterial3D> StandardMaterial3D::create(Color albedo) {
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<StandardMaterial3D> m(new StandardMaterial3D());
    m->set_albedo(albedo);
    return m;
}

void StandardMaterial3D::set_albedo(Color c) {
    _albedo = c;
    set_param("albedo", c);
}

void StandardMaterial3D::set_albedo_texture(TextureRef t) {
    // A null texture removes the parameter instead of storing an empty reference.
    if (t) set_param("albedo_texture", std::move(t));
    else clear_param("albedo_texture");
}

void StandardMaterial3D::set_roughness(float r) {
    // Clamped before storing, so getter and shader agree: 1.7 becomes 1 in both.
    _roughness = std::clamp(r, 0.0f, 1.0f);
    set_param("roughness", _roughness);
}

void StandardMaterial3D::set_metallic(float m) {
    _metallic = std::clamp(m, 0.0f, 1.0f);
    set_param("metallic", _metallic);
}

void StandardMaterial3D::set_emission(Color c) {
    _emission = c;
    set_param("emission", glm::vec3(c.r, c.g, c.b));
}

void StandardMaterial3D::set_emission_strength(float s) {
    _emission_strength = std::max(s, 0.0f);
    set_param("emission_strength", _emission_strength);
}

void StandardMaterial3D::set_vertex_color(bool on) {
    _vertex_color = on;
    set_param("vertex_color", on ? 1.0f : 0.0f);
}

} // namespace kel
