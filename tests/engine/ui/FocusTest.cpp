// Keyboard focus: order, accept, arrows, layers, and what takes focus at all.
#include "UiFixture.h"

#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/ui/Button.h"
#include "engine/ui/Containers.h"
#include "engine/input/Input.h"
#include "engine/ui/Range.h"

namespace kel::test {
namespace {

class FocusTest : public UiFixture {
protected:
    // A row of five buttons: A, B (no focus), C (disabled), D, E.
    void SetUp() override {
        UiFixture::SetUp();
        row = screen->make<HBox>("Row", 10);
        row->set_position({100, 100});
        for (const char* n : {"A", "B", "C", "D", "E"}) {
            auto* b = row->make<Button>(n, n);
            b->set_custom_minimum_size({80, 40});
            b->pressed.connect([this, n] { pressed_log += n; });
            buttons.push_back(b);
        }
        buttons[1]->set_focus_mode(FocusMode::NONE);
        buttons[2]->set_disabled(true);
        h.step();
    }
    std::string focused_name() const {
        Control* f = gui->focused();
        return f ? f->name() : "-";
    }
    HBox* row = nullptr;
    std::vector<Button*> buttons;
    std::string pressed_log;
};

TEST_F(FocusTest, TabCyclesThroughFocusableControlsAndShiftTabGoesBack) {
    std::string order;
    for (int i = 0; i < 4; ++i) {
        h.tap_key("Tab");
        h.step();
        order += focused_name();
    }
    EXPECT_EQ(order, "ADEA");
    h.key("Left Shift", true);
    h.tap_key("Tab");
    h.step();
    EXPECT_EQ(focused_name(), "E");
    h.tap_key("Tab");
    h.key("Left Shift", false);
    h.step();
    EXPECT_EQ(focused_name(), "D");
    // Tab presses move focus and stop there; the game sees only the Shift press.
    EXPECT_EQ(world->key_presses(), 1);
}

TEST_F(FocusTest, AcceptPressesTheFocusedButtonOnce) {
    buttons[3]->grab_focus();
    EXPECT_TRUE(buttons[3]->has_focus());
    EXPECT_TRUE(gui->focus_visible());
    h.tap_key("Return");
    h.step();
    EXPECT_EQ(pressed_log, "D");
    EXPECT_EQ(world->key_presses(), 0);
    // Without focus, accept goes to the game.
    gui->clear_focus();
    h.tap_key("Return");
    h.step();
    EXPECT_EQ(pressed_log, "D");
    EXPECT_EQ(world->key_presses(), 1);
}

TEST_F(FocusTest, WhileGameplayClaimsTheKeyboardKeysPassTheControlsBy) {
    buttons[3]->grab_focus();
    Input::get().set_keyboard_claimed(true);
    for (const char* key : {"Tab", "Return", "Right"}) {
        h.tap_key(key);
        h.step();
    }
    EXPECT_EQ(focused_name(), "D");
    EXPECT_EQ(pressed_log, "");
    EXPECT_EQ(world->key_presses(), 3);  // Tab included: the game can take it
    Input::get().set_keyboard_claimed(false);
    h.tap_key("Tab");
    h.step();
    EXPECT_EQ(focused_name(), "E");
    EXPECT_EQ(world->key_presses(), 3);
}

TEST_F(FocusTest, ArrowsMoveToTheNeighbourInThatDirection) {
    auto* below = screen->make<Button>("Below", "BELOW");
    below->set_rect({380, 200, 80, 40});  // under D
    h.step();
    buttons[0]->grab_focus();
    h.tap_key("Right");
    h.step();
    EXPECT_EQ(focused_name(), "D");  // B takes no focus, C is disabled
    h.tap_key("Down");
    h.step();
    EXPECT_EQ(focused_name(), "Below");
    h.tap_key("Down");
    h.step();
    EXPECT_EQ(focused_name(), "Below");  // nothing further down
    h.tap_key("Up");
    h.step();
    EXPECT_EQ(focused_name(), "D");
}

TEST_F(FocusTest, ClickFocusesWithoutShowingTheRingAndHidingDropsFocus) {
    glm::vec2 c = buttons[4]->global_rect().center();
    click(c);
    EXPECT_EQ(focused_name(), "E");
    EXPECT_FALSE(gui->focus_visible());
    EXPECT_EQ(pressed_log, "E");
    row->hide();
    EXPECT_EQ(gui->focused(), nullptr);
}

TEST_F(FocusTest, FocusStaysInTheOverlayLayer) {
    auto* layer = screen->make<CanvasLayerNode>("Overlay", 40);
    auto* box = layer->make<VBox>("Card");
    box->set_position({500, 300});
    auto* x = box->make<Button>("X", "X");
    auto* y = box->make<Button>("Y", "Y");
    h.step();
    h.tap_key("Tab");
    h.step();
    EXPECT_EQ(gui->focused(), x);  // nothing focused: the topmost layer first
    h.tap_key("Tab");
    h.step();
    EXPECT_EQ(gui->focused(), y);
    h.tap_key("Tab");
    h.step();
    EXPECT_EQ(gui->focused(), x);
    // The overlay put away as a whole: its hidden button holds no layer, and Tab finds the
    // row beneath.
    layer->hide();
    h.tap_key("Tab");
    h.step();
    EXPECT_EQ(focused_name(), "A");
}

TEST_F(FocusTest, FocusedSliderStepsWithLeftAndRight) {
    auto* s = screen->make<Slider>("Volume");
    s->set_range(0.0, 1.0, 0.05);
    s->set_value_no_signal(0.6);
    s->set_rect({100, 300, 300, 30});
    int changes = 0;
    s->value_changed.connect([&](double) { ++changes; });
    h.step();
    s->grab_focus();
    h.tap_key("Right");
    h.step();
    EXPECT_NEAR(s->value(), 0.65, 1e-9);
    h.tap_key("Left");
    h.tap_key("Left");
    h.step();
    EXPECT_NEAR(s->value(), 0.55, 1e-9);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(gui->focused(), s);
}

TEST_F(FocusTest, ADialogScopeKeepsFocusAndItsDefaultTakesTheFirstPress) {
    // A card over the row, in the same layer: keys stay on its buttons while it is up.
    auto* card = screen->make<VBox>("Card");
    card->set_rect({600, 300, 200, 120});
    card->set_focus_scope(true);
    auto* yes = card->make<Button>("Yes", "YES");
    auto* no = card->make<Button>("No", "NO");
    no->set_focus_default(true);
    no->pressed.connect([this] { pressed_log += "no"; });
    h.step();
    buttons[0]->grab_focus();  // left behind the card: it takes no keys now
    h.tap_key("Return");
    h.step();
    EXPECT_EQ(pressed_log, "");
    EXPECT_EQ(focused_name(), "No");  // the first press only showed the card's default
    h.tap_key("Up");
    h.step();
    EXPECT_EQ(gui->focused(), yes);
    for (int i = 0; i < 3; ++i) {
        h.tap_key("Tab");
        h.step();
        EXPECT_TRUE(gui->focused() == yes || gui->focused() == no) << "Tab stays on the card";
    }
    card->hide();
    h.step();
    h.tap_key("Tab");
    h.step();
    EXPECT_EQ(focused_name(), "A");
}

TEST_F(FocusTest, PadDpadAndStickMoveFocusAndAPresses) {
    auto pad_button = [this](PadButton b, bool down) {
        InputEvent e;
        e.type = InputType::PAD_BUTTON;
        e.pad_button = b;
        e.pressed = down;
        h.app().inject(e);
    };
    buttons[0]->grab_focus();
    pad_button(PadButton::DPAD_RIGHT, true);
    pad_button(PadButton::DPAD_RIGHT, false);
    h.step();
    EXPECT_EQ(focused_name(), "D");
    // The left stick pushed right, held, then back: one move.
    InputEvent stick;
    stick.type = InputType::PAD_AXIS;
    stick.pad_axis = PadAxis::LEFT_X;
    for (float v : {0.3f, 0.8f, 1.0f, 0.7f, 0.0f}) {
        stick.axis_value = v;
        h.app().inject(stick);
        h.step();
    }
    EXPECT_EQ(focused_name(), "E");
    pad_button(PadButton::A, true);
    h.step();
    EXPECT_EQ(pressed_log, "E");
}

} // namespace
} // namespace kel::test
