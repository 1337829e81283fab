/*
 * Turns a JSON value into a Color, from hex digits (the # is optional) or a list of three or four
 * numbers, and writes the result only once the whole value has been checked.
 */
#include "engine/gfx/ColorJson.h"

#include <cctype>
#include <cstdint>
#include <string>

namespace kel {

using nlohmann::json;

bool json_color(const json& v, Color& out) {
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if (!s.empty() && s[0] == '#') s.erase(0, 1);
        if (s.size() != 6 && s.size() != 8) return false;
        for (char ch : s)
            if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
        uint32_t x = uint32_t(std::stoul(s, nullptr, 16));
        // Six digits are moved up a byte and given full alpha: ff8000 becomes 0xff8000ff.
        out = s.size() == 6 ? Color::hex((x << 8) | 0xffu) : Color::hex(x);
        return true;
    }
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        float f[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) return false;
            f[i] = v[i].get<float>();
        }
        out = {f[0], f[1], f[2], f[3]};
        return true;
    }
    return false;
}

} // namespace kel
