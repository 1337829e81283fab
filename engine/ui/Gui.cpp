#include "engine/ui/Gui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneTree.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/gfx/nodes/CanvasWalk.h"
#include "engine/input/Input.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Control.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scroll.h"
#include "engine/ui/UiLoader.h"

namespace kel {

namespace {

// One Gui per tree. The tree owns it (through its stage function); this only finds it.
std::map<const SceneTree*, std::weak_ptr<Gui>>& registry() {
    static std::map<const SceneTree*, std::weak_ptr<Gui>> r;
    return r;
}

// The next control up for an event a control passed on: through plain Nodes, not past other
// items or layers.
Control* parent_control(const Control* c) {
    for (Node* p = c->parent(); p; p = p->parent()) {
        if (auto* pc = dynamic_cast<Control*>(p)) return pc;
        if (dynamic_cast<CanvasItem*>(p) || dynamic_cast<CanvasLayerNode*>(p)) return nullptr;
    }
    return nullptr;
}

bool usable(const Control* c) { return c && c->is_visible_in_tree() && c->can_process(); }

int button_bit(MouseButton b) { return 1 << int(b); }

} // namespace

// ---- Held -------------------------------------------------------------------------------

void Gui::Held::set(Control* c) {
    control = c;
    life = c ? c->life_token() : std::weak_ptr<void>();
}

Control* Gui::Held::get() const {
    if (!control || life.expired()) return nullptr;
    return control->is_inside_tree() ? control : nullptr;
}

// ---- install ----------------------------------------------------------------------------

Gui* Gui::install(SceneTree& tree) {
    register_ui_types();
    if (Gui* g = of(&tree)) return g;
    auto gui = std::make_shared<Gui>(tree);
    registry()[&tree] = gui;
    tree.set_gui_stage([gui](InputEvent& ev) { gui->handle(ev); });
    return gui.get();
}

Gui* Gui::of(const SceneTree* tree) {
    auto& r = registry();
    auto it = r.find(tree);
    if (it == r.end()) return nullptr;
    auto g = it->second.lock();
    if (!g) {
        r.erase(it);
        return nullptr;
    }
    return g.get();
}

Gui::Gui(SceneTree& tree) : _tree(tree) {
    // The tooltip lives on a layer above everything and never takes the pointer.
    auto layer = std::make_unique<CanvasLayerNode>("GuiTooltip", 1000);
    auto panel = std::make_unique<PanelContainer>("TooltipPanel");
    panel->set_mouse_filter(MouseFilter::IGNORE);
    auto label = std::make_unique<Label>("TooltipText");
    _tooltip_label = label.get();
    _tooltip_panel = panel.get();
    panel->add_child(std::move(label));
    layer->add_child(std::move(panel));
    layer->hide();
    _tooltip_layer = static_cast<CanvasLayerNode*>(tree.add_service(std::move(layer)));
    // Held directions repeat: pads send no repeats of their own, and keys' system repeats
    // come at the system's rate; one clock for both.
    struct RepeatClock : Node {
        Gui* gui;
        explicit RepeatClock(Gui* g) : Node("GuiRepeat"), gui(g) {
            set_process(true);
            set_process_mode(ProcessMode::ALWAYS);
        }
        void process(double dt) override { gui->_repeat_tick(dt); }
    };
    tree.add_service(std::make_unique<RepeatClock>(this));
}

void Gui::_repeat_tick(double dt) {
    if (_held_action.empty()) return;
    if (!Input::get().is_action_pressed(_held_action) || !_focus_visible || !focused()) {
        _held_action.clear();
        return;
    }
    _repeat_in -= dt;
    if (_repeat_in > 0.0) return;
    _repeat_in += REPEAT_INTERVAL;
    if (!focus_toward(_held_dir)) _held_action.clear();
}

Gui::~Gui() = default;

// ---- hit-testing ------------------------------------------------------------------------

Control* Gui::control_at(glm::vec2 screen_point) {
    CanvasWalk walk;
    walk.collect(_tree.root());
    const auto& layers = walk.layers();
    for (size_t li = layers.size(); li-- > 0;) {
        const CanvasWalkLayer& L = layers[li];
        const glm::vec2 lp = L.camera.affine_inverse().xform(screen_point);
        for (size_t i = L.items.size(); i-- > 0;) {
            const CanvasWalkItem& it = L.items[i];
            if (it.overlay) continue;
            auto* c = dynamic_cast<Control*>(it.item);
            if (!c || c->mouse_filter() == MouseFilter::IGNORE || !c->can_process()) continue;
            if (it.clipped && !it.clip.has_point(lp)) continue;
            if (c->has_point(it.transform.affine_inverse().xform(lp))) return c;
        }
    }
    return nullptr;
}

glm::vec2 Gui::_local(const Control* c, glm::vec2 p) const { return c->screen_transform().affine_inverse().xform(p); }

// ---- delivery ---------------------------------------------------------------------------

bool Gui::_intercept(Control* target, InputEvent& ev, Held* captor) {
    // Outermost first: a scroll inside a scroll lets the outer one decide first.
    std::vector<Control*> chain;
    for (Control* a = parent_control(target); a; a = parent_control(a))
        if (a->intercepts_pointer() && a->can_process()) chain.push_back(a);
    for (size_t i = chain.size(); i-- > 0;) {
        Control* a = chain[i];
        if (!a->intercept_pointer(ev, _local(a, ev.position))) continue;
        ev.handled = true;
        if (captor) {
            if (Control* old = captor->get(); old && old != a) old->pointer_cancelled();
            captor->set(a);
        }
        return true;
    }
    return false;
}

Control* Gui::_deliver(Control* target, InputEvent& ev) {
    if (ev.is_pointer() && _intercept(target, ev, nullptr)) return nullptr;
    for (Control* c = target; c;) {
        Control* up = parent_control(c);
        auto life = c->life_token();
        // A paused control on the way up neither takes nor blocks the event.
        const MouseFilter f = c->can_process() ? c->mouse_filter() : MouseFilter::IGNORE;
        if (f != MouseFilter::IGNORE) c->_offer_input(ev, _local(c, ev.position));
        if (life.expired()) return nullptr;
        if (ev.handled) return c;
        if (f == MouseFilter::STOP) {
            ev.handled = true;
            return c;
        }
        c = up;
    }
    return nullptr;
}

void Gui::_deliver_captured(Held& captor, InputEvent& ev) {
    Control* c = captor.get();
    if (c && !_intercept(c, ev, &captor)) c->_offer_input(ev, _local(c, ev.position));
    ev.handled = true;  // a captured pointer belongs to the interface until released
}

void Gui::_pointer_press(Pointer& p, InputEvent& ev) {
    _tooltip_hide();
    Control* target = control_at(ev.position);
    Control* taker = target ? _deliver(target, ev) : nullptr;
    if (ev.handled) {
        // The interface has this pointer until it is released, even if the control that took
        // the press is already gone.
        p.captor.set(taker);
        p.to_game = false;
        if (taker) _focus_on_press(taker);
    } else {
        p.captor.clear();
        p.to_game = true;
    }
}

void Gui::_resync_mouse(const InputEvent& ev) {
    // A release that some node took before this stage never reached us; trust the held
    // state instead, or the mouse would stay with its old captor for good.
    const Input& in = Input::get();
    for (MouseButton b : {MouseButton::LEFT, MouseButton::RIGHT, MouseButton::MIDDLE}) {
        if (!(_mouse_buttons & button_bit(b))) continue;
        // This event's own button: stale only if it is pressed again without a release.
        const bool stale = b == ev.button ? (ev.type == InputType::MOUSE_BUTTON && ev.pressed)
                                          : !in.is_mouse_button_pressed(b);
        if (stale) _mouse_buttons &= ~button_bit(b);
    }
    if (_mouse_buttons == 0 && (_mouse.captor.control || _mouse.to_game)) {
        if (Control* c = _mouse.captor.get()) c->pointer_cancelled();
        _mouse.captor.clear();
        _mouse.to_game = false;
    }
}

void Gui::_focus_on_press(Control* c) {
    // The first control up from the pressed one that takes focus; pressing elsewhere keeps it.
    for (Control* f = c; f; f = parent_control(f)) {
        if (f->focus_mode() != FocusMode::NONE && f->can_take_focus()) {
            set_focus(f);
            _focus_visible = false;
            return;
        }
    }
}

void Gui::handle(InputEvent& ev) {
    if (ev.handled) return;
    switch (ev.type) {
    case InputType::MOUSE_BUTTON: _handle_mouse_button(ev); return;
    case InputType::MOUSE_MOTION: _handle_mouse_motion(ev); return;
    case InputType::TOUCH: _handle_touch(ev); return;
    case InputType::KEY:
    case InputType::ACTION:
    case InputType::PAD_BUTTON:
        if (Input::get().is_keyboard_claimed()) return;  // gameplay has the keyboard and the pad
        if (_handle_focus_keys(ev)) ev.handled = true;
        return;
    case InputType::BACK:
    case InputType::PAD_AXIS:
    case InputType::PAD_CONNECTION:
        return;
    }
}

void Gui::_handle_mouse_button(InputEvent& ev) {
    if (Input::get().is_mouse_captured()) return;  // the game owns a captured mouse
    _last_mouse = ev.position;
    _resync_mouse(ev);
    if (ev.button == MouseButton::WHEEL_UP || ev.button == MouseButton::WHEEL_DOWN) {
        if (!ev.pressed) return;
        if (Control* t = control_at(ev.position)) _deliver(t, ev);
        return;
    }
    const int bit = button_bit(ev.button);
    if (ev.pressed) {
        const bool first = _mouse_buttons == 0;
        _mouse_buttons |= bit;
        if (first) {
            _pointer_press(_mouse, ev);
        } else if (_mouse.captor.get()) {
            _deliver_captured(_mouse.captor, ev);
        }
        if (ev.button == MouseButton::LEFT) {
            _left_seen = true;
            _left_taken = !_mouse.to_game;
        }
        return;
    }
    if (!(_mouse_buttons & bit)) return;  // its press went elsewhere before us
    _mouse_buttons &= ~bit;
    if (!_mouse.to_game) _deliver_captured(_mouse.captor, ev);
    if (_mouse_buttons == 0) {
        _mouse.captor.clear();
        _mouse.to_game = false;
    }
}

void Gui::_handle_mouse_motion(InputEvent& ev) {
    if (Input::get().is_mouse_captured()) return;
    _last_mouse = ev.position;
    _resync_mouse(ev);
    Control* over = control_at(ev.position);
    _set_hover(over);
    if (_mouse_buttons != 0) {
        if (!_mouse.to_game) _deliver_captured(_mouse.captor, ev);
        return;
    }
    if (over) _deliver(over, ev);
}

void Gui::_handle_touch(InputEvent& ev) {
    if (ev.from_mouse) {
        // The platform's copy of the left button: taken exactly when its mouse event was.
        if (ev.phase == TouchPhase::PRESS) {
            _emulated_taken = _left_seen && _left_taken;
            _left_seen = false;
        }
        if (_emulated_taken) ev.handled = true;
        return;
    }
    if (ev.phase == TouchPhase::PRESS) {
        _pointer_press(_fingers[ev.index], ev);
        return;
    }
    auto it = _fingers.find(ev.index);
    if (it == _fingers.end()) return;
    if (!it->second.to_game) _deliver_captured(it->second.captor, ev);
    if (ev.phase == TouchPhase::RELEASE) _fingers.erase(ev.index);
}

bool Gui::_handle_focus_keys(InputEvent& ev) {
    const CanvasLayerNode* layer = nullptr;
    Control* scope = nullptr;
    const std::vector<Control*> cands = _focus_candidates(layer, &scope);
    // Focus left behind a dialog that opened over it does not count.
    Control* f = focused();
    if (f && (!usable(f) || (scope && scope != f && !scope->is_ancestor_of(f)))) f = nullptr;
    if (f) {
        f->_offer_input(ev, {0.0f, 0.0f});
        if (ev.handled) return true;
    }
    if (!ev.pressed || ev.echo) return false;
    bool back = ev.is_action(ACTION_FOCUS_PREV);
    bool next = ev.is_action(ACTION_FOCUS_NEXT) && !back;
    if (next && (Input::get().is_key_pressed("Left Shift") || Input::get().is_key_pressed("Right Shift"))) {
        next = false;
        back = true;
    }
    glm::vec2 d(0.0f);
    const char* dir_action = nullptr;
    if (ev.is_action(ACTION_UP)) d = {0, -1}, dir_action = ACTION_UP;
    else if (ev.is_action(ACTION_DOWN)) d = {0, 1}, dir_action = ACTION_DOWN;
    else if (ev.is_action(ACTION_LEFT)) d = {-1, 0}, dir_action = ACTION_LEFT;
    else if (ev.is_action(ACTION_RIGHT)) d = {1, 0}, dir_action = ACTION_RIGHT;
    if (!next && !back && d == glm::vec2(0.0f) && !ev.is_action(ACTION_ACCEPT)) return false;
    if (cands.empty()) return false;  // nothing to focus here: the press is the game's
    // While nothing shows focus, the first press only shows where it is: on the control a
    // click focused, else on the screen's default one (screens that want keys and pads to
    // land there mark it), else, for Tab, the first. Without a default, directions and
    // accept stay the game's.
    if (!f || !_focus_visible) {
        Control* to = f && std::find(cands.begin(), cands.end(), f) != cands.end() ? f : _default_of(cands);
        if (!to && (next || back)) to = cands.front();
        if (!to) return false;
        set_focus(to);
        _reveal(focused());
        return focused() != nullptr;
    }
    if (next || back) return next ? focus_next() : focus_previous();
    if (d == glm::vec2(0.0f) || !focus_toward(d)) return false;
    _held_action = dir_action;
    _held_dir = d;
    _repeat_in = REPEAT_DELAY;
    return true;
}

void Gui::_reveal(Control* c) {
    // A control focused by keys inside a scroll area is scrolled into view.
    if (!c) return;
    for (Node* p = c->parent(); p; p = p->parent())
        if (auto* sc = dynamic_cast<Scroll*>(p)) sc->ensure_visible(c);
}

// ---- hover and tooltips -----------------------------------------------------------------

Control* Gui::hovered() const { return _hover.get(); }

void Gui::_set_hover(Control* c) {
    Control* old = _hover.get();
    if (old == c) return;
    _hover.set(c);
    _tooltip_hide();
    ++_hover_serial;
    if (old) old->_set_hovered(false);
    if (c && _hover.get() == c) {
        c->_set_hovered(true);
        if (!c->tooltip().empty()) _tooltip_schedule();
    }
}

void Gui::_tooltip_schedule() {
    Control* c = _hover.get();
    if (!c) return;
    std::weak_ptr<Gui> self = weak_from_this();
    const std::uint64_t serial = _hover_serial;
    auto t = _tree.create_timer(c->theme().tooltip_delay, true);
    t->timeout.connect([self, serial] {
        auto g = self.lock();
        if (g && g->_hover_serial == serial) g->_tooltip_show();
    });
}

void Gui::_tooltip_show() {
    Control* c = _hover.get();
    if (!c || !usable(c) || c->tooltip().empty() || _mouse_buttons != 0) return;
    _tooltip_text = c->tooltip();
    _tooltip_label->set_font_size(c->theme().tooltip_font_size);
    _tooltip_label->set_text(_tooltip_text);
    _tooltip_panel->set_style(c->theme().tooltip_panel);
    _tooltip_panel->set_size({0.0f, 0.0f});
    _tooltip_panel->sort_now();
    glm::vec2 vp = _tree.viewport_size();
    glm::vec2 sz = _tooltip_panel->size();
    glm::vec2 p = _last_mouse + glm::vec2(14.0f, 22.0f);
    p = glm::clamp(p, glm::vec2(4.0f), glm::max(vp - sz - glm::vec2(4.0f), glm::vec2(4.0f)));
    _tooltip_panel->set_position(glm::floor(p));
    _tooltip_layer->show();
}

void Gui::_tooltip_hide() {
    _tooltip_text.clear();
    if (_tooltip_layer) _tooltip_layer->hide();
}

// ---- captures ---------------------------------------------------------------------------

Control* Gui::mouse_captor() const { return _mouse.captor.get(); }

Control* Gui::touch_captor(int index) const {
    auto it = _fingers.find(index);
    return it == _fingers.end() ? nullptr : it->second.captor.get();
}

void Gui::forget(Control* c) {
    if (!c) return;
    if (_hover.control == c) {
        _hover.clear();
        _tooltip_hide();
        c->_set_hovered(false);
    }
    if (_focus.control == c) {
        _focus.clear();
        c->_focus_changed(false);
    }
    // The pointer stays the interface's until released, so the game does not see a stray
    // release; it just has nobody to go to.
    if (_mouse.captor.control == c) {
        _mouse.captor.clear();
        c->pointer_cancelled();
    }
    for (auto& [i, p] : _fingers)
        if (p.captor.control == c) {
            p.captor.clear();
            c->pointer_cancelled();
        }
}

// ---- focus ------------------------------------------------------------------------------

Control* Gui::focused() const { return _focus.get(); }

void Gui::set_focus(Control* c) {
    if (c && !c->can_take_focus()) return;
    Control* old = _focus.get();
    if (old == c) {
        if (c) _focus_visible = true;
        return;
    }
    _came_from.clear();  // focus_toward sets it again after a move of its own
    _focus.set(c);
    _focus_visible = c != nullptr;
    if (old) old->_focus_changed(false);
    if (c && _focus.get() == c) c->_focus_changed(true);
}

std::vector<Control*> Gui::_focus_candidates(const CanvasLayerNode*& layer_out, Control** scope_out) const {
    // Keyboard focus stays within the layer of the focused control, so an overlay's buttons
    // do not hand focus to the screen underneath. With nothing focused, the topmost layer
    // that has something focusable. Within the layer, the last visible focus scope in tree
    // order (the dialog drawn on top) keeps it inside.
    std::vector<std::pair<Control*, const CanvasLayerNode*>> all, scopes;
    std::vector<Node*> stack{_tree.root()};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (auto* ci = dynamic_cast<CanvasItem*>(n); ci && !ci->is_visible()) continue;
        if (auto* l = dynamic_cast<CanvasLayerNode*>(n); l && !l->is_visible()) continue;
        if (auto* c = dynamic_cast<Control*>(n)) {
            if (c->focus_mode() == FocusMode::ALL && c->can_take_focus()) all.push_back({c, c->canvas_layer()});
            if (c->is_focus_scope()) scopes.push_back({c, c->canvas_layer()});
        }
        for (size_t i = n->children().size(); i-- > 0;) stack.push_back(n->children()[i].get());
    }
    const CanvasLayerNode* layer = nullptr;
    bool have_layer = false;
    // A focused control that has since hidden (its whole layer put away, say) holds no layer:
    // focus then goes to the topmost layer showing something focusable.
    if (Control* f = focused(); f && usable(f)) {
        layer = f->canvas_layer();
        have_layer = true;
    } else {
        int best = 0;
        for (auto& [c, l] : all) {
            int d = l ? l->layer() : 0;
            if (!have_layer || d > best) {
                best = d;
                layer = l;
                have_layer = true;
            }
        }
    }
    Control* scope = nullptr;
    for (auto& [c, l] : scopes)
        if (l == layer) scope = c;
    std::vector<Control*> out;
    for (auto& [c, l] : all)
        if (l == layer && (!scope || scope == c || scope->is_ancestor_of(c))) out.push_back(c);
    layer_out = layer;
    if (scope_out) *scope_out = scope;
    return out;
}

