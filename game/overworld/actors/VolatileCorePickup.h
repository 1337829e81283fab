// VolatileCorePickup ("Core_0" .. "Core_4", group "volatile_cores"): a floating gold core
// the runner takes by touching it. It bobs, turns and glows until taken; taking it counts
// one core on the state bus, once, and flashes a burst of sparks. Every rewind
// (reset_transient) brings it back.
//
// Children (made when the level scene does not supply them): "Gem" (the faceted core),
// "GlowLight", "PickupArea" (the trigger sphere) and "PickupBurst" (the sparks).
#pragma once

#include "engine/physics/TriggerArea.h"
#include "game/services/WaypointTracker.h"

namespace kel {
class MeshNode;
class ParticleEmitter3D;
class PointLight3D;
}

namespace kel::game {

class VolatileCorePickup : public TriggerArea, public CollectedFlag {
public:
    static constexpr float PICKUP_RADIUS = 1.6f;  ///< m
    static constexpr float GEM_RADIUS = 0.45f, GEM_HEIGHT = 0.9f;
    static constexpr float GEM_TILT = 0.2617994f;  ///< 15 degrees about X
    static constexpr float BOB_HEIGHT = 0.25f;     ///< m up and down
    static constexpr float SPIN = 1.5f;            ///< radians per second

    explicit VolatileCorePickup(std::string name = "VolatileCore");

    bool collected = false;  ///< taken in this attempt
    float bob_time = 0.0f;   ///< seconds; drives the float and the glow
    float rest_height = 0.0f;  ///< the core's height on creation

    /// Takes the core: one more carried, the sound, the gem and light hidden. Once only.
    void _collect();
    /// Back for a new attempt.
    void restore();

    bool is_collected() const override { return collected; }
    MeshNode* gem() const { return _gem; }
    PointLight3D* glow_light() const { return _light; }

protected:
    void ready() override;
    void process(double dt) override;

private:
    MeshNode* _gem = nullptr;
    PointLight3D* _light = nullptr;
    ParticleEmitter3D* _burst = nullptr;
};

} // namespace kel::game
