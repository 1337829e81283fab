// PauseMenu: the overworld's pause overlay ("PauseMenu", drawing layer 50): a dim over the
// whole window, "PAUSED" and three buttons. It only shows and reports presses; the world
// builder decides what resume, settings and quit do.
#pragma once

// Runs through the program-wide pause (it is what the player uses while paused). Laid out
// in interface pixels at the menus' scale (1280 x 720 gives the design sizes: a 34 px
// title, buttons 240 x 42 and 10 apart), again when the window changes size.

#include "engine/core/Signal.h"
#include "engine/gfx/Color.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"

namespace kel {
class Button;
class Control;
} // namespace kel

namespace kel::game {

class PauseMenu : public CanvasLayerNode {
public:
    static constexpr const char* NAME = "PauseMenu";
    static constexpr int LAYER = 50;
    static constexpr Color DIM{0.0f, 0.0f, 0.0f, 0.72f};
    static constexpr float BUTTON_W = 240.0f;  ///< interface px
    static constexpr float BUTTON_H = 42.0f;   ///< interface px
    static constexpr float GAP = 10.0f;        ///< between buttons, interface px
    static constexpr float TITLE_SIZE = 34.0f; ///< interface px

    /// Built hidden.
    PauseMenu();

    /// Shows the menu with the keyboard focus on "RESUME".
    void open();
    void close() { hide(); }

    Signal<> resume_pressed;    ///< "RESUME"
    Signal<> settings_pressed;  ///< "SETTINGS"
    Signal<> quit_pressed;      ///< "QUIT TO MENU"

protected:
    void ready() override;
    void notification(Notification what) override;

private:
    void _build();
    Button* _button(Control* list, const char* name, const char* text);

    Control* _root = nullptr;
    Button* _resume = nullptr;
};

} // namespace kel::game
