// The default look of the controls: font, text colours and the styles of panels, buttons,
// sliders, check boxes, progress bars, scroll bars and tooltips. Controls read the theme of
// their nearest ancestor that has one, else Theme::default_theme(); per-control overrides
// (a button's own styles, a label's own colour) win over both.
#pragma once

#include <memory>

#include "engine/gfx/Color.h"
#include "engine/gfx/Font.h"
#include "engine/ui/StyleBox.h"

namespace kel {

struct Theme;
using ThemeRef = std::shared_ptr<Theme>;

struct Theme {
    FontRef font;                 // the platform's default font (DejaVu Sans Bold)
    int font_size = 18;           // pixels
    Color font_color{0.92f, 0.94f, 1.0f, 1.0f};
    Color font_disabled_color{0.55f, 0.57f, 0.62f, 1.0f};
    Color font_outline_color{0.0f, 0.0f, 0.0f, 1.0f};

    StyleRef panel;

    StyleRef button_normal, button_hover, button_pressed, button_disabled, button_focus;
    Color button_font_color{0.92f, 0.94f, 1.0f, 1.0f};
    Color button_font_hover_color{1.0f, 1.0f, 1.0f, 1.0f};
    Color button_font_pressed_color{0.85f, 0.9f, 1.0f, 1.0f};
    Color button_font_disabled_color{0.5f, 0.52f, 0.58f, 1.0f};
    float button_press_scale = 0.94f;   // a pressed button shrinks to this about its centre
    double button_shrink_time = 0.06;   // seconds to shrink on press
    double button_spring_time = 0.14;   // seconds to spring back on release

    StyleRef slider_track, slider_fill;
    Color slider_grabber_color{0.95f, 0.96f, 1.0f, 1.0f};
    float slider_grabber_radius = 9.0f; // pixels
    float slider_track_height = 6.0f;   // pixels

    StyleRef check_box, check_box_checked;
    Color check_mark_color{1.0f, 1.0f, 1.0f, 1.0f};
    float check_box_size = 22.0f;       // pixels
    float check_box_gap = 10.0f;        // pixels between the box and the text

    StyleRef progress_background, progress_fill;

    StyleRef scroll_grabber;
    float scroll_bar_width = 6.0f;      // pixels

    StyleRef tooltip_panel;
    int tooltip_font_size = 15;
    double tooltip_delay = 0.5;         // seconds of hover before a tooltip shows

    int separation = 4;                 // pixels between box children

    /// The shared default theme, built on first use.
    static const ThemeRef& default_theme();
    /// A theme with the default values (to change and hand to a subtree).
    static ThemeRef make_default();
    ThemeRef copy() const { return std::make_shared<Theme>(*this); }
};

} // namespace kel
