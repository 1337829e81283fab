/*
 * Steps the escape as a chain of timed stages: two bus signals enter it, and from then on
 * physics_process runs the current stage's branch once per tick. Each branch moves the bus's solar
 * distance and heat, adds to the measures and calls _enter when its goal or its time limit is
 * reached. The solar distance carries over from stage to stage, and the park ends when it drops
 * below 0.15; _victory then ranks the measures and shows the card. _enter zeroes stage_timer, so a
 * value taken from the timer must be read before it. The helpers are called every tick and mostly
 * pass on only changes, and scene nodes that are not found are skipped.
 */
#include "game/overworld/finale/FinaleSequence.h"

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/gfx3d/Primitives.h"
#include "engine/gfx3d/StandardMaterial3D.h"
#include "engine/input/Input.h"
#include "engine/input/InputPrompt.h"
#include "engine/scene3d/MeshNode.h"
#include "engine/scene3d/Path3D.h"
#include "engine/scene3d/PointLight3D.h"
#include "engine/ui/Control.h"
#include "engine/ui/Label.h"
#include "engine/ui/Range.h"
#include "game/art/SectorArt.h"
#include "game/overworld/actors/CoreRunner.h"
#include "game/overworld/actors/GrappleAnchor.h"
#include "game/overworld/radio/AudioDirector.h"
#include "game/overworld/radio/AudioIntegrator.h"
#include "engine/core/NodeRef.h"
#include "game/overworld/roles/SliceRoles.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/services/InputMode.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "game/services/Sfx.h"
#include "game/services/WaypointTracker.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace kel::game {

namespace {

// Null while no Services exist, so callers test the result; physics_process does so once for the
// stage ticks below it.
PlanetaryStateBus* bus() { return Services::get() ? &Services::get()->bus() : nullptr; }

void play(const char* effect, float db = 0.0f, float pitch = 1.0f) {
    if (Services* s = Services::get()) s->sfx().play(effect, db, pitch);
}

constexpr Color CORE_GLOW{1.0f, 0.62f, 0.22f};
constexpr Color CHAMBER_RIM{1.0f, 0.78f, 0.4f};

using Course = EscapeMapRole::Course;

} // namespace

FinaleSequence::FinaleSequence() : Node(NAME) {}

FinaleSequence::~FinaleSequence() = default;

// Looks up the overlay and bars once and keeps them as references; one that is missing or of
// another type leaves its reference empty, and each use tests for that. Nothing runs until one of
// the two bus signals arrives.
void FinaleSequence::ready() {
    _core_overlay = dynamic_cast<Control*>(tree()->find_node("ChronoCoreOverlay"));
    _shockwave = dynamic_cast<ProgressBar*>(tree()->find_node("ShockwaveProgress"));
    _meter_bar = dynamic_cast<ProgressBar*>(tree()->find_node("FinaleMeter"));
    _meter_caption = dynamic_cast<Label*>(tree()->find_node("FinaleMeterCaption"));
    if (PlanetaryStateBus* b = bus()) {
        b->supernova_sequence_started.connect(this, [this] { start(); });
        b->continental_brake_engaged.connect(this, [this] { brake(); });
    }
}

// The compass is a global service: a finale left half-flown (the pause menu's way out) must
// not leave it pointing into a world that is gone.
void FinaleSequence::exit_tree() {
    _point("", {});
    Node::exit_tree();
}

// ---- the stages -----------------------------------------------------------------------------

void FinaleSequence::start() {
    active = true;
    // Ignition fires only while this is false, so a second escape needs it cleared here.
    _ignited = false;
    shockwave_progress = 0.0;
    measures = EscapeMeasures{};
    measures.supernova = true;
    rank.clear();
    _enter(Stage::CHRONO_CORE_DIVE);
    _build_chamber();
    if (Node* n = tree()->find_node("CoreRunner")) {
        if (auto* runner = dynamic_cast<RunnerRole*>(n)) {
            runner->revive(DIVE_POINT);
            // Facing the chamber, looking down into it.
            runner->set_view_angles(0.0f, -0.9f);
        }
    }
    _instruct("DIVE INTO THE PLANETARY CORE!");
    _point("CORE CHAMBER", CHAMBER_AT + glm::vec3(0.0f, CHAMBER_CORE_HEIGHT, 0.0f));
    if (PlanetaryStateBus* b = bus()) b->set_objective(SURF_OBJECTIVE);
    _say("supernova_surf");  // the cue tells it; the script's telling would say it twice
    _trauma(0.5f);
}

