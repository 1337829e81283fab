// Controls over a number in a range: Slider (dragged, stepped by arrow keys while focused)
// and ProgressBar (shows a fraction). Values are clamped to [min, max] and snapped to `step`
// from min (step 0: continuous). value_changed fires on every change made through set_value
// or the pointer; set_value_no_signal changes the value silently (filling a form from saved
// settings).
#pragma once

#include "engine/core/Signal.h"
#include "engine/ui/Control.h"

namespace kel {

class Range : public Control {
public:
    explicit Range(std::string name = "Range");

    void set_range(double min, double max, double step);
    void set_min(double v) { set_range(v, _max, _step); }
    void set_max(double v) { set_range(_min, v, _step); }
    void set_step(double v) { set_range(_min, _max, v); }
    double min() const { return _min; }
    double max() const { return _max; }
    double step() const { return _step; }

    void set_value(double v);
    void set_value_no_signal(double v);
    double value() const { return _value; }
    /// 0..1 across the range.
    double ratio() const;
    void set_ratio(double r) { set_value(_min + (_max - _min) * r); }
    /// What set_value would store for v.
    double snapped(double v) const;

    Signal<double> value_changed;

private:
    double _min = 0.0, _max = 100.0, _step = 1.0, _value = 0.0;
};

class Slider : public Range {
public:
    explicit Slider(std::string name = "Slider");

    /// The track, the filled part and the grabber (nullptr / < 0 take the theme's).
    void set_track_style(StyleRef s) { _track = std::move(s); }
    void set_fill_style(StyleRef s) { _fill = std::move(s); }
    void set_grabber(Color c, float radius = -1.0f) { _grabber = c; _has_grabber = true; _grab_r = radius; }
    bool is_dragging() const { return _drag_pointer != NO_DRAG; }
    float grabber_radius() const { return _grab_r > 0.0f ? _grab_r : theme().slider_grabber_radius; }
    /// The value at a local x (snapped).
    double value_at(float local_x) const;
    /// Local x of the grabber's centre.
    float grabber_x() const;

    glm::vec2 content_minimum_size() const override;
    void draw(Canvas& canvas) override;
    void pointer_cancelled() override { _drag_pointer = NO_DRAG; }

protected:
    void gui_input(InputEvent& event, glm::vec2 local) override;

private:
    static constexpr int NO_DRAG = -2;  // -1 is the mouse, >= 0 a finger
    StyleRef _track, _fill;
    Color _grabber;
    bool _has_grabber = false;
    float _grab_r = -1.0f;
    int _drag_pointer = NO_DRAG;
};

class ProgressBar : public Range {
public:
    explicit ProgressBar(std::string name = "ProgressBar");
    void set_background_style(StyleRef s) { _bg = std::move(s); }
    void set_fill_style(StyleRef s) { _fill = std::move(s); }
    /// Fill colour (keeps the fill style's shape); alpha 0 uses the style's own colour.
    void set_fill_color(Color c) { _fill_color = c; }
    glm::vec2 content_minimum_size() const override { return {8.0f, 8.0f}; }
    void draw(Canvas& canvas) override;

private:
    StyleRef _bg, _fill;
    Color _fill_color = Color::transparent();
};

} // namespace kel
