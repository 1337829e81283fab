// The first screen while the menus are being built: the game's name on the
// night sky; Escape, the back request or closing the window quits.
#pragma once

#include "engine/core/Node.h"

namespace kel::game {

class BootScreen : public Node {
public:
    BootScreen();

protected:
    void ready() override;
    void unhandled_input(InputEvent& event) override;
};

} // namespace kel::game
