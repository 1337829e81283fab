// LevelSelect: the campaign one stage at a time (scenes/ui/LevelSelect): stage tabs, the
// stage's ten level tiles with stars and badges, the totals and the next prize.
#pragma once

// Reads in the order the player meets it: entering (the next level, music, building),
// showing a stage (tabs, tiles, story button, the page sound), the tiles' faces drawn
// every frame, then the ways out (a level, the story, the hangar, back). The screen reads
// the save store and the catalogue and writes nothing. Laid out in window pixels at the
// interface scale of MenuStyle, and built again when the window changes size.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gfx/Color.h"
#include "engine/core/Signal.h"
#include "engine/ui/Control.h"
#include "game/art/SectorArt.h"

namespace kel {
class Button;
class ColorRect;
class Label;
class Tween;
} // namespace kel

namespace kel::game {

class ChronoSaveManager;

class LevelSelect : public Control {
public:
    static constexpr const char* PATH = "scenes/ui/LevelSelect";
    static constexpr const char* MENU_PATH = "scenes/ui/MainMenu";
    static constexpr const char* HANGAR_PATH = "scenes/ui/Hangar";
    static constexpr const char* INTRO_PATH = "scenes/ui/Intro";
    static constexpr const char* STORY_PATH = "scenes/story/StoryBridge";
    static constexpr const char* CAMPAIGN_PATH = "scenes/sector/SectorGame";
    static constexpr int TILES = 10;  // levels per stage page (5 columns x 2 rows)

    /// The colour of everything that belongs to a stage, and the nebula's warmth per stage.
    static constexpr std::array<Color, 5> STAGE_ACCENT{SectorArt::ICE, SectorArt::AMBER, SectorArt::PINK,
                                                       SectorArt::GIANT, Color{0.8f, 0.86f, 1.0f}};
    static constexpr std::array<float, 5> STAGE_WARMTH{0.55f, 0.9f, 0.3f, 0.6f, 0.4f};
    static Color stage_accent(int stage);

    /// What one tile shows.
    struct Tile {
        int index = -1;          ///< level index, -1 when the stage has no level here
        std::string code;        ///< "2-7"
        bool unlocked = false;
        int stars = 0;
        bool jewel_mark = false; ///< shows the jewel badge mark (every unlocked level but index 0)
        bool jewel = false;      ///< the jewel badge is earned
        bool one_burn = false;   ///< the one-burn badge is earned
        bool play_next = false;  ///< the next level, still without stars
    };

    LevelSelect();
    ~LevelSelect() override;

    // ---- rules (shared with tests) ----
    /// The first level with 0 stars, or the last level when every level has a star.
    static int first_unstarred(const ChronoSaveManager& save);
    /// "NEXT PRIZE AT %d STARS:  %s  (%s)", or "ALL PRIZES UNLOCKED".
    static std::string prize_text(int total_stars);
    /// "WATCH FINALE", "WATCH INTRO" or "WATCH STORY" for stage s.
    static std::string story_text(int stage, int stage_count, bool last_level_starred);
    /// Chapter the story button opens on stage s: 0 for the intro film, 5 for the finale,
    /// else the stage index (the chapter that led into the stage).
    static int story_chapter(int stage, int stage_count, bool last_level_starred);

    // ---- state ----
    int stage_shown() const { return _stage; }
    int next_level() const { return _next; }
    int sound_stage() const { return _sound_stage; }
    const Tile& tile(int k) const { return _tile_state[size_t(k)]; }

    /// Shows stage s (ignored when its first level is locked).
    void show_stage(int s);
    void play_level(int index);
    void watch_story();
    void open_hangar();
    void go_back();

    /// Every effect the screen plays: name, level in dB, pitch.
    Signal<std::string_view, float, float> sfx_played;

protected:
    void ready() override;
    void process(double dt) override;
    void unhandled_input(InputEvent& event) override;
    void notification(Notification what) override;

private:
    void _build();
    void _build_header();
    void _build_stage_area();
    void _build_legend(float y);
    void _style_tab(Button& tab, int i, bool shown, bool enabled);
    void _style_tile(Button& tile, const Tile& t);
    void _draw_tile(Canvas& canvas, const Button& button, const Tile& t) const;
    void _draw_divider(Canvas& canvas, glm::vec2 size) const;
    void _leave_to(const std::string& path);
    void _play(std::string_view name, float db, float pitch);

    ChronoSaveManager* _save = nullptr;
    float _k = 1.0f;
    double _clock = 0.0;
    int _stage = 0;
    int _next = 0;
    int _sound_stage = -1;    // the stage the page sound last played for; none at entry
    bool _reduced_motion = false;
    bool _leaving = false;
    Control* _content = nullptr;
    ColorRect* _nebula = nullptr;
    std::vector<Button*> _tabs;
    std::array<Button*, TILES> _tiles{};
    std::array<Tile, TILES> _tile_state{};
    Label* _stage_title = nullptr;
    Control* _divider = nullptr;
    Button* _story = nullptr;
    std::vector<std::shared_ptr<Tween>> _tile_fades;
};

} // namespace kel::game
