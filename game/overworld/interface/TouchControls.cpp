#include "game/overworld/interface/TouchControls.h"

#include "engine/core/SceneTree.h"
#include "engine/gfx/nodes/Node2D.h"
#include "engine/input/Input.h"
#include "engine/input/InputPrompt.h"
#include "game/art/SectorArt.h"
#include "game/menus/MenuStyle.h"
#include "game/services/InputMode.h"
#include "game/services/Services.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace kel::game {

namespace {

constexpr const char* MOVES[4] = {"move_forward", "move_back", "move_left", "move_right"};
constexpr Color INK{0.92f, 0.97f, 1.0f};
constexpr Color SHADE{0.02f, 0.04f, 0.08f};

// The picture of a button's action, drawn in a circle of radius r round the origin (y down):
// a hook on its line, a leap over the ground, a hand's tap, the star map's orbit and star,
// running chevrons, a flame, the pulse's rings, the pause bars. Thick strokes with a dark
// edge under them, so each reads over snow and over night alike.
void draw_icon(Canvas& c, std::string_view action, float r, Color ink) {
    const float w = std::max(2.0f, r * 0.14f);
    const Color edge = SHADE.with_alpha(0.55f * ink.a);
    auto stroke = [&](std::initializer_list<glm::vec2> pts, bool closed = false) {
        std::vector<glm::vec2> v;
        for (glm::vec2 q : pts) v.push_back(q * r);
        c.draw_polyline(v, edge, w + 3.0f, closed);
        c.draw_polyline(v, ink, w, closed);
    };
    auto fill = [&](std::initializer_list<glm::vec2> pts) {
        std::vector<glm::vec2> v, e;
        glm::vec2 mid(0.0f);
        for (glm::vec2 q : pts) mid += q * r;
        mid /= float(pts.size());
        for (glm::vec2 q : pts) {
            v.push_back(q * r);
            const glm::vec2 out = q * r - mid;
            e.push_back(q * r + (glm::length(out) > 0.0f ? glm::normalize(out) * 1.5f : out));
        }
        c.draw_polygon(e, edge);
        c.draw_polygon(v, ink);
    };
    auto arc = [&](glm::vec2 at, float radius, float from, float to) {
        c.draw_arc(at * r, radius * r, from, to, edge, w + 3.0f);
        c.draw_arc(at * r, radius * r, from, to, ink, w);
    };
    constexpr float PI = 3.14159265f;
    if (action == "hook_grapple") {  // the line from the top, the hook's curl and its barb
        arc({0.08f, -0.5f}, 0.1f, 0.0f, PI * 2.0f);
        stroke({{0.08f, -0.4f}, {0.08f, 0.14f}});
        arc({-0.16f, 0.14f}, 0.24f, 0.0f, PI);
        fill({{-0.4f, -0.16f}, {-0.26f, 0.06f}, {-0.54f, 0.06f}});
    } else if (action == "jump") {  // up and over: an arrow rising from the ground line
        stroke({{-0.5f, 0.42f}, {0.5f, 0.42f}});
        stroke({{0.0f, 0.22f}, {0.0f, -0.3f}});
        fill({{0.0f, -0.6f}, {0.28f, -0.22f}, {-0.28f, -0.22f}});
    } else if (action == "interact") {  // a hand reaching: the palm and four fingers
        fill({{-0.3f, -0.02f}, {0.3f, -0.02f}, {0.3f, 0.3f}, {0.14f, 0.5f}, {-0.16f, 0.5f}, {-0.3f, 0.32f}});
        for (float x : {-0.22f, -0.07f, 0.08f, 0.23f}) stroke({{x, -0.02f}, {x, x > 0.2f || x < -0.2f ? -0.32f : -0.46f}});
        stroke({{-0.3f, 0.2f}, {-0.48f, 0.0f}});
    } else if (action == "astrolabe_toggle") {  // the star map: a four-point star in its orbit
        arc({0.0f, 0.0f}, 0.5f, -PI * 0.2f, PI * 1.3f);
        fill({{0.0f, -0.34f}, {0.08f, -0.08f}, {0.34f, 0.0f}, {0.08f, 0.08f}, {0.0f, 0.34f}, {-0.08f, 0.08f},
              {-0.34f, 0.0f}, {-0.08f, -0.08f}});
        c.draw_disc(glm::vec2(0.5f * std::cos(-PI * 0.3f), 0.5f * std::sin(-PI * 0.3f)) * r, r * 0.1f, ink);
    } else if (action == "sprint") {  // two chevrons pressing forward
        stroke({{-0.42f, -0.36f}, {-0.08f, 0.0f}, {-0.42f, 0.36f}});
        stroke({{0.04f, -0.36f}, {0.38f, 0.0f}, {0.04f, 0.36f}});
    } else if (action == "thruster_fire") {  // a flame: an outer tongue and a hotter core
        fill({{0.02f, -0.64f}, {0.12f, -0.34f}, {0.26f, -0.46f}, {0.38f, -0.08f}, {0.36f, 0.24f}, {0.2f, 0.48f},
              {0.0f, 0.55f}, {-0.2f, 0.48f}, {-0.36f, 0.24f}, {-0.34f, -0.14f}, {-0.16f, -0.32f}});
        c.draw_polygon(std::vector<glm::vec2>{glm::vec2(0.0f, -0.1f) * r, glm::vec2(0.17f, 0.2f) * r, glm::vec2(0.12f, 0.42f) * r,
                                              glm::vec2(-0.12f, 0.42f) * r, glm::vec2(-0.17f, 0.2f) * r},
                       SHADE.with_alpha(0.7f * ink.a));
    } else if (action == "pulse") {  // the thermal pulse: a core and the rings it throws
        c.draw_disc({0.0f, 0.0f}, r * 0.16f + 1.5f, edge);
        c.draw_disc({0.0f, 0.0f}, r * 0.16f, ink);
        for (float k : {0.34f, 0.56f}) {
            arc({0.0f, 0.0f}, k, -PI * 0.3f, PI * 0.3f);
            arc({0.0f, 0.0f}, k, PI * 0.7f, PI * 1.3f);
        }
    } else if (action == "ui_pause") {
        fill({{-0.32f, -0.42f}, {-0.08f, -0.42f}, {-0.08f, 0.42f}, {-0.32f, 0.42f}});
        fill({{0.08f, -0.42f}, {0.32f, -0.42f}, {0.32f, 0.42f}, {0.08f, 0.42f}});
    }
}

} // namespace

