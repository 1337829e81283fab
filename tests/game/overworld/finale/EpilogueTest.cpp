// The slice's last act: the choice card (its countdown through the pause, the default pick,
// a late pick, the effects), the Heliovore (its reveal, pull and swipes, the escape card, and
// waking only after the slice is completed), the finale's stages in order and the way out,
// and the core loop leaving the way out to them.
#include "engine/core/SceneTree.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Range.h"
#include "game/overworld/finale/ChoiceSystem.h"
#include "game/overworld/finale/FinaleSequence.h"
#include "game/overworld/finale/HeliovoreEncounter.h"
#include "game/overworld/loop/CoreLoopManager.h"
#include "game/overworld/radio/AudioDirector.h"
#include "game/overworld/radio/AudioIntegrator.h"
#include "tests/game/overworld/SliceFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace kel::test {
namespace {

using game::ChoiceSystem;
using game::FinaleSequence;
using game::HeliovoreEncounter;
using game::Mode;
using Stage = HeliovoreEncounter::Stage;
using FStage = FinaleSequence::Stage;

// Tallies what the story systems send over the bus, so a test can tell once from twice and see the
// order of choices. The connections hold this object's address, so it must not be copied or moved
// after listen.
struct Events {
    int supernova = 0, brake = 0, leviathan = 0, hazard = 0;
    std::vector<std::string> choices;
    std::vector<std::pair<float, glm::vec2>> quakes;
    void listen(game::PlanetaryStateBus& bus) {
        bus.supernova_sequence_started.connect([this] { ++supernova; });
        bus.continental_brake_engaged.connect([this] { ++brake; });
        bus.leviathan_encountered.connect([this] { ++leviathan; });
        bus.astrolabe_hazard_transformed.connect([this] { ++hazard; });
        bus.choice_made.connect([this](const std::string& c) { choices.push_back(c); });
        bus.tectonic_event.connect([this](float i, glm::vec2 at) { quakes.emplace_back(i, at); });
    }
};

class ChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ev.listen(f.bus());
        card = f.add<ChoiceSystem>();
        // The mode set here is the one the card has to give back when it closes.
        f.input_mode().set_mode(Mode::OVERWORLD);
    }
    SliceFixture f;
    Events ev;
    ChoiceSystem* card = nullptr;
};

// A name with no card behind it must leave the tree running: pausing with nothing on screen to
// pick would leave the player stuck.
TEST_F(ChoiceTest, AnUnknownChoiceShowsNothing) {
    card->show_choice("no_such_choice");
    EXPECT_FALSE(card->is_showing());
    EXPECT_FALSE(card->is_visible());
    EXPECT_FALSE(f.h.tree().is_paused());
}

