// Colours as the prepared screens and scenes write them in JSON: "#rrggbb", "#rrggbbaa" or
// [r, g, b(, a)] in 0..1. Shared by the 2D and the 3D scene types.
#pragma once

#include <nlohmann/json.hpp>

#include "engine/gfx/Color.h"

namespace kel {

/// False (and `out` untouched) for anything else.
bool json_color(const nlohmann::json& v, Color& out);

} // namespace kel
