/*
 * Runs the application loop headless, one frame at a time, and checks how time becomes fixed
 * ticks, how input reaches ticks and screens, and how runs are recorded, replayed and ended. Most
 * tests start a screen that counts its calls and writes events and notifications down as text, so
 * two runs can be compared as lists of lines. Input given to the harness is delivered by the next
 * step, so a test queues it, steps and then looks. Recordings are made in an inner block, so that
 * the recording harness is gone before another one opens its file.
 */
#include "engine/platform/Os.h"
#include "engine/core/RunSeed.h"
#include "engine/input/Input.h"
#include "support/AppHarness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace kel;
using kel::test::AppHarness;
using kel::test::TempDir;

namespace {

// A screen that writes down everything it sees, as text, to compare runs.
struct Recorder : Node {
    Recorder() : Node("Recorder") {}
    int ticks = 0, frames = 0;
    int jump_just_pressed_ticks = 0, jump_just_released_ticks = 0;
    std::vector<std::uint64_t> jump_ticks;  // ticks that saw "jump" just pressed
    std::vector<std::string> seen;
    bool press_interact_in_tick = false;
    // The counters rise once for each tick that sees the state, so a press visible to two ticks
    // would count as 2 and a missed one as 0.
    void physics_process(double) override {
        ++ticks;
        if (Input::get().is_action_just_pressed("jump")) {
            ++jump_just_pressed_ticks;
            jump_ticks.push_back(tree()->physics_frame());
        }
        if (Input::get().is_action_just_released("jump")) ++jump_just_released_ticks;
        // Works once per request. The press is made before the query below, so a press that was
        // already visible in its own tick would be logged with that tick's number.
        if (press_interact_in_tick) {
            press_interact_in_tick = false;
            Input::get().action_press("interact");
        }
        if (Input::get().is_action_just_pressed("interact")) seen.push_back("interact tick " + std::to_string(tree()->physics_frame()));
    }
    void process(double) override { ++frames; }
    void unhandled_input(InputEvent& e) override {
        std::ostringstream s;
        // The fields are frame, type, phase, position, key, pressed, from_mouse, cancelled and
        // echo. Tests search for pieces that start after the frame number; comparing whole lines
        // also demands that each event came on the same frame.
        s << tree()->frame() << ":" << int(e.type) << ":" << int(e.phase) << ":" << e.position.x << "," << e.position.y
          << ":" << e.key << ":" << e.pressed << ":" << e.from_mouse << ":" << e.cancelled << ":" << e.echo;
        seen.push_back(s.str());
    }
    void notification(Notification n) override { seen.push_back("note " + std::to_string(int(n))); }
};

// The screen must be registered before it can be started by its path. The default actions are what
// link keys such as Space to "jump", so tests that ask about actions need this call.
AppHarness& with_recorder(AppHarness& h) {
    h.tree().screens().add("test/recorder", [] { return std::make_unique<Recorder>(); });
    EXPECT_TRUE(h.start("test/recorder"));
    Input::get().install_default_actions();
    return h;
}

} // namespace

TEST(AppLoop, FixedTickRunsSixtyTimesPerSecondAtAnyFrameRate) {
    // The rates cover frames with several ticks and frames with none: 10 fps needs 6 ticks a
    // frame, still under the cap, while 144 fps runs a tick in fewer than half of its frames.
    for (double fps : {30.0, 60.0, 144.0, 10.0, 47.0}) {
        AppHarness h;
        with_recorder(h);
        auto* r = h.find<Recorder>("Recorder");
        int frames = int(fps * 3.0 + 0.5);
        h.step(frames, 1.0 / fps);
        // One tick of slack, because the sum of many rounded frame times can land just short of
        // the last tick.
        EXPECT_NEAR(r->ticks, 180, 1) << "fps " << fps;
        EXPECT_EQ(r->frames, frames);
    }
}

