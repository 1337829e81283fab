// UmbraEncounter ("UmbraEncounter"): the freeze's scripted Umbra drop. When the core loop
// begins the freeze it drops its troopers around the thruster, one every DROP_SPACING
// seconds, falling from DROP_HEIGHT; from the moment each is dropped it drains the core's
// heat (DRAIN_EACH per second), whether it is still falling, walking or beaming. The runner's
// pulse defeats them; when the last one falls the threat is cleared. One drop per attempt.
//
// States: idle -> (begin_encounter) dropping -> channeling -> (last trooper defeated)
// cleared; full_reset (the bus's reset_transient, the core loop's rewind) returns to idle,
// removes the troopers and cancels the drops still waiting, so none falls into the next
// attempt.
#pragma once

#include "engine/core/NodeRef.h"
#include "engine/scene3d/Node3D.h"
#include "game/overworld/roles/SliceRoles.h"

#include <cstdint>
#include <vector>

namespace kel::game {

class UmbraTrooper;

class UmbraEncounter : public Node3D, public EncounterRole {
public:
    static constexpr const char* NAME = "UmbraEncounter";
    static constexpr float DROP_RADIUS = 16.0f;    ///< from the thruster's axis, m
    static constexpr float DROP_HEIGHT = 24.0f;    ///< above the thruster's origin, m
    static constexpr float ANGLE_OFFSET = 0.4f;    ///< radians, the first trooper's bearing
    static constexpr double DROP_SPACING = 0.4;    ///< seconds between two troopers
    static constexpr float DRAIN_EACH = 0.5f;      ///< heat per second per standing trooper
    static constexpr const char* DROP_PROMPT = "UMBRA DROP INBOUND \u2014 Q: THERMAL PULSE";
    /// The same with the pulse's control of a pad or a touch screen.
    static constexpr const char* DROP_PROMPT_PAD = "UMBRA DROP INBOUND \u2014 {pulse}: THERMAL PULSE";
    static constexpr const char* CLEARED_PROMPT = "THREAT CLEARED \u2014 HOLD THE LINE";

    UmbraEncounter();
    ~UmbraEncounter() override;

    std::vector<NodeRef<UmbraTrooper>> troopers;  ///< this attempt's drop, in drop order
    bool spawned_once = false;                     ///< a drop has started in this attempt
    bool channeling = false;                       ///< the drop drains heat

    // ---- EncounterRole ----
    void begin_encounter(int count) override;
    float channeling_drain() const override;
    void full_reset() override;

    /// Troopers of this drop that exist and are not defeated.
    int standing() const;
    /// Drops still waiting for their turn.
    int pending_drops() const { return _pending; }

protected:
    void ready() override;

private:
    void _drop(int i, int count, glm::vec3 thruster);
    void _on_defeated(glm::vec3 where);

    std::uint64_t _attempt = 0;  // a waiting drop belongs to one attempt
    int _pending = 0;
};

} // namespace kel::game
