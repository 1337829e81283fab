/*
 * Runs a one-way stage machine driven by solar distance: the bus reports a distance,
 * on_solar_distance decides whether a threshold starts the next stage, and process advances
 * whatever is timed in the current one. While revealed, process itself pushes the distance
 * outward, which feeds back into the same handler. A single wait slot, polled from process, holds
 * back arming and the escape card until the radio allows them or a time limit runs out. The bus is
 * looked up again at each use, and without it process does nothing, waits included.
 */
#include "game/overworld/finale/HeliovoreEncounter.h"

#include "engine/core/SceneTree.h"
#include "engine/gfx3d/GlobalShaderParams.h"
#include "game/overworld/finale/ChoiceSystem.h"
#include "game/overworld/radio/AudioIntegrator.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "game/services/Sfx.h"

#include <algorithm>

namespace kel::game {

namespace {

PlanetaryStateBus* bus() { return Services::get() ? &Services::get()->bus() : nullptr; }

} // namespace

HeliovoreEncounter::HeliovoreEncounter() : Node3D(NAME) {}

HeliovoreEncounter::~HeliovoreEncounter() = default;

void HeliovoreEncounter::ready() {
    PlanetaryStateBus* b = bus();
    if (!b) return;
    // Connected before arming in either mode; on_solar_distance drops the reports that come while
    // armed is false.
    b->solar_distance_changed.connect(this, &HeliovoreEncounter::on_solar_distance);
    if (!after_slice_complete) {
        armed = true;
        return;
    }
    // It rises once the radio has finished with the slice (the victory is heard out).
    b->slice_complete.connect(this, [this] {
        if (tree()) tree()->after(ARM_DELAY, this, [this] { _wait_radio(RADIO_WAIT_MAX, [this] { arm(); }); }, true);
    });
}

bool HeliovoreEncounter::takes_over_completion() const {
    // The card and the finale must both be in the tree, because claiming the completion without
    // them would leave nothing to carry the story on.
    return after_slice_complete && tree() && tree()->find_node(ChoiceSystem::NAME) && tree()->find_node("FinaleSequence");
}

void HeliovoreEncounter::arm() {
    if (armed) return;
    // Set before the call below, which would otherwise return at once. The current distance is
    // passed by hand because it may already be past the threshold with no further change to
    // announce it.
    armed = true;
    if (PlanetaryStateBus* b = bus()) on_solar_distance(b->solar_distance());
}

void HeliovoreEncounter::on_solar_distance(float v) {
    if (!armed) return;
    // One call moves at most one stage. Armed at distance 1.0, the first call only starts the
    // reveal; reports during REVEALING match neither branch, so the escape needs another one once
    // the stage is REVEALED.
    if (stage == Stage::HIDDEN && v >= REVEAL_THRESHOLD) _reveal();
    else if (stage == Stage::REVEALED && v >= ESCAPE_THRESHOLD) _escape();
}

void HeliovoreEncounter::_reveal() {
    stage = Stage::REVEALING;
    _reveal_time = 0.0;
    // Told once, in the cue's words: the script's telling of it would say the same again.
    if (auto* radio = tree()->find<AudioIntegrator>(AudioIntegrator::NAME)) radio->queue_radio("leviathan");
    if (PlanetaryStateBus* b = bus()) {
        b->camera_trauma.emit(0.8f);
        b->set_objective(REVEAL_OBJECTIVE);
    }
    if (Services* s = Services::get()) s->sfx().play("quake", -2.0f, 0.6f);
    _set_reveal(0.0f);
}

void HeliovoreEncounter::_set_reveal(float v) {
    approach_progress = v;
    GlobalShaderParams::instance().set("heliovore_reveal", v);
}

void HeliovoreEncounter::process(double dt) {
    PlanetaryStateBus* b = bus();
    if (!b) return;
    // Polled ahead of the stage branches because waits run in HIDDEN (before arming) as well as in
    // ESCAPE (before the card), and those branches return early.
    _poll_wait(dt);
    if (stage == Stage::REVEALING) {
        _reveal_time += dt;
        // Linear and capped at 1: 1.5 s into the 3 s reveal gives 0.5.
        _set_reveal(float(std::min(1.0, _reveal_time / REVEAL_SECONDS)));
        if (_reveal_time >= REVEAL_SECONDS) {
            stage = Stage::REVEALED;
            b->astrolabe_hazard_transformed.emit();
        }
        return;
    }
    if (stage == Stage::ESCAPE) {
        // Broken free, it falls behind as the planet closes on the new sun.
        const float target = std::clamp((b->solar_distance() - RECEDE_FROM) / (1.0f - RECEDE_FROM), 0.0f, 1.0f);
        // Only ever lowers the reveal, by at most 0.5 per second, so a sudden drop in distance
        // still takes two seconds to fade from full to nothing.
        if (target < approach_progress) _set_reveal(std::max(target, approach_progress - float(dt) * 0.5f));
        return;
    }
    if (stage != Stage::REVEALED) return;
    // After 10 s the strength has grown by 0.2, which raises the outward drift from 0.003 to
    // 0.0036 per second.
    tractor_beam_strength += 0.02f * float(dt);
    // The pull away from the old sun grows; the change announces itself and may break free.
    b->set_solar_distance(b->solar_distance() + 0.003f * (1.0f + tractor_beam_strength) * float(dt));
    tentacle_swipes += dt;
    if (tentacle_swipes > SWIPE_INTERVAL) {
        tentacle_swipes = 0.0;
        b->camera_trauma.emit(0.5f);
        b->set_thermal_momentum(b->thermal_momentum() - 5.0f);
        if (Services* s = Services::get()) s->sfx().play("quake", -4.0f, 0.8f);
    }
}

void HeliovoreEncounter::_escape() {
    stage = Stage::ESCAPE;
    if (PlanetaryStateBus* b = bus()) b->leviathan_encountered.emit();
    // The card waits for the line being said to end (the rest plays on under it, ducked).
    auto* radio = tree()->find<AudioIntegrator>(AudioIntegrator::NAME);
    // The line is remembered by its address, so the wait ends when the radio moves to another line
    // or to none. With nothing being said, the card is shown within this call.
    const RadioCueLine* saying = radio ? radio->current() : nullptr;
    _until(LINE_WAIT_MAX, [this, saying] {
        auto* r = tree()->find<AudioIntegrator>(AudioIntegrator::NAME);
        return !r || !saying || r->current() != saying;
    }, [this] {
        if (auto* card = tree()->find<ChoiceSystem>(ChoiceSystem::NAME)) card->show_choice("leviathan_escape");
    });
}

void HeliovoreEncounter::_wait_radio(double bound, std::function<void()> then) {
    _until(bound, [this] {
        auto* r = tree()->find<AudioIntegrator>(AudioIntegrator::NAME);
        return !r || r->idle();
    }, std::move(then));
}

void HeliovoreEncounter::_until(double bound, std::function<bool()> done, std::function<void()> then) {
    // There is one slot, so a new wait replaces a pending one, whose callback then never runs.
    _wait = Wait{std::move(done), std::move(then), bound};
    // Polling with zero time lets a condition that already holds run its callback immediately,
    // before this returns.
    _poll_wait(0.0);
}

void HeliovoreEncounter::_poll_wait(double dt) {
    if (!_wait.then) return;
    _wait.left -= dt;
    if (!_wait.done() && _wait.left > 0.0) return;
    // The callback is moved out and the slot cleared before it runs, so it can start a new wait
    // without that being wiped afterwards.
    std::function<void()> then = std::move(_wait.then);
    _wait = {};
    then();
}

} // namespace kel::game