TEST(AppLoop, MouseArrivesAsOneFingerTouchOnlyWhenAsked) {
    AppHarness h;
    with_recorder(h);
    auto* r = h.find<Recorder>("Recorder");
    h.mouse_motion({5, 5});  // not held: no drag
    h.mouse_button(MouseButton::LEFT, true, {10, 20});
    h.mouse_motion({30, 40}, {20, 20});
    h.mouse_button(MouseButton::LEFT, false, {30, 40});
    h.step();
    int press = 0, drag = 0, release = 0;
    for (const auto& s : r->seen) {
        // Type 3 is a touch, and phases 0, 1 and 2 are press, drag and release. The gap after the
        // position is the empty key, and the two flags that follow are pressed and from_mouse.
        if (s.find(":3:0:10,20::1:1") != std::string::npos) ++press;
        if (s.find(":3:1:30,40::1:1") != std::string::npos) ++drag;
        if (s.find(":3:2:30,40::0:1") != std::string::npos) ++release;
    }
    EXPECT_EQ(press, 1);
    EXPECT_EQ(drag, 1);
    EXPECT_EQ(release, 1);
    EXPECT_EQ(r->seen.size(), 7u);  // 4 mouse events + 3 touches

    r->seen.clear();
    h.app().set_touch_from_mouse(false);
    h.mouse_button(MouseButton::LEFT, true, {10, 20});
    h.step();
    // Only the mouse press itself is left, without a touch beside it.
    EXPECT_EQ(r->seen.size(), 1u);
}

TEST(AppLoop, JustPressedHoldsForOneTickAndFocusLossReleases) {
    AppHarness h;
    with_recorder(h);
    auto* r = h.find<Recorder>("Recorder");
    h.key("Space", true);
    h.step(5);
    EXPECT_EQ(r->jump_just_pressed_ticks, 1);
    EXPECT_TRUE(Input::get().is_action_pressed("jump"));
    // Space is still down, as no key-up was sent, so the release can only come from losing the
    // focus.
    h.focus(false);
    h.step();
    EXPECT_FALSE(Input::get().is_action_pressed("jump"));
    EXPECT_NE(std::find(r->seen.begin(), r->seen.end(), "note " + std::to_string(int(Notification::FOCUS_OUT))),
              r->seen.end());
}

TEST(AppLoop, APressIsSeenByExactlyOneTickAtAnyFrameRate) {
    for (double fps : {30.0, 60.0, 144.0}) {
        AppHarness h;
        with_recorder(h);
        auto* r = h.find<Recorder>("Recorder");
        h.step(10, 1.0 / fps);
        // Read between frames, the counter already holds the number that the next tick will see,
        // so it can be compared with the one the recorder notes.
        const std::uint64_t next_tick = h.tree().physics_frame();
        h.key("Space", true);  // arrives with frame 10
        // At 144 fps the frame that brings the press runs no tick: 10 frames make 4.17 ticks and
        // the 11th makes 4.58, so the press has to wait for a later frame. At 30 fps a frame runs
        // two ticks, and only the first of them may see it.
        h.step(int(fps), 1.0 / fps);
        EXPECT_EQ(r->jump_just_pressed_ticks, 1) << "fps " << fps;
        ASSERT_EQ(r->jump_ticks.size(), 1u);
        EXPECT_EQ(r->jump_ticks[0], next_tick) << "the first tick after the press, fps " << fps;

        // A tap shorter than a tick still counts once, and so does its release.
        h.key("Space", false);
        h.step(int(fps), 1.0 / fps);
        EXPECT_EQ(r->jump_just_released_ticks, 1) << "fps " << fps;
        // Both changes arrive in the same frame, so by the time a tick looks the key is up again;
        // the press and the release must each be kept for it.
        h.key("Space", true);
        h.key("Space", false);
        h.step(int(fps), 1.0 / fps);
        EXPECT_EQ(r->jump_just_pressed_ticks, 2) << "fps " << fps;
        EXPECT_EQ(r->jump_just_released_ticks, 2) << "fps " << fps;

        // A press made inside a tick is for the next one.
        r->press_interact_in_tick = true;
        // The action is not released afterwards, so it stays held for this whole second, and still
        // only one tick may report it as just pressed.
        h.step(int(fps), 1.0 / fps);
        int interact = 0;
        for (const auto& line : r->seen) interact += line.rfind("interact tick", 0) == 0;
        EXPECT_EQ(interact, 1) << "fps " << fps;
    }
}

