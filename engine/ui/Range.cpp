/*
 * Keeps a number inside a stepped range and lets controls edit or show it. Values are stored only
 * after passing through snapped(), and only set_value emits the signal. Slider turns pointer
 * positions and left or right actions into set_value calls, with one field naming the pointer that
 * drags; ProgressBar just reads ratio().
 */
#include "engine/ui/Range.h"

#include <algorithm>
#include <cmath>

namespace kel {

// ---- Range ------------------------------------------------------------------------------

Range::Range(std::string name) : Control(std::move(name)) {}

// A max below min is raised to min, leaving a range of one value. The value is snapped last
// because snapped() reads the three fields set before it, and it may change here without a signal.
void Range::set_range(double mn, double mx, double st) {
    _min = mn;
    _max = std::max(mn, mx);
    _step = std::max(0.0, st);
    _value = snapped(_value);
}

double Range::snapped(double v) const {
    // clamp would let NaN through, so it becomes min; so do both infinities, even the positive
    // one.
    if (!std::isfinite(v)) v = _min;
    v = std::clamp(v, _min, _max);
    // Steps count from min, and max stays reachable off the grid: in 0..10 with step 4, 9 gives 8,
    // while 10 rounds up to 12 and is cut to 10.
    if (_step > 0.0) v = std::min(_max, _min + std::round((v - _min) / _step) * _step);
    return v;
}

double Range::ratio() const { return _max > _min ? (_value - _min) / (_max - _min) : 0.0; }

void Range::set_value(double v) {
    v = snapped(v);
    // Compared after snapping, so a drag within one step emits nothing. The value is stored before
    // the signal, so a listener reads the new one.
    if (v == _value) return;
    _value = v;
    value_changed.emit(v);
}

void Range::set_value_no_signal(double v) { _value = snapped(v); }

// ---- Slider -----------------------------------------------------------------------------

Slider::Slider(std::string name) : Range(std::move(name)) { set_focus_mode(FocusMode::ALL); }

glm::vec2 Slider::content_minimum_size() const {
    float r = grabber_radius();
    return {r * 4.0f, r * 2.0f + 4.0f};
}

// Inverse of grabber_x(): the grabber's centre travels from r to width - r. With width 120, r 10
// and range 0..100, x 35 gives 0.25 and so 25. A slider too narrow for any travel gives min.
double Slider::value_at(float x) const {
    float r = grabber_radius();
    float span = size().x - 2.0f * r;
    double k = span > 0.0f ? double((x - r) / span) : 0.0;
    return snapped(min() + (max() - min()) * std::clamp(k, 0.0, 1.0));
}

float Slider::grabber_x() const {
    float r = grabber_radius();
    return r + float(std::clamp(ratio(), 0.0, 1.0)) * std::max(0.0f, size().x - 2.0f * r);
}

void Slider::gui_input(InputEvent& ev, glm::vec2 local) {
    switch (ev.type) {
    case InputType::MOUSE_BUTTON:
        if (ev.button != MouseButton::LEFT) return;
        // One pointer drags at a time: a press while another holds the slider is left unhandled.
        if (ev.pressed && _drag_pointer == NO_DRAG) {
            _drag_pointer = -1;
            ev.handled = true;
            set_value(value_at(local.x));
        } else if (!ev.pressed && _drag_pointer == -1) {
            _drag_pointer = NO_DRAG;
            ev.handled = true;
        }
        break;
    case InputType::MOUSE_MOTION:
        if (_drag_pointer == -1) {
            ev.handled = true;
            set_value(value_at(local.x));
        }
        break;
    case InputType::TOUCH:
        // This touch only repeats a mouse event, which the mouse cases deal with.
        if (ev.from_mouse) return;
        if (ev.phase == TouchPhase::PRESS && _drag_pointer == NO_DRAG) {
            _drag_pointer = ev.index;
            ev.handled = true;
            set_value(value_at(local.x));
        } else if (_drag_pointer == ev.index) {
            ev.handled = true;
            if (ev.phase == TouchPhase::DRAG) set_value(value_at(local.x));
            else if (ev.phase == TouchPhase::RELEASE) _drag_pointer = NO_DRAG;
        }
        break;
    default:
        // The left and right moves (arrows, d-pad, stick) step the value.
        if (ev.pressed && (ev.is_action(ACTION_LEFT) || ev.is_action(ACTION_RIGHT))) {
            // A continuous range moves by a hundredth of its width, 0.01 for 0..1. The press
            // counts as handled even at either end, so it does not go on to move the focus.
            double st = step() > 0.0 ? step() : (max() - min()) / 100.0;
            ev.handled = true;
            set_value(value() + (ev.is_action(ACTION_LEFT) ? -st : st));
        }
        break;
    }
}

void Slider::draw(Canvas& canvas) {
    const Theme& t = theme();
    const float r = grabber_radius();
    const float th = t.slider_track_height;
    const float cy = size().y * 0.5f;
    Rect2 track({r * 0.5f, cy - th * 0.5f}, {std::max(0.0f, size().x - r), th});
    if (StyleBox* s = _track ? _track.get() : t.slider_track.get()) s->draw(canvas, track);
    const float gx = grabber_x();
    // The fill ends at the grabber's centre, so the disc drawn later covers its edge.
    Rect2 fill(track.position, {std::max(0.0f, gx - track.position.x), th});
    if (StyleBox* s = _fill ? _fill.get() : t.slider_fill.get(); s && fill.size.x > 0.0f) s->draw(canvas, fill);
    Color g = _has_grabber ? _grabber : t.slider_grabber_color;
    if (has_focus() || is_dragging()) canvas.draw_disc({gx, cy}, r + 4.0f, g.with_alpha(g.a * 0.25f));
    canvas.draw_disc({gx, cy}, r, g);
}

// ---- ProgressBar ------------------------------------------------------------------------

ProgressBar::ProgressBar(std::string name) : Range(std::move(name)) { set_range(0.0, 1.0, 0.0); }

void ProgressBar::draw(Canvas& canvas) {
    const Theme& t = theme();
    Rect2 r({0.0f, 0.0f}, size());
    if (StyleBox* s = _bg ? _bg.get() : t.progress_background.get()) s->draw(canvas, r);
    float k = float(std::clamp(ratio(), 0.0, 1.0));
    if (k <= 0.0f) return;
    Rect2 f(r.position, {r.size.x * k, r.size.y});
    StyleBox* s = _fill ? _fill.get() : t.progress_fill.get();
    if (!s) return;
    auto* flat = dynamic_cast<StyleBoxFlat*>(s);
    if (flat && _fill_color.a > 0.0f) {
        // The style may be shared through the theme, so the colour is set on a copy. Styles that
        // are not flat keep their own colours.
        StyleBoxFlat tinted = *flat;
        tinted.bg_color = _fill_color;
        tinted.draw(canvas, f);
    } else {
        s->draw(canvas, f);
    }
}

} // namespace kel
