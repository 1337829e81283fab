/*
 * Keeps the player's display choices in the save and passes them on to the engine through the
 * host's functions. Nothing is cached here: each getter reads the save again, so the stored value
 * is the only state. A setter stores first, then calls the host, then emits changed, so a listener
 * that asks a getter already finds the new value. The renderer's two functions may arrive after
 * construction, and installing one hands it the stored value at once.
 */
#include "game/services/DisplayOptions.h"

#include "engine/core/JsonRead.h"
#include "game/progress/ChronoSaveManager.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace kel::game {

DisplayOptions::DisplayOptions(ChronoSaveManager& save, DisplayHost host) : _save(save), _host(std::move(host)) {}

void DisplayOptions::apply_stored() {
    // Only a stored true is passed on; otherwise the window stays in the mode it already has.
    if (_host.set_fullscreen && fullscreen()) _host.set_fullscreen(true);
    if (_host.set_render_quality) _host.set_render_quality(render_quality());
    if (_host.set_frame_rate) _host.set_frame_rate(frame_rate(), battery_saver());
}

void DisplayOptions::set_frame_rate_hook(std::function<void(const std::string&, bool)> hook) {
    _host.set_frame_rate = std::move(hook);
    if (_host.set_frame_rate) _host.set_frame_rate(frame_rate(), battery_saver());
}

void DisplayOptions::set_render_quality_hook(std::function<void(const std::string&)> hook) {
    _host.set_render_quality = std::move(hook);
    if (_host.set_render_quality) _host.set_render_quality(render_quality());
}

bool DisplayOptions::fullscreen() const { return json_read::truthy_or(_save.get_setting(FULLSCREEN, false), false); }

void DisplayOptions::set_fullscreen(bool on) {
    _save.set_setting(FULLSCREEN, on);
    if (_host.set_fullscreen) _host.set_fullscreen(on);
    changed.emit();
}

bool DisplayOptions::battery_saver() const {
    return json_read::truthy_or(_save.get_setting(BATTERY_SAVER, false), false);
}

void DisplayOptions::set_battery_saver(bool on) {
    _save.set_setting(BATTERY_SAVER, on);
    // The saver acts twice: as a cap on the frame rate, and through the goal below, which depends
    // on the mode and the saver together.
    if (_host.set_frame_rate_cap) _host.set_frame_rate_cap(on ? ChronoSaveManager::BATTERY_SAVER_FPS : 0);
    if (_host.set_frame_rate) _host.set_frame_rate(frame_rate(), on);
    changed.emit();
}

bool DisplayOptions::is_quality(std::string_view tier) {
    for (std::string_view t : QUALITY_TIERS)
        if (t == tier) return true;
    return false;
}

std::string DisplayOptions::render_quality() const {
    const nlohmann::json v = _save.get_setting(RENDER_QUALITY, "auto");
    // The type is checked first because get<std::string>() throws on a JSON value that is not a
    // string.
    if (v.is_string() && is_quality(v.get<std::string>())) return v.get<std::string>();
    return "auto";
}

void DisplayOptions::set_render_quality(std::string_view tier) {
    if (!is_quality(tier)) return;
    _save.set_setting(RENDER_QUALITY, std::string(tier));
    if (_host.set_render_quality) _host.set_render_quality(std::string(tier));
    changed.emit();
}

std::string DisplayOptions::frame_rate() const {
    const nlohmann::json v = _save.get_setting(FRAME_RATE, "auto");
    if (v.is_string())
        for (std::string_view m : FRAME_RATES)
            if (m == v.get<std::string>()) return std::string(m);
    return "auto";
}

void DisplayOptions::set_frame_rate(std::string_view mode) {
    if (std::find(std::begin(FRAME_RATES), std::end(FRAME_RATES), mode) == std::end(FRAME_RATES)) return;
    _save.set_setting(FRAME_RATE, std::string(mode));
    if (_host.set_frame_rate) _host.set_frame_rate(std::string(mode), battery_saver());
    changed.emit();
}

// "off" sits at index 3 and (3 + 1) % 4 is 0, so it leads back to "auto"; an unknown mode lands
// there too.
std::string DisplayOptions::next_frame_rate(std::string_view mode) {
    constexpr size_t n = std::size(FRAME_RATES);
    for (size_t i = 0; i < n; ++i)
        if (FRAME_RATES[i] == mode) return std::string(FRAME_RATES[(i + 1) % n]);
    return std::string(FRAME_RATES[0]);
}

int DisplayOptions::resolution_goal_fps(std::string_view mode, bool battery_saver, bool software_gl) {
    int fps = 0;
    if (mode == "60") fps = 60;
    else if (mode == "30") fps = 30;
    else if (mode != "off" && software_gl) fps = 60;   // "auto", and anything unknown reads as it
    // "60" comes down to the saver's cap, while 0 means no goal and stays 0, as for "auto" without
    // software GL.
    if (battery_saver && fps > 0) fps = std::min(fps, int(ChronoSaveManager::BATTERY_SAVER_FPS));
    return fps;
}

std::string DisplayOptions::next_quality(std::string_view tier) {
    constexpr size_t n = std::size(QUALITY_TIERS);
    for (size_t i = 0; i < n; ++i)
        if (QUALITY_TIERS[i] == tier) return std::string(QUALITY_TIERS[(i + 1) % n]);
    // A tier not in the table starts the cycle over.
    return std::string(QUALITY_TIERS[0]);
}

} // namespace kel::game