// With a finale already running, the measures and shockwave_progress are kept, so the dive and
// surf still count in the rank. How far the shockwave had come then decides whether there is a
// brake to fly at all (see _brake_tick).
void FinaleSequence::brake() {
    if (!active) {
        // Offered before the finale runs, the air-brake starts it at its brake.
        active = true;
        // Must be zero here: a value above 0.8 would end the brake on its first tick.
        shockwave_progress = 0.0;
        measures = EscapeMeasures{};
        rank.clear();
        _trauma(0.5f);
        play("quake", -2.0f, 0.7f);
        if (PlanetaryStateBus* b = bus()) b->set_objective(BRAKE_OBJECTIVE);
    }
    // Only the surf's ticks watch the vent button, so a vent open when the choice comes would stay
    // open through the brake unless closed here.
    _set_venting(false);
    _course(int(Course::NONE));
    _enter(Stage::CONTINENTAL_BRAKE);
    _instruct("CONTINENTAL BRAKE \u2014 PANGEA FAULT LOCK!");
}

// The one place where the stage changes. It clears what belongs to the stage being left, so
// callers set the new instruction, prompt or pointer after it. The meter stays hidden until the
// next stage's tick writes to it.
void FinaleSequence::_enter(Stage s) {
    stage = s;
    stage_timer = 0.0;
    clutch = 0.0;
    // The surf's bar belongs to the surf.
    if (ProgressBar* bar = _shockwave.get(); bar && s != Stage::DUAL_SURF) bar->hide();
    _hide_meter();
    // The dive is spared because start() points at the chamber itself; the surf and the brake set
    // their own targets as they tick.
    if (s != Stage::CHRONO_CORE_DIVE) _point("", {});
    // The corridor is opened here so that each way into the park gets it. This call also finds the
    // star map if no earlier stage has, and _park_tick reads the reference it leaves.
    if (s == Stage::PARALLEL_PARK) _course(int(Course::CORRIDOR));
}

// At most one stage runs per tick: a branch that calls _enter finishes, and the new stage starts
// on the next tick with stage_timer equal to that dt. Without a bus the timer stands still too, so
// no stage time is lost.
void FinaleSequence::physics_process(double dt) {
    if (!active || stage == Stage::VICTORY) return;
    PlanetaryStateBus* b = bus();
    if (!b) return;
    stage_timer += dt;
    switch (stage) {
    case Stage::CHRONO_CORE_DIVE:
        _instruct("GRAPPLE DOWN \u2014 THE CORE CHAMBER");
        _rumble(0.2f);
        // Darkens by 0.02 a second, which makes 0.1 at the end of a full 5 s dive; the 0.4 cap
        // would take 20 s to reach.
        _overlay(float(std::clamp(stage_timer * 0.02, 0.0, 0.4)));
        _prompt(InputPrompt::format("AIM AT THE GLOWING CORE BELOW \u2014 {hook_grapple} TO GRAPPLE IT"));
        // Tested before the time limit, so a hook that catches on the very last tick still counts
        // as latched.
        if (_chamber_latched()) {
            measures.dive_latched = true;
            _plug_core();
            _say("escape_plugged");
            _enter(Stage::SUPERNOVA_IGNITE);
        } else if (stage_timer >= DIVE_SECONDS) {
            _say("escape_unplugged");
            _enter(Stage::SUPERNOVA_IGNITE);
        }
        break;
    case Stage::SUPERNOVA_IGNITE:
        _instruct("PLUG THE CHRONO-CORE \u2014 TACHYON BEAM FIRING!");
        _overlay(0.8f);
        _rumble(1.0f);
        if (stage_timer >= IGNITE_SECONDS && !_ignited) {
            _ignited = true;
            // The fade starts from the 0.8 set earlier in this same tick and runs to 0 while the
            // surf is already under way.
            if (Control* o = _core_overlay.get()) {
                auto tw = tree()->create_tween(this);
                tw->tween_method<float>([o](float a) { o->set_opacity(a); }, o->opacity(), 0.0f, 1.0);
            }
            shockwave_progress = 0.0;
            // The start of the fall. By this code's own rates the surf takes 60 s x 0.002 = 0.12
            // off it, which leaves 0.88 for the brake and the park.
            b->set_solar_distance(1.0f);
            b->set_thermal_momentum(10.0f);
            // Said here, it replaces the freeze's low-heat advice the cold core would raise.
            _last_prompt.clear();
            // _prompt drops a text equal to the last one it sent; with that memory cleared, this
            // one is certain to go out.
            _prompt(SURF_PROMPT);
            play("burn", 0.0f, 0.6f);
            _enter(Stage::DUAL_SURF);
            _instruct("SHOCKWAVE INCOMING \u2014 ANGLE THE PLATE AT 45 DEGREES!");
        }
        break;
    case Stage::DUAL_SURF: {
        // Reaches 0.8 after 40 s and 1.0 after 50 s, and goes on to 1.8 by the end of the 90 s.
        // _brake_tick reads it later, so it is not reset when the surf ends.
        shockwave_progress += 0.02 * dt;
        if (ProgressBar* bar = _shockwave.get()) {
            bar->set_value(shockwave_progress * 100.0);
            bar->show();
        }
        // Seconds 0 to 30 surf, 30 to 60 weave and 60 to 90 surf again. The tick that reaches 90 s
        // gives a remainder of 30 and so runs the weave branch once more, just before the stage
        // ends.
        _surf_tick(dt, std::fmod(stage_timer, SURF_CYCLE) < SURF_CYCLE * 0.5);
        if (stage_timer >= SURF_SECONDS) {
            _set_venting(false);
            _course(int(Course::NONE));
            _enter(Stage::CONTINENTAL_BRAKE);
            _instruct("CONTINENTAL BRAKE \u2014 PANGEA FAULT LOCK!");
            b->set_objective(BRAKE_OBJECTIVE);
            _prompt("");  // the surf has warmed the core
        }
        break;
    }
    case Stage::CONTINENTAL_BRAKE: _brake_tick(dt); break;
    case Stage::PARALLEL_PARK: _park_tick(dt); break;
    case Stage::VICTORY: break;
    }
}

