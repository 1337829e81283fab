// MountainRaiser ("MountainRaiser"): what the bus's raise_mountain_range does to the world. At
// the event's point — (x, z) in level metres — a short range of three rock peaks pushes up out
// of the ground over RISE_SECONDS with a quake (a shake and the "quake" sound), and stays:
// solid rock, like the course's. The level scene places it; each event raises a new range.
#pragma once

#include "engine/core/Node.h"
#include "engine/core/NodeRef.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <vector>

namespace kel {
class AnimatableBody;
}

namespace kel::game {

class MountainRaiser : public Node {
public:
    static constexpr const char* NAME = "MountainRaiser";
    static constexpr double RISE_SECONDS = 3.0;
    static constexpr float QUAKE = 0.6f;             ///< the shake as it starts to rise
    static constexpr const char* ROCK_SHADER = "shaders/jungle_rock";
    /// The peaks, from the range's point: offset (x, z) and full size, metres.
    struct Peak {
        glm::vec2 offset;
        glm::vec3 size;
    };
    static constexpr Peak PEAKS[3] = {{{-5.0f, 0.5f}, {4.0f, 6.5f, 4.0f}},
                                      {{0.0f, -1.0f}, {5.5f, 10.0f, 5.0f}},
                                      {{5.2f, 0.3f}, {4.0f, 7.5f, 4.5f}}};

    MountainRaiser();
    ~MountainRaiser() override;

    /// Raises a range at (x, z) (what raise_mountain_range does).
    void raise_at(glm::vec2 at);
    /// The ranges raised so far, in order.
    int ranges() const { return _ranges; }
    /// 0 .. 1: how far the newest range has risen (1 when none is rising).
    float rise() const;

protected:
    void ready() override;
    void physics_process(double dt) override;

private:
    struct Rising {
        NodeRef<AnimatableBody> body;
        glm::vec3 from, to;
    };
    std::vector<Rising> _rising;
    double _age = RISE_SECONDS;
    int _ranges = 0;
};

} // namespace kel::game
