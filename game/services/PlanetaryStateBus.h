// The overworld slice's shared state: its phase, the planet-wide numbers many
// parts read, and the events through which the parts talk without knowing each other.
#pragma once

#include "engine/core/Signal.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kel::game {

/// Phases of the slice; events carry the number.
enum class Phase { BOOT, THAW, BURN, FREEZE, SLICE_FAILED, SLICE_COMPLETE };

/// The project's global shader parameters, as the bus sees them. The app
/// implements it on the renderer; until the renderer declares any name,
/// is_declared() is false for every name and nothing is written.
class GlobalShaderParameters {
public:
    virtual ~GlobalShaderParameters() = default;
    virtual bool is_declared(std::string_view name) const = 0;
    virtual void set(std::string_view name, float value) = 0;
};

/// A global service: created once at program start, never recreated, no
/// per-frame work. Fields with an event are written through their setter,
/// which clamps, stores, pushes the shader parameter where there is one and
/// then emits, on every assignment (also when the value does not change).
/// Events run synchronously, in connection order, inside the setter.
class PlanetaryStateBus {
public:
    /// `shader_params` may be null (no declared parameters); not owned.
    explicit PlanetaryStateBus(GlobalShaderParameters* shader_params = nullptr);
    PlanetaryStateBus(const PlanetaryStateBus&) = delete;
    PlanetaryStateBus& operator=(const PlanetaryStateBus&) = delete;

    // ---- fields with an event -------------------------------------------------
    Phase current_phase() const { return _current_phase; }
    /// Stores and emits phase_changed(old, new) only when the phase differs.
    void set_current_phase(Phase phase);
    float solar_distance() const { return _solar_distance; }
    void set_solar_distance(float v);     ///< 0 .. 1, how far the sun has faded
    float thermal_momentum() const { return _thermal_momentum; }
    void set_thermal_momentum(float v);   ///< 0 .. 100, the core's heat
    int cores_carried() const { return _cores_carried; }
    void set_cores_carried(int n);        ///< at least 0
    float thruster_fuel() const { return _thruster_fuel; }
    void set_thruster_fuel(float v);      ///< 0 .. thruster_fuel_max

    // ---- plain values -----------------------------------------------------------
    float thruster_fuel_max = 100.0f;
    int burn_count = 0;                   ///< the core loop adds 1 per accepted burn
    int rewind_count = 0;                 ///< reset_run adds 1; feeds the save store's upgrade award
    glm::vec2 planet_position{0.0f};      ///< star map planet position, map units
    glm::vec2 planet_velocity{0.0f};      ///< star map planet velocity, map units / s
    int sector_index = 0;                 ///< sizes the star map's sector
    float tectonic_stability = 1.0f;      ///< 0 .. 1, moved by the choice effects

    // ---- registered references ("astrolabe") ------------------------------------
    /// Registers `object` under `name`, replacing an earlier one; null
    /// unregisters. The entry lapses by itself when the object is destroyed.
    void register_ref(std::string_view name, Tracked* object);
    /// The live object registered under `name`, or null: callers must cope with absence.
    Tracked* ref(std::string_view name) const;
    /// ref() as a `T`, or null when absent or of another type.
    template <class T>
    T* ref_as(std::string_view name) const { return dynamic_cast<T*>(ref(name)); }

    // ---- operations ---------------------------------------------------------------
    void set_objective(const std::string& text);  ///< emits objective_changed; stores nothing
    void set_prompt(const std::string& text);     ///< emits prompt_changed; "" clears the prompt
    /// False (and nothing happens) when !condition_ok; else assigns the phase
    /// and returns true, emitting only if the phase changed.
    bool request_phase(Phase phase, bool condition_ok);
    /// Back to the run's start values: the four value setters, burn_count 0,
    /// rewind_count + 1, phase THAW, then reset_transient.
    void reset_run();
    /// A new visit to the slice (the slice can be entered again from the main menu): the
    /// phase back to BOOT and the start values of reset_run, without its rewind count or
    /// reset_transient, and the global shader parameters "solar_distance",
    /// "thermal_momentum" and "heliovore_reveal" at their start values. `rewind_count`
    /// keeps counting, since the save store grants at most one upgrade per count.
    void begin_slice();
    /// The star map's planet touched a black hole: asks for a rewind by
    /// emitting chrono_rewind_requested. The rewind itself stays the core
    /// loop's; with nothing connected nothing happens.
    void trigger_chrono_rewind() { chrono_rewind_requested.emit(); }
    /// Emits thruster_fired with `direction` used as it is (not normalised).
    void fire_thruster(int id, float intensity, glm::vec2 direction);
    void fire_thruster(int id, float intensity, glm::dvec2 direction) { fire_thruster(id, intensity, glm::vec2(direction)); }
    /// A number is an angle in radians: direction (cos a, sin a).
    template <class T>
        requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
    void fire_thruster(int id, float intensity, T angle) { _fire_angle(id, intensity, double(angle)); }
    /// Anything else (a text, a flag, nothing usable) fires along (1, 0).
    template <class T>
        requires(!std::is_arithmetic_v<T> || std::is_same_v<T, bool>)
    void fire_thruster(int id, float intensity, const T&) { thruster_fired.emit(id, intensity, glm::vec2(1.0f, 0.0f)); }

