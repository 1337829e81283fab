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
#include <cstring>

namespace kel::game {

namespace {

constexpr const char* MOVES[4] = {"move_forward", "move_back", "move_left", "move_right"};
constexpr Color INK{0.92f, 0.97f, 1.0f};
constexpr Color SHADE{0.02f, 0.04f, 0.08f};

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
            if (FontRef f = SectorArt::heading_font(0.8f, 0)) {
                TextStyle st;
                st.size = int(button_size * (std::strlen(b.label) > 1 ? 0.34f : 0.42f));
                st.color = INK.with_alpha(held ? 1.0f : 0.85f);
                st.outline_size = 2;
                st.outline_color = SHADE.with_alpha(0.8f);
                const glm::vec2 sz = f->measure(b.label, st.size);
                c.draw_text(*f, -sz * 0.5f, b.label, st);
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
