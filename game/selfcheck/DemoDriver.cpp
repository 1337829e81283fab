/*
 * Plays a run of the game unattended by feeding it synthetic input, then quits the program. Each
 * physics tick first eases the runner's camera and then runs one step of a phase machine: walk,
 * grapple, walk on, gather cores and charge, use the astrolabe, sit through the freeze, end.
 * Movement goes through held actions and key or mouse events, while yaw and pitch are written
 * straight to the runner. Phases don't set the usual pitch themselves; they store a target that
 * the camera step applies on the next tick. Waits inside a phase are timers, and busy flags keep
 * the ticks in between from starting the same step again.
 */
#include "game/selfcheck/DemoDriver.h"

#include "engine/audio/AudioServer.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene3d/Camera3D.h"
#include "engine/ui/Button.h"
#include "game/overworld/actors/CoreRunner.h"
#include "game/overworld/actors/VolatileCorePickup.h"
#include "game/overworld/planner/AstrolabeUI.h"
#include "game/services/InputMode.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace kel::game {

namespace {

constexpr float PI = 3.14159265358979f;
// In decibels, so -60 scales the amplitude by 10^(-60/20) = 0.001.
constexpr float MAIN_BUS_DB = -60.0f;
/// The bearing of the charge pad from the thruster's axis.
constexpr glm::vec3 CHARGE_PAD_BEARING{2.6f, 0.0f, 6.6f};

PlanetaryStateBus* bus() { return Services::get() ? &Services::get()->bus() : nullptr; }

// Brings an angle into [-PI, PI), so a difference of two headings gives the shorter turn. For
// 3PI/2, the shifted value 5PI/2 leaves PI/2, and the result is -PI/2. fmod keeps the sign of its
// input, hence the extra turn added to negative remainders.
float wrap_angle(float a) {
    a = std::fmod(a + PI, 2.0f * PI);
    if (a < 0.0f) a += 2.0f * PI;
    return a - PI;
}

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

// The share of a remaining gap to close in this step. The exponential makes two half steps equal
// one whole step, so easing doesn't depend on the tick rate. At rate 5 and dt 1/60 it is about
// 0.08.
float blend(float dt, float rate) { return 1.0f - std::exp(-rate * dt); }

Node3D* node3d(SceneTree* tree, const std::string& name) { return Node3D::as_3d(tree->find_node(name)); }

} // namespace

DemoDriver::DemoDriver() : Node(NAME) { set_process_mode(ProcessMode::ALWAYS); }

std::string DemoDriver::position_text(glm::vec3 p) {
    return format("(%.2f, %.2f, %.2f)", double(p.x), double(p.y), double(p.z)).substr(0, 40);
}

// Only the search for the runner waits for START_DELAY; the clock that TIMEOUT is measured on
// starts with the first tick.
void DemoDriver::ready() {
    if (Services* s = Services::get()) s->audio().set_bus_volume_db(0, MAIN_BUS_DB);
    tree()->after(START_DELAY, this, [this] { _looking = true; }, true);
}

void DemoDriver::exit_tree() {
    // Nothing stays held once the autopilot is gone (the screen changed, the program ends).
    _let_go_moves();
    _let_go("interact");
    _let_go("jump");
}

void DemoDriver::_log(const std::string& text) const { log_print("[DemoDriver] " + text); }

// ---- every tick -------------------------------------------------------------------------------

