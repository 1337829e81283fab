// The display settings every screen shares: fullscreen (applied at start, switched by the
// settings panel and by F11 or Alt+Enter anywhere), the battery saver's frame-rate cap and
// the 3D render quality. Each is stored in the save at once and applied at once.
#pragma once

#include "engine/core/Signal.h"

#include <functional>
#include <string>
#include <string_view>

namespace kel::game {

class ChronoSaveManager;

/// The engine facilities DisplayOptions reaches; the app fills them in, tests use fakes.
/// An empty function is skipped.
struct DisplayHost {
    std::function<void(bool on)> set_fullscreen;        ///< window mode
    std::function<void(int fps)> set_frame_rate_cap;    ///< 0 removes the cap
    /// Render quality tier of the 3D renderer: "auto" picks by the GL renderer found.
    std::function<void(const std::string& tier)> set_render_quality;
};

/// A global service created right after the save store; no per-frame work.
class DisplayOptions {
public:
    static constexpr const char* FULLSCREEN = "fullscreen";
    static constexpr const char* BATTERY_SAVER = "battery_saver";
    static constexpr const char* RENDER_QUALITY = "render_quality";
    /// The stored render quality values, in the order the panel cycles through them.
    static constexpr std::string_view QUALITY_TIERS[] = {"auto", "high", "low"};

    DisplayOptions(ChronoSaveManager& save, DisplayHost host);

    /// Program start: applies the stored window mode and render quality (the save store
    /// sets the frame-rate cap itself when it loads).
    void apply_stored();
    /// Installs the renderer's tier switch once the renderer exists, and applies the stored
    /// tier through it at once.
    void set_render_quality_hook(std::function<void(const std::string& tier)> hook);

    bool fullscreen() const;
    /// Stores "fullscreen", saves, sets the window mode.
    void set_fullscreen(bool on);
    void toggle_fullscreen() { set_fullscreen(!fullscreen()); }

    bool battery_saver() const;
    /// Stores "battery_saver", saves, caps the frame rate at 30 or removes the cap.
    void set_battery_saver(bool on);

    /// "auto", "high" or "low"; anything else stored reads as "auto".
    std::string render_quality() const;
    /// Stores and applies a tier; an unknown name is ignored.
    void set_render_quality(std::string_view tier);
    /// The tier after `tier` in QUALITY_TIERS, wrapping.
    static std::string next_quality(std::string_view tier);
    static bool is_quality(std::string_view tier);

    /// After any of the three changed (also through F11), so an open panel can follow.
    Signal<> changed;

private:
    ChronoSaveManager& _save;
    DisplayHost _host;
};

} // namespace kel::game
