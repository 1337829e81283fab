// The overworld slice's phase machine ("CoreLoopManager"): one attempt from
// the thaw (harvest cores while the sun fades) through charging the thruster,
// the burn planned on the Astrolabe and judged for alignment, the 90 s freeze
// by the lit thruster, to completion or death; the chrono-rewind starts a new
// attempt and keeps one upgrade. Owns the slice's tuning, sets objectives and
// prompts (naming the keys, or the pad's buttons when a pad was used last, and
// worded again when the player changes device), queues radio cues and applies
// every heat drain. Runs through the pause (its drains and clock do not stop
// under the pause menu).
#pragma once

#include "engine/core/Node.h"
#include "engine/core/NodeRef.h"
#include "game/overworld/roles/SliceRoles.h"
#include "game/services/DeviceWording.h"

#include <glm/vec2.hpp>

#include <memory>
#include <string>

namespace kel {
class SceneTree;
}

namespace kel::game {

class AudioIntegrator;

/// The slice's tuning, fixed for the program (CoreLoopManager::TUNE).
struct CoreLoopTuning {
    int cores_required = 3;                    ///< cores spent by the charge
    int cores_placed = 5;                      ///< cores in the level (the world builder's)
    double charge_seconds = 3.0;               ///< "interact" held at the pad
    double thaw_solar_rate = 0.004;            ///< solar_distance per second in the thaw
    double thaw_thermal_drain = 0.1;           ///< heat per second in the thaw
    double freeze_solar_jump = 1.0;            ///< solar_distance at the freeze
    double freeze_duration = 90.0;             ///< seconds of freeze to survive
    double freeze_drain_base = 0.45;           ///< heat per second away from the thruster
    double freeze_drain_near_thruster = 0.12;  ///< heat per second in the shelter
    double thruster_shelter_radius = 14.0;     ///< metres around the thruster's origin
    double burn_thermal_cost = 8.0;            ///< heat of the first accepted burn
    double burn_quake_intensity = 0.6;         ///< quake_event on that burn
    int umbra_count = 3;                       ///< troopers dropped at the freeze
    double umbra_drain_each = 0.5;             ///< heat per second per channeling trooper
    double pulse_radius = 12.0;                ///< the runner's pulse reach, metres
    double pulse_cooldown = 7.0;               ///< the runner's base pulse cooldown, seconds
    double pulse_damage = 1.0;
    double warn_at_solar = 0.8;                ///< dying-sun warning, once per attempt
};

class CoreLoopManager : public Node, public CoreLoopRole {
public:
    static constexpr CoreLoopTuning TUNE{};
    /// Within this distance of the thruster's origin "interact" charges it, metres.
    static constexpr double CHARGE_RANGE = 7.0;
    static constexpr double ALIGNED_FREEZE_DELAY = 2.5;  ///< seconds after an aligned burn
    static constexpr double DRIFT_FREEZE_DELAY = 4.0;    ///< seconds after a spent misaligned burn
    static constexpr double MENU_DELAY = 6.0;            ///< seconds from completion to the main menu, at least
    /// Longest the way out waits past MENU_DELAY for the victory's lines to be said, seconds.
    static constexpr double RADIO_WAIT_MAX = 10.0;
    /// Fuel below this cannot pay for another burn (the Astrolabe's cost).
    static constexpr double BURN_FUEL_COST = 60.0;

    enum class S { BOOT, THAW, CHARGING, BURN_READY, BURN, FREEZE, DEAD, COMPLETE };

    /// The texts that name a control, in their keyboard and pad wordings.
    using Worded = DeviceWording::Text;
    static constexpr Worded OBJECTIVE_CHARGE{"CHARGE THE THRUSTER \u2014 HOLD E AT THE PAD",
                                             "CHARGE THE THRUSTER \u2014 HOLD {interact} AT THE PAD"};
    static constexpr Worded PROMPT_HOLD{"HOLD E \u2014 CHARGE THRUSTER (%d CORES)",
                                        "HOLD {interact} \u2014 CHARGE THRUSTER (%d CORES)"};
    // The same with charging toggled by presses rather than held.
    static constexpr Worded OBJECTIVE_CHARGE_TOGGLE{"CHARGE THE THRUSTER \u2014 PRESS E AT THE PAD",
                                                    "CHARGE THE THRUSTER \u2014 PRESS {interact} AT THE PAD"};
    static constexpr Worded PROMPT_TOGGLE{"PRESS E \u2014 CHARGE THRUSTER (%d CORES)",
                                          "PRESS {interact} \u2014 CHARGE THRUSTER (%d CORES)"};
    static constexpr Worded OBJECTIVE_OPEN_MAP{"OPEN THE ASTROLABE (T) \u2014 SET COURSE FOR NEW HEARTH",
                                               "OPEN THE ASTROLABE {astrolabe_toggle} \u2014 SET COURSE FOR NEW HEARTH"};
    static constexpr Worded PROMPT_OPEN_MAP{"PRESS T", "PRESS {astrolabe_toggle}"};
    static constexpr Worded PROMPT_REOPEN_MAP{"RE-OPEN THE ASTROLABE (T) IF FUEL REMAINS",
                                              "RE-OPEN THE ASTROLABE {astrolabe_toggle} IF FUEL REMAINS"};

    static constexpr const char* CAUSE_FROZE = "THE CORE FROZE SOLID";
    static constexpr const char* CAUSE_VOID = "LOST TO THE VOID";

    CoreLoopManager();

    S state = S::BOOT;
    bool started = false;
    double freeze_timer = 0.0;     ///< seconds of freeze in this attempt
    double charge_progress = 0.0;  ///< seconds of continuous charging
    bool charge_latched = false;   ///< toggled charging: started by a press, stopped by the next

    /// Starts an attempt: THAW, the opening objective, the opening cues.
    void begin_slice();
    /// The chrono-rewind (the death overlay's button, the gates).
    void on_rewind_requested();
    double freeze_seconds_left() const override;
    void request_rewind() override { on_rewind_requested(); }
    bool planet_holding() const override { return state == S::CHARGING || state == S::BURN_READY; }
    /// Ends the attempt with a cause shown on the death overlay.
    void _die(const std::string& cause);

protected:
    void ready() override;
    void process(double dt) override;

private:
    void _start();
    void _thaw(double dt);
    void _charging(double dt);
    void _freeze(double dt);
    void _begin_freeze();
    void _complete();
    void _on_burn_executed(glm::vec2 dv, float cost);
    void _close_planner();
    void _queue_radio(const char* cue);
    Node* _runner() const;
    Node* _thruster() const;
    Node* _encounter_node() const;

    bool _warned = false;
    bool _freeze_entered = false;
    bool _first_burn_done = false;
    bool _start_next_frame = false;
    std::unique_ptr<DeviceWording> _words;  // the objective and prompt that name a control
    Node* _encounter = nullptr;
    std::weak_ptr<void> _encounter_life;
};

} // namespace kel::game