TEST_F(ChoiceTest, TheCardPausesCountsDownThroughThePauseAndTakesOptionA) {
    card->show_choice("leviathan_escape");
    ASSERT_TRUE(card->is_showing());
    EXPECT_TRUE(card->is_visible());
    EXPECT_TRUE(f.h.tree().is_paused());
    EXPECT_EQ(f.input_mode().mode(), Mode::UI) << "the pointer is free to pick";
    EXPECT_EQ(card->title_label()->text(), "THE HELIOVORE ESCAPE");
    EXPECT_EQ(card->option_a()->text(), "ARIS \u2014 SUPERNOVA SURF\nIgnite the old star and ride the blast out.");
    // rfind with a start of 0 can match at the beginning only, so this is a prefix test and leaves
    // the rest of the wording free.
    EXPECT_EQ(card->option_b()->text().rfind("SLATE \u2014 CONTINENTAL AIR-BRAKE\n", 0), 0u);
    EXPECT_EQ(card->timer_label()->text(), "CHOOSE: 15");
    // The label rounds the time left up: after 1.02 s, 13.98 s remain and it reads 14; after 14.02
    // s, 0.98 s remain and it reads 1. It never shows 0 while a pick is still possible.
    f.h.step_seconds(1.02);
    EXPECT_EQ(card->timer_label()->text(), "CHOOSE: 14");
    f.h.step_seconds(13.0);
    EXPECT_EQ(card->timer_label()->text(), "CHOOSE: 1");
    EXPECT_EQ(ev.supernova, 0);
    f.h.step_seconds(1.0);
    EXPECT_EQ(ev.supernova, 1) << "option A when the time runs out";
    EXPECT_EQ(card->desc_label()->text().rfind("CONSEQUENCE:\n", 0), 0u);
    EXPECT_FALSE(card->option_a()->is_visible());
    EXPECT_FALSE(card->timer_label()->is_visible());
    EXPECT_TRUE(f.h.tree().is_paused()) << "the consequence shows under the pause";
    // The consequence stays for 3 s after the effect has been applied. Closing then undoes what
    // opening did: the pause, the mode and the hidden option buttons.
    f.h.step_seconds(3.05);
    EXPECT_FALSE(card->is_showing());
    EXPECT_FALSE(card->is_visible());
    EXPECT_FALSE(f.h.tree().is_paused());
    EXPECT_EQ(f.input_mode().mode(), Mode::OVERWORLD);
    EXPECT_TRUE(card->option_a()->is_visible()) << "ready for the next card";
    EXPECT_EQ(ev.supernova, 1);
    EXPECT_EQ(ev.brake, 0);
}

TEST_F(ChoiceTest, APickInTheLastSecondAppliesThatOptionOnly) {
    card->show_choice("leviathan_escape");
    f.h.step_seconds(14.5);
    // Emitting the button's signal takes the path of a click without needing pointer positions.
    // Half a second is left on the countdown.
    card->option_b()->pressed.emit();
    EXPECT_EQ(ev.brake, 1);
    card->choose("A");  // too late: one option per card
    // Five seconds run past both the old deadline, 0.5 s away, and the consequence. A countdown
    // not stopped by the pick would apply option A in that time.
    f.h.step_seconds(5.0);
    EXPECT_EQ(ev.supernova, 0);
    EXPECT_EQ(ev.brake, 1);
}

TEST_F(ChoiceTest, TheNumberKeysPick) {
    card->show_choice("thruster_gamma");
    f.h.tap_key("2");
    f.h.step(2);
    EXPECT_EQ(ev.choices, std::vector<std::string>{"solar_flare_surf"});
}

// The effects are called on the class with no card in the scene, so they depend on the bus alone.
// They run one after another on the same values, and each expectation builds on the effect before
// it.
TEST_F(ChoiceTest, EveryEffectActsOnTheBus) {
    auto& bus = f.bus();
    bus.set_solar_distance(0.6f);
    // 90 is chosen so that litho_shield's +20 runs into the ceiling of 100. Stability goes 0.5,
    // then 0.2 after grav_skim takes 0.3, then 0.4 after litho_shield returns 0.2.
    bus.set_thermal_momentum(90.0f);
    bus.tectonic_stability = 0.5f;
    int mountains = 0, snaps = 0, boosts = 0;
    bus.raise_mountain_range.connect([&](glm::vec2 at) {
        EXPECT_EQ(at, glm::vec2(0.0f, -50.0f));
        ++mountains;
    });
    bus.continent_snapped.connect([&] { ++snaps; });
    bus.cryo_boost_unlocked.connect([&] { ++boosts; });

    ChoiceSystem::apply_effect("grav_skim");
    EXPECT_NEAR(bus.solar_distance(), 0.5f, 1e-6f);
    EXPECT_NEAR(bus.tectonic_stability, 0.2f, 1e-6f);
    ASSERT_EQ(ev.quakes.size(), 1u);
    EXPECT_FLOAT_EQ(ev.quakes[0].first, 0.9f);
    EXPECT_EQ(ev.quakes[0].second, glm::vec2(0.5f, 0.5f));
    ChoiceSystem::apply_effect("litho_shield");
    EXPECT_FLOAT_EQ(bus.thermal_momentum(), 100.0f) << "+20, at most 100";
    EXPECT_NEAR(bus.tectonic_stability, 0.4f, 1e-6f);
    EXPECT_EQ(mountains, 1);
    ChoiceSystem::apply_effect("continent_snap");
    ASSERT_EQ(ev.quakes.size(), 2u);
    EXPECT_EQ(ev.quakes[1].second, glm::vec2(-0.3f, 0.5f));
    EXPECT_EQ(snaps, 1);
    ChoiceSystem::apply_effect("solar_flare_surf");
    EXPECT_EQ(boosts, 1);
    // continent_snap is missing on purpose: it sends a quake and its own signal but does not
    // announce itself as a choice.
    EXPECT_EQ(ev.choices, (std::vector<std::string>{"grav_skim", "litho_shield", "solar_flare_surf"}));
    ChoiceSystem::apply_effect("supernova_surf");
    ChoiceSystem::apply_effect("continental_brake");
    EXPECT_EQ(ev.supernova, 1);
    EXPECT_EQ(ev.brake, 1);
}

