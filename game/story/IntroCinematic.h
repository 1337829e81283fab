// IntroCinematic: the opening film (scenes/ui/Intro). The home planet loses its
// dying sun, then a real demo flight teaches the one gesture: pull back, let go.
#pragma once

// One class in two files that read in the order the film plays:
//   IntroCinematic.cpp      entering, the phases frame by frame, input, finishing
//   IntroCinematicView.cpp  the fit, the layers, sprites, bursts, labels and the
//                           glow and overlay passes
//
// Time: everything is driven by `_t`, the film clock, advanced by the frame time
// capped at MAX_FRAME, so a stalled frame moves the film by at most 0.1 s. The
// demo flight is a real SectorRun stepped FLY_SPEED times faster than real time,
// a whole number of SIM_DT steps per frame (at most 11 after a stall).
//
// State is public so tests can look at it; only the screen changes it.

#include "engine/core/Node.h"
#include "engine/gfx/Color.h"
#include "game/flight/SectorDefs.h"
#include "game/flight/SectorRun.h"
#include "game/services/ScreenHandover.h"

#include <glm/vec2.hpp>

#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kel {
class Canvas;
class CanvasLayerNode;
class ColorRect;
class Control;
class Label;
class Button;
class Node2D;
class DrawNode;
class Sprite2D;
class ParticleEmitter2D;
class Tween;
} // namespace kel

namespace kel::game {

class FilmStage;

class IntroCinematic : public Node, public IntroHandover {
public:
    static constexpr const char* LAYOUT = "scenes/ui/Intro";   ///< the prepared text layer
    static constexpr const char* MENU_PATH = "scenes/ui/MainMenu";
    static constexpr const char* CAMPAIGN_PATH = SectorGameHandover::PATH;

    // The hand-over (return_to_menu, read and reset when the film finishes) is IntroHandover's.

    static constexpr double DEMO_ANGLE = 298.0;        ///< demo burn direction, degrees (0 = +x, +y is down)
    static constexpr double DEMO_MAG = 0.4;            ///< demo burn as a fraction of SectorRun::DV_MAX
    static constexpr double FLY_SPEED = 1.8;           ///< demo playback speed factor
    static constexpr glm::dvec2 OLD_SUN{800.0, 350.0}; ///< the dying sun, world units
    static constexpr double HOME_R = 230.0;            ///< home orbit radius, world units
    static constexpr double T_KICK = 6.0;              ///< film time of the black hole's strike, s
    static constexpr double T_FREEZE = 8.0;            ///< film time the freeze begins, s
    static constexpr double T_DEMO = 12.6;             ///< the demo's cue; the cut starts 0.5 s earlier, s
    static constexpr double MAX_FRAME = 0.1;           ///< frame time cap, s
    static constexpr double FLY_LIMIT = 9.0;           ///< demo flight time before the film gives up, s
    static constexpr double PLANET_R = 21.0;           ///< drawn planet radius, world units
    static constexpr glm::dvec2 WORLD{1600.0, 700.0};  ///< the film's world, world units
    static constexpr float MIN_TOUCH = 44.0f;          ///< least size of a button, window pixels
    static constexpr float SKIP_INSET = 0.09f;         ///< SKIP's distance from the corner, of the shorter side
    static constexpr int SKIP_MIN_PX = 14;             ///< least font size of SKIP, px
    static constexpr std::uint64_t SHAKE_SEED = 0x1a7e0u; ///< the film's shakes repeat from this seed

    /// In playing order; comparisons rely on it. Nothing enters DONE: the film
    /// leaves through its finish step.
    enum class Phase { HOME, KICK, FREEZE, AIM, FLY, ORBIT, TITLE, DONE };

    /// The demo level (the catalogue's intro_demo_def).
    static LevelDef demo_def() { return SectorDefs::intro_demo_def(); }

    /// The film's words: seven captions and the two speaker lines.
    static const char* const CAPTIONS[7];
    static const char* const ARIS_LINE;
    static const char* const SLATE_LINE;

    IntroCinematic();
    ~IntroCinematic() override;

