// Pointer delivery: which control a press goes to, what the game still sees, captures.
#include "UiFixture.h"

#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/ui/Button.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Rects.h"
#include "engine/ui/Scroll.h"
#include "engine/ui/Containers.h"

namespace kel::test {
namespace {

using PointerTest = UiFixture;

// Sends mouse, touch and wheel input through the running test application and checks who received
// it. There are three witnesses: counters raised by the buttons' pressed signal, the gui's own
// state, such as the control under a point or the one holding the mouse, and the world node, which
// records what is left over for the game. Tests step once after building their controls, before
// the first input, and step again after input they send by hand. make_button wires a button to a
// caller's counter by pointer, so the counter has to outlive the last press.
Button* make_button(Node* parent, const char* name, Rect2 r, int* counter) {
    auto* b = parent->make<Button>(name, name);
    b->set_rect(r);
    b->pressed.connect([counter] { ++*counter; });
    return b;
}

TEST_F(PointerTest, ClickPressesOnceAndTheGameSeesNeitherTheMouseNorItsTouch) {
    int presses = 0;
    make_button(screen, "Play", {100, 100, 200, 60}, &presses);
    h.step();
    click({150, 120});
    EXPECT_EQ(presses, 1);
    // touches(true) counts the touches made from the mouse, touches(false) the real ones. Both the
    // click and the touch derived from it must be kept from the game.
    EXPECT_EQ(world->count(InputType::MOUSE_BUTTON), 0);
    EXPECT_EQ(world->touches(true), 0);

    // A click beside the button is the game's: the mouse and its one-finger touch.
    click({600, 400});
    EXPECT_EQ(presses, 1);
    // Two of each: the press and the release.
    EXPECT_EQ(world->count(InputType::MOUSE_BUTTON), 2);
    EXPECT_EQ(world->touches(true), 2);
}

TEST_F(PointerTest, RealTouchPressesOnceAndSlidingOffTakesThePressBack) {
    int presses = 0;
    make_button(screen, "Play", {100, 100, 200, 60}, &presses);
    h.step();
    tap({120, 110});
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(world->touches(false), 0);

    // Pressed on the button but released far outside it. The count stays at the 1 from the tap
    // above, so a press is decided at the release.
    h.touch(TouchPhase::PRESS, {120, 110}, 1);
    h.step();
    h.touch(TouchPhase::DRAG, {500, 400}, 1);
    h.step();
    h.touch(TouchPhase::RELEASE, {500, 400}, 1);
    h.step();
    EXPECT_EQ(presses, 1);
    // The drag and release belonged to the button's press, so the game never saw them.
    EXPECT_EQ(world->touches(false), 0);

    // A touch that starts on the world stays the world's even when it slides over the button.
    h.touch(TouchPhase::PRESS, {600, 500});
    h.step();
    h.touch(TouchPhase::DRAG, {150, 120});
    h.step();
    h.touch(TouchPhase::RELEASE, {150, 120});
    h.step();
    EXPECT_EQ(presses, 1);
    // Press, drag and release: whoever got the press gets the rest of that touch.
    EXPECT_EQ(world->touches(false), 3);
}

TEST_F(PointerTest, MouseFiltersOfAControlOverAButton) {
    struct Case {
        MouseFilter filter;
        int presses;     // the button beneath
        int world_mouse; // mouse events the game saw
        int overlay_seen;
    };
    const Case cases[] = {
        {MouseFilter::IGNORE, 1, 0, 0}, // never hit: the button beneath gets the click
        {MouseFilter::PASS, 0, 2, 1},   // offered the press, not used: the game's (its release too)
        {MouseFilter::STOP, 0, 0, 2},   // offered, not used, kept from everything else
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.filter));
        // The world's record runs on across the cases, so it is emptied to make the counts belong
        // to one case.
        world->seen.clear();
        int presses = 0;
        auto* b = make_button(screen, "Under", {100, 100, 200, 60}, &presses);
        auto* over = screen->make<ColorRect>("Over", Color(0, 0, 0, 0.5f));
        // Made after the button and stretched over the whole screen, so it lies on top wherever
        // the click lands.
        over->set_preset(Preset::FULL_RECT);
        over->set_mouse_filter(c.filter);
        int seen = 0;
        // Adds 1 for a mouse button event and 0 for anything else, so hover motion does not
        // disturb the count.
        over->gui_event.connect([&seen](InputEvent& e, glm::vec2) { seen += e.type == InputType::MOUSE_BUTTON; });
        h.step();
        click({150, 120});
        EXPECT_EQ(presses, c.presses);
        EXPECT_EQ(world->count(InputType::MOUSE_BUTTON), c.world_mouse);
        EXPECT_EQ(seen, c.overlay_seen);
        // Both go before the next case, and the step lets the queued frees happen; otherwise the
        // old overlay could still catch the next click.
        b->queue_free();
        over->queue_free();
        h.step();
    }
}