// ---- the Heliovore --------------------------------------------------------------------------

class HeliovoreTest : public ::testing::Test {
protected:
    // after_slice_complete is set while the encounter is still outside the tree, so it is in place
    // when the node enters. The card, when wanted, is added first; without it the card pointer
    // stays null.
    HeliovoreEncounter* build(bool after_completion, bool with_card = true) {
        ev.listen(f.bus());
        if (with_card) card = f.add<ChoiceSystem>();
        auto h = std::make_unique<HeliovoreEncounter>();
        h->after_slice_complete = after_completion;
        heliovore = f.screen().add(std::move(h));
        f.input_mode().set_mode(Mode::OVERWORLD);
        return heliovore;
    }
    SliceFixture f;
    Events ev;
    ChoiceSystem* card = nullptr;
    HeliovoreEncounter* heliovore = nullptr;
};

TEST_F(HeliovoreTest, AJumpToFullDistanceRevealsItAndTheEscapeCardFollowsTheReveal) {
    build(false);
    // 0.7 is still too near for the reveal, while 0.76 is enough in the test after this one, so
    // the threshold lies between them.
    f.bus().set_solar_distance(0.7f);
    EXPECT_EQ(heliovore->stage, Stage::HIDDEN);
    f.bus().set_solar_distance(1.0f);
    EXPECT_EQ(heliovore->stage, Stage::REVEALING);
    // The reveal takes 3 s: half of it gives a progress of 0.5, and 3.05 s in all finish it. The
    // hazard changes once, at the end and not at the start.
    f.h.step_seconds(1.5);
    EXPECT_NEAR(heliovore->approach_progress, 0.5f, 0.03f);
    EXPECT_EQ(ev.hazard, 0);
    f.h.step_seconds(1.55);
    EXPECT_EQ(ev.hazard, 1);
    EXPECT_FLOAT_EQ(heliovore->approach_progress, 1.0f);
    f.h.step(2);
    EXPECT_EQ(heliovore->stage, Stage::ESCAPE) << "already at 1.0, it escapes at once";
    EXPECT_EQ(ev.leviathan, 1);
    EXPECT_EQ(card->active_choice(), "leviathan_escape");
}

TEST_F(HeliovoreTest, RevealedItPullsHarderAndLashesEveryFiveSeconds) {
    build(false);
    std::vector<float> trauma;
    f.bus().camera_trauma.connect([&](float t) { trauma.push_back(t); });
    f.bus().set_solar_distance(0.76f);
    f.h.step_seconds(3.1);
    ASSERT_EQ(heliovore->stage, Stage::REVEALED);
    // The shakes sent during the reveal are dropped, so the list below holds those of the lashes
    // alone.
    trauma.clear();
    f.bus().set_thermal_momentum(80.0f);
    const float s0 = f.bus().solar_distance();
    // 5.1 s hold exactly one lash: a shake of 0.5 and 5 heat, 80 to 75. The pull grows over the
    // same time, and the distance must rise by more than 0.015 yet stay short of 1.0, where the
    // escape would begin.
    f.h.step_seconds(5.1);
    EXPECT_GT(heliovore->tractor_beam_strength, 0.09f);
    EXPECT_GT(f.bus().solar_distance(), s0 + 0.015f);
    EXPECT_EQ(trauma, std::vector<float>{0.5f});
    EXPECT_FLOAT_EQ(f.bus().thermal_momentum(), 75.0f);
    EXPECT_EQ(heliovore->stage, Stage::REVEALED);
}

