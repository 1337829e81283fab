/*
 * Builds the look of the standard controls in code: each style slot gets a StyleBoxFlat with
 * literal colours, border and radius, and the button and check box variants are copies of a base
 * box with a few fields changed. make_default() returns a new Theme on each call, while
 * default_theme() keeps one such instance and hands out the same one every time.
 */
#include "engine/ui/Theme.h"

namespace kel {

ThemeRef Theme::make_default() {
    auto t = std::make_shared<Theme>();
    t->font = Font::default_font();

    auto panel = StyleBoxFlat::make({0.05f, 0.06f, 0.1f, 0.94f}, {0.45f, 0.55f, 0.8f, 0.5f}, 1.0f, 10.0f);
    panel->set_content_margins(14, 10);
    t->panel = panel;

    auto normal = StyleBoxFlat::make({0.1f, 0.12f, 0.2f, 0.95f}, {0.45f, 0.6f, 0.95f, 0.8f}, 2.0f, 10.0f);
    normal->set_content_margins(18, 8);
    // Copied after the margins are set, so hover, pressed and disabled share the 18/8 margins, 2
    // px border and radius, and a button asks for the same space in every state.
    auto hover = normal->copy();
    hover->bg_color = {0.15f, 0.18f, 0.3f, 0.97f};
    hover->border_color = {0.6f, 0.75f, 1.0f, 1.0f};
    hover->shadow_color = {0.45f, 0.6f, 1.0f, 0.25f};
    hover->shadow_size = 8.0f;
    auto pressed = normal->copy();
    pressed->bg_color = {0.07f, 0.08f, 0.14f, 0.98f};
    pressed->border_color = {0.7f, 0.82f, 1.0f, 1.0f};
    auto disabled = normal->copy();
    disabled->bg_color = {0.09f, 0.09f, 0.11f, 0.8f};
    disabled->border_color = {0.35f, 0.36f, 0.4f, 0.6f};
    // A ring outside the button: the rect grows by 3 px and the 2 px border is drawn inward from
    // there, leaving a 1 px gap.
    auto focus = StyleBoxFlat::make(Color::transparent(), {0.85f, 0.9f, 1.0f, 0.85f}, 2.0f, 12.0f);
    focus->draw_center = false;
    focus->expand_margin = SideWidths(3.0f);
    t->button_normal = normal;
    t->button_hover = hover;
    t->button_pressed = pressed;
    t->button_disabled = disabled;
    t->button_focus = focus;

    t->slider_track = StyleBoxFlat::make({0.2f, 0.22f, 0.3f, 1.0f}, Color::transparent(), 0.0f, 3.0f);
    t->slider_fill = StyleBoxFlat::make({0.5f, 0.68f, 1.0f, 1.0f}, Color::transparent(), 0.0f, 3.0f);

    auto box = StyleBoxFlat::make({0.08f, 0.09f, 0.15f, 1.0f}, {0.5f, 0.62f, 0.95f, 0.9f}, 2.0f, 5.0f);
    auto box_on = box->copy();
    box_on->bg_color = {0.3f, 0.45f, 0.85f, 1.0f};
    box_on->border_color = {0.65f, 0.78f, 1.0f, 1.0f};
    t->check_box = box;
    t->check_box_checked = box_on;

    t->progress_background = StyleBoxFlat::make({0.08f, 0.09f, 0.14f, 0.9f}, {0.4f, 0.45f, 0.6f, 0.6f}, 1.0f, 6.0f);
    t->progress_fill = StyleBoxFlat::make({0.45f, 0.7f, 1.0f, 1.0f}, Color::transparent(), 0.0f, 6.0f);

    t->scroll_grabber = StyleBoxFlat::make({0.7f, 0.78f, 1.0f, 0.45f}, Color::transparent(), 0.0f, 3.0f);

    auto tip = StyleBoxFlat::make({0.03f, 0.04f, 0.08f, 0.96f}, {0.6f, 0.7f, 0.95f, 0.7f}, 1.0f, 6.0f);
    tip->set_content_margins(10, 6);
    tip->shadow_color = {0.0f, 0.0f, 0.0f, 0.5f};
    tip->shadow_size = 6.0f;
    t->tooltip_panel = tip;
    return t;
}

const ThemeRef& Theme::default_theme() {
    // Built once, on the first call. Every caller shares this object, so a change made through it
    // shows everywhere; use copy() for a separate look.
    static ThemeRef t = make_default();
    return t;
}

} // namespace kel
