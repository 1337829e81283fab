// The project's global shader parameters: named values that every 3D shader reads by declaring
// a uniform of that name (the overworld's solar_distance, thermal_momentum, ...). One table for
// the whole program, declared at start-up; a material that sets the same name itself wins.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gfx/Shader.h"

namespace kel {

class GlobalShaderParams {
public:
    /// The program's table.
    static GlobalShaderParams& instance();

    /// Declares `name` with its first value (its kind: a float, a vector, a matrix, a texture).
    /// Declaring it again replaces the value.
    void declare(const std::string& name, ParamValue initial);
    bool is_declared(std::string_view name) const { return index_of(name) >= 0; }
    /// Sets a declared name. False, and nothing changes, for an undeclared name or a value of
    /// another kind (a vector for a float).
    bool set(std::string_view name, ParamValue value);
    /// The current value, or nullptr when undeclared.
    const ParamValue* get(std::string_view name) const;
    /// Slot of a name (-1 when undeclared); slots never move once declared.
    int index_of(std::string_view name) const;
    const ParamValue& value_at(int slot) const { return _values[size_t(slot)]; }
    const std::vector<std::string>& names() const { return _names; }
    /// Grows on every change (renderers re-upload only then).
    uint64_t revision() const { return _revision; }
    /// Forgets every declaration (tests).
    void clear();

private:
    std::vector<std::string> _names;
    std::vector<ParamValue> _values;
    uint64_t _revision = 1;
};

} // namespace kel