// The surf's halves: venting at the thruster, then weaving the debris on the star map.
void FinaleSequence::_surf_tick(double dt, bool surfing) {
    PlanetaryStateBus* b = bus();
    const float fdt = float(dt);
    if (surfing) {
        // True only in the second surfing half, from 60 s on, once the weave is over. It holds on
        // every tick of that half, and nothing here remembers that the cue was already sent.
        if (measures.weaved && measures.debris_hits == 0) _say("escape_weave_clean");
        _instruct("SURF THE SHOCKWAVE \u2014 VENT THE THRUSTERS!");
        _course(int(Course::NONE));
        b->set_solar_distance(b->solar_distance() - 0.002f * fdt);
        b->set_thermal_momentum(b->thermal_momentum() + 0.5f * fdt);
        // Looked up and pointed at each tick; with no thruster in the group there is no pointer,
        // and _vent_held stays false as well.
        if (auto* thruster = dynamic_cast<Node3D*>(tree()->get_first_node_in_group("charge_thruster")))
            _point("VENT AT THE THRUSTER", thruster->global_position() + glm::vec3(0.0f, 1.0f, 0.0f));
        const bool vent = _vent_held();
        _set_venting(vent);
        if (vent) {
            _say("escape_venting");
            // Comes on top of the 0.5 a second added above, so venting warms the core by 2.0 a
            // second: 30 s of it adds 60. This step also caps the total at 100.
            b->set_thermal_momentum(std::min(100.0f, b->thermal_momentum() + VENT_HEAT_RATE * fdt));
            measures.vented_seconds += dt;
            _vent_tone += dt;
            if (_vent_tone >= 0.5) {
                _vent_tone = 0.0;
                // Raises the tone's pitch with the total vented: 1.0 at the start, 1.4 after 15 s,
                // and 1.8 from 30 s on.
                const double full = std::min(1.0, measures.vented_seconds / EscapeRank::VENT_FULL_SECONDS);
                play("charge", -5.0f, float(1.0 + full * 0.8));
            }
            _prompt("VENTING \u2014 THE SHOCKWAVE'S HEAT POURS INTO THE CORE");
        } else {
            _vent_tone = 0.5;  // the tone sounds as soon as venting starts
            // The remainder starts over at 60 s, so each surfing half allows 10 s before the
            // warning. Any venting at all, even in the first half, rules it out for good.
            if (std::fmod(stage_timer, SURF_CYCLE) >= NUDGE_SECONDS && measures.vented_seconds == 0.0) _say("escape_vent_warning");
            // Without the first second's exception this line would replace the prompt sent at
            // ignition on the very next tick.
            _prompt(InputPrompt::format(stage_timer < 1.0 ? SURF_PROMPT
                                                          : "AT THE THRUSTER, HOLD {thruster_fire} \u2014 VENT ITS HEAT INTO THE CORE"));
        }
        // The vented seconds may pass 30; the caption then shows the true count while _meter holds
        // the bar at full.
        _meter(format("VENTED %d / %d s", int(measures.vented_seconds), int(EscapeRank::VENT_FULL_SECONDS)),
               measures.vented_seconds / EscapeRank::VENT_FULL_SECONDS);
        return;
    }
    // The button may still be held when the half turns, so the vent is closed here rather than on
    // release.
    _set_venting(false);
    _point("", {});
    _instruct("ASTROLABE \u2014 WEAVE THROUGH THE DEBRIS FIELD!");
    _rumble(0.15f);
    // Opens the debris course once per escape. The last tick of the surf comes through here again,
    // and this flag keeps it from reopening the course.
    if (!measures.weaved) {
        measures.weaved = true;
        _course(int(Course::DEBRIS));
    }
    _prompt(InputPrompt::format("STAR MAP: HOLD {thruster_fire} + {move_forward} / {move_back} \u2014 STEER CLEAR OF THE ROCKS"));
    // The bar starts full and loses a quarter per hit: two hits leave 0.5, four or more leave it
    // empty.
    _meter(format("DEBRIS HITS %d", measures.debris_hits),
           1.0 - std::min(1.0, double(measures.debris_hits) * EscapeRank::HIT_COST / 100.0));
}

