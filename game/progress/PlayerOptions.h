// PlayerOptions: the settings that fit the game to a player (hold or toggle, master volume,
// interface scale, camera shake, screen flashes, colour vision): their save keys, defaults,
// and the one place that reads them back from the save, repaired.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace kel::game {

class ChronoSaveManager;

class PlayerOptions {
public:
    PlayerOptions() = delete;

    // Hold or toggle: false (the default) holds, true toggles with each press.
    static constexpr const char* SPRINT_TOGGLE = "sprint_toggle";
    static constexpr const char* CHARGE_TOGGLE = "charge_toggle";
    static constexpr const char* AIM_TOGGLE = "aim_toggle";  ///< the campaign's pull
    static constexpr const char* MASTER_VOLUME = "master_volume";
    static constexpr double DEF_MASTER = 1.0;
    static constexpr const char* INTERFACE_SCALE = "interface_scale";
    static constexpr double SCALE_MIN = 0.9, SCALE_MAX = 1.5, SCALE_STEP = 0.1, DEF_SCALE = 1.0;
    static constexpr const char* CAMERA_SHAKE = "camera_shake";  ///< on by default
    static constexpr const char* SCREEN_FLASH = "screen_flash";  ///< on by default
    static constexpr const char* COLOUR_VISION = "colour_vision";
    /// The colour-vision palettes: "off", "red_green", "blue_yellow".
    static bool is_colour_vision(std::string_view v) { return v == "off" || v == "red_green" || v == "blue_yellow"; }

    /// The save's value of a switch, or its default when missing or of the wrong type.
    static bool flag(const ChronoSaveManager& save, const char* key);
    static double master_volume(const ChronoSaveManager& save);
    static double interface_scale(const ChronoSaveManager& save);
    static std::string colour_vision(const ChronoSaveManager& save);
    /// False only when the player turned shake off, or asked for reduced motion.
    static bool camera_shake(const ChronoSaveManager& save);
    static bool screen_flash(const ChronoSaveManager& save);

    /// Copies the options from a save file's document into a cleaned save, repaired field by
    /// field (numbers clamped, unknown palettes off); a missing option stays missing.
    static void clean(const nlohmann::json& doc, nlohmann::json& out);
    static bool default_flag(const char* key);
};

} // namespace kel::game
