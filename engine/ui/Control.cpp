/*
 * Turns anchors, offsets and minimum size into a rectangle and keeps it current as any of them
 * changes. The geometry setters write their inputs and end in _update_rect; a changed size then
 * goes down to child controls through _size_changed, while a changed minimum goes up through
 * _notify_parent_container. Containers are only marked for sorting here and arrange later. Focus
 * is held by the Gui, which is also told to forget a control that leaves the tree or is hidden.
 */
#include "engine/ui/Control.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneTree.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Gui.h"

namespace kel {

// The child count is read again on each step, so fn may append children during the walk.
void for_each_child_control(Node* node, const std::function<void(Control*)>& fn) {
    for (size_t i = 0; i < node->children().size(); ++i) {
        Node* c = node->children()[i].get();
        if (auto* ctl = dynamic_cast<Control*>(c)) fn(ctl);
        else if (!dynamic_cast<CanvasItem*>(c) && !dynamic_cast<CanvasLayerNode*>(c)) for_each_child_control(c, fn);
    }
}

Control::Control(std::string name) : CanvasItem(std::move(name)) {}

Control::~Control() = default;

// ---- geometry ---------------------------------------------------------------------------

Control* Control::_parent_control() const {
    // Must stop at the same node types as for_each_child_control. Otherwise a control could take
    // its area from a parent whose resize never reaches it.
    for (Node* p = parent(); p; p = p->parent()) {
        if (auto* c = dynamic_cast<Control*>(p)) return c;
        if (dynamic_cast<CanvasItem*>(p) || dynamic_cast<CanvasLayerNode*>(p)) return nullptr;
    }
    return nullptr;
}

glm::vec2 Control::parent_area_size() const {
    if (Control* p = _parent_control()) return p->size();
    return canvas_size();
}

glm::vec2 Control::minimum_size() const { return glm::max(_custom_min, content_minimum_size()); }

void Control::_update_rect() {
    if (_updating > 4) return;  // a content size that depends on itself; settle next time
    ++_updating;
    const glm::vec2 ps = parent_area_size();
    glm::vec2 lt(_anchor[0] * ps.x + _offset[0], _anchor[1] * ps.y + _offset[1]);
    glm::vec2 rb(_anchor[2] * ps.x + _offset[2], _anchor[3] * ps.y + _offset[3]);
    glm::vec2 pos = lt, sz = rb - lt;
    const glm::vec2 mn = minimum_size();
    // Growth changes the resolved rect but not the offsets, so the control shrinks back when its
    // minimum does. With BOTH, a zero-width rect at 400 and a minimum of 101 becomes 350 to 451.
    auto grow = [](float& p, float& s, float m, GrowDirection g) {
        if (s >= m) return;
        float d = m - s;
        if (g == GrowDirection::BEGIN) p -= d;
        else if (g == GrowDirection::BOTH) p -= std::floor(d * 0.5f);
        s = m;
    };
    grow(pos.x, sz.x, mn.x, _grow_h);
    grow(pos.y, sz.y, mn.y, _grow_v);
    _pos = pos;
    // Moving alone notifies nobody, since children are placed relative to this control. The new
    // size is stored first because the children read it in parent_area_size.
    if (sz != _size) {
        _size = sz;
        _size_changed();
    }
    --_updating;
}

// Children are resolved before the hook and the signal, so handlers see their anchored rects up to
// date. A container's own arrangement is still pending then.
void Control::_size_changed() {
    for_each_child_control(this, [](Control* c) { c->_update_rect(); });
    if (auto* self = dynamic_cast<Container*>(this)) self->queue_sort();
    on_resized();
    resized.emit();
}

// Solves the anchor formula for the offsets. With a parent 800 wide, anchors at 0.5, width 100 and
// p.x 420, they become 20 and 120. The current size is written in, including any growth to the
// minimum, so a later smaller minimum no longer shrinks the control.
void Control::set_position(glm::vec2 p) {
    const glm::vec2 ps = parent_area_size();
    _offset[0] = p.x - _anchor[0] * ps.x;
    _offset[1] = p.y - _anchor[1] * ps.y;
    _offset[2] = p.x + _size.x - _anchor[2] * ps.x;
    _offset[3] = p.y + _size.y - _anchor[3] * ps.y;
    _update_rect();
}

void Control::set_size(glm::vec2 s) {
    const glm::vec2 ps = parent_area_size();
    _offset[0] = _pos.x - _anchor[0] * ps.x;
    _offset[1] = _pos.y - _anchor[1] * ps.y;
    _offset[2] = _pos.x + s.x - _anchor[2] * ps.x;
    _offset[3] = _pos.y + s.y - _anchor[3] * ps.y;
    _update_rect();
}

// Does not itself notify the parent container, so a container can place its children with it
// without queuing another sort.
void Control::set_rect(const Rect2& r) {
    const glm::vec2 ps = parent_area_size();
    _offset[0] = r.position.x - _anchor[0] * ps.x;
    _offset[1] = r.position.y - _anchor[1] * ps.y;
    _offset[2] = r.position.x + r.size.x - _anchor[2] * ps.x;
    _offset[3] = r.position.y + r.size.y - _anchor[3] * ps.y;
    _update_rect();
}

glm::vec2 Control::global_position() const {
    glm::vec2 p = _pos;
    if (CanvasItem* pi = parent_canvas_item(this)) p = pi->global_transform().xform(p);
    return p;
}

void Control::set_global_position(glm::vec2 p) {
    if (CanvasItem* pi = parent_canvas_item(this)) p = pi->global_transform().affine_inverse().xform(p);
    set_position(p);
}

void Control::set_anchors(float l, float t, float r, float b) {
    _anchor[0] = l; _anchor[1] = t; _anchor[2] = r; _anchor[3] = b;
    _update_rect();
}

void Control::set_anchor(Side side, float v) {
    _anchor[int(side)] = v;
    _update_rect();
}

void Control::set_offsets(float l, float t, float r, float b) {
    _offset[0] = l; _offset[1] = t; _offset[2] = r; _offset[3] = b;
    _update_rect();
}

void Control::set_offset(Side side, float v) {
    _offset[int(side)] = v;
    _update_rect();
}

void Control::set_grow(GrowDirection h, GrowDirection v) {
    _grow_h = h;
    _grow_v = v;
    _update_rect();
}

void Control::set_preset(Preset preset, float margin, PresetMode mode) {
    // Anchors per preset: left, top, right, bottom.
    static constexpr float A[16][4] = {
        {0, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 0, 1}, {1, 1, 1, 1},                       // corners
        {0, .5f, 0, .5f}, {.5f, 0, .5f, 0}, {1, .5f, 1, .5f}, {.5f, 1, .5f, 1}, {.5f, .5f, .5f, .5f}, // centres
        {0, 0, 0, 1}, {0, 0, 1, 0}, {1, 0, 1, 1}, {0, 1, 1, 1}, {.5f, 0, .5f, 1}, {0, .5f, 1, .5f}, // wides
        {0, 0, 1, 1},
    };
    const float* a = A[int(preset)];
    // MINSIZE: a zero-size rect at the preset's point, which the minimum size then grows
    // the way the grow directions say, every time it changes.
    const glm::vec2 sz = mode == PresetMode::MINSIZE ? glm::vec2(0.0f) : glm::max(_size, minimum_size());
    // Comparing floats exactly works because the anchors come straight from the table. At the far
    // edge, margin 10 and width 120 give offsets -130 and -10. A centred axis ignores the margin,
    // and a wide axis ignores the width and insets both sides.
    auto axis = [margin](float a0, float a1, float w, float& o0, float& o1, GrowDirection& g) {
        if (a0 == 0.0f && a1 == 0.0f) { o0 = margin; o1 = margin + w; g = GrowDirection::END; }
        else if (a0 == 1.0f && a1 == 1.0f) { o0 = -margin - w; o1 = -margin; g = GrowDirection::BEGIN; }
        else if (a0 == 0.5f && a1 == 0.5f) { o0 = std::floor(-w * 0.5f); o1 = o0 + w; g = GrowDirection::BOTH; }
        else { o0 = margin; o1 = -margin; g = GrowDirection::BOTH; }
    };
    for (int k = 0; k < 4; ++k) _anchor[k] = a[k];
    axis(a[0], a[2], sz.x, _offset[0], _offset[2], _grow_h);
    axis(a[1], a[3], sz.y, _offset[1], _offset[3], _grow_v);
    _update_rect();
}

void Control::set_custom_minimum_size(glm::vec2 s) {
    _custom_min = s;
    update_minimum_size();
}

// Climbs one container at a time, as each parent's update notifies its own parent, and stops at
// the first parent that is not a Container.
void Control::update_minimum_size() {
    _update_rect();
    _notify_parent_container();
}

void Control::_notify_parent_container() {
    if (auto* c = dynamic_cast<Container*>(parent())) {
        c->queue_sort();
        c->update_minimum_size();
    }
}

// ---- look -------------------------------------------------------------------------------

Transform2D Control::local_transform() const {
    Transform2D t = Transform2D::translation(_pos);
    if (_scale != glm::vec2(1.0f) || _rotation != 0.0f) t = t * Transform2D::about_pivot(pivot_offset(), _scale, _rotation);
    // Multiplied on the right, so it acts in local pixels about the centre, whatever pivot the
    // ordinary scale and rotation use.
    if (_feedback != 1.0f) t = t * Transform2D::about_pivot(_size * 0.5f, glm::vec2(_feedback));
    return t;
}

// Searched on every call through all ancestors, including the canvas items and layers where
// _parent_control stops.
const Theme& Control::theme() const {
    for (const Node* n = this; n; n = n->parent())
        if (auto* c = dynamic_cast<const Control*>(n); c && c->_theme) return *c->_theme;
    return *Theme::default_theme();
}

// ---- input and focus --------------------------------------------------------------------

Gui* Control::gui() const { return tree() ? Gui::of(tree()) : nullptr; }

bool Control::has_point(glm::vec2 p) const { return Rect2({0.0f, 0.0f}, _size).has_point(p); }

bool Control::can_take_focus() const { return _focus_mode != FocusMode::NONE && is_visible_in_tree() && can_process(); }

// Dropping focus here keeps a control with mode NONE from staying focused.
void Control::set_focus_mode(FocusMode m) {
    _focus_mode = m;
    if (m == FocusMode::NONE && has_focus()) release_focus();
}

bool Control::has_focus() const {
    Gui* g = gui();
    return g && g->focused() == this;
}

void Control::grab_focus() {
    if (Gui* g = gui()) g->set_focus(this);
}

void Control::release_focus() {
    if (Gui* g = gui(); g && g->focused() == this) g->clear_focus();
}

void Control::_offer_input(InputEvent& ev, glm::vec2 local) {
    // A gui_event handler may destroy this control, so the token is taken before emitting and
    // checked before gui_input is called.
    auto life = life_token();
    gui_event.emit(ev, local);
    if (ev.handled || life.expired()) return;
    gui_input(ev, local);
}

void Control::_set_hovered(bool on) {
    // Without this check, repeated calls with the same value would emit enter or exit twice in a
    // row.
    if (_hovered == on) return;
    _hovered = on;
    on_hover_changed();
    if (on) mouse_entered.emit();
    else mouse_exited.emit();
}

// Has no such check, so it must be called only on a real change.
void Control::_focus_changed(bool on) {
    on_focus_changed();
    if (on) focus_entered.emit();
    else focus_exited.emit();
}

// ---- tree -------------------------------------------------------------------------------

void Control::enter_tree() {
    // The parent area may differ from the one used before entering, so the rect is resolved again
    // before the parent container measures this control.
    _update_rect();
    _notify_parent_container();
}

void Control::exit_tree() {
    if (Gui* g = gui()) g->forget(this);
    if (auto* c = dynamic_cast<Container*>(parent())) c->queue_sort();
}

void Control::notification(Notification what) {
    // Controls with a parent control are skipped, because a resize reaches them through
    // _size_changed.
    if (what == Notification::WINDOW_RESIZED && !_parent_control()) _update_rect();
}

void Control::visibility_notify() {
    // Tests the whole ancestor chain, so hiding a parent also makes the Gui forget the controls
    // inside it.
    if (!is_visible_in_tree())
        if (Gui* g = gui()) g->forget(this);
}

} // namespace kel