// Ends in one of three ways: the shockwave is already past 0.8, the time runs out, or the clutch
// fills. The slowing and heat are applied before these tests, so even a brake that ends at once
// gets one tick of them.
void FinaleSequence::_brake_tick(double dt) {
    PlanetaryStateBus* b = bus();
    const float fdt = float(dt);
    _instruct("GRIND THE FAULT RAIL \u2014 POP THE CLUTCH!");
    _rumble(0.7f);
    b->set_solar_distance(b->solar_distance() - 0.01f * fdt);
    b->set_thermal_momentum(b->thermal_momentum() + 1.0f * fdt);
    // Saves stage_timer before _enter sets it to zero; the other order would record every brake as
    // 0 s long.
    auto to_park = [this] {
        measures.brake_seconds = stage_timer;
        _enter(Stage::PARALLEL_PARK);
        _instruct("ORBIT INSERTION \u2014 PARALLEL PARK THIS ROCK!");
    };
    // After a full surf shockwave_progress is about 1.8, so the brake ends on its first tick. It
    // is flown only when the air-brake is chosen before the finale or within about the first 40 s
    // of the surf.
    if (shockwave_progress > 0.8 || stage_timer >= BRAKE_SECONDS) {
        to_park();
        return;
    }
    // Set after the early return, so a brake that ended on its first tick does not count as one
    // that was flown.
    measures.braked = true;
    _point("FAULT RAIL", _rail_point());
    Node* runner = tree()->find_node("CoreRunner");
    auto* grinder = dynamic_cast<GrindRole*>(runner);
    if (grinder && grinder->is_grinding()) {
        // Stepping off the rail keeps what has been gained: two rides of 1.25 s fill the clutch
        // just as one of 2.5 s does.
        clutch = std::min(1.0, clutch + dt / CLUTCH_SECONDS);
        _prompt("GRINDING \u2014 HOLD THE RAIL TILL THE CLUTCH POPS");
    } else {
        _prompt(InputPrompt::format("JUMP ONTO THE GLOWING FAULT RAIL ({jump}) AND RIDE IT"));
        // Warns after 5 s, half the usual wait, since the whole brake lasts only 10 s. Any
        // grinding so far, however short, holds the warning back.
        if (stage_timer >= NUDGE_SECONDS * 0.5 && clutch == 0.0) _say("escape_grind_warning");
    }
    _meter(format("CLUTCH %d%%", int(clutch * 100.0)), clutch);
    if (clutch >= 1.0) {
        // The plates lock at once: the rest of the brake's slowing and heat land now.
        const float rest = float(BRAKE_SECONDS - stage_timer);
        // Popped at 4 s, the 6 s left take 0.06 off the distance and add 6 heat, so the totals
        // match a brake flown to the end. The time limit was tested above, so the rest is above
        // zero.
        b->set_solar_distance(b->solar_distance() - 0.01f * rest);
        b->set_thermal_momentum(b->thermal_momentum() + 1.0f * rest);
        measures.clutch_popped = true;
        _say("escape_clutch");
        _trauma(0.6f);
        play("quake", 0.0f, 1.2f);
        _prompt("");
        to_park();
    }
}

