/*
 * Drives InputMode through mode changes and key events with no engine behind it, and checks what
 * it asks of its host and in which order. The host is a set of callbacks; FakeEngine supplies ones
 * that write to a list or a counter, which the tests compare with the expected sequence. A real
 * change of mode sets the pointer, then releases the held actions, then emits the event. Hosts
 * with some or all callbacks left empty are used too, so InputMode has to cope with each one being
 * absent.
 */
#include "game/services/InputMode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kel::game {
namespace {

// Records what InputMode asks of the engine, in order.
struct FakeEngine {
    std::vector<std::string> calls;
    bool paused = false;
    int skips = 0;

    // The callbacks capture this object, so it must outlive the InputMode that receives them and
    // must not be moved. claim_keyboard stays unset here.
    InputModeHost host(bool demo = false) {
        InputModeHost h;
        h.set_pointer_captured = [this](bool c) { calls.push_back(c ? "capture" : "visible"); };
        h.release_action = [this](std::string_view a) { calls.push_back("release " + std::string(a)); };
        h.is_paused = [this] { return paused; };
        h.skip_radio_dialogue = [this] { ++skips; };
        h.demo = demo;
        return h;
    }
    int count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }
};

// Built from HELD_ACTIONS in its own order, so the tests check the order of the releases as well
// as their number.
std::vector<std::string> releases() {
    std::vector<std::string> out;
    for (auto a : InputMode::HELD_ACTIONS) out.push_back("release " + std::string(a));
    return out;
}

TEST(InputMode, ModeChangesCaptureReleaseAndEmit) {
    FakeEngine engine;
    InputMode input(engine.host());
    std::vector<std::pair<int, int>> changes;
    input.mode_changed.connect([&](int a, int b) {
        changes.emplace_back(a, b);
        EXPECT_EQ(int(input.mode()), b) << "the new mode is in force when handlers run";
        // Guards the call to back(), which is undefined on an empty list; the assertion leaves
        // only this handler.
        ASSERT_FALSE(engine.calls.empty());
        EXPECT_EQ(engine.calls.back(), "release pulse") << "actions are released before the event";
    });

    input.set_mode(Mode::OVERWORLD);
    std::vector<std::string> want = {"capture"};
    for (const auto& r : releases()) want.push_back(r);
    EXPECT_EQ(engine.calls, want);
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{0, 1}}));

    engine.calls.clear();
    input.set_mode(Mode::OVERWORLD);  // already there
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_EQ(changes.size(), 1u);

    // Each mode differs from the one before it, because setting the current mode again does
    // nothing and would leave the list empty.
    for (Mode m : {Mode::ASTROLABE, Mode::PAUSE, Mode::DEAD, Mode::UI, Mode::BOOT}) {
        SCOPED_TRACE(int(m));
        engine.calls.clear();
        input.set_mode(m);
        // One pointer call and twelve releases; the number changes with the length of
        // HELD_ACTIONS.
        ASSERT_EQ(engine.calls.size(), 13u);
        EXPECT_EQ(engine.calls[0], "visible");
        EXPECT_EQ(engine.count("capture"), 0);
    }
    EXPECT_EQ(changes.back(), (std::pair<int, int>{5, 0}));
    // One change from the start of the test and five from the loop; the repeated OVERWORLD added
    // none.
    EXPECT_EQ(changes.size(), 6u);
}

TEST(InputMode, DemoKeepsThePointerFree) {
    FakeEngine engine;
    InputMode input(engine.host(true));
    input.set_mode(Mode::OVERWORLD);
    EXPECT_EQ(engine.count("capture"), 0);
    EXPECT_EQ(engine.count("visible"), 0) << "the pointer is left as it was: visible";
    EXPECT_EQ(engine.calls, releases()) << "held actions are still released";
}

TEST(InputMode, ModeQueries) {
    InputMode input;  // no engine at all: still usable
    const struct {
        Mode mode;
        bool gameplay, astrolabe;
    } cases[] = {
        {Mode::BOOT, false, false}, {Mode::OVERWORLD, true, false}, {Mode::ASTROLABE, false, true},
        {Mode::PAUSE, false, false}, {Mode::DEAD, false, false},    {Mode::UI, false, false},
    };
    for (const auto& c : cases) {
        input.set_mode(c.mode);
        EXPECT_EQ(input.mode(), c.mode);
        EXPECT_EQ(input.is_gameplay(), c.gameplay) << int(c.mode);
        EXPECT_EQ(input.is_astrolabe(), c.astrolabe) << int(c.mode);
    }
}

TEST(InputMode, GameplayTakesTheKeyboardFromTheInterface) {
    std::vector<bool> claims;
    InputModeHost host;
    host.claim_keyboard = [&](bool on) { claims.push_back(on); };
    InputMode input(std::move(host));
    for (Mode m : {Mode::OVERWORLD, Mode::PAUSE, Mode::OVERWORLD, Mode::ASTROLABE, Mode::DEAD, Mode::UI})
        input.set_mode(m);
    // Each change reports once, with true for OVERWORLD alone, so leaving it for PAUSE gives the
    // keyboard back and returning takes it again.
    EXPECT_EQ(claims, (std::vector<bool>{true, false, true, false, false, false}));
}

// Either flag is enough, and both together still skip only once, as one key press can set the two.
// A pause overrides them both.
TEST(InputMode, TabSkipsRadioDialogueUnlessPaused) {
    FakeEngine engine;
    InputMode input(engine.host());
    const struct {
        bool focus_next, tab, paused;
        int skips;
    } cases[] = {
        {false, true, false, 1},
        {true, false, false, 1},
        {true, true, false, 1},
        {false, false, false, 0},
        {false, true, true, 0},
        {true, false, true, 0},
    };
    for (const auto& c : cases) {
        // Reset for each row, so that the expected number is per event and not a running total.
        engine.skips = 0;
        engine.paused = c.paused;
        input.unhandled_input({c.focus_next, c.tab});
        EXPECT_EQ(engine.skips, c.skips) << c.focus_next << c.tab << c.paused;
    }
    // No radio part in the screen (the host has nothing to call): nothing happens.
    InputMode bare;
    bare.unhandled_input({false, true});
    EXPECT_EQ(bare.mode(), Mode::BOOT);
}

} // namespace
} // namespace kel::game
