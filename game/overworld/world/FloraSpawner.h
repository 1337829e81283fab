// FloraSpawner ("FloraSpawner"): the glowing plant life of the overworld, scattered once over
// the generated ground when it enters the world: fever trees (a trunk under two stacked
// glowing cones), glow shrooms (a stalk and a cap, half of them clustered around trees) and
// spark reeds, kept off the course and off steep or submerged ground. Purely visual.
//
// Layout. A fixed seed drives the spawner's own generator, and the order in which it draws
// its random numbers (trees, then shrooms, then reeds, each slot's numbers in a fixed order)
// is part of the layout, so every run plants the same garden. Every kind is one instanced
// batch whose slots start at zero scale; slots the attempts could not fill draw nothing.
// On the low quality tier the shroom and reed batches draw only a share of their slots (a
// stalk and its cap share a slot number, so they are kept or dropped together); the trees,
// whose trunk k carries canopies 2k and 2k + 1, always draw whole.
//
// Frame: metres, +Y up, the spawner at the level's origin; heights from the terrain.
#pragma once

#include "engine/core/NodeRef.h"
#include "engine/scene3d/Node3D.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace kel {
class InstancedMeshNode;
class Rng;
}

namespace kel::game {

class TerrainGenerator;

class FloraSpawner : public Node3D {
public:
    static constexpr const char* NAME = "FloraSpawner";

    // Slope limits (rise over run across 1.5 m).
    static constexpr double TREE_MAX_SLOPE = 0.45;
    static constexpr double SHROOM_MAX_SLOPE = 0.6;
    static constexpr double REED_MAX_SLOPE = 0.35;
    /// Share of the shroom and reed slots drawn on the low tier.
    static constexpr float LOW_TIER_SHROOMS = 0.6f;
    static constexpr float LOW_TIER_REEDS = 0.5f;
    /// Beyond these distances from the camera the small plants are not drawn, metres.
    static constexpr float SHROOM_RANGE = 70.0f;
    static constexpr float REED_RANGE = 50.0f;

    FloraSpawner();
    ~FloraSpawner() override;

    // ---- tunables (set before the spawner enters the world) ----
    NodeRef<TerrainGenerator> terrain;  ///< whose get_height_at the plants stand on
    int tree_count = 130;               ///< tree slots
    int shroom_count = 110;             ///< shroom slots
    int reed_count = 330;               ///< reed slots
    double spawn_radius = 78.0;         ///< plants are tried on the disc of this radius, metres
    std::uint64_t flora_seed = 7;

    /// The course strip and the band behind the thruster, where nothing grows.
    static bool on_course(double x, double z);

    /// (x, ground height, z) of every planted tree, in planting order.
    const std::vector<glm::vec3>& tree_spots() const { return _tree_spots; }
    int trees_planted() const { return int(_tree_spots.size()); }
    int shrooms_planted() const { return _shrooms; }
    int reeds_planted() const { return _reeds; }

    /// The five batches (null before planting or without a terrain).
    InstancedMeshNode* trunks() const { return _trunks; }
    InstancedMeshNode* canopies() const { return _canopies; }
    InstancedMeshNode* stalks() const { return _stalks; }
    InstancedMeshNode* caps() const { return _caps; }
    InstancedMeshNode* reeds() const { return _reed_batch; }

protected:
    void ready() override;

private:
    struct Spot;
    void _make_batches();
    void _plant_trees(Rng& rng);
    void _plant_shrooms(Rng& rng);
    void _plant_reeds(Rng& rng);
    bool _try_spot(double x, double z, double min_h, double max_h, double max_slope, Spot& out) const;
    void _disc_point(Rng& rng, double& x, double& z) const;

    InstancedMeshNode* _trunks = nullptr;
    InstancedMeshNode* _canopies = nullptr;
    InstancedMeshNode* _stalks = nullptr;
    InstancedMeshNode* _caps = nullptr;
    InstancedMeshNode* _reed_batch = nullptr;
    std::vector<glm::vec3> _tree_spots;
    int _shrooms = 0, _reeds = 0;
};

} // namespace kel::game
