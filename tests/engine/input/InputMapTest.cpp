/*
 * Drives the shared Input object with hand-made events and checks which actions they match, hold
 * and release, then checks the one-line JSON form of those events. An event goes through annotate,
 * which marks the actions it matches, and then feed, which updates the held state; tests of
 * bindings alone stop after annotate. Input::get() hands every InputMap test the same object, so
 * each starts with reset and install_default_actions to drop what the test before it left. Stick
 * movements also queue press and release edges, which take_derived hands over and clears.
 */
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kel;

namespace {
// The event names only the physical key; it matches no action until annotate has run on it.
InputEvent key(const std::string& k, bool down) {
    InputEvent e;
    e.type = InputType::KEY;
    e.key = k;
    e.pressed = down;
    return e;
}
// Takes the event by value, so the matches are written to a copy and the caller can change and
// send its own event again. Annotate has to come first, so that the event already carries its
// actions when feed applies it.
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
        // A fresh event per row, so a match left by an earlier key cannot pass for this one.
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
    // A back event has no key or button to look up; its type alone has to match cancel.
    InputEvent back;
    back.type = InputType::BACK;
    in.annotate(back);
    EXPECT_TRUE(back.is_action(ACTION_CANCEL));
}

TEST(InputMap, PressReleaseStrengthJustPressedAndForcedRelease) {
    Input& in = Input::get();
    in.reset();
    in.install_default_actions();
    // "Just pressed" and "just released" are judged against this frame number: the press in frame
    // 10 no longer counts as new in frame 11, although Up still holds the action.
    in.begin_frame(10);
    feed(in, key("W", true));
    feed(in, key("Up", true));  // a second key on the same action
    EXPECT_TRUE(in.is_action_pressed("move_forward"));
    EXPECT_TRUE(in.is_action_just_pressed("move_forward"));
    feed(in, key("W", false));
    EXPECT_TRUE(in.is_action_pressed("move_forward"));  // Up still holds it
    in.begin_frame(11);
    EXPECT_FALSE(in.is_action_just_pressed("move_forward"));

    // Presses the action by name with no key behind it, so its strength can be something other
    // than 0 or 1.
    in.action_press("move_left", 0.4f);
    EXPECT_FLOAT_EQ(in.get_action_strength("move_left"), 0.4f);
    // The first action pulls the axis negative and the second positive: 0 for move_right less 0.4
    // for move_left gives -0.4.
    EXPECT_FLOAT_EQ(in.get_axis("move_left", "move_right"), -0.4f);

    // Has to drop both kinds of hold at once: the one from the Up key and the one made by name
    // through action_press.
    in.release_all();
    EXPECT_FALSE(in.is_action_pressed("move_forward"));
    EXPECT_FALSE(in.is_action_pressed("move_left"));
    EXPECT_TRUE(in.is_action_just_released("move_forward"));
    feed(in, key("Up", false));  // the key-up after a forced release changes nothing
    // If the stray key-up had been counted against the action, this new press would only cancel it
    // out and the action would stay up.
    feed(in, key("Up", true));
    EXPECT_TRUE(in.is_action_pressed("move_forward"));
}