void DemoDriver::physics_process(double dt_seconds) {
    const float dt = float(dt_seconds);
    t += dt_seconds;
    // The result is already settled, so later ticks must neither replace it nor press anything
    // again.
    if (_quitting) return;
    if (!_runner && _looking) _find_runner();
    CoreRunner* runner = _runner.get();
    if (runner) {
        _camera_pitch(dt);
        _wall_clearance(dt);
    }
    // The clock runs from the first tick, so a slice without a runner still ends.
    if (t > TIMEOUT) {
        _log("timeout \u2014 ending demo");
        const InputMode* m = Services::get() ? &Services::get()->input_mode() : nullptr;
        // Death is read from two places because the input mode can still report it when no runner
        // is held.
        const bool dead = (runner && runner->dead) || (m && m->mode() == Mode::DEAD);
        _end(dead ? Result::DIED : Result::TIMEOUT);
        return;
    }
    if (!runner) return;
    _status_lines();
    // WAYPOINTS[1] is not walked to: the swing of phase 1 covers that stretch. Phase 7 falls to
    // the default branch.
    switch (phase) {
    case 0: _walk_to(WAYPOINTS[0], dt); break;
    case 1: _grapple(dt); break;
    case 2: _walk_to(WAYPOINTS[2], dt); break;
    case 3: _walk_to(WAYPOINTS[3], dt); break;
    case 4: _charge(dt); break;
    case 5: _astrolabe(); break;
    case 6: _freeze(dt); break;
    default: _wait_to_quit(); break;
    }
}

void DemoDriver::_find_runner() {
    auto* runner = tree()->find<CoreRunner>(CoreRunner::NAME);
    if (!runner) return;
    _runner = runner;
    if (runner->cam) {
        _cam_rest_pitch = runner->cam->rotation().x;
        _cam_rest_position = runner->cam->position();
        // The view tilt is the runner's pitch plus the camera's own, so the camera's is cancelled
        // here, leaving 0.05 rad below level. With a camera tilt of -0.20 the neutral pitch is
        // 0.15.
        _neutral_pitch = -_cam_rest_pitch - 0.05f;
        _pitch_target = _neutral_pitch;
    }
    _log("active");
}

void DemoDriver::_camera_pitch(float dt) {
    CoreRunner* r = _runner.get();
    // Aiming the hook needs the exact pitch at once; otherwise the pitch glides to its target.
    if (_pitch_snap) r->set_pitch(_pitch_target);
    else r->set_pitch(r->pitch() + wrap_angle(_pitch_target - r->pitch()) * blend(dt, 5.0f));
}

void DemoDriver::_wall_clearance(float dt) {
    CoreRunner* r = _runner.get();
    if (!r->cam) return;
    const glm::vec3 eye = r->cam->global_position();
    RayQuery q(eye, eye + r->cam->forward() * RAY_CLEARANCE);
    // The runner's own body would otherwise be able to block the ray.
    q.exclude = {r};
    const RayHit hit = PhysicsWorld::of(*tree()).intersect_ray(q);
    // No hit counts as far away, which sends the camera back to its rest position.
    const float d = hit ? hit.distance : 999.0f;
    // Height belongs to the runner's view bob; the autopilot moves the camera in and out.
    glm::vec3 p = r->cam->position();
    const glm::vec3 rest = _cam_rest_position;
    if (d >= CAM_CLEARANCE) {
        const float k = blend(dt, 6.0f);
        p.x += (rest.x - p.x) * k;
        p.z += (rest.z - p.z) * k;
    } else {
        // Twice the rate of the return above, so the camera draws back from a wall faster than it
        // settles again.
        const float k = blend(dt, 12.0f);
        p.x += (rest.x - p.x) * k;
        // Local +z points backwards, so the shortfall is added to the rest position: a wall 0.3
        // too close asks for rest.z + 0.3. The distance is measured from the camera's present
        // place, so the request shrinks as it moves away.
        p.z += (rest.z + (CAM_CLEARANCE - d) - p.z) * k;
    }
    r->cam->set_position(p);
}