TEST_F(HeliovoreTest, WithoutAChoiceCardItWaitsInEscape) {
    build(false, false);
    f.bus().set_solar_distance(1.0f);
    // The 3 s reveal is over and the distance is full, so the escape begins. With no card to show,
    // nothing may pause the tree, as there would be nothing to end the pause.
    f.h.step_seconds(3.3);
    EXPECT_EQ(heliovore->stage, Stage::ESCAPE);
    EXPECT_FALSE(f.h.tree().is_paused());
}

TEST_F(HeliovoreTest, PlacedAfterTheSliceItSleepsThroughTheFreezeAndWakesAfterCompletion) {
    build(true);
    EXPECT_FALSE(heliovore->takes_over_completion()) << "no finale to finish the story";
    f.add<FinaleSequence>();
    EXPECT_TRUE(heliovore->takes_over_completion());
    f.bus().set_solar_distance(1.0f);  // the freeze
    // At this distance an encounter not tied to completion starts its reveal at once, so five
    // quiet seconds show that it is really asleep.
    f.h.step_seconds(5.0);
    EXPECT_EQ(heliovore->stage, Stage::HIDDEN);
    f.bus().slice_complete.emit();
    // 3.9 and 4.1 s straddle the delay after completion. The distance was full long before and is
    // not sent again, so on waking it has to look at the current value.
    f.h.step_seconds(3.9);
    EXPECT_EQ(heliovore->stage, Stage::HIDDEN);
    f.h.step_seconds(0.2);
    EXPECT_EQ(heliovore->stage, Stage::REVEALING);
}

// ---- the finale -----------------------------------------------------------------------------

class FinaleTest : public ::testing::Test {
protected:
    // The finale is handed none of these nodes and has to find them in the tree, so they are added
    // before it.
    void SetUp() override {
        runner = f.add<FakeRunner>();
        instruction = f.add<Label>("TutorialInstruction");
        overlay = f.add<Control>("ChronoCoreOverlay");
        bar = f.add<ProgressBar>("ShockwaveProgress");
        bar->set_range(0.0, 100.0, 0.0);  // as the level scene has it
        ending = f.add<Control>("EndingCard");
        // Hidden at the start, so that finding it visible at the victory shows the finale brought
        // it up.
        ending->hide();
        crosshair = f.add<Label>("Crosshair");
        finale = f.add<FinaleSequence>();
        f.bus().set_solar_distance(1.0f);
        f.bus().set_thermal_momentum(60.0f);
    }
    SliceFixture f;
    FakeRunner* runner = nullptr;
    Label* instruction = nullptr;
    Control* overlay = nullptr;
    ProgressBar* bar = nullptr;
    Control* ending = nullptr;
    Label* crosshair = nullptr;
    FinaleSequence* finale = nullptr;
};

// The way out to the menu belongs to the slice: a player who left it first (QUIT TO MENU,
// then PLAY) is not thrown out of whatever they started next.
TEST_F(FinaleTest, ItsWayOutDiesWithTheSlice) {
    f.h.tree().screens().add("test/Elsewhere", [] { return std::make_unique<Node>("Elsewhere"); });
    f.bus().supernova_sequence_started.emit();
    // Nothing is played, so the finale runs its full length. Steps of 1/30 s halve the number of
    // frames, and the bound of 24000 of them turns a stage that never ends into a failure instead
    // of a hang.
    for (int i = 0; i < 60 * 400 && finale->stage != FStage::VICTORY; ++i) f.h.step(1, 1.0 / 30.0);
    ASSERT_EQ(finale->stage, FStage::VICTORY);
    // The victory leaves for the menu after 8 s. The screen is changed 1 s in, and 10 s more pass
    // the moment at which the pending exit would have fired.
    f.h.step_seconds(1.0);
    ASSERT_TRUE(f.h.tree().change_screen("test/Elsewhere"));
    f.h.step_seconds(10.0);
    EXPECT_EQ(f.h.tree().current_screen_path(), "test/Elsewhere");
}

