// The escape played: doing nothing flies the stages at their set times and values and ranks
// C; each instruction's action changes its own stage the same way at 30, 60 and 144 fps; a
// person-like play that follows every instruction (walking to the thruster, dodging the rocks
// it sees on the map, keeping the planet in the corridor) ranks S; the rank is saved, kept
// when a worse escape follows, read back, and a save from before the rank loads.
#include "engine/input/Input.h"
#include "engine/ui/Label.h"
#include "engine/ui/Range.h"
#include "game/overworld/actors/GrappleAnchor.h"
#include "game/overworld/finale/EscapeRank.h"
#include "game/overworld/finale/FinaleSequence.h"
#include "game/overworld/planner/AstrolabeController.h"
#include "game/overworld/radio/AudioIntegrator.h"
#include "game/overworld/radio/RadioCues.h"
#include "game/overworld/planner/GravityWell.h"
#include "game/overworld/interface/KelvarineHUD.h"
#include "game/overworld/world/MagneticFaultLine.h"
#include "game/overworld/world/MountainRaiser.h"
#include "game/progress/ChronoSaveManager.h"
#include "tests/game/overworld/RadioWatch.h"
#include "tests/game/overworld/RunnerRig.h"

#include <glm/geometric.hpp>

#include <fstream>

namespace kel::test {
namespace {

using game::AstrolabeController;
using game::EscapeRank;
using game::FinaleSequence;
using FStage = FinaleSequence::Stage;
using Course = game::EscapeMapRole::Course;

constexpr glm::vec3 THRUSTER{0.0f, 0.0f, -66.0f};  // where the level has it

/// What one escape left: when each stage began (seconds from the start) and the values then.
struct Flight {
    // One entry per change of stage, in the order _record() saw them; the time is counted from the
    // emit in fly().
    std::vector<std::pair<FStage, double>> stages;
    // Bus readings taken at an edge: heat on the ticks the rock course appears and goes away,
    // solar distance on the tick the brake or the park is first seen. One whose edge did not occur
    // stays 0.
    float heat_at_weave = 0.0f, heat_after_weave = 0.0f, solar_at_brake = 0.0f, solar_at_park = 0.0f;
    game::EscapeMeasures m;
    std::string rank, instruction;
    // Gives the time of the first entry for the stage, or -1 if the flight did not reach it.
    double at(FStage s) const {
        for (const auto& [st, t] : stages)
            if (st == s) return t;
        return -1.0;
    }
};

class Escape {
public:
    // One bit for each thing the player does, so plays combine with |: GRIND | HOLD is 8 + 16 =
    // 24, and ALL is the sum 1 + 2 + 4 + 8 + 16 = 31.
    enum Play : unsigned { NOTHING = 0, HOOK = 1, VENT = 2, WEAVE = 4, GRIND = 8, HOLD = 16, ALL = 31 };

    explicit Escape(double fps) : fps(fps), rig([this](Node3D& level) {
        add_block(level, "Ground", {0.0f, -0.5f, -40.0f}, {240.0f, 1.0f, 240.0f});
        thruster = level.make<FakeThruster>();
        thruster->set_position(THRUSTER);
        rail = level.make<game::MagneticFaultLine>();
        rail->curve.add_point({-10.0f, 1.2f, -50.0f});
        rail->curve.add_point({-10.0f, 1.2f, -90.0f});
    }) {
        auto& f = rig.f;
        f.add<Label>("TutorialInstruction");
        f.add<ProgressBar>("ShockwaveProgress")->set_range(0.0, 100.0, 0.0);
        meter = f.add<ProgressBar>("FinaleMeter");
        meter->set_range(0.0, 100.0, 0.0);
        f.add<Label>("FinaleMeterCaption");
        map = f.add<AstrolabeController>();
        radio = f.add<game::AudioIntegrator>();
        finale = f.add<FinaleSequence>();
        // The starting distance is what the tests count down from: 0.88 at the brake after a full
        // surf, 0.9 at the park after a brake on its own.
        f.bus().set_solar_distance(1.0f);
        f.bus().set_thermal_momentum(60.0f);
        // The callback holds this, so an Escape has to stay where it was built; copying or moving
        // one would leave the pilot driving the old object.
        rig.pilot->drive = [this](std::uint64_t) { _drive(); };
    }

