// FinaleSequence ("FinaleSequence"): the scripted escape from the Heliovore. Started by the
// supernova choice (the bus's supernova_sequence_started): the core dive, the supernova's
// ignition (the sun is gone, the core nearly cold), the 90 s shockwave surf in 60 s cycles,
// the continental brake, the parallel park into the new orbit as the planet falls in toward
// the new sun, victory, and 8 s later the main menu. The air-brake choice (the bus's
// continental_brake_engaged) turns a running finale to its brake stage; given before the
// finale runs, it starts the finale there, so that choice too ends in an orbit.
//
// It writes its instructions into the label "TutorialInstruction" (looked up at every
// write), drives the overlay "ChronoCoreOverlay" and the bar "ShockwaveProgress", queues
// "supernova_surf" and "victory" on the "AudioDirector", and places "CoreRunner"; every one
// of them may be absent and is then skipped. Its per-frame work stops while the game is
// paused. A stage's steady shake is held at its level (topped up each frame), while the
// one-off jolts are sent once. The level scene places it beside the Heliovore and the choice card.
#pragma once

#include "engine/core/Node.h"
#include "engine/core/NodeRef.h"

#include <string>

namespace kel {
class Control;
class ProgressBar;
class Tween;
}

namespace kel::game {

class FinaleSequence : public Node {
public:
    static constexpr const char* NAME = "FinaleSequence";
    enum class Stage { CHRONO_CORE_DIVE, SUPERNOVA_IGNITE, DUAL_SURF, CONTINENTAL_BRAKE, PARALLEL_PARK, VICTORY };
    static constexpr double DIVE_SECONDS = 5.0;
    static constexpr double IGNITE_SECONDS = 0.5;
    static constexpr double SURF_SECONDS = 90.0;
    static constexpr double SURF_CYCLE = 60.0;   ///< first half surfing, second half weaving
    static constexpr double BRAKE_SECONDS = 10.0;
    static constexpr double MENU_DELAY = 8.0;    ///< seconds from victory to the main menu
    static constexpr const char* MENU_PATH = "scenes/ui/MainMenu";
    static constexpr const char* SURF_OBJECTIVE = "ESCAPE THE HELIOVORE \u2014 SURF THE SUPERNOVA";
    static constexpr const char* BRAKE_OBJECTIVE = "ESCAPE THE HELIOVORE \u2014 BRAKE INTO ORBIT";
    static constexpr const char* SURF_PROMPT = "THE CORE IS NEARLY COLD \u2014 THE SURF WARMS IT";
    static constexpr const char* VICTORY_OBJECTIVE = "ORBIT LOCKED \u2014 WELCOME TO NEW HEARTH";

    FinaleSequence();
    ~FinaleSequence() override;

    Stage stage = Stage::CHRONO_CORE_DIVE;
    bool active = false;
    double stage_timer = 0.0;      ///< seconds in the stage
    double shockwave_progress = 0.0;

    /// The supernova choice: the finale from its first stage.
    void start();
    /// The air-brake choice: to the brake stage (starting the finale there if it is not running).
    void brake();
    /// The last instruction written ("" before the first).
    const std::string& instruction() const { return _instruction; }

protected:
    void ready() override;
    void process(double dt) override;

private:
    void _enter(Stage s);
    void _instruct(const char* text);
    void _trauma(float amount);
    void _rumble(float level);
    void _overlay(float opacity);
    void _victory();
    void _queue(const char* cue);

    std::string _instruction;
    bool _ignited = false;
    NodeRef<Control> _core_overlay;
    NodeRef<ProgressBar> _shockwave;
};

} // namespace kel::game
