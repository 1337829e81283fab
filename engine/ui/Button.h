// A pressable button: flat styles per state (normal, hover, pressed, disabled, focus), text
// colours per state, a press that shrinks it about its centre and a release that springs it
// back, and the `pressed` signal. Mouse clicks and real touches press it (it fires on release
// inside, so a press can be taken back by sliding off); ACTION_ACCEPT presses it while it has
// focus. Toggle buttons flip `is_pressed` and emit `toggled` too.
//
//   auto* b = panel->make<Button>("StartButton", "PLAY");
//   b->pressed.connect(this, [this] { start(); });
//
// CheckBox is a toggle button drawn as a box with a tick, its text at the right.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Signal.h"
#include "engine/gfx/Font.h"
#include "engine/ui/Control.h"

namespace kel {

class Tween;

enum class ButtonState { NORMAL, HOVER, PRESSED, DISABLED };

class Button : public Control {
public:
    explicit Button(std::string name = "Button", std::string text = "");
    ~Button() override;

    void set_text(std::string text);
    const std::string& text() const { return _text; }
    void set_font(FontRef f);
    const Font* font() const;
    /// Pixels; -1 takes the theme's.
    void set_font_size(int px);
    int font_size() const { return _font_size > 0 ? _font_size : theme().font_size; }
    void set_text_align(TextAlign a) { _text_align = a; }
    /// Outline around the text (0: none).
    void set_text_outline(int px, Color c = Color::black()) { _outline = px; _outline_color = c; }

    /// Style of one state; nullptr goes back to the theme's.
    void set_style(ButtonState state, StyleRef style);
    /// The same style for normal, hover and pressed (and disabled when asked).
    void set_styles(StyleRef normal, StyleRef hover, StyleRef pressed, StyleRef disabled = nullptr);
    void set_focus_style(StyleRef style) { _focus_style = std::move(style); _has_focus_style = true; }
    StyleBox* style(ButtonState state) const;
    /// Text colour of one state (overrides the theme's); set_font_color sets all but disabled.
    void set_font_color(Color c);
    void set_font_color(ButtonState state, Color c);
    Color font_color(ButtonState state) const;

    void set_disabled(bool on);
    bool is_disabled() const { return _disabled; }
    void set_toggle_mode(bool on) { _toggle = on; }
    bool toggle_mode() const { return _toggle; }
    /// Toggle state; set_pressed emits `toggled` when it changes, set_pressed_no_signal never.
    void set_pressed(bool on);
    void set_pressed_no_signal(bool on);
    bool is_pressed() const { return _on; }
    /// Held down by a pointer right now (and the pointer over it).
    bool is_held() const { return _held && _inside; }

    /// Press feedback: scale on press (1 turns it off) and the two durations in seconds.
    void set_press_feedback(float scale, double shrink_time, double spring_time);
    float press_scale() const { return _press_scale >= 0.0f ? _press_scale : theme().button_press_scale; }

    /// The state drawn now.
    ButtonState draw_state() const;
    /// Area inside the normal style's margins.
    Rect2 content_rect() const;

    Signal<> pressed;
    Signal<bool> toggled;
    Signal<> button_down;
    Signal<> button_up;

    glm::vec2 content_minimum_size() const override;
    bool can_take_focus() const override { return !_disabled && Control::can_take_focus(); }
    void draw(Canvas& canvas) override;
    void pointer_cancelled() override;

protected:
    void gui_input(InputEvent& event, glm::vec2 local) override;
    void visibility_notify() override;
    /// Draws the text (CheckBox moves it).
    virtual void draw_content(Canvas& canvas, const Rect2& content, Color text_color);
    /// Text size at the current font.
    glm::vec2 text_size() const;
    /// A press and release completed over the button (or accept while focused).
    void activate();

private:
    void _press_start();
    void _press_end(bool inside);
    void _animate_to(float scale, double seconds, bool spring);

    std::string _text;
    FontRef _font;
    int _font_size = -1;
    TextAlign _text_align = TextAlign::CENTER;
    int _outline = 0;
    Color _outline_color = Color::black();
    StyleRef _styles[4];
    StyleRef _focus_style;
    bool _has_focus_style = false;
    Color _colors[4];
    bool _has_color[4] = {false, false, false, false};
    bool _disabled = false;
    bool _toggle = false;
    bool _on = false;
    bool _held = false;     // a pointer pressed it and has not let go
    bool _inside = false;   // that pointer is over it
    int _pointer = -1;      // -1 mouse, else the finger index
    float _press_scale = -1.0f;
    double _shrink_time = -1.0, _spring_time = -1.0;
    std::shared_ptr<Tween> _anim;
    mutable TextLayout _layout;
    mutable std::string _laid_text;
    mutable const Font* _laid_font = nullptr;
    mutable int _laid_size = 0;
};

class CheckBox : public Button {
public:
    explicit CheckBox(std::string name = "CheckBox", std::string text = "", bool checked = false);
    glm::vec2 content_minimum_size() const override;

protected:
    void draw_content(Canvas& canvas, const Rect2& content, Color text_color) override;
};

} // namespace kel
