/*
 * Checks the state bus that holds a run's phase, distance, heat, cores and fuel, and announces
 * changes through signals. The tests drive the bus through its setters and operations, then
 * compare what arrived: an event log turns value signals into strings, and a fake parameter sink
 * records what the bus pushes to shaders. Both keep arrival order, so comparing whole lists checks
 * sequence and count as well as values. Listeners are connected after any setup whose events
 * should stay out of the record. The remaining tests cover argument conversion for thruster fire
 * and the lifetime of registered references.
 */
#include "game/services/PlanetaryStateBus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kel::game {
namespace {

// Stands in for the renderer's global parameters. It accepts only the names given at construction
// as declared, yet records any write without checking, so a bus that skipped the declaration check
// would show up as an extra entry in the list.
class FakeGlobals : public GlobalShaderParameters {
public:
    explicit FakeGlobals(std::set<std::string> declared) : declared(std::move(declared)) {}
    // The set's default comparison takes only std::string keys, so the view has to be copied into
    // a string for the lookup.
    bool is_declared(std::string_view name) const override { return declared.count(std::string(name)) > 0; }
    void set(std::string_view name, float value) override { writes.emplace_back(std::string(name), value); }
    std::set<std::string> declared;
    std::vector<std::pair<std::string, float>> writes;
};

// Every value event of the bus, in the order it arrived.
struct EventLog {
    // The handlers capture this log by address and the log never disconnects them. The bus must
    // therefore not emit after the log is gone, unless its signals were disconnected first.
    explicit EventLog(PlanetaryStateBus& bus) {
        bus.phase_changed.connect([this](int a, int b) { add("phase_changed " + std::to_string(a) + "->" + std::to_string(b)); });
        bus.solar_distance_changed.connect([this](float v) { add("solar_distance_changed " + num(v)); });
        bus.thermal_changed.connect([this](float v) { add("thermal_changed " + num(v)); });
        bus.cores_changed.connect([this](int n) { add("cores_changed " + std::to_string(n)); });
        bus.fuel_changed.connect([this](float v) { add("fuel_changed " + num(v)); });
        bus.reset_transient.connect([this] { add("reset_transient"); });
    }
    // Rounds to the nearest whole number to keep the expected strings short. Fractions are lost,
    // 0.7 would read as "1", so logged expectations use values that are whole after clamping.
    static std::string num(float v) { return std::to_string(int(std::lround(v))); }
    void add(std::string e) { events.push_back(std::move(e)); }
    std::vector<std::string> events;
};

TEST(PlanetaryStateBus, InitialValues) {
    PlanetaryStateBus bus;
    EXPECT_EQ(bus.current_phase(), Phase::BOOT);
    EXPECT_EQ(bus.solar_distance(), 0.0f);
    EXPECT_EQ(bus.thermal_momentum(), 100.0f);
    EXPECT_EQ(bus.cores_carried(), 0);
    EXPECT_EQ(bus.thruster_fuel(), 0.0f);
    EXPECT_EQ(bus.thruster_fuel_max, 100.0f);
    EXPECT_EQ(bus.burn_count, 0);
    EXPECT_EQ(bus.rewind_count, 0);
    // Pins the numeric value of the last phase, since the log prints phases as integers and a
    // reordered enum would change those strings.
    EXPECT_EQ(int(Phase::SLICE_COMPLETE), 5);
}

TEST(PlanetaryStateBus, RequestPhase) {
    PlanetaryStateBus bus;
    // Done before the log is attached, so the move out of BOOT is not among the recorded events.
    bus.set_current_phase(Phase::THAW);
    EventLog log(bus);
    EXPECT_TRUE(bus.request_phase(Phase::FREEZE, true));
    // Asking for the phase already held still succeeds but emits nothing, which is why only one
    // event is expected.
    EXPECT_TRUE(bus.request_phase(Phase::FREEZE, true));
    EXPECT_EQ(log.events, (std::vector<std::string>{"phase_changed 1->3"}));

    // With false as the second argument the request is refused: the phase stays FREEZE and no
    // further event arrives.
    EXPECT_FALSE(bus.request_phase(Phase::SLICE_COMPLETE, false));
    EXPECT_EQ(bus.current_phase(), Phase::FREEZE);
    EXPECT_EQ(log.events.size(), 1u);
}

TEST(PlanetaryStateBus, SettersClampAndEmitOnEveryAssignment) {
    PlanetaryStateBus bus;
    // The cases share one bus and run in order. "thermal same again" repeats the 0 that clamping
    // -5 left behind, and the limit of 40 set by "fuel 250 of 40" stays in force afterwards.
    // Unlike a phase request, a repeated value is still announced.
    const struct {
        const char* name;
        void (*assign)(PlanetaryStateBus&);
        const char* event;
    } cases[] = {
        {"thermal 150", [](PlanetaryStateBus& b) { b.set_thermal_momentum(150.0f); }, "thermal_changed 100"},
        {"thermal -5", [](PlanetaryStateBus& b) { b.set_thermal_momentum(-5.0f); }, "thermal_changed 0"},
        {"thermal same again", [](PlanetaryStateBus& b) { b.set_thermal_momentum(0.0f); }, "thermal_changed 0"},
        {"solar 2", [](PlanetaryStateBus& b) { b.set_solar_distance(2.0f); }, "solar_distance_changed 1"},
        {"solar -1", [](PlanetaryStateBus& b) { b.set_solar_distance(-1.0f); }, "solar_distance_changed 0"},
        {"fuel 250", [](PlanetaryStateBus& b) { b.set_thruster_fuel(250.0f); }, "fuel_changed 100"},
        {"fuel 250 of 40", [](PlanetaryStateBus& b) { b.thruster_fuel_max = 40.0f; b.set_thruster_fuel(250.0f); }, "fuel_changed 40"},
        {"fuel -3", [](PlanetaryStateBus& b) { b.set_thruster_fuel(-3.0f); }, "fuel_changed 0"},
        {"cores -1", [](PlanetaryStateBus& b) { b.set_cores_carried(-1); }, "cores_changed 0"},
        {"cores 3", [](PlanetaryStateBus& b) { b.set_cores_carried(3); }, "cores_changed 3"},
        {"cores 3 again", [](PlanetaryStateBus& b) { b.set_cores_carried(3); }, "cores_changed 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventLog log(bus);
        c.assign(bus);
        EXPECT_EQ(log.events, (std::vector<std::string>{c.event}));
        // The log dies at the end of this pass while the bus lives on. Without these disconnects
        // the next case would call handlers that point to a destroyed log.
        bus.phase_changed.disconnect_all();
        bus.solar_distance_changed.disconnect_all();
        bus.thermal_changed.disconnect_all();
        bus.cores_changed.disconnect_all();
        bus.fuel_changed.disconnect_all();
        bus.reset_transient.disconnect_all();
    }
}

TEST(PlanetaryStateBus, HandlersRunInsideTheAssignment) {
    // A drain to zero must run death handling within the assignment itself.
    PlanetaryStateBus bus;
    std::vector<float> seen;
    bus.thermal_changed.connect([&](float v) {
        // Reads the bus rather than the argument, to prove that the clamped value is stored before
        // the signal goes out: assigning -1 must already read as 0 here.
        seen.push_back(bus.thermal_momentum());
        if (v <= 0.0f) bus.set_current_phase(Phase::SLICE_FAILED);
    });
    bus.set_thermal_momentum(-1.0f);
    EXPECT_EQ(bus.current_phase(), Phase::SLICE_FAILED);
    EXPECT_EQ(seen, (std::vector<float>{0.0f}));
}

TEST(PlanetaryStateBus, ResetRun) {
    FakeGlobals globals({"solar_distance", "thermal_momentum"});
    PlanetaryStateBus bus(&globals);
    bus.set_current_phase(Phase::FREEZE);
    bus.set_solar_distance(0.7f);
    bus.set_thermal_momentum(12.0f);
    bus.set_cores_carried(4);
    // The limit has to rise before the fuel is set, otherwise 120 would be clamped to the default
    // maximum of 100.
    bus.thruster_fuel_max = 150.0f;
    bus.set_thruster_fuel(120.0f);
    bus.burn_count = 2;
    // Drops the writes made by construction and by the setup above, leaving only those of the
    // reset.
    globals.writes.clear();

    EventLog log(bus);
    int rewind_seen_by_transient = -1;
    // Captures the counter during the signal, showing that it goes up before transient listeners
    // are told to reset.
    bus.reset_transient.connect([&] { rewind_seen_by_transient = bus.rewind_count; });
    bus.reset_run();
    EXPECT_EQ(log.events, (std::vector<std::string>{"solar_distance_changed 0", "thermal_changed 100", "cores_changed 0",
                                                    "fuel_changed 0", "phase_changed 3->1", "reset_transient"}));
    EXPECT_EQ(bus.current_phase(), Phase::THAW);
    EXPECT_EQ(bus.rewind_count, 1);
    EXPECT_EQ(rewind_seen_by_transient, 1);
    EXPECT_EQ(bus.burn_count, 0);
    // The fuel limit survives a reset, although the fuel itself returns to 0 and the burn count is
    // cleared.
    EXPECT_EQ(bus.thruster_fuel_max, 150.0f);
    EXPECT_EQ(globals.writes, (std::vector<std::pair<std::string, float>>{{"solar_distance", 0.0f}, {"thermal_momentum", 100.0f}}));

    // From THAW the phase event is skipped; the rest runs again.
    log.events.clear();
    bus.reset_run();
    // Solar, thermal, cores, fuel and reset_transient make five; the first reset had a sixth, the
    // phase change from FREEZE to THAW.
    EXPECT_EQ(log.events.size(), 5u);
    EXPECT_EQ(log.events.back(), "reset_transient");
    EXPECT_EQ(bus.rewind_count, 2);
}

TEST(PlanetaryStateBus, GlobalShaderParametersOnlyWhereDeclared) {
    {
        FakeGlobals none({});
        PlanetaryStateBus bus(&none);
        bus.set_solar_distance(0.5f);
        bus.set_thermal_momentum(50.0f);
        EXPECT_TRUE(none.writes.empty());
    }
    {
        FakeGlobals all({"solar_distance", "thermal_momentum", "phase_blend", "void_progress", "heliovore_reveal"});
        PlanetaryStateBus bus(&all);
        // Construction alone pushes the starting value of each declared parameter, so shaders
        // agree with the bus before any setter runs.
        EXPECT_EQ(all.writes, (std::vector<std::pair<std::string, float>>{{"solar_distance", 0.0f},
                                                                           {"thermal_momentum", 100.0f},
                                                                           {"phase_blend", 0.0f},
                                                                           {"void_progress", 0.0f},
                                                                           {"heliovore_reveal", 0.0f}}));
        all.writes.clear();
        bus.set_solar_distance(3.0f);
        bus.set_cores_carried(2);
        bus.set_thruster_fuel(10.0f);
        // The distance reaches the sink already clamped, 3 becoming 1, while cores and fuel write
        // no parameter.
        EXPECT_EQ(all.writes, (std::vector<std::pair<std::string, float>>{{"solar_distance", 1.0f}}));
    }
    {
        FakeGlobals some({"thermal_momentum"});
        PlanetaryStateBus bus(&some);
        bus.set_solar_distance(0.5f);
        bus.set_thermal_momentum(70.0f);
        EXPECT_EQ(some.writes, (std::vector<std::pair<std::string, float>>{{"thermal_momentum", 100.0f},
                                                                            {"thermal_momentum", 70.0f}}));
    }
    PlanetaryStateBus no_sink;  // no renderer at all
    no_sink.set_thermal_momentum(1.0f);
    EXPECT_EQ(no_sink.thermal_momentum(), 1.0f);
}

TEST(PlanetaryStateBus, FireThrusterArgumentForms) {
    PlanetaryStateBus bus;
    std::vector<glm::vec2> dirs;
    int last_id = -1;
    float last_intensity = 0.0f;
    bus.thruster_fired.connect([&](int id, float intensity, glm::vec2 d) {
        last_id = id;
        last_intensity = intensity;
        dirs.push_back(d);
    });
    // Angles are in radians from the positive x axis, so 0 gives (1, 0) and a quarter turn gives
    // (0, 1) within rounding.
    bus.fire_thruster(7, 0.5f, 0.0);
    EXPECT_EQ(last_id, 7);
    EXPECT_EQ(last_intensity, 0.5f);
    bus.fire_thruster(1, 1.0f, M_PI / 2.0);
    bus.fire_thruster(1, 1.0f, 3);  // a whole number is an angle too
    // Text and booleans are not read as angles; they fall back to the direction (1, 0).
    bus.fire_thruster(1, 1.0f, std::string("north"));
    bus.fire_thruster(1, 1.0f, "north");
    bus.fire_thruster(1, 1.0f, true);
    bus.fire_thruster(1, 1.0f, glm::vec2(1.8f, 2.4f));
    bus.fire_thruster(1, 1.0f, glm::dvec2(0.0, -3.0));
    // Stops the test here if a call emitted nothing, because the checks below index the list by
    // call order.
    ASSERT_EQ(dirs.size(), 8u);
    EXPECT_EQ(dirs[0], glm::vec2(1.0f, 0.0f));
    EXPECT_NEAR(dirs[1].x, 0.0f, 1e-6f);
    EXPECT_NEAR(dirs[1].y, 1.0f, 1e-6f);
    EXPECT_NEAR(dirs[2].x, std::cos(3.0f), 1e-6f);
    EXPECT_NEAR(dirs[2].y, std::sin(3.0f), 1e-6f);
    EXPECT_EQ(dirs[3], glm::vec2(1.0f, 0.0f));
    EXPECT_EQ(dirs[4], glm::vec2(1.0f, 0.0f));
    EXPECT_EQ(dirs[5], glm::vec2(1.0f, 0.0f));
    EXPECT_EQ(dirs[6], glm::vec2(1.8f, 2.4f)) << "passed on unnormalised";
    EXPECT_EQ(dirs[7], glm::vec2(0.0f, -3.0f));
}

TEST(PlanetaryStateBus, OperationsThatOnlyEmit) {
    PlanetaryStateBus bus;
    EventLog values(bus);
    std::vector<std::string> got;
    bus.objective_changed.connect([&](const std::string& t) { got.push_back("objective " + t); });
    bus.prompt_changed.connect([&](const std::string& t) { got.push_back("prompt " + t); });
    bus.chrono_rewind_requested.connect([&] { got.push_back("rewind requested"); });
    bus.chrono_rewind_triggered.connect([&] { got.push_back("rewind triggered"); });
    bus.set_objective("REACH THE THRUSTER");
    bus.set_prompt("");
    bus.trigger_chrono_rewind();
    // An empty prompt is still emitted, and triggering a rewind only requests it: the triggered
    // signal stays silent.
    EXPECT_EQ(got, (std::vector<std::string>{"objective REACH THE THRUSTER", "prompt ", "rewind requested"}));
    EXPECT_TRUE(values.events.empty());
    EXPECT_EQ(bus.rewind_count, 0) << "only the core loop's rewind counts";
}

// Two unrelated tracked types, so that a typed lookup with the wrong one can be shown to return
// null.
struct Planner : Tracked {};
struct OtherPart : Tracked {};

TEST(PlanetaryStateBus, RegisteredReferenceLapsesWithItsObject) {
    PlanetaryStateBus bus;
    EXPECT_EQ(bus.ref("astrolabe"), nullptr);
    {
        Planner planner;
        bus.register_ref("astrolabe", &planner);
        EXPECT_EQ(bus.ref_as<Planner>("astrolabe"), &planner);
        EXPECT_EQ(bus.ref_as<OtherPart>("astrolabe"), nullptr);
        EXPECT_EQ(bus.ref("compass"), nullptr);
    }
    EXPECT_EQ(bus.ref("astrolabe"), nullptr) << "a freed planner is absent, not dangling";

    Planner a, b;
    bus.register_ref("astrolabe", &a);
    // Registering a name again replaces the earlier object, even while that object is alive;
    // registering null clears the entry.
    bus.register_ref("astrolabe", &b);
    EXPECT_EQ(bus.ref_as<Planner>("astrolabe"), &b);
    bus.register_ref("astrolabe", nullptr);
    EXPECT_EQ(bus.ref("astrolabe"), nullptr);
}

} // namespace
} // namespace kel::game