TouchControls::TouchControls() : CanvasLayerNode(NAME, LAYER) {}

TouchControls::~TouchControls() = default;

glm::vec2 TouchControls::button_center(const ButtonSpec& b) const {
    const float y = b.from_top ? b.from_edge.y * layout_scale : screen_size.y - b.from_edge.y * layout_scale;
    return {screen_size.x - b.from_edge.x * layout_scale, y};
}

// From the joystick's resting place, not where the thumb last landed: a tap near the middle
// would otherwise squeeze the subtitles into the middle of the screen.
float TouchControls::side_margin() const {
    if (!is_shown()) return 0.0f;
    float left = _joystick_home.x + joystick_size * 0.5f, right = 0.0f;
    for (const ButtonSpec& b : BUTTONS)
        if (!b.from_top) right = std::max(right, screen_size.x - button_center(b).x + button_size * 0.5f);
    return std::max(left, right) + 12.0f * ui_scale;
}

bool TouchControls::button_held(const std::string& name) const {
    const auto it = _held.find(name);
    return it != _held.end() && !it->second.empty();
}

void TouchControls::ready() {
    screen_size = tree() ? tree()->viewport_size() : glm::vec2(1280.0f, 720.0f);
    // Sizes are interface pixels of a 720-line screen; a taller (denser) one gets them larger,
    // so a thumb finds them the same size on a phone.
    ui_scale = std::max(1.0f, screen_size.y / 720.0f);
    layout_scale = std::max(ui_scale, MenuStyle::touch_target_px(screen_size) / button_size);
    joystick_size *= ui_scale;
    button_size *= layout_scale;
    joystick_deadzone *= ui_scale;
    const float edge = 30.0f * ui_scale, bottom = 60.0f * ui_scale;
    joystick_center = {edge + joystick_size * 0.5f, screen_size.y - joystick_size - bottom + joystick_size * 0.5f};
    _joystick_home = joystick_center;
    for (const ButtonSpec& b : BUTTONS) InputPrompt::set_touch_glyph(b.action, std::string("[") + b.label + "]");
    for (const char* m : MOVES) InputPrompt::set_touch_glyph(m, STICK_GLYPH);
    for (const char* l : {"look_left", "look_right", "look_up", "look_down"}) InputPrompt::set_touch_glyph(l, LOOK_GLYPH);
    // The joystick's base and knob, then the buttons, each drawn by its own node.
    auto* bg = make<DrawNode>("JoystickBg", [this](Canvas& c) {
        const float r = joystick_size * 0.5f;
        const glm::vec2 mid(r, r);
        c.draw_disc(mid, r, SHADE.with_alpha(BG_OPACITY * 2.0f));
        c.draw_disc(mid, r, INK.with_alpha(BG_OPACITY));
        c.draw_circle(mid, r - 1.5f, INK.with_alpha(0.45f), 2.5f);
        c.draw_circle(mid, joystick_throw(), INK.with_alpha(0.18f), 1.5f);
    });
    auto* knob = make<DrawNode>("JoystickKnob", [this](Canvas& c) {
        const float r = KNOB_SIZE * ui_scale * 0.5f;
        const float a = glm::length(joystick_direction) > 0.0f ? KNOB_OPACITY : KNOB_IDLE_OPACITY;
        c.draw_disc({r, r}, r + 6.0f, INK.with_alpha(a * 0.35f));
        c.draw_disc({r, r}, r, INK.with_alpha(a + 0.25f));
    });
    (void)bg;
    (void)knob;
    for (const ButtonSpec& b : BUTTONS) {
        auto* node = make<DrawNode>(std::string("Btn_") + b.name, [this, &b](Canvas& c) {
            const float r = button_size * 0.5f;
            const bool held = button_held(b.name);
            const float a = held ? BUTTON_HELD_OPACITY : BUTTON_OPACITY;
            c.draw_disc({0.0f, 0.0f}, r, SHADE.with_alpha(a));
            c.draw_disc({0.0f, 0.0f}, r - 3.0f, INK.with_alpha(a * 0.5f));
            c.draw_circle({0.0f, 0.0f}, r - 1.5f, INK.with_alpha(held ? 0.95f : 0.6f), 2.5f);
            // The action's picture; the letter the prompts name it by sits small at its foot.
            const bool pause = std::strcmp(b.action, "ui_pause") == 0;
            draw_icon(c, b.action, r * (pause ? 0.7f : 0.92f), INK.with_alpha(held ? 1.0f : 0.9f));
            FontRef f = pause ? nullptr : SectorArt::heading_font(0.8f, 0);
            if (f) {
                TextStyle st;
                st.size = std::max(9, int(button_size * 0.15f));
                st.color = INK.with_alpha(held ? 0.95f : 0.7f);
                st.outline_size = 2;
                st.outline_color = SHADE.with_alpha(0.8f);
                const glm::vec2 sz = f->measure(b.label, st.size);
                c.draw_text(*f, glm::vec2(r * 0.6f, r * 0.52f) - sz * 0.5f, b.label, st);
            }
        });
        node->set_position(button_center(b));
        _held[b.name];
    }
    hide();
}

