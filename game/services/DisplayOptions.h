// The display settings every screen shares: fullscreen (applied at start, switched by the
// settings panel and by F11 or Alt+Enter anywhere), the battery saver's frame-rate cap, the
// 3D render quality and the frame rate dynamic resolution holds. Each is stored in the save
// at once and applied at once.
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
    /// Dynamic resolution's goal: the stored "frame_rate" mode and whether the battery saver is on.
    std::function<void(const std::string& mode, bool battery_saver)> set_frame_rate;
};

/// A global service created right after the save store; no per-frame work.
class DisplayOptions {
public:
    static constexpr const char* FULLSCREEN = "fullscreen";
    static constexpr const char* BATTERY_SAVER = "battery_saver";
    static constexpr const char* RENDER_QUALITY = "render_quality";
    /// The stored render quality values, in the order the panel cycles through them.
    static constexpr std::string_view QUALITY_TIERS[] = {"auto", "high", "low"};
    static constexpr const char* FRAME_RATE = "frame_rate";
    /// The stored frame-rate modes, in the order the panel cycles through them.
    static constexpr std::string_view FRAME_RATES[] = {"auto", "60", "30", "off"};

    DisplayOptions(ChronoSaveManager& save, DisplayHost host);

    /// Program start: applies the stored window mode and render quality (the save store
    /// sets the frame-rate cap itself when it loads).
    void apply_stored();
    /// Installs the renderer's tier switch once the renderer exists, and applies the stored
    /// tier through it at once.
    void set_render_quality_hook(std::function<void(const std::string& tier)> hook);
    /// The same for dynamic resolution's goal.
    void set_frame_rate_hook(std::function<void(const std::string& mode, bool battery_saver)> hook);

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

    /// "auto", "60", "30" or "off"; anything else stored reads as "auto".
    std::string frame_rate() const;
    /// Stores and applies a mode; an unknown name is ignored.
    void set_frame_rate(std::string_view mode);
    /// The mode after `mode` in FRAME_RATES, wrapping.
    static std::string next_frame_rate(std::string_view mode);
    /// Frames per second dynamic resolution holds (0: off, the tier's own scale). "auto" holds
    /// 60, or 30 with the battery saver, and only on software GL: a GPU keeps its full scale.
    /// "60" and "30" hold that on any GL, never above the battery saver's cap.
    static int resolution_goal_fps(std::string_view mode, bool battery_saver, bool software_gl);

    /// After any of them changed (also through F11), so an open panel can follow.
    Signal<> changed;

private:
    ChronoSaveManager& _save;
    DisplayHost _host;
};

} // namespace kel::game