TEST(InputScript, LinesRoundTripAndBadLinesSayWhy) {
    // Several rows sit exactly on a limit: the frame 9223372036854775807 is 2^63 - 1 and the seed
    // 18446744073709551615 is 2^64 - 1, neither of which a double can hold exactly, and the mouse
    // values reach 1000000 both ways.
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
        R"({"frame":175,"type":"pad_connection","pad":1,"connected":true,"kind":"playstation","name":"DualShock 4"})",
        R"({"frame":176,"type":"pad_connection","pad":1,"connected":false})",
        R"({"frame":180,"type":"pad_button","pad":0,"button":"dpad_left","pressed":true})",
        R"({"frame":181,"type":"pad_axis","pad":0,"axis":"right_trigger","value":0.25})",
        R"({"frame":190,"type":"resize","width":800,"height":600})",
        R"({"frame":191,"type":"mouse_motion","x":-1000000,"y":1000000,"dx":-1000000,"dy":1e6})",
        R"({"frame":0,"type":"seed","seed":"18446744073709551615"})",
    };
    for (const char* line : good) {
        std::string err;
        auto e = parse_script_line(line, &err);
        // ASSERT rather than EXPECT, because the lines below dereference the result.
        ASSERT_TRUE(e) << line << ": " << err;
        auto again = parse_script_line(script_line(*e), &err);
        ASSERT_TRUE(again);
        // Compares the two written forms, not the input line, since writing may choose another
        // field order or number form (1e6 for 1000000) for the same event.
        EXPECT_EQ(script_line(*again), script_line(*e));
    }
    // `why` is a piece of text the error must contain, so a row can pin just the field at fault or
    // the whole wording of the rule.
    struct Bad { const char* line; const char* why; };
    // Many rows go one step past a limit: pad 16, dy -1000001, a frame of 2^63, a seed of 2^64.
    // The two huge dx rows differ in kind: 1e308 is still a finite double and fails the range,
    // while 1e400 overflows a double and has to be reported as not finite.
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
        {R"({"frame":1,"type":"pad_button","pad":0,"button":"turbo","pressed":true})", "button"},
        {R"({"frame":1,"type":"pad_button","pad":16,"button":"a","pressed":true})", "pad"},
        {R"({"frame":1,"type":"pad_axis","pad":0,"axis":"left_x","value":1.5})", "value"},
        {R"({"frame":1,"type":"pad_axis","pad":0,"axis":"wheel","value":0})", "axis"},
        {R"({"frame":1,"type":"pad_connection","pad":0,"connected":true,"kind":"sega"})", "kind"},
        // Beyond a float, or beyond any screen: a camera turned by them turns into NaN.
        {R"({"frame":1,"type":"mouse_motion","x":1,"y":2,"dx":1e308,"dy":0})", "\"dx\" must be from -1000000 to 1000000"},
        {R"({"frame":1,"type":"mouse_motion","x":1,"y":2,"dx":0,"dy":-1000001})", "\"dy\""},
        {R"({"frame":1,"type":"mouse_motion","x":1e39,"y":2})", "\"x\""},
        {R"({"frame":1,"type":"mouse_motion","x":1,"y":2,"dx":1e400})", "\"dx\" must be a finite number"},
        {R"({"frame":1,"type":"touch","phase":"drag","index":0,"x":0,"y":-1e300})", "\"y\""},
        {R"({"frame":1,"type":"mouse_button","button":"left","pressed":true,"x":3e38,"y":0})", "\"x\""},
        {R"({"frame":1,"type":"action","action":"jump","pressed":true,"strength":1e999})", "\"strength\""},
        {R"({"frame":1,"type":"resize","width":800})", "height"},
        {R"({"frame":1,"type":"resize","width":100,"height":600})", "\"width\" must be a whole number from 160 to 16384"},
        {R"({"frame":1,"type":"resize","width":800,"height":600.5})", "\"height\""},
        {R"({"frame":1,"type":"resize","width":1e308,"height":600})", "\"width\""},
        // A seed is a text so no 64-bit seed loses digits in a double.
        {R"({"frame":0,"type":"seed","seed":12})", "\"seed\""},
        {R"({"frame":0,"type":"seed","seed":"-1"})", "\"seed\" must be a text of a whole number"},
        {R"({"frame":0,"type":"seed","seed":"18446744073709551616"})", "\"seed\""},
        {R"({"frame":0,"type":"seed","seed":""})", "\"seed\""},
    };
    for (const auto& b : bad) {
        // Cleared for each row, so a message from an earlier line cannot satisfy the search below.
        std::string err;
        EXPECT_FALSE(parse_script_line(b.line, &err)) << b.line;
        EXPECT_NE(err.find(b.why), std::string::npos) << b.line << " -> " << err;
    }
}

