// A small overworld for the runner's tests: the game booted headless, a level of static
// boxes, the real CoreRunner, a pilot that presses actions on chosen ticks (so every frame
// rate plays the same input) and a probe that records what each tick left behind.
#pragma once

#include "engine/input/Input.h"
#include "engine/physics/StaticBody.h"
#include "game/overworld/actors/CoreRunner.h"
#include "tests/game/overworld/SliceFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kel::test {

/// Runs its `drive` at the start of every tick, before the runner: an action pressed
/// there is seen by the runner's next tick, whose number drive is given.
class Pilot : public Node {
public:
    Pilot() : Node("Pilot") {}
    std::function<void(std::uint64_t next_tick)> drive;

protected:
    void physics_process(double) override {
        if (drive) drive(tree()->physics_frame() + 1);
    }
};

/// What one runner tick left behind.
struct TickState {
    std::uint64_t tick = 0;
    glm::vec3 position{0.0f}, velocity{0.0f};
    bool on_floor = false;
    float fov = 0.0f, trauma = 0.0f, bob = 0.0f;
    int hook = 0;
    bool operator==(const TickState&) const = default;
};

class Probe : public Node {
public:
    Probe() : Node("Probe") {}
    game::CoreRunner* runner = nullptr;
    std::vector<TickState> trail;

protected:
    void physics_process(double) override {
        if (!runner) return;
        trail.push_back({tree()->physics_frame(), runner->global_position(), runner->velocity, runner->is_on_floor(),
                         runner->fov(), runner->trauma, runner->bob_height(), int(runner->hook_state)});
    }
};

/// A static box of full size `size` centred at `center`.
inline StaticBody* add_block(Node& parent, const std::string& name, glm::vec3 center, glm::vec3 size) {
    auto* b = parent.make<StaticBody>(name);
    b->set_position(center);
    b->add_shape(PhysicsShape::box(size));
    return b;
}

class RunnerRig {
public:
    /// `build` adds the level's bodies; the runner starts at `start` in gameplay mode.
    explicit RunnerRig(const std::function<void(Node3D&)>& build, glm::vec3 start = {0.0f, 0.0f, 0.0f}) {
        level = f.add<Node3D>("Level");
        pilot = level->make<Pilot>();
        if (build) build(*level);
        auto r = std::make_unique<game::CoreRunner>();
        r->set_position(start);
        runner = level->add(std::move(r));
        probe = level->make<Probe>();
        probe->runner = runner;
        f.input_mode().set_mode(game::Mode::OVERWORLD);
    }
    ~RunnerRig() { Input::get().release_all(); }

    /// Steps frames of 1 / fps seconds until `ticks` more ticks have run.
    void run_ticks(int ticks, double fps) {
        const std::uint64_t target = f.h.tree().physics_frame() + std::uint64_t(ticks);
        while (f.h.tree().physics_frame() < target) f.h.step(1, 1.0 / fps);
    }
    std::uint64_t tick() { return f.h.tree().physics_frame(); }
    /// The state left by tick `t` (it must have run).
    const TickState& at(std::uint64_t t) const {
        for (const TickState& s : probe->trail)
            if (s.tick == t) return s;
        static TickState none;
        ADD_FAILURE() << "tick " << t << " not recorded";
        return none;
    }

    SliceFixture f;
    Node3D* level = nullptr;
    Pilot* pilot = nullptr;
    game::CoreRunner* runner = nullptr;
    Probe* probe = nullptr;
};

/// A flat floor 200 m across with its top at y = 0.
inline void flat_ground(Node3D& level) { add_block(level, "Ground", {0.0f, -0.5f, 0.0f}, {200.0f, 1.0f, 200.0f}); }

/// The frame rates every stepped test runs at.
inline const std::vector<double>& runner_frame_rates() {
    static const std::vector<double> rates = {30.0, 60.0, 144.0};
    return rates;
}

} // namespace kel::test