void DemoDriver::_status_lines() {
    // Numbers the half seconds so that each gets one report: t = 3.2 gives 6 and t = 3.5 gives 7.
    const long long slot = (long long)std::floor(2.0 * t);
    if (slot == _status_slot) return;
    _status_slot = slot;
    const CoreRunner* r = _runner.get();
    const PlanetaryStateBus* b = bus();
    const glm::vec3 pos = r ? r->global_position() : glm::vec3(0.0f);
    const float hv = r ? glm::length(flat(r->velocity)) : 0.0f;
    // Without a runner, hook and dead print -1; without a bus, busph prints -1 while th and cores
    // print 0.
    _log(format("t=%.1f phase=%d wp=%d pos=%s hv=%.2f hook=%d th=%.1f dead=%d busph=%d cores=%d", t, phase, wp,
                r ? position_text(pos).c_str() : "none", double(hv), r ? int(r->hook_state) : -1,
                b ? double(b->thermal_momentum()) : 0.0, r ? (r->dead ? 1 : 0) : -1, b ? int(b->current_phase()) : -1,
                b ? b->cores_carried() : 0));
    // Reports what the camera is looking at. "sky" with 999 means the ray met nothing, and "?" is
    // a collider without a name.
    std::string what = "sky";
    float dist = 999.0f;
    if (r && r->cam) {
        const glm::vec3 eye = r->cam->global_position();
        RayQuery q(eye, eye + r->cam->forward() * RAY_STATUS);
        q.exclude = {r};
        if (const RayHit hit = PhysicsWorld::of(*tree()).intersect_ray(q)) {
            what = hit.collider->name().empty() ? "?" : hit.collider->name();
            dist = hit.distance;
        }
    }
    _log(format("  cam pitch=%+.3f (target %+.3f) ray=%s dist=%.2f", double(r ? r->pitch() : 0.0f),
                double(_pitch_target), what.c_str(), double(dist)));
}

// ---- walking (phases 0, 2, 3) -----------------------------------------------------------------

void DemoDriver::_walk_to(glm::vec3 point, float dt) {
    CoreRunner* r = _runner.get();
    // A negative deadline means no walk is under way, so the first tick of a walk sets it and
    // later ticks leave it alone.
    if (_deadline < 0.0) _deadline = t + WALK_DEADLINE;
    // Height is ignored, so a waypoint counts as reached from above or below it.
    const glm::vec3 to = flat(point - r->global_position());
    const double dist = glm::length(to);
    // Every field must go back to its idle value, or the next walk would begin with an expired
    // deadline or an old distance.
    auto end_walk = [this] {
        _deadline = -1.0;
        _progress_dist = -1.0;
        _progress_timer = 0.0;
        _back_off = 0.0;
        _let_go_moves();
    };
    if (dist < WAYPOINT_REACH) {
        end_walk();
        _advance_phase();
        _log(format("phase -> %d (t=%.1f)", phase, t));
        return;
    }
    if (t > _deadline) {
        end_walk();
        // Running out of time in phase 2 suggests the crossing failed, so the grapple is tried
        // again a limited number of times. Other phases, or spent retries, move on to the next
        // phase.
        if (phase == 2 && _grapple_retries < MAX_GRAPPLE_RETRIES) {
            ++_grapple_retries;
            // Clearing this makes the grapple walk back to the launch point before it aims again.
            grappled = false;
            _hook_busy = false;
            phase = 1;
            _log(format("phase 2 stuck \u2014 retry grapple #%d (t=%.1f)", _grapple_retries, t));
        } else {
            _advance_phase();
            _log(format("_goto deadline \u2014 skip phase (t=%.1f)", t));
        }
        return;
    }
    // Progress means at least half a unit gained on the last recorded distance, so jitter doesn't
    // reset the timer. From a record of 8.0, reaching 7.6 still counts as stalled and 7.4 sets a
    // new record.
    if (_progress_dist < 0.0 || dist < _progress_dist - 0.5) {
        _progress_dist = dist;
        _progress_timer = 0.0;
    } else {
        _progress_timer += dt;
    }
    if (_back_off > 0.0) {
        _back_off -= dt;
        _face(-to, dt);
        _let_go("move_forward");
        _hold("move_back");
        if (_back_off <= 0.0) _let_go("move_back");
        return;
    }
    if (_progress_timer > STALL_SECONDS) {
        _progress_timer = 0.0;
        _progress_dist = -1.0;
        _let_go_moves();
        if (phase == 2 && _grapple_retries < MAX_GRAPPLE_RETRIES) {
            ++_grapple_retries;
            grappled = false;
            _hook_busy = false;
            // This path skips end_walk, so the deadline is cleared by hand; otherwise the next
            // phase 2 walk would inherit it.
            _deadline = -1.0;
            phase = 1;
            _log(format("wedged on the wall \u2014 re-grapple #%d (t=%.1f)", _grapple_retries, t));
        } else {
            // The walk's deadline keeps running, so repeated stalls still end in a skipped phase.
            _back_off = BACK_OFF_SECONDS;
            _log(format("no progress \u2014 backing off (t=%.1f)", t));
        }
        return;
    }
    _steer_to(point, dt);
}

