/*
 * Drives one attempt at the slice as a state machine. process() advances the current state each
 * frame, while signals from the PlanetaryStateBus (a burn, a fall, heat running out) change state
 * from outside that loop. Results go back out as bus values, objectives, prompts, sounds and radio
 * cues. Heat setters on the bus can call _die() before they return, so the steps after them check
 * state again. A rewind clears the per-attempt flags and goes back through begin_slice(), while
 * _start() connects the signals once for the node's life.
 */
#include "game/overworld/loop/CoreLoopManager.h"

#include "game/art/SectorArt.h"
#include "game/progress/PlayerOptions.h"

#include "engine/core/Log.h"
#include "engine/core/NodeRef.h"
#include "engine/core/SceneTree.h"
#include "engine/input/Input.h"
#include "engine/scene3d/Node3D.h"
#include "game/overworld/interface/DeathOverlay.h"
#include "game/overworld/planner/AstrolabeUI.h"
#include "game/overworld/radio/AudioIntegrator.h"
#include "game/overworld/roles/SliceRoles.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/services/InputMode.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "game/services/Sfx.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace kel::game {

namespace {

Services& svc() { return *Services::get(); }

float distance_3d(Node* a, Node* b) {
    const Node3D* p = Node3D::as_3d(a);
    const Node3D* q = Node3D::as_3d(b);
    // Minus one stands for "no distance", since a real one cannot be negative. Callers test the
    // sign before comparing with a range, or a missing node would count as near.
    if (!p || !q) return -1.0f;
    return glm::distance(p->global_position(), q->global_position());
}

} // namespace

CoreLoopManager::CoreLoopManager() : Node("CoreLoopManager") { set_process_mode(ProcessMode::ALWAYS); }

// ---- start-up -------------------------------------------------------------------------------

void CoreLoopManager::ready() {
    // MainGameController emits this event a frame after building the level, so _start() finds the
    // encounter in place. Without a builder, the first process() call starts the slice instead.
    if (auto* builder = dynamic_cast<WorldReadyRole*>(tree()->find_node("MainGameController")))
        builder->world_ready_event().connect(this, [this] { _start(); });
    else
        _start_next_frame = true;
}

void CoreLoopManager::_start() {
    // Running twice would connect every bus handler twice, and one fall would then be handled two
    // times.
    if (started || !Services::get()) return;
    started = true;
    _encounter = tree()->find_node("UmbraEncounter");
    // The raw pointer is read back only through _encounter_node(), which checks this token first.
    _encounter_life = _encounter ? _encounter->life_token() : std::weak_ptr<void>();
    PlanetaryStateBus& bus = svc().bus();
    bus.burn_executed.connect(this, &CoreLoopManager::_on_burn_executed);
    bus.runner_fell.connect(this, [this] {
        // DEAD and COMPLETE are final until a rewind: a fall after either must not open a second
        // death or undo a finished slice.
        if (started && state != S::DEAD && state != S::COMPLETE) _die(CAUSE_VOID);
    });
    bus.thermal_changed.connect(this, [this](float v) {
        if (v <= 0.0f && started && state != S::DEAD && state != S::COMPLETE) _die(CAUSE_FROZE);
    });
    _words = std::make_unique<DeviceWording>(bus);
    begin_slice();
}

// Sets the state and the opening texts but clears no timers or flags. On the first start they
// still hold their initial values; on_rewind_requested() resets them before calling this.
void CoreLoopManager::begin_slice() {
    PlanetaryStateBus& bus = svc().bus();
    state = S::THAW;
    bus.set_current_phase(Phase::THAW);
    bus.set_objective(format("HARVEST VOLATILE CORES  (0/%d)", TUNE.cores_required));
    bus.set_prompt("");
    svc().sfx().play("charge", -6.0f);
    _queue_radio("intro_pancake");
    _queue_radio("first_hook");
}

// ---- per frame ------------------------------------------------------------------------------

void CoreLoopManager::process(double dt) {
    if (!started) {
        if (_start_next_frame) {
            _start_next_frame = false;
            _start();
        }
        return;
    }
    switch (state) {
    case S::THAW: _thaw(dt); break;
    case S::CHARGING: _charging(dt); break;
    case S::BURN:
        // The freeze has two ways in from BURN: this distance check and the timer set in
        // _on_burn_executed(). Whichever comes second is stopped by _freeze_entered.
        if (svc().bus().solar_distance() >= TUNE.freeze_solar_jump) _begin_freeze();
        break;
    case S::FREEZE: _freeze(dt); break;
    default: break;
    }
}