TEST_F(FinaleTest, EveryStageInOrderThenTheMainMenu) {
    std::vector<FStage> seen;
    // Notes the stage only when it differs from the last one noted, so it can be called at every
    // checkpoint. A stage that came and went between two calls would be missing from the list.
    auto track = [&] {
        if (seen.empty() || seen.back() != finale->stage) seen.push_back(finale->stage);
    };
    // A value the game does not send tells "no prompt yet" from the empty prompt expected at the
    // end.
    std::string prompt = "unset";
    f.bus().prompt_changed.connect([&](const std::string& p) { prompt = p; });
    std::string objective;
    f.bus().objective_changed.connect([&](const std::string& o) { objective = o; });
    f.bus().supernova_sequence_started.emit();
    EXPECT_EQ(objective, game::FinaleSequence::SURF_OBJECTIVE);
    ASSERT_TRUE(finale->active);
    EXPECT_EQ(runner->position(), glm::vec3(0.0f, 5.0f, 0.0f));
    EXPECT_EQ(instruction->text(), "DIVE INTO THE PLANETARY CORE!");
    track();
    // The dive lasts 5 s. This looks at its middle, the next step at 5.1 s lands in the short
    // ignition, and half a second later the surf has begun.
    f.h.step_seconds(2.5);
    EXPECT_EQ(instruction->text(), "GRAPPLE DOWN \u2014 THE CORE CHAMBER");
    EXPECT_NEAR(overlay->opacity(), 0.05f, 0.002f);
    f.h.step_seconds(2.6);
    track();
    EXPECT_EQ(finale->stage, FStage::SUPERNOVA_IGNITE);
    EXPECT_FLOAT_EQ(overlay->opacity(), 0.8f);
    f.h.step_seconds(0.5);
    track();
    ASSERT_EQ(finale->stage, FStage::DUAL_SURF);
    // The surf sets the heat itself, from 10 up by 0.5 a second, whatever it was before; the 60
    // from the set-up is gone.
    EXPECT_NEAR(f.bus().thermal_momentum(), 10.0f + 0.5f * float(finale->stage_timer), 0.02f) << "the core nearly cold";
    EXPECT_EQ(prompt, game::FinaleSequence::SURF_PROMPT) << "not the freeze's low-heat advice";
    f.h.step_seconds(1.2);
    EXPECT_FLOAT_EQ(overlay->opacity(), 0.0f) << "the glare fades over a second";
    EXPECT_EQ(instruction->text(), "SURF THE SHOCKWAVE \u2014 VENT THE THRUSTERS!");
    EXPECT_TRUE(bar->is_visible());
    f.h.step_seconds(30.0);
    EXPECT_EQ(instruction->text(), "ASTROLABE \u2014 WEAVE THROUGH THE DEBRIS FIELD!");
    EXPECT_NEAR(bar->value(), finale->shockwave_progress * 100.0, 1e-6);
    for (int i = 0; i < 60 * 60 && finale->stage == FStage::DUAL_SURF; ++i) f.h.step(1);
    // This call has to come before the next step. The brake stage lasts a single frame here, so
    // two steps later it would already have passed unrecorded.
    track();
    EXPECT_NEAR(finale->shockwave_progress, 1.8, 0.01);
    f.h.step(2);
    track();
    EXPECT_EQ(finale->stage, FStage::PARALLEL_PARK) << "after a full surf the brake lasts a frame";
    EXPECT_EQ(prompt.find("VENT"), std::string::npos) << "the surf's advice goes with the surf";
    EXPECT_EQ(objective, game::FinaleSequence::BRAKE_OBJECTIVE);
    for (int i = 0; i < 60 * 120 && finale->stage == FStage::PARALLEL_PARK; ++i) f.h.step(1);
    track();
    ASSERT_EQ(finale->stage, FStage::VICTORY);
    EXPECT_EQ(seen, (std::vector<FStage>{FStage::CHRONO_CORE_DIVE, FStage::SUPERNOVA_IGNITE, FStage::DUAL_SURF,
                                          FStage::CONTINENTAL_BRAKE, FStage::PARALLEL_PARK, FStage::VICTORY}));
    EXPECT_FLOAT_EQ(f.bus().solar_distance(), 0.05f);
    EXPECT_FLOAT_EQ(f.bus().thermal_momentum(), 100.0f);
    EXPECT_EQ(instruction->text(), "ORBIT LOCKED \u2014 C-RANK PARKING!") << "nothing was played";
    EXPECT_TRUE(ending->is_visible());
    EXPECT_FALSE(crosshair->is_visible()) << "the crosshair would sit on the ending card";
    EXPECT_FALSE(bar->is_visible()) << "the surf's bar goes with the surf";
    EXPECT_EQ(objective, game::FinaleSequence::VICTORY_OBJECTIVE);
    EXPECT_EQ(prompt, "");
    // 7.9 and 8.2 s straddle the 8 s the ending card stays up. There is no radio in this scene, so
    // nothing lengthens the wait.
    f.h.step_seconds(7.9);
    EXPECT_NE(f.h.tree().current_screen_path(), "scenes/ui/MainMenu");
    f.h.step_seconds(0.3);
    EXPECT_EQ(f.h.tree().current_screen_path(), "scenes/ui/MainMenu");
}

