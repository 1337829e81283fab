// The autopilot (--demo) on the real slice screen, headless: a missed hook is tried again,
// the charge approach reaches the interact range from every side, the burn goes straight at
// New Hearth at full power, and with no core left to take it goes straight to its end grace.
// (The whole run to completion is the cli_demo_headless case.)
#include "engine/core/SceneTree.h"
#include "engine/input/Input.h"
#include "engine/scene3d/Node3D.h"
#include "game/app/Game.h"
#include "game/overworld/actors/CoreRunner.h"
#include "game/overworld/actors/VolatileCorePickup.h"
#include "game/overworld/loop/CoreLoopManager.h"
#include "game/overworld/loop/MainGameController.h"
#include "game/overworld/planner/AstrolabeUI.h"
#include "game/selfcheck/DemoDriver.h"
#include "game/selfcheck/LogLines.h"
#include "game/services/InputMode.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "support/game/GameHarness.h"
#include "tests/game/overworld/RadioWatch.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <functional>
#include <regex>
#include <string>

namespace kel::test {
namespace {

using game::DemoDriver;

class Demo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.start(game::OVERWORLD_SCREEN));
        ASSERT_TRUE(until([&] { return has_line(h, "[DemoDriver] active"); }, 2.0));
        demo = h.find<DemoDriver>(DemoDriver::NAME);
        runner = h.find<game::CoreRunner>("CoreRunner");
        ASSERT_NE(demo, nullptr);
        ASSERT_NE(runner, nullptr);
    }
    void TearDown() override { Input::get().release_all(); }

    /// Frames until `done` holds; false when `seconds` of game time pass first or the program quits.
    bool until(const std::function<bool()>& done, double seconds) {
        const double end = h.tree().time() + seconds;
        while (!done()) {
            if (h.tree().time() > end || !h.step(1)) return false;
        }
        return true;
    }
    game::PlanetaryStateBus& bus() { return game::Services::get()->bus(); }

    GameHarness h{{"--demo"}};
    DemoDriver* demo = nullptr;
    game::CoreRunner* runner = nullptr;
};

TEST_F(Demo, AMissedHookIsTriedAgainUntilItHolds) {
    auto* anchor = h.find<Node3D>("Anchor_Mid");
    ASSERT_NE(anchor, nullptr);
    const glm::vec3 home = anchor->global_position();
    anchor->set_global_position(home + glm::vec3(0.0f, 80.0f, 0.0f));  // far out of the hook's reach
    ASSERT_TRUE(until([&] { return h.log().count("[DemoDriver] hook missed, retrying") >= 3; }, 12.0)) << h.log().all();
    EXPECT_EQ(demo->phase, 1);
    EXPECT_FALSE(demo->grappled);
    anchor->set_global_position(home);
    ASSERT_TRUE(until([&] { return demo->phase == 2; }, 8.0)) << h.log().all();
    EXPECT_TRUE(h.log().contains("[DemoDriver] hooked (t="));
    EXPECT_TRUE(h.log().contains("[DemoDriver] released, phase -> 2 (t="));
    EXPECT_EQ(demo->wp, 1);
    EXPECT_EQ(runner->hook_state, game::CoreRunner::HookState::NONE);

    // The two status lines, twice a second.
    const std::string out = h.log().text(LogLevel::PRINT);
    const std::regex status(R"(\[DemoDriver\] t=\d+\.\d phase=\d wp=\d pos=\(-?\d+\.\d\d, -?\d+\.\d\d, -?\d+\.\d\d\) )"
                            R"(hv=\d+\.\d\d hook=[0-2] th=\d+\.\d dead=0 busph=1 cores=0\n)"
                            R"(\[DemoDriver\]   cam pitch=[+-]\d\.\d{3} \(target [+-]\d\.\d{3}\) ray=\S+ dist=\d+\.\d\d\n)");
    const auto lines = std::distance(std::sregex_iterator(out.begin(), out.end(), status), std::sregex_iterator());
    EXPECT_NEAR(double(lines), 2.0 * (demo->t - DemoDriver::START_DELAY), 2.0) << out;
}