// ---- the grapple (phase 1) --------------------------------------------------------------------

void DemoDriver::_grapple(float dt) {
    // Busy lasts from the click that fires the hook until the release has settled. Ticks during
    // the two settling waits do nothing here, and the timers carry the phase on.
    if (_hook_busy) {
        if (_swinging) _swing(dt);
        return;
    }
    CoreRunner* r = _runner.get();
    if (!grappled && glm::distance(r->global_position(), WAYPOINTS[0]) > LAUNCH_REACH) {
        _steer_to(WAYPOINTS[0], dt);
        return;
    }
    _let_go_moves();
    Node3D* anchor = node3d(tree(), "Anchor_Mid");
    // With nothing to hook onto, the phase is skipped instead of waiting for the timeout.
    if (!anchor) {
        _advance_phase();
        return;
    }
    if (r->cam) {
        const glm::vec3 w = glm::normalize(anchor->global_position() - r->cam->global_position());
        // Forward is -z, hence the negated parts: a target along +x gives a yaw of -PI/2.
        r->set_yaw(std::atan2(-w.x, -w.z));
        // The camera's own tilt is taken off because the runner's pitch is added to it. With w.y =
        // 0.5 and a camera tilt of -0.2, the pitch is 0.524 + 0.2 = 0.724. The clamp keeps
        // rounding from pushing asin out of its domain.
        _aim_pitch = std::asin(std::clamp(w.y, -1.0f, 1.0f)) - r->cam->rotation().x;
        r->set_pitch(_aim_pitch);
        _pitch_target = _aim_pitch;
        // Keeps the following ticks from easing away from the aim while the hook flies and the
        // runner swings.
        _pitch_snap = true;
    }
    _hook_busy = true;
    _click_right();
    tree()->after(HOOK_SETTLE, this, [this] {
        CoreRunner* r = _runner.get();
        if (!r || phase != 1 || !_hook_busy || _swinging) return;  // the run moved on meanwhile
        if (r->hook_state == CoreRunner::HookState::ATTACHED) {
            grappled = true;
            _log(format("hooked (t=%.1f)", t));
            _swinging = true;
            _swing_time = 0.0;
            _hold("move_forward");
        } else {
            _log("hook missed, retrying");
            // The phase is unchanged, so the next tick walks back if needed, aims and fires again.
            _hook_busy = false;
        }
    }, true);
}

void DemoDriver::_swing(float dt) {
    CoreRunner* r = _runner.get();
    // The swing runs towards -z, so it ends once z drops to the release line, or after SWING_MAX
    // seconds if that line is never reached.
    if (_swing_time < SWING_MAX && r->global_position().z > SWING_RELEASE_Z) {
        _hold("move_forward");
        _swing_time += dt;
        // Turns the view from the anchor back to neutral in a straight blend: halfway through
        // SWING_PITCH_BLEND the target is the mean of the two pitches.
        const float k = float(std::min(1.0, _swing_time / SWING_PITCH_BLEND));
        _pitch_target = _aim_pitch + (_neutral_pitch - _aim_pitch) * k;
        return;
    }
    _swinging = false;
    // A rope that already broke by itself needs no click (a click would fire a new hook).
    if (r->hook_state != CoreRunner::HookState::NONE) _click_right();
    // Forward stays held through this wait, carrying the runner on after the release. The busy
    // flag also stays set, so no new hook is fired before the phase changes.
    tree()->after(HOOK_SETTLE, this, [this] {
        if (phase != 1 || !_hook_busy) return;
        _let_go("move_forward");
        _hook_busy = false;
        _pitch_target = _neutral_pitch;
        _pitch_snap = false;
        _advance_phase();
        ++wp;
        _log(format("released, phase -> %d (t=%.1f)", phase, t));
    }, true);
}