namespace {
InputEvent pad_event(InputType type, int pad = 0) {
    InputEvent e;
    e.type = type;
    e.pad = pad;
    return e;
}
InputEvent pad_button(PadButton b, bool down, int pad = 0) {
    InputEvent e = pad_event(InputType::PAD_BUTTON, pad);
    e.pad_button = b;
    e.pressed = down;
    return e;
}
// Stick axes run from -1 to 1 with negative Y pointing up or forward; a trigger rests at 0 and is
// fully pulled at 1.
InputEvent pad_axis(PadAxis a, float v, int pad = 0) {
    InputEvent e = pad_event(InputType::PAD_AXIS, pad);
    e.pad_axis = a;
    e.axis_value = v;
    return e;
}
// A connection event carries plugged in or pulled out in `pressed`, the same field that buttons
// use for down and up.
InputEvent plug(bool in, PadKind kind = PadKind::XBOX, int pad = 0) {
    InputEvent e = pad_event(InputType::PAD_CONNECTION, pad);
    e.pressed = in;
    e.pad_kind = kind;
    return e;
}
// The stick edges queued since the last call, of the actions in `only` (all when empty).
std::vector<std::string> edges(Input& in, const std::vector<std::string>& only = {}) {
    std::vector<std::string> out;
    // Taking the queue empties it, so edges that `only` filters out are gone as well and do not
    // turn up in a later call.
    for (const auto& e : in.take_derived())
        if (only.empty() || std::find(only.begin(), only.end(), e.action) != only.end())
            out.push_back(e.action + (e.pressed ? " down" : " up"));
    return out;
}
} // namespace

TEST(InputMap, PadButtonsDriveTheInterfaceActions) {
    Input& in = Input::get();
    in.reset();
    in.install_default_actions();
    struct Case { PadButton button; const char* action; };
    const Case cases[] = {{PadButton::A, ACTION_ACCEPT},        {PadButton::B, ACTION_CANCEL},
                          {PadButton::START, ACTION_PAUSE},     {PadButton::BACK, ACTION_FOCUS_NEXT},
                          {PadButton::DPAD_UP, ACTION_UP},      {PadButton::DPAD_DOWN, ACTION_DOWN},
                          {PadButton::DPAD_LEFT, ACTION_LEFT},  {PadButton::DPAD_RIGHT, ACTION_RIGHT}};
    for (const auto& c : cases) {
        InputEvent e = pad_button(c.button, true);
        in.annotate(e);
        EXPECT_TRUE(e.is_action(c.action)) << Gamepad::button_name(c.button);
    }
    // Escape both cancels and pauses; B only cancels (in play it means something else).
    InputEvent esc = key("Escape", true), b = pad_button(PadButton::B, true);
    in.annotate(esc);
    in.annotate(b);
    EXPECT_TRUE(esc.is_action(ACTION_PAUSE));
    EXPECT_FALSE(b.is_action(ACTION_PAUSE));
}

