/*
 * Checks the easing curves as plain functions, then tweens driven by SceneTree. A tween comes from
 * create_tween, is given steps, and moves on when process_frame passes time, so values can be
 * asserted after chosen time steps. Steps run one after another unless set_parallel is on, and a
 * tween ends by finishing, by kill or with the node it is bound to.
 */
#include "engine/core/Ease.h"
#include "engine/core/SceneTree.h"

#include <gtest/gtest.h>

#include <glm/vec2.hpp>

#include <cmath>

using namespace kel;

TEST(Ease, MatchesTheGameCurveForEachFamily) {
    struct Case { double x, c, want; };
    // c picks the curve. Between 0 and 1 the wanted value is 1 - (1 - x)^(1/c), above 1 it is x^c,
    // so 0.3 gives 0.09, and below 0 two halves meet in the middle: for x 0.25 and c -2, half of
    // 0.5 squared is 0.125. x is clamped to 0..1, and a c of 0 gives 0.
    const Case cases[] = {
        {0.5, 0.6, 1.0 - std::pow(0.5, 1.0 / 0.6)},  // easing out
        {0.2, 0.6, 1.0 - std::pow(0.8, 1.0 / 0.6)},
        {0.5, 2.0, 0.25},                            // easing in
        {0.3, 2.0, 0.09},
        {0.25, -2.0, 0.125},                         // in and out
        {0.5, -2.0, 0.5},
        {0.75, -2.0, 0.875},
        {0.5, 0.0, 0.0},                             // flat
        {1.0, 0.0, 0.0},
        {-1.0, 2.0, 0.0},                            // x clamped
        {2.0, 2.0, 1.0},
        {2.0, 0.6, 1.0},
        {1.0, -2.0, 1.0},
    };
    for (const auto& c : cases) EXPECT_NEAR(ease(c.x, c.c), c.want, 1e-12) << "x=" << c.x << " c=" << c.c;
    EXPECT_DOUBLE_EQ(smoothstep(0.0, 1.0, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(smoothstep(0.0, 2.0, 3.0), 1.0);
    EXPECT_DOUBLE_EQ(lerp(1.0, 3.0, 1.5), 4.0);  // not clamped
}

TEST(Ease, TransitionCurvesStartAtZeroEndAtOneAndBackOvershoots) {
    for (Trans t : {Trans::LINEAR, Trans::SINE, Trans::QUAD, Trans::CUBIC, Trans::BACK, Trans::EXPO, Trans::BOUNCE})
        for (EaseType e : {EaseType::IN, EaseType::OUT, EaseType::IN_OUT}) {
            EXPECT_NEAR(transition(t, e, 0.0), 0.0, 1e-3);
            EXPECT_NEAR(transition(t, e, 1.0), 1.0, 1e-3);
        }
    EXPECT_DOUBLE_EQ(transition(Trans::QUAD, EaseType::IN, 0.5), 0.25);
    EXPECT_DOUBLE_EQ(transition(Trans::QUAD, EaseType::OUT, 0.5), 0.75);
    // In-out fits the curve into half the time and height: 0.25 becomes 0.5, cubed is 0.125,
    // halved is 0.0625.
    EXPECT_DOUBLE_EQ(transition(Trans::CUBIC, EaseType::IN_OUT, 0.25), 0.0625);
    EXPECT_NEAR(transition(Trans::SINE, EaseType::OUT, 0.5), std::sin(3.14159265358979 / 4), 1e-12);
    EXPECT_LT(transition(Trans::BACK, EaseType::IN, 0.3), 0.0);   // pulls back first
    EXPECT_GT(transition(Trans::BACK, EaseType::OUT, 0.7), 1.0);  // overshoots
}

namespace {
void run(SceneTree& tree, double seconds, double dt = 0.01) {
    // The small margin keeps rounding in the summed t from adding a frame beyond the asked time.
    for (double t = 0; t < seconds - 1e-9; t += dt) tree.process_frame(dt);
}
} // namespace

TEST(Tween, StepsRunInSequenceWithDelayAndCarryLeftoverTime) {
    SceneTree tree;
    float a = 0.0f;
    glm::vec2 b{0.0f};
    std::vector<std::string> events;
    auto tw = tree.create_tween();
    tw->tween_property(&a, 10.0f, 0.5);
    tw->tween_method<glm::vec2>([&](glm::vec2 v) { b = v; }, glm::vec2(0, 0), glm::vec2(4, 8), 0.5).set_delay(0.25);
    tw->tween_callback([&] { events.push_back("done"); });
    tw->finished.connect([&] { events.push_back("finished"); });

    tree.process_frame(0.25);
    EXPECT_FLOAT_EQ(a, 5.0f);
    tree.process_frame(0.5);  // finishes a at 0.5, then 0.25 of b's delay
    EXPECT_FLOAT_EQ(a, 10.0f);
    EXPECT_FLOAT_EQ(b.x, 0.0f);
    // The delay is used up, so this is half of b's 0.5 s and lands halfway to (4, 8).
    tree.process_frame(0.25);
    EXPECT_FLOAT_EQ(b.x, 2.0f);
    EXPECT_FLOAT_EQ(b.y, 4.0f);
    EXPECT_TRUE(events.empty());
    // b needs 0.25 s more; the leftover 0.05 s lets the callback run and the tween finish in the
    // same frame.
    tree.process_frame(0.3);
    EXPECT_FLOAT_EQ(b.y, 8.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"done", "finished"}));
    EXPECT_EQ(tree.tween_count(), 0);
}