Control* Gui::_default_of(const std::vector<Control*>& cands) {
    for (Control* c : cands)
        if (c->is_focus_default()) return c;
    return nullptr;
}

bool Gui::_focus_step(int dir) {
    const CanvasLayerNode* layer = nullptr;
    auto cands = _focus_candidates(layer);
    if (cands.empty()) return false;
    Control* f = focused();
    auto it = std::find(cands.begin(), cands.end(), f);
    Control* next;
    if (it == cands.end()) {
        next = _default_of(cands);
        if (!next) next = dir > 0 ? cands.front() : cands.back();
    }
    else {
        long i = long(it - cands.begin()) + dir;
        long n = long(cands.size());
        next = cands[size_t(((i % n) + n) % n)];
    }
    set_focus(next);
    _reveal(next);
    return true;
}

bool Gui::focus_next() { return _focus_step(1); }
bool Gui::focus_previous() { return _focus_step(-1); }

bool Gui::focus_toward(glm::vec2 dir) {
    Control* f = focused();
    if (!f) return false;
    const CanvasLayerNode* layer = nullptr;
    auto cands = _focus_candidates(layer);
    // Straight back where the last move came from, so a move and its opposite always
    // return to the same control, however the controls around are laid out.
    if (Control* from = _came_from.get(); from && dir == -_came_dir &&
                                          std::find(cands.begin(), cands.end(), from) != cands.end()) {
        set_focus(from);
        _reveal(from);
        _came_from.set(f);
        _came_dir = dir;
        return true;
    }
    auto centre = [](const Control* c) { return c->screen_transform().xform(c->size() * 0.5f); };
    // The span a control covers across the direction of the move (x for up and down).
    auto span = [&](const Control* c) {
        const glm::vec2 a = c->screen_transform().xform({0.0f, 0.0f}), b = c->screen_transform().xform(c->size());
        return dir.y != 0.0f ? glm::vec2(std::min(a.x, b.x), std::max(a.x, b.x))
                             : glm::vec2(std::min(a.y, b.y), std::max(a.y, b.y));
    };
    const glm::vec2 from = centre(f), from_span = span(f);
    // Controls that overlap this one across the move (the next row, or the next button in
    // a row) come first, the nearest of them; then those within 45 degrees of the
    // direction; then any ahead. Among the last two, straight ahead beats nearer but off
    // to the side.
    Control* best = nullptr;
    int best_tier = 3;
    float best_score = 0.0f;
    for (Control* c : cands) {
        if (c == f) continue;
        glm::vec2 d = centre(c) - from;
        float along = d.x * dir.x + d.y * dir.y;
        if (along <= 1.0f) continue;
        float across = std::fabs(d.x * dir.y - d.y * dir.x);
        const glm::vec2 cs = span(c);
        const bool facing = std::min(cs.y, from_span.y) - std::max(cs.x, from_span.x) > 1.0f;
        const int tier = facing ? 0 : across <= along ? 1 : 2;
        const float score = facing ? std::round(along) * 4096.0f + across : along + 2.0f * across;
        if (tier < best_tier || (tier == best_tier && score < best_score)) {
            best = c;
            best_tier = tier;
            best_score = score;
        }
    }
    if (!best) return false;
    set_focus(best);
    _reveal(best);
    _came_from.set(f);
    _came_dir = dir;
    return true;
}

} // namespace kel