TEST_F(FinaleTest, TheAirBrakeChosenFirstStartsTheFinaleAtItsBrake) {
    f.bus().continental_brake_engaged.emit();
    ASSERT_TRUE(finale->active);
    EXPECT_EQ(finale->stage, FStage::CONTINENTAL_BRAKE);
    // Without a surf the brake runs its whole 10 s and brings the distance from 1.0 to 0.9, where
    // a full surf cuts it to one frame.
    f.h.step_seconds(10.1);
    EXPECT_EQ(finale->stage, FStage::PARALLEL_PARK);
    EXPECT_NEAR(f.bus().solar_distance(), 0.9f, 0.01f);
    for (int i = 0; i < 60 * 60 && finale->stage == FStage::PARALLEL_PARK; ++i) f.h.step(1);
    EXPECT_EQ(finale->stage, FStage::VICTORY);
}

TEST_F(FinaleTest, ItStopsUnderThePauseAndRunsWithoutItsLabels) {
    instruction->queue_free();
    // queue_free takes effect at the end of a frame, so one is run before the finale starts and
    // looks for its label.
    f.h.step(1);
    f.bus().supernova_sequence_started.emit();
    f.h.tree().set_pause(true);
    // Six seconds are more than the whole 5 s dive. After the pause the dive still needs its full
    // time: 5.2 s end in the ignition, so none of the paused time was counted.
    f.h.step_seconds(6.0);
    EXPECT_EQ(finale->stage, FStage::CHRONO_CORE_DIVE);
    f.h.tree().set_pause(false);
    f.h.step_seconds(5.2);
    EXPECT_EQ(finale->stage, FStage::SUPERNOVA_IGNITE);
}

// ---- the radio around the ending ------------------------------------------------------------

