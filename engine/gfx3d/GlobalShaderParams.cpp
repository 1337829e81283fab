/*
 * Stores names and values in two parallel lists, so the index that a linear name scan finds serves
 * both, and moves one revision counter whenever declare(), set() or clear() alters them.
 */
#include "engine/gfx3d/GlobalShaderParams.h"

namespace kel {

GlobalShaderParams& GlobalShaderParams::instance() {
    static GlobalShaderParams table;
    return table;
}

void GlobalShaderParams::declare(const std::string& name, ParamValue initial) {
    int i = index_of(name);
    if (i < 0) {
        // Growing the lists may move the values, so a pointer from get() must not be kept across a
        // new declaration.
        _names.push_back(name);
        _values.push_back(std::move(initial));
    } else {
        _values[size_t(i)] = std::move(initial);
    }
    ++_revision;
}

bool GlobalShaderParams::set(std::string_view name, ParamValue value) {
    int i = index_of(name);
    if (i < 0) return false;
    ParamValue& cur = _values[size_t(i)];
    if (cur.count != value.count || cur.is_texture() != value.is_texture()) return false;
    // Setting an equal value succeeds but leaves the revision alone.
    if (cur == value) return true;
    cur = std::move(value);
    ++_revision;
    return true;
}

const ParamValue* GlobalShaderParams::get(std::string_view name) const {
    int i = index_of(name);
    return i < 0 ? nullptr : &_values[size_t(i)];
}

int GlobalShaderParams::index_of(std::string_view name) const {
    for (size_t i = 0; i < _names.size(); ++i)
        if (_names[i] == name) return int(i);
    return -1;
}

void GlobalShaderParams::clear() {
    _names.clear();
    _values.clear();
    ++_revision;
}

} // namespace kel