TEST_F(Demo, AFailedSwingIsRegrappledAtMostThreeTimesThenTheWalkGoesOn) {
    // Each time the swing has carried the runner over the ridge, put it back in front of the
    // wall, as a rope that let go too early would: the walk on stalls against the ridge.
    const auto lines = [&](const char* text) { return h.log().count(text); };
    for (int swing = 1; swing <= DemoDriver::MAX_GRAPPLE_RETRIES + 1; ++swing) {
        SCOPED_TRACE(swing);
        ASSERT_TRUE(until([&] { return demo->phase == 2; }, 30.0)) << h.log().all();
        EXPECT_EQ(lines("[DemoDriver] released, phase -> 2 (t="), swing);
        runner->respawn({0.0f, 0.05f, -21.0f});
        if (swing <= DemoDriver::MAX_GRAPPLE_RETRIES) {
            ASSERT_TRUE(until([&] { return demo->phase == 1; }, 10.0)) << h.log().all();
            EXPECT_EQ(lines("[DemoDriver] wedged on the wall \u2014 re-grapple #"), swing);
            EXPECT_TRUE(h.log().contains(format("re-grapple #%d (t=", swing)));
            EXPECT_FALSE(demo->grappled);
        }
    }
    // Out of retries: it backs off from the wall and tries again until the walk's deadline
    // gives up on the waypoint and moves on.
    ASSERT_TRUE(until([&] { return demo->phase == 3; }, 20.0)) << h.log().all();
    EXPECT_GE(lines("[DemoDriver] no progress \u2014 backing off (t="), 1);
    EXPECT_EQ(lines("[DemoDriver] _goto deadline \u2014 skip phase (t="), 1);
    EXPECT_EQ(lines("re-grapple #"), DemoDriver::MAX_GRAPPLE_RETRIES);
    EXPECT_EQ(lines("retry grapple #"), 0);
}

TEST_F(Demo, TheChargeApproachReachesThePadFromEverySide) {
    auto* loop = h.find<game::CoreLoopManager>("CoreLoopManager");
    ASSERT_NE(loop, nullptr);
    bus().set_cores_carried(3);
    h.step(2);
    ASSERT_EQ(loop->state, game::CoreLoopManager::S::CHARGING);
    const glm::vec3 thruster = game::MainGameController::THRUSTER_ORIGIN;
    // Where the core field leaves the runner, and where the walk to the thruster ends.
    for (glm::vec3 from : {game::MainGameController::CORES[0], game::MainGameController::CORES[1],
                           game::MainGameController::CORES[2], game::MainGameController::CORES[3],
                           game::MainGameController::CORES[4], glm::vec3(0.0f, 0.0f, -57.0f)}) {
        SCOPED_TRACE(DemoDriver::position_text(from));
        runner->respawn({from.x, 0.05f, from.z});
        demo->phase = 4;
        // The way walked, against the straight line in to the standoff: no circling round the pad.
        float walked = 0.0f;
        glm::vec3 last = runner->global_position();
        const float straight = glm::length(glm::vec2(from.x - thruster.x, from.z - thruster.z)) - DemoDriver::CHARGE_STANDOFF;
        EXPECT_TRUE(until(
            [&] {
                const glm::vec3 p = runner->global_position();
                walked += glm::length(glm::vec2(p.x - last.x, p.z - last.z));
                last = p;
                return Input::get().is_action_pressed("interact") &&
                       glm::distance(p, thruster) < game::CoreLoopManager::CHARGE_RANGE;
            },
            8.0))
            << "circling at " << DemoDriver::position_text(runner->global_position());
        EXPECT_EQ(demo->phase, 4);
        EXPECT_LT(walked, straight + 3.0f) << "looped round the pad";
    }
}

TEST_F(Demo, TheBurnGoesStraightAtNewHearthAtFullPower) {
    auto* planner = bus().ref_as<game::AstrolabeUI>("astrolabe");
    ASSERT_NE(planner, nullptr);
    glm::dvec2 dv{0.0}, aim{0.0};
    int burns = 0;
    bus().burn_executed.connect([&](glm::vec2 d, float) {
        dv = glm::dvec2(d);
        aim = glm::normalize(*planner->dest_world - planner->planet_pos);
        ++burns;
    });
    bus().set_thruster_fuel(bus().thruster_fuel_max);
    demo->phase = 5;
    ASSERT_TRUE(until([&] { return demo->phase == 6; }, 3.0)) << h.log().all();
    ASSERT_EQ(burns, 1);
    const double full = game::AstrolabeUI::BURN_THRUST * planner->yield() * game::AstrolabeUI::MAX_BURN_SECONDS;
    EXPECT_NEAR(glm::length(dv), full, 1e-3);
    EXPECT_NEAR(glm::dot(glm::normalize(dv), aim), 1.0, 1e-6);
    EXPECT_TRUE(has_line(h, "[DemoDriver] astrolabe open=true fuel=100 btn=true")) << h.log().all();
    EXPECT_TRUE(h.log().contains("[DemoDriver] burn executed (t="));
    EXPECT_TRUE(demo->burn_executed_flag);
    EXPECT_FALSE(planner->open);
    EXPECT_EQ(game::Services::get()->input_mode().mode(), game::Mode::OVERWORLD);
}

