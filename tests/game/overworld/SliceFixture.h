// A bare overworld screen for the slice's part tests: the whole game booted
// headless, an empty screen to add parts to, and stand-ins for the parts of
// other issues (runner, thruster, encounter, cores) offering their roles.
#pragma once

#include "engine/core/SceneTree.h"
#include "engine/scene3d/Node3D.h"
#include "game/flight/OrbitalSim.h"
#include "game/overworld/roles/SliceRoles.h"
#include "game/services/InputMode.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "game/services/WaypointTracker.h"
#include "support/game/GameHarness.h"

#include <string>
#include <utility>
#include <vector>

namespace kel::test {

/// Stand-in runner: a 3D node at a settable place with a pinhole camera at
/// its position looking down -Z (90 degrees across, `viewport` sized).
class FakeRunner : public Node3D, public game::RunnerRole {
public:
    FakeRunner() : Node3D("CoreRunner") { add_to_group("player"); }
    void revive(glm::vec3 p) override { set_position(p); ++revives; }
    float hook_range() const override { return range; }
    void set_hook_range(float m) override { range = m; }
    glm::vec3 spawn_origin() const override { return spawn; }
    void set_view_angles(float y, float p) override { yaw = y; pitch = p; }
    bool project_to_screen(glm::vec3 w, glm::vec2 vp, glm::vec2& s, bool& behind) const override {
        if (!has_camera) return false;
        const glm::vec3 d = w - global_position();
        behind = d.z > 0.0f;  // looking down -Z
        const float depth = std::max(1e-4f, std::abs(d.z));
        s = vp * 0.5f + glm::vec2(d.x, -d.y) / depth * (vp.x * 0.5f);
        return true;
    }
    float range = 26.0f;
    glm::vec3 spawn{0.0f};
    float yaw = 99.0f, pitch = 99.0f;
    int revives = 0;
    bool has_camera = true;
};

class FakeThruster : public Node3D, public game::ChargeThrusterRole {
public:
    FakeThruster() : Node3D("MainThruster") {
        add_to_group("charge_thruster");
        add_to_group("continental_thrusters");
        set_position({0.0f, 0.0f, -66.0f});
    }
    void ignite_pilot() override { ++ignitions; }
    void set_venting(bool on) override { venting = on; }
    int ignitions = 0;
    bool venting = false;
};

class FakeEncounter : public Node, public game::EncounterRole {
public:
    FakeEncounter() : Node("UmbraEncounter") {}
    void begin_encounter(int n) override { troopers = n; ++begun; }
    float channeling_drain() const override { return 0.5f * float(troopers); }
    void full_reset() override { troopers = 0; ++resets; }
    int troopers = 0, begun = 0, resets = 0;
};

class FakeCore : public Node3D, public game::CollectedFlag {
public:
    FakeCore(std::string name, glm::vec3 p) : Node3D(std::move(name)) {
        add_to_group("volatile_cores");
        set_position(p);
    }
    bool is_collected() const override { return collected; }
    bool collected = false;
};

/// The slice's orbital map as the world builder makes it: two gas giants and a black hole.
inline std::shared_ptr<game::OrbitalSim> slice_map() {
    auto sim = std::make_shared<game::OrbitalSim>();
    sim->wells = {{{900.0, -300.0}, 180.0, "gas_giant", 34.0},
                  {{-500.0, -700.0}, 120.0, "gas_giant", 26.0},
                  {{1800.0, 500.0}, 260.0, "black_hole", 18.0}};
    return sim;
}

class SliceFixture {
public:
    explicit SliceFixture(std::vector<std::string> args = {}) : h(std::move(args)) {
        h.tree().screens().add("test/Slice", [] { return std::make_unique<Node>("SliceRoot"); });
        h.start("test/Slice");
    }
    Node& screen() { return *h.tree().current_screen(); }
    game::Services& services() { return *game::Services::get(); }
    game::PlanetaryStateBus& bus() { return services().bus(); }
    game::InputMode& input_mode() { return services().input_mode(); }
    template <class T, class... A>
    T* add(A&&... a) { return screen().make<T>(std::forward<A>(a)...); }

    GameHarness h;
};

} // namespace kel::test
