// Turns the overworld's phase into one named target point in the 3D world
// (the nearest volatile core, the thruster pad, the lit thruster) for the
// compass and the HUD's navigation line. A global service: it resolves on
// every phase and objective change (and once on creation), never per frame.
// A name that names a control is worded for the device in hand, and again
// (announced, the target unmoved) when the player changes device.
#pragma once

#include "engine/core/Signal.h"
#include "game/services/DeviceWording.h"

#include <glm/vec3.hpp>

#include <string>

namespace kel {
class SceneTree;
}

namespace kel::game {

class PlanetaryStateBus;

/// Offered by a volatile core: whether it was taken in this attempt.
class CollectedFlag {
public:
    virtual ~CollectedFlag() = default;
    virtual bool is_collected() const = 0;
};

class WaypointTracker : public Tracked {
public:
    static constexpr glm::vec3 CORE_FIELD_CENTER{0.0f, 1.0f, -44.0f};  ///< metres
    static constexpr glm::vec3 THRUSTER_FALLBACK{0.0f, 1.0f, -66.0f};  ///< metres
    /// A shown target that moves further than this is announced again, metres.
    static constexpr float MOVE_ANNOUNCE = 0.5f;
    /// The burn's target, named after the control that opens the Astrolabe.
    static constexpr DeviceWording::Text ASTROLABE_TARGET{"ASTROLABE (T)", "ASTROLABE {astrolabe_toggle}"};

    /// `tree` is where the running screen's nodes are looked up (may be null).
    WaypointTracker(PlanetaryStateBus& bus, const SceneTree* tree);
    WaypointTracker(const WaypointTracker&) = delete;
    WaypointTracker& operator=(const WaypointTracker&) = delete;

    glm::vec3 target_position() const { return _target_position; }
    const std::string& target_name() const { return _target_name; }
    bool has_target() const { return _has_target; }
    /// From the "CoreRunner" to the target, metres; -1 without a target or a runner.
    float distance_from_player() const;

    /// Looks the target up again from the bus's phase and the world.
    void resolve();
    /// A target of a set piece's own (the finale's chamber, thruster, rail) that stands in for
    /// the phase's until cleared; an empty name clears it.
    void point_at(const std::string& name, glm::vec3 position);

    Signal<std::string, glm::vec3> target_changed;  ///< target name, position

private:
    glm::vec3 _nearest_core() const;
    glm::vec3 _thruster() const;
    void _reword();

    PlanetaryStateBus& _bus;
    const SceneTree* _tree;
    std::string _target_name;
    const DeviceWording::Text* _target_words = nullptr;  // a name that names a control
    glm::vec3 _target_position{0.0f};
    bool _has_target = false;
    std::string _pointed_name;  // point_at's target, when one is set
    glm::vec3 _pointed_position{0.0f};
};

} // namespace kel::game