// With no star map the corridor is never held and the planet falls at the slower rate, so the park
// still ends. From 0.88 down to 0.15 takes about 36 s coasting and about 16 s held.
void FinaleSequence::_park_tick(double dt) {
    PlanetaryStateBus* b = bus();
    _instruct("FINAL ORBIT \u2014 HOLD THE ANGLE!");
    auto* map = dynamic_cast<EscapeMapRole*>(_map.get());
    const bool held = map && map->in_corridor();
    b->set_solar_distance(b->solar_distance() - (held ? PARK_HELD_RATE : PARK_RATE) * float(dt));
    // Added before the meter below divides by it, so the first tick does not divide by zero.
    measures.park_seconds += dt;
    if (held) measures.park_held_seconds += dt;
    if (held) _say("escape_corridor");
    else if (measures.park_seconds >= NUDGE_SECONDS && measures.park_held_seconds == 0.0) _say("escape_corridor_warning");
    _prompt(held ? std::string("IN THE CORRIDOR \u2014 HOLD IT THERE, THE ORBIT CLOSES FASTER")
                 : InputPrompt::format("STAR MAP: HOLD {thruster_fire} + {move_forward} / {move_back} \u2014 INTO THE " + SectorArt::corridor_name()));
    _meter(format("ORBIT HELD %d%%", int(100.0 * measures.park_held_seconds / measures.park_seconds)),
           measures.park_held_seconds / measures.park_seconds);
    if (b->solar_distance() < 0.15f) _victory();
}

// Runs once, as the stage it enters stops physics_process. The rank is worked out before the
// victory line and the card that show it.
void FinaleSequence::_victory() {
    PlanetaryStateBus* b = bus();
    _enter(Stage::VICTORY);
    _course(int(Course::NONE));
    _set_venting(false);
    b->set_solar_distance(0.05f);
    b->set_thermal_momentum(100.0f);
    b->set_objective(VICTORY_OBJECTIVE);
    _prompt("");
    rank = EscapeRank::rank(measures);
    // Stands in for the saved best when there are no Services to ask.
    best_rank = rank;
    if (Services* s = Services::get()) {
        // Recorded first and read back after, so the best already takes this escape into account.
        s->save().record_escape_rank(rank);
        best_rank = s->save().escape_best_rank();
    }
    _instruct(EscapeRank::victory_line(rank).c_str());
    // Goes to both radio nodes, while the stage cues sent through _say go only to the
    // AudioIntegrator.
    _queue("victory");
    _trauma(0.3f);
    play("success");
    _show_ending();
    SceneTree* t = tree();
    // Bound to the slice's screen, not to this node: the way out happens whatever part of the
    // slice goes first, and through the pause menu, but never after the slice is left (a
    // player who quit to the menu and started something else must not be thrown out of it).
    // It waits for the radio's last lines, within a bound.
    AudioIntegrator::change_screen_when_said(t, MENU_PATH, MENU_DELAY, RADIO_WAIT_MAX, "FinaleSequence");
}

// ---- the dive's chamber ---------------------------------------------------------------------

