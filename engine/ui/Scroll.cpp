/*
 * Scrolls children vertically by placing them higher as the offset grows. set_scroll() only stores
 * the clamped offset and queues a sort; arrange() does the moving. Pointer events come in two
 * ways: intercept_pointer() watches those meant for a child and claims them once they become a
 * drag, while gui_input() handles those delivered to the scroll itself. Both share the same record
 * of the press, so a drag begun in one can continue in the other.
 */
#include "engine/ui/Scroll.h"

#include <algorithm>
#include <cmath>

namespace kel {

Scroll::Scroll(std::string name) : Container(std::move(name)) {
    set_mouse_filter(MouseFilter::STOP);
    set_clip_contents(true);
    set_intercepts_pointer(true);
}

float Scroll::_content_height() const {
    float h = 0.0f;
    // Children share the same top and are not stacked, so the tallest one sets the height.
    for_each_layout_child([&](Control* c) { h = std::max(h, c->minimum_size().y); });
    return h;
}

float Scroll::max_scroll() const { return std::max(0.0f, _content_height() - size().y); }

void Scroll::set_scroll(float px) {
    float v = std::clamp(px, 0.0f, max_scroll());
    if (v == _scroll) return;
    _scroll = v;
    queue_sort();
    scrolled.emit(v);
}

glm::vec2 Scroll::content_minimum_size() const {
    float w = 0.0f;
    for_each_layout_child([&](Control* c) { w = std::max(w, c->minimum_size().x); });
    return {w, 0.0f};
}

void Scroll::arrange() {
    // Content may have shrunk or the view grown since the last sort. The field is set directly, so
    // no new sort is queued from inside this one and scrolled does not fire.
    _scroll = std::clamp(_scroll, 0.0f, max_scroll());
    for (Control* c : layout_children()) {
        float h = std::max(c->minimum_size().y, size().y);
        // Only the placement is rounded to whole pixels; _scroll keeps its fraction.
        c->set_rect({{0.0f, -std::round(_scroll)}, {size().x, h}});
    }
}

void Scroll::ensure_visible(const Control* c) {
    if (!c || !is_ancestor_of(c)) return;
    // Transforms are only right once pending layout is done. The second sort below is needed
    // because set_scroll() merely queues one.
    sort_now();
    // c's rect in this scroll's space.
    Transform2D to_here = global_transform().affine_inverse() * c->global_transform();
    float top = to_here.xform({0.0f, 0.0f}).y, bottom = to_here.xform(c->size()).y;
    // Scrolls by just the hidden amount: in a view 100 high at scroll 40, a child spanning 120 to
    // 150 moves the scroll to 90.
    if (top < 0.0f) set_scroll(_scroll + top);
    else if (bottom > size().y) set_scroll(_scroll + (bottom - size().y));
    sort_now();
}

// Gives -1 for the mouse, the index for a finger and -2 for events to ignore, among them touches
// made from the mouse, which would repeat its drag.
int Scroll::_pointer_of(const InputEvent& ev) {
    if (ev.type == InputType::TOUCH) return ev.from_mouse ? -2 : ev.index;
    if (ev.type == InputType::MOUSE_BUTTON || ev.type == InputType::MOUSE_MOTION) return -1;
    return -2;
}

bool Scroll::_wheel(const InputEvent& ev) {
    if (ev.type != InputType::MOUSE_BUTTON || !ev.pressed) return false;
    if (ev.button != MouseButton::WHEEL_UP && ev.button != MouseButton::WHEEL_DOWN) return false;
    // With nothing to scroll the wheel event is not taken; at either end of a real range it still
    // is.
    if (max_scroll() <= 0.0f) return false;
    set_scroll(_scroll + (ev.button == MouseButton::WHEEL_UP ? -_wheel_step : _wheel_step));
    return true;
}

bool Scroll::intercept_pointer(InputEvent& ev, glm::vec2 local) {
    if (_wheel(ev)) return true;
    const int p = _pointer_of(ev);
    if (p == -2) return false;
    const bool press = (ev.type == InputType::MOUSE_BUTTON && ev.button == MouseButton::LEFT && ev.pressed) ||
                       ev.is_touch_press();
    const bool release = (ev.type == InputType::MOUSE_BUTTON && ev.button == MouseButton::LEFT && !ev.pressed) ||
                         ev.is_touch_release();
    const bool move = ev.type == InputType::MOUSE_MOTION || ev.is_touch_drag();
    if (press) {
        // Watch the press; the child under it gets it as usual.
        _tracking = true;
        _dragging = false;
        _pointer = p;
        _press_y = local.y;
        _press_scroll = _scroll;
        return false;
    }
    if (!_tracking || p != _pointer) return false;
    if (release) {
        _reset_drag();
        return false;
    }
    // Smaller movements stay with the child, so a slightly shaky click still works.
    if (move && max_scroll() > 0.0f && std::fabs(local.y - _press_y) >= DRAG_START) {
        _dragging = true;  // from now on the pointer is this scroll's (the Gui hands it over)
        // Measured from the press, not from the last event, so errors do not add up: pressed at y
        // 80 with scroll 30, a pointer now at 50 gives 60.
        set_scroll(_press_scroll - (local.y - _press_y));
        return true;
    }
    return false;
}

void Scroll::gui_input(InputEvent& ev, glm::vec2 local) {
    if (_wheel(ev)) {
        ev.handled = true;
        return;
    }
    const int p = _pointer_of(ev);
    if (p == -2) return;
    const bool press = (ev.type == InputType::MOUSE_BUTTON && ev.button == MouseButton::LEFT && ev.pressed) ||
                       ev.is_touch_press();
    const bool release = (ev.type == InputType::MOUSE_BUTTON && ev.button == MouseButton::LEFT && !ev.pressed) ||
                         ev.is_touch_release();
    const bool move = ev.type == InputType::MOUSE_MOTION || ev.is_touch_drag();
    // If intercept_pointer() already recorded this press, it skips this block and is simply marked
    // handled below.
    if (press && !_tracking) {
        _tracking = true;
        _dragging = false;
        _pointer = p;
        _press_y = local.y;
        _press_scroll = _scroll;
        ev.handled = true;
        return;
    }
    if (!_tracking || p != _pointer) return;
    ev.handled = true;
    if (release) {
        _reset_drag();
    } else if (move) {
        if (!_dragging && std::fabs(local.y - _press_y) >= DRAG_START) _dragging = true;
        if (_dragging) set_scroll(_press_scroll - (local.y - _press_y));
    }
}

void Scroll::draw_overlay(Canvas& canvas) {
    const float total = _content_height();
    if (total <= size().y || total <= 0.0f) return;
    const Theme& t = theme();
    StyleBox* s = t.scroll_grabber.get();
    if (!s) return;
    const float w = t.scroll_bar_width;
    // The bar's share of the view equals the view's share of the content, but at least 24 px: a
    // view of 200 over 800 gives 50. At scroll 300 of 600 its top is then at 75, halfway along its
    // travel.
    const float h = std::max(24.0f, size().y * size().y / total);
    const float y = (size().y - h) * (_scroll / std::max(1.0f, total - size().y));
    Rect2 bar({size().x - w - 2.0f, y}, {w, h});
    // Over the children (which scroll under it); brighter while dragging.
    if (_dragging) canvas.push_modulate({1, 1, 1, 1.6f});
    s->draw(canvas, bar);
    if (_dragging) canvas.pop_modulate();
}

} // namespace kel
