/*
 * Stores a material's parameter values in two arrays parallel to the shader's parameter list: the
 * values and the flags telling which are set. By-name calls turn the name into an index through
 * the shader, and the revision moves only when a value or flag changes.
 */
#include "engine/gfx3d/Material3D.h"

#include "engine/gfx3d/GlobalShaderParams.h"

namespace kel {

Material3D::Material3D(Shader3DRef shader) : _shader(std::move(shader)) {
    // The methods below use _shader without a null check, so a null one is replaced before the
    // arrays are sized from it.
    if (!_shader) _shader = Shader3D::standard();
    _values.resize(_shader->params().size());
    _set.resize(_shader->params().size(), false);
}

void Material3D::set_param(std::string_view name, ParamValue value) {
    int i = _shader->find_param(name);
    if (i < 0) {
        if (_shader->has_source()) _shader->warn_unknown_param(name);
        return;
    }
    // The flag is tested too, so storing an empty value in an unset slot still counts as a change.
    if (_set[size_t(i)] && _values[size_t(i)] == value) return;
    _values[size_t(i)] = std::move(value);
    _set[size_t(i)] = true;
    ++_revision;
}

void Material3D::clear_param(std::string_view name) {
    int i = _shader->find_param(name);
    if (i < 0 || !_set[size_t(i)]) return;
    _values[size_t(i)] = ParamValue();
    _set[size_t(i)] = false;
    ++_revision;
}

// The pointer leads into _values, which is never resized after construction; a later set_param()
// or clear_param() changes what it points to.
const ParamValue* Material3D::param(std::string_view name) const {
    int i = _shader->find_param(name);
    return (i >= 0 && _set[size_t(i)]) ? &_values[size_t(i)] : nullptr;
}

ParamValue Material3D::param_or_default(std::string_view name) const {
    int i = _shader->find_param(name);
    if (i < 0) return {};
    return _set[size_t(i)] ? _values[size_t(i)] : _shader->params()[size_t(i)].default_value;
}

// i is not range-checked. The reference may lead into the global parameters, whose changes do not
// move revision().
const ParamValue& Material3D::draw_value(int i) const {
    if (_set[size_t(i)]) return _values[size_t(i)];
    const ShaderParam& p = _shader->params()[size_t(i)];
    if (const ParamValue* g = GlobalShaderParams::instance().get(p.name)) return *g;
    return p.default_value;
}

ParamValue Material3D::draw_value(std::string_view name) const {
    int i = _shader->find_param(name);
    return i < 0 ? ParamValue() : draw_value(i);
}

std::shared_ptr<ShaderMaterial3D> ShaderMaterial3D::create(std::string_view shader_name) {
    return create(Shader3D::load(shader_name));
}

std::shared_ptr<ShaderMaterial3D> ShaderMaterial3D::create(Shader3DRef shader) {
    // The constructor is private, which rules out std::make_shared.
    return std::shared_ptr<ShaderMaterial3D>(new ShaderMaterial3D(std::move(shader)));
}

} // namespace kel