// The launch pad opens on the core: a glowing rim, a dark shaft and the core the hook takes.
void FinaleSequence::_build_chamber() {
    if (_anchor) return;
    Node* holder = parent();
    if (!holder) return;
    auto chamber = std::make_unique<Node3D>(CHAMBER_NAME);
    chamber->set_position(CHAMBER_AT);
    auto rim = StandardMaterial3D::create(CHAMBER_RIM.darkened(0.5f));
    rim->set_emission(CHAMBER_RIM);
    rim->set_emission_strength(2.4f);
    rim->cast_shadows = false;
    auto* ring = chamber->add(std::make_unique<MeshNode>("ChamberRim", Primitives::torus(1.5f, 1.85f), rim));
    ring->set_position({0.0f, 0.08f, 0.0f});
    ring->set_scale({1.0f, 0.35f, 1.0f});
    auto shaft = StandardMaterial3D::create(Color(0.05f, 0.03f, 0.02f));
    shaft->set_emission(CORE_GLOW);
    shaft->set_emission_strength(0.6f);
    // Takes the same 1.5 radius as the ring, so that the dark disc fills the ring's opening.
    auto* pit = chamber->add(std::make_unique<MeshNode>("ChamberShaft", Primitives::cylinder(1.5f, 1.5f, 0.04f, 24), shaft));
    pit->set_position({0.0f, 0.04f, 0.0f});
    auto* light = chamber->make<PointLight3D>("ChamberLight", CORE_GLOW, 3.0f, 9.0f);
    light->set_position({0.0f, 1.4f, 0.0f});
    auto anchor = std::make_unique<GrappleAnchor>(CHAMBER_ANCHOR);
    anchor->idle_color = CORE_GLOW;
    anchor->set_position({0.0f, CHAMBER_CORE_HEIGHT, 0.0f});
    // Keeps the anchor itself because _chamber_latched compares the hook's target with this very
    // object.
    _anchor = chamber->add(std::move(anchor));
    _chamber = holder->add(std::move(chamber));
}

// The hook must be attached, not merely in flight, and to this anchor rather than another in the
// level. With no runner or no chamber the answer is false.
bool FinaleSequence::_chamber_latched() const {
    auto* runner = dynamic_cast<CoreRunner*>(tree()->find_node("CoreRunner"));
    return runner && _anchor && runner->hook_state == CoreRunner::HookState::ATTACHED &&
           runner->hook_anchor.get() == static_cast<CollisionObject*>(_anchor.get());
}

// Plugged: the hook lets go and the chamber's core flares.
void FinaleSequence::_plug_core() {
    // Lets go before the next stage begins, so the runner is not left hanging from the core during
    // the ignition.
    if (auto* runner = dynamic_cast<CoreRunner*>(tree()->find_node("CoreRunner"))) runner->release_hook();
    if (GrappleAnchor* a = _anchor.get()) a->idle_color = Color(1.0f, 0.95f, 0.7f);
    if (Node3D* c = _chamber.get())
        if (auto* light = dynamic_cast<PointLight3D*>(c->get_child_named("ChamberLight"))) light->energy = 8.0f;
    play("success", -4.0f, 0.8f);
    _trauma(0.6f);
}

// ---- the surf's vent ------------------------------------------------------------------------

bool FinaleSequence::_vent_held() const {
    Services* s = Services::get();
    if (!s || s->input_mode().mode() != Mode::OVERWORLD || !Input::get().is_action_pressed("thruster_fire")) return false;
    auto* runner = dynamic_cast<Node3D*>(tree()->find_node("CoreRunner"));
    auto* thruster = dynamic_cast<Node3D*>(tree()->get_first_node_in_group("charge_thruster"));
    if (!runner || !thruster) return false;
    glm::vec3 d = runner->global_position() - thruster->global_position();
    // Height is left out: a runner 13 m away across the ground vents from any height, while one at
    // exactly 14 m does not.
    d.y = 0.0f;
    return glm::length(d) < VENT_RADIUS;
}

// Called every tick but acts only on a change, so the jolt and the burn sound once per opening and
// closing is silent.
void FinaleSequence::_set_venting(bool on) {
    if (on == _venting) return;
    _venting = on;
    if (auto* t = dynamic_cast<ChargeThrusterRole*>(tree()->get_first_node_in_group("charge_thruster"))) t->set_venting(on);
    if (on) {
        _trauma(0.25f);
        play("burn", -6.0f, 1.3f);
    }
}

// ---- the star map's courses -----------------------------------------------------------------

void FinaleSequence::_course(int course) {
    if (!_map) {
        _map = tree()->find_node("AstrolabeController");
        if (auto* m = dynamic_cast<EscapeMapRole*>(_map.get())) m->debris_struck().connect(this, [this] { _on_debris(); });
    }
    auto* map = dynamic_cast<EscapeMapRole*>(_map.get());
    if (map && int(map->escape_course()) != course) map->set_escape_course(Course(course));
}

