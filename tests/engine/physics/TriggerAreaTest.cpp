// Pickups and zones: one enter and one leave per crossing, at every frame
// rate, also when a handler switches monitoring in the middle of the pass.
#include "PhysicsScene.h"

#include "engine/physics/TriggerArea.h"

#include <gtest/gtest.h>

using namespace kel;
using namespace kel::test;

namespace {

// A core's pickup sphere on the path of a walker that crosses it and back.
struct Crossing {
    int entered = 0, exited = 0;
    std::vector<std::string> log;
};

enum class Handler { NONE, OFF_IN_ENTER, OFF_AND_ON_IN_ENTER };

Crossing cross(double fps, Handler handler) {
    Crossing c;
    PhysicsScene s([](Node3D& root) {
        add_box(root, "Ground", {0, -0.5f, 0}, {100, 1, 100});
        auto* pickup = root.make<TriggerArea>("Pickup");
        pickup->set_position({0, 1, 0});
        pickup->add_shape(PhysicsShape::sphere(1.6f));
        auto* w = root.make<Walker>("Walker");
        w->set_position({-6, 0, 0});
        w->wish = {6, 0, 0};
        add_box(root, "Rock", {0, 0.2f, 0.5f}, {0.4f, 0.4f, 0.4f});  // static: not reported
    });
    auto* area = s.find<TriggerArea>("Pickup");
    auto* walker = s.find<Walker>("Walker");
    area->body_entered.connect([&, area, handler](CollisionObject* b) {
        ++c.entered;
        c.log.push_back("in " + b->name() + " @" + std::to_string(s.tree().physics_frame()));
        if (handler == Handler::OFF_IN_ENTER) area->set_monitoring(false);
        if (handler == Handler::OFF_AND_ON_IN_ENTER) {
            area->set_monitoring(false);
            area->set_monitoring(true);
        }
        EXPECT_TRUE(area->is_monitoring() == (handler != Handler::OFF_IN_ENTER));
    });
    area->body_exited.connect([&](CollisionObject* b) {
        ++c.exited;
        c.log.push_back("out " + b->name() + " @" + std::to_string(s.tree().physics_frame()));
    });
    s.run_ticks(120, fps);  // across, 12 m
    walker->wish = {-6, 0, 0};
    area->set_monitoring(true);  // a restored pickup watches again
    s.run_ticks(120, fps);  // and back
    return c;
}

} // namespace

TEST(TriggerArea, OneEnterAndOneLeavePerCrossingAtEveryFrameRate) {
    for (Handler handler : {Handler::NONE, Handler::OFF_IN_ENTER, Handler::OFF_AND_ON_IN_ENTER}) {
        std::vector<std::string> first;
        for (double fps : frame_rates()) {
            Crossing c = cross(fps, handler);
            EXPECT_EQ(c.entered, 2) << "handler " << int(handler) << " at " << fps << " fps";
            EXPECT_EQ(c.exited, 2) << "handler " << int(handler) << " at " << fps << " fps";
            if (first.empty()) first = c.log;
            else EXPECT_EQ(c.log, first) << "handler " << int(handler) << " at " << fps << " fps";
        }
        ASSERT_EQ(first.size(), 4u);
        if (handler == Handler::OFF_IN_ENTER) {
            // Switched off in the enter handler: the leave comes at the end of that same pass.
            EXPECT_EQ(first[0].substr(first[0].find('@')), first[1].substr(first[1].find('@')));
        } else {
            EXPECT_NE(first[0].substr(first[0].find('@')), first[1].substr(first[1].find('@')));
        }
    }
}

TEST(TriggerArea, SwitchingOffOutsideThePassReportsTheLeaveAtOnce) {
    for (double fps : frame_rates()) {
        SCOPED_TRACE(fps);
        PhysicsScene s([](Node3D& root) {
            auto* zone = root.make<TriggerArea>("Zone");
            zone->add_shape(PhysicsShape::box({4, 4, 4}));
            auto* w = root.make<Walker>("Walker");
            w->gravity = 0.0f;
            w->set_position({0, -1, 0});
        });
        auto* zone = s.find<TriggerArea>("Zone");
        int in = 0, out = 0;
        zone->body_entered.connect([&](CollisionObject*) { ++in; });
        zone->body_exited.connect([&](CollisionObject*) { ++out; });
        s.run_ticks(1, fps);
        EXPECT_EQ(in, 1);
        zone->set_monitoring(false);
        EXPECT_EQ(out, 1);
        EXPECT_TRUE(zone->overlapping_bodies().empty());
        s.run_ticks(3, fps);
        EXPECT_EQ(in, 1);
        zone->set_monitoring(true);
        EXPECT_EQ(in, 1);  // found again at the next pass
        s.run_ticks(1, fps);
        EXPECT_EQ(in, 2);

        // A static body inside is reported only when asked for.
        add_box(*s.find<Node3D>("Scene"), "Crate", {0, 0, 1}, {0.5f, 0.5f, 0.5f});
        s.run_ticks(1, fps);
        EXPECT_EQ(in, 2);
        zone->set_detects_static_bodies(true);
        s.run_ticks(1, fps);
        EXPECT_EQ(in, 3);
        EXPECT_EQ(zone->overlapping_bodies().size(), 2u);
    }
}
