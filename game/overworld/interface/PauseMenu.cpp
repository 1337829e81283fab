/*
 * Builds the pause overlay in code once the node is ready, and rebuilds it whole when the window
 * is resized, since its sizes are computed at build time. Presses are passed on through the menu's
 * own signals, which outlive the buttons, so listeners stay connected across rebuilds.
 */
#include "game/overworld/interface/PauseMenu.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneTree.h"
#include "engine/ui/Button.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Label.h"
#include "engine/ui/Rects.h"
#include "game/art/SectorArt.h"
#include "game/menus/MenuStyle.h"

namespace kel::game {

PauseMenu::PauseMenu() : CanvasLayerNode(NAME, LAYER) {
    set_process_mode(ProcessMode::ALWAYS);
    hide();
}

void PauseMenu::ready() { _build(); }

Button* PauseMenu::_button(Control* list, const char* name, const char* text) {
    const float k = MenuStyle::scale_for(tree()->viewport_size());
    auto* b = list->make<Button>(name, text);
    MenuStyle::dress_button(*b, k, 17);
    // Never smaller than the menus' least target (a small window scales the rest below it).
    b->set_custom_minimum_size({std::round(BUTTON_W * k), std::max(std::round(BUTTON_H * k), MenuStyle::MIN_TOUCH)});
    return b;
}

void PauseMenu::_build() {
    // Read before the old controls are removed, so refocus() at the end can return the focus by
    // name to the new ones.
    const std::string focused = MenuStyle::focused_under(_root);
    if (_root) {
        remove_child(_root);
        _root = nullptr;
    }
    const float k = MenuStyle::scale_for(tree()->viewport_size());
    auto* dim = add(std::make_unique<ColorRect>("PauseDim", DIM));
    dim->set_preset(Preset::FULL_RECT);
    dim->set_mouse_filter(MouseFilter::STOP);  // the world beneath takes no clicks
    _root = dim;

    auto* center = dim->make<Center>("PauseCenter");
    center->set_preset(Preset::FULL_RECT);
    center->set_mouse_filter(MouseFilter::IGNORE);
    auto* list = center->make<VBox>("PauseList", int(std::lround(GAP * k)));
    list->set_mouse_filter(MouseFilter::IGNORE);

    auto* title = list->add(MenuStyle::label("PauseTitle", "PAUSED", TITLE_SIZE, SectorArt::AMBER, k, 0.9f, 6));
    title->set_align(TextAlign::CENTER);
    // Taller than the text, which sits at the top: at scale 1 the row is 34 + 22 = 56 px, and the
    // spare height separates title and buttons.
    title->set_custom_minimum_size({0.0f, std::round((TITLE_SIZE + 22.0f) * k)});
    title->set_valign(VAlign::TOP);

    // Replaced on each build because the old button went with the old root; open() focuses through
    // this pointer.
    _resume = _button(list, "PauseResumeButton", "RESUME");
    _resume->pressed.connect(this, [this] { resume_pressed.emit(); });
    _button(list, "PauseSettingsButton", "SETTINGS")->pressed.connect(this, [this] { settings_pressed.emit(); });
    _button(list, "PauseQuitButton", "QUIT TO MENU")->pressed.connect(this, [this] { quit_pressed.emit(); });
    MenuStyle::refocus(_root, focused);
}

void PauseMenu::open() {
    show();
    // Null until ready() has built the buttons.
    if (_resume) _resume->grab_focus();
}

void PauseMenu::notification(Notification what) {
    CanvasLayerNode::notification(what);
    // Before ready() a resize needs no rebuild: the first build reads the current window size.
    if (what == Notification::WINDOW_RESIZED && is_ready()) _build();
}

} // namespace kel::game
