// The star map: the sector's layout, its gravity without softening, coasting and steering
// only in the burn phase, the predicted path, and what the bodies do to a planet inside them.
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/gfx/nodes/Line2D.h"
#include "engine/input/Input.h"
#include "engine/ui/Control.h"
#include "engine/ui/Label.h"
#include "game/overworld/planner/AstrolabeController.h"
#include "game/overworld/planner/GravityWell.h"
#include "tests/game/overworld/SliceFixture.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace kel::test {
namespace {

using game::AstrolabeController;
using game::GravityWell;
using game::Phase;

// Runs the star map on its own layer and checks it through the state bus, which holds the planet's
// position and velocity, the phase and the solar distance. build() makes the layer, view and map;
// only_well() then swaps the generated sector for one body whose pull can be worked out by hand.
// The phase comes next, because the planet moves only while it is BURN. One step is one physics
// tick, 60 to the second, so speeds and effects can be counted tick by tick. The fold test builds
// its own panel, since folding also needs a title.
class StarMapTest : public ::testing::Test {
protected:
    // The sector index goes in before the map is made, because the map lays out its bodies as it
    // is created. The layer starts hidden, so a later is_visible() shows that the map itself
    // brought it up.
    AstrolabeController* build(int sector = 0) {
        f.bus().sector_index = sector;
        layer = f.add<CanvasLayerNode>("StarMapLayer", 14);
        layer->hide();
        auto* view = layer->make<Control>("StarMapView");
        view->set_size({350.0f, 200.0f});
        map = view->make<AstrolabeController>();
        return map;
    }
    int count(const std::string& type) const {
        int n = 0;
        // An entry can be empty once its body has been freed, so it is tested before its type is
        // read.
        for (const auto& w : map->celestial_bodies) n += w && w->body_type == type;
        return n;
    }
    // Replaces the sector with the given wells.
    GravityWell* only_well(glm::vec2 at, float mass, float horizon, const std::string& type) {
        for (auto& w : map->celestial_bodies)
            if (w) w->queue_free();
        map->celestial_bodies.clear();
        f.h.step(1);
        auto g = std::make_unique<GravityWell>();
        g->set_position(at);
        g->mass = mass;
        g->event_horizon_radius = horizon;
        g->body_type = type;
        // The map takes ownership of the node; the list below gets only a handle to it, and the
        // returned pointer is valid as long as the map keeps the body.
        GravityWell* added = map->add(std::move(g));
        map->celestial_bodies.emplace_back(added);
        return added;
    }
    // Input is shared between tests, and an action pressed by hand stays down until released;
    // without this a held steering key would reach the next test.
    ~StarMapTest() override { Input::get().release_all(); }

