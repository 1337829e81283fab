/*
 * A push button driven by mouse, touch or the accept action. gui_input() records which pointer
 * holds the button; press and release start the scale animation and emit button_down and
 * button_up, and a release inside goes on to activate(), which flips a toggle and emits pressed.
 * draw() derives the look from the held, hovered, toggled and disabled flags. Signal handlers may
 * destroy the button, so code that continues after an emit checks a life token first. CheckBox
 * reuses all of this in toggle mode and replaces the measuring and the content drawing.
 */
#include "engine/ui/Button.h"

#include <cmath>

#include "engine/core/SceneTree.h"
#include "engine/core/Tween.h"
#include "engine/ui/Gui.h"

namespace kel {

Button::Button(std::string name, std::string text) : Control(std::move(name)), _text(std::move(text)) {
    set_focus_mode(FocusMode::ALL);
    update_minimum_size();
}

Button::~Button() {
    // The tween's callback captures this button, so it has to stop before the button goes.
    if (_anim) _anim->kill();
}

void Button::set_text(std::string text) {
    if (text == _text) return;
    _text = std::move(text);
    update_minimum_size();
}

void Button::set_font(FontRef f) {
    _font = std::move(f);
    update_minimum_size();
}

const Font* Button::font() const { return _font ? _font.get() : theme().font.get(); }

void Button::set_font_size(int px) {
    _font_size = px;
    update_minimum_size();
}

void Button::set_style(ButtonState state, StyleRef s) {
    _styles[int(state)] = std::move(s);
    update_minimum_size();
}

void Button::set_styles(StyleRef normal, StyleRef hover, StyleRef pressed_style, StyleRef disabled) {
    _styles[int(ButtonState::NORMAL)] = std::move(normal);
    _styles[int(ButtonState::HOVER)] = std::move(hover);
    _styles[int(ButtonState::PRESSED)] = std::move(pressed_style);
    // A null disabled style keeps the one set earlier, while the other three slots are overwritten
    // even by null.
    if (disabled) _styles[int(ButtonState::DISABLED)] = std::move(disabled);
    update_minimum_size();
}

// Looks for the state's own style, then slot 0, then the theme. A button given one custom look
// thus keeps it when hovered or pressed instead of switching to the theme's.
StyleBox* Button::style(ButtonState state) const {
    if (const StyleRef& s = _styles[int(state)]) return s.get();
    const Theme& t = theme();
    switch (state) {
    case ButtonState::NORMAL: return t.button_normal.get();
    case ButtonState::HOVER: return _styles[0] ? _styles[0].get() : t.button_hover.get();
    case ButtonState::PRESSED: return _styles[0] ? _styles[0].get() : t.button_pressed.get();
    case ButtonState::DISABLED: return _styles[0] ? _styles[0].get() : t.button_disabled.get();
    }
    return nullptr;
}

void Button::set_font_color(Color c) {
    for (ButtonState s : {ButtonState::NORMAL, ButtonState::HOVER, ButtonState::PRESSED}) set_font_color(s, c);
}

void Button::set_font_color(ButtonState state, Color c) {
    _colors[int(state)] = c;
    _has_color[int(state)] = true;
}

Color Button::font_color(ButtonState state) const {
    if (_has_color[int(state)]) return _colors[int(state)];
    const Theme& t = theme();
    switch (state) {
    case ButtonState::NORMAL: return t.button_font_color;
    case ButtonState::HOVER: return _has_color[0] ? _colors[0] : t.button_font_hover_color;
    case ButtonState::PRESSED: return _has_color[0] ? _colors[0] : t.button_font_pressed_color;
    // Unlike the hover and pressed colours, this one skips slot 0, so a custom text colour does
    // not carry over to a disabled button.
    case ButtonState::DISABLED: return t.button_font_disabled_color;
    }
    return t.button_font_color;
}

void Button::set_disabled(bool on) {
    if (_disabled == on) return;
    _disabled = on;
    if (on) {
        // Disabling in mid-press drops the hold without emitting button_up or pressed.
        if (_held) pointer_cancelled();
        release_focus();
    }
}

void Button::set_pressed(bool on) {
    // toggled is emitted only on a real change, and not at all outside toggle mode. pressed is
    // left to activate().
    if (!_toggle || _on == on) return;
    _on = on;
    toggled.emit(on);
}

void Button::set_pressed_no_signal(bool on) {
    if (_toggle) _on = on;
}

// A negative time selects the theme's time when an animation starts; 0 makes the scale change at
// once.
void Button::set_press_feedback(float scale, double shrink_time, double spring_time) {
    _press_scale = scale;
    _shrink_time = shrink_time;
    _spring_time = spring_time;
}

ButtonState Button::draw_state() const {
    if (_disabled) return ButtonState::DISABLED;
    // A held pointer that slides off no longer shows as pressed, and does again once it slides
    // back. A toggle that is on looks pressed without being held.
    if ((_held && _inside) || (_toggle && _on)) return ButtonState::PRESSED;
    if (is_hovered()) return ButtonState::HOVER;
    return ButtonState::NORMAL;
}

Rect2 Button::content_rect() const {
    Rect2 r({0.0f, 0.0f}, size());
    // The NORMAL style's margins serve all states, so the text does not shift when another state's
    // style has different ones.
    StyleBox* s = style(ButtonState::NORMAL);
    return s ? s->content_rect(r) : r;
}

glm::vec2 Button::text_size() const {
    const Font* f = font();
    if (!f || _text.empty()) return {0.0f, 0.0f};
    // Layout is redone only when the text, font or size has changed. draw_content() draws the
    // _layout left here, so both must go through this call.
    if (_laid_text != _text || _laid_font != f || _laid_size != font_size()) {
        TextLayoutOptions o;
        o.size = font_size();
        o.align = TextAlign::CENTER;
        _layout = f->layout(_text, o);
        _laid_text = _text;
        _laid_font = f;
        _laid_size = font_size();
    }
    // Rounded up to whole units, so a text 40.2 wide reserves 41.
    return glm::ceil(_layout.size);
}

glm::vec2 Button::content_minimum_size() const {
    glm::vec2 m = text_size();
    if (StyleBox* s = style(ButtonState::NORMAL)) m += s->minimum_size();
    return m;
}

// ---- input ------------------------------------------------------------------------------

void Button::gui_input(InputEvent& ev, glm::vec2 local) {
    if (ev.type == InputType::KEY || ev.type == InputType::ACTION || ev.type == InputType::PAD_BUTTON) {
        if (ev.is_action_pressed(ACTION_ACCEPT)) {
            // Marked before the disabled test, so a disabled button still consumes the accept
            // press.
            ev.handled = true;
            if (_disabled) return;
            // A short press-and-spring so the keyboard press shows.
            _animate_to(press_scale(), _shrink_time >= 0 ? _shrink_time : theme().button_shrink_time, false);
            // Taken before activate(), since a handler may destroy this button and the members
            // below could then no longer be touched.
            auto life = life_token();
            activate();
            if (life.expired()) return;
            _animate_to(1.0f, _spring_time >= 0 ? _spring_time : theme().button_spring_time, true);
        }
        return;
    }
    if (_disabled) return;
    switch (ev.type) {
    case InputType::MOUSE_BUTTON:
        if (ev.button != MouseButton::LEFT) return;
        if (ev.pressed && !_held) {
            _held = true;
            // -1 stands for the mouse, while a touch stores its own index. Later events count only
            // if they come from the pointer that started the press, so a second finger cannot
            // release the first one's hold.
            _pointer = -1;
            _inside = true;
            ev.handled = true;
            _press_start();
        } else if (!ev.pressed && _held && _pointer == -1) {
            ev.handled = true;
            _press_end(has_point(local));
        }
        break;
    case InputType::MOUSE_MOTION:
        if (_held && _pointer == -1) _inside = has_point(local);
        break;
    case InputType::TOUCH:
        if (ev.from_mouse) return;  // the mouse event itself was ours already
        if (ev.phase == TouchPhase::PRESS && !_held) {
            _held = true;
            _pointer = ev.index;
            _inside = true;
            ev.handled = true;
            _press_start();
        } else if (_held && _pointer == ev.index) {
            ev.handled = true;
            if (ev.phase == TouchPhase::DRAG) _inside = has_point(local);
            else if (ev.phase == TouchPhase::RELEASE) _press_end(has_point(local) && !ev.cancelled);
        }
        break;
    default:
        break;
    }
}

void Button::_press_start() {
    _animate_to(press_scale(), _shrink_time >= 0 ? _shrink_time : theme().button_shrink_time, false);
    button_down.emit();
}

void Button::_press_end(bool inside) {
    // Cleared before the signals go out, so a handler that disables the button finds no hold left
    // to cancel.
    _held = false;
    _inside = false;
    _animate_to(1.0f, _spring_time >= 0 ? _spring_time : theme().button_spring_time, true);
    auto life = life_token();
    button_up.emit();
    if (life.expired()) return;
    if (inside) activate();
}

void Button::activate() {
    auto life = life_token();
    if (_toggle) {
        _on = !_on;
        // Emitted after the flip and before pressed, so handlers of both signals read the new
        // state.
        toggled.emit(_on);
        if (life.expired()) return;
    }
    pressed.emit();
}

// Ends a hold silently: a button_down may therefore have no matching button_up.
void Button::pointer_cancelled() {
    if (!_held) return;
    _held = false;
    _inside = false;
    _animate_to(1.0f, _spring_time >= 0 ? _spring_time : theme().button_spring_time, true);
}

void Button::visibility_notify() {
    Control::visibility_notify();
    if (!is_visible_in_tree()) {
        _held = false;
        _inside = false;
        if (_anim) _anim->kill();
        // Set at once rather than animated, so the button is at full size when it is shown again.
        set_feedback_scale(1.0f);
    }
}

// Replaces any running animation and starts from the current scale. Let go at 0.95 while shrinking
// from 1 to 0.9, the button springs from 0.95 back to 1 without a jump. The BACK curve overshoots
// the target a little before settling.
void Button::_animate_to(float target, double seconds, bool spring) {
    if (_anim) _anim->kill();
    _anim.reset();
    // Tweens come from the tree, so outside it the scale is simply set.
    if (!tree() || seconds <= 0.0 || feedback_scale() == target) {
        set_feedback_scale(target);
        return;
    }
    _anim = tree()->create_tween(this);
    _anim->tween_method<float>([this](float s) { set_feedback_scale(s); }, feedback_scale(), target, seconds)
        .set_trans(spring ? Trans::BACK : Trans::QUAD)
        .set_ease(EaseType::OUT);
}

// ---- drawing ----------------------------------------------------------------------------

void Button::draw(Canvas& canvas) {
    const ButtonState state = draw_state();
    const Rect2 r({0.0f, 0.0f}, size());
    const bool dim = state == ButtonState::DISABLED && !_styles[int(ButtonState::DISABLED)] && _styles[0];
    // A button with its own look but no disabled style shows that look faded.
    if (dim) canvas.push_modulate({0.75f, 0.75f, 0.75f, 0.55f});
    if (StyleBox* s = style(state)) s->draw(canvas, r);
    draw_content(canvas, content_rect(), font_color(state));
    if (dim) canvas.pop_modulate();
    if (has_focus()) {
        Gui* g = gui();
        // A focus style set to null wins over the theme's, which leaves the button without a focus
        // mark.
        StyleBox* fs = _has_focus_style ? _focus_style.get() : theme().button_focus.get();
        if (fs && g && g->focus_visible()) fs->draw(canvas, r);
    }
}

void Button::draw_content(Canvas& canvas, const Rect2& content, Color text_color) {
    const Font* f = font();
    if (!f || _text.empty()) return;
    // Must come before drawing, because it also brings _layout up to date.
    glm::vec2 ts = text_size();
    glm::vec2 o = content.position;
    // Floored to a whole offset: a text 41 wide in 100 starts at 29, not 29.5.
    if (_text_align == TextAlign::CENTER) o.x += std::floor((content.size.x - ts.x) * 0.5f);
    else if (_text_align == TextAlign::RIGHT) o.x += content.size.x - ts.x;
    o.y += std::floor((content.size.y - ts.y) * 0.5f);
    TextStyle st;
    st.size = font_size();
    st.color = text_color;
    st.outline_size = _outline;
    st.outline_color = _outline_color;
    canvas.draw_text_layout(*f, o, _layout, st);
}

// ---- CheckBox ---------------------------------------------------------------------------

CheckBox::CheckBox(std::string name, std::string text, bool checked) : Button(std::move(name), std::move(text)) {
    // Toggle mode has to be on first; set_pressed_no_signal() ignores the value otherwise.
    set_toggle_mode(true);
    set_pressed_no_signal(checked);
    auto flat = StyleBoxEmpty::make();
    flat->set_content_margins(2.0f);
    set_styles(flat, flat, flat, flat);
    // Scale 1 with zero times turns the press animation off.
    set_press_feedback(1.0f, 0.0, 0.0);
    set_text_align(TextAlign::LEFT);
}

glm::vec2 CheckBox::content_minimum_size() const {
    const Theme& t = theme();
    glm::vec2 ts = text_size();
    // The gap counts only when there is text. With a box of 20, a gap of 6 and a text 50 wide the
    // row needs 76, without text just 20, plus the style's own minimum.
    glm::vec2 m(t.check_box_size + (ts.x > 0 ? t.check_box_gap + ts.x : 0.0f), std::max(t.check_box_size, ts.y));
    if (StyleBox* s = style(ButtonState::NORMAL)) m += s->minimum_size();
    return m;
}

void CheckBox::draw_content(Canvas& canvas, const Rect2& content, Color text_color) {
    const Theme& t = theme();
    const float b = t.check_box_size;
    Rect2 box({content.position.x, content.position.y + std::floor((content.size.y - b) * 0.5f)}, {b, b});
    StyleBox* s = is_pressed() ? t.check_box_checked.get() : t.check_box.get();
    if (s) s->draw(canvas, box);
    if (is_pressed()) {
        const glm::vec2 p = box.position;
        // Corners are fractions of the box side, so the tick grows with it. For a side of 20 they
        // are (4.8, 10.4), (8.6, 14) and (15.4, 6), with a stroke of 2.4.
        const glm::vec2 tick[3] = {p + glm::vec2(b * 0.24f, b * 0.52f), p + glm::vec2(b * 0.43f, b * 0.7f),
                                   p + glm::vec2(b * 0.77f, b * 0.3f)};
        canvas.draw_polyline(tick, t.check_mark_color, std::max(2.0f, b * 0.12f));
    }
    // The label gets what is left to the right of the box and gap, never less than zero width, and
    // the base class aligns the text inside it.
    Rect2 rest({box.end().x + t.check_box_gap, content.position.y},
               {std::max(0.0f, content.end().x - box.end().x - t.check_box_gap), content.size.y});
    Button::draw_content(canvas, rest, text_color);
}

} // namespace kel
