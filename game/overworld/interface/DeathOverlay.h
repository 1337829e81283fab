// The card shown when the runner dies ("DeathOverlay", layer 60): the cause,
// what the chrono-rewind keeps and resets, and two buttons, rewind or quit to
// the main menu. Hidden until a death; works through the pause.
#pragma once

#include "engine/gfx/nodes/CanvasLayerNode.h"

#include <string>

namespace kel {
class Button;
class Control;
class Label;
}

namespace kel::game {

class DeathOverlay : public CanvasLayerNode {
public:
    static constexpr int LAYER = 60;
    static constexpr const char* REWIND_TEXT = "REWIND THE CHRONO-CORE  (KEEPS: HOOK RANGE)";

    DeathOverlay();

    /// Input mode DEAD, the cause and the kept upgrades on the card, shown.
    void show_death(const std::string& cause);
    void hide_overlay();

    Label* cause_label() const { return _cause; }
    Label* info_label() const { return _info; }
    Button* rewind_button() const { return _rewind; }
    Button* quit_button() const { return _quit; }

protected:
    void ready() override;
    void notification(Notification what) override;

private:
    void _on_rewind();
    void _on_quit();
    void _fit();

    Control* _card = nullptr;
    Label* _cause = nullptr;
    Label* _info = nullptr;
    Button* _rewind = nullptr;
    Button* _quit = nullptr;
};

} // namespace kel::game