void CoreLoopManager::_thaw(double dt) {
    PlanetaryStateBus& bus = svc().bus();
    // At 0.004 per second, a rise of 0.1 takes 25 seconds. Both this and the heat drain stop once
    // the state leaves THAW, as _charging() applies neither.
    bus.set_solar_distance(float(bus.solar_distance() + TUNE.thaw_solar_rate * dt));
    bus.set_thermal_momentum(float(bus.thermal_momentum() - TUNE.thaw_thermal_drain * dt));
    if (state != S::THAW) return;  // the drain may have killed
    if (bus.solar_distance() >= TUNE.warn_at_solar && !_warned) {
        _warned = true;
        svc().sfx().play("thermal_warning");
        bus.set_prompt("THE SUN IS DYING \u2014 KEEP HARVESTING");
        _queue_radio("atmo_clamp");
    }
    if (bus.cores_carried() >= TUNE.cores_required) {
        state = S::CHARGING;
        charge_progress = 0.0;
        charge_latched = false;
        _words->say_objective(PlayerOptions::flag(svc().save(), PlayerOptions::CHARGE_TOGGLE) ? OBJECTIVE_CHARGE_TOGGLE
                                                                                               : OBJECTIVE_CHARGE);
        bus.set_prompt("");
    }
}

void CoreLoopManager::_charging(double dt) {
    Node* runner = _runner();
    Node* thruster = _thruster();
    const float d = distance_3d(runner, thruster);
    // With the runner or thruster not found, the charge is left as it stands, neither advanced nor
    // reset.
    if (d < 0.0f) return;
    PlanetaryStateBus& bus = svc().bus();
    const bool near = d < CHARGE_RANGE;
    // Stepping out of range loses the whole partial charge, even at 2.9 of 3 seconds, and drops
    // the latch, so coming back needs a new press.
    if (!near) {
        charge_progress = 0.0;
        charge_latched = false;
        bus.set_prompt("");
        return;
    }
    // Held, or toggled by presses for players who cannot hold a key that long.
    const bool toggle = PlayerOptions::flag(svc().save(), PlayerOptions::CHARGE_TOGGLE);
    const bool gameplay = svc().input_mode().is_gameplay();
    // Clearing the latch here keeps a charge from staying latched when the player turns the toggle
    // option off midway.
    if (!toggle) charge_latched = false;
    else if (gameplay && Input::get().is_action_just_pressed("interact")) charge_latched = !charge_latched;
    const bool asked = toggle ? charge_latched : Input::get().is_action_pressed("interact");
    // Leaving gameplay mode resets the progress but not the latch, so a toggled charge starts
    // again from zero when play returns, without another press.
    if (!gameplay || !asked) {
        bus.set_prompt(format(DeviceWording::wording(toggle ? PROMPT_TOGGLE : PROMPT_HOLD).c_str(), TUNE.cores_required));
        charge_progress = 0.0;
        return;
    }
    if (bus.cores_carried() < TUNE.cores_required) {
        bus.set_prompt(format("NEED %d MORE CORES", TUNE.cores_required - bus.cores_carried()));
        return;
    }
    charge_progress += dt;
    bus.set_prompt(format("CHARGING %d%%", int(charge_progress / TUNE.charge_seconds * 100.0)));
    // True on the frame that crosses a multiple of 0.5 s: with dt 0.016 and progress 0.51, the
    // remainder 0.01 is below dt. The last argument climbs from 1 towards 2, being 1.5 at half
    // charge.
    if (std::fmod(charge_progress, 0.5) < dt)
        svc().sfx().play("charge", -4.0f, float(1.0 + charge_progress / TUNE.charge_seconds));
    if (charge_progress < TUNE.charge_seconds) return;

    // Cores are paid only here, at the end, so a broken-off charge costs none. Carrying 5 leaves
    // 2.
    bus.set_cores_carried(bus.cores_carried() - TUNE.cores_required);
    bus.set_thruster_fuel(bus.thruster_fuel_max);
    if (auto* pilot = dynamic_cast<ChargeThrusterRole*>(thruster)) pilot->ignite_pilot();
    svc().sfx().play("burn");
    bus.camera_trauma.emit(0.5f);
    // The phase already reads BURN while the state is BURN_READY, which lasts until
    // _on_burn_executed() accepts a course or the fuel runs too low.
    state = S::BURN_READY;
    bus.set_current_phase(Phase::BURN);
    _words->say_objective(OBJECTIVE_OPEN_MAP);
    _words->say_prompt(PROMPT_OPEN_MAP);
    _queue_radio("first_burn");
}

