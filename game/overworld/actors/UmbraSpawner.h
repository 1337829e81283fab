// UmbraSpawner ("UmbraSpawner"): timed Umbra squads for the freeze, on top of the scripted
// drop. While the bus phase is FREEZE it drops a squad of 3 to 6 troopers near a random
// continental thruster every spawn_interval seconds, the first half an interval into the
// freeze, at most max_concurrent_squads in its life. Its troopers walk to the thruster and
// beam like the drop's, and the pulse defeats them, but they drain no heat.
//
// A new attempt (the bus's reset_transient) removes its troopers and cancels the members
// still waiting to drop; the squad count is kept, so later freezes bring no more squads.
#pragma once

#include "engine/core/NodeRef.h"
#include "engine/core/Rng.h"
#include "engine/scene3d/Node3D.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kel::game {

class UmbraTrooper;

class UmbraSpawner : public Node3D {
public:
    static constexpr const char* NAME = "UmbraSpawner";
    static constexpr double MEMBER_SPACING = 0.3;  ///< seconds between two members of a squad
    static constexpr float SPREAD = 10.0f;         ///< members land within this of the squad's origin, m
    static constexpr float DROP_HEIGHT = 30.0f;    ///< plus 0 .. DROP_HEIGHT_RANGE, m
    static constexpr float DROP_HEIGHT_RANGE = 10.0f;

    /// `seed` 0 takes the run seed's "umbra_spawner" stream, so a run repeats with its seed.
    explicit UmbraSpawner(std::uint64_t seed = 0);
    ~UmbraSpawner() override;

    // ---- tunables ----
    int max_concurrent_squads = 3;
    int squad_size_min = 3, squad_size_max = 6;
    float spawn_radius = 60.0f;    ///< squads land 20 .. this from the thruster, m
    double spawn_interval = 20.0;  ///< seconds between squads

    // ---- state ----
    int active_squads = 0;
    double spawn_timer = 0.0;
    bool is_active = false;

    /// A new trooper as the template makes it: the body "UmbraTrooper" with its capsule
    /// and an idle "JetpackParticles" emitter (the trooper adds its figure on creation).
    static std::unique_ptr<UmbraTrooper> make_trooper();

    /// Drops one squad now (what the timer does); false when there is no thruster.
    bool spawn_squad();
    /// This spawner's troopers that are still there.
    std::vector<UmbraTrooper*> troopers() const;
    int pending_members() const { return _pending; }

protected:
    void ready() override;
    void process(double dt) override;

private:
    void _on_phase(int old_phase, int new_phase);
    void _clear();

    Rng _rng;
    std::vector<NodeRef<UmbraTrooper>> _troopers;
    std::uint64_t _generation = 0;  // a waiting member belongs to one attempt
    int _pending = 0;
};

} // namespace kel::game
