// TectonicPlate: a slab of the continent that heaves when a tectonic event strikes near it.
// An animatable body: it carries a runner standing on it. On the bus's tectonic_event
// (intensity, epicentre in units of EPICENTER_SCALE metres) a plate within EVENT_REACH of the
// epicentre slides, linearly over shake_duration, to a random offset from where it rests
// (up to lateral_shift_range sideways and vertical_shift_range up or down, scaled by how
// near the epicentre is) and shakes the camera; shifts add up, and one during a shift is
// ignored. While it moves it trembles and throws up dust.
//
// Made on creation when missing: its collision box "PlateCollision" and rock "PlateMesh"
// (shaders/jungle_rock) of `plate_size`, and the dust "PlateDust". Frame: metres, +Y up,
// the node at the slab's centre.
#pragma once

#include "engine/core/Rng.h"
#include "engine/gfx/Color.h"
#include "engine/physics/AnimatableBody.h"

#include <glm/vec2.hpp>

namespace kel {
class ParticleEmitter3D;
}

namespace kel::game {

class TectonicPlate : public AnimatableBody {
public:
    static constexpr float EPICENTER_SCALE = 50.0f;  ///< metres per unit of an event's epicentre
    static constexpr float EVENT_REACH = 100.0f;     ///< metres; farther plates do not move
    static constexpr float TREMBLE = 0.06f;          ///< metres of shake while it shifts
    static constexpr const char* ROCK_SHADER = "shaders/jungle_rock";

    explicit TectonicPlate(std::string name = "TectonicPlate");
    ~TectonicPlate() override;

    int plate_id = 0;
    float vertical_shift_range = 3.0f;  ///< metres
    float lateral_shift_range = 5.0f;   ///< metres
    float shake_duration = 2.0f;        ///< seconds
    glm::vec3 plate_size{6.0f, 1.0f, 6.0f};     ///< the slab's full extents, metres
    Color plate_color{0.25f, 0.23f, 0.24f};     ///< its rock's base colour

    glm::vec3 original_position{0.0f};  ///< where it rests (moves with every shift)
    bool is_shifting = false;

    /// What the bus's tectonic_event does: false when the plate ignored it.
    bool on_tectonic_event(float intensity, glm::vec2 epicenter);
    /// Where the running shift ends.
    glm::vec3 shift_target() const { return _to; }

protected:
    void ready() override;
    void physics_process(double dt) override;

private:
    void _make_missing_parts();

    Rng _rng;
    glm::vec3 _from{0.0f}, _to{0.0f};
    float _elapsed = 0.0f;
    ParticleEmitter3D* _dust = nullptr;
};

} // namespace kel::game