void CoreLoopManager::_freeze(double dt) {
    PlanetaryStateBus& bus = svc().bus();
    const double before = freeze_timer;
    freeze_timer += dt;
    double drain = TUNE.freeze_drain_base;
    const float d = distance_3d(_runner(), _thruster());
    // An unknown distance keeps the full drain. Over 90 seconds the base rate takes 40.5 heat and
    // the shelter rate 10.8, before the troopers' share.
    if (d >= 0.0f && d < TUNE.thruster_shelter_radius) drain = TUNE.freeze_drain_near_thruster;
    if (auto* enc = dynamic_cast<EncounterRole*>(_encounter_node())) drain += enc->channeling_drain();
    const double suit = svc().save().upgrade_amount("thermal_suit");
    // The suit is a percentage cut on the whole drain, troopers included: 30 turns 0.45 into
    // 0.315. The floor of 0.2 means no suit above 80 helps further.
    if (suit > 0.0) drain *= std::max(0.2, 1.0 - suit / 100.0);
    bus.set_thermal_momentum(float(bus.thermal_momentum() - drain * dt));
    if (state != S::FREEZE) return;  // frozen solid inside that assignment
    // Once every 6 s while the heat is low, the first on the freeze's first frame.
    const double whole = std::floor(freeze_timer);
    // Comparing with the time before this frame catches the crossing of a whole second: 5.99 to
    // 6.01 plays the sound, 6.01 to 6.03 does not.
    if (bus.thermal_momentum() < 30.0f && std::fmod(whole, 6.0) == 0.0 && before <= whole)
        svc().sfx().play("thermal_warning");
    if (freeze_timer >= TUNE.freeze_duration) _complete();
}

// ---- the burn -------------------------------------------------------------------------------

void CoreLoopManager::_on_burn_executed(glm::vec2 /*dv*/, float /*cost*/) {
    // BURN is accepted as well, so another burn made while the freeze is pending is counted and
    // judged again.
    if (state != S::BURN_READY && state != S::BURN) return;
    PlanetaryStateBus& bus = svc().bus();
    bus.burn_count += 1;
    if (!_first_burn_done) {
        _first_burn_done = true;
        bus.set_thermal_momentum(float(bus.thermal_momentum() - TUNE.burn_thermal_cost));
        bus.quake_event.emit(float(TUNE.burn_quake_intensity));
        svc().sfx().play("quake");
        // Without this return the lines below would overwrite DEAD with BURN and bring on a freeze
        // after the death.
        if (state == S::DEAD) return;  // the burn's heat cost froze the core
    }
    bool aligned = true;  // without a planner every burn counts as aligned
    if (auto* planner = bus.ref_as<AstrolabeUI>("astrolabe")) aligned = planner->course_is_aligned();
    if (aligned) {
        state = S::BURN;
        bus.set_objective("COURSE SET \u2014 THE FREEZE IS COMING");
        bus.set_prompt("");
        // The state is tested again when the timer fires, because the core may have died or the
        // freeze begun in the meantime.
        tree()->after(ALIGNED_FREEZE_DELAY, this, [this] { if (state == S::BURN) _begin_freeze(); }, true);
        return;
    }
    bus.set_objective("COURSE MISALIGNED \u2014 BURN TOWARD THE " + SectorArt::corridor_name());
    // With 60 fuel or more the state stays BURN_READY and no timer runs, so the player can try
    // again. With 45 left no correction is possible, and the freeze follows after 4 seconds.
    if (bus.thruster_fuel() < BURN_FUEL_COST && state == S::BURN_READY) {
        state = S::BURN;
        // Fuel left but less than a burn costs: "spent" and "if fuel remains" would both
        // contradict the fuel count the HUD shows, so the words say what is true.
        bus.set_objective(bus.thruster_fuel() <= 0.0f ? "THRUSTERS SPENT \u2014 DRIFTING INTO THE FREEZE"
                                                      : "TOO LITTLE FUEL FOR ANOTHER BURN \u2014 DRIFTING INTO THE FREEZE");
        bus.set_prompt("");
        tree()->after(DRIFT_FREEZE_DELAY, this, [this] { if (state == S::BURN) _begin_freeze(); }, true);
        return;
    }
    _words->say_prompt(PROMPT_REOPEN_MAP);
}

void CoreLoopManager::_begin_freeze() {
    // Stays set until a rewind, so a late timer cannot restart the freeze clock or call the
    // encounter twice.
    if (_freeze_entered) return;
    _freeze_entered = true;
    PlanetaryStateBus& bus = svc().bus();
    freeze_timer = 0.0;
    state = S::FREEZE;
    bus.set_current_phase(Phase::FREEZE);
    bus.set_solar_distance(float(TUNE.freeze_solar_jump));
    svc().sfx().play("freeze");
    bus.set_objective("SURVIVE THE FREEZE \u2014 STAY NEAR THE LIT THRUSTER");
    _queue_radio("first_freeze");
    _queue_radio("umbra_reveal");  // the troopers she sends drop now
    if (auto* enc = dynamic_cast<EncounterRole*>(_encounter_node())) enc->begin_encounter(TUNE.umbra_count);
}