TEST(AppLoop, TicksPastTheCapAreDroppedAndTheLeftoverIsExposed) {
    AppHarness h;
    with_recorder(h);
    auto* r = h.find<Recorder>("Recorder");
    h.step(1, 0.5);  // a stall: 30 ticks due, 8 run
    EXPECT_EQ(r->ticks, SceneTree::MAX_TICKS_PER_FRAME);
    // 0.5 s is 30 ticks, of which 8 run and 22 are dropped. The dropped ones must not stay behind
    // as leftover time, hence the fraction near zero.
    EXPECT_EQ(h.tree().dropped_ticks(), 30u - std::uint64_t(SceneTree::MAX_TICKS_PER_FRAME));
    EXPECT_LT(h.tree().physics_fraction(), 1e-6);

    // At 144 fps the leftover climbs by 60/144 of a tick a frame and wraps at each tick.
    double last = h.tree().physics_fraction();
    int ticks_before = r->ticks, wraps = 0;
    for (int i = 0; i < 144; ++i) {
        h.step(1, 1.0 / 144.0);
        double f = h.tree().physics_fraction();
        EXPECT_GE(f, 0.0);
        EXPECT_LT(f, 1.0);
        // A frame adds 0.417 of a tick, so it can complete one at most, and the fraction falls
        // exactly when it does: 0.833 + 0.417 = 1.25 leaves 0.25. Counting the falls therefore
        // counts the ticks.
        if (f < last) ++wraps;
        else EXPECT_NEAR(f - last, 60.0 / 144.0, 1e-6);
        last = f;
    }
    EXPECT_EQ(r->ticks - ticks_before, wraps);
    EXPECT_NEAR(wraps, 60, 1);
}

TEST(AppLoop, KeyRepeatsArriveAsEchoesThatHeldStateIgnores) {
    TempDir dir;
    auto file = (dir.path() / "echo.jsonl").string();
    std::vector<std::string> first;
    {
        AppHarness h({"--record=" + file});
        with_recorder(h);
        auto* r = h.find<Recorder>("Recorder");
        h.key("Tab", true);
        h.step();
        h.key_repeat("Tab");
        h.key_repeat("Tab");
        h.step();
        EXPECT_TRUE(Input::get().is_key_pressed("Tab"));
        int echoes = 0;
        // The piece reads key Tab, pressed 1, from_mouse 0, cancelled 0, echo 1, so the first,
        // real press is not counted.
        for (const auto& line : r->seen) echoes += line.find(":Tab:1:0:0:1") != std::string::npos;
        EXPECT_EQ(echoes, 2);
        h.key("Tab", false);
        h.step();
        EXPECT_FALSE(Input::get().is_action_pressed(ACTION_FOCUS_NEXT));  // one release ends it: echoes held nothing
        first = r->seen;
    }
    AppHarness h({"--replay=" + file});
    with_recorder(h);
    // The recording took three steps: the press, the two repeats and the release.
    h.step(3);
    EXPECT_EQ(h.find<Recorder>("Recorder")->seen, first);

    // The same rule on an event built by hand: an echo does not count as a press of its action
    // unless the second argument asks for echoes.
    InputEvent echo;
    echo.type = InputType::KEY;
    echo.key = "Tab";
    echo.pressed = echo.echo = true;
    echo.actions = {ACTION_FOCUS_NEXT};
    EXPECT_FALSE(echo.is_action_pressed(ACTION_FOCUS_NEXT));
    EXPECT_TRUE(echo.is_action_pressed(ACTION_FOCUS_NEXT, true));
}

TEST(AppLoop, MouseAsFingerSwitchedOffMidPressCancelsThatFinger) {
    AppHarness h;
    with_recorder(h);
    auto* r = h.find<Recorder>("Recorder");
    h.mouse_button(MouseButton::LEFT, true, {10, 20});
    h.step();
    // Drops the lines of the press, so that what is left comes from switching the setting off.
    r->seen.clear();
    h.app().set_touch_from_mouse(false);
    h.step();
    ASSERT_EQ(r->seen.size(), 1u);
    // The finger is lifted where it was last seen, at 10,20, although the mouse button is still
    // down. After the empty key come pressed 0, from_mouse 1, cancelled 1 and echo 0.
    EXPECT_NE(r->seen[0].find(":3:2:10,20::0:1:1:0"), std::string::npos) << r->seen[0];  // touch release, cancelled
    h.mouse_motion({30, 40}, {20, 20});
    h.mouse_button(MouseButton::LEFT, false, {30, 40});
    h.step();
    EXPECT_EQ(r->seen.size(), 3u);  // the two mouse events, no touches
}

TEST(AppLoop, PointerCaptureAndWarpToCentre) {
    AppHarness h({"--window=640x480"});
    with_recorder(h);
    Input& in = Input::get();
    in.set_mouse_captured(true);
    EXPECT_TRUE(in.is_mouse_captured());
    h.mouse_motion({5, 6});
    h.step();
    in.warp_mouse_to_center();
    // Half of the 640 × 480 window asked for above. It is read without a step in between, so the
    // warp has to show at once.
    EXPECT_EQ(in.mouse_position(), glm::vec2(320, 240));
    in.set_mouse_captured(false);
    EXPECT_FALSE(in.is_mouse_captured());
}

