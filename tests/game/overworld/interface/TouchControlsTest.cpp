// Touch controls: shown only after a real touch (never for the mouse), the floating
// joystick's deadzone and strengths, the look drag, buttons that hold their actions (also
// when a finger slides onto them), the 40 % line, what leaving gameplay or resizing does, and
// the subtitles keeping clear of them on a small window; the pulse and pause buttons, a
// finger's size at every window size, the keyboard taking over from a thumb, and the
// prompts naming the buttons on screen.
#include "engine/core/Resources.h"
#include "engine/gfx/nodes/Node2D.h"
#include "engine/input/Input.h"
#include "engine/ui/Control.h"
#include "game/overworld/interface/SubtitleDisplay.h"
#include "game/menus/MenuStyle.h"
#include "game/overworld/interface/TouchControls.h"
#include "game/overworld/planner/AstrolabeUI.h"
#include "game/services/DeviceWording.h"
#include "tests/game/overworld/SliceFixture.h"

#include <gtest/gtest.h>

namespace kel::test {
namespace {

using game::TouchControls;

// Records the mouse motion the controls feed back for the runner's look.
struct LookProbe : Node {
    LookProbe() : Node("LookProbe") {}
    // Sum of all the relative motion received. It is kept apart from the event count so that a
    // test can tell one event of the right size from several smaller ones.
    glm::vec2 total{0.0f};
    int events = 0;
    void unhandled_input(InputEvent& e) override {
        if (e.type != InputType::MOUSE_MOTION) return;
        total += e.relative;
        ++events;
    }
};

// Each test gets its own scene with the probe and the controls in it, already in overworld mode,
// and no finger has touched yet. The tests read the controls' effect in two places: the global
// Input for actions and the probe for look motion.
class TouchTest : public ::testing::Test {
protected:
    void SetUp() override {
        probe = f.add<LookProbe>();
        touch = f.add<TouchControls>();
        f.input_mode().set_mode(game::Mode::OVERWORLD);
        f.h.step(1);
    }
    // Input is one object shared by the whole process. An action left pressed by a finger or key
    // would still be held when the next test starts.
    void TearDown() override { Input::get().release_all(); }
    // Sends one touch event and runs one frame so that its effect can be checked right away. The
    // index tells fingers apart: 0 unless a test needs a second finger down at the same time.
    void finger(TouchPhase p, glm::vec2 at, int index = 0) {
        f.h.touch(p, at, index);
        f.h.step(1);
    }
    // Gives 0 for an action that is not pressed, so the joystick cases can list plain zeros for
    // the directions that must stay idle.
    float strength(const char* a) { return Input::get().is_action_pressed(a) ? Input::get().get_action_strength(a) : 0.0f; }
    bool held(const char* a) { return Input::get().is_action_pressed(a); }