// ---- cores and the charge (phase 4) -----------------------------------------------------------

void DemoDriver::_charge(float dt) {
    CoreRunner* r = _runner.get();
    PlanetaryStateBus* b = bus();
    if (!b) return;
    const bool full = b->thruster_fuel() >= b->thruster_fuel_max;
    const glm::vec3 at = r->global_position();
    // Picks the nearest core afresh on each tick, so the target changes by itself once one is
    // collected.
    if (!full && b->cores_carried() < 3) {
        Node3D* nearest = nullptr;
        float best = 0.0f;
        for (int i = 0; i < 5; ++i) {
            auto* core = dynamic_cast<VolatileCorePickup*>(tree()->find_node("Core_" + std::to_string(i)));
            if (!core || core->collected || !core->is_visible_in_tree()) continue;
            const float d = glm::distance(core->global_position(), at);
            if (nearest && d >= best) continue;
            nearest = core;
            best = d;
        }
        if (!nearest) {
            _let_go_moves();
            // Goes straight to the ending, skipping the astrolabe and the freeze.
            phase = 7;
            _log(format("no cores left to charge \u2014 aborting (t=%.1f)", t));
            return;
        }
        _steer_to(nearest->global_position(), dt);
        return;
    }
    if (!full) {
        Node3D* thruster = node3d(tree(), "MainThruster");
        if (!thruster) return;
        if (!_charge_pad_set) {
            // The bearing is normalised, so only its direction counts, about (0.37, 0, 0.93). The
            // distance is the standoff shortened by the inset, and the point is worked out once
            // and then kept.
            _charge_pad = thruster->global_position() +
                          glm::normalize(CHARGE_PAD_BEARING) * (CHARGE_STANDOFF - CHARGE_PAD_INSET);
            _charge_pad_set = true;
        }
        // Interact is held only within the standoff and let go before walking, so the runner
        // doesn't move with it pressed.
        if (glm::length(flat(thruster->global_position() - at)) > CHARGE_STANDOFF) {
            _let_go("interact");
            _steer_to(_charge_pad, dt);
        } else {
            _let_go_moves();
            _hold("interact");
        }
        return;
    }
    _let_go("interact");
    phase = 5;
    _log(format("charged (t=%.1f)", t));
}

// ---- the Astrolabe (phase 5) ------------------------------------------------------------------

void DemoDriver::_astrolabe() {
    if (astrolabe_opened || _astrolabe_busy) return;
    PlanetaryStateBus* b = bus();
    // Until a planner is registered on the bus, the phase simply tries again next tick.
    if (!b || !b->ref_as<AstrolabeUI>("astrolabe")) return;
    _astrolabe_busy = true;
    astrolabe_opened = true;
    _tap_key("T");
    // The planner is looked up again inside each timer, since it may have gone during the wait.
    tree()->after(0.8, this, [this] {
        auto* planner = bus()->ref_as<AstrolabeUI>("astrolabe");
        if (!planner) {
            _astrolabe_busy = false;
            return;
        }
        // Aimed once the map is open: opening it aims along the orbit at half power.
        if (planner->dest_world) {
            const glm::dvec2 to = *planner->dest_world - planner->planet_pos;
            // The length check matters because normalising a zero vector gives no usable
            // direction. An offset of (3, 4) becomes (0.6, 0.8).
            if (glm::length(to) > 0.0) planner->preview_dir = glm::normalize(to);
        }
        planner->preview_power = 1.0;
        auto* button = dynamic_cast<Button*>(planner->find_node("ExecuteButton"));
        _log(format("astrolabe open=%s fuel=%.0f btn=%s", planner->open ? "true" : "false",
                    double(bus()->thruster_fuel()), button ? "true" : "false"));
        // Emits the signal directly instead of clicking, so the disabled state has to be checked
        // here.
        if (button && !button->is_disabled()) button->pressed.emit();
        tree()->after(1.0, this, [this] {
            if (auto* p = bus()->ref_as<AstrolabeUI>("astrolabe")) p->close();
            burn_executed_flag = true;
            _astrolabe_busy = false;
            phase = 6;
            _log(format("burn executed (t=%.1f)", t));
        }, true);
    }, true);
}