// The last act with the radio: who speaks when, as the slice ends and the finale closes.
class EndingRadioTest : public ::testing::Test {
protected:
    void SetUp() override {
        radio = f.add<game::AudioIntegrator>();
        f.add<game::AudioDirector>();
        radio->line_started.connect([this](const game::RadioCueLine& l) {
            // The file name is copied into a string, so the record does not depend on the line
            // object after the call. Times are the tree's own clock, which lets starts and ends be
            // compared with stage changes.
            started.push_back({f.h.tree().time(), std::string(l.file)});
        });
        f.bus().radio_line_ended.connect([this] { ended.push_back(f.h.tree().time()); });
        f.h.step(1);
    }
    // Steps frame by frame until the condition holds or the time is up, and asks once more at the
    // end so that a change on the last frame still counts. If the condition holds already, no
    // frame runs.
    bool until(const std::function<bool()>& done, double seconds) {
        for (double t = 0.0; t < seconds && !done(); t += 1.0 / 60.0) f.h.step(1);
        return done();
    }
    SliceFixture f;
    game::AudioIntegrator* radio = nullptr;
    std::vector<std::pair<double, std::string>> started;
    std::vector<double> ended;
};

TEST_F(EndingRadioTest, TheVictoryIsHeardOutBeforeTheHeliovoreRisesAndTheCardWaitsForItsLine) {
    auto* card = f.add<ChoiceSystem>();
    auto hv = std::make_unique<HeliovoreEncounter>();
    hv->after_slice_complete = true;
    auto* heliovore = f.screen().add(std::move(hv));
    f.add<FinaleSequence>();
    f.input_mode().set_mode(Mode::OVERWORLD);
    f.bus().set_solar_distance(1.0f);
    // What the core loop does at completion.
    f.bus().set_current_phase(game::Phase::SLICE_COMPLETE);
    f.bus().slice_complete.emit();
    radio->queue_radio("victory");
    // The arming delay is over by now but the radio is still talking, so the encounter has to wait
    // for both; the delay alone would have raised it over the victory's lines.
    f.h.step_seconds(HeliovoreEncounter::ARM_DELAY + 0.2);
    ASSERT_FALSE(radio->idle()) << "the victory's two lines outlast the delay";
    EXPECT_EQ(heliovore->stage, Stage::HIDDEN);
    ASSERT_TRUE(until([&] { return heliovore->stage != Stage::HIDDEN; }, 15.0));
    ASSERT_EQ(started.size(), 2u);
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_LE(ended[1], f.h.tree().time()) << "the victory's last line ended before the reveal";
    ASSERT_TRUE(until([&] { return started.size() == 3; }, 1.0));
    EXPECT_EQ(started[2].second, "cue_leviathan_0_0.wav");

    // Escaping at the end of the 3 s reveal: the card waits for the line being said.
    ASSERT_TRUE(until([&] { return heliovore->stage == Stage::ESCAPE; }, 4.0));
    const double escaped = f.h.tree().time();
    // Remembers the line being said at the moment of escape, so that the card's arrival can be
    // compared with the end of that very line.
    const std::string saying = started.back().second;
    EXPECT_FALSE(card->is_showing());
    // The wait for the line has an upper limit, so the card must come by then in any case. The 0.2
    // s below shows that it did wait and was not put up at once.
    ASSERT_TRUE(until([&] { return card->is_showing(); }, HeliovoreEncounter::LINE_WAIT_MAX + 0.5));
    EXPECT_GT(f.h.tree().time(), escaped + 0.2);
    // Between two lines current() is null; the empty name then counts as different from the
    // remembered line, which is what is wanted.
    EXPECT_NE(radio->current() ? std::string(radio->current()->file) : std::string(), saying);
    // The rest plays on under the card, ducked; the card's pick ends the Heliovore's lines.
    EXPECT_TRUE(radio->ducked());
    card->choose("A");
    f.h.step_seconds(ChoiceSystem::CONSEQUENCE_SECONDS + 0.2);
    EXPECT_FALSE(radio->ducked());
    // Picking A starts the supernova's own cue. Being the latest line started, it shows that the
    // Heliovore's remaining lines were dropped and not played out first.
    ASSERT_TRUE(until([&] { return started.back().second.rfind("cue_supernova_surf", 0) == 0; }, 10.0));
    EXPECT_EQ(started.back().second.find("leviathan"), std::string::npos);
}