    SliceFixture f;
    LookProbe* probe = nullptr;
    TouchControls* touch = nullptr;
};

TEST_F(TouchTest, TheMouseNeverShowsThemARealTouchDoes) {
    EXPECT_FALSE(touch->is_shown());
    f.h.mouse_button(MouseButton::LEFT, true, {300.0f, 300.0f});
    f.h.step(1);
    f.h.mouse_button(MouseButton::LEFT, false, {300.0f, 300.0f});
    f.h.mouse_motion({310.0f, 300.0f}, {40.0f, 0.0f});
    f.h.step(2);
    EXPECT_FALSE(touch->is_shown());
    // The campaign's mouse-as-a-finger is no touch either.
    InputEvent fake;
    fake.type = InputType::TOUCH;
    fake.phase = TouchPhase::PRESS;
    fake.pressed = true;
    fake.from_mouse = true;
    f.h.app().inject(fake);
    f.h.step(2);
    EXPECT_FALSE(touch->is_shown());

    finger(TouchPhase::PRESS, {900.0f, 300.0f});
    // The finger is already up when the next line checks, so the controls must stay on screen
    // between touches and not only during them.
    finger(TouchPhase::RELEASE, {900.0f, 300.0f});
    EXPECT_TRUE(touch->is_shown());
    for (const auto& b : TouchControls::BUTTONS) EXPECT_NE(touch->get_child_named(std::string("Btn_") + b.name), nullptr);
    EXPECT_NE(touch->get_child_named("JoystickBg"), nullptr);
    EXPECT_NE(touch->get_child_named("JoystickKnob"), nullptr);
    // Back on the keyboard, they go.
    f.h.tap_key("W");
    f.h.step(2);
    EXPECT_FALSE(touch->is_shown());
}

TEST_F(TouchTest, TheJoystickFloatsToTheThumbWithADeadzoneAndFullThrowAt48Pixels) {
    const glm::vec2 thumb{150.0f, 500.0f};
    finger(TouchPhase::PRESS, thumb);
    EXPECT_EQ(touch->joystick_touch_id, 0);
    EXPECT_EQ(touch->joystick_center, thumb);
    struct Case {
        glm::vec2 offset;
        float right, left, forward, back;
    };
    // Strength is distance over the full throw: 30 px of 48 gives 0.625, not rescaled from the
    // deadzone's edge. The other value is the share of each axis on an exact diagonal, about
    // 0.707.
    const float r = 30.0f / 48.0f, d = 1.0f / std::sqrt(2.0f);
    // 14 px is still inside the deadzone and 30 px is outside it. Beyond 48 px the throw is
    // clamped by length, not per axis: (50, -50) is about 70.7 px long, so it counts as full throw
    // and gives 0.707 right and 0.707 forward. Screen y grows downward, so a negative y means
    // forward.
    for (const Case c : {Case{{14.0f, 0.0f}, 0, 0, 0, 0}, Case{{30.0f, 0.0f}, r, 0, 0, 0}, Case{{70.0f, 0.0f}, 1, 0, 0, 0},
                         Case{{-48.0f, 0.0f}, 0, 1, 0, 0}, Case{{0.0f, -60.0f}, 0, 0, 1, 0}, Case{{0.0f, 55.0f}, 0, 0, 0, 1},
                         Case{{50.0f, -50.0f}, d, 0, d, 0}}) {
        SCOPED_TRACE(testing::Message() << c.offset.x << "," << c.offset.y);
        // The finger is never lifted between cases and each offset is taken from where it landed,
        // so the joystick's centre must stay put while the thumb moves. A direction held in one
        // case must also let go in the next.
        finger(TouchPhase::DRAG, thumb + c.offset);
        f.h.step(1);
        EXPECT_NEAR(strength("move_right"), c.right, 1e-4f);
        EXPECT_NEAR(strength("move_left"), c.left, 1e-4f);
        EXPECT_NEAR(strength("move_forward"), c.forward, 1e-4f);
        EXPECT_NEAR(strength("move_back"), c.back, 1e-4f);
    }
    // Slid into the right part of the screen and lifted there: the runner stops.
    finger(TouchPhase::DRAG, {900.0f, 500.0f});
    EXPECT_GT(strength("move_right"), 0.99f);
    finger(TouchPhase::RELEASE, {900.0f, 500.0f});
    f.h.step(1);
    EXPECT_EQ(touch->joystick_touch_id, -1);
    for (const char* a : {"move_forward", "move_back", "move_left", "move_right"}) EXPECT_FALSE(held(a)) << a;
    // The thumb crossed the 40 % line while dragging. A finger's role is settled where it lands,
    // so it stays the joystick's and sends no look motion.
    EXPECT_EQ(probe->events, 0) << "the joystick thumb does not look";
}

TEST_F(TouchTest, ADragOnTheRightTurnsTheCameraAndTheFortyPercentLineLooks) {
    // Taken from the controls' own screen size, so the press lands exactly on the boundary
    // whatever the window's width.
    const float line = 0.4f * touch->screen_size.x;
    finger(TouchPhase::PRESS, {line, 300.0f});
    EXPECT_EQ(touch->camera_touch_id, 0) << "exactly at 40 % is a look finger";
    EXPECT_EQ(touch->joystick_touch_id, -1);
    finger(TouchPhase::DRAG, {line + 20.0f, 290.0f});
    f.h.step(1);
    EXPECT_EQ(probe->events, 1);
    // The finger moved by (20, -10), so the look gets (10, -5), with the sign of both axes kept.
    EXPECT_NEAR(probe->total.x, 10.0f, 1e-4f) << "half the finger's motion by default";
    EXPECT_NEAR(probe->total.y, -5.0f, 1e-4f);
    f.h.step(3);
    EXPECT_EQ(probe->events, 1) << "nothing more without motion";
    finger(TouchPhase::RELEASE, {line + 20.0f, 290.0f});
    EXPECT_EQ(touch->camera_touch_id, -1);
}

TEST_F(TouchTest, ButtonsHoldTheirActionsAlsoWhenAFingerSlidesOnto) {
    finger(TouchPhase::PRESS, {900.0f, 300.0f});  // shows the controls
    finger(TouchPhase::RELEASE, {900.0f, 300.0f});
    // Looks a button up by name and gives its centre on screen. An unknown name gives the window's
    // top left corner, so the checks that follow it would fail.
    const auto center = [&](const char* name) {
        for (const auto& b : TouchControls::BUTTONS)
            if (std::string(b.name) == name) return touch->button_center(b);
        return glm::vec2(0.0f);
    };
    finger(TouchPhase::PRESS, center("Jump"));
    EXPECT_TRUE(held("jump"));
    EXPECT_EQ(touch->camera_touch_id, -1) << "a finger on a button does not turn the camera";
    f.h.step(10);
    EXPECT_TRUE(held("jump")) << "held while the finger stays";
    // Slide from Jump across to Interact: Jump lets go, Interact is pressed in passing.
    finger(TouchPhase::DRAG, center("Interact"));
    EXPECT_FALSE(held("jump"));
    EXPECT_TRUE(held("interact"));
    // A second finger on Sprint at the same time.
    finger(TouchPhase::PRESS, center("Sprint"), 1);
    EXPECT_TRUE(held("sprint"));
    EXPECT_TRUE(held("interact"));
    // Lifting finger 0 may release only what that finger holds. Sprint belongs to finger 1 and has
    // to survive this.
    finger(TouchPhase::RELEASE, center("Interact"), 0);
    EXPECT_FALSE(held("interact"));
    EXPECT_TRUE(held("sprint"));
    finger(TouchPhase::RELEASE, center("Sprint"), 1);
    EXPECT_FALSE(held("sprint"));
    // The buttons' places from the window's corner.
    EXPECT_EQ(center("Grapple"), touch->screen_size - glm::vec2(100.0f, 180.0f));
    EXPECT_EQ(center("Fire"), touch->screen_size - glm::vec2(160.0f, 340.0f));
}

TEST_F(TouchTest, LeavingGameplayLetsGoAndHidesAndAResizeMovesNothing) {
    finger(TouchPhase::PRESS, {150.0f, 500.0f});
    finger(TouchPhase::DRAG, {220.0f, 500.0f});
    f.h.step(1);
    // Must hold before the mode changes, or the later checks that nothing is held would prove
    // nothing.
    ASSERT_TRUE(held("move_right"));
    // No RELEASE is ever sent for this finger, so the controls have to drop it and its action
    // themselves when gameplay is left.
    f.input_mode().set_mode(game::Mode::ASTROLABE);
    f.h.step(2);
    EXPECT_FALSE(touch->is_shown());
    EXPECT_FALSE(held("move_right"));
    EXPECT_EQ(touch->joystick_touch_id, -1);
    f.input_mode().set_mode(game::Mode::OVERWORLD);
    f.h.step(1);
    EXPECT_TRUE(touch->is_shown());
    EXPECT_FALSE(held("move_right")) << "the lost finger presses nothing";

    const glm::vec2 size = touch->screen_size;
    const glm::vec2 jump = dynamic_cast<Node2D*>(touch->get_child_named("Btn_Jump"))->position();
    f.h.tree().set_viewport_size({800.0f, 600.0f});
    // Setting the viewport size is followed by the resize notification, so anything that listens
    // for it gets its chance to react before the positions are compared.
    f.h.tree().notify_all(Notification::WINDOW_RESIZED);
    f.h.step(1);
    EXPECT_EQ(touch->screen_size, size);
    EXPECT_EQ(dynamic_cast<Node2D*>(touch->get_child_named("Btn_Jump"))->position(), jump);
}

TEST(TouchAndSubtitles, OnASmallWindowTheSubtitlesNarrowBetweenTheControlsWhileTheyShow) {
    Resources::set_root(KEL_SOURCE_DIR);
    SliceFixture f;
    // The size is set before the controls are added, because they keep the size they were laid out
    // with and do not follow a later resize.
    f.h.tree().set_viewport_size({800.0f, 600.0f});
    auto* subs = f.screen().add(game::SubtitleDisplay::instantiate());
    auto* touch = f.add<TouchControls>();
    f.input_mode().set_mode(game::Mode::OVERWORLD);
    f.h.step(2);
    auto* box = subs->find<Control>("SubtitleBox");
    ASSERT_NE(box, nullptr);
    const float wide = box->size().x;
    EXPECT_GT(wide, 500.0f) << "most of the window without touch";
    f.h.touch(TouchPhase::PRESS, {600.0f, 200.0f});
    f.h.step(1);
    f.h.touch(TouchPhase::RELEASE, {600.0f, 200.0f});
    f.h.step(2);
    ASSERT_TRUE(touch->is_shown());
    // Starts at the window's right edge and ends as the left edge of the leftmost button: its
    // centre less half a button.
    float buttons_from = 800.0f;
    for (const auto& b : TouchControls::BUTTONS)
        buttons_from = std::min(buttons_from, touch->button_center(b).x - touch->button_size * 0.5f);
    const Rect2 r = box->global_rect();
    EXPECT_GE(r.position.x, touch->joystick_center.x + touch->joystick_size * 0.5f) << "clear of the joystick";
    EXPECT_LE(r.end().x, buttons_from) << "clear of the buttons";
    f.h.tap_key("W");
    f.h.step(2);
    ASSERT_FALSE(touch->is_shown());
    // Hiding the controls has to give back the full width measured at the start, not merely
    // something wider.
    EXPECT_FLOAT_EQ(box->size().x, wide);
}

TEST(TouchLayout, EveryButtonIsAFingersSizeInsideTheWindowAndClearOfTheOthers) {
    for (glm::vec2 size : {glm::vec2(800, 600), glm::vec2(1280, 720), glm::vec2(2340, 1080)}) {
        SCOPED_TRACE(size.x);
        // A new scene for each size, since controls already laid out would ignore the change.
        SliceFixture f;
        f.h.tree().set_viewport_size(size);
        auto* touch = f.add<TouchControls>();
        f.h.step(1);
        EXPECT_GE(touch->button_size, game::MenuStyle::touch_target_px(size));
        const float r = touch->button_size * 0.5f;
        const Rect2 stick(touch->joystick_center - glm::vec2(touch->joystick_size * 0.5f), glm::vec2(touch->joystick_size));
        for (const auto& a : TouchControls::BUTTONS) {
            const glm::vec2 c = touch->button_center(a);
            // The window is shrunk by half a button on every side, so a centre inside it means the
            // whole button is on screen. With a button of 80 px at 800 x 600, x has to lie between
            // 40 and 760.
            EXPECT_TRUE(Rect2({r, r}, size - glm::vec2(2.0f * r)).has_point(c)) << a.name << " inside the window";
            // Growing the joystick's square by half a button turns an overlap test into a point
            // test: a centre outside it means the two squares do not overlap.
            EXPECT_FALSE(stick.grown(r).has_point(c)) << a.name << " off the joystick";
            for (const auto& b : TouchControls::BUTTONS) {
                if (&a == &b) continue;
                // Centres 1.25 button sizes apart leave at least a quarter of a button between two
                // round buttons.
                EXPECT_GE(glm::distance(c, touch->button_center(b)), touch->button_size * 1.25f) << a.name << "/" << b.name;
            }
        }
    }
}

// On a phone as on a desktop the look turns by half the finger's motion (the runner then
// applies the look sensitivity setting, as to a mouse).
TEST(TouchLayout, OnAPhoneTheLookTurnsByHalfTheDrag) {
    SliceFixture f;
    f.h.tree().set_viewport_size({2340, 1080});
    auto* probe = f.add<LookProbe>();
    f.add<TouchControls>();
    f.input_mode().set_mode(game::Mode::OVERWORLD);
    f.h.step(1);
    // The 40 % line is at 936 px in this window, so x = 1400 makes this a look finger. The drag of
    // (40, -20) must then arrive as (20, -10).
    f.h.touch(TouchPhase::PRESS, {1400.0f, 500.0f});
    f.h.step(1);
    f.h.touch(TouchPhase::DRAG, {1440.0f, 480.0f});
    f.h.step(2);
    EXPECT_NEAR(probe->total.x, 20.0f, 1e-4f);
    EXPECT_NEAR(probe->total.y, -10.0f, 1e-4f);
}

TEST_F(TouchTest, PulseAndPauseAreOnScreenToo) {
    finger(TouchPhase::PRESS, {900.0f, 300.0f});
    finger(TouchPhase::RELEASE, {900.0f, 300.0f});
    for (const char* name : {"Pulse", "Pause"}) {
        const auto* button = &TouchControls::BUTTONS[0];
        for (const auto& b : TouchControls::BUTTONS)
            if (std::string(b.name) == name) button = &b;
        const glm::vec2 at = touch->button_center(*button);
        finger(TouchPhase::PRESS, at, 1);
        EXPECT_TRUE(held(button->action)) << name;
        finger(TouchPhase::RELEASE, at, 1);
        EXPECT_FALSE(held(button->action)) << name;
    }
    // The first text is the keyboard's wording, the second a template with the action in braces.
    // After a touch the template is used, and the action becomes the bracketed label of its
    // button.
    EXPECT_EQ(game::DeviceWording::wording({"UMBRA DROP INBOUND \u2014 Q: THERMAL PULSE", "UMBRA DROP INBOUND \u2014 {pulse}: THERMAL PULSE"}),
              "UMBRA DROP INBOUND \u2014 [Q]: THERMAL PULSE")
        << "a finger's prompts name the button on screen";
    EXPECT_EQ(game::DeviceWording::wording({"CROSS THE ROCK \u2014 JUMP WITH SPACE", "CROSS THE ROCK \u2014 JUMP WITH {jump}"}),
              "CROSS THE ROCK \u2014 JUMP WITH [J]");
    const std::string map = game::AstrolabeUI::status_text(InputDevice::TOUCH, PadKind::GENERIC);
    EXPECT_NE(map.find("FARTHER FROM THE PLANET"), std::string::npos) << "how a finger sets the power: " << map;
    EXPECT_EQ(map.find("MOUSE"), std::string::npos);
}

TEST_F(TouchTest, TheKeyboardTakingOverFromAThumbKeepsItsOwnHold) {
    finger(TouchPhase::PRESS, {100.0f, 500.0f});
    // 60 px up is past the full throw, and the thumb stays down from here to the end of the test.
    finger(TouchPhase::DRAG, {100.0f, 440.0f});
    ASSERT_TRUE(held("move_forward"));
    // Key and thumb now press the same action. When the controls hide they let go of the thumb's
    // press, and that must not cancel the key's.
    f.h.key("W", true);
    f.h.step(2);
    EXPECT_FALSE(touch->is_shown());
    EXPECT_TRUE(held("move_forward")) << "W still walks";
    f.h.key("W", false);
    f.h.step(1);
    // No RELEASE came for the thumb, so this also shows that its hold did not outlive the
    // controls.
    EXPECT_FALSE(held("move_forward"));
}

TEST_F(TouchTest, WhereTheThumbLastLandedDoesNotNarrowTheSubtitles) {
    finger(TouchPhase::PRESS, {900.0f, 300.0f});
    finger(TouchPhase::RELEASE, {900.0f, 300.0f});
    const float margin = touch->side_margin();
    // Just left of the 40 % line, the farthest right a joystick thumb can land. If the margin
    // followed the floating centre instead of the joystick's resting place, it would grow here.
    finger(TouchPhase::PRESS, {0.39f * touch->screen_size.x, 360.0f});
    finger(TouchPhase::RELEASE, {0.39f * touch->screen_size.x, 360.0f});
    EXPECT_FLOAT_EQ(touch->side_margin(), margin);
}

} // namespace
} // namespace kel::test
