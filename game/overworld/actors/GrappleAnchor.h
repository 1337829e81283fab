// GrappleAnchor (group "grapple_anchors"): a glowing ball the runner's heat-hook latches
// onto ("Anchor_Near", "Anchor_Mid", "Anchor_Far"). It sits on collision layer 2 only and
// detects nothing, so bodies pass through it while rays that test every layer strike it.
// Its glow breathes; while the runner's aim rests on it the glow brightens and the ring
// opens a little, so a player sees which anchor a click will take.
//
// Children (made when the level scene does not supply them): "AnchorMesh" (the ball),
// "AnchorRing" (a ring round it) sharing one material, and the collision sphere "AnchorCol".
#pragma once

#include "engine/core/NodeRef.h"
#include "engine/gfx/Color.h"
#include "engine/physics/StaticBody.h"
#include "game/overworld/roles/SliceRoles.h"

#include <memory>

namespace kel {
class StandardMaterial3D;
}

namespace kel::game {

class CoreRunner;

class GrappleAnchor : public StaticBody, public HookAnchorRole {
public:
    static constexpr int LAYER = 2;                        ///< the anchors' collision layer
    static constexpr float MESH_RADIUS = 0.35f;            ///< m
    static constexpr float RING_INNER = 0.38f, RING_OUTER = 0.55f;
    static constexpr float COLLISION_RADIUS = 0.55f;       ///< m
    static constexpr float START_EMISSION = 2.2f;
    static constexpr float AIMED_EMISSION_BOOST = 2.0f;    ///< added while the runner aims at it

    explicit GrappleAnchor(std::string name = "GrappleAnchor");
    ~GrappleAnchor() override;

    Color idle_color{0.2f, 0.9f, 1.0f};
    float pulse_time = 0.0f;  ///< seconds; drives the glow

    bool is_hook_anchor() const override { return true; }
    /// The shared material of the ball and the ring.
    StandardMaterial3D* material() const { return _material.get(); }
    /// Whether the runner's aim rested on this anchor in its last tick.
    bool is_aimed_at() const;

protected:
    void ready() override;
    void process(double dt) override;

private:
    std::shared_ptr<StandardMaterial3D> _material;
    Node3D* _ring = nullptr;
    float _aim_glow = 0.0f;  // 0 .. 1, eased toward being aimed at
    NodeRef<CoreRunner> _runner;
};

} // namespace kel::game