TEST(InputMap, SticksHoldActionsPastTheirThresholdWithoutChatter) {
    Input& in = Input::get();
    in.reset();
    in.install_default_actions();
    // Direction 1 takes the positive half of the axis, and 0.2 is the deadzone. What lies beyond
    // is stretched back to 0..1: a stick at 0.4 gives (0.4 - 0.2) / (1 - 0.2) = 0.25.
    in.bind_pad_axis("throttle", PadAxis::LEFT_Y, 1, 0.2f);
    feed(in, plug(true));
    // Empties the queue so that the first step sees only its own edges.
    in.take_derived();
    struct Step { float y; bool down_held; float throttle; std::vector<std::string> edges; };
    // The steps build on each other: 0.45 counts as held only because 0.5 came before it, and 0.38
    // lets go because it is below 0.4. The edge lists are compared in order, so in the last step
    // both releases must come before the new press.
    const Step steps[] = {
        {0.15f, false, 0.0f, {}},                                 // inside the deadzone
        {0.4f, false, 0.25f, {"throttle down"}},                  // analogue from 0.2 on
        {0.5f, true, 0.375f, {"ui_down down"}},                   // a menu move from 0.5
        {0.45f, true, 0.3125f, {}},                               // a wobble just under: still held
        {0.38f, false, 0.225f, {"ui_down up"}},                   // let go 0.1 under the press point
        {1.0f, true, 1.0f, {"ui_down down"}},
        {-1.0f, false, 0.0f, {"throttle up", "ui_down up", "ui_up down"}},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.y);
        feed(in, pad_axis(PadAxis::LEFT_Y, st.y));
        EXPECT_EQ(in.is_action_pressed(ACTION_DOWN), st.down_held);
        EXPECT_NEAR(in.get_action_strength("throttle"), st.throttle, 1e-5);
        // The same stick also moves the player, so the edges of move_forward and move_back are
        // filtered out here.
        EXPECT_EQ(edges(in, {"throttle", ACTION_UP, ACTION_DOWN}), st.edges);
    }
    // A key on the same action keeps it held when the stick lets go.
    feed(in, key("Up", true));
    // The stick was still at -1 from the last step, so this ends its share of the hold. Up is
    // bound to move_forward too, which is why the unfiltered edge list below must be empty.
    feed(in, pad_axis(PadAxis::LEFT_Y, 0.0f));
    EXPECT_TRUE(in.is_action_pressed(ACTION_UP));
    EXPECT_EQ(edges(in), std::vector<std::string>{});
}

TEST(InputMap, PullingOutAPadLetsGoOfWhatItHeldAndTheDeviceFollowsThePlayer) {
    Input& in = Input::get();
    in.reset();
    in.install_default_actions();
    int changes = 0;
    in.device_changed.connect([&] { ++changes; });
    EXPECT_EQ(in.last_device(), InputDevice::MOUSE);

    // Plugging in is enough to make the pad the current device, before any button is pressed.
    feed(in, plug(true, PadKind::NINTENDO, 2));
    EXPECT_EQ(in.last_device(), InputDevice::GAMEPAD);
    EXPECT_EQ(in.last_pad_kind(), PadKind::NINTENDO);
    feed(in, pad_button(PadButton::A, true, 2));
    // One push drives two actions, ui_left and move_left, so two releases are expected once the
    // pad is gone.
    feed(in, pad_axis(PadAxis::LEFT_X, -0.9f, 2));
    EXPECT_TRUE(in.is_action_pressed(ACTION_ACCEPT));
    EXPECT_TRUE(in.is_action_pressed(ACTION_LEFT));
    // `false` picks the left stick, and its value comes back raw, without the deadzone stretch
    // that action strengths get.
    EXPECT_NEAR(in.pad_stick(false).x, -0.9f, 1e-6);
    // Discards the press edges, leaving only the releases caused by the unplugging for the check
    // below.
    in.take_derived();
    // No button-up or centred-stick event follows a pulled pad, so the disconnect itself must
    // release everything. The release of ui_accept is missing from the edges because a button held
    // it and only stick edges are queued.
    feed(in, plug(false, PadKind::GENERIC, 2));
    EXPECT_FALSE(in.is_action_pressed(ACTION_ACCEPT));
    EXPECT_FALSE(in.is_action_pressed(ACTION_LEFT));
    EXPECT_EQ(edges(in), (std::vector<std::string>{"move_left up", "ui_left up"}));
    EXPECT_EQ(in.pad_stick(false), glm::vec2(0.0f));
    EXPECT_EQ(in.last_device(), InputDevice::KEYBOARD);

    // Synthetic input (touch controls, the autopilot) and a trembling mouse change nothing.
    InputEvent fake = key("Q", true);
    fake.synthetic = true;
    feed(in, fake);
    // A motion of (2, 1) is too small to take over from the keyboard, while (14, 3) is enough; the
    // exact threshold lies between them and is not pinned here.
    InputEvent nudge;
    nudge.type = InputType::MOUSE_MOTION;
    nudge.relative = {2.0f, 1.0f};
    feed(in, nudge);
    EXPECT_EQ(in.last_device(), InputDevice::KEYBOARD);
    nudge.relative = {14.0f, 3.0f};
    feed(in, nudge);
    EXPECT_EQ(in.last_device(), InputDevice::MOUSE);
    InputEvent finger;
    finger.type = InputType::TOUCH;
    feed(in, finger);
    EXPECT_EQ(in.last_device(), InputDevice::TOUCH);
    EXPECT_EQ(changes, 4);  // pad, keyboard (pad gone), mouse, touch
}

