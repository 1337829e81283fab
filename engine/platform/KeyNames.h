// The keyboard's key names as the platform writes them in key events ("Space", "Left Shift",
// "W"), for checking a name read from a file before binding it.
#pragma once

#include <string>

namespace kel {

/// True when `name` is a key SDL knows, written as its key events write it.
bool is_known_key_name(const std::string& name);

} // namespace kel
