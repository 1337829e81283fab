#include "engine/platform/KeyNames.h"

#include <SDL.h>

namespace kel {

bool is_known_key_name(const std::string& name) {
    if (name.empty()) return false;
    const SDL_Keycode code = SDL_GetKeyFromName(name.c_str());
    // A name SDL reads but writes differently ("space" for "Space") would never match an event.
    return code != SDLK_UNKNOWN && name == SDL_GetKeyName(code);
}

} // namespace kel
