// The character body on the overworld's ground: landing, ledges, walls,
// corners, slopes, platforms and speed. Each scenario runs at 30, 60 and
// 144 frames per second and must come out identical, tick for tick.
#include "PhysicsScene.h"

#include "engine/physics/AnimatableBody.h"

#include <gtest/gtest.h>
#include <glm/gtc/constants.hpp>

using namespace kel;
using namespace kel::test;

namespace {

constexpr float R = CharacterBody::DEFAULT_RADIUS;

struct Outcome {
    std::vector<glm::vec3> trail;
    std::vector<bool> floor;
};

// Runs the scene at every frame rate for `ticks` ticks and checks the walker
// named `walker` went the same way each time; returns the 60 fps run.
Outcome same_at_every_rate(const std::function<void(Node3D&)>& build, int ticks,
                           const std::function<void(PhysicsScene&)>& setup = {}, const char* walker = "Walker") {
    std::vector<Outcome> runs;
    for (double fps : frame_rates()) {
        PhysicsScene s(build);
        EXPECT_TRUE(s.ok());
        if (setup) setup(s);
        s.run_ticks(ticks, fps);
        auto* w = s.find<Walker>(walker);
        runs.push_back({w->trail, w->floor_trail});
    }
    for (size_t i = 1; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].trail, runs[0].trail) << "at " << frame_rates()[i] << " fps";
        EXPECT_EQ(runs[i].floor, runs[0].floor) << "at " << frame_rates()[i] << " fps";
    }
    return runs[1];
}

Walker* add_walker(Node& parent, glm::vec3 at, glm::vec3 wish = glm::vec3(0.0f)) {
    auto* w = parent.make<Walker>("Walker");
    w->set_position(at);
    w->wish = wish;
    return w;
}

StaticBody* add_ground(Node& parent) { return add_box(parent, "Ground", {0, -0.5f, 0}, {200, 1, 200}); }

// The most a resting capsule's foot may float above a slope of normal n.
float rest_gap(glm::vec3 n, float skin) { return R * (1.0f / n.y - 1.0f) + skin / n.y + 2e-3f; }

} // namespace

TEST(CharacterBody, DroppedOnTheHeightFieldLandsAtItsHeight) {
    auto field = course_field();
    for (bool closed_form : {true, false}) {
        for (glm::vec2 p : {glm::vec2(0, -30), glm::vec2(40, 20), glm::vec2(-60.3f, -50.7f), glm::vec2(70.5f, 55.25f),
                            glm::vec2(-35.5f, 10.25f)}) {
            const float ground = field->surface_height(p.x, p.y);
            auto build = [&](Node3D& root) {
                root.make<StaticBody>("Terrain")->add_shape(PhysicsShape::heights(field));
                add_walker(root, {p.x, ground + 6.0f, p.y});
            };
            auto setup = [closed_form](PhysicsScene& s) { s.world().set_height_fields_in_closed_form(closed_form); };
            Outcome o = same_at_every_rate(build, 90, setup);
            const glm::vec3 n = field->surface_normal(p.x, p.y);
            const glm::vec3 end = o.trail.back();
            EXPECT_TRUE(o.floor.back()) << p.x << "," << p.y;
            EXPECT_GE(end.y, ground - 1e-3f) << "closed form " << closed_form << " at " << p.x << "," << p.y;
            EXPECT_LE(end.y, ground + rest_gap(n, 0.01f)) << "closed form " << closed_form << " at " << p.x << "," << p.y;
            EXPECT_NEAR(end.x, p.x, 1e-3f);  // it lands, it does not creep downhill
            EXPECT_NEAR(end.z, p.y, 1e-3f);
        }
    }
}