void FinaleSequence::_on_debris() {
    // A signal that arrives outside the surf costs nothing and leaves the count alone.
    if (!active || stage != Stage::DUAL_SURF) return;
    PlanetaryStateBus* b = bus();
    if (!b) return;
    ++measures.debris_hits;
    _say("escape_debris_hit");
    // The inner min keeps the floor from warming a colder core: heat 10 falls to 7, 2 stops at 1,
    // and 0.5 stays at 0.5.
    b->set_thermal_momentum(std::max(std::min(b->thermal_momentum(), DEBRIS_FLOOR), b->thermal_momentum() - DEBRIS_HEAT));
    _trauma(DEBRIS_JOLT);
    play("quake", -3.0f, 1.6f);
}

// ---- what it writes to ----------------------------------------------------------------------

void FinaleSequence::_instruct(const char* text) {
    _instruction = text;
    if (auto* label = dynamic_cast<Label*>(tree()->find_node("TutorialInstruction"))) {
        if (label->text() != text) label->set_text(text);
        label->show();
    }
    _fit();
}

// A narrow window: the instructions in a smaller type so the longest fits across it, and the
// bars at the left, clear of the star map at the right.
void FinaleSequence::_fit() {
    const glm::vec2 vp = tree()->viewport_size();
    const bool narrow = vp.x > 0.0f && vp.x < NARROW_WIDTH;
    // Acts only when the width crosses the limit. _narrow starts false, so a window that is wide
    // from the start keeps the layout of its scene.
    if (narrow == _narrow) return;
    _narrow = narrow;
    if (auto* label = dynamic_cast<Label*>(tree()->find_node("TutorialInstruction"))) {
        // Remembered once, before the first change, so widening the window brings the original
        // size back.
        if (_wide_font == 0) _wide_font = label->font_size();
        label->set_font_size(narrow ? NARROW_FONT : _wide_font);
    }
    // Each bar keeps its caption (its first label child) as wide as itself.
    auto place = [narrow](Control* c, float top, float bottom, float wide_half) {
        if (!c) return;
        // Keeps the bars in proportion: the surf's bar gets 190, and the meter 190 x 160 / 220,
        // about 138. The surf's bar then runs from 20 to 400 across the window.
        const float half = narrow ? NARROW_BAR_HALF * wide_half / 220.0f : wide_half;
        if (narrow) {
            c->set_anchors(0.0f, 0.0f, 0.0f, 0.0f);
            c->set_offsets(20.0f, top, 20.0f + 2.0f * half, bottom);
        } else {
            c->set_anchors(0.5f, 0.0f, 0.5f, 0.0f);
            c->set_offsets(-half, top, half, bottom);
        }
        for (const auto& child : c->children())
            if (auto* cap = dynamic_cast<Label*>(child.get())) cap->set_size({2.0f * half, cap->size().y});
    };
    place(_shockwave.get(), 214.0f, 228.0f, 220.0f);
    place(_meter_bar.get(), 262.0f, 272.0f, 160.0f);
}

// The compass points at where the stage's action is done; "" takes the pointer off.
void FinaleSequence::_point(const char* name, glm::vec3 at) {
    if (Services* s = Services::get()) s->waypoints().point_at(name, at);
}

// The point of the level's fault rails nearest the runner (the origin when there is none).
glm::vec3 FinaleSequence::_rail_point() const {
    const auto* runner = dynamic_cast<const Node3D*>(tree()->find_node("CoreRunner"));
    const glm::vec3 from = runner ? runner->global_position() : glm::vec3(0.0f);
    glm::vec3 best(0.0f);
    float best_d = -1.0f;
    if (!parent()) return best;
    for (const auto& child : parent()->children()) {
        const auto* rail = dynamic_cast<const Path3D*>(child.get());
        if (!rail || rail->curve.point_count() < 2) continue;
        // closest_offset works in the curve's own space, so the runner is brought into it and the
        // sampled point is taken back out. Distances are then compared in world space, even
        // between rails that are scaled or turned.
        const glm::vec3 local = rail->global_transform().affine_inverse().xform(from);
        const glm::vec3 on = rail->global_transform().xform(rail->curve.sample(rail->curve.closest_offset(local)));
        const float d = glm::length(on - from);
        if (best_d < 0.0f || d < best_d) {
            best_d = d;
            best = on;
        }
    }
    return best;
}

// Compares with what this node last sent, not with what the bus shows now. A prompt set from
// elsewhere therefore stays until the text given here changes.
void FinaleSequence::_prompt(const std::string& text) {
    if (text == _last_prompt) return;
    _last_prompt = text;
    if (PlanetaryStateBus* b = bus()) b->set_prompt(text);
}

