// FinaleSequence ("FinaleSequence"): the escape from the Heliovore, flown by the player.
// Started by the supernova choice (the bus's supernova_sequence_started): the core dive, the
// supernova's ignition (the sun is gone, the core nearly cold), the 90 s shockwave surf in
// 60 s cycles, the continental brake, the parallel park into the new orbit as the planet
// falls in toward the new sun, victory, and at least 8 s later the main menu, once the radio
// has said the finale's last lines (waiting RADIO_WAIT_MAX at most). The air-brake choice
// (the bus's continental_brake_engaged) turns a running finale to its brake stage; given
// before the finale runs, it starts the finale there, so that choice too ends in an orbit.
//
// Every instruction is a thing to do with the runner's own controls, and doing it changes
// its stage; doing nothing flies the stages at their set pace and values and still wins:
//   dive   "GRAPPLE DOWN — THE CORE CHAMBER": the chamber opens in the launch pad below the
//          runner; hooking its glowing core plugs it and ends the dive at once.
//   surf   "VENT THE THRUSTERS": holding thruster_fire within VENT_RADIUS of the thruster
//          opens it up (flame, light, a rising charge tone) and adds VENT_HEAT_RATE heat.
//   weave  "WEAVE THROUGH THE DEBRIS FIELD": rocks on the star map (EscapeMapRole); each
//          one that strikes the planet costs DEBRIS_HEAT heat and jolts the camera.
//   brake  "GRIND THE FAULT RAIL": grinding fills the clutch in CLUTCH_SECONDS, which pops
//          and lands the rest of the brake at once (its slowing and heat) — the brake ends early.
//   park   "HOLD THE ANGLE": while the planet is held inside the star map's orbit corridor
//          the fall in goes at PARK_HELD_RATE instead of the set rate, so it parks sooner.
// A meter ("FinaleMeter" with its caption "FinaleMeterCaption") shows each stage's measure,
// the prompt line says how to do it, the compass points where, and the radio's one queue
// ("AudioIntegrator") answers it: praise for a core plugged, a vent, a clean weave, a clutch
// popped, the corridor held; a warning when a stage goes undone (NUDGE_SECONDS) or a rock
// strikes. Each such line is said once. What the stages measured ranks the escape
// (EscapeRank); the rank is named in the victory line, saved as the best when it beats it,
// and shown with the best on the ending card ("EndingCard": "EndingRank", "EndingDetail",
// "EndingBest").
//
// It writes its instructions into the label "TutorialInstruction" (looked up at every
// write), drives the overlay "ChronoCoreOverlay" and the bar "ShockwaveProgress", queues
// "supernova_surf" and "victory" on the radio ("AudioIntegrator", the recorded cue, and
// "AudioDirector", the script), and places "CoreRunner"; every one
// of them may be absent and is then skipped. It runs on the physics tick, so every frame
// rate flies the same escape, and stops while the game is paused. A stage's steady shake is
// held at its level (topped up each tick), while the one-off jolts are sent once. The level
// scene places it beside the Heliovore and the choice card.
#pragma once

#include "engine/core/Node.h"
#include "engine/core/NodeRef.h"
#include "game/overworld/finale/EscapeRank.h"

#include <glm/vec3.hpp>

#include <string>

namespace kel {
class Control;
class Label;
class Node3D;
class ProgressBar;
class SceneTree;
class Tween;
}

namespace kel::game {

class AudioIntegrator;
class GrappleAnchor;

class FinaleSequence : public Node {
public:
    static constexpr const char* NAME = "FinaleSequence";
    enum class Stage { CHRONO_CORE_DIVE, SUPERNOVA_IGNITE, DUAL_SURF, CONTINENTAL_BRAKE, PARALLEL_PARK, VICTORY };
    static constexpr double DIVE_SECONDS = 5.0;
    static constexpr double IGNITE_SECONDS = 0.5;
    static constexpr double SURF_SECONDS = 90.0;
    static constexpr double SURF_CYCLE = 60.0;   ///< first half surfing, second half weaving
    static constexpr double BRAKE_SECONDS = 10.0;
    static constexpr double MENU_DELAY = 8.0;    ///< seconds from victory to the main menu, at least
    /// Longest the way out waits past MENU_DELAY for the radio's last lines, seconds.
    static constexpr double RADIO_WAIT_MAX = 40.0;
    static constexpr const char* MENU_PATH = "scenes/ui/MainMenu";
    static constexpr const char* SURF_OBJECTIVE = "ESCAPE THE HELIOVORE \u2014 SURF THE SUPERNOVA";
    static constexpr const char* BRAKE_OBJECTIVE = "ESCAPE THE HELIOVORE \u2014 BRAKE INTO ORBIT";
    static constexpr const char* SURF_PROMPT = "THE CORE IS NEARLY COLD \u2014 THE SURF WARMS IT";
    static constexpr const char* VICTORY_OBJECTIVE = "ORBIT LOCKED \u2014 WELCOME TO NEW HEARTH";

