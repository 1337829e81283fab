// What the slice's parts offer each other. Parts find one another by element
// name or group and ask the node whether it offers a role (a dynamic_cast);
// a part that is missing, or does not offer the role, makes the caller skip
// the call. Positions come from the node itself (Node3D).
//
//   RunnerRole         "CoreRunner": revive, hook range, spawn point, facing, its camera
//   ChargeThrusterRole first of "charge_thruster": the pilot flame, and venting in the finale
//   EncounterRole      "UmbraEncounter": the freeze's trooper drop and its drain
//   WorldReadyRole     "MainGameController": the event that starts the slice
//   HookAnchorRole     any collider the heat-hook may latch onto (the grapple anchors)
//   PulseTargetRole    members of "umbra_troopers" the thermal pulse defeats
//   GrindRole          a body that rides a magnetic fault rail (the runner)
//   SliceEpilogueRole  "HeliovoreEncounter": the last act after the slice, which leads out itself
//   CoreLoopRole       "CoreLoopManager": the freeze's clock and the rewind, for the overlays
//   EscapeMapRole      "AstrolabeController": the finale's debris field and orbit corridor
// (A volatile core's `collected` is CollectedFlag in game/services/WaypointTracker.h.)
#pragma once

#include "engine/core/Signal.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace kel {
class PathFollow3D;
}

namespace kel::game {

/// What the bus's cryo_boost_unlocked grants: the runner's thermal pulse is ready at once and
/// recharges CRYO_BOOST_RATE times as fast for CRYO_BOOST_SECONDS (the runner applies it, the
/// HUD shows it).
inline constexpr double CRYO_BOOST_SECONDS = 60.0;
inline constexpr float CRYO_BOOST_RATE = 2.0f;

/// Offered by the runner.
class RunnerRole {
public:
    virtual ~RunnerRole() = default;
    /// Clears the dead flag and respawns there (velocity zero, hook released).
    virtual void revive(glm::vec3 position) = 0;
    /// Heat-hook reach, metres.
    virtual float hook_range() const = 0;
    virtual void set_hook_range(float metres) = 0;
    /// Where the runner entered the world.
    virtual glm::vec3 spawn_origin() const = 0;
    /// Turns the runner to `yaw` and its camera pivot to `pitch` (radians).
    virtual void set_view_angles(float yaw, float pitch) = 0;
    /// Projects a world point with the runner's camera into viewport pixels
    /// (`viewport` is the drawing area's size). `behind` tells whether the
    /// point lies behind the camera. False when there is no camera.
    virtual bool project_to_screen(glm::vec3 world, glm::vec2 viewport, glm::vec2& screen, bool& behind) const = 0;
};

/// Offered by the continental thruster the loop charges.
class ChargeThrusterRole {
public:
    virtual ~ChargeThrusterRole() = default;
    /// Lights the pilot flame (ignored while a burn is in progress).
    virtual void ignite_pilot() = 0;
    /// Vents the engine open (the finale's surf) while on: flame, light and glow up, and back
    /// to how it was when off. Ignored while a burn is in progress.
    virtual void set_venting(bool on) = 0;
};

/// Offered by the Umbra encounter.
class EncounterRole {
public:
    virtual ~EncounterRole() = default;
    /// Drops `count` troopers onto the thruster and starts their channeling.
    virtual void begin_encounter(int count) = 0;
    /// Heat per second drained by the troopers still channeling.
    virtual float channeling_drain() const = 0;
    /// Clears every trooper and the encounter's state.
    virtual void full_reset() = 0;
};

/// Offered by the world builder: emitted once, one frame after the build.
/// Parts that start with the slice (the tutorial, then the core loop) wait for it.
class WorldReadyRole {
public:
    virtual ~WorldReadyRole() = default;
    virtual Signal<>& world_ready_event() = 0;
};

/// Offered by a collider the runner's heat-hook may latch onto. Anything else the
/// hook's ray strikes first (terrain, a rock in front of an anchor) blocks it.
class HookAnchorRole {
public:
    virtual ~HookAnchorRole() = default;
    virtual bool is_hook_anchor() const = 0;
};

/// Offered by an Umbra trooper: the runner's thermal pulse reached it.
class PulseTargetRole {
public:
    virtual ~PulseTargetRole() = default;
    virtual void hit_by_pulse() = 0;
};

/// Offered by a body that can ride a magnetic fault rail. The rail hands it its follower,
/// already at the curve point nearest the body, when the body enters the rail's area, and
/// lets it go when it leaves; the body moves the follower along as it grinds.
class GrindRole {
public:
    virtual ~GrindRole() = default;
    /// `speed_multiplier`: the rail's boost over the body's own speed.
    virtual void start_grind(PathFollow3D& follower, float speed_multiplier) = 0;
    virtual void stop_grind() = 0;
    /// Riding the rail now (a jump leaves it before the body leaves the area).
    virtual bool is_grinding() const = 0;
};

/// Offered by a part that carries the slice on past its completion and leads to the main
/// menu itself (the Heliovore's escape and the finale): while it does, the core loop leaves
/// the way out to it instead of switching to the menu after its completion delay.
class SliceEpilogueRole {
public:
    virtual ~SliceEpilogueRole() = default;
    virtual bool takes_over_completion() const = 0;
};

/// Offered by the core loop to the overlays above it (the HUD's countdown, the death
/// overlay's rewind button), which must not depend on the loop itself.
class CoreLoopRole {
public:
    virtual ~CoreLoopRole() = default;
    /// Seconds of the freeze still to hold out in this attempt (0 once it is over).
    virtual double freeze_seconds_left() const = 0;
    /// The chrono-rewind: a new attempt from the spawn, with the death's reward.
    virtual void request_rewind() = 0;
    /// Whether the sun's fade and the heat's drain hold for now (the thruster charging, or
    /// charged and waiting for its burn), so the HUD can say so.
    virtual bool planet_holding() const { return false; }
};

/// Offered by the star map to the finale: its two manoeuvres drawn on the map and flown with
/// the map's own controls (the movement keys while "thruster_fire" is held, in gameplay).
/// DEBRIS lays a debris field across the planet's way, most of it off the line the planet
/// coasts on but some on it, so coasting strikes rocks; CORRIDOR lays a swaying orbit
/// corridor beside that line, which only steering reaches.
class EscapeMapRole {
public:
    enum class Course { NONE, DEBRIS, CORRIDOR };
    virtual ~EscapeMapRole() = default;
    /// Lays out and shows a course from where the planet is now (NONE clears it).
    virtual void set_escape_course(Course course) = 0;
    virtual Course escape_course() const = 0;
    /// Emitted on the tick a rock of the debris field strikes the planet.
    virtual Signal<>& debris_struck() = 0;
    /// The planet is inside the orbit corridor now.
    virtual bool in_corridor() const = 0;
};

} // namespace kel::game