bool TouchControls::_active() const {
    Services* s = Services::get();
    return s && s->input_mode().is_gameplay() && Input::get().last_device() == InputDevice::TOUCH;
}

// ---- touches ----------------------------------------------------------------------------------

// Every touch passes through here first and goes on to the rest (nothing is consumed).
void TouchControls::input(InputEvent& event) {
    if (event.type != InputType::TOUCH || event.from_mouse || event.synthetic) return;
    // The input system has seen the event before the tree: a first real touch has already
    // made the touch screen the device in use, so it steers at once.
    if (!_active()) return;
    _touch(event);
}

void TouchControls::_touch(const InputEvent& e) {
    const glm::vec2 p = e.position;
    switch (e.phase) {
    case TouchPhase::PRESS: {
        const bool on_button = _buttons_under(e.index, p, true);
        if (p.x < LEFT_SHARE * screen_size.x) {
            joystick_touch_id = e.index;
            joystick_center = p;
            joystick_direction = glm::vec2(0.0f);
        } else if (!on_button) {
            camera_touch_id = e.index;
            camera_last_pos = p;
            camera_delta = glm::vec2(0.0f);
        }
        break;
    }
    case TouchPhase::DRAG:
        if (e.index == joystick_touch_id) _drag_joystick(p);
        else if (e.index == camera_touch_id) {
            camera_delta = p - camera_last_pos;
            camera_last_pos = p;
        }
        _buttons_under(e.index, p, true);
        break;
    case TouchPhase::RELEASE:
        if (e.index == joystick_touch_id) {
            joystick_touch_id = -1;
            joystick_direction = glm::vec2(0.0f);
        }
        if (e.index == camera_touch_id) camera_touch_id = -1;
        _buttons_under(e.index, p, false);
        break;
    }
}