TEST_F(EndingRadioTest, TheWayOutWaitsForTheFinalesLastLinesWithinABound) {
    for (bool endless : {false, true}) {
        SCOPED_TRACE(endless ? "a radio that never falls silent" : "the victory's lines");
        // Each round builds its own level and leaves the fixture's alone, so the second radio
        // starts without the first one's queue or screen.
        SliceFixture g;
        auto* r = g.add<game::AudioIntegrator>();
        g.add<game::AudioDirector>();
        auto* finale = g.add<FinaleSequence>();
        int lines = 0;
        r->line_started.connect([&](const game::RadioCueLine& line) {
            // The comparison adds 1 for a victory line and 0 for any other.
            lines += line.cue == "victory";  // not the escape's answers to the play
            // Queuing the script again from each line's start keeps the queue from running dry, so
            // idle() cannot come true and the finale must fall back on its time limit.
            if (endless) r->queue_script("victory");
        });
        g.bus().continental_brake_engaged.emit();
        for (int i = 0; i < 60 * 60 && finale->stage != FStage::VICTORY; ++i) g.h.step(1);
        ASSERT_EQ(finale->stage, FStage::VICTORY);
        const double won = g.h.tree().time();
        double left_at = -1.0, silent_at = -1.0;
        for (int i = 0; i < 60 * 60 && left_at < 0.0; ++i) {
            g.h.step(1);
            // Only the first silence is kept. It is noted before the screen is checked, so a way
            // out in that same frame still has a silence to be compared with.
            if (silent_at < 0.0 && r->idle()) silent_at = g.h.tree().time();
            if (g.h.tree().current_screen_path() == FinaleSequence::MENU_PATH) left_at = g.h.tree().time();
        }
        ASSERT_GT(left_at, 0.0);
        EXPECT_GE(left_at - won, FinaleSequence::MENU_DELAY);
        if (endless) {
            // An endless radio costs the player the normal delay plus the longest wait, and no
            // more.
            EXPECT_NEAR(left_at - won, FinaleSequence::MENU_DELAY + FinaleSequence::RADIO_WAIT_MAX, 0.3);
        } else {
            EXPECT_GT(silent_at - won, FinaleSequence::MENU_DELAY) << "six lines outlast the delay";
            EXPECT_NEAR(left_at, silent_at, 0.15) << "out once the last line is said";
            // Leaving at the first silence proves little if lines were cut, so their number is
            // checked against the whole cue.
            EXPECT_EQ(lines, game::AudioDirector::line_count("victory"));
        }
    }
}

// ---- the core loop's way out ----------------------------------------------------------------

TEST(Epilogue, TheCoreLoopLeavesTheWayOutToTheEpilogue) {
    for (bool epilogue : {false, true}) {
        SCOPED_TRACE(epilogue);
        SliceFixture f;
        f.add<FakeRunner>();
        f.add<FakeThruster>();
        if (epilogue) {
            f.add<ChoiceSystem>();
            f.add<FinaleSequence>();
            auto h = std::make_unique<HeliovoreEncounter>();
            h->after_slice_complete = true;
            f.screen().add(std::move(h));
        }
        auto* loop = f.add<game::CoreLoopManager>();
        f.input_mode().set_mode(Mode::OVERWORLD);
        f.h.step(2);
        // The loop is put straight into the last moments of the freeze: 89.95 s plus five frames
        // of 1/60 s make 90.03 s, just over the 90 s that complete the slice.
        loop->state = game::CoreLoopManager::S::FREEZE;
        loop->freeze_timer = 89.95;
        f.h.step(5);
        ASSERT_EQ(loop->state, game::CoreLoopManager::S::COMPLETE);
        f.h.step_seconds(6.2);
        // One comparison serves both rounds: without the epilogue the menu must be up after 6.2 s,
        // and with it the menu must not be, since leaving is then the finale's business.
        EXPECT_EQ(f.h.tree().current_screen_path() == "scenes/ui/MainMenu", !epilogue);
    }
}

} // namespace
} // namespace kel::test