// ---- the freeze (phase 6) ---------------------------------------------------------------------

void DemoDriver::_freeze(float dt) {
    CoreRunner* r = _runner.get();
    PlanetaryStateBus* b = bus();
    if (Node3D* thruster = node3d(tree(), "MainThruster")) {
        const glm::vec3 axis = thruster->global_position();
        // Fixed on the first tick that finds the thruster, so the runner has one steady place to
        // return to if it is pushed off.
        if (!_freeze_spot_set) {
            _freeze_spot = axis + glm::vec3(FREEZE_STANDOFF_SIDE, 0.0f, FREEZE_STANDOFF_BACK);
            _freeze_spot_set = true;
        }
        if (glm::length(flat(_freeze_spot - r->global_position())) > SPOT_REACH) {
            _at_spot = false;
            _steer_to(_freeze_spot, dt);
        } else {
            _let_go_moves();
            if (!_at_spot) {  // arrived: look at the thruster, then pan slowly round it
                _at_spot = true;
                const glm::vec3 d = flat(axis - r->global_position());
                if (glm::length(d) > 1e-3f) r->set_yaw(std::atan2(-d.x, -d.z));
            }
            _pan_time += dt;
            // Sways the view by 0.06 rad either way, one cycle taking 2PI / 0.22, about 29
            // seconds.
            _pitch_target = _neutral_pitch + FREEZE_LOOK_UP + std::sin(0.22f * float(_pan_time)) * 0.06f;
            // The sine is a turning speed here, not an angle, so the heading swings out and comes
            // back over about 37 seconds.
            r->set_yaw(r->yaw() + std::sin(0.17f * float(_pan_time)) * FREEZE_PAN_AMP * dt);
        }
    }
    // The timer must have run out and the last key press must have been released, or the same
    // pulse would be requested on several ticks.
    if (r->pulse_timer <= 0.0f && !_pulse_pending) {
        const std::vector<Node*> troopers = tree()->get_nodes_in_group("umbra_troopers");
        const bool near = std::any_of(troopers.begin(), troopers.end(), [&](Node* n) {
            const Node3D* t3 = Node3D::as_3d(n);
            return t3 && glm::distance(t3->global_position(), r->global_position()) <= PULSE_REACH;
        });
        if (near) {
            _log(format("pulsing, %d troopers alive (t=%.1f)", int(troopers.size()), t));
            _tap_key("Q", &_pulse_pending);
        }
    }
    if (r->dead) {
        _let_go_moves();
        // Starts the grace period at the moment of death; _wait_to_quit then finds it set and
        // doesn't announce a completed slice.
        _slice_end = t;
        phase = 7;
        _log(format("runner died in the freeze \u2014 ending after grace (t=%.1f)", t));
        return;
    }
    if (b && (b->current_phase() == Phase::SLICE_COMPLETE || b->current_phase() == Phase::SLICE_FAILED)) {
        _let_go_moves();
        phase = 7;
        _log(format("freeze ended phase=%s (t=%.1f)", std::to_string(int(b->current_phase())).c_str(), t));
    }
}

// ---- the end (phase 7) ------------------------------------------------------------------------

void DemoDriver::_wait_to_quit() {
    // Negative means the grace period hasn't begun, which is the case when phase 7 was entered
    // without a death.
    if (_slice_end < 0.0) {
        _slice_end = t;
        _log(format("slice complete \u2014 ending after grace (t=%.1f)", t));
    }
    if (t <= _slice_end + SLICE_END_GRACE) return;
    const PlanetaryStateBus* b = bus();
    const CoreRunner* r = _runner.get();
    const Phase p = b ? b->current_phase() : Phase::BOOT;
    // Completion is tested first, so a runner that dies during the grace after a completed slice
    // still counts as complete. Without a bus the phase reads as BOOT, which leaves died or
    // aborted.
    if (p == Phase::SLICE_COMPLETE) _end(Result::COMPLETE);
    else if ((r && r->dead) || p == Phase::SLICE_FAILED) _end(Result::DIED);
    else _end(Result::ABORTED);
}

