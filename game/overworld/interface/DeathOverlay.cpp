/*
 * Builds the death card once in ready, hidden, then reuses it for each death: show_death fills in
 * the texts, shows the card, scales it to the window and gives the rewind button focus. The
 * buttons end it in two ways, by asking the core loop for a rewind or by leaving for the main
 * menu. The label and button pointers are set in ready, so show_death must not be called earlier.
 */
#include "game/overworld/interface/DeathOverlay.h"

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/ui/Button.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Label.h"
#include "engine/ui/Rects.h"
#include "game/art/SectorArt.h"
#include "game/menus/MenuStyle.h"
#include "game/overworld/roles/SliceRoles.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/services/InputMode.h"
#include "game/services/Services.h"
#include "game/services/Sfx.h"

#include <algorithm>

namespace kel::game {

namespace {
const Color OUTLINE{0.02f, 0.01f, 0.05f, 0.9f};
}

DeathOverlay::DeathOverlay() : CanvasLayerNode("DeathOverlay", LAYER) { set_process_mode(ProcessMode::ALWAYS); }

void DeathOverlay::ready() {
    auto* dim = make<ColorRect>("DeathBackdrop", Color(0.02f, 0.01f, 0.05f, 0.86f));
    dim->set_preset(Preset::FULL_RECT);
    // The full-window backdrop takes the mouse, so clicks beside the card do not reach what lies
    // under it.
    dim->set_mouse_filter(MouseFilter::STOP);

    auto* card = dim->make<PanelContainer>(
        "DeathCard", SectorArt::box(Color(0.05f, 0.02f, 0.07f, 0.96f), Color(0.95f, 0.4f, 0.4f, 0.55f), 2,
                                    Color(0.95f, 0.25f, 0.3f, 0.18f), 26, 18));
    card->set_preset(Preset::CENTER);
    // Growing both ways from a centred anchor, with a centred pivot, keeps the card in the middle
    // whatever its text length or the scale set by _fit.
    card->set_grow(GrowDirection::BOTH, GrowDirection::BOTH);
    card->set_pivot_centered(true);
    _card = card;
    auto* col = card->make<VBox>("DeathColumn", 18);
    col->set_alignment(BoxAlign::CENTER);
    col->set_mouse_filter(MouseFilter::IGNORE);

    _cause = col->make<Label>("CauseLabel", "RUN FAILED");
    _cause->set_font(SectorArt::heading_font(0.9f, 2));
    _cause->set_font_size(40);
    _cause->set_color(Color(0.95f, 0.4f, 0.4f));
    _cause->set_outline(4, OUTLINE);
    _cause->set_shadow(Color(0.0f, 0.0f, 0.0f, 0.5f), {2.0f, 3.0f});
    _cause->set_align(TextAlign::CENTER);
    _cause->set_mouse_filter(MouseFilter::IGNORE);

    // Left empty here because the kept upgrades are only known at the time of death.
    _info = col->make<Label>("InfoLabel", "");
    _info->set_font(SectorArt::heading_font(0.35f, 0));
    _info->set_font_size(17);
    _info->set_color(Color(0.9f, 0.88f, 0.95f));
    _info->set_outline(2, OUTLINE);
    _info->set_align(TextAlign::CENTER);
    _info->set_line_spacing(6.0f);
    _info->set_mouse_filter(MouseFilter::IGNORE);

    col->make<Control>("DeathGap")->set_custom_minimum_size({10.0f, 6.0f});
    _rewind = col->make<Button>("RewindButton", REWIND_TEXT);
    MenuStyle::dress_button(*_rewind, 1.0f, 19.0f, SectorArt::AMBER);
    _rewind->set_custom_minimum_size({520.0f, 54.0f});
    _rewind->set_focus_mode(FocusMode::ALL);
    _rewind->pressed.connect(this, [this] { _on_rewind(); });
    _quit = col->make<Button>("QuitButton", "QUIT TO MENU");
    MenuStyle::dress_button(*_quit, 1.0f, 16.0f, SectorArt::ICE);
    _quit->set_custom_minimum_size({260.0f, 44.0f});
    _quit->set_focus_mode(FocusMode::ALL);
    _quit->pressed.connect(this, [this] { _on_quit(); });
    hide();
}

void DeathOverlay::notification(Notification what) {
    CanvasLayerNode::notification(what);
    if (what == Notification::WINDOW_RESIZED) _fit();
}

// The card keeps its design size where the window allows and shrinks in small ones.
void DeathOverlay::_fit() {
    // A resize can arrive before ready has built the card.
    if (!_card || !tree()) return;
    const glm::vec2 vp = tree()->viewport_size();
    // The larger of the two sizes is used, so text that needs more room than the card's present
    // size is still counted.
    const glm::vec2 sz = glm::max(_card->size(), _card->minimum_size());
    float fit = 1.0f;
    // The tighter axis decides and the scale never exceeds 1. A 600 x 400 card in a 500 x 400
    // window gets min(1, 470 / 600, 376 / 400), about 0.78. The size check avoids dividing by
    // zero.
    if (sz.x > 0.0f && sz.y > 0.0f) fit = std::min({1.0f, vp.x * 0.94f / sz.x, vp.y * 0.94f / sz.y});
    _card->set_scale(fit);
}

void DeathOverlay::show_death(const std::string& cause) {
    Services* s = Services::get();
    // Without services the card still appears, but the input mode stays as it was, the upgrades
    // read "None yet" and no sound plays.
    if (s) s->input_mode().set_mode(Mode::DEAD);
    _cause->set_text(cause);
    const std::string kept = s ? s->save().upgrade_summary() : std::string("None yet");
    _info->set_text(format("The Chrono-Core Failsafe can slingshot Kelvarine back to the sector edge.\n"
                           "Retained: %s\nResets: cores, fuel, orbit, threats.",
                           kept.c_str()));
    show();
    // Comes after both texts are set, since their lengths decide the card's size.
    _fit();
    // Focus lets a keyboard or pad confirm the rewind without the mouse.
    _rewind->grab_focus();
    if (s) s->sfx().play("thermal_warning", -2.0f);
}

void DeathOverlay::hide_overlay() { hide(); }

void DeathOverlay::_on_rewind() {
    hide_overlay();
    // Found by role, so the overlay needs no knowledge of the manager's class. The input mode is
    // not changed back here.
    if (auto* loop = tree()->find<CoreLoopRole>("CoreLoopManager")) loop->request_rewind();
}

void DeathOverlay::_on_quit() {
    SceneTree* t = tree();
    // The pause is set on the tree, not on this overlay, so it is lifted before the menu screen is
    // requested.
    t->set_pause(false);
    t->change_screen("scenes/ui/MainMenu");
}

} // namespace kel::game