TEST(AppLoop, RecordedRunReplaysIdentically) {
    TempDir dir;
    auto file = (dir.path() / "run.jsonl").string();
    std::vector<std::string> first;
    {
        AppHarness h({"--record=" + file});
        with_recorder(h);
        h.step(3);
        h.touch(TouchPhase::PRESS, {100, 200});
        h.step(2);
        h.touch(TouchPhase::DRAG, {150.5f, 210});
        h.mouse_button(MouseButton::LEFT, true, {7, 8});
        h.step();
        h.key("Escape", true);
        h.touch(TouchPhase::RELEASE, {150.5f, 210});
        h.step(4);
        // Copied here because the recorder goes away with its harness at the end of the block.
        first = h.find<Recorder>("Recorder")->seen;
    }
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    // The seed comes first and is written as a string. No seed was given on the command line, so
    // it is the fixed default.
    EXPECT_EQ(line, R"({"frame":0,"seed":")" + std::to_string(RunSeed::FIXED_DEFAULT) + R"(","type":"seed"})");
    std::getline(in, line);
    // Frames count from 0: three steps ran frames 0 to 2, so the touch belongs to frame 3.
    EXPECT_EQ(line, R"({"frame":3,"index":0,"phase":"press","type":"touch","x":100.0,"y":200.0})");

    AppHarness h({"--replay=" + file});
    with_recorder(h);
    // As many frames as were recorded: 3 + 2 + 1 + 4.
    h.step(10);
    EXPECT_EQ(h.find<Recorder>("Recorder")->seen, first);
    // Two empty lists would be equal too, so the run must have seen something.
    EXPECT_GE(first.size(), 5u);
}

// A windowed run's seed comes from the clock: a recording that did not carry it would
// replay the Umbra's drop and every other random choice differently.
TEST(AppLoop, AReplayPlaysWithTheSeedItWasRecordedWith) {
    TempDir dir;
    const auto file = (dir.path() / "seeded.jsonl").string();
    // This is 2^64 − 59. Doubles just below 2^64 are 2048 apart, so passing through one would
    // round it up to 2^64; the test fails if the seed is handled that way anywhere between writing
    // and reading.
    const std::uint64_t recorded = 18446744073709551557ULL;  // beyond a double's exact whole numbers
    {
        AppHarness h({"--record=" + file, "--seed=" + std::to_string(recorded)});
        ASSERT_TRUE(h.ok()) << h.error();
        h.step(2);
    }
    {
        // No seed is given here, so it has to come from the file.
        AppHarness h({"--replay=" + file});
        ASSERT_TRUE(h.ok()) << h.error();
        EXPECT_EQ(RunSeed::get(), recorded);
    }
    {
        // A seed on the command line wins over the recorded one.
        AppHarness h({"--replay=" + file, "--seed=5"});
        ASSERT_TRUE(h.ok()) << h.error();
        EXPECT_EQ(RunSeed::get(), 5u);
    }
    // The file already holds the seed line of its recording, so this adds a second, which must
    // stop the start instead of replacing the first.
    std::ofstream(file, std::ios::app) << R"({"frame":0,"type":"seed","seed":"7"})" << "\n";
    AppHarness twice({"--replay=" + file});
    EXPECT_FALSE(twice.ok());
    EXPECT_NE(twice.error().find("a second \"seed\" line"), std::string::npos) << twice.error();
}

TEST(AppLoop, BadReplayNamesTheLineAndRefusesToStart) {
    TempDir dir;
    auto file = dir.path() / "bad.jsonl";
    std::ofstream(file) << R"({"frame":1,"type":"back"})" << "\n\n" << R"({"frame":2,"type":"touch","phase":"hover","index":0,"x":1,"y":2})" << "\n";
    AppHarness h({"--replay=" + file.string()});
    EXPECT_FALSE(h.ok());
    EXPECT_NE(h.error().find("bad.jsonl:3:"), std::string::npos) << h.error();
    EXPECT_NE(h.error().find("phase"), std::string::npos);

    AppHarness missing({"--replay=" + (dir.path() / "none.jsonl").string()});
    EXPECT_FALSE(missing.ok());
}

