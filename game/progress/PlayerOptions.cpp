/*
 * Reads player options out of the save and repairs them on the way. The getters ask the save for a
 * setting with its default, then check the type and range of what comes back, so a bad stored
 * value never reaches the caller. Cleaning applies the same limits to a whole document, sharing
 * the helper for numbers and the table of switches.
 */
#include "game/progress/PlayerOptions.h"

#include "engine/core/JsonRead.h"
#include "game/progress/ChronoSaveManager.h"

#include <algorithm>
#include <cmath>

namespace kel::game {

namespace {

// A switch has to be listed here for clean to carry it over.
const char* const FLAGS[] = {PlayerOptions::SPRINT_TOGGLE, PlayerOptions::CHARGE_TOGGLE, PlayerOptions::AIM_TOGGLE,
                             PlayerOptions::CAMERA_SHAKE, PlayerOptions::SCREEN_FLASH};

// A non-finite number gives the fallback, not the nearest bound. A finite one is pulled into
// range: a volume of 5 becomes 1.
double clamped(const nlohmann::json& v, double fallback, double lo, double hi) {
    const double x = json_read::number_or(v, fallback);
    return std::isfinite(x) ? std::clamp(x, lo, hi) : fallback;
}

} // namespace

// Compares the text, not the pointers, so a key from elsewhere works too. Unknown keys default to
// false.
bool PlayerOptions::default_flag(const char* key) {
    return std::string_view(key) == CAMERA_SHAKE || std::string_view(key) == SCREEN_FLASH;
}

bool PlayerOptions::flag(const ChronoSaveManager& save, const char* key) {
    const nlohmann::json v = save.get_setting(key, default_flag(key));
    return v.is_boolean() ? v.get<bool>() : default_flag(key);
}

double PlayerOptions::master_volume(const ChronoSaveManager& save) {
    return clamped(save.get_setting(MASTER_VOLUME, DEF_MASTER), DEF_MASTER, 0.0, 1.0);
}

double PlayerOptions::interface_scale(const ChronoSaveManager& save) {
    return clamped(save.get_setting(INTERFACE_SCALE, DEF_SCALE), DEF_SCALE, SCALE_MIN, SCALE_MAX);
}

std::string PlayerOptions::colour_vision(const ChronoSaveManager& save) {
    const nlohmann::json v = save.get_setting(COLOUR_VISION, "off");
    return v.is_string() && is_colour_vision(v.get<std::string>()) ? v.get<std::string>() : "off";
}

// Reduced motion wins over the shake switch, but only when it is stored as a real boolean true.
bool PlayerOptions::camera_shake(const ChronoSaveManager& save) {
    const nlohmann::json reduced = save.get_setting("reduced_motion", false);
    return flag(save, CAMERA_SHAKE) && !(reduced.is_boolean() && reduced.get<bool>());
}

bool PlayerOptions::screen_flash(const ChronoSaveManager& save) { return flag(save, SCREEN_FLASH); }

// Writes only the keys found in doc and leaves the rest of out alone. A doc that is not an object
// changes nothing.
void PlayerOptions::clean(const nlohmann::json& doc, nlohmann::json& out) {
    if (!doc.is_object()) return;
    for (const char* key : FLAGS)
        if (auto it = doc.find(key); it != doc.end()) out[key] = json_read::truthy_or(*it, default_flag(key));
    if (auto it = doc.find(MASTER_VOLUME); it != doc.end()) out[MASTER_VOLUME] = clamped(*it, DEF_MASTER, 0.0, 1.0);
    if (auto it = doc.find(INTERFACE_SCALE); it != doc.end())
        out[INTERFACE_SCALE] = clamped(*it, DEF_SCALE, SCALE_MIN, SCALE_MAX);
    if (auto it = doc.find(COLOUR_VISION); it != doc.end())
        out[COLOUR_VISION] = it->is_string() && is_colour_vision(it->get<std::string>()) ? it->get<std::string>() : "off";
}

} // namespace kel::game