TEST_F(PointerTest, PassingChildOffersThePressToItsParentButton) {
    int presses = 0;
    auto* b = make_button(screen, "Buy", {100, 100, 200, 60}, &presses);
    auto* icon = b->make<Control>("Icon");
    icon->set_rect({10, 10, 30, 30});
    icon->set_mouse_filter(MouseFilter::PASS);
    h.step();
    // The icon's rect is relative to the button, so it covers 110 to 140 on screen. The hit test
    // names the icon itself; the press moves on to the parent only when it is delivered.
    EXPECT_EQ(gui->control_at(glm::vec2(120, 120)), icon);
    click({120, 120});
    EXPECT_EQ(presses, 1);
}

TEST_F(PointerTest, TopmostIsTheHigherLayerThenTheLaterDrawnThenHigherZ) {
    int a = 0, b = 0, c = 0;
    auto* layer = screen->make<CanvasLayerNode>("Overlay", 5);
    auto* top = make_button(layer, "OnLayer", {100, 100, 200, 60}, &a);  // first in the tree
    auto* mid = make_button(screen, "Later", {100, 100, 200, 60}, &b);
    auto* low = make_button(screen, "Latest", {100, 100, 200, 60}, &c);
    h.step();
    // First in the tree and so drawn first among the three, yet the layer number outranks tree
    // order.
    EXPECT_EQ(gui->control_at({150, 120}), top);
    layer->hide();
    // Hiding the layer takes its button out of the hit test at once, without a step. Of the two
    // left, the later sibling is on top.
    EXPECT_EQ(gui->control_at({150, 120}), low);
    mid->set_z_index(1);
    EXPECT_EQ(gui->control_at({150, 120}), mid);
    click({150, 120});
    // With b at 1 as well, this shows that neither of the overlapping buttons got a share of the
    // click.
    EXPECT_EQ(a + b + c, 1);
    EXPECT_EQ(b, 1);
}

TEST_F(PointerTest, HitTestFollowsScaleAboutThePivotAndTheLayerCamera) {
    auto* layer = screen->make<CanvasLayerNode>("World", 1);
    layer->fit_world({1600, 700});  // 1280 x 720: zoom 0.8, 80 px bars above and below
    auto* p = layer->make<Panel>("Card");
    p->set_rect({600, 300, 400, 100});
    // Set after the rect, because the centre is derived from the size: the pivot lands at (800,
    // 350) in world space.
    p->set_pivot_centered();
    p->set_scale(0.5f);  // now covers 700..900 x 325..375 in world space
    h.step();
    // control_at takes screen points, so world points go through the layer's zoom and offset
    // first.
    auto at_world = [&](glm::vec2 w) { return gui->control_at(layer->to_screen(w)); };
    EXPECT_EQ(at_world({800, 350}), p);
    EXPECT_EQ(at_world({710, 330}), p);
    EXPECT_EQ(at_world({650, 350}), nullptr);  // inside the unscaled rect only
    EXPECT_EQ(at_world({800, 310}), nullptr);
    // The world is 700 * 0.8 = 560 px high on a 720 px window, so (720 - 560) / 2 = 80 px are left
    // above it.
    EXPECT_FLOAT_EQ(layer->to_screen({0, 0}).y, 80.0f);
}

TEST_F(PointerTest, PressCapturesUntilRelease) {
    int a = 0, b = 0;
    auto* first = make_button(screen, "A", {100, 100, 100, 50}, &a);
    make_button(screen, "B", {300, 100, 100, 50}, &b);
    h.step();
    h.mouse_button(MouseButton::LEFT, true, {120, 120});
    h.step();
    EXPECT_EQ(gui->mouse_captor(), first);
    EXPECT_TRUE(first->is_held());
    // Moves over B with the button still down. A keeps the mouse, so B must not react to it.
    h.mouse_motion({320, 120});
    h.step();
    EXPECT_FALSE(first->is_held());  // still its pointer, but not over it: drawn unpressed
    EXPECT_EQ(gui->mouse_captor(), first);
    h.mouse_button(MouseButton::LEFT, false, {320, 120});
    h.step();
    // A is not under the pointer at the release, and B never had the press, so neither fires.
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(gui->mouse_captor(), nullptr);
    EXPECT_EQ(world->count(InputType::MOUSE_BUTTON), 0);
}

