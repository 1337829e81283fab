/*
 * Draws its style box over the full rect, or nothing without a style.
 */
#include "engine/ui/Panel.h"

namespace kel {

Panel::Panel(std::string name, StyleRef style) : Control(std::move(name)), _style(std::move(style)) {}

void Panel::draw(Canvas& canvas) {
    if (StyleBox* s = style()) s->draw(canvas, Rect2({0.0f, 0.0f}, size()));
}

} // namespace kel