TEST(CharacterBody, FallingAtTopSpeedOntoTerrainOrAThinSlabNeverTunnels) {
    auto field = course_field();
    auto build = [&](Node3D& root) {
        root.make<StaticBody>("Terrain")->add_shape(PhysicsShape::heights(field));
        add_box(root, "Slab", {60, 20, 60}, {6, 0.3f, 6});
        auto* fast = add_walker(root, {40, 60, 20});
        fast->velocity = {0, -40, 0};
        auto* onto_slab = root.make<Walker>("SlabFaller");
        onto_slab->set_position({60, 80, 60});
        onto_slab->velocity = {0, -60, 0};
        onto_slab->gravity = 0.0f;
    };
    Outcome o = same_at_every_rate(build, 120);
    EXPECT_TRUE(o.floor.back());
    EXPECT_GE(o.trail.back().y, field->surface_height(40, 20) - 1e-3f);
    Outcome slab = same_at_every_rate(build, 120, {}, "SlabFaller");
    EXPECT_NEAR(slab.trail.back().y, 20.15f, 0.02f);
    EXPECT_TRUE(slab.floor.back());
}

TEST(CharacterBody, ClimbsTheApronSlabButNotAHalfMetreBlock) {
    auto build = [](Node3D& root) {
        add_ground(root);
        auto* apron = root.make<StaticBody>("Apron");
        apron->set_position({0, 0.06f, -66});
        apron->add_shape(PhysicsShape::cylinder(5.5f, 0.12f));
        add_box(root, "Block", {20, 0.25f, -62}, {4, 0.5f, 4});
        add_walker(root, {0, 0, -55}, {0, 0, -7});
        root.make<Walker>("Blocked")->set_position({20, 0, -55});
        root.find<Walker>("Blocked")->wish = {0, 0, -7};
    };
    Outcome o = same_at_every_rate(build, 120);
    EXPECT_NEAR(o.trail.back().y, 0.12f, 0.02f);  // standing on the slab...
    EXPECT_LT(o.trail.back().z, -63.0f);          // ...well onto it
    EXPECT_TRUE(o.floor.back());
    for (bool f : std::vector<bool>(o.floor.begin() + 1, o.floor.end())) EXPECT_TRUE(f);  // never airborne on the way

    Outcome blocked = same_at_every_rate(build, 120, {}, "Blocked");
    EXPECT_NEAR(blocked.trail.back().y, 0.0f, 0.02f);
    EXPECT_NEAR(blocked.trail.back().z, -60.0f + R + 0.01f, 0.02f);
}

// A walker that speeds up as the runner does (40 m/s² toward 7 m/s) rather than starting at speed.
struct Starter : Walker {
    explicit Starter(std::string name) : Walker(std::move(name)) { steer = false; }
    void physics_process(double dt) override {
        const float step = 40.0f * float(dt);
        velocity.z = std::max(velocity.z - step, -7.0f);
        Walker::physics_process(dt);
    }
};

// Any ledge lower than step_height is climbed without a jump, from a standing start against
// its face (the first tick moves a centimetre) as well as at full speed.
TEST(CharacterBody, ClimbsEveryLedgeBelowItsStepHeightFromRestAndAtSpeed) {
    for (float height : {0.15f, 0.2f, 0.25f, 0.29f}) {
        SCOPED_TRACE(height);
        auto build = [height](Node3D& root) {
            add_ground(root);
            add_box(root, "Ledge", {0, height * 0.5f, -10}, {8, height, 8});  // its face at z = -6
            root.add(std::make_unique<Starter>("FromRest"))->set_position({0, 0, -6.0f + R + 0.011f});
            root.add(std::make_unique<Starter>("AtSpeed"))->set_position({3, 0, -1});
            root.find<Starter>("AtSpeed")->velocity = {0, 0, -7};
        };
        for (const char* who : {"FromRest", "AtSpeed"}) {
            SCOPED_TRACE(who);
            Outcome o = same_at_every_rate(build, 60, {}, who);
            EXPECT_NEAR(o.trail.back().y, height, 0.02f) << "standing on the ledge";
            EXPECT_LT(o.trail.back().z, -7.0f) << "and well onto it";
            EXPECT_TRUE(o.floor.back());
        }
    }
}