    /// Runs the escape (the supernova's, or the air-brake's) to the orbit lock.
    Flight fly(unsigned play_mask, bool supernova = true) {
        // Set before the signal goes out, so the first driven tick already follows this play.
        play = play_mask;
        auto& bus = rig.f.bus();
        if (supernova) bus.supernova_sequence_started.emit();
        else bus.continental_brake_engaged.emit();
        out = Flight{};
        // A value that stands for no stage, so the first _record() sees a change and logs the
        // opening stage too.
        _last = FStage(-1);
        _start_tick = rig.f.h.tree().physics_frame();
        _weaving = false;
        const double dt = 1.0 / fps;
        // Runs one frame at a time and looks at the stage after each, so it stops on the frame of
        // the orbit lock. The cap is 200 simulated seconds at any frame rate; an idle escape needs
        // about 132, and one that never locks still ends.
        for (int i = 0; i < int(200.0 * fps) && finale->stage != FStage::VICTORY; ++i) rig.f.h.step(1, dt);
        // The loop leaves as soon as the stage is VICTORY, and _drive() records nothing once the
        // finale is inactive. This last call makes sure the orbit lock gets its entry and time.
        _record();
        // Input is shared by the whole process, so a key still held here would carry over into the
        // next Escape.
        Input::get().release_all();
        // Results are copied into the Flight because callers may drop the Escape at once, as
        // Escape(fps).fly(...) does.
        out.m = finale->measures;
        out.rank = finale->rank;
        out.instruction = finale->instruction();
        return out;
    }

    double fps;
    unsigned play = NOTHING;
    Flight out;
    FakeThruster* thruster = nullptr;        // made by the rig's level, so declared before it
    game::MagneticFaultLine* rail = nullptr;
    // Building the rig runs the level lambda, which fills thruster and rail. Were those two
    // declared below it, their nullptr initialisers would run afterwards and wipe the pointers.
    // The fields that follow are set in the constructor body, so their place does not matter.
    RunnerRig rig;
    ProgressBar* meter = nullptr;
    AstrolabeController* map = nullptr;
    game::AudioIntegrator* radio = nullptr;
    FinaleSequence* finale = nullptr;

private:
    // What the last tick left, in tick time from the start of the escape.
    void _record() {
        auto& bus = rig.f.bus();
        // Time is counted in physics ticks, 60 to the second whatever the frame rate, so flights
        // at different rates compare directly: 330 ticks are 5.5 s.
        const double t = double(rig.f.h.tree().physics_frame() - _start_tick) / 60.0;
        if (finale->stage != _last) {
            _last = finale->stage;
            out.stages.emplace_back(_last, t);
            if (_last == FStage::CONTINENTAL_BRAKE) out.solar_at_brake = bus.solar_distance();
            if (_last == FStage::PARALLEL_PARK) out.solar_at_park = bus.solar_distance();
        }
        // Compares this tick with the last one, so heat is read once on the way into the rocks and
        // once on the way out.
        const bool weaving = map->escape_course() == Course::DEBRIS;
        if (weaving && !_weaving) out.heat_at_weave = bus.thermal_momentum();
        if (!weaving && _weaving) out.heat_after_weave = bus.thermal_momentum();
        _weaving = weaving;
    }

    FStage _last = FStage(-1);
    std::uint64_t _start_tick = 0;
    bool _weaving = false;

    // Sends a press or a release only when the state changes, so an action wanted for many ticks
    // in a row is one long hold and not a new press on each tick.
    static void hold(const char* action, bool on) {
        Input& in = Input::get();
        if (on && !in.is_action_pressed(action)) in.action_press(action);
        if (!on && in.is_action_pressed(action)) in.action_release(action);
    }