TEST(Tween, ParallelGroupsEasingAndStartFromCurrentValue) {
    SceneTree tree;
    float a = 2.0f, b = 0.0f;
    auto tw = tree.create_tween();
    tw->set_parallel(true);
    tw->tween_property(&a, 4.0f, 1.0).set_trans(Trans::QUAD).set_ease(EaseType::IN);
    tw->tween_property(&b, 1.0f, 0.5);
    tree.process_frame(0.5);
    EXPECT_FLOAT_EQ(a, 2.0f + 2.0f * 0.25f);  // started from its value, quad in
    // The shorter step is done at 0.5 s while a goes on to 1.0 s.
    EXPECT_FLOAT_EQ(b, 1.0f);
    tree.process_frame(0.5);
    EXPECT_FLOAT_EQ(a, 4.0f);
}

TEST(Tween, LoopsCountedAndEndlessAndKill) {
    SceneTree tree;
    int pings = 0, endless = 0;
    auto three = tree.create_tween();
    three->set_loops(3);
    three->tween_interval(0.1);
    three->tween_callback([&] { ++pings; });
    auto forever = tree.create_tween();
    forever->set_loops(0);
    forever->tween_callback([&] { ++endless; }).set_delay(0.1);
    run(tree, 1.0);
    EXPECT_EQ(pings, 3);
    // Ten periods of 0.1 s end right at the last frame, so rounding may lose the tenth call.
    EXPECT_GE(endless, 9);
    EXPECT_LE(endless, 10);
    forever->kill();
    int before = endless;
    run(tree, 0.5);
    EXPECT_EQ(endless, before);

    // A zero-length endless loop runs once per frame instead of hanging.
    int spins = 0;
    auto spin = tree.create_tween();
    spin->set_loops(0);
    spin->tween_callback([&] { ++spins; });
    tree.process_frame(0.016);
    tree.process_frame(0.016);
    EXPECT_EQ(spins, 2);
}

TEST(Tween, BoundTweenDiesWithItsNode) {
    SceneTree tree;
    auto screen = std::make_unique<Node>("Screen");
    auto* owner = screen->make<Node>("Owner");
    tree.change_screen_to(std::move(screen));
    tree.end_frame();
    int calls = 0;
    auto tw = tree.create_tween(owner);
    tw->tween_callback([&] { ++calls; }).set_delay(0.5);
    // The node is freed before the 0.5 s delay has passed; the run below goes well beyond it, so a
    // live tween would have called back.
    owner->queue_free();
    tree.end_frame();
    run(tree, 1.0);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(tw->is_valid());
}
