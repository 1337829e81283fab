// The burn planner: opening, aiming and power, fuel cost and refusal, the
// executed burn, both forecasts, the coasting orbit and the green corridor.
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Label.h"
#include "game/overworld/planner/AstrolabeUI.h"
#include "game/art/SectorArt.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/services/ControlBindings.h"
#include "tests/game/overworld/SliceFixture.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <cmath>

namespace kel::test {
namespace {

using game::AstrolabeUI;
using game::Mode;
using game::OrbitalSim;

// Drives the burn planner frame by frame in a running scene and checks both what the player reads
// and what the planet gets. The fixture puts one planner on screen with a known orbit and
// destination, and records orbit steps and executed burns from the state bus. Tests that open the
// map do so before they aim, since opening points the aim along the velocity. They then aim by
// input or by writing preview_dir and preview_power, and step a frame before reading labels and
// paths. Executing spends fuel and changes planet_vel; cancelling leaves both alone.
class AstrolabeTest : public ::testing::Test {
protected:
    // The simulation, orbit and destination are set before the planner joins the screen. The two
    // bus handlers only keep records, so an unchanged steps or burns is the proof that nothing
    // coasted or fired.
    void SetUp() override {
        auto p = std::make_unique<AstrolabeUI>();
        p->sim = slice_map();
        p->set_start_orbit({0.0, 0.0}, {34.0, 8.0});
        p->dest_world = glm::dvec2(2400.0, -600.0);
        planner = f.screen().add(std::move(p));
        f.bus().register_ref("astrolabe", planner);
        f.input_mode().set_mode(Mode::OVERWORLD);
        f.bus().orbital_stepped.connect([this](glm::vec2, glm::vec2) { ++steps; });
        f.bus().burn_executed.connect([this](glm::vec2 dv, float cost) { burns.push_back({dv, cost}); });
    }
    // Writes the level straight into the save data. The planner picks it up even with the map
    // already open, as the level 3 case shows.
    void set_thruster_output(int level) { f.services().save().data["upgrades"]["thruster_output"] = level; }

