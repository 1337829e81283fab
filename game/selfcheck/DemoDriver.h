// DemoDriver ("DemoDriver", --demo): the overworld slice's autopilot. It walks the course,
// swings over the ridge on the heat-hook from "Anchor_Mid", collects three cores, charges the
// thruster, burns straight at New Hearth at full power on the Astrolabe, waits out the freeze
// beside the lit thruster pulsing the troopers that come near, and quits (exit code 0 in
// every case). A progress log of "[DemoDriver] " lines tells what it does; the last one,
// "[DemoDriver] result=complete|died|timeout|aborted", tells how it ended.
//
// It plays as a player does: held input actions ("move_forward", "move_back", "interact",
// a tapped "jump"), an injected right-click for the hook and the keys T and Q, plus turning
// the runner and its camera pivot directly. It also keeps the camera from staring into walls.
//
// Time. Everything runs in physics_process on the 60 Hz tick (`t` counts ticks' time); the
// short waits between a press and what follows are real-time timers. It keeps running
// through the program-wide pause, and silences the program (the main bus at -60 dB).
//
// Phases: 0 walk to the launch point, 1 grapple over the ridge, 2 and 3 walk on to the core
// field and the thruster, 4 collect cores and charge, 5 the Astrolabe burn, 6 the freeze,
// 7 the grace before quitting.
#pragma once

#include "engine/core/Node.h"
#include "engine/core/NodeRef.h"

#include <glm/vec3.hpp>

#include <string>

namespace kel::game {

class CoreRunner;

class DemoDriver : public Node {
public:
    static constexpr const char* NAME = "DemoDriver";

    static constexpr float CAM_CLEARANCE = 3.5f;          ///< wanted free distance before the camera, m
    static constexpr float FREEZE_STANDOFF_BACK = 11.0f;  ///< freeze spot behind the thruster along +z, m
    static constexpr float FREEZE_STANDOFF_SIDE = 4.2f;   ///< ... and along +x, m
    static constexpr float FREEZE_LOOK_UP = 0.26f;        ///< extra camera pitch while waiting, rad
    static constexpr float FREEZE_PAN_AMP = 0.22f;        ///< slow sideways pan while waiting
    static constexpr int MAX_GRAPPLE_RETRIES = 3;         ///< grapple attempts after getting stuck
    static constexpr float CHARGE_STANDOFF = 6.6f;        ///< horizontal distance from the thruster to stop and charge, m
    /// The charge pad: on the bearing (2.6, 0, 6.6) from the thruster, this far inside the
    /// standoff, so the approach always crosses it whatever side it comes from, m.
    static constexpr float CHARGE_PAD_INSET = 1.0f;
    static constexpr double SLICE_END_GRACE = 4.5;        ///< seconds from the end of the slice to quitting
    static constexpr double TIMEOUT = 240.0;              ///< seconds of demo before it gives up
    static constexpr double START_DELAY = 1.0;            ///< seconds before it looks for the runner
    static constexpr double TAP_SECONDS = 0.08;           ///< how long a tapped key or button is held
    static constexpr double HOOK_SETTLE = 0.15;           ///< seconds after a click before the hook is read
    static constexpr double WALK_DEADLINE = 15.0;         ///< seconds to reach a waypoint
    static constexpr float WAYPOINT_REACH = 3.0f;         ///< m
    static constexpr float LAUNCH_REACH = 1.5f;           ///< m from the launch point (3D) to fire the hook
    static constexpr float SWING_RELEASE_Z = -26.5f;      ///< let go of the rope past this z, m
    static constexpr double SWING_MAX = 4.0;              ///< seconds on the rope at most
    static constexpr double SWING_PITCH_BLEND = 1.2;      ///< seconds to bring the view back level on the rope
    static constexpr double STALL_SECONDS = 2.5;          ///< walking without getting 0.5 m closer
    static constexpr double BACK_OFF_SECONDS = 0.9;
    static constexpr float PULSE_REACH = 12.0f;           ///< troopers this near get pulsed, m
    static constexpr float SPOT_REACH = 1.2f;             ///< m from the freeze spot
    static constexpr float RAY_CLEARANCE = 12.0f;         ///< length of the wall-clearance ray, m
    static constexpr float RAY_STATUS = 60.0f;            ///< length of the status line's ray, m

    /// The course's waypoints: the launch point before the ridge, beyond it, the core field,
    /// the thruster's apron.
    static constexpr glm::vec3 WAYPOINTS[4] = {{0.0f, 1.0f, -16.0f}, {0.0f, 1.0f, -34.0f}, {0.0f, 1.0f, -46.0f},
                                               {0.0f, 1.0f, -60.0f}};

    enum class Result { RUNNING, COMPLETE, DIED, TIMEOUT, ABORTED };

    DemoDriver();

    // ---- state (read by tests) ----
    int phase = 0;          ///< 0 .. 7, see above
    double t = 0.0;         ///< seconds since the first fixed tick
    int wp = 0;             ///< waypoint index
    bool grappled = false;
    bool astrolabe_opened = false;
    bool burn_executed_flag = false;
    Result result() const { return _result; }
    /// The runner's position as the status line shows it (at most 40 characters).
    static std::string position_text(glm::vec3 p);

protected:
    void ready() override;
    void physics_process(double dt) override;
    void exit_tree() override;

private:
    // ---- per tick ----
    void _find_runner();
    void _camera_pitch(float dt);
    void _wall_clearance(float dt);
    void _status_lines();
    void _walk_to(glm::vec3 point, float dt);
    void _grapple(float dt);
    void _swing(float dt);
    void _charge(float dt);
    void _astrolabe();
    void _freeze(float dt);
    void _wait_to_quit();

    // ---- steering and input ----
    void _face(glm::vec3 direction, float dt);
    void _steer_to(glm::vec3 point, float dt);
    void _hold(const char* action);
    void _let_go(const char* action);
    void _let_go_moves();
    void _tap_jump();
    void _click_right();
    void _tap_key(const char* key, bool* pending = nullptr);
    void _advance_phase();
    void _end(Result result);
    void _log(const std::string& text) const;

    NodeRef<CoreRunner> _runner;
    bool _looking = false;            // the start delay is over: look for the runner each tick
    Result _result = Result::RUNNING;
    bool _quitting = false;
    long long _status_slot = -1;      // whole part of 2t at the last status lines

    // walking
    double _deadline = -1.0;
    int _grapple_retries = 0;
    double _progress_dist = -1.0, _progress_timer = 0.0;
    double _back_off = 0.0;

    // grapple
    bool _hook_busy = false;
    bool _swinging = false;
    double _swing_time = 0.0;
    float _aim_pitch = 0.0f;

    // Astrolabe
    bool _astrolabe_busy = false;

    // the end
    double _slice_end = -1.0;

    // camera
    float _pitch_target = 0.0f, _neutral_pitch = -0.05f;
    bool _pitch_snap = false;
    float _cam_rest_pitch = 0.0f;
    glm::vec3 _cam_rest_position{0.0f};

    // freeze
    glm::vec3 _freeze_spot{0.0f};
    bool _freeze_spot_set = false;
    bool _at_spot = false;
    double _pan_time = 0.0;

    // charge
    glm::vec3 _charge_pad{0.0f};
    bool _charge_pad_set = false;

    // taps in flight (a held key or button cannot be pressed again)
    bool _jump_pending = false;
    bool _pulse_pending = false;
    bool _click_pending = false;
};

} // namespace kel::game
