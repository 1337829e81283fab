// Shared pieces of the physics tests: a scene built in code and run headless
// at a chosen frame rate, a walking character driven like the game's, and a
// terrain grid shaped like the overworld's (a flat course strip among hills).
#pragma once

#include "engine/physics/CharacterBody.h"
#include "engine/physics/HeightField.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/StaticBody.h"
#include "support/AppHarness.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kel::test {

/// Gravity and a wished horizontal velocity, one move per tick.
struct Walker : CharacterBody {
    explicit Walker(std::string name = "Walker") : CharacterBody(std::move(name)) {}
    glm::vec3 wish{0.0f};   ///< horizontal velocity it keeps asking for, m/s
    bool steer = true;      ///< false: horizontal velocity is left to the slide
    float gravity = 22.0f;  ///< m/s², while not on the floor
    std::vector<glm::vec3> trail;  ///< position after every tick
    std::vector<bool> floor_trail;
    void physics_process(double dt) override {
        if (!is_on_floor()) velocity.y -= gravity * float(dt);
        if (steer) {
            velocity.x = wish.x;
            velocity.z = wish.z;
        }
        move_and_slide(dt);
        trail.push_back(global_position());
        floor_trail.push_back(is_on_floor());
    }
};

inline Transform3D at(glm::vec3 origin) { return Transform3D{glm::mat3(1.0f), origin}; }

/// A static box of full size `size` centred at `center`, turned by `euler` (radians, Y then X then Z).
inline StaticBody* add_box(Node& parent, const std::string& name, glm::vec3 center, glm::vec3 size,
                           glm::vec3 euler = glm::vec3(0.0f)) {
    auto* b = parent.make<StaticBody>(name);
    b->set_position(center);
    b->set_rotation(euler);
    b->add_shape(PhysicsShape::box(size));
    return b;
}

inline float smooth(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

/// 201 × 201 samples 1 m apart: zero on the strip |x| ≤ 26, −76 ≤ z ≤ 4 and
/// rolling hills (slopes up to about 25°) rising over 10 m beside it.
inline std::shared_ptr<HeightField> course_field() {
    std::vector<float> h(201 * 201);
    for (int iz = 0; iz <= 200; ++iz)
        for (int ix = 0; ix <= 200; ++ix) {
            const float x = float(ix) - 100.0f, z = float(iz) - 100.0f;
            const float dx = std::max(0.0f, std::abs(x) - 26.0f);
            const float dz = z > 4.0f ? z - 4.0f : (z < -76.0f ? -76.0f - z : 0.0f);
            const float hills = 3.0f * std::sin(0.11f * x) * std::cos(0.07f * z) + 1.5f * std::sin(0.05f * (x + z)) +
                                0.6f * std::sin(0.31f * x + 0.17f * z);
            h[size_t(iz) * 201 + size_t(ix)] = hills * smooth(0.0f, 10.0f, std::sqrt(dx * dx + dz * dz));
        }
    return std::make_shared<HeightField>(201, 201, 1.0f, std::move(h));
}

/// A screen built by `build`, run headless; every run starts fresh.
class PhysicsScene {
public:
    explicit PhysicsScene(std::function<void(Node3D&)> build) {
        _h.tree().screens().add("test/physics", [build] {
            auto root = std::make_unique<Node3D>("Scene");
            build(*root);
            return root;
        });
        _ok = _h.start("test/physics");
    }
    bool ok() const { return _ok && _h.ok(); }
    AppHarness& harness() { return _h; }
    SceneTree& tree() { return _h.tree(); }
    PhysicsWorld& world() { return PhysicsWorld::of(_h.tree()); }
    template <class T>
    T* find(const std::string& name) { return _h.find<T>(name); }
    /// Steps frames of 1 / fps seconds until `ticks` more ticks have run.
    void run_ticks(int ticks, double fps) {
        const std::uint64_t target = _h.tree().physics_frame() + std::uint64_t(ticks);
        while (_h.tree().physics_frame() < target) _h.step(1, 1.0 / fps);
    }

private:
    AppHarness _h;
    bool _ok = false;
};

/// The frame rates every stepped test runs at.
inline const std::vector<double>& frame_rates() {
    static const std::vector<double> rates = {30.0, 60.0, 144.0};
    return rates;
}

} // namespace kel::test