TEST(CharacterBody, SlidesAlongAWallAtAnAngleAndStopsInTheCornerWithoutJitter) {
    auto build = [](Node3D& root) {
        add_ground(root);
        add_box(root, "Wall", {0, 1.5f, -5}, {40, 3, 0.3f});
        add_box(root, "Side", {10, 1.5f, 0}, {0.3f, 3, 20});
        add_walker(root, {0, 0, -3}, {4, 0, -4});  // 45° into the wall
    };
    Outcome o = same_at_every_rate(build, 200);
    const float wall_z = -5.0f + 0.15f + R + 0.01f, corner_x = 10.0f - 0.15f - R - 0.01f;
    // Along the wall it keeps the speed the wall leaves it (4 m/s along x).
    int along = 0;
    for (size_t i = 1; i < o.trail.size(); ++i) {
        if (std::abs(o.trail[i].z - wall_z) < 0.02f && o.trail[i].x < corner_x - 0.5f) {
            EXPECT_NEAR(o.trail[i].x - o.trail[i - 1].x, 4.0f / 60.0f, 1e-3f) << "tick " << i;
            ++along;
        }
    }
    EXPECT_GT(along, 80);
    const glm::vec3 end = o.trail.back();
    EXPECT_NEAR(end.x, corner_x, 0.02f);
    EXPECT_NEAR(end.z, wall_z, 0.02f);
    for (size_t i = o.trail.size() - 40; i < o.trail.size(); ++i)
        EXPECT_LT(glm::distance(o.trail[i], end), 1e-5f) << "tick " << i;
}

TEST(CharacterBody, StandsOnAThirtyDegreeSlopeAndSlidesOffASixtyDegreeOne) {
    auto on_slope = [](float degrees) {
        return [degrees](Node3D& root) {
            add_box(root, "Ramp", {0, 0, 0}, {30, 1, 10}, {0, 0, glm::radians(degrees)});
            add_walker(root, {0, 4, 0})->steer = false;
        };
    };
    Outcome gentle = same_at_every_rate(on_slope(30.0f), 150);
    EXPECT_TRUE(gentle.floor.back());
    for (size_t i = 60; i < gentle.trail.size(); ++i) EXPECT_LT(glm::distance(gentle.trail[i], gentle.trail[59]), 1e-5f);

    Outcome steep = same_at_every_rate(on_slope(60.0f), 60);
    EXPECT_FALSE(steep.floor.back());
    EXPECT_LT(steep.trail.back().y, steep.trail[20].y - 2.0f);     // still going down...
    EXPECT_LT(steep.trail.back().x, steep.trail[20].x - 1.0f);     // ...along the slope (it falls toward −x)
}

namespace {

// Moves 2 m/s along x and 0.5 m/s up, turning 0.5 rad/s, in the fixed tick.
struct Lift : AnimatableBody {
    Lift() : AnimatableBody("Lift") {}
    glm::vec3 speed{2.0f, 0.5f, 0.0f};
    float spin = 0.5f;
    void physics_process(double dt) override {
        set_position(position() + speed * float(dt));
        set_rotation(rotation() + glm::vec3(0.0f, spin * float(dt), 0.0f));
    }
};

} // namespace