void DemoDriver::_end(Result result) {
    // Indexed by the numeric value of Result, so the names must stay in the order of that enum.
    static constexpr const char* NAMES[] = {"running", "complete", "died", "timeout", "aborted"};
    _result = result;
    _quitting = true;
    _let_go_moves();
    _let_go("interact");
    _log(std::string("result=") + NAMES[int(result)]);
    // The argument is 0 whatever happened; the outcome is in _result and the log line.
    tree()->quit(0);
}

// ---- steering and input -----------------------------------------------------------------------

void DemoDriver::_face(glm::vec3 direction, float dt) {
    const glm::vec3 d = flat(direction);
    // Almost on top of the target there is no reliable direction, so the present heading is kept.
    if (glm::length(d) < 1e-4f) return;
    const glm::vec3 n = glm::normalize(d);
    CoreRunner* r = _runner.get();
    const float want = std::atan2(-n.x, -n.z);
    // Wrapping the difference takes the short way round: from 3.0 to -3.0 it turns by +0.28, not
    // -6. The cap at 1 stops a long tick from overshooting.
    r->set_yaw(r->yaw() + wrap_angle(want - r->yaw()) * std::min(1.0f, 10.0f * dt));
}

void DemoDriver::_steer_to(glm::vec3 point, float dt) {
    CoreRunner* r = _runner.get();
    _face(point - r->global_position(), dt);
    _hold("move_forward");
    _let_go("move_back");
    // Standing still on the floor is taken as being blocked, so it tries a jump. That also holds
    // at the first tick of a walk from rest.
    if (glm::length(flat(r->velocity)) < 0.5f && r->is_on_floor()) _tap_jump();
}

// Callers repeat this on every tick, and the check turns that into a single press.
void DemoDriver::_hold(const char* action) {
    if (!Input::get().is_action_pressed(action)) Input::get().action_press(action);
}

void DemoDriver::_let_go(const char* action) {
    if (Input::get().is_action_pressed(action)) Input::get().action_release(action);
}

void DemoDriver::_let_go_moves() {
    _let_go("move_forward");
    _let_go("move_back");
}

// One tap at a time: until the timer releases the key, further requests are dropped.
void DemoDriver::_tap_jump() {
    if (_jump_pending) return;
    _jump_pending = true;
    Input::get().action_press("jump");
    tree()->after(TAP_SECONDS, this, [this] {
        _jump_pending = false;
        _let_go("jump");
    }, true);
}

void DemoDriver::_click_right() {
    if (_click_pending) return;
    _click_pending = true;
    InputEvent ev;
    ev.type = InputType::MOUSE_BUTTON;
    ev.button = MouseButton::RIGHT;
    ev.pressed = true;
    // The middle of the viewport, where the camera has been aimed.
    ev.position = tree()->viewport_size() * 0.5f;
    Input::get().parse_input_event(ev);
    // The timer keeps its own copy of the event and changes it into the release, which is why the
    // lambda is mutable.
    tree()->after(TAP_SECONDS, this, [this, ev]() mutable {
        _click_pending = false;
        ev.pressed = false;
        Input::get().parse_input_event(ev);
    }, true);
}

// The timer writes through pending when the key is released, so it must point to something that
// lives that long, such as a member of this node. Null means the caller doesn't track the press.
void DemoDriver::_tap_key(const char* key, bool* pending) {
    if (pending) *pending = true;
    InputEvent ev;
    ev.type = InputType::KEY;
    ev.key = key;
    ev.pressed = true;
    Input::get().parse_input_event(ev);
    tree()->after(TAP_SECONDS, this, [ev, pending]() mutable {
        if (pending) *pending = false;
        ev.pressed = false;
        Input::get().parse_input_event(ev);
    }, true);
}

// Serves phases 0 to 3, which follow one another; later phases assign their successor directly.
void DemoDriver::_advance_phase() { ++phase; }

} // namespace kel::game
