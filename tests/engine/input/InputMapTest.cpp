#include "engine/input/Input.h"
#include "engine/input/InputScript.h"

#include <gtest/gtest.h>

using namespace kel;

namespace {
InputEvent key(const std::string& k, bool down) {
    InputEvent e;
    e.type = InputType::KEY;
    e.key = k;
    e.pressed = down;
    return e;
}
void feed(Input& in, InputEvent e) {
    in.annotate(e);
    in.feed(e);
}
} // namespace

TEST(InputMap, DefaultBindingsMatchTheGamesPrompts) {
    Input& in = Input::get();
    in.reset();
    in.install_default_actions();
    struct Case { const char* key; const char* action; };
    const Case cases[] = {{"W", "move_forward"}, {"A", "move_left"},  {"S", "move_back"},     {"D", "move_right"},
                          {"Space", "jump"},     {"Left Shift", "sprint"}, {"E", "interact"}, {"Q", "pulse"},
                          {"T", "astrolabe_toggle"}, {"F", "thruster_fire"}, {"C", "crouch"},
                          {"Escape", ACTION_CANCEL}, {"Return", ACTION_ACCEPT}, {"Tab", ACTION_FOCUS_NEXT}};
    for (const auto& c : cases) {
        InputEvent e = key(c.key, true);
        in.annotate(e);
        EXPECT_TRUE(e.is_action(c.action)) << c.key;
    }
    InputEvent rmb;
    rmb.type = InputType::MOUSE_BUTTON;
    rmb.button = MouseButton::RIGHT;
    rmb.pressed = true;
    in.annotate(rmb);
    EXPECT_TRUE(rmb.is_action("hook_grapple"));
    InputEvent back;
    back.type = InputType::BACK;
    in.annotate(back);
    EXPECT_TRUE(back.is_action(ACTION_CANCEL));
}

TEST(InputMap, PressReleaseStrengthJustPressedAndForcedRelease) {
    Input& in = Input::get();
    in.reset();
    in.install_default_actions();
    in.begin_frame(10);
    feed(in, key("W", true));
    feed(in, key("Up", true));  // a second key on the same action
    EXPECT_TRUE(in.is_action_pressed("move_forward"));
    EXPECT_TRUE(in.is_action_just_pressed("move_forward"));
    feed(in, key("W", false));
    EXPECT_TRUE(in.is_action_pressed("move_forward"));  // Up still holds it
    in.begin_frame(11);
    EXPECT_FALSE(in.is_action_just_pressed("move_forward"));

    in.action_press("move_left", 0.4f);
    EXPECT_FLOAT_EQ(in.get_action_strength("move_left"), 0.4f);
    EXPECT_FLOAT_EQ(in.get_axis("move_left", "move_right"), -0.4f);

    in.release_all();
    EXPECT_FALSE(in.is_action_pressed("move_forward"));
    EXPECT_FALSE(in.is_action_pressed("move_left"));
    EXPECT_TRUE(in.is_action_just_released("move_forward"));
    feed(in, key("Up", false));  // the key-up after a forced release changes nothing
    feed(in, key("Up", true));
    EXPECT_TRUE(in.is_action_pressed("move_forward"));
}

TEST(InputScript, LinesRoundTripAndBadLinesSayWhy) {
    const char* good[] = {
        R"({"frame":120,"type":"touch","phase":"press","index":0,"x":640,"y":360})",
        R"({"frame":121,"type":"touch","phase":"release","index":1,"x":1,"y":2,"cancelled":true})",
        R"({"frame":130,"type":"mouse_button","button":"wheel_up","pressed":true,"x":640,"y":360})",
        R"({"frame":131,"type":"mouse_motion","x":650,"y":360,"dx":10,"dy":0})",
        R"({"frame":140,"type":"key","key":"Escape","pressed":true})",
        R"({"frame":150,"type":"action","action":"jump","pressed":true,"strength":1.0})",
        R"({"frame":160,"type":"back"})",
        R"({"frame":170,"type":"focus","focused":false})",
        R"({"frame":900,"type":"quit","code":0})",
        R"({"frame":9223372036854775807,"type":"back"})",
    };
    for (const char* line : good) {
        std::string err;
        auto e = parse_script_line(line, &err);
        ASSERT_TRUE(e) << line << ": " << err;
        auto again = parse_script_line(script_line(*e), &err);
        ASSERT_TRUE(again);
        EXPECT_EQ(script_line(*again), script_line(*e));
    }
    struct Bad { const char* line; const char* why; };
    const Bad bad[] = {
        {"{", "not valid JSON"},
        {"[1]", "not a JSON object"},
        {R"({"type":"back"})", "frame"},
        {R"({"frame":-1,"type":"back"})", "frame"},
        {R"({"frame":1.5,"type":"back"})", "frame"},
        {R"({"frame":9223372036854775808,"type":"back"})", "from 0 to 9223372036854775807"},
        {R"({"frame":-1,"type":"back"})", "from 0 to 9223372036854775807"},
        {R"({"frame":1,"type":"warp"})", "warp"},
        {R"({"frame":1,"type":"touch","phase":"press","index":0,"x":"1","y":2})", "\"x\""},
        {R"({"frame":1,"type":"key","key":"A"})", "pressed"},
        {R"({"frame":1,"type":"mouse_button","button":"thumb","pressed":true,"x":0,"y":0})", "button"},
        {R"({"frame":1,"type":"quit","code":1.5})", "code"},
    };
    for (const auto& b : bad) {
        std::string err;
        EXPECT_FALSE(parse_script_line(b.line, &err)) << b.line;
        EXPECT_NE(err.find(b.why), std::string::npos) << b.line << " -> " << err;
    }
}