    // What a person does on each tick, from what the screen shows.
    void _drive() {
        if (!finale->active) return;
        // Recorded before this tick's actions, so the log holds what earlier ticks left.
        _record();
        game::CoreRunner* r = rig.runner;
        // All four start false on each tick; whatever no branch asks for is released by the hold()
        // calls at the end.
        bool fire = false, up = false, down = false, walk = false;
        // The weave happens within DUAL_SURF, so the stage alone is not enough: the player works
        // the thruster only while the map shows no course.
        const bool surfing = finale->stage == FStage::DUAL_SURF && map->escape_course() == Course::NONE;
        // Asks again on each tick until the hook leaves NONE, so a request that does not take is
        // repeated.
        if ((play & HOOK) && finale->stage == FStage::CHRONO_CORE_DIVE && r->hook_state == game::CoreRunner::HookState::NONE &&
            r->aim() == "VALID")
            r->fire_requested = true;  // the click, once the crosshair rests on the core
        if ((play & VENT) && surfing) {
            glm::vec3 to = THRUSTER - r->global_position();
            // Height is dropped, so the 8-unit test below measures distance along the ground.
            to.y = 0.0f;
            if (glm::length(to) > 8.0f) {
                // Yaw 0 looks along -z, hence both minus signs: a thruster at (0, 0, -60) from the
                // runner gives atan2(0, 60) = 0, and one at (10, 0, 0) gives a quarter turn,
                // -pi/2.
                r->set_view_angles(std::atan2(-to.x, -to.z), 0.0f);
                walk = true;
            } else {
                // Within 8 units the runner stops and holds fire; walking and venting never happen
                // on the same tick.
                fire = true;
            }
        }
        const glm::vec2 p = rig.f.bus().planet_position;
        if ((play & WEAVE) && map->escape_course() == Course::DEBRIS) {
            // The nearest rock ahead that would strike: move off its side.
            for (const auto& rock : map->rocks()) {
                // Distance along the course: positive for a rock still to come, negative for one
                // passed. A rock counts until the planet is a full rock radius past its centre,
                // since its rear half can still strike.
                const float ahead = rock.at.x - p.x;
                if (rock.struck || ahead < -rock.radius || ahead > 260.0f) continue;
                // The two radii added are the touching distance, and 12 more is the margin kept.
                // The first match ends the search, so which rock is dodged rests on the order of
                // rocks().
                if (std::abs(rock.at.y - p.y) < rock.radius + AstrolabeController::ESCAPE_PLANET + 12.0f) {
                    // The up key lowers y, so a rock at y 100 with the planet at 90 means up. A
                    // rock dead level also means up, so there is always a side to take.
                    fire = true;
                    (rock.at.y >= p.y ? up : down) = true;
                    break;
                }
            }
        }
        if ((play & HOLD) && map->escape_course() == Course::CORRIDOR) {
            // Aims for the middle of the corridor 40 units ahead, so the planet starts to turn
            // before the bend reaches it.
            const float want = map->corridor_middle(p.x + 40.0f);
            // Within 6 units of the middle nothing is pressed, which keeps the planet from being
            // pushed up and down on alternate ticks. With the middle at 100, a y of 107 steers up
            // and 104 coasts.
            if (std::abs(p.y - want) > 6.0f) {
                fire = true;
                (p.y > want ? up : down) = true;
            }
        }
        // Mounts the rail directly instead of running to it. If the runner comes off while the
        // brake lasts, the next tick puts it back on.
        if ((play & GRIND) && finale->stage == FStage::CONTINENTAL_BRAKE && !r->is_grinding() && rail->follower())
            r->start_grind(*rail->follower(), rail->grind_speed_multiplier);  // on the rail
        hold("thruster_fire", fire);
        // Walking and steering up share this key without clashing: walking needs the map to show
        // no course, steering needs one.
        hold("move_forward", up || walk);
        hold("sprint", walk);
        hold("move_back", down);
    }
};

// The stage times of doing nothing, from the start of the escape.
constexpr double IGNITE_AT = 5.0, SURF_AT = 5.5, BRAKE_AT = 95.5;

TEST(EscapePlay, DoingNothingFliesTheSetStagesAndValuesAndRanksCAtEveryFrameRate) {
    for (double fps : runner_frame_rates()) {
        SCOPED_TRACE(fps);
        Escape e(fps);
        const Flight f = e.fly(Escape::NOTHING);
        // Three ticks, 0.05 s, because three stages end before the brake and each can end up to a
        // tick late.
        const double tick = 3.0 / 60.0;  // a stage ends on the first tick at or past its time
        EXPECT_NEAR(f.at(FStage::SUPERNOVA_IGNITE), IGNITE_AT, tick);
        EXPECT_NEAR(f.at(FStage::DUAL_SURF), SURF_AT, tick);
        EXPECT_NEAR(f.at(FStage::CONTINENTAL_BRAKE), BRAKE_AT, tick);
        EXPECT_NEAR(f.at(FStage::PARALLEL_PARK) - f.at(FStage::CONTINENTAL_BRAKE), 0.0, tick) << "a full surf: a one-frame brake";
        // Expects 1.0 - 0.12 = 0.88.
        EXPECT_NEAR(f.solar_at_brake, 1.0f - 0.002f * 60.0f, 0.002f);
        // The park falls at 0.02 a second from there to 0.15.
        EXPECT_NEAR(f.at(FStage::VICTORY) - f.at(FStage::PARALLEL_PARK), (f.solar_at_park - 0.15f) / 0.02f, 0.1);
        // The orbit lock leaves fixed values on the bus, 0.05 and 100, not the 0.15 at which the
        // park's fall ends.
        EXPECT_FLOAT_EQ(e.rig.f.bus().solar_distance(), 0.05f);
        EXPECT_FLOAT_EQ(e.rig.f.bus().thermal_momentum(), 100.0f);
        // Comes to 25; the 60 set in the constructor plays no part in it.
        EXPECT_NEAR(f.heat_at_weave, 10.0f + 0.5f * 30.0f, 0.1f) << "the surf's own warming, nothing vented";
        EXPECT_EQ(f.m.debris_hits, AstrolabeController::DEBRIS_ON_LINE) << "every rock on the coasting line strikes";
        EXPECT_NEAR(f.heat_after_weave, f.heat_at_weave - game::FinaleSequence::DEBRIS_HEAT * float(f.m.debris_hits), 0.1f);
        EXPECT_FALSE(f.m.dive_latched);
        EXPECT_EQ(f.m.vented_seconds, 0.0);
        EXPECT_EQ(f.m.park_held_seconds, 0.0);
        EXPECT_EQ(f.rank, "C");
        EXPECT_EQ(f.instruction, "ORBIT LOCKED \u2014 C-RANK PARKING!");
        EXPECT_EQ(e.rig.f.services().save().escape_best_rank(), "C") << "saved at the orbit lock";
    }
}

TEST(EscapePlay, EachActionChangesItsOwnStageTheSameAtEveryFrameRate) {
    std::vector<Flight> played;
    for (double fps : runner_frame_rates()) {
        SCOPED_TRACE(fps);
        // An idle flight at the same frame rate is the yardstick for heat and park time below, so
        // each action is measured against doing nothing under equal conditions.
        Flight idle = Escape(fps).fly(Escape::NOTHING);
        Escape e(fps);
        const Flight f = e.fly(Escape::ALL);
        // The dive: the core hooked ends it at once.
        EXPECT_TRUE(f.m.dive_latched);
        // The idle dive takes 5 s, so a start below 1.5 s shows that the hook cut it short.
        EXPECT_LT(f.at(FStage::SUPERNOVA_IGNITE), 1.5);
        EXPECT_TRUE(e.finale->chamber_anchor() != nullptr);
        // The surf: venting warmed the core beyond the surf's own warming.
        EXPECT_GT(f.m.vented_seconds, 20.0);
        // Idle reaches about 25 here, so the vented flight has to pass 45.
        EXPECT_GT(f.heat_at_weave, idle.heat_at_weave + 20.0f);
        // The weave: dodged, no rock struck, no heat lost to them.
        EXPECT_EQ(f.m.debris_hits, 0);
        EXPECT_NEAR(f.heat_after_weave, f.heat_at_weave, 0.01f);
        // The park: held in the corridor, it parks sooner than coasting does.
        EXPECT_GT(f.m.park_held_seconds, 0.8 * f.m.park_seconds);
        // Idle parks for about 36.5 s, so the held park must take less than about 22 s.
        EXPECT_LT(f.m.park_seconds, 0.6 * (idle.at(FStage::VICTORY) - idle.at(FStage::PARALLEL_PARK)));
        EXPECT_EQ(f.rank, "S");
        EXPECT_EQ(f.instruction, "ORBIT LOCKED \u2014 S-RANK PARKING!");
        EXPECT_EQ(e.finale->best_rank, "S");
        EXPECT_EQ(e.thruster->venting, false) << "the vent closes with the surf";
        played.push_back(f);
    }
    // The same escape at every frame rate, tick for tick.
    for (const Flight& f : played) {
        // The second frame rate serves as the reference. A difference of a single tick would be
        // 0.0167 s, far outside 1e-9, so the play must come out the same to the tick.
        EXPECT_NEAR(f.m.vented_seconds, played[1].m.vented_seconds, 1e-9);
        EXPECT_NEAR(f.m.park_seconds, played[1].m.park_seconds, 1e-9);
    }
}

// Both flights start at the brake (supernova is false), so there is no surf behind them and the
// brake runs at its full length unless the clutch pops.
TEST(EscapePlay, GrindingTheRailPopsTheClutchAndLandsTheRestOfTheBrake) {
    for (double fps : runner_frame_rates()) {
        SCOPED_TRACE(fps);
        Escape idle(fps);
        const Flight coast = idle.fly(Escape::NOTHING, false);
        // Allows one frame plus one tick of lateness: 0.05 s at 30 fps.
        EXPECT_NEAR(coast.at(FStage::PARALLEL_PARK), FinaleSequence::BRAKE_SECONDS, 1.0 / fps + 1.0 / 60.0);
        EXPECT_NEAR(coast.solar_at_park, 0.9f, 0.002f);
        EXPECT_FALSE(coast.m.clutch_popped);
        EXPECT_EQ(coast.rank, "C");
        Escape e(fps);
        const Flight f = e.fly(Escape::GRIND | Escape::HOLD, false);
        EXPECT_TRUE(f.m.clutch_popped);
        EXPECT_NEAR(f.at(FStage::PARALLEL_PARK), FinaleSequence::CLUTCH_SECONDS, 0.1) << "the brake ends early";
        EXPECT_NEAR(f.solar_at_park, 0.9f, 0.002f) << "with the whole brake's slowing landed";
        // GRIND and HOLD are enough for an S because the dive, surf and weave were not flown and
        // do not count towards the mean.
        EXPECT_EQ(f.rank, "S");
    }
}

// The radio answers what the player does: praise for what was done, a warning for what was not.
// Between them the four flights say every one of the escape's voices, each heard whole.
TEST(EscapePlay, TheRadioPraisesWhatWasDoneAndWarnsOfWhatWasNot) {
    const std::vector<std::string> praise = {"escape_plugged", "escape_venting", "escape_weave_clean", "escape_corridor"};
    const std::vector<std::string> warnings = {"escape_unplugged", "escape_vent_warning", "escape_debris_hit",
                                               "escape_corridor_warning"};
    // One log gathers all four flights, since no single one says every line. It is declared before
    // the Escapes so that it outlives the watchers writing to it.
    RadioLog log;
    for (unsigned play : {unsigned(Escape::NOTHING), unsigned(Escape::ALL)}) {
        SCOPED_TRACE(play);
        Escape e(60.0);
        e.rig.f.add<RadioWatch>(log);
        e.fly(play);
        // Compares two booleans, so it checks both ways: praise must be heard in the full play and
        // must be absent from the idle one. The warnings below are the mirror image.
        for (const std::string& cue : praise) EXPECT_EQ(e.radio->was_played(cue), play == Escape::ALL) << cue;
        for (const std::string& cue : warnings) EXPECT_EQ(e.radio->was_played(cue), play == Escape::NOTHING) << cue;
    }
    // The clutch and the grind warning need a brake that lasts, so they are tested in escapes that
    // start there; after a full surf the brake is over in one frame.
    Escape brake(60.0);
    brake.rig.f.add<RadioWatch>(log);
    brake.fly(Escape::GRIND | Escape::HOLD, false);
    EXPECT_TRUE(brake.radio->was_played("escape_clutch"));
    EXPECT_FALSE(brake.radio->was_played("escape_grind_warning")) << "on the rail before the nudge";
    Escape idle(60.0);
    idle.rig.f.add<RadioWatch>(log);
    idle.fly(Escape::NOTHING, false);
    EXPECT_TRUE(idle.radio->was_played("escape_grind_warning"));
    EXPECT_FALSE(idle.radio->was_played("escape_clutch"));

    EXPECT_TRUE(log.faults.empty()) << log.report();
    // Takes the lines whose cue begins with "escape_" (rfind from 0 matches at the start only).
    // They are checked by file, so a cue with several recordings needs all of them heard.
    for (const game::RadioCueLine& l : game::RADIO_LINES)
        if (l.cue.rfind("escape_", 0) == 0) {
            EXPECT_TRUE(log.voiced.count(std::string(l.file))) << "never heard: " << l.file;
        }
}

// Does not call fly(), so play stays NOTHING and the stages follow their idle times: 6 s is just
// past the surf's start at 5.5, and 36 s just past the weave's start at 35.5.
TEST(EscapePlay, TheCompassPointsWhereEachActionIsDoneAndLetsGoWithTheFinale) {
    Escape e(60.0);
    auto& compass = e.rig.f.services().waypoints();
    e.rig.f.bus().supernova_sequence_started.emit();
    EXPECT_EQ(compass.target_name(), "CORE CHAMBER");
    e.rig.f.h.step_seconds(6.0);
    ASSERT_EQ(e.finale->stage, FStage::DUAL_SURF);
    EXPECT_EQ(compass.target_name(), "VENT AT THE THRUSTER");
    // The target is not the thruster's own origin but a point 1 unit from it.
    EXPECT_NEAR(glm::distance(compass.target_position(), THRUSTER), 1.0f, 1e-3f);
    e.rig.f.h.step_seconds(30.0);
    EXPECT_FALSE(compass.has_target()) << "the weave is flown on the map";
    e.rig.f.h.step_seconds(5.0);
    // A brake after a full surf ends in one frame; with the progress at zero it lasts long enough
    // for the compass to be read.
    e.finale->shockwave_progress = 0.0;
    e.rig.f.bus().continental_brake_engaged.emit();
    e.rig.f.h.step(2);
    EXPECT_EQ(compass.target_name(), "FAULT RAIL");
    // The node goes away during the step that follows, so e.finale must not be used after this.
    e.finale->queue_free();
    e.rig.f.h.step(1);
    EXPECT_FALSE(compass.has_target());
}

// The score is the rounded mean of the stages flown, each out of 100. After a supernova these are
// dive, vent, weave and park; a brake on its own counts the brake and the park.
TEST(EscapeRankTest, StagesScoreAndTheMeanRanks) {
    using game::EscapeMeasures;
    struct Case {
        EscapeMeasures m;
        int score;
        const char* rank;
    };
    EscapeMeasures none;
    none.supernova = true;
    none.weaved = true;
    none.debris_hits = 7;
    none.park_seconds = 36.0;
    // Dive, vent and weave are full and the park was held 33 of 36 s, 91.7: (300 + 91.7) / 4 =
    // 97.9, so 98.
    EscapeMeasures good = none;
    good.dive_latched = true;
    good.vented_seconds = 40.0;
    good.debris_hits = 0;
    good.park_held_seconds = 33.0;
    // Keeps the full dive and the 91.7 park: (100 + 50 + 50 + 91.7) / 4 = 72.9, so 73.
    EscapeMeasures fair = good;
    fair.vented_seconds = 15.0;  // 50
    fair.debris_hits = 2;        // 50
    // Two stages count here: (75 + 50) / 2 = 62.5, which rounds up to 63.
    EscapeMeasures brake;
    brake.braked = true;
    brake.clutch_popped = true;
    brake.brake_seconds = 9.0;  // 75
    brake.park_seconds = 20.0;
    brake.park_held_seconds = 10.0;  // 50
    const Case cases[] = {{none, 0, "C"}, {good, 98, "S"}, {fair, 73, "A"}, {brake, 63, "B"}};
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeRank::score(c.m), c.score);
        EXPECT_EQ(EscapeRank::rank(c.m), c.rank);
    }
    EXPECT_EQ(EscapeRank::victory_line("A"), "ORBIT LOCKED \u2014 A-RANK PARKING!");
    EXPECT_EQ(EscapeRank::better("B", "S"), "S");
    EXPECT_EQ(EscapeRank::better("", "C"), "C");
}

