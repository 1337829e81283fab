// StoryBridge: one story chapter between stages (scenes/story/StoryBridge), a
// letterboxed film in which ARIS and SLATE trade four typed lines.
#pragma once

// One class in three files:
//   StoryBridge.cpp        the scripts, entering, the frame, lines, advancing,
//                          input, the end card's totals and leaving
//   StoryBridgeScenes.cpp  the five scenes: building their scenery and moving it
//   StoryBridgeView.cpp    the fit, the layers, the title card, the line panel,
//                          the end card and the glow and overlay passes
//
// Time: `_t`, the film clock, advances by the frame time capped at MAX_FRAME.
// Tapping may move it forward to the next line's start; every scene is a
// function of the clock, so the scenery jumps with it, and the one-shot cues
// fire only on a frame whose clock lies inside their short window (a jump over
// the window skips the cue).
//
// State is public so tests can look at it; only the screen changes it.

#include "engine/core/Node.h"
#include "engine/core/Rng.h"
#include "engine/gfx/Color.h"
#include "game/services/ScreenHandover.h"

#include <glm/vec2.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kel {
class Canvas;
class CanvasLayerNode;
class ColorRect;
class Control;
class Label;
class Panel;
class Button;
class Node2D;
class DrawNode;
class Sprite2D;
class ParticleEmitter2D;
class Tween;
} // namespace kel

namespace kel::game {

class FilmStage;

class StoryBridge : public Node, public StoryHandover {
public:
    static constexpr const char* LAYOUT = "scenes/story/StoryBridge";  ///< the prepared text layer
    static constexpr const char* MENU_PATH = "scenes/ui/MainMenu";
    static constexpr const char* LEVELS_PATH = "scenes/ui/LevelSelect";
    static constexpr const char* CAMPAIGN_PATH = SectorGameHandover::PATH;

    // The hand-over (chapter, next_level, return_to_levels) is StoryHandover's.

    static constexpr double W = 1600.0;        ///< film world width, world units
    static constexpr double H = 700.0;         ///< film world height, world units
    static constexpr double LETTERBOX = 64.0;  ///< height of each black bar, window pixels
    static constexpr double TYPE_CPS = 38.0;   ///< typing speed, characters per second
    static constexpr double MAX_FRAME = 0.1;   ///< frame time cap, s
    static constexpr double TAP_GUARD = 0.6;   ///< taps before this film time do nothing, s
    static constexpr float MIN_TOUCH = 44.0f;  ///< least size of a button, window pixels
    static constexpr int SKIP_MIN_PX = 14;     ///< least font size of SKIP, px
    static constexpr std::uint64_t SHAKE_SEED = 0x5b0a7u;  ///< the chapters' shakes repeat from this seed

    /// One typed line: when it starts, who speaks, what is said.
    struct Line {
        double start;         ///< film time, s
        const char* speaker;  ///< "ARIS" or "SLATE"
        const char* text;     ///< 23 to 47 characters
    };
    /// One chapter's script.
    struct Script {
        const char* title;         ///< large line of the title card
        int music;                 ///< ambient piece index
        double len;                ///< film length, s
        std::array<Line, 4> lines;
    };
    /// The five chapters; SCRIPTS[c - 1] is chapter c.
    static const std::array<Script, 5> SCRIPTS;
    static const Script& script(int chapter);

    StoryBridge();
    ~StoryBridge() override;

    // ---- scenery ----
    struct Prop {              ///< a sun or black-hole sprite that may grow in
        Sprite2D* sprite = nullptr;
        glm::vec2 pos{0.0f};   ///< world units
        float half = 0.0f;     ///< full half size of the sprite, world units
        float grown = 1.0f;    ///< 0..1, fraction of the full size drawn
        float drawn_half() const { return half * grown; }
    };
    struct Rock {
        glm::vec2 pos{0.0f}, vel{0.0f};   ///< world units, units / s
        float r = 0.0f;                   ///< size, world units
        float spin = 0.0f;                ///< rad / s
        std::array<glm::vec2, 10> outline;
    };
    struct Shard {
        glm::vec2 pos{0.0f}, vel{0.0f};
        float size = 0.0f;
        float spin = 0.0f;
    };

