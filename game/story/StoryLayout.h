// What the two story screens share: one scale for the window's text, one-line
// labels shrunk to fit their room, and what counts as a tap.
#pragma once

#include "engine/core/InputEvent.h"
#include "engine/platform/App.h"
#include "engine/ui/Label.h"

#include <algorithm>
#include <cmath>

namespace kel::game::story_layout {

/// Text scale for a window: 1 on a 1280 x 720 desktop, growing with larger
/// windows; a phone held upright reads its width against 720 so the words stay
/// readable there too.
inline float text_scale(float w, float h) {
    float landscape = std::min(w / 1280.0f, h / 720.0f);
    float portrait = 0.9f * std::min(w / 720.0f, h / 1280.0f);
    return std::clamp(std::max(landscape, portrait), 0.5f, 2.5f);
}

/// Font size `px`, or smaller when the label's one line of text would be
/// wider than `max_w` pixels. Heavy outlined glyphs reach a little beyond their
/// advance, so a few percent are kept free.
inline int fitted_size(Label* l, int px, float max_w) {
    px = std::max(8, px);
    l->set_font_size(px);
    max_w *= 0.94f;
    float tw = l->text_size().x;
    if (tw > max_w && tw > 0.0f) {
        px = std::max(8, int(std::floor(float(px) * max_w / tw)));
        l->set_font_size(px);
    }
    return px;
}

/// A tap on the film or a chapter: a finger press, a mouse button other than
/// the wheel, or accept (Enter, the pad's A). A left click arrives twice, as
/// the button and as the touch made from it; the touch speaks for it, so one
/// click is one tap.
inline bool is_tap(const InputEvent& event) {
    if (event.is_action_pressed(ACTION_ACCEPT)) return true;  // Enter or the pad's A
    if (event.type != InputType::MOUSE_BUTTON || !event.pressed) return event.is_touch_press();
    bool wheel = event.button == MouseButton::WHEEL_UP || event.button == MouseButton::WHEEL_DOWN;
    bool emulated = event.button == MouseButton::LEFT && App::instance() && App::instance()->touch_from_mouse();
    return !wheel && !emulated;
}

} // namespace kel::game::story_layout
