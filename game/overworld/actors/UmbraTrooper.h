// UmbraTrooper (group "umbra_troopers"): one hooded Umbra trooper. It falls from the sky,
// walks straight at the continental thruster (the first member of "charge_thruster") and,
// within CHANNEL_RANGE of it, stands and channels a beam into it. The runner's thermal pulse
// defeats it: it bursts into shards and is removed.
//
// States: falling -> walking -> channeling (while within range) -> defeated and removed.
// Outside gameplay (the Astrolabe, the pause menu, the death card) it holds still, in the
// air too. A trooper that falls out of the world is removed.
//
// Made on creation when missing: the figure "Figure" (turned to face the thruster) with
// "Cloak", "Hood" and the glowing "Visor"; its collision capsule; the beam "Beam", drawn in
// world space and hidden until it channels. Frame: metres, +Y up, the origin at its feet.
#pragma once

#include "engine/core/NodeRef.h"
#include "engine/physics/CharacterBody.h"
#include "game/overworld/roles/SliceRoles.h"

namespace kel {
class MeshNode;
class ParticleEmitter3D;
}

namespace kel::game {

class UmbraTrooper : public CharacterBody, public PulseTargetRole {
public:
    static constexpr const char* GROUP = "umbra_troopers";
    static constexpr int LAYER = 3;                ///< the troopers' collision layer; they move against layer 1
    static constexpr float GRAVITY = 22.0f;        ///< m/s², no fall-speed cap
    static constexpr float WALK_SPEED = 4.5f;      ///< m/s
    static constexpr float CHANNEL_RANGE = 6.0f;   ///< horizontal distance from the thruster at which it stops, m
    static constexpr float BEAM_FROM_HEIGHT = 1.2f;///< above its feet, m
    static constexpr float BEAM_TO_HEIGHT = 3.0f;  ///< above the thruster's origin, m
    static constexpr float FALL_LIMIT_Y = -60.0f;  ///< below this it has fallen out of the world, m
    static constexpr float CAPSULE_RADIUS = 0.42f;
    static constexpr float CAPSULE_HEIGHT = 1.7f;

    explicit UmbraTrooper(std::string name = "UmbraTrooper");
    ~UmbraTrooper() override;

    bool defeated = false;        ///< hit by a pulse
    NodeRef<Node3D> target;       ///< the thruster it walks to

    /// Whether its beam is on (it stands within range of the thruster).
    bool is_channeling() const;
    MeshNode* beam() const { return _beam; }
    Node3D* figure() const { return _figure; }

    /// The runner's pulse reached it: defeated, the beam off, umbra_defeated on the bus with
    /// its position, a burst of shards, removed at the end of the frame. Once only.
    void hit_by_pulse() override;

protected:
    void ready() override;
    void physics_process(double dt) override;

private:
    void _build_figure();
    void _channel(glm::vec3 target_origin);
    void _burst();

    Node3D* _figure = nullptr;
    MeshNode* _beam = nullptr;
    ParticleEmitter3D* _jets = nullptr;  // "JetpackParticles", when the trooper carries one
};

} // namespace kel::game
