// A headless app with the Gui stage and the canvas renderer installed, a screen to build
// controls on, and a "world" node that records what reaches the game past the controls.
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/gfx/nodes/CanvasRenderer.h"
#include "engine/input/Input.h"
#include "engine/ui/Gui.h"
#include "support/AppHarness.h"

namespace kel::test {

/// Records every event that reaches unhandled_input (what the game would see).
class WorldProbe : public Node {
public:
    WorldProbe() : Node("World") {}
    std::vector<InputEvent> seen;
    int count(InputType type) const {
        int n = 0;
        for (const auto& e : seen) n += e.type == type;
        return n;
    }
    int key_presses() const {
        int n = 0;
        for (const auto& e : seen) n += e.type == InputType::KEY && e.pressed;
        return n;
    }
    int touches(bool from_mouse) const {
        int n = 0;
        for (const auto& e : seen) n += e.type == InputType::TOUCH && e.from_mouse == from_mouse;
        return n;
    }

protected:
    void unhandled_input(InputEvent& e) override { seen.push_back(e); }
};

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.ok()) << h.error();
        Input::get().install_default_actions();
        gui = Gui::install(h.tree());
        renderer = CanvasRenderer::install(h.app());
        auto s = std::make_unique<Node>("Screen");
        screen = s.get();
        world = screen->make<WorldProbe>();
        h.tree().change_screen_to(std::move(s), "test");
        h.step();
        ASSERT_EQ(h.tree().current_screen(), screen);
    }

    /// Left click through the app (the platform adds its emulated touch).
    void click(glm::vec2 p) {
        h.mouse_button(MouseButton::LEFT, true, p);
        h.step();
        h.mouse_button(MouseButton::LEFT, false, p);
        h.step();
    }
    void tap(glm::vec2 p, int finger = 0) {
        h.touch(TouchPhase::PRESS, p, finger);
        h.step();
        h.touch(TouchPhase::RELEASE, p, finger);
        h.step();
    }

    AppHarness h;
    Gui* gui = nullptr;
    CanvasRenderer* renderer = nullptr;
    Node* screen = nullptr;
    WorldProbe* world = nullptr;
};

} // namespace kel::test
