/*
 * Keeps the slice's shared numbers and turns each write into a store, a shader push where one
 * exists, and an event, in that order, so a handler that reads the bus back already sees the new
 * value. Resets reuse the same setters, so listeners follow a restart as they follow play. Named
 * references sit in a small list beside this, each paired with a life token that tells whether its
 * object still exists.
 */
#include "game/services/PlanetaryStateBus.h"

#include <algorithm>
#include <cmath>

namespace kel::game {

// Pushes the start values because no setter has run yet: a parameter declared with 0 would
// otherwise show thermal_momentum as 0 while the field holds 100. Names must be declared before
// this point, or their push is skipped.
PlanetaryStateBus::PlanetaryStateBus(GlobalShaderParameters* shader_params) : _shader_params(shader_params) {
    _push_shader("solar_distance", _solar_distance);
    _push_shader("thermal_momentum", _thermal_momentum);
    _push_shader("phase_blend", 0.0f);
    _push_shader("void_progress", 0.0f);
    _push_shader("heliovore_reveal", 0.0f);
}

void PlanetaryStateBus::_push_shader(std::string_view name, float value) {
    if (_shader_params && _shader_params->is_declared(name)) _shader_params->set(name, value);
}

// ---- fields with an event ---------------------------------------------------

void PlanetaryStateBus::set_current_phase(Phase phase) {
    if (phase == _current_phase) return;
    Phase old = _current_phase;
    _current_phase = phase;
    phase_changed.emit(int(old), int(phase));
}

void PlanetaryStateBus::set_solar_distance(float v) {
    _solar_distance = std::clamp(v, 0.0f, 1.0f);
    _push_shader("solar_distance", _solar_distance);
    solar_distance_changed.emit(_solar_distance);
}

void PlanetaryStateBus::set_thermal_momentum(float v) {
    _thermal_momentum = std::clamp(v, 0.0f, 100.0f);
    _push_shader("thermal_momentum", _thermal_momentum);
    thermal_changed.emit(_thermal_momentum);
}

void PlanetaryStateBus::set_cores_carried(int n) {
    _cores_carried = std::max(0, n);
    cores_changed.emit(_cores_carried);
}

// The ceiling is read at each call: with 100, a request for 130 stores 100. Lowering
// thruster_fuel_max later leaves the stored fuel as it is until the next call.
void PlanetaryStateBus::set_thruster_fuel(float v) {
    // min before max: a negative fuel ceiling still yields 0, never a negative tank.
    _thruster_fuel = std::max(0.0f, std::min(v, thruster_fuel_max));
    fuel_changed.emit(_thruster_fuel);
}

// ---- registered references --------------------------------------------------

void PlanetaryStateBus::register_ref(std::string_view name, Tracked* object) {
    // Also sweeps out entries of destroyed objects, whatever their name, and keeps names unique,
    // so ref() can stop at its first match.
    std::erase_if(_refs, [&](const NamedRef& r) { return r.name == name || r.life.expired(); });
    if (object) _refs.push_back({std::string(name), object, object->life_token()});
}

Tracked* PlanetaryStateBus::ref(std::string_view name) const {
    for (const auto& r : _refs)
        if (r.name == name) return r.life.expired() ? nullptr : r.object;
    return nullptr;
}

// ---- operations -------------------------------------------------------------

void PlanetaryStateBus::set_objective(const std::string& text) { objective_changed.emit(text); }

void PlanetaryStateBus::set_prompt(const std::string& text) { prompt_changed.emit(text); }

bool PlanetaryStateBus::request_phase(Phase phase, bool condition_ok) {
    if (!condition_ok) return false;
    set_current_phase(phase);
    return true;
}

// Values and counters are reset before the phase, so phase_changed handlers read the new run's
// numbers. If the phase is already THAW, only reset_transient marks the end.
void PlanetaryStateBus::reset_run() {
    set_solar_distance(0.0f);
    set_thermal_momentum(100.0f);
    set_cores_carried(0);
    set_thruster_fuel(0.0f);
    burn_count = 0;
    rewind_count += 1;
    set_current_phase(Phase::THAW);
    reset_transient.emit();
}

// Here the phase goes first, so the handlers of the value events already see BOOT.
void PlanetaryStateBus::begin_slice() {
    set_current_phase(Phase::BOOT);
    set_solar_distance(0.0f);
    set_thermal_momentum(100.0f);
    set_cores_carried(0);
    set_thruster_fuel(0.0f);
    burn_count = 0;
    _push_shader("heliovore_reveal", 0.0f);
}

void PlanetaryStateBus::fire_thruster(int id, float intensity, glm::vec2 direction) {
    thruster_fired.emit(id, intensity, direction);
}

void PlanetaryStateBus::_fire_angle(int id, float intensity, double angle) {
    thruster_fired.emit(id, intensity, glm::vec2(float(std::cos(angle)), float(std::sin(angle))));
}

} // namespace kel::game
