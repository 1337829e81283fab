#include "game/overworld/finale/FinaleSequence.h"

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/ui/Control.h"
#include "engine/ui/Label.h"
#include "engine/ui/Range.h"
#include "game/overworld/actors/CoreRunner.h"
#include "game/overworld/radio/AudioDirector.h"
#include "game/overworld/roles/SliceRoles.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "game/services/Sfx.h"

#include <algorithm>
#include <cmath>

namespace kel::game {

namespace {

PlanetaryStateBus* bus() { return Services::get() ? &Services::get()->bus() : nullptr; }

constexpr glm::vec3 DIVE_POINT{0.0f, 5.0f, 0.0f};

} // namespace

FinaleSequence::FinaleSequence() : Node(NAME) {}

FinaleSequence::~FinaleSequence() = default;

void FinaleSequence::ready() {
    _core_overlay = dynamic_cast<Control*>(tree()->find_node("ChronoCoreOverlay"));
    _shockwave = dynamic_cast<ProgressBar*>(tree()->find_node("ShockwaveProgress"));
    if (PlanetaryStateBus* b = bus()) {
        b->supernova_sequence_started.connect(this, [this] { start(); });
        b->continental_brake_engaged.connect(this, [this] { brake(); });
    }
}

// ---- the stages -----------------------------------------------------------------------------

void FinaleSequence::start() {
    active = true;
    _ignited = false;
    shockwave_progress = 0.0;
    _enter(Stage::CHRONO_CORE_DIVE);
    if (auto* runner = dynamic_cast<RunnerRole*>(tree()->find_node("CoreRunner"))) runner->revive(DIVE_POINT);
    _instruct("DIVE INTO THE PLANETARY CORE!");
    if (PlanetaryStateBus* b = bus()) b->set_objective(SURF_OBJECTIVE);
    _queue("supernova_surf");
    _trauma(0.5f);
}

void FinaleSequence::brake() {
    if (!active) {
        // Offered before the finale runs, the air-brake starts it at its brake.
        active = true;
        shockwave_progress = 0.0;
        _trauma(0.5f);
        if (Services* s = Services::get()) s->sfx().play("quake", -2.0f, 0.7f);
        if (PlanetaryStateBus* b = bus()) b->set_objective(BRAKE_OBJECTIVE);
    }
    _enter(Stage::CONTINENTAL_BRAKE);
    _instruct("CONTINENTAL BRAKE \u2014 PANGEA FAULT LOCK!");
}

void FinaleSequence::_enter(Stage s) {
    stage = s;
    stage_timer = 0.0;
    // The surf's bar belongs to the surf.
    if (ProgressBar* bar = _shockwave.get(); bar && s != Stage::DUAL_SURF) bar->hide();
}

void FinaleSequence::process(double dt) {
    if (!active || stage == Stage::VICTORY) return;
    PlanetaryStateBus* b = bus();
    if (!b) return;
    stage_timer += dt;
    const float fdt = float(dt);
    switch (stage) {
    case Stage::CHRONO_CORE_DIVE:
        _instruct("GRAPPLE DOWN \u2014 THE CORE CHAMBER");
        _rumble(0.2f);
        _overlay(float(std::clamp(stage_timer * 0.02, 0.0, 0.4)));
        if (stage_timer >= DIVE_SECONDS) _enter(Stage::SUPERNOVA_IGNITE);
        break;
    case Stage::SUPERNOVA_IGNITE:
        _instruct("PLUG THE CHRONO-CORE \u2014 TACHYON BEAM FIRING!");
        _overlay(0.8f);
        _rumble(1.0f);
        if (stage_timer >= IGNITE_SECONDS && !_ignited) {
            _ignited = true;
            if (Control* o = _core_overlay.get()) {
                auto tw = tree()->create_tween(this);
                tw->tween_method<float>([o](float a) { o->set_opacity(a); }, o->opacity(), 0.0f, 1.0);
            }
            shockwave_progress = 0.0;
            b->set_solar_distance(1.0f);
            b->set_thermal_momentum(10.0f);
            // Said here, it replaces the freeze's low-heat advice the cold core would raise.
            b->set_prompt(SURF_PROMPT);
            if (Services* s = Services::get()) s->sfx().play("burn", 0.0f, 0.6f);
            _enter(Stage::DUAL_SURF);
            _instruct("SHOCKWAVE INCOMING \u2014 ANGLE THE PLATE AT 45 DEGREES!");
        }
        break;
    case Stage::DUAL_SURF: {
        shockwave_progress += 0.02 * dt;
        if (ProgressBar* bar = _shockwave.get()) {
            bar->set_value(shockwave_progress * 100.0);
            bar->show();
        }
        if (std::fmod(stage_timer, SURF_CYCLE) < SURF_CYCLE * 0.5) {
            _instruct("SURF THE SHOCKWAVE \u2014 VENT THE THRUSTERS!");
            b->set_solar_distance(b->solar_distance() - 0.002f * fdt);
            b->set_thermal_momentum(b->thermal_momentum() + 0.5f * fdt);
        } else {
            _instruct("ASTROLABE \u2014 WEAVE THROUGH THE DEBRIS FIELD!");
            _rumble(0.15f);
        }
        if (stage_timer >= SURF_SECONDS) {
            _enter(Stage::CONTINENTAL_BRAKE);
            _instruct("CONTINENTAL BRAKE \u2014 PANGEA FAULT LOCK!");
            b->set_objective(BRAKE_OBJECTIVE);
            b->set_prompt("");  // the surf has warmed the core
        }
        break;
    }
    case Stage::CONTINENTAL_BRAKE:
        _instruct("GRIND THE FAULT RAIL \u2014 POP THE CLUTCH!");
        _rumble(0.7f);
        b->set_solar_distance(b->solar_distance() - 0.01f * fdt);
        b->set_thermal_momentum(b->thermal_momentum() + 1.0f * fdt);
        if (shockwave_progress > 0.8 || stage_timer >= BRAKE_SECONDS) {
            _enter(Stage::PARALLEL_PARK);
            _instruct("ORBIT INSERTION \u2014 PARALLEL PARK THIS ROCK!");
        }
        break;
    case Stage::PARALLEL_PARK:
        _instruct("FINAL ORBIT \u2014 HOLD THE ANGLE!");
        b->set_solar_distance(b->solar_distance() - 0.02f * fdt);
        if (b->solar_distance() < 0.15f) _victory();
        break;
    case Stage::VICTORY: break;
    }
}

void FinaleSequence::_victory() {
    PlanetaryStateBus* b = bus();
    _enter(Stage::VICTORY);
    b->set_solar_distance(0.05f);
    b->set_thermal_momentum(100.0f);
    b->set_objective(VICTORY_OBJECTIVE);
    b->set_prompt("");
    _instruct("ORBIT LOCKED \u2014 S-RANK PARKING!");
    _queue("victory");
    _trauma(0.3f);
    if (Services* s = Services::get()) s->sfx().play("success");
    SceneTree* t = tree();
    // Not bound to this node: the way out happens even if the slice is torn down first.
    t->after(MENU_DELAY, nullptr, [t] {
        if (t->is_paused()) t->set_pause(false);
        if (!t->change_screen(MENU_PATH)) log_warning(format("FinaleSequence: %s is not available", MENU_PATH));
    }, true);
}

// ---- what it writes to ----------------------------------------------------------------------

void FinaleSequence::_instruct(const char* text) {
    _instruction = text;
    if (auto* label = dynamic_cast<Label*>(tree()->find_node("TutorialInstruction"))) {
        if (label->text() != text) label->set_text(text);
        label->show();
    }
}

void FinaleSequence::_trauma(float amount) {
    if (PlanetaryStateBus* b = bus()) b->camera_trauma.emit(amount);
}

// A stage's rumble is a level, not a blow: the runner adds every camera_trauma to its shake,
// so a level sent each frame would pin the shake at full strength (the sooner the higher
// the frame rate). Topped up to the level instead, the stage shakes as hard as it says.
void FinaleSequence::_rumble(float level) {
    float now = 0.0f;
    if (auto* runner = dynamic_cast<CoreRunner*>(tree()->find_node("CoreRunner"))) now = runner->trauma;
    if (level > now) _trauma(level - now);
}

void FinaleSequence::_overlay(float opacity) {
    if (Control* o = _core_overlay.get()) {
        o->set_opacity(opacity);
        o->show();
    }
}

void FinaleSequence::_queue(const char* cue) {
    if (auto* radio = tree()->find<AudioDirector>("AudioDirector")) radio->queue_radio(cue);
}

} // namespace kel::game
