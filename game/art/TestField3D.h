// An overworld-sized test field for the 3D gallery and the renderer's benchmark: a 200 × 200 m
// height field (1 m grid, split into chunks) in shaders/terrain_v2, five instanced flora
// batches (fever tree trunks and canopies, glow shroom stalks and caps, spark reeds) in
// shaders/bioluminescent_flora, the course's blocks in shaders/jungle_rock with the thruster,
// markers, anchors and cores about where the slice puts them, eight point lights and three
// particle emitters. Its ground is a stand-in with the slice's layout (flat pad and course
// strip, hills, a ridge ring), not the terrain generator's.
#pragma once

#include <string>

#include "engine/scene3d/Node3D.h"

namespace kel {
class ParticleEmitter3D;
}

namespace kel::game {

class TestField3D {
public:
    struct Counts {
        int trees = 130;   ///< trunks; two canopies each
        int shrooms = 110; ///< stalks and caps
        int reeds = 620;
        int rocks = 24;    ///< scattered boulders besides the course's blocks (60 meshes in all with the course)
    };
    /// The plants the default counts draw: 130 + 260 + 110 + 110 + 620.
    static constexpr int DEFAULT_PLANTS = 1230;

    /// Builds the field under `parent` as a Node3D named `name` and returns it. Light and sky
    /// are the caller's (a WorldEnvironment and a DirectionalLight3D).
    static Node3D* build(Node* parent, const Counts& counts, const std::string& name = "TestField");
    static Node3D* build(Node* parent) { return build(parent, Counts{}); }
    /// Ground height at (x, z), metres: 0 on the pad and the course strip (|x| <= 26,
    /// -76 <= z <= 4), rolling hills rising to a ridge ring toward the edge.
    static float height_at(float x, float z);
    /// Where the runner's eye stands on the launch pad, and what it looks at down the course.
    static constexpr float EYE_HEIGHT = 1.7f;
};

} // namespace kel::game
