// The intro film played headless: its timeline end to end, the real demo
// flight inside it, stalls, taps and every way to leave it.
#include "StoryTestKit.h"

#include "engine/ui/Button.h"
#include "engine/ui/Label.h"

#include <cstdio>

namespace story_test {
namespace {

using Phase = IntroCinematic::Phase;

struct Intro : Screen<IntroCinematic> {
    explicit Intro(bool return_to_menu = false) {
        IntroCinematic::return_to_menu = return_to_menu;
        open(IntroCinematic::PATH);
    }
    IntroCinematic& f() { return *s; }
    /// Film time printed by the finish line, or -1 when there is none.
    double finish_t() {
        for (const auto& line : h.log().lines()) {
            int frame = 0;
            double t = 0.0;
            if (std::sscanf(line.text.c_str(), "[INTRO] finish frame=%d t=%lf", &frame, &t) == 2) return t;
        }
        return -1.0;
    }
};

// Played through at 60 frames a second the film runs every phase in order,
// flies the demo into the warm zone on its 654th step (the flight core and the
// demo level together), locks a clockwise-on-screen orbit of radius ~80.9 and
// finishes about 27 s in, saying so exactly once, then opens the campaign.
TEST(IntroCinematic, PlaysThroughItsPhasesAndFinishesOnceAfterAbout27Seconds) {
    Intro in;
    std::vector<Phase> seen{in.f()._phase};
    bool aim_reached_goal = false;
    int orbit_steps = -1;
    while (in.path() == IntroCinematic::PATH && in.f()._t < 40.0) {
        in.step();
        if (in.path() != IntroCinematic::PATH) break;
        IntroCinematic& f = in.f();
        if (f._phase != seen.back()) seen.push_back(f._phase);
        if (f._phase == Phase::AIM && f._preview && f._preview->end == kel::game::Outcome::GOAL) aim_reached_goal = true;
        if (f._phase == Phase::ORBIT && orbit_steps < 0) {
            orbit_steps = f._demo_steps;
            EXPECT_EQ(f._demo._step_count, 654);
            EXPECT_NEAR(f._orbit_r, 80.9, 0.05);
            EXPECT_EQ(f._orbit_dir, -1);
            EXPECT_LT(f._insertion.omega, 0.0);
        }
        if (f._finished) break;
    }
    const std::vector<Phase> order{Phase::HOME, Phase::KICK,  Phase::FREEZE, Phase::AIM,
                                   Phase::FLY,  Phase::ORBIT, Phase::TITLE};
    EXPECT_EQ(seen, order);
    EXPECT_EQ(orbit_steps, 654);
    EXPECT_FALSE(aim_reached_goal) << "the 9 s aim forecast should end short of the warm zone";

    double t = in.finish_t();
    EXPECT_GT(t, 26.5);
    EXPECT_LT(t, 27.8);
    in.seconds(1.0);
    EXPECT_EQ(in.h.log().count("[INTRO] finish"), 1);
    EXPECT_EQ(in.path(), SectorGame::PATH);
    EXPECT_EQ(in.save_file().value("seen_intro", false), true);
}

// A stalled frame moves the film by the 0.1 s cap and the demo by at most 11
// steps (0.1 s x FLY_SPEED of flight); a normal frame makes 2.
TEST(IntroCinematic, StallAdvancesTheFilmByATenthAndAtMostElevenSteps) {
    Intro in;
    in.step(1, 1.0);
    EXPECT_NEAR(in.f()._t, 0.1, 1e-9);

    ASSERT_TRUE(in.until([&] { return in.f()._phase == Phase::FLY; }, 20.0));
    in.step(3);
    int steps = in.f()._demo_steps;
    double t = in.f()._t;
    in.step();
    EXPECT_EQ(in.f()._demo_steps - steps, 2);
    in.step(1, 1.0);
    EXPECT_NEAR(in.f()._t - t, FRAME + 0.1, 1e-9);
    EXPECT_EQ(in.f()._demo_steps - steps, 2 + 11);
    EXPECT_EQ(in.f()._phase, Phase::FLY);
}

// Taps do nothing until the title card is up; there any press ends the film.
TEST(IntroCinematic, TapsOnlyEndTheFilmOnTheTitleCard) {
    Intro in;
    for (Phase p : {Phase::HOME, Phase::FREEZE, Phase::AIM, Phase::FLY, Phase::ORBIT}) {
        ASSERT_TRUE(in.until([&] { return in.f()._phase == p; }, 30.0));
        in.step(20);
        in.tap();
        in.h.mouse_button(kel::MouseButton::RIGHT, true, CENTRE);
        in.step();
        in.h.mouse_button(kel::MouseButton::RIGHT, false, CENTRE);
        in.step();
        EXPECT_FALSE(in.f()._finished) << "phase " << int(p);
    }
    ASSERT_TRUE(in.until([&] { return in.f()._phase == Phase::TITLE; }, 30.0));
    in.step(10);
    in.tap();
    EXPECT_TRUE(in.f()._finished);
    EXPECT_LT(in.finish_t(), 26.0);
}

// Every way out in the first second still marks the film seen and leads to the
// campaign on a first start, or to the menu when asked; the flag is spent.
TEST(IntroCinematic, SkippingEarlyMarksItSeenAndLeadsOnward) {
    enum class How { SKIP_BUTTON, CANCEL, BACK };
    struct Case {
        How how;
        bool to_menu;
        const char* target;
    };
    for (const Case& c : {Case{How::SKIP_BUTTON, false, SectorGame::PATH}, Case{How::CANCEL, true, IntroCinematic::MENU_PATH},
                          Case{How::BACK, false, SectorGame::PATH}, Case{How::SKIP_BUTTON, true, IntroCinematic::MENU_PATH}}) {
        SCOPED_TRACE(std::string("how ") + std::to_string(int(c.how)) + " to_menu " + std::to_string(c.to_menu));
        Intro in(c.to_menu);
        SectorGame::requested_level = 7;
        in.step(20);
        if (c.how == How::SKIP_BUTTON) {
            auto* skip = in.h.find<kel::Button>("Skip");
            ASSERT_NE(skip, nullptr);
            EXPECT_EQ(skip->text(), "SKIP");
            EXPECT_EQ(skip->focus_mode(), kel::FocusMode::NONE);
            skip->pressed.emit();
        } else if (c.how == How::CANCEL) {
            in.h.tap_key("Escape");
        } else {
            in.h.back();
        }
        in.step();
        ASSERT_TRUE(in.f()._finished);
        EXPECT_LT(in.finish_t(), 1.0);
        EXPECT_FALSE(IntroCinematic::return_to_menu);
        EXPECT_EQ(SectorGame::requested_level, -1);
        EXPECT_EQ(in.save_file().value("seen_intro", false), true);

        // A second request while the cover fades in changes nothing, not even
        // after the caller's flag was set again.
        IntroCinematic::return_to_menu = !c.to_menu;
        in.h.back();
        in.step();
        EXPECT_EQ(in.h.log().count("[INTRO] finish"), 1);
        EXPECT_EQ(in.f()._target, c.target);
        EXPECT_EQ(IntroCinematic::return_to_menu, !c.to_menu);
        IntroCinematic::return_to_menu = false;

        in.seconds(0.5);
        EXPECT_EQ(in.path(), c.target);
    }
}

// A flight that fails ends the film at once, with no orbit and no title card,
// and still marks it seen.
TEST(IntroCinematic, AFailedDemoFlightFinishesAtOnce) {
    Intro in;
    ASSERT_TRUE(in.until([&] { return in.f()._phase == Phase::FLY; }, 20.0));
    in.step(5);
    in.f()._demo.pos = in.f()._demo.def.bodies.front().pos;  // into the gas giant
    in.step();
    EXPECT_TRUE(in.f()._finished);
    EXPECT_EQ(in.f()._phase, Phase::FLY);
    EXPECT_FALSE(in.h.find<kel::Label>("Title")->is_visible());
    EXPECT_EQ(in.save_file().value("seen_intro", false), true);
    in.seconds(0.5);
    EXPECT_EQ(in.path(), SectorGame::PATH);
}

// What the player reads: captions without a speaker, the two lines with
// theirs, the countdown through the freeze, the lock and the title card.
TEST(IntroCinematic, TextLayerFollowsTheFilm) {
    Intro in;
    auto* speaker = in.h.find<kel::Label>("Speaker");
    auto* caption = in.h.find<kel::Label>("Caption");
    auto* clock = in.h.find<kel::Label>("Clock");
    ASSERT_TRUE(speaker && caption && clock);
    in.step(10);
    EXPECT_FALSE(speaker->is_visible());
    EXPECT_EQ(caption->text(), IntroCinematic::CAPTIONS[0]);

    ASSERT_TRUE(in.until([&] { return in.f()._t > IntroCinematic::T_KICK + 0.1; }, 10.0));
    EXPECT_TRUE(speaker->is_visible());
    EXPECT_EQ(speaker->text(), "ARIS");
    EXPECT_EQ(caption->text(), IntroCinematic::ARIS_LINE);
    EXPECT_EQ(in.count_sound("quake"), 1);

    ASSERT_TRUE(in.until([&] { return in.f()._phase == Phase::FREEZE; }, 5.0));
    in.step(6);
    EXPECT_EQ(speaker->text(), "SLATE");
    EXPECT_TRUE(clock->is_visible());
    EXPECT_EQ(clock->text(), "30");
    ASSERT_TRUE(in.until([&] { return in.f()._pt >= 3.6; }, 5.0));
    EXPECT_EQ(clock->text(), "9");
    EXPECT_FALSE(speaker->is_visible());
    EXPECT_EQ(caption->text(), IntroCinematic::CAPTIONS[2]);

    ASSERT_TRUE(in.until([&] { return in.f()._phase == Phase::ORBIT && in.f()._pt > 0.6; }, 20.0));
    EXPECT_TRUE(in.h.find<kel::Label>("OrbitLocked")->is_visible());
    EXPECT_EQ(in.h.find<kel::Label>("OrbitLocked")->text(), "ORBIT LOCKED");
    EXPECT_EQ(in.count_sound("burn"), 1);
    EXPECT_EQ(in.count_sound("success"), 1);

    ASSERT_TRUE(in.until([&] { return in.f()._phase == Phase::TITLE; }, 5.0));
    in.step();
    EXPECT_FALSE(in.h.find<kel::Label>("OrbitLocked")->is_visible());
    EXPECT_FALSE(caption->is_visible());
    EXPECT_EQ(in.h.find<kel::Label>("Title")->text(), "KELVARINE");
    EXPECT_EQ(in.h.find<kel::Label>("Tagline")->text(), "PULL BACK.  LET GO.  SURVIVE.");
    EXPECT_EQ(in.h.find<kel::Label>("TapToStart")->text(), "TAP TO START");
}

} // namespace
} // namespace story_test