TEST(AppLoop, AReplayedResizeReachesTheViewportAndTheScreens) {
    TempDir dir;
    auto file = dir.path() / "resize.jsonl";
    std::ofstream(file) << R"({"frame":2,"type":"resize","width":800,"height":600})" << "\n"
                        << R"({"frame":3,"type":"resize","width":2560,"height":1080})" << "\n";
    AppHarness h({"--replay=" + file.string()});
    // Added straight to the root, since no screen is started here; it counts one for each resize
    // notification.
    struct Watch : Node {
        int resized = 0;
        Watch() : Node("Watch") {}
        void notification(Notification what) override { resized += what == Notification::WINDOW_RESIZED; }
    };
    auto* watch = h.tree().root()->add_child(std::make_unique<Watch>());
    auto* w = static_cast<Watch*>(watch);
    // Runs frames 0 and 1, both before the first recorded resize, so the viewport still has its
    // starting size.
    h.step(2);
    EXPECT_EQ(h.tree().viewport_size(), glm::vec2(1280, 720));
    h.step();
    EXPECT_EQ(h.tree().viewport_size(), glm::vec2(800, 600));
    h.step();
    EXPECT_EQ(h.tree().viewport_size(), glm::vec2(2560, 1080));
    EXPECT_EQ(w->resized, 2);
}

TEST(AppLoop, QuitAfterEndsOnGameTimeAndReplayQuitCarriesItsCode) {
    AppHarness h({"--quit-after=0.5"});
    with_recorder(h);
    // The step that ends the run returns false and is not counted, which is why 30 frames of 1/60
    // s give 29. The limit of 1000 makes a run that does not quit fail instead of hanging.
    int frames = 0;
    while (h.step() && frames < 1000) ++frames;
    EXPECT_EQ(frames, 29);  // the 30th frame reaches 0.5 s and ends the run
    EXPECT_EQ(h.tree().exit_code(), 0);

    TempDir dir;
    auto file = dir.path() / "quit.jsonl";
    std::ofstream(file) << R"({"frame":4,"type":"quit","code":3})" << "\n";
    AppHarness q({"--replay=" + file.string()});
    with_recorder(q);
    // Frames 0 to 3 go through; the fifth step is frame 4, which carries the quit.
    EXPECT_TRUE(q.step(4));
    EXPECT_FALSE(q.step());
    EXPECT_EQ(q.tree().exit_code(), 3);
}

TEST(AppLoop, MissingResourceFolderIsAClearError) {
    TempDir dir;
    AppHarness h({"--resources=" + dir.path().string()});
    EXPECT_FALSE(h.ok());
    EXPECT_NE(h.error().find("Resources not found"), std::string::npos);
}

TEST(AppLoop, DataDirectoryFollowsXdgDataHome) {
    AppHarness h;
    auto dir = Os::user_data_dir();
    // A trailing separator counts when paths are compared. Appending "" gives the expected path
    // one, so the directory returned has to end in one as well.
    EXPECT_EQ(dir.lexically_normal(), (h.data_dir() / "").lexically_normal());
    EXPECT_TRUE(std::filesystem::is_directory(dir));
}

// The loop measures each frame it runs (what dynamic resolution bends to): a frame sees the
// time of the one before it; frames stepped from outside the loop are not measured.
TEST(AppLoop, TheLoopHandsEachFrameTheTimeOfTheLastOne) {
    struct Watcher : Node {
        Watcher() : Node("Watcher") {}
        std::vector<double> seen;
        void process(double) override { seen.push_back(App::instance()->last_frame_work_ms()); }
    };
    AppHarness h({"--quit-after=0.2"});
    h.tree().screens().add("test/watch", [] { return std::make_unique<Watcher>(); });
    ASSERT_TRUE(h.start("test/watch"));
    auto* w = dynamic_cast<Watcher*>(h.tree().current_screen());
    ASSERT_NE(w, nullptr);
    // These two steps fill entries 0 and 1 of the list, so entry 2 is the first frame run by the
    // loop itself and entry 3 the first that can see a measured time.
    h.step(2);
    EXPECT_EQ(h.app().last_frame_work_ms(), 0.0) << "stepped from outside: not measured";
    h.app().run();
    ASSERT_GE(w->seen.size(), 10u);
    EXPECT_EQ(w->seen[2], 0.0) << "the loop's first frame has no measured one before it";
    for (size_t i = 3; i < w->seen.size(); ++i) EXPECT_GT(w->seen[i], 0.0) << i;
    EXPECT_GT(h.app().last_frame_work_ms(), 0.0);
}