    // ---- events -------------------------------------------------------------------
    Signal<int, int> phase_changed;                  ///< old, new (Phase numbers)
    Signal<float> solar_distance_changed;
    Signal<float> thermal_changed;
    Signal<int> cores_changed;
    Signal<float> fuel_changed;
    Signal<std::string> objective_changed;
    Signal<std::string> prompt_changed;
    Signal<float> camera_trauma;                     ///< intensity
    Signal<int, std::string> radio_line;             ///< speaker, text
    Signal<> radio_line_ended;                       ///< the line of the last radio_line has been said
    Signal<std::string> hook_rejected;               ///< "NO ANCHOR IN RANGE" or "NOT AN ANCHOR"
    Signal<std::string> aim_state;                   ///< "NONE", "VALID" or "BLOCKED"
    Signal<> runner_fell;
    Signal<glm::vec2, float> burn_executed;          ///< dv, cost
    Signal<float> quake_event;                       ///< intensity
    Signal<glm::vec3> umbra_defeated;                ///< position, metres
    Signal<> slice_complete;
    Signal<glm::vec2, glm::vec2> orbital_stepped;    ///< position, velocity
    Signal<glm::vec2, glm::vec2> orbit_changed;      ///< position, velocity
    Signal<> chrono_rewind_triggered;
    Signal<int, float, glm::vec2> thruster_fired;    ///< thruster id, intensity, direction
    Signal<float, glm::vec2> tectonic_event;         ///< intensity, epicentre
    Signal<std::string> choice_made;                 ///< choice id
    Signal<glm::vec2> raise_mountain_range;          ///< location
    Signal<> continent_snapped;
    Signal<> cryo_boost_unlocked;
    Signal<> leviathan_encountered;
    Signal<> supernova_sequence_started;
    Signal<> continental_brake_engaged;
    Signal<> astrolabe_hazard_transformed;
    Signal<> reset_transient;                        ///< last step of reset_run
    Signal<> chrono_rewind_requested;                ///< trigger_chrono_rewind

    // Declared for the slice's parts; nothing emits them yet.
    Signal<> freeze_warning;
    Signal<int> core_collected;                      ///< total
    Signal<> chrono_rewind_complete;
    Signal<int> sector_cleared;                      ///< sector
    Signal<float> core_runner_damaged;               ///< amount
    Signal<float> core_runner_healed;                ///< amount
    Signal<int> volatile_core_collected;             ///< count
    Signal<std::string> umbra_alert;                 ///< zone
    Signal<glm::vec3, glm::vec3> grapple_line_updated;  ///< from, to
    Signal<glm::vec3, glm::vec3> grind_sparks;       ///< position, velocity
    Signal<> astrolabe_toggle_requested;
    Signal<float> thermal_momentum_changed;          ///< value

private:
    void _push_shader(std::string_view name, float value);
    void _fire_angle(int id, float intensity, double angle);

    GlobalShaderParameters* _shader_params;
    Phase _current_phase = Phase::BOOT;
    float _solar_distance = 0.0f;
    float _thermal_momentum = 100.0f;
    int _cores_carried = 0;
    float _thruster_fuel = 0.0f;

    struct NamedRef {
        std::string name;
        Tracked* object;
        std::weak_ptr<void> life;
    };
    std::vector<NamedRef> _refs;
};

} // namespace kel::game