TEST(EscapeSave, TheBestRankIsSavedKeptAndReadBackAndAnOlderSaveLoads) {
    SliceFixture f;
    auto& save = f.services().save();
    EXPECT_EQ(save.escape_best_rank(), "");
    // The return value tells whether the stored best changed: a letter that is no rank is refused,
    // and so is a lower rank than the one held.
    EXPECT_FALSE(save.record_escape_rank("X"));
    EXPECT_TRUE(save.record_escape_rank("B"));
    EXPECT_FALSE(save.record_escape_rank("C")) << "a worse escape keeps the best";
    EXPECT_TRUE(save.record_escape_rank("S"));
    save.load_save();
    EXPECT_EQ(save.escape_best_rank(), "S") << "read back from the file";
    // A save written before the rank existed, and one with a damaged rank, load whole.
    const auto path = save.save_path();
    // The first pass writes no rank key at all, the second a letter that is no rank. Either way
    // the rank must come back empty, although the load before left an S, and the other fields must
    // survive.
    for (const char* rank : {"", "\"escape_best_rank\": \"Z\","}) {
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before load_save() opens it. Opening it also empties the old
        // contents.
        std::ofstream(path) << "{" << rank << "\"version\": 3, \"best_result\": 1, \"total_runs_completed\": 2, \"pilot\": \"KEL\"}";
        save.load_save();
        EXPECT_EQ(save.escape_best_rank(), "");
        EXPECT_EQ(save.data["pilot"], "KEL");
        EXPECT_EQ(save.data["total_runs_completed"], 2);
    }
}

} // namespace
} // namespace kel::test