    SliceFixture f;
    AstrolabeUI* planner = nullptr;
    int steps = 0;
    // The Δv and the fuel cost of each executed burn, oldest first; a refused burn adds no entry.
    std::vector<std::pair<glm::vec2, float>> burns;
};

TEST_F(AstrolabeTest, OpensAimedAlongTheVelocityAtHalfPower) {
    EXPECT_FALSE(planner->is_visible());
    EXPECT_EQ(planner->layer(), 15);
    planner->open_map();
    f.h.step(1);
    EXPECT_TRUE(planner->open);
    EXPECT_TRUE(planner->is_visible());
    EXPECT_EQ(f.input_mode().mode(), Mode::ASTROLABE);
    // Compares the length of the difference, so one check covers direction and unit length
    // together. The planner works in doubles, which is why the tolerance can be as tight as 1e-12.
    EXPECT_NEAR(glm::length(planner->preview_dir - glm::normalize(glm::dvec2(34.0, 8.0))), 0.0, 1e-12);
    // Half of the full burn's 3.0 s and of its Δv of 78 gives 1.5 s and 39.
    EXPECT_EQ(planner->power_label()->text(), "BURN: 50%  (1.5 s of thrust)   \u00b7   \u0394v \u2248 39");
    EXPECT_EQ(planner->status_label()->text(),
              "MOUSE or A/D: aim burn \u00b7 W/S or WHEEL: power \u00b7 ENTER: execute \u00b7 ESC: cancel");
    EXPECT_EQ(planner->fuel_label()->text(), "THRUSTER FUEL: 0 / 100   \u00b7   BURN COST: 60");
    ASSERT_NE(f.h.find<Button>("ExecuteButton"), nullptr);
    EXPECT_EQ(f.h.find<Button>("ExecuteButton")->text(), "EXECUTE BURN  [ENTER]");

    // Both forecasts: 1801 points, the same start, apart once the burn acts.
    const auto& coast = planner->coasting_path();
    const auto& burn = planner->burn_path();
    // 60 seconds at 30 steps a second make 1800 steps, and the starting point makes 1801.
    ASSERT_EQ(coast.size(), 1801u);
    ASSERT_EQ(burn.size(), 1801u);
    // An exact match with a fresh predict() shows that the planner's coasting forecast comes from
    // the same stepping, with no rounding or thinning of the points.
    EXPECT_EQ(coast, planner->sim->predict({0.0, 0.0}, {34.0, 8.0}, 60.0));
    EXPECT_EQ(coast[0], burn[0]);
    EXPECT_GT(glm::length(coast.back() - burn.back()), 100.0);
}

// Ten units are well under the cost of 60, so Enter must leave fuel, velocity and the burn record
// as they were. The map stays open, with the reason for the refusal in the status line.
TEST_F(AstrolabeTest, RefusedBurnBelowSixtyFuelChangesNothing) {
    f.bus().set_thruster_fuel(10.0f);
    planner->open_map();
    planner->preview_power = 1.0;
    f.h.tap_key("Return");
    f.h.step(1);
    EXPECT_EQ(planner->status_label()->text(), "INSUFFICIENT FUEL \u2014 harvest more Volatile Cores (60 needed)");
    EXPECT_EQ(f.bus().thruster_fuel(), 10.0f);
    EXPECT_EQ(planner->planet_vel, glm::dvec2(34.0, 8.0));
    EXPECT_TRUE(burns.empty());
    EXPECT_TRUE(planner->open);
}

TEST_F(AstrolabeTest, FullPowerBurnAddsSeventyEightAlongTheAimThenRefuses) {
    f.bus().set_thruster_fuel(100.0f);
    planner->open_map();
    // Straight up the map, at right angles to the x axis, so the burn can change the y velocity
    // alone: 8 - 78 = -70, with x still 34.
    planner->preview_dir = {0.0, -1.0};
    planner->preview_power = 1.0;
    f.h.step(1);
    planner->execute_button()->pressed.emit();
    EXPECT_NEAR(planner->planet_vel.x, 34.0, 1e-9);
    EXPECT_NEAR(planner->planet_vel.y, 8.0 - 78.0, 1e-9);
    // 100 - 60 = 40, which is also less than a second burn costs; the refusal further down relies
    // on that.
    EXPECT_EQ(f.bus().thruster_fuel(), 40.0f);
    ASSERT_EQ(burns.size(), 1u);
    EXPECT_EQ(burns[0].second, 60.0f);
    EXPECT_EQ(planner->status_label()->text(), "BURN EXECUTED \u2014 \u0394v 78 applied");
    EXPECT_TRUE(planner->open);  // the player closes it
    // The forecast after the burn starts from the new velocity.
    EXPECT_EQ(planner->coasting_path(), planner->sim->predict(planner->planet_pos, planner->planet_vel, 60.0));
    // Called directly, without the button, to show that the fuel check sits in the execution
    // itself. With 40 left against a cost of 60, neither the count nor the fuel moves.
    planner->_on_execute();
    EXPECT_EQ(burns.size(), 1u);
    EXPECT_EQ(f.bus().thruster_fuel(), 40.0f);
}

// The cost is flat: a burn at power 0 passes the fuel check, pays the full 60 and reports success,
// though it adds no velocity. The second half raises the thruster level and burns again from a
// refilled tank.
TEST_F(AstrolabeTest, PowerZeroStillCostsAndUpgradeRaisesTheDeltaV) {
    f.bus().set_thruster_fuel(100.0f);
    planner->open_map();
    planner->preview_power = 0.0;
    planner->_on_execute();
    EXPECT_EQ(f.bus().thruster_fuel(), 40.0f);
    EXPECT_EQ(planner->planet_vel, glm::dvec2(34.0, 8.0));
    EXPECT_EQ(planner->status_label()->text(), "BURN EXECUTED \u2014 \u0394v 0 applied");

    set_thruster_output(3);
    // The first burn left 40, too little for another, so the tank is filled again before the
    // upgraded burn.
    f.bus().set_thruster_fuel(100.0f);
    planner->preview_power = 1.0;
    f.h.step(1);
    EXPECT_EQ(planner->power_label()->text(), "BURN: 100%  (3.0 s of thrust)   \u00b7   \u0394v \u2248 113");
    planner->_on_execute();
    // 113.1 is 78 times 1.45, while the label shows it rounded to 113. The signal carries the Δv
    // as floats, hence a looser tolerance than for the planner's own doubles.
    EXPECT_NEAR(glm::length(glm::dvec2(burns.back().first)), 113.1, 1e-4);
}

// Power follows the keys that move the runner, rebound ones included, and the map's lines name them.
TEST_F(AstrolabeTest, RebindingMoveKeysStepsThePowerAndRenamesTheHints) {
    using game::ControlBindings;
    // Taken before the rebinds, so that reset() at the end has the default keys to return to.
    ControlBindings::remember_defaults();
    Input::Binding i_key, k_key;
    i_key.key = "I";
    k_key.key = "K";
    ASSERT_TRUE(ControlBindings::rebind("move_forward", i_key).ok);
    ASSERT_TRUE(ControlBindings::rebind("move_back", k_key).ok);
    planner->open_map();
    f.h.step(1);
    // One rebound key changes the style of the whole line: controls that kept their keys, such as
    // ENTER, also gain brackets here, and lose them again after reset().
    EXPECT_EQ(planner->status_label()->text(),
              "MOUSE or [A]/[D]: aim burn \u00b7 [I]/[K] or WHEEL: power \u00b7 [ENTER]: execute \u00b7 [ESC]: cancel");
    f.h.tap_key("W");  // no longer moves forward
    f.h.step(1);
    EXPECT_DOUBLE_EQ(planner->preview_power, 0.5);
    f.h.tap_key("I");
    f.h.step(1);
    EXPECT_DOUBLE_EQ(planner->preview_power, 0.6);
    // Two presses at 0.1 each take the power from 0.6 to 0.4.
    f.h.tap_key("K");
    f.h.tap_key("K");
    f.h.step(1);
    EXPECT_DOUBLE_EQ(planner->preview_power, 0.4);
    EXPECT_EQ(AstrolabeUI::raise_power_text(), "RAISE POWER [I]");
    ControlBindings::reset();
    EXPECT_EQ(AstrolabeUI::raise_power_text(), "RAISE POWER (W)");
    EXPECT_EQ(AstrolabeUI::status_text(InputDevice::KEYBOARD, PadKind::GENERIC),
              "MOUSE or A/D: aim burn \u00b7 W/S or WHEEL: power \u00b7 ENTER: execute \u00b7 ESC: cancel");
}

TEST_F(AstrolabeTest, KeysWheelAndPointerAim) {
    planner->open_map();
    // The first event is the press and the other seven are echoes. From 0.5, eight steps of 0.1
    // would reach 1.3, so this also checks that the power stops at exactly 1.0.
    for (int i = 0; i < 8; ++i) {  // one press and its key repeats
        InputEvent e;
        e.type = InputType::KEY;
        e.key = "W";
        e.pressed = true;
        e.echo = i > 0;
        f.h.app().inject(e);
    }
    f.h.step(1);
    EXPECT_EQ(planner->preview_power, 1.0);
    f.h.mouse_button(MouseButton::WHEEL_DOWN, true, {0, 0});
    f.h.step(1);
    EXPECT_DOUBLE_EQ(planner->preview_power, 0.9);
    // Nine presses already empty 0.9; the three left over check that the power stops at exactly 0.
    for (int i = 0; i < 12; ++i) f.h.tap_key("S");
    f.h.step(1);
    EXPECT_EQ(planner->preview_power, 0.0);

    // The move-left and -right keys turn the aim 5° a press (repeats too), so the keyboard
    // alone can plan a burn.
    const glm::dvec2 along = planner->preview_dir;
    // About 13.2° for a velocity of (34, 8). Two presses of D bring it to about 23.2° and one of A
    // back to 18.2°, far enough from ±180° that the angles can be compared without wrapping.
    const double start = std::atan2(along.y, along.x);
    f.h.tap_key("D");
    f.h.tap_key("D");
    f.h.step(1);
    EXPECT_NEAR(std::atan2(planner->preview_dir.y, planner->preview_dir.x), start + 2.0 * AstrolabeUI::AIM_STEP, 1e-9);
    f.h.tap_key("A");
    f.h.step(1);
    EXPECT_NEAR(std::atan2(planner->preview_dir.y, planner->preview_dir.x), start + AstrolabeUI::AIM_STEP, 1e-9);
    // Turning by steps must keep the aim a unit vector, because a burn scales it by the Δv.
    EXPECT_NEAR(glm::length(planner->preview_dir), 1.0, 1e-12);

    const glm::vec2 centre = planner->map_to_screen(planner->planet_pos);  // the plot's heart
    // Screen and map share the sense of y, which grows downward, so a pointer above the planet
    // gives an aim of y = -1.
    f.h.mouse_motion(centre + glm::vec2(0.0f, -120.0f));
    f.h.step(1);
    EXPECT_NEAR(planner->preview_dir.y, -1.0, 1e-9);
    // Within one map unit of the planet the aim stays.
    f.h.mouse_motion(centre + glm::vec2(0.5f, 0.0f));
    f.h.step(1);
    EXPECT_NEAR(planner->preview_dir.y, -1.0, 1e-9);
    // A finger aims and sets the power by its distance from the planet.
    for (auto [dist, power] : {std::pair{40.0f + 80.0f, 0.5}, {300.0f, 1.0}, {20.0f, 0.0}}) {
        f.h.touch(TouchPhase::PRESS, centre + glm::vec2(dist, 0.0f));
        f.h.step(1);
        f.h.touch(TouchPhase::RELEASE, centre + glm::vec2(dist, 0.0f));
        f.h.step(1);
        EXPECT_NEAR(planner->preview_dir.x, 1.0, 1e-9);
        EXPECT_DOUBLE_EQ(planner->preview_power, power) << dist;
    }
    // "astrolabe_toggle" does not close the map.
    f.h.tap_key("T");
    f.h.step(1);
    EXPECT_TRUE(planner->open);
}

TEST_F(AstrolabeTest, APadAimsWithTheStickAndStepsPowerOnTheDpad) {
    // Plugging in a pad is enough to switch the hints and the button's text to its controls,
    // before any of its buttons is pressed.
    InputEvent plug;
    plug.type = InputType::PAD_CONNECTION;
    plug.pressed = true;
    plug.pad_kind = PadKind::PLAYSTATION;
    f.h.app().inject(plug);
    planner->open_map();
    f.h.step(1);
    EXPECT_EQ(planner->status_label()->text(),
              "[L-STICK] aim burn \u00b7 [D-PAD] power \u00b7 [\xe2\x9c\x95] execute \u00b7 [\xe2\x97\x8b] cancel");
    EXPECT_EQ(f.h.find<Button>("ExecuteButton")->text(), "EXECUTE BURN  [\xe2\x9c\x95]");
    InputEvent e;
    e.type = InputType::PAD_AXIS;
    e.pad_axis = PadAxis::LEFT_Y;
    // No x value is sent, so the stick points straight up. The aim comes out with length 1
    // although the stick is at 0.9: the tilt gives direction, not power.
    e.axis_value = -0.9f;  // straight up
    f.h.app().inject(e);
    f.h.step(1);
    EXPECT_NEAR(planner->preview_dir.x, 0.0, 1e-9);
    EXPECT_NEAR(planner->preview_dir.y, -1.0, 1e-9);
    e.axis_value = 0.1f;  // back inside the deadzone: the aim stays where it was
    f.h.app().inject(e);
    f.h.step(1);
    EXPECT_NEAR(planner->preview_dir.y, -1.0, 1e-9);
    InputEvent up;
    up.type = InputType::PAD_BUTTON;
    up.pad_button = PadButton::DPAD_UP;
    up.pressed = true;
    f.h.app().inject(up);
    f.h.step(1);
    EXPECT_DOUBLE_EQ(planner->preview_power, 0.6);
}

// Forecasts are costly, 1801 points for each path, so tiny changes of aim or power keep the old
// ones. path_recomputes() is read before and after each change, starting from a base that already
// includes the work of opening.
TEST_F(AstrolabeTest, OnlyARealChangeOfAimRecomputesThePaths) {
    planner->open_map();
    f.h.step(1);
    const int base = planner->path_recomputes();
    const double a = std::atan2(planner->preview_dir.y, planner->preview_dir.x);
    // 0.004 radians is about a quarter of a degree, below what triggers a new forecast.
    planner->preview_dir = {std::cos(a + 0.004), std::sin(a + 0.004)};
    f.h.step(1);
    EXPECT_EQ(planner->path_recomputes(), base);
    // Turned the other way from the starting angle: 0.006 from the aim the paths were made for,
    // and 0.010 from the one just ignored.
    planner->preview_dir = {std::cos(a - 0.006), std::sin(a - 0.006)};
    f.h.step(1);
    EXPECT_EQ(planner->path_recomputes(), base + 1);
    planner->preview_power = 0.5005;
    f.h.step(1);
    EXPECT_EQ(planner->path_recomputes(), base + 1);
    planner->preview_power = 0.6;
    // Three frames but one recompute: a change is worked out once, not again on each frame that
    // follows.
    f.h.step(3);
    EXPECT_EQ(planner->path_recomputes(), base + 2);
}

TEST_F(AstrolabeTest, CancelLeavesTheOrbitAndFuelAndTheOrbitHoldsWhileOpen) {
    f.bus().set_thruster_fuel(100.0f);
    f.h.step_seconds(1.0);
    EXPECT_EQ(steps, 30);  // 30 coasting steps per second while closed
    // Copied after a second of coasting, so the orbit has left its start and the later comparison
    // cannot pass just because it was reset.
    const glm::dvec2 pos = planner->planet_pos, vel = planner->planet_vel;
    int closed = 0;
    planner->closed.connect([&] { ++closed; });
    planner->open_map();
    planner->preview_power = 0.9;
    planner->preview_dir = {0.0, 1.0};
    // Two seconds would add 60 steps if the orbit ran on; the count still at 30 shows that an open
    // map holds it.
    f.h.step_seconds(2.0);
    EXPECT_EQ(steps, 30);
    f.h.find<Button>("CancelButton")->pressed.emit();
    EXPECT_FALSE(planner->open);
    EXPECT_FALSE(planner->is_visible());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(f.input_mode().mode(), Mode::OVERWORLD);
    EXPECT_EQ(planner->planet_pos, pos);
    EXPECT_EQ(planner->planet_vel, vel);
    EXPECT_EQ(f.bus().thruster_fuel(), 100.0f);
    planner->open_map();
    // No frame is stepped before the check, so the key itself must close the map.
    f.h.tap_key("Escape");  // the cancel action closes it too
    EXPECT_FALSE(planner->open);
    EXPECT_EQ(closed, 2);

    // Restores the orbit given to set_start_orbit(), not the one at the last opening.
    f.bus().reset_run();  // the rewind's reset_transient
    EXPECT_EQ(planner->planet_pos, glm::dvec2(0.0, 0.0));
    EXPECT_EQ(planner->planet_vel, glm::dvec2(34.0, 8.0));
}

// Its buttons are reached by focus-next like any menu's; a ring left on CANCEL does not
// outlive the map, so the next opening's Enter executes as the button says.
TEST_F(AstrolabeTest, TabRingsBothButtonsAndEachOpeningStartsWithEnterExecuting) {
    // Fuel for a full burn, so that an empty burns after CANCEL means Enter did not execute,
    // rather than that the burn was refused.
    f.bus().set_thruster_fuel(100.0f);
    Gui* gui = Gui::of(&f.h.tree());
    ASSERT_NE(gui, nullptr);
    planner->open_map();
    f.h.step(1);
    f.h.tap_key("Tab");
    f.h.step(1);
    EXPECT_EQ(gui->focused(), planner->execute_button());
    EXPECT_TRUE(gui->focus_visible());
    f.h.tap_key("Tab");
    f.h.step(1);
    ASSERT_NE(gui->focused(), nullptr);
    EXPECT_EQ(gui->focused()->name(), "CancelButton");
    // With a ring showing, Enter goes to the ringed button; with none, it executes the burn, as
    // the second opening shows.
    f.h.tap_key("Return");
    f.h.step(1);
    EXPECT_FALSE(planner->open) << "Enter took the ringed CANCEL";
    EXPECT_TRUE(burns.empty());
    planner->open_map();
    f.h.step(1);
    EXPECT_EQ(gui->focused(), nullptr) << "no ring left over";
    f.h.tap_key("Return");
    f.h.step(1);
    EXPECT_EQ(burns.size(), 1u) << "Enter executes again";
    EXPECT_TRUE(planner->open);
}

TEST_F(AstrolabeTest, TheGreenCorridorIsExactlyWhereBurnsAreJudgedAligned) {
    // Coast long enough that the orbit has turned and only some aims align.
    for (double t : {0.0, 40.0, 75.0, 110.0}) {
        // Each coasting time starts again from the same orbit, so the times do not add up: 40 s is
        // 1200 steps and 110 s is 3300.
        planner->set_start_orbit({0.0, 0.0}, {34.0, 8.0});
        for (int i = 0; i < int(t * 30.0); ++i)
            std::tie(planner->planet_pos, planner->planet_vel) =
                OrbitalSim::step(planner->planet_pos, planner->planet_vel, planner->sim->wells, OrbitalSim::FIXED_DT);
        const glm::dvec2 to = *planner->dest_world - planner->planet_pos;
        for (double power : {0.0, 0.3, 1.0}) {
            planner->preview_power = power;
            // Read once per power and used for all 72 aims: the half angle depends on the orbit
            // and the size of the burn, not on where the player is aiming.
            const double half = planner->corridor_half_angle();
            for (int k = 0; k < 72; ++k) {
                // Aims are 5° apart and start half a step off the destination, at 2.5°, 7.5° and
                // so on. None points straight at it or straight away.
                const double a = std::atan2(to.y, to.x) + (k + 0.5) * (2.0 * 3.14159265358979 / 72.0);
                planner->preview_dir = {std::cos(a), std::sin(a)};
                // Rounding can push the dot product of two unit vectors just past 1, where acos
                // gives NaN and the comparison would be false; the clamp prevents that.
                const double off = std::acos(std::clamp(glm::dot(planner->preview_dir, glm::normalize(to)), -1.0, 1.0));
                // Both sides are yes or no, so the drawn corridor may be neither wider nor
                // narrower than the judgement at the sampled aims. At power 0 the aim has no
                // effect, and the corridor must then hold all 72 aims or none.
                EXPECT_EQ(planner->burn_is_aligned(planner->planned_dv()), off < half)
                    << "t " << t << " power " << power << " aim " << k;
            }
        }
    }
}

// Under a colour-vision palette the corridor takes its colour and the hints name it by its
// shape; the default palette keeps the green corridor it names.
TEST_F(AstrolabeTest, UnderAPaletteTheCorridorIsNamedWithoutItsColour) {
    using game::SectorArt;
    // The tank is empty in a new fixture, which is why each hint ends with the lack of fuel.
    for (auto [palette, hint] : {std::pair{"off", "AIM INSIDE THE GREEN CORRIDOR \u2014 NO FUEL FOR A BURN YET"},
                                 {"blue_yellow", "AIM INSIDE THE CORRIDOR \u2014 NO FUEL FOR A BURN YET"},
                                 {"red_green", "AIM INSIDE THE CORRIDOR \u2014 NO FUEL FOR A BURN YET"}}) {
        // Set before the map opens. Each pass closes the map again, so the next palette is seen by
        // a fresh opening.
        SectorArt::set_colour_vision(palette);
        planner->open_map();
        f.h.step(1);
        const Label* line = f.h.find<Label>("CorridorHint");
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), hint) << palette;
        EXPECT_EQ(line->color(), SectorArt::corridor_colour(palette)) << palette;
        planner->close();
    }
    EXPECT_NE(SectorArt::corridor_colour("blue_yellow"), SectorArt::corridor_colour("off"));
    // The palette is shared by the whole program rather than held by the fixture, so it is put
    // back for the tests that follow.
    SectorArt::set_colour_vision("off");
}

} // namespace
} // namespace kel::test
