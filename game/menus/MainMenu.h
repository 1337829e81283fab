// MainMenu: the title screen (scenes/ui/MainMenu), where the game starts and where the
// campaign, the films and the overworld return; it leads to every other screen.
#pragma once

// Reads in the order the player meets it: entering (the layout from scenes/ui/MainMenu.json,
// the dressing, the row, the badge, the first-run film), the frame (title drift, start
// pulse), the buttons and their overlays (high scores, credits, the reset confirmation, quit),
// then back and cancel. Everything is laid out in window pixels at the interface scale of
// MenuStyle, and built again when the window changes size.

#include <memory>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/platform/Os.h"
#include "engine/ui/Control.h"

namespace kel {
class Button;
class ColorRect;
class Label;
class Sprite2D;
class Tween;
} // namespace kel

namespace kel::game {

class ChronoSaveManager;
class SettingsPanel;

class MainMenu : public Control {
public:
    static constexpr const char* PATH = "scenes/ui/MainMenu";
    static constexpr const char* LAYOUT = "scenes/ui/MainMenu";
    static constexpr const char* LEVELS_PATH = "scenes/ui/LevelSelect";
    static constexpr const char* INTRO_PATH = "scenes/ui/Intro";
    static constexpr const char* CAMPAIGN_PATH = "scenes/sector/SectorGame";
    /// The 3D overworld slice's screen (MainGameController).
    static constexpr const char* OVERWORLD_PATH = "scenes/3d/OverworldSlice";
    static constexpr const char* STUDIO_PICTURE = "art/quillmarsh-hero.png";

    /// Whether the intro film has played in this program run (never saved).
    static inline bool film_played = false;
    /// Desktop builds have a "QUIT" button; a phone quits by the back request instead
    /// (tests turn it off to see the phone's layout).
    static inline bool quit_button = !Os::is_mobile();

    MainMenu();
    ~MainMenu() override;

    // ---- texts (shared with tests) ----
    /// "PLAY" with no stars, else "CONTINUE  S-L" of the next level.
    static std::string start_text(const ChronoSaveManager& save);
    /// The first level with 0 stars, or the last level when every level has a star.
    static int next_level(const ChronoSaveManager& save);
    /// "v0.1.0 — 50 levels".
    static std::string version_text();
    /// The credits overlay's text, line by line.
    static std::string credits_text();
    /// The same, its closing line worded for a device: "Tap to close", "Click to close",
    /// "Press [ESC] or [ENTER] to close", "Press [B] or [A] to close".
    static std::string credits_text(InputDevice device, PadKind kind);
    /// The first entry of a run with a display plays the film; headless runs never do.
    static bool film_due(bool played, bool headless) { return !played && !headless; }

    // ---- what the buttons do ----
    void start_campaign();
    /// "SURFACE EXPEDITION": fades out into the overworld slice.
    void start_overworld();
    /// "SETTINGS": the settings panel over the menu.
    void open_settings();
    bool settings_open() const;
    void open_levels();
    void open_high_scores();
    void open_how_to_play();
    void open_credits();
    void close_credits();
    void open_reset();
    void confirm_reset();
    void close_reset();
    void quit();
    bool credits_open() const { return _credits != nullptr; }
    bool reset_open() const { return _reset != nullptr; }
    double clock() const { return _clock; }
    /// What "NoticeLabel" says ("" when there is nothing to tell).
    const std::string& notice() const { return _notice; }

protected:
    void ready() override;
    void process(double dt) override;
    void unhandled_input(InputEvent& event) override;
    void notification(Notification what) override;

private:
    void _build(bool animate);
    void _dress();
    void _build_row();
    void _build_mode_row();
    void _build_badge();
    void _build_reset();
    void _build_quit();
    void _build_studio_credit();
    void _build_notice();
    void _fade_in();
    std::unique_ptr<Button> _copy_credits_button(const std::string& name, const std::string& text, float font_size);
    void _handle_back();
    void _leave_to(const std::string& path);
    void _fade_out_to(const std::string& path);

    ChronoSaveManager* _save = nullptr;
    std::string _notice;  // "NoticeLabel": why the slice did not start, or that saving is off
    float _k = 1.0f;
    double _clock = 0.0;
    bool _leaving = false;
    Control* _content = nullptr;      // everything but the high-score overlay; rebuilt on resize
    Label* _title = nullptr;
    Label* _subtitle = nullptr;
    Button* _start = nullptr;
    Button* _credits_button = nullptr;
    std::vector<Button*> _row;
    Button* _quit = nullptr;          // "QuitButton" (desktop builds)
    Control* _credits = nullptr;      // "CreditsOverlay" while open
    Control* _reset = nullptr;        // the reset confirmation while open
    SettingsPanel* _settings = nullptr;  // in "SettingsLayer", built once, outside the rebuilt content
    std::shared_ptr<Tween> _leave_fade;
};

} // namespace kel::game