    // ---- film state ----
    int _chapter = 1;
    double _t = 0.0;                   ///< film clock, s
    int _line_i = -1;                  ///< line on show, -1 before the first
    double _typed = 0.0;               ///< characters typed so far (fractional)
    bool _done = false;                ///< no more advancing (end card or leaving)
    bool _leaving = false;             ///< leaving has begun
    double _shake = 0.0;               ///< seconds of shake left
    glm::vec2 _planet_pos{0.0f};       ///< world units
    std::vector<glm::vec2> _trail;     ///< at most TRAIL_MAX points, oldest first
    double _frost = 0.0, _warmth = 0.0;
    std::vector<Prop> _props;
    std::vector<Rock> _rocks;
    std::vector<Shard> _shards;
    glm::vec2 _home_star{1240.0f, 340.0f};
    double _orbit_a = 0.0;             ///< chapter 5's orbit angle, rad
    bool _cue_fired = false;           ///< the chapter's one-shot cue played
    bool _end_card = false;            ///< chapter 5's end card is on show
    bool _reduced_motion = false;      ///< the setting, read on entry
    std::string _target;               ///< where leaving goes ("" before it)
    int _target_level = -1;            ///< requested level handed to the campaign

    /// The end card's totals, taken on entry.
    struct Totals {
        int stars = 0, stars_possible = 0, dust = 0, medals = 0, rewinds = 0;
    } _totals;

    static constexpr int TRAIL_MAX = 90;

    /// Every effect the screen plays: name, level in dB, pitch (tests listen here).
    Signal<std::string_view, float, float> sfx_played;

    /// A tap on the film (what a touch or click does once the first 0.6 s are over).
    void advance();
    /// The "SKIP" button.
    void skip();
    /// Leaves the chapter (once).
    void leave();
    /// Chapter 5's end card.
    void show_end_card();

    /// The totals line of the end card.
    std::string totals_text() const;
    /// Opacity of the line panel at the current clock.
    double panel_opacity() const;
    /// Characters of the line on show (0 before the first line).
    int line_length() const;
    /// Characters of the line on show typed in so far.
    int visible_characters() const;
    /// The line on show is still typing in.
    bool typing() const;
    /// 0..1 while the end card fades in.
    float end_card_opacity() const;
    const Script& current() const { return script(_chapter); }

protected:
    void _sfx(std::string_view name, float volume_db = 0.0f, float pitch = 1.0f);
    void ready() override;
    void process(double dt) override;
    void unhandled_input(InputEvent& event) override;
    void notification(Notification what) override;

private:
    // ---- flow (StoryBridge.cpp) ----
    void _update_lines(double delta);
    void _show_line(int i);
    void _take_totals();

    // ---- scenes (StoryBridgeScenes.cpp) ----
    void _build_scene();
    void _animate_scene(double delta);
    Prop& _add_sun(glm::vec2 pos, float r, float intensity, float disk, bool grown);
    void _cue(double from, double to, const std::function<void()>& fn);

    // ---- view (StoryBridgeView.cpp) ----
    void _build_layers();
    void _fit();
    void _layout_panel();
    void _place_skip();
    void _update_view();
    void _play_title_card();
    void _pop_panel();
    void _fire_burst(glm::vec2 at, glm::vec2 dir = {1.0f, 0.0f});
    void _draw_glow(Canvas& c);
    void _draw_overlay(Canvas& c);
    void _draw_letterbox(Canvas& c);

    Rng _rng;
    double _end_t = 0.0;               ///< film time the end card appeared
    float _end_opacity = 0.0f;         ///< the end card's fade, 0..1
    float _text_u = 1.0f;              ///< text scale of the window
    float _bars_in = 0.0f;             ///< 0..1, how far the letterbox bars have slid in
    Color _speaker_color;

    std::unique_ptr<FilmStage> _stage;  ///< layers, fit, shake and cover
    ColorRect* _bar_top = nullptr;
    ColorRect* _bar_bottom = nullptr;
    DrawNode* _glow = nullptr;
    DrawNode* _overlay = nullptr;
    Node2D* _props_root = nullptr;
    Sprite2D* _planet = nullptr;
    ParticleEmitter2D* _burst = nullptr;
    ParticleEmitter2D* _infall = nullptr;
    Control* _title_card = nullptr;
    Label* _stage_label = nullptr;
    Label* _title_label = nullptr;
    Panel* _panel = nullptr;
    Panel* _badge = nullptr;
    Label* _badge_letter = nullptr;
    Label* _speaker_label = nullptr;
    Label* _line_label = nullptr;
    ColorRect* _end_dim = nullptr;
    Panel* _end_box = nullptr;
    Label* _end_title = nullptr;
    Label* _end_thanks = nullptr;
    Label* _totals_label = nullptr;
    Label* _end_tap = nullptr;
    Button* _skip = nullptr;
    std::shared_ptr<Tween> _panel_tween;
};

} // namespace kel::game