// ---- the choices' events, each seen in the world ------------------------------------------

namespace kel::test {
namespace {

TEST(EscapeEvents, AMountainRangeRisesOutOfTheGroundAtItsPoint) {
    SliceFixture f;
    auto* level = f.add<Node3D>("Level");
    auto* raiser = level->make<game::MountainRaiser>();
    std::vector<float> shakes;
    // Connected before the signal goes out, because the quake is sent while raise_mountain_range
    // is being handled; no step is run before the checks.
    f.bus().camera_trauma.connect([&](float t) { shakes.push_back(t); });
    f.bus().raise_mountain_range.emit(glm::vec2(0.0f, -50.0f));
    ASSERT_EQ(raiser->ranges(), 1);
    EXPECT_EQ(shakes, std::vector<float>{game::MountainRaiser::QUAKE});
    auto* peak = dynamic_cast<Node3D*>(level->get_child_named("Mountain_1_1"));
    ASSERT_NE(peak, nullptr);
    const float buried = peak->position().y;
    // Position is the middle of the peak, so adding half its height gives its top, which must lie
    // below the ground at y 0.
    EXPECT_LT(buried + game::MountainRaiser::PEAKS[1].size.y * 0.5f, 0.0f) << "starts under the ground";
    // The extra 0.1 s carries the rise past its end, where it must rest at exactly 1.
    f.h.step_seconds(game::MountainRaiser::RISE_SECONDS + 0.1);
    EXPECT_FLOAT_EQ(raiser->rise(), 1.0f);
    EXPECT_NEAR(peak->position().x, 0.0f, 1e-4f);
    // The signal's second number is z, and this peak stands 1 unit further along -z than the point
    // given: -50 becomes -51.
    EXPECT_NEAR(peak->position().z, -51.0f, 1e-4f);
    EXPECT_GT(peak->position().y + game::MountainRaiser::PEAKS[1].size.y * 0.5f, 8.0f) << "risen high over the ground";
}

TEST(EscapeEvents, TheHazardTurnsTheStarMapsNewStarIntoTheHeliovore) {
    SliceFixture f;
    auto* map = f.add<AstrolabeController>();
    f.h.step(1);
    // The mark is looked for after a step has run. The hazard signal below then changes this
    // mark's type and radius at once, with no step between.
    ASSERT_NE(map->heliovore_mark(), nullptr);
    EXPECT_EQ(map->heliovore_mark()->body_type, "star");
    const float before = map->heliovore_mark()->visual_radius;
    f.bus().astrolabe_hazard_transformed.emit();
    EXPECT_EQ(map->heliovore_mark()->body_type, "leviathan_lure");
    EXPECT_NE(map->heliovore_mark()->visual_radius, before);
    EXPECT_NE(map->notice().find("HELIOVORE"), std::string::npos);
    for (const auto& w : map->celestial_bodies) EXPECT_NE(w.get(), map->heliovore_mark()) << "a mark, not a body that pulls";
}

TEST(EscapeEvents, TheCryoBoostReadiesThePulseSpeedsItsRechargeAndTheHudSaysSo) {
    RunnerRig rig(flat_ground);
    auto* hud = rig.f.screen().add(game::KelvarineHUD::instantiate());
    game::CoreRunner* r = rig.runner;
    // A recharge in progress, so that the drop to 0 can be seen to come from the boost.
    r->pulse_timer = 6.0f;
    rig.f.bus().cryo_boost_unlocked.emit();
    EXPECT_EQ(r->pulse_timer, 0.0f) << "ready at once";
    r->thermal_pulse();
    const float cooldown = r->pulse_timer;
    rig.run_ticks(60, 60.0);
    // The tolerance of 0.02 is a little over one 60 Hz tick, 0.0167 s.
    EXPECT_NEAR(r->pulse_timer, cooldown - 2.0f, 0.02f) << "a second takes two off the recharge";
    rig.f.h.step(1);
    auto* label = hud->find<Label>("CryoBoostLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->is_visible());
    EXPECT_NE(label->text().find("CRYO BOOST"), std::string::npos);
    // A second and a frame of the boost are already spent, so running its whole length again is
    // sure to go past the end.
    rig.run_ticks(int(game::CRYO_BOOST_SECONDS * 60.0), 60.0);
    EXPECT_FALSE(label->is_visible()) << "gone with the boost";
    r->thermal_pulse();
    // Read afresh after the new pulse, so the usual rate is measured from this recharge and not
    // from the boosted one.
    const float later = r->pulse_timer;
    rig.run_ticks(60, 60.0);
    EXPECT_NEAR(r->pulse_timer, later - 1.0f, 0.02f) << "back to the usual recharge";
}

} // namespace
} // namespace kel::test