    // ---- what the player does ----
    /// The core chamber in the launch pad, below where the dive puts the runner.
    static constexpr glm::vec3 DIVE_POINT{0.0f, 5.0f, 0.0f};
    static constexpr glm::vec3 CHAMBER_AT{0.0f, 0.0f, -4.5f};
    static constexpr float CHAMBER_CORE_HEIGHT = 0.9f;  ///< the hook's target above the pad, m
    static constexpr const char* CHAMBER_NAME = "CoreChamber";
    static constexpr const char* CHAMBER_ANCHOR = "CoreChamberAnchor";
    static constexpr float VENT_RADIUS = 14.0f;       ///< m from the thruster's origin
    static constexpr float VENT_HEAT_RATE = 1.5f;     ///< heat per second vented, on top of the surf's
    static constexpr float DEBRIS_HEAT = 3.0f;        ///< heat a struck rock costs
    static constexpr float DEBRIS_FLOOR = 1.0f;       ///< rocks never take the heat below this
    static constexpr float DEBRIS_JOLT = 0.45f;       ///< shake of a struck rock
    static constexpr double CLUTCH_SECONDS = 2.5;     ///< of grinding to pop the clutch
    static constexpr float PARK_RATE = 0.02f;         ///< solar distance per second, coasting
    static constexpr float PARK_HELD_RATE = 0.045f;   ///< ... held in the corridor
    /// Seconds of a stage left undone before the radio urges the player to it.
    static constexpr double NUDGE_SECONDS = 10.0;
    static constexpr float NARROW_WIDTH = 1100.0f;    ///< windows narrower than this fit the texts
    static constexpr int NARROW_FONT = 19;
    static constexpr float NARROW_BAR_HALF = 190.0f;  ///< the surf's bar there, half its width

    FinaleSequence();
    ~FinaleSequence() override;

    Stage stage = Stage::CHRONO_CORE_DIVE;
    bool active = false;
    double stage_timer = 0.0;      ///< seconds in the stage
    double shockwave_progress = 0.0;
    /// What the stages measured so far in this escape.
    EscapeMeasures measures;
    double clutch = 0.0;           ///< 0 .. 1 while the brake runs
    /// The escape's rank, set at the orbit lock ("" before).
    std::string rank;
    /// The best rank the save held after this escape was recorded ("" before).
    std::string best_rank;

    /// The supernova choice: the finale from its first stage.
    void start();
    /// The air-brake choice: to the brake stage (starting the finale there if it is not running).
    void brake();
    /// The last instruction written ("" before the first).
    const std::string& instruction() const { return _instruction; }
    /// Venting at the thruster on the last tick.
    bool venting() const { return _venting; }
    /// The core chamber's anchor, once the dive has built it.
    GrappleAnchor* chamber_anchor() const { return _anchor.get(); }

protected:
    void ready() override;
    void physics_process(double dt) override;
    void exit_tree() override;

private:
    void _enter(Stage s);
    void _instruct(const char* text);
    void _trauma(float amount);
    void _rumble(float level);
    void _overlay(float opacity);
    void _victory();
    void _queue(const char* cue);
    void _say(const char* cue);
    void _prompt(const std::string& text);
    void _meter(const std::string& caption, double fraction);
    void _hide_meter();

    void _build_chamber();
    bool _chamber_latched() const;
    void _plug_core();
    bool _vent_held() const;
    void _set_venting(bool on);
    void _surf_tick(double dt, bool surfing);
    void _brake_tick(double dt);
    void _park_tick(double dt);
    void _course(int course);
    void _on_debris();
    void _show_ending();
    void _fit();
    void _point(const char* name, glm::vec3 at);
    glm::vec3 _rail_point() const;

    std::string _instruction;
    std::string _last_prompt;
    bool _ignited = false;
    bool _venting = false;
    double _vent_tone = 0.0;     // seconds of venting since the last tone
    bool _narrow = false;
    int _wide_font = 0;
    NodeRef<Control> _core_overlay;
    NodeRef<ProgressBar> _shockwave;
    NodeRef<ProgressBar> _meter_bar;
    NodeRef<Label> _meter_caption;
    NodeRef<GrappleAnchor> _anchor;
    NodeRef<Node3D> _chamber;
    NodeRef<Node> _map;          // the star map offering EscapeMapRole
};

} // namespace kel::game
