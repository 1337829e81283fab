#include "engine/platform/Os.h"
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
    int jump_just_pressed_ticks = 0;
    std::vector<std::string> seen;
    void physics_process(double) override {
        ++ticks;
        if (Input::get().is_action_just_pressed("jump")) ++jump_just_pressed_ticks;
    }
    void process(double) override { ++frames; }
    void unhandled_input(InputEvent& e) override {
        std::ostringstream s;
        s << tree()->frame() << ":" << int(e.type) << ":" << int(e.phase) << ":" << e.position.x << "," << e.position.y
          << ":" << e.key << ":" << e.pressed << ":" << e.from_mouse;
        seen.push_back(s.str());
    }
    void notification(Notification n) override { seen.push_back("note " + std::to_string(int(n))); }
};

AppHarness& with_recorder(AppHarness& h) {
    h.tree().screens().add("test/recorder", [] { return std::make_unique<Recorder>(); });
    EXPECT_TRUE(h.start("test/recorder"));
    Input::get().install_default_actions();
    return h;
}

} // namespace

TEST(AppLoop, FixedTickRunsSixtyTimesPerSecondAtAnyFrameRate) {
    for (double fps : {30.0, 60.0, 144.0, 10.0, 47.0}) {
        AppHarness h;
        with_recorder(h);
        auto* r = h.find<Recorder>("Recorder");
        int frames = int(fps * 3.0 + 0.5);
        h.step(frames, 1.0 / fps);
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
    h.focus(false);
    h.step();
    EXPECT_FALSE(Input::get().is_action_pressed("jump"));
    EXPECT_NE(std::find(r->seen.begin(), r->seen.end(), "note " + std::to_string(int(Notification::FOCUS_OUT))),
              r->seen.end());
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
        first = h.find<Recorder>("Recorder")->seen;
    }
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, R"({"frame":3,"index":0,"phase":"press","type":"touch","x":100.0,"y":200.0})");

    AppHarness h({"--replay=" + file});
    with_recorder(h);
    h.step(10);
    EXPECT_EQ(h.find<Recorder>("Recorder")->seen, first);
    EXPECT_GE(first.size(), 5u);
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

TEST(AppLoop, QuitAfterEndsOnGameTimeAndReplayQuitCarriesItsCode) {
    AppHarness h({"--quit-after=0.5"});
    with_recorder(h);
    int frames = 0;
    while (h.step() && frames < 1000) ++frames;
    EXPECT_EQ(frames, 29);  // the 30th frame reaches 0.5 s and ends the run
    EXPECT_EQ(h.tree().exit_code(), 0);

    TempDir dir;
    auto file = dir.path() / "quit.jsonl";
    std::ofstream(file) << R"({"frame":4,"type":"quit","code":3})" << "\n";
    AppHarness q({"--replay=" + file.string()});
    with_recorder(q);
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
    EXPECT_EQ(dir.lexically_normal(), (h.data_dir() / "").lexically_normal());
    EXPECT_TRUE(std::filesystem::is_directory(dir));
}
