/*
 * A nearly empty start screen: it sets the window's clear colour when an App exists, and the
 * cancel action or back request quits with code 0.
 */
#include "game/app/BootScreen.h"

#include "engine/core/SceneTree.h"
#include "engine/platform/App.h"

namespace kel::game {

BootScreen::BootScreen() : Node("BootScreen") {}

void BootScreen::ready() {
    if (App* app = App::instance()) app->set_clear_color({0.02f, 0.03f, 0.07f, 1.0f});
}

void BootScreen::unhandled_input(InputEvent& event) {
    if (event.type == InputType::BACK || event.is_action_pressed(ACTION_CANCEL)) {
        event.handled = true;
        tree()->quit(0);
    }
}

} // namespace kel::game