void FinaleSequence::_meter(const std::string& caption, double fraction) {
    if (ProgressBar* bar = _meter_bar.get()) {
        bar->set_value(std::clamp(fraction, 0.0, 1.0) * 100.0);
        bar->show();
    }
    if (Label* l = _meter_caption.get(); l && l->text() != caption) l->set_text(caption);
}

void FinaleSequence::_hide_meter() {
    if (ProgressBar* bar = _meter_bar.get()) bar->hide();
}

// Reads the measures, rank and best_rank, so all three must be final before it is called. Labels
// that are missing are skipped one by one, but without the card nothing is written or hidden.
void FinaleSequence::_show_ending() {
    auto* card = dynamic_cast<Control*>(tree()->find_node("EndingCard"));
    if (!card) return;
    auto set = [this](const char* name, const std::string& text) {
        if (auto* l = dynamic_cast<Label*>(tree()->find_node(name))) l->set_text(text);
    };
    set("EndingRank", "ESCAPE RANK  " + rank);
    std::string detail;
    auto line = [&detail](const std::string& s) { detail += (detail.empty() ? "" : "\n") + s; };
    // Each stage gets a line only if it ran: an escape begun at the brake shows just the brake and
    // the orbit.
    if (measures.supernova) {
        line(measures.dive_latched ? "CORE DIVE \u2014 CHAMBER PLUGGED" : "CORE DIVE \u2014 CHAMBER MISSED");
        line(format("SURF \u2014 VENTED %d s OF %d", int(measures.vented_seconds), int(EscapeRank::VENT_FULL_SECONDS)));
    }
    if (measures.weaved) line(format("DEBRIS FIELD \u2014 %d HIT%s", measures.debris_hits, measures.debris_hits == 1 ? "" : "S"));
    if (measures.braked)
        line(measures.clutch_popped ? format("BRAKE \u2014 CLUTCH POPPED AT %.1f s", measures.brake_seconds)
                                    : std::string("BRAKE \u2014 CLUTCH NEVER POPPED"));
    // Guards the division below, for a card shown with no park time measured.
    if (measures.park_seconds > 0.0)
        line(format("ORBIT \u2014 HELD THE CORRIDOR %d%%", int(100.0 * measures.park_held_seconds / measures.park_seconds)));
    set("EndingDetail", detail);
    set("EndingBest", "BEST ESCAPE  " + (best_rank.empty() ? rank : best_rank));
    card->show();
    // Nothing is aimed any more: the HUD's crosshair would sit on the card's middle line.
    if (auto* crosshair = dynamic_cast<Control*>(tree()->find_node("Crosshair"))) crosshair->hide();
    // The orbit is locked: the star map has nothing more to fly, and the card takes its place.
    if (Node* layer = tree()->find_node("StarMapLayer")) {
        if (auto* canvas = dynamic_cast<CanvasLayerNode*>(layer)) canvas->hide();
    }
}

void FinaleSequence::_trauma(float amount) {
    if (PlanetaryStateBus* b = bus()) b->camera_trauma.emit(amount);
}

// A stage's rumble is a level, not a blow: the runner adds every camera_trauma to its shake,
// so a level sent each tick would pin the shake at full strength. Topped up to the level
// instead, the stage shakes as hard as it says.
void FinaleSequence::_rumble(float level) {
    float now = 0.0f;
    if (auto* runner = dynamic_cast<CoreRunner*>(tree()->find_node("CoreRunner"))) now = runner->trauma;
    // At level 0.7 with the shake at 0.55 this sends 0.15; after a jolt to 0.9 it sends nothing
    // until the shake has died down. With no runner to read, the whole level is sent.
    if (level > now) _trauma(level - now);
}

void FinaleSequence::_overlay(float opacity) {
    if (Control* o = _core_overlay.get()) {
        o->set_opacity(opacity);
        o->show();
    }
}

// A line about what the player just did (or has not done): the radio's own recorded cue, once.
void FinaleSequence::_say(const char* cue) {
    if (auto* radio = tree()->find<AudioIntegrator>(AudioIntegrator::NAME)) radio->queue_radio(cue);
}

void FinaleSequence::_queue(const char* cue) {
    if (auto* radio = tree()->find<AudioIntegrator>(AudioIntegrator::NAME)) radio->queue_radio(cue);
    if (auto* radio = tree()->find<AudioDirector>("AudioDirector")) radio->queue_radio(cue);
}

} // namespace kel::game