// Takes left-button releases in the early input pass, before the interface sees them.
class ReleaseEater : public Node {
public:
    ReleaseEater() : Node("Eater") {}
    // Turned off halfway through the test, so that the second click arrives complete.
    bool on = true;

protected:
    void input(InputEvent& e) override {
        // A handled event goes no further, so the interface sees a press without its release.
        if (on && e.type == InputType::MOUSE_BUTTON && !e.pressed) e.handled = true;
    }
};

TEST_F(PointerTest, AReleaseTakenEarlierDoesNotLeaveTheMouseCaptured) {
    int a = 0, b = 0;
    auto* first = make_button(screen, "A", {100, 100, 100, 50}, &a);
    make_button(screen, "B", {300, 100, 100, 50}, &b);
    auto* eater = screen->make<ReleaseEater>();
    h.step();
    click({120, 120});
    // Buttons fire on release, so the press alone counts for nothing.
    EXPECT_EQ(a, 0);
    EXPECT_EQ(gui->mouse_captor(), first);  // it never heard of the release
    eater->on = false;
    // A fresh press on B has to replace the stale hold on A; if A kept the mouse, this click would
    // be lost to B.
    click({320, 120});
    EXPECT_EQ(b, 1);
    EXPECT_FALSE(first->is_held());
    EXPECT_EQ(gui->mouse_captor(), nullptr);
}

TEST_F(PointerTest, HoverEntersAndLeaves) {
    int dummy = 0, entered = 0, left = 0;
    auto* b = make_button(screen, "A", {100, 100, 100, 50}, &dummy);
    b->mouse_entered.connect([&] { ++entered; });
    b->mouse_exited.connect([&] { ++left; });
    h.step();
    h.mouse_motion({120, 120});
    h.step();
    EXPECT_TRUE(b->is_hovered());
    EXPECT_EQ(b->draw_state(), ButtonState::HOVER);
    // Still inside the same button, so the second motion must not count as another entry.
    h.mouse_motion({130, 125});
    h.step();
    EXPECT_EQ(entered, 1);
    h.mouse_motion({600, 600});
    h.step();
    EXPECT_FALSE(b->is_hovered());
    EXPECT_EQ(left, 1);
}

TEST_F(PointerTest, TooltipShowsAfterHoveringAndHidesWhenLeaving) {
    int dummy = 0;
    auto* b = make_button(screen, "Mochi", {100, 100, 64, 64}, &dummy);
    b->set_tooltip("Mochi");
    h.step();
    h.mouse_motion({120, 120});
    h.step();
    EXPECT_EQ(gui->tooltip_shown(), "");
    // The wait is read from the theme, with 0.1 s added to get past it, so a changed delay does
    // not break the test.
    h.step_seconds(b->theme().tooltip_delay + 0.1);
    EXPECT_EQ(gui->tooltip_shown(), "Mochi");
    h.mouse_motion({700, 500});
    h.step();
    EXPECT_EQ(gui->tooltip_shown(), "");
}

TEST_F(PointerTest, HiddenOrDisabledButtonsDoNotFire) {
    int presses = 0;
    auto* b = make_button(screen, "A", {100, 100, 100, 50}, &presses);
    h.step();
    b->set_disabled(true);
    click({120, 120});
    tap({120, 120});
    EXPECT_EQ(presses, 0);
    // Only mouse clicks are counted here; the click on the disabled button went no further than
    // the button.
    EXPECT_EQ(world->count(InputType::MOUSE_BUTTON), 0);  // a disabled button still covers
    b->set_disabled(false);
    b->hide();
    click({120, 120});
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(world->count(InputType::MOUSE_BUTTON), 2);  // a hidden one does not
}

TEST_F(PointerTest, HidingTheButtonMidPressDropsIt) {
    int presses = 0;
    auto* b = make_button(screen, "A", {100, 100, 100, 50}, &presses);
    h.step();
    h.touch(TouchPhase::PRESS, {120, 120});
    h.step();
    // Hidden and shown again with no step between, so the button is visible at the release. It
    // must stay silent because hiding itself gave up the press.
    b->hide();
    b->show();
    h.touch(TouchPhase::RELEASE, {120, 120});
    h.step();
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(world->touches(false), 0);  // the release still was not the game's
}

TEST_F(PointerTest, ButtonFreedByItsOwnHandlerIsSafe) {
    auto* b = screen->make<Button>("Close", "CLOSE");
    b->set_rect({100, 100, 100, 50});
    int presses = 0;
    b->pressed.connect([&, b] {
        ++presses;
        // The button's parent is looked up first and does the removing; the button and the signal
        // that is still calling this handler go away with it.
        b->parent()->remove_child(b);  // destroyed right here, inside its own signal
    });
    h.step();
    click({120, 120});
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(screen->find_node("Close"), nullptr);
    // The same spot again, now empty, so the count must not move.
    click({120, 120});
    EXPECT_EQ(presses, 1);
}