void CoreLoopManager::_complete() {
    PlanetaryStateBus& bus = svc().bus();
    // Set before anything is emitted, so that the fall and heat handlers ignore whatever follows.
    state = S::COMPLETE;
    bus.set_current_phase(Phase::SLICE_COMPLETE);
    bus.set_objective("SLICE COMPLETE \u2014 ORBIT SUSTAINED");
    bus.set_prompt("");
    svc().sfx().play("success");
    svc().save().mark_result(true);
    bus.slice_complete.emit();
    _queue_radio("victory");
    // The slice's last act, when the level holds it, ends at the main menu by itself.
    if (auto* epilogue = dynamic_cast<SliceEpilogueRole*>(tree()->find_node("HeliovoreEncounter"));
        epilogue && epilogue->takes_over_completion())
        return;
    SceneTree* t = tree();
    // Bound to the slice's screen, not to this node: the way out happens whatever part of the
    // slice goes first, and through the pause menu, but never after the slice is left (a
    // player who quit to the menu and started something else must not be thrown out of it).
    // It waits for the victory's lines to be said, within a bound.
    AudioIntegrator::change_screen_when_said(t, "scenes/ui/MainMenu", MENU_DELAY, RADIO_WAIT_MAX, "CoreLoopManager");
}

// ---- death and the rewind -------------------------------------------------------------------

void CoreLoopManager::_die(const std::string& cause) {
    // Set first, so that further falls or heat changes during the steps below do not call _die()
    // again.
    state = S::DEAD;
    // A death with the map open would leave it over the game after the rewind.
    _close_planner();
    // With no overlay to offer the button, the rewind runs at once, inside the bus call that
    // caused the death.
    if (auto* overlay = tree()->find<DeathOverlay>("DeathOverlay")) overlay->show_death(cause);
    else on_rewind_requested();
}

double CoreLoopManager::freeze_seconds_left() const {
    return std::max(0.0, TUNE.freeze_duration - freeze_timer);
}

void CoreLoopManager::on_rewind_requested() {
    Services& s = svc();
    PlanetaryStateBus& bus = s.bus();
    s.sfx().play("rewind");
    s.save().add_rewind();
    s.save().award_hook_upgrade(bus.rewind_count);
    // MainGameController answers this by withdrawing the choice card and closing the pause menu,
    // before the input mode is set to OVERWORLD below.
    bus.chrono_rewind_triggered.emit();
    bus.reset_run();
    if (auto* enc = dynamic_cast<EncounterRole*>(_encounter_node())) enc->full_reset();
    // A _freeze_entered left set would keep the next attempt from ever reaching its freeze.
    _freeze_entered = _first_burn_done = _warned = false;
    freeze_timer = 0.0;
    charge_progress = 0.0;
    if (auto* runner = dynamic_cast<RunnerRole*>(_runner())) {
        runner->revive({0.0f, 2.5f, 0.0f});
        // Read after award_hook_upgrade() above, so an upgrade earned by this rewind already
        // counts: a bonus of 4 gives a range of 30.
        runner->set_hook_range(float(26.0 + s.save().get_hook_bonus()));
    }
    if (auto* overlay = tree()->find<DeathOverlay>("DeathOverlay")) overlay->hide_overlay();
    // A rewind can also arrive through request_rewind() without a death, so the map may still be
    // open here.
    _close_planner();
    s.input_mode().set_mode(Mode::OVERWORLD);
    begin_slice();
}

// ---- helpers --------------------------------------------------------------------------------

void CoreLoopManager::_close_planner() {
    if (auto* planner = svc().bus().ref_as<AstrolabeUI>("astrolabe")) planner->close();
}

void CoreLoopManager::_queue_radio(const char* cue) {
    if (auto* radio = tree()->find<AudioIntegrator>("AudioIntegrator")) radio->queue_radio(cue);
}

Node* CoreLoopManager::_runner() const { return tree()->find_node("CoreRunner"); }

Node* CoreLoopManager::_thruster() const { return tree()->get_first_node_in_group("charge_thruster"); }

// An expired token yields null in place of a dangling pointer. A token that was never set also
// counts as expired, which covers a level without the encounter.
Node* CoreLoopManager::_encounter_node() const { return _encounter_life.expired() ? nullptr : _encounter; }

} // namespace kel::game