TEST_F(Demo, WithNoCoreLeftItGoesStraightToItsEndGrace) {
    for (int i = 0; i < 5; ++i) h.find<game::VolatileCorePickup>("Core_" + std::to_string(i))->_collect();
    bus().set_cores_carried(0);
    demo->phase = 4;
    ASSERT_TRUE(until([&] { return demo->phase == 7; }, 1.0));
    h.step(1);
    const double ended = demo->t;
    const std::string out = h.log().text(LogLevel::PRINT);
    const size_t abort = out.find("[DemoDriver] no cores left to charge \u2014 aborting (t=");
    const size_t grace = out.find("[DemoDriver] slice complete \u2014 ending after grace (t=");
    ASSERT_NE(abort, std::string::npos) << out;
    ASSERT_NE(grace, std::string::npos) << out;
    EXPECT_LT(abort, grace);
    EXPECT_FALSE(Input::get().is_action_pressed("move_forward"));

    for (int i = 0; i < 6 * 60 && h.step(1); ++i) {
    }
    EXPECT_TRUE(h.tree().quit_requested());
    EXPECT_EQ(h.tree().exit_code(), 0);
    EXPECT_NEAR(demo->t - ended, DemoDriver::SLICE_END_GRACE, 0.05);
    EXPECT_EQ(demo->result(), DemoDriver::Result::ABORTED);
    EXPECT_TRUE(has_line(h, "[DemoDriver] result=aborted"));
}

TEST_F(Demo, ARunnerDeadInTheFreezeEndsAsDiedAfterTheGrace) {
    demo->phase = 6;
    runner->die();
    for (int i = 0; i < 6 * 60 && h.step(1); ++i) {
    }
    EXPECT_TRUE(h.tree().quit_requested());
    EXPECT_EQ(h.tree().exit_code(), 0);
    EXPECT_TRUE(h.log().contains("[DemoDriver] runner died in the freeze \u2014 ending after grace (t="));
    EXPECT_FALSE(h.log().contains("slice complete"));
    EXPECT_TRUE(has_line(h, "[DemoDriver] result=died"));
}

TEST_F(Demo, ARunThatNeverEndsStopsAtItsTimeout) {
    bus().register_ref("astrolabe", nullptr);  // the burn can never be planned
    demo->phase = 5;
    // Long frames: the fixed tick runs six times a frame, the same simulation in fewer frames.
    while (h.step(1, 0.1)) {
        ASSERT_LT(demo->t, DemoDriver::TIMEOUT + 1.0);
    }
    EXPECT_EQ(h.tree().exit_code(), 0);
    EXPECT_NEAR(demo->t, DemoDriver::TIMEOUT, 0.05);
    EXPECT_TRUE(has_line(h, "[DemoDriver] timeout \u2014 ending demo"));
    EXPECT_TRUE(has_line(h, "[DemoDriver] result=timeout"));
    EXPECT_EQ(demo->result(), DemoDriver::Result::TIMEOUT);
}

} // namespace
} // namespace kel::test

namespace kel::test {
namespace {

// The autopilot's whole run, the fast path through the slice: every line it hears is spoken
// while its subtitle shows, and the lines its speed overtakes are dropped, not said late.
TEST_F(Demo, TheRadioKeepsUpWithTheAutopilot) {
    RadioLog log;
    h.tree().current_screen()->make<RadioWatch>(log);
    std::vector<std::string> late;
    auto* radio = h.find<game::AudioIntegrator>(game::AudioIntegrator::NAME);
    ASSERT_NE(radio, nullptr);
    radio->line_started.connect([&](const game::RadioCueLine& l) {
        // Nothing about the map once the burn is made, nothing about the hook past the ridge.
        if ((l.cue == "first_burn" && bus().burn_count > 0) || (l.cue == "first_hook" && bus().cores_carried() > 0))
            late.push_back(std::string(l.file));
    });
    while (h.step(1)) {
    }
    EXPECT_TRUE(has_line(h, "[DemoDriver] result=complete")) << h.log().all();
    EXPECT_TRUE(log.faults.empty()) << log.report();
    EXPECT_TRUE(late.empty()) << ::testing::PrintToString(late);
    EXPECT_GE(log.lines, 6);
    EXPECT_GT(log.dropped, 0) << "the autopilot outruns some lines";
}

} // namespace
} // namespace kel::test