    SliceFixture f;
    CanvasLayerNode* layer = nullptr;
    AstrolabeController* map = nullptr;
};

TEST_F(StarMapTest, TheSectorSetsItsBodiesAndThePlanetAtItsEdge) {
    build(0);
    EXPECT_EQ(map->celestial_bodies.size(), 5u);
    EXPECT_EQ(count("gas_giant") + count("black_hole"), 5);
    EXPECT_GE(count("gas_giant"), 3);
    for (const auto& w : map->celestial_bodies) {
        const float d = glm::distance(w->position(), AstrolabeController::SECTOR_CENTER);
        EXPECT_GE(d, 300.0f - 1e-3f);
        EXPECT_LE(d, 1000.0f + 1e-3f);
        // For example, a black hole of mass 300 is drawn at 8 + 6 = 14 and a giant of mass 100 at
        // 15 + 3 = 18.
        EXPECT_FLOAT_EQ(w->visual_radius, w->body_type == "black_hole" ? 8.0f + w->mass * 0.02f : 15.0f + w->mass * 0.03f);
    }
    EXPECT_EQ(f.bus().planet_position, glm::vec2(50.0f, 300.0f));
    EXPECT_EQ(f.bus().planet_velocity, glm::vec2(60.0f, 0.0f));

    // Sector 2: five giants, four hazards, a faster start; the same layout every time.
    f.bus().sector_index = 2;
    // Changing the index alone does nothing to a map already built; the layout is made again here,
    // and the next frame clears the old bodies.
    map->setup_sector();
    f.h.step(1);
    ASSERT_EQ(map->celestial_bodies.size(), 9u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(map->celestial_bodies[i]->body_type, "gas_giant");
    EXPECT_EQ(f.bus().planet_velocity, glm::vec2(80.0f, 0.0f));
    std::vector<glm::vec2> first;
    for (const auto& w : map->celestial_bodies) first.push_back(w->position());
    map->setup_sector();
    f.h.step(1);
    // Exact equality: the layout must follow from the sector index alone, with no fresh randomness
    // between two calls.
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(map->celestial_bodies[i]->position(), first[i]);
    int wells = 0;
    for (const auto& c : map->children())
        wells += dynamic_cast<GravityWell*>(c.get()) != nullptr && c.get() != map->heliovore_mark();
    EXPECT_EQ(wells, 9) << "the old sector's bodies are gone";
}

TEST_F(StarMapTest, GravityIsNewtonsWithoutSofteningAndSkipsABodyCloserThanOneUnit) {
    build();
    only_well({100.0f, 0.0f}, 200.0f, 10.0f, "gas_giant");
    struct Case {
        glm::vec2 at;
        float expect;  // magnitude toward the well
    };
    // The pull is 500 times the mass over the distance squared. With mass 200, a distance of 100
    // gives 10, 2 gives 25000 and 1.1 about 82645, while 0.9 is inside the cut-off and gives 0.
    // Softening would show up most at the short distances.
    for (const Case c : {Case{{0.0f, 0.0f}, 500.0f * 200.0f / 10000.0f}, Case{{98.0f, 0.0f}, 500.0f * 200.0f / 4.0f},
                         Case{{100.0f, 1.1f}, 500.0f * 200.0f / 1.21f}, Case{{100.0f, 0.9f}, 0.0f}}) {
        const glm::vec2 a = map->gravity_at(c.at);
        EXPECT_NEAR(glm::length(a), c.expect, c.expect * 1e-5f + 1e-6f) << c.at.x << "," << c.at.y;
        // At zero pull there is no direction to check, and the dot product would be 0 and fail.
        if (c.expect > 0.0f) {
            EXPECT_GT(glm::dot(a, glm::vec2(100.0f, 0.0f) - c.at), 0.0f);
        }
    }
}

TEST_F(StarMapTest, ItCoastsOnlyInTheBurnAndStaysShownAfter) {
    build();
    // Some 4950 units away, this body pulls at about 0.002, so the planet runs almost straight and
    // its path is easy to predict.
    only_well({5000.0f, 300.0f}, 100.0f, 10.0f, "gas_giant");
    int fired = 0;
    f.bus().thruster_fired.connect([&](int, float, glm::vec2) { ++fired; });
    f.bus().set_current_phase(Phase::THAW);
    f.h.step(30);
    EXPECT_EQ(f.bus().planet_position, glm::vec2(50.0f, 300.0f)) << "idle before the burn";
    EXPECT_FALSE(layer->is_visible());

    f.bus().set_current_phase(Phase::BURN);
    EXPECT_TRUE(map->is_active);
    EXPECT_TRUE(layer->is_visible());
    // One tick by hand: the new velocity moves the position.
    const glm::vec2 p0 = f.bus().planet_position, v0 = f.bus().planet_velocity;
    const glm::vec2 v1 = v0 + map->gravity_at(p0) * float(SceneTree::PHYSICS_DT);
    const glm::vec2 p1 = p0 + v1 * float(SceneTree::PHYSICS_DT);
    f.h.step(1);
    EXPECT_NEAR(glm::distance(f.bus().planet_position, p1), 0.0f, 1e-3f);
    f.h.step(59);
    // 60 ticks at 60 units a second carry it from 50 to about 110.
    EXPECT_GT(f.bus().planet_position.x, 100.0f);
    EXPECT_EQ(fired, 0) << "no input, no burn";
    // The path ahead: 301 points from the planet.
    ASSERT_EQ(map->trajectory().size(), 301u);
    EXPECT_EQ(map->trajectory().front(), f.bus().planet_position);
    EXPECT_EQ(map->trajectory_line->points.size(), 301u);
    EXPECT_EQ(map->star_map_camera->position(), f.bus().planet_position);

    f.bus().set_current_phase(Phase::FREEZE);
    const glm::vec2 held = f.bus().planet_position;
    f.h.step(30);
    EXPECT_EQ(f.bus().planet_position, held);
    EXPECT_TRUE(layer->is_visible()) << "the map stays on screen";
}

TEST_F(StarMapTest, HoldingFireSteersWithTheMovementKeysAndFiresTheThruster) {
    build();
    // A mass of 1 this far off adds next to nothing, so the change in velocity below can be put
    // down to the thruster.
    only_well({5000.0f, 300.0f}, 1.0f, 10.0f, "gas_giant");
    std::vector<float> powers;
    f.bus().thruster_fired.connect([&](int id, float power, glm::vec2 dir) {
        EXPECT_EQ(id, 0);
        EXPECT_NEAR(dir.y, -1.0f, 1e-5f);
        powers.push_back(power);
    });
    f.bus().set_current_phase(Phase::BURN);
    Input::get().action_press("move_forward");  // up the map (y grows downward)
    f.h.step(10);
    EXPECT_TRUE(powers.empty()) << "steering alone fires nothing";
    // The direction key turns the thruster and sets full power by itself, but the velocity is left
    // to thruster_fire. Up is minus a quarter turn because y grows downward.
    EXPECT_NEAR(map->thruster_angle, -1.5707963f, 1e-5f);
    EXPECT_FLOAT_EQ(map->thruster_power, 1.0f);
    const float vy0 = f.bus().planet_velocity.y;
    Input::get().action_press("thruster_fire");
    f.h.step(30);
    // One signal for each tick the key is held, 30 in half a second, each checked for its
    // direction by the handler above.
    EXPECT_EQ(powers.size(), 30u);
    EXPECT_NEAR(f.bus().planet_velocity.y - vy0, -200.0f * 0.5f, 1.0f) << "200 units/s² for half a second";
}

TEST_F(StarMapTest, InsideABodyItsEffectActsEveryTick) {
    build();
    f.bus().set_current_phase(Phase::BURN);
    f.bus().set_solar_distance(0.5f);

    // A gas giant: pulled mass x 2 toward it every tick, and the sun a little nearer.
    only_well({60.0f, 300.0f}, 100.0f, 500.0f, "gas_giant");
    // Set after only_well(), whose own frame has already moved the planet. It now lies left of the
    // body and at rest.
    f.bus().planet_velocity = {0.0f, 0.0f};
    f.h.step(1);
    // The giant's pull adds 100 x 2 = 200 in one tick. Ordinary gravity adds some more on top, so
    // the check is a lower bound.
    EXPECT_GT(f.bus().planet_velocity.x, 199.0f);
    EXPECT_NEAR(f.bus().solar_distance(), 0.45f, 1e-4f);
    f.h.step(1);
    EXPECT_NEAR(f.bus().solar_distance(), 0.40f, 1e-4f);

    // A star warms the core and cools the drift.
    only_well({f.bus().planet_position.x, 300.0f}, 10.0f, 5000.0f, "star");
    f.bus().set_thermal_momentum(50.0f);
    f.h.step(1);
    EXPECT_FLOAT_EQ(f.bus().thermal_momentum(), 55.0f);

    // A black hole sends the planet back to the sector's edge.
    int rewinds = 0;
    f.bus().chrono_rewind_requested.connect([&] { ++rewinds; });
    only_well({f.bus().planet_position.x, 300.0f}, 300.0f, 40.0f, "black_hole");
    f.h.step(1);
    EXPECT_GE(rewinds, 1);
    // The return happens within the same tick as the request, so the planet is exactly at the
    // start position.
    EXPECT_EQ(f.bus().planet_position, glm::vec2(50.0f, 300.0f));

    // The lure calls the Heliovore.
    int calls = 0;
    f.bus().leviathan_encountered.connect([&] { ++calls; });
    // Centred on the start, where the black hole has just sent the planet; a horizon of 50 allows
    // for the drift during the swap.
    only_well({50.0f, 300.0f}, 10.0f, 50.0f, "leviathan_lure");
    f.h.step(1);
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace kel::test

namespace kel::test {
namespace {

// After the burn the panel folds to its title, a badge; its key or a tap on the badge opens it
// and closes it again; while the map steers it stays open.
TEST_F(StarMapTest, AfterTheBurnThePanelFoldsToABadgeItsKeyOrATapOpens) {
    f.bus().sector_index = 0;
    layer = f.add<CanvasLayerNode>("StarMapLayer", 14);
    layer->hide();
    auto* panel = layer->make<Control>("StarMapPanel");
    panel->set_position({900.0f, 124.0f});
    panel->set_size({340.0f, 40.0f});
    auto* title = panel->make<Label>("StarMapTitle");
    title->set_text("STAR MAP \u2014 FREE FLIGHT");
    auto* view = panel->make<Control>("StarMapView");
    view->set_size({316.0f, 168.0f});
    map = view->make<AstrolabeController>();
    f.h.step(1);

    f.bus().set_current_phase(Phase::BURN);
    EXPECT_FALSE(map->is_folded());
    // Press and release together would toggle a folded or open map once; during the burn the key
    // has no effect.
    f.h.key("M", true);
    f.h.key("M", false);
    f.h.step(1);
    EXPECT_FALSE(map->is_folded()) << "open while it steers";

    f.bus().set_current_phase(Phase::FREEZE);
    // Read straight after the phase changes, with no frame between: the folding is done by the
    // phase signal.
    EXPECT_TRUE(map->is_folded());
    EXPECT_FALSE(view->is_visible()) << "the map itself is folded away";
    EXPECT_EQ(title->text(), AstrolabeController::BADGE_TITLE);
    EXPECT_TRUE(layer->is_visible()) << "the badge stays on screen";

    f.h.key("M", true);
    f.h.key("M", false);
    f.h.step(1);
    EXPECT_FALSE(map->is_folded()) << "its key opens it";
    EXPECT_TRUE(view->is_visible());
    EXPECT_EQ(title->text(), "STAR MAP \u2014 FREE FLIGHT");

    // The panel spans x 900 to 1240 and y 124 to 164, so this point is on it and (200, 400) below
    // is not. Press and release together count as one toggle.
    f.h.touch(TouchPhase::PRESS, {1000.0f, 140.0f});
    f.h.touch(TouchPhase::RELEASE, {1000.0f, 140.0f});
    f.h.step(1);
    EXPECT_TRUE(map->is_folded()) << "a tap on the panel folds it";
    f.h.touch(TouchPhase::PRESS, {200.0f, 400.0f});
    f.h.touch(TouchPhase::RELEASE, {200.0f, 400.0f});
    f.h.step(1);
    EXPECT_TRUE(map->is_folded()) << "a tap elsewhere leaves it";
    // A press with no release: the badge answers to the finger going down.
    f.h.touch(TouchPhase::PRESS, {1000.0f, 140.0f});
    f.h.step(1);
    EXPECT_FALSE(map->is_folded()) << "a tap on the badge opens it";

    f.bus().set_current_phase(Phase::BURN);
    EXPECT_FALSE(map->is_folded());
}

} // namespace
} // namespace kel::test
