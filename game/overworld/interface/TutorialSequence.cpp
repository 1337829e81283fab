/*
 * Runs the opening as a small state machine: _enter puts up a step's words and sounds, and process
 * checks once a frame for the condition that leads to the next step. _start has to succeed first,
 * because it creates the _words that _enter uses without a check. Steps only move forward, and
 * entering step 4 sets done, after which process does nothing. The runner and the markers are
 * looked up by node name, and a missing one leaves the current step waiting.
 */
#include "game/overworld/interface/TutorialSequence.h"

#include "engine/core/SceneTree.h"
#include "engine/scene3d/Node3D.h"
#include "game/art/SectorArt.h"
#include "game/overworld/radio/AudioIntegrator.h"
#include "game/overworld/roles/SliceRoles.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "game/services/Sfx.h"

#include <glm/geometric.hpp>

namespace kel::game {

namespace {

// The objective and prompt of each step, as the keyboard reads them, with the pad's controls
// and, where a finger does something else, as a touch screen reads them.
struct Step {
    DeviceWording::Text objective;
    DeviceWording::Text prompt;
};

// Indexed by step number, so the order must match the cases in process and the tests on s in
// _enter.
constexpr Step STEPS[] = {
    {{"ORIENTATION \u2014 LOOK AROUND (MOUSE)", "ORIENTATION \u2014 LOOK AROUND {look_right}"},
     {"WASD: move \u00b7 MOUSE: look \u00b7 SHIFT: sprint",
      "{move_forward}: move \u00b7 {look_right}: look \u00b7 {sprint}: sprint"}},
    {{"CROSS THE ROCK \u2014 JUMP WITH SPACE", "CROSS THE ROCK \u2014 JUMP WITH {jump}"},
     {"SPACE to jump \u00b7 coyote-time is forgiving", "{jump} to jump \u00b7 coyote-time is forgiving"}},
    {{"GRAPPLE THE GAP \u2014 AIM AT A BLUE ANCHOR, RIGHT-CLICK",
      "GRAPPLE THE GAP \u2014 AIM AT A BLUE ANCHOR, PULL {hook_grapple}",
      "GRAPPLE THE GAP \u2014 AIM AT A BLUE ANCHOR, TAP {hook_grapple}"},
     {"Crosshair turns VALID near anchors \u00b7 release with right-click again",
      "Crosshair turns VALID near anchors \u00b7 release with {hook_grapple} again"}},
    {{"HARVEST VOLATILE CORES \u2014 WALK INTO THE GOLD LIGHT"}, {"Cores glow gold. You need 3 to charge the thruster."}},
    {{"KEEP HARVESTING \u2014 THEN CHARGE THE THRUSTER"}, {""}},
};

// Under the red-green palette the anchors glow a pale white, and the step says so.
constexpr Step GRAPPLE_PALE{{"GRAPPLE THE GAP \u2014 AIM AT A PALE ANCHOR, RIGHT-CLICK",
                             "GRAPPLE THE GAP \u2014 AIM AT A PALE ANCHOR, PULL {hook_grapple}",
                             "GRAPPLE THE GAP \u2014 AIM AT A PALE ANCHOR, TAP {hook_grapple}"},
                            STEPS[2].prompt};

} // namespace

TutorialSequence::TutorialSequence() : Node("TutorialSequence") {}

// With a world builder in the tree, the start waits for its event; without one it is put off to
// the first process call.
void TutorialSequence::ready() {
    if (auto* builder = dynamic_cast<WorldReadyRole*>(tree()->find_node("MainGameController")))
        builder->world_ready_event().connect(this, [this] { _start(); });
    else
        _start_next_frame = true;
}

// The life token tells when the cached node has been destroyed, so a stale pointer is looked up
// again instead of used. A failed lookup is retried on the next call.
Node* TutorialSequence::_runner() {
    if (!_runner_node || _runner_life.expired()) {
        _runner_node = tree() ? tree()->find_node("CoreRunner") : nullptr;
        _runner_life = _runner_node ? _runner_node->life_token() : std::weak_ptr<void>();
    }
    return _runner_node;
}

void TutorialSequence::_start() {
    // A repeated world-ready event stops here; otherwise it would send the player back to step 0.
    if (_started || !Services::get()) return;
    auto* runner = dynamic_cast<RunnerRole*>(_runner());
    if (!runner) return;
    _started = true;
    _words = std::make_unique<DeviceWording>(Services::get()->bus());
    runner->set_view_angles(0.0f, START_PITCH);
    _enter(0);
}

void TutorialSequence::_enter(int s) {
    step = s;
    Services& svc = *Services::get();
    const Step& words = s == 2 && SectorArt::colour_vision() == "red_green" ? GRAPPLE_PALE : STEPS[s];
    _words->say_objective(words.objective);
    _words->say_prompt(words.prompt);
    if (s == 1) svc.sfx().play("charge", -8.0f);
    if (s == 2)
        if (auto* radio = tree()->find<AudioIntegrator>("AudioIntegrator")) radio->queue_radio("first_hook");
    if (s == 4) {
        done = true;
        svc.bus().set_prompt("");
    }
}

// Straight-line distance, height included, and strictly less: with a reach of 4, a runner exactly
// 4.0 away has not arrived. False when either node is missing.
bool TutorialSequence::_reached(const char* marker, float reach) {
    const Node3D* runner = Node3D::as_3d(_runner());
    const Node3D* mark = Node3D::as_3d(tree()->find_node(marker));
    return runner && mark && glm::distance(runner->global_position(), mark->global_position()) < reach;
}

void TutorialSequence::process(double /*dt*/) {
    if (!_started) {
        if (_start_next_frame) {
            _start_next_frame = false;
            _start();
        }
        return;
    }
    if (done || !Services::get()) return;
    // At most one step is passed per frame, and only the current step's condition counts: being
    // near Waymark_GapFar during step 1 changes nothing until step 2 is entered.
    switch (step) {
    case 0: {
        const Node3D* body = Node3D::as_3d(_runner());
        const auto* role = dynamic_cast<const RunnerRole*>(_runner());
        if (body && role && glm::distance(body->global_position(), role->spawn_origin()) > MOVE_AWAY) _enter(1);
        break;
    }
    case 1:
        if (_reached("Waymark_Jump", JUMP_REACH)) _enter(2);
        break;
    case 2:
        if (_reached("Waymark_GapFar", GAP_REACH)) {
            Services::get()->sfx().play("success", -6.0f);
            _enter(3);
        }
        break;
    case 3:
        // The first core is enough, although the prompt speaks of 3. A core already carried when
        // step 3 begins ends it on the next frame.
        if (Services::get()->bus().cores_carried() >= 1) {
            _enter(4);
        }
        break;
    default: break;
    }
}

} // namespace kel::game