TEST(InputMap, TheOverworldOnAPadUsesTheUsualLayout) {
    Input& in = Input::get();
    in.reset();
    in.install_default_actions();
    struct Button { PadButton button; const char* action; };
    const Button buttons[] = {{PadButton::A, "jump"},          {PadButton::B, "crouch"},
                              {PadButton::X, "interact"},      {PadButton::Y, "astrolabe_toggle"},
                              {PadButton::RIGHT_SHOULDER, "pulse"}, {PadButton::LEFT_SHOULDER, "sprint"},
                              {PadButton::LEFT_STICK, "sprint"}};
    // A button can carry several actions at once: A accepts and B cancels in the interface test
    // above, and here the same two must also match jump and crouch.
    for (const auto& b : buttons) {
        InputEvent e = pad_button(b.button, true);
        in.annotate(e);
        EXPECT_TRUE(e.is_action(b.action)) << Gamepad::button_name(b.button);
    }
    // Sticks move and look with their strength; the triggers press the hook and the thruster.
    struct Axis { PadAxis axis; float value; const char* action; };
    const Axis axes[] = {{PadAxis::LEFT_Y, -1.0f, "move_forward"},  {PadAxis::LEFT_Y, 1.0f, "move_back"},
                         {PadAxis::LEFT_X, -1.0f, "move_left"},     {PadAxis::LEFT_X, 1.0f, "move_right"},
                         {PadAxis::RIGHT_Y, -1.0f, ACTION_LOOK_UP}, {PadAxis::RIGHT_Y, 1.0f, ACTION_LOOK_DOWN},
                         {PadAxis::RIGHT_X, -1.0f, ACTION_LOOK_LEFT}, {PadAxis::RIGHT_X, 1.0f, ACTION_LOOK_RIGHT},
                         {PadAxis::RIGHT_TRIGGER, 1.0f, "hook_grapple"}, {PadAxis::LEFT_TRIGGER, 1.0f, "thruster_fire"}};
    for (const auto& a : axes) {
        SCOPED_TRACE(a.action);
        feed(in, pad_axis(a.axis, a.value));
        EXPECT_FLOAT_EQ(in.get_action_strength(a.action), 1.0f);
        // Returns the axis to rest, so the next row, often the opposite direction of the same
        // stick, starts with nothing held.
        feed(in, pad_axis(a.axis, 0.0f));
        EXPECT_FALSE(in.is_action_pressed(a.action));
    }
    // Half a push walks at part speed; a light squeeze of the trigger is no hook yet.
    feed(in, pad_axis(PadAxis::LEFT_Y, -0.6f));
    // The same stretch as for the throttle, with a deadzone of 0.2: (0.6 - 0.2) / 0.8 = 0.5.
    EXPECT_FLOAT_EQ(in.get_action_strength("move_forward"), 0.5f);
    feed(in, pad_axis(PadAxis::RIGHT_TRIGGER, 0.3f));
    EXPECT_FALSE(in.is_action_pressed("hook_grapple"));
}