void TouchControls::_drag_joystick(glm::vec2 p) {
    const glm::vec2 offset = p - joystick_center;
    const float d = glm::length(offset);
    const float reach = joystick_throw();
    joystick_direction = d > joystick_deadzone ? offset / d * (std::min(d, reach) / reach) : glm::vec2(0.0f);
}

// The buttons finger `finger` holds once it is (still) down at p: it presses the one it
// lands or slides on and lets go of one it slides off or lifts from. True when it is on one.
bool TouchControls::_buttons_under(int finger, glm::vec2 p, bool down) {
    const float r = button_size * 0.5f;
    bool on_any = false;
    for (const ButtonSpec& b : BUTTONS) {
        std::set<int>& fingers = _held[b.name];
        const bool inside = down && glm::distance(p, button_center(b)) <= r;
        on_any = on_any || inside;
        if (inside == (fingers.count(finger) != 0)) continue;
        if (inside) {
            if (fingers.empty()) _press(b.action, true);
            fingers.insert(finger);
        } else {
            fingers.erase(finger);
            if (fingers.empty()) _press(b.action, false);
        }
    }
    return on_any;
}

// A button's action, pressed or released as an action event, so both the held state and
// whoever reacts to the press itself (the Astrolabe toggle, the pulse) see it.
void TouchControls::_press(const char* action, bool on) {
    InputEvent ev;
    ev.type = InputType::ACTION;
    ev.action = action;
    ev.pressed = on;
    ev.strength = on ? 1.0f : 0.0f;
    ev.synthetic = true;
    Input::get().parse_input_event(std::move(ev));
}

void TouchControls::_let_go_all() {
    for (const ButtonSpec& b : BUTTONS) {
        std::set<int>& fingers = _held[b.name];
        if (!fingers.empty()) _press(b.action, false);
        fingers.clear();
    }
    if (joystick_touch_id >= 0 || glm::length(joystick_direction) > 0.0f)
        for (const char* m : MOVES) _release_move(m);
    joystick_touch_id = camera_touch_id = -1;
    joystick_direction = camera_delta = glm::vec2(0.0f);
}

// The keyboard taking over from a thumb on the joystick must keep its own hold (W held).
void TouchControls::_release_move(const char* action) {
    Input& in = Input::get();
    in.action_release(action);
    // A release lets go of every hold; a key still down takes its hold back (full strength,
    // as a key has), so its own release later ends it.
    for (const Input::Binding& b : in.bindings(action))
        if (!b.key.empty() && in.is_key_pressed(b.key)) {
            in.action_press(action, 1.0f);
            return;
        }
}

// ---- every frame ------------------------------------------------------------------------------

void TouchControls::process(double) {
    const bool active = _active();
    if (!active) {
        if (is_visible()) {
            _let_go_all();
            hide();
        }
        return;
    }
    if (!is_visible()) show();

    Input& in = Input::get();
    if (glm::length(joystick_direction) > 0.1f) {
        const float x = joystick_direction.x, y = joystick_direction.y;
        in.action_press("move_right", std::max(0.0f, x));
        in.action_press("move_forward", std::max(0.0f, -y));
        _release_move("move_left");
        _release_move("move_back");
        if (x < 0.0f) {
            in.action_press("move_left", -x);
            _release_move("move_right");
        }
        if (y > 0.0f) {
            in.action_press("move_back", y);
            _release_move("move_forward");
        }
    } else {
        for (const char* m : MOVES) _release_move(m);
    }

    if (camera_touch_id >= 0 && camera_delta != glm::vec2(0.0f)) {
        const glm::vec2 centre = screen_size * 0.5f;
        in.warp_mouse(centre);
        InputEvent motion;
        motion.type = InputType::MOUSE_MOTION;
        motion.position = centre;
        // Half the finger's motion with the default sensitivity; the runner then applies the
        // look sensitivity setting to it as to a mouse's.
        motion.relative = camera_delta * camera_sensitivity * 100.0f;
        motion.synthetic = true;
        in.parse_input_event(std::move(motion));
        camera_delta = glm::vec2(0.0f);
    }

    const float throw_px = joystick_throw();
    if (auto* bg = dynamic_cast<Node2D*>(get_child_named("JoystickBg")))
        bg->set_position(joystick_center - glm::vec2(joystick_size * 0.5f));
    if (auto* knob = dynamic_cast<Node2D*>(get_child_named("JoystickKnob")))
        knob->set_position(joystick_center + joystick_direction * throw_px - glm::vec2(KNOB_SIZE * ui_scale * 0.5f));
}

} // namespace kel::game