TEST_F(PointerTest, PausedControlsGetNothingUnlessTheyRunAlways) {
    int paused_presses = 0, always_presses = 0;
    make_button(screen, "Pausable", {100, 100, 100, 50}, &paused_presses);
    auto* a = make_button(screen, "Always", {300, 100, 100, 50}, &always_presses);
    a->set_process_mode(ProcessMode::ALWAYS);
    h.step();
    h.tree().set_pause(true);
    click({120, 120});
    click({320, 120});
    EXPECT_EQ(paused_presses, 0);
    EXPECT_EQ(always_presses, 1);
    h.tree().set_pause(false);
    // The same button answers once the pause ends, so the refused click left nothing behind that
    // blocks it.
    click({120, 120});
    EXPECT_EQ(paused_presses, 1);
}

TEST_F(PointerTest, PressShrinksAndReleaseSpringsBack) {
    int presses = 0;
    auto* b = make_button(screen, "A", {100, 100, 200, 100}, &presses);
    h.step();
    // The exact centre of the button, which covers 100 to 300 across and 100 to 200 down.
    h.mouse_button(MouseButton::LEFT, true, {200, 150});
    // The shrink is animated, so time has to pass before the transform is read; the same goes for
    // the way back.
    h.step_seconds(0.1);
    // Shrunk about its centre: the centre stays, the corners move in by 3%.
    Transform2D t = b->screen_transform();
    EXPECT_NEAR(t.xform({100, 50}).x, 200.0f, 1e-3);
    // 106: the left edge moves in by 6 of 200 px, and the right edge does the same, which makes
    // the scale 0.94.
    EXPECT_NEAR(t.xform({0, 0}).x, 100.0f + 200.0f * 0.03f, 1e-2);
    h.mouse_button(MouseButton::LEFT, false, {200, 150});
    h.step_seconds(0.3);
    EXPECT_NEAR(b->screen_transform().xform({0, 0}).x, 100.0f, 1e-3);
    EXPECT_EQ(presses, 1);
}

TEST_F(PointerTest, ScrollByWheelAndByDraggingFromAButton) {
    auto* sc = screen->make<Scroll>("List");
    sc->set_rect({100, 100, 300, 200});
    auto* col = sc->make<VBox>("Rows", 0);
    int presses = 0;
    for (int i = 0; i < 10; ++i) {
        auto* b = col->make<Button>("Row" + std::to_string(i), "ROW");
        b->set_custom_minimum_size({0, 50});
        b->pressed.connect([&presses] { ++presses; });
    }
    h.step();
    // Ten rows of 50 are 500 px high in a view of 200.
    EXPECT_FLOAT_EQ(sc->max_scroll(), 300.0f);
    EXPECT_EQ(gui->control_at({200, 120}), col->child(0));
    // The list ends at y = 300. Row 4 covers 300 to 350 on screen, but the part of a child outside
    // the scroll area cannot be hit.
    EXPECT_EQ(gui->control_at({200, 320}), nullptr);  // below the clip, though row 4 is there

    h.mouse_button(MouseButton::WHEEL_DOWN, true, {200, 150});
    h.mouse_button(MouseButton::WHEEL_DOWN, false, {200, 150});
    h.step(2);
    EXPECT_FLOAT_EQ(sc->scroll(), 60.0f);
    // The point is 20 px below the list's top, so with the scroll of 60 it is at 80 in the
    // content, inside row 1 (50 to 100).
    EXPECT_EQ(gui->control_at({200, 120}), col->child(1));

    // A drag that starts on a row scrolls the list and the row does not fire.
    h.touch(TouchPhase::PRESS, {200, 280});
    h.step();
    h.touch(TouchPhase::DRAG, {200, 240});
    h.step();
    h.touch(TouchPhase::DRAG, {200, 180});
    h.step();
    h.touch(TouchPhase::RELEASE, {200, 180});
    h.step();
    // The finger moved up by 280 - 180 = 100 px, added to the 60 from the wheel. The full distance
    // counts, the first 40 px included.
    EXPECT_FLOAT_EQ(sc->scroll(), 160.0f);
    EXPECT_EQ(presses, 0);
    // A still tap still presses.
    tap({200, 280});
    // Shows that the scroll drag has ended cleanly: the next touch is judged afresh and reaches
    // the row now under it.
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(world->touches(false), 0);
}

} // namespace
} // namespace kel::test
