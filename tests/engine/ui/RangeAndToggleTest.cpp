// Slider and progress values, check boxes: signals, and changes made without them.
#include "UiFixture.h"

#include <cmath>
#include <limits>

#include "engine/ui/Button.h"
#include "engine/ui/Range.h"

namespace kel::test {
namespace {

// Checks how Slider, ProgressBar and CheckBox turn an input into a stored value and a signal. The
// RangeTest cases call the controls directly, with no app behind them. The ToggleTest cases send
// mouse and touch events through the UiFixture app and step it after each one. Signals are
// collected in a vector, whose length shows which changes stayed silent.
TEST(RangeTest, ValuesClampAndSnapToTheStep) {
    Slider s;
    s.set_range(0.0005, 0.01, 0.0005);
    struct Case { double in, out; };
    // The slider is reused, so a case starts from the value the last one left. 0.0022 is 4.4 steps
    // of 0.0005 and rounds to 4, 0.0024 is 4.8 and rounds to 5. Infinity ends at the lower end,
    // not the upper.
    const Case cases[] = {
        {0.0022, 0.002},    // off the grid: the nearest step
        {0.0024, 0.0025},
        {0.02, 0.01},       // above the range: its end
        {-1.0, 0.0005},
        {std::numeric_limits<double>::quiet_NaN(), 0.0005},
        {std::numeric_limits<double>::infinity(), 0.0005},
    };
    for (const Case& c : cases) {
        s.set_value_no_signal(c.in);
        EXPECT_NEAR(s.value(), c.out, 1e-12) << c.in;
    }
    s.set_range(0.0, 1.0, 0.0);  // no step: continuous
    s.set_value_no_signal(0.123);
    EXPECT_DOUBLE_EQ(s.value(), 0.123);
}

TEST(RangeTest, ValueChangedFiresOnRealChangesOnly) {
    Slider s;
    s.set_range(0.0, 1.0, 0.05);
    std::vector<double> got;
    s.value_changed.connect([&](double v) { got.push_back(v); });
    s.set_value(0.6);
    s.set_value(0.61);  // snaps to 0.6 again: no change
    s.set_value_no_signal(0.8);
    // The silent call has already stored 0.8, so this one finds nothing to change.
    s.set_value(0.8);
    s.set_value(0.2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[0], 0.6, 1e-9);
    EXPECT_NEAR(got[1], 0.2, 1e-9);
}

TEST(RangeTest, ProgressRatio) {
    ProgressBar p;
    p.set_range(0, 50, 0);
    p.set_value(60);
    EXPECT_DOUBLE_EQ(p.ratio(), 1.0);
    p.set_value(20);
    EXPECT_DOUBLE_EQ(p.ratio(), 0.4);
    p.set_range(5, 5, 0);  // an empty range shows nothing rather than dividing by zero
    EXPECT_DOUBLE_EQ(p.ratio(), 0.0);
}

using ToggleTest = UiFixture;

TEST_F(ToggleTest, SliderFollowsTheDraggingPointer) {
    auto* s = screen->make<Slider>("Music");
    s->set_range(0.0, 1.0, 0.05);
    s->set_rect({100, 100, 420, 30});
    std::vector<double> got;
    s->value_changed.connect([&](double v) { got.push_back(v); });
    h.step();
    const float r = s->grabber_radius();
    // The grabber's centre travels from 100 + r to 520 - r, so 0.5 lies at x = 310 whatever the
    // radius.
    auto x_of = [&](double v) { return 100.0f + r + float(v) * (420.0f - 2 * r); };
    h.mouse_button(MouseButton::LEFT, true, {x_of(0.25), 115});
    h.step();
    h.mouse_motion({x_of(0.5), 300});  // off the slider: still its drag
    h.step();
    h.mouse_motion({2000, 300});
    h.step();
    h.mouse_button(MouseButton::LEFT, false, {2000, 300});
    h.step();
    h.mouse_motion({x_of(0.1), 115});  // released: no more changes
    h.step();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_NEAR(got[0], 0.25, 1e-9);
    EXPECT_NEAR(got[1], 0.5, 1e-9);
    EXPECT_NEAR(got[2], 1.0, 1e-9);
    EXPECT_NEAR(s->grabber_x(), 420.0f - r, 1e-3);
    // The mouse brings an emulated touch with it; none may reach the world, even with the drag at
    // y 300, below the slider.
    EXPECT_EQ(world->touches(true), 0);
}

TEST_F(ToggleTest, CheckBoxTogglesOnClickAndSetsSilently) {
    auto* cb = screen->make<CheckBox>("Invert", "INVERT Y AXIS");
    cb->set_position({100, 100});
    std::vector<bool> got;
    int pressed = 0;
    cb->toggled.connect([&](bool on) { got.push_back(on); });
    cb->pressed.connect([&] { ++pressed; });
    h.step();
    const glm::vec2 c = cb->global_rect().center();
    click(c);
    EXPECT_TRUE(cb->is_pressed());
    tap(c);
    EXPECT_FALSE(cb->is_pressed());
    cb->set_pressed_no_signal(true);
    EXPECT_TRUE(cb->is_pressed());
    cb->set_pressed(true);  // no change: no signal
    cb->set_pressed(false);
    // The click gives true, the tap false, and set_pressed(false) the last false. Changes made by
    // code leave the pressed count alone.
    EXPECT_EQ(got, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(pressed, 2);
}

} // namespace
} // namespace kel::test
