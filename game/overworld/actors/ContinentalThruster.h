// ContinentalThruster (groups "charge_thruster", "continental_thrusters"): the huge engine at
// the end of the course. Charged, it lights a pilot flame and its vents glow brighter; fired
// from the Astrolabe (the bus's thruster_fired with its id) it burns at full power for
// burn_duration / intensity seconds, shaking the camera, then shuts down dark.
//
// States: dark -> (ignite_pilot) pilot lit -> (thruster_fired) burning -> (timer) dark.
// Venting (the finale's surf, set_venting) opens it up for as long as it is held.
// A rewind does not touch it, so a lit pilot stays lit.
//
// Children it changes by name: the four "VentStrip_%d" (their emission strength), and
// these, made when missing: "ExhaustParticles", "FlameMesh", "PilotFlame", "PilotLight".
// build_main() assembles the slice's "MainThruster" with its hull, vents and beacon.
#pragma once

#include "engine/gfx3d/ParticleSystem3D.h"
#include "engine/physics/AnimatableBody.h"
#include "game/art/ThrusterExhaust.h"
#include "game/overworld/roles/SliceRoles.h"

#include <memory>
#include <vector>

namespace kel {
class MeshNode;
class ParticleEmitter3D;
class PointLight3D;
class StandardMaterial3D;
}

namespace kel::game {

class ContinentalThruster : public AnimatableBody, public ChargeThrusterRole {
public:
    static constexpr float FLAME_CENTER_Y = 17.5f;     ///< m above the origin, unscaled
    static constexpr float FLAME_HEIGHT = 5.0f;        ///< m, unscaled
    static constexpr float PILOT_CENTER_Y = 17.0f;
    static constexpr float EXHAUST_Y = ThrusterExhaust::NOZZLE_Y;
    static constexpr float PILOT_LIGHT_Y = 16.5f;
    // Vent glow at each stage.
    static constexpr float VENT_REST = 2.2f;
    static constexpr float VENT_PILOT = 3.2f;
    static constexpr float VENT_BURN = 6.5f;
    static constexpr float PILOT_ENERGY = 2.5f;
    static constexpr float BURN_ENERGY = 7.0f;
    static constexpr float BURN_LIGHT_RANGE = 34.0f;   ///< m

    explicit ContinentalThruster(std::string name = "ContinentalThruster");
    ~ContinentalThruster() override;

    /// The slice's "MainThruster" (id 0) at `origin`, with the hull parts, collision, vent
    /// strips and beacon of the level, in both thruster groups.
    static std::unique_ptr<ContinentalThruster> build_main(glm::vec3 origin = {0.0f, 0.0f, -66.0f});

    int thruster_id = 0;           ///< which thruster_fired events it answers
    float burn_duration = 5.0f;    ///< seconds of burn at full intensity
    float max_intensity = 1.0f;    ///< cap on the firing intensity
    bool is_burning = false;
    float current_intensity = 0.0f;

    /// Lights the pilot flame; ignored while burning.
    void ignite_pilot() override;
    /// Starts a burn (what thruster_fired with this id does); ignored while burning.
    void fire(float intensity);
    /// Ends a burn: exhaust off, flame hidden, light dark, vents at rest.
    void shut_down();
    /// The finale's vent: the main plume, a short flame and the vents at burn glow while on;
    /// off, back to the pilot (when lit) or dark. Ignored while burning.
    void set_venting(bool on) override;
    bool is_venting() const { return _venting; }

    bool pilot_lit() const;
    /// The emission strength the vents have now (the first strip's).
    float vent_strength() const;
    /// The exhaust's two particle looks (game/art/ThrusterExhaust.h).
    static ParticleSettings3D pilot_exhaust();
    static ParticleSettings3D main_exhaust();
    ParticleEmitter3D* exhaust() const { return _exhaust; }
    MeshNode* flame() const { return _flame; }
    MeshNode* pilot_flame() const { return _pilot; }
    PointLight3D* pilot_light() const { return _light; }

protected:
    void ready() override;

private:
    void _make_missing_parts();
    void _set_vents(float strength);

    ParticleEmitter3D* _exhaust = nullptr;
    MeshNode* _flame = nullptr;
    MeshNode* _pilot = nullptr;
    PointLight3D* _light = nullptr;
    std::vector<StandardMaterial3D*> _vents;
    std::uint64_t _burn_serial = 0;  // a shutdown timer belongs to one burn
    bool _venting = false;
    bool _pilot_before_vent = false;
};

} // namespace kel::game