TEST(CharacterBody, RidesAMovingTurningPlatform) {
    auto build = [](Node3D& root) {
        auto* lift = root.make<Lift>();
        lift->set_position({0, 0.75f, 0});
        lift->add_shape(PhysicsShape::box({6, 0.5f, 6}));
        add_walker(root, {1.5f, 1.5f, 0});
    };
    same_at_every_rate(build, 150);
    for (double fps : frame_rates()) {
        SCOPED_TRACE(fps);
        PhysicsScene s(build);
        auto* lift = s.find<Lift>("Lift");
        auto* w = s.find<Walker>("Walker");
        while (!w->is_on_floor()) s.run_ticks(1, fps);  // it lands where the lift has got to meanwhile
        const glm::vec3 spot = lift->to_local(w->global_position());
        const float turn = lift->rotation().y - w->rotation().y;
        EXPECT_NEAR(spot.y, 0.25f, 0.02f);  // on its top
        for (int i = 0; i < 120; ++i) {
            s.run_ticks(1, fps);
            EXPECT_TRUE(w->is_on_floor());
            EXPECT_EQ(w->floor_collider(), lift);
            EXPECT_LT(glm::distance(lift->to_local(w->global_position()), spot), 1e-3f) << "tick " << i;
        }
        EXPECT_NEAR(lift->rotation().y - w->rotation().y, turn, 1e-4f);  // turned with it
        // Its floor's velocity where it stands: the lift's own plus the turn's (ω × r).
        const glm::vec3 r = w->global_position() - lift->global_position();
        const glm::vec3 expected = lift->speed + glm::vec3(lift->spin * r.z, 0.0f, -lift->spin * r.x);
        EXPECT_LT(glm::distance(w->platform_velocity(), expected), 0.03f);
        // Walking off the moving lift keeps its velocity in the air.
        w->steer = false;
        w->velocity = {0, 0, 8};
        s.run_ticks(40, fps);
        EXPECT_FALSE(w->is_on_floor());
        EXPECT_EQ(w->floor_collider(), nullptr);
        EXPECT_GT(w->velocity.x, 1.0f);  // the lift's 2 m/s along x (less what its turn takes)
        EXPECT_NEAR(w->velocity.z, 8.0f, 1.0f);
    }
}

TEST(CharacterBody, RidesAPlatformMovedByATween) {
    for (double fps : frame_rates()) {
        PhysicsScene s([](Node3D& root) {
            auto* lift = root.make<AnimatableBody>("Lift");
            lift->set_position({0, 0.75f, 0});
            lift->add_shape(PhysicsShape::box({6, 0.5f, 6}));
            add_walker(root, {0, 1.5f, 0});
        });
        auto* lift = s.find<AnimatableBody>("Lift");
        s.run_ticks(30, fps);  // settle
        auto tw = s.tree().create_tween(lift);
        tw->tween_method<float>([lift](float x) { lift->set_position({x, 0.75f, 0}); }, 0.0f, 4.0f, 2.0);
        s.run_ticks(150, fps);
        auto* w = s.find<Walker>("Walker");
        EXPECT_NEAR(w->global_position().x, 4.0f, 0.05f) << fps << " fps";
        EXPECT_TRUE(w->is_on_floor()) << fps << " fps";
    }
}

TEST(CharacterBody, SixteenMetresPerSecondDoesNotPassAThinWall) {
    for (float speed : {16.0f, 60.0f}) {
        auto build = [speed](Node3D& root) {
            add_ground(root);
            add_box(root, "Wall", {0, 1.5f, -10}, {10, 3, 0.3f});
            add_walker(root, {0, 0, 0}, {0, 0, -speed});
        };
        Outcome o = same_at_every_rate(build, 60);
        for (const glm::vec3& p : o.trail) EXPECT_GT(p.z, -10.0f + 0.15f + R - 1e-3f) << speed << " m/s";
        EXPECT_NEAR(o.trail.back().z, -10.0f + 0.15f + R + 0.01f, 0.02f);
    }
}

TEST(CharacterBody, IsPushedOutOfWhatMovesIntoIt) {
    for (double fps : frame_rates()) {
        SCOPED_TRACE(fps);
        PhysicsScene s([](Node3D& root) {
            add_ground(root);
            add_walker(root, {0, 0, 0});
        });
        s.run_ticks(10, fps);
        // A block dropped over the walker's feet, then a wall moved through its side.
        auto* scene = s.find<Node3D>("Scene");
        add_box(*scene, "Block", {0, 0.1f, 0}, {2, 0.2f, 2});
        add_box(*scene, "Wall", {0.5f, 1.5f, 3}, {0.4f, 3, 2});
        s.run_ticks(10, fps);
        auto* w = s.find<Walker>("Walker");
        EXPECT_NEAR(w->global_position().y, 0.2f, 0.02f);
        EXPECT_TRUE(w->is_on_floor());
        s.find<StaticBody>("Wall")->set_position({0.3f, 1.5f, 0});
        s.run_ticks(5, fps);
        EXPECT_LT(w->global_position().x, 0.3f - 0.2f - R + 1e-3f);
    }
}
