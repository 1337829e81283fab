/*
 * Creates a label directly under its parent and dresses it in one call, so callers vary just the
 * name, text, size, color and boldness.
 */
#include "game/overworld/interface/OverlayStyle.h"

#include "engine/ui/Label.h"
#include "game/art/SectorArt.h"

namespace kel::game {

Label* OverlayStyle::label(Node* parent, const std::string& name, const std::string& text, int size, Color color,
                           float embolden) {
    auto* l = parent->make<Label>(name, text);
    l->set_font(SectorArt::heading_font(embolden, 1));
    l->set_font_size(size);
    l->set_color(color);
    l->set_outline(2, OUTLINE);
    l->set_mouse_filter(MouseFilter::IGNORE);
    return l;
}

} // namespace kel::game