    // ---- film state ----
    Phase _phase = Phase::HOME;
    double _t = 0.0;                      ///< seconds since the screen was entered (capped frames)
    double _pt = 0.0;                     ///< seconds since the current phase began
    glm::dvec2 _planet_pos{0.0};          ///< world units
    glm::dvec2 _planet_vel{0.0};          ///< world units / s
    double _frost = 0.0;                  ///< 0..1, ice on the planet and the window's edges
    double _warmth = 1.0;                 ///< 0..1, the nebula's warmth
    SectorRun _demo;                      ///< the demo flight
    glm::dvec2 _demo_dv{0.0};             ///< the full demo burn, units / s
    std::optional<Forecast> _preview;     ///< the last aim forecast
    SectorRun::Insertion _insertion;      ///< orbit capture after the demo's win
    double _orbit_r = 80.0;               ///< final orbit radius, world units
    int _orbit_dir = 1;                   ///< +1 or -1: sense of the final orbit
    glm::dvec2 _goal{0.0};                ///< the demo star's position
    double _shake = 0.0;                  ///< seconds of shake left
    double _flare = 0.0;                  ///< seconds of burn flare left
    bool _finished = false;               ///< the finish step ran
    bool _kicked = false;                 ///< the strike happened
    bool _cutting = false;                ///< the cut to the demo is under way
    bool _orbit_shown = false;            ///< "ORBIT LOCKED" popped
    double _sun_scale = 1.0;              ///< old sun's size relative to its first size
    int _frames = 0;                      ///< frames the film has run
    int _demo_steps = 0;                  ///< demo steps made
    std::string _target;                  ///< where the finish leads ("" before it)

    /// What the text layer shows: a caption (no speaker) or a speaker's line.
    std::string _speaker, _line;

    /// Every effect the screen plays: name, level in dB, pitch (tests listen here).
    Signal<std::string_view, float, float> sfx_played;

    /// Runs the finish step (once; later calls do nothing).
    void finish();
    /// 0..1: how far the drawn finger has pulled back (AIM only).
    double pull() const;

protected:
    void _sfx(std::string_view name, float volume_db = 0.0f, float pitch = 1.0f);
    void ready() override;
    void process(double dt) override;
    void unhandled_input(InputEvent& event) override;
    void notification(Notification what) override;

private:
    // ---- flow (IntroCinematic.cpp) ----
    void _set_phase(Phase p);
    void _phase_home();
    void _phase_kick(double delta);
    void _phase_freeze(double delta);
    void _enter_demo();
    void _phase_aim();
    void _phase_fly(double delta);
    void _phase_orbit();
    void _phase_title();
    void _caption(const char* text);
    void _say(const char* speaker, const char* text);
    static glm::dvec2 _home_orbit(double t);

    // ---- view (IntroCinematicView.cpp) ----
    void _build_layers();
    void _fit();
    void _update_view();
    void _update_text();
    void _place_caption();
    void _show_orbit_label();
    void _show_title();
    void _burn_burst(glm::dvec2 at, glm::dvec2 dir);
    void _win_burst(glm::dvec2 at);
    void _draw_glow(Canvas& c);
    void _draw_overlay(Canvas& c);

    ColorRect* _veil = nullptr;
    std::unique_ptr<FilmStage> _stage;    ///< layers, fit, shake and cover
    DrawNode* _glow = nullptr;
    DrawNode* _overlay = nullptr;
    Sprite2D* _old_sun = nullptr;
    Sprite2D* _giant = nullptr;
    Sprite2D* _new_sun = nullptr;
    Sprite2D* _black_hole = nullptr;
    Sprite2D* _planet = nullptr;
    ParticleEmitter2D* _burn_fx = nullptr;
    ParticleEmitter2D* _win_fx = nullptr;
    Label* _speaker_label = nullptr;
    Label* _caption_label = nullptr;
    Label* _clock_label = nullptr;
    Label* _orbit_label = nullptr;
    Label* _title_label = nullptr;
    Label* _tagline_label = nullptr;
    Label* _tap_label = nullptr;
    Button* _skip = nullptr;
    float _old_sun_scale = 1.0f;          ///< old sun sprite's first scale
    float _text_u = 1.0f;                 ///< text scale of the window
    float _caption_bottom = 0.0f;         ///< window y of the caption's lower edge
};

} // namespace kel::game
