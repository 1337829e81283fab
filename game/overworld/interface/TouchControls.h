// TouchControls ("TouchControls", layer 25): the overworld on a touch screen. A floating
// joystick in the left 40 % of the screen drives the four movement actions with a strength,
// a drag anywhere else turns the runner's camera (as mouse motion fed back into the input
// system), and six round buttons on the right hold the game's other actions down while a
// finger is on them (also when a finger slides onto one). Everything goes through the input
// actions, so the runner needs no touch code of its own.
//
// When it shows: only once the player's last real input was a touch (a mouse, which the
// campaign also hands in as a finger, never counts), and only in gameplay; the keyboard or
// the mouse taking over hides it again, and leaving gameplay (the Astrolabe, the pause
// menu, the death card) lets go of every finger and action it held.
//
// Places are taken from the window size once, on creation (pixels, y down): the joystick
// square at (30, height - joystick_size - 60), the buttons by their offsets from the right
// and bottom (or top) edges. Sizes, places and the deadzone are interface pixels of a
// 720-line screen, scaled up on taller ones (a phone's), the buttons at least a finger's
// size; the look turns by half the finger's motion, at the look sensitivity setting.
#pragma once

#include "engine/gfx/nodes/CanvasLayerNode.h"

#include <glm/vec2.hpp>

#include <map>
#include <set>
#include <string>

namespace kel::game {

class TouchControls : public CanvasLayerNode {
public:
    static constexpr const char* NAME = "TouchControls";
    static constexpr int LAYER = 25;
    static constexpr float LEFT_SHARE = 0.4f;       ///< presses left of this share of the width steer
    static constexpr float KNOB_SIZE = 30.0f;       ///< pixels
    static constexpr float BG_OPACITY = 0.15f;
    static constexpr float KNOB_OPACITY = 0.4f;
    static constexpr float KNOB_IDLE_OPACITY = 0.2f;
    static constexpr float BUTTON_OPACITY = 0.3f;
    static constexpr float BUTTON_HELD_OPACITY = 0.6f;

    struct ButtonSpec {
        const char* name;    ///< the node is "Btn_" + name
        glm::vec2 from_edge; ///< centre: pixels from the right edge, from the bottom edge (top with from_top)
        const char* action;
        const char* label;
        bool from_top;       ///< from_edge.y counts from the top edge
    };
    /// The six of the design, then two more: the thermal pulse (without it a finger could
    /// not fight the Umbra off, and the freeze drained the core every time) and the pause
    /// (nothing else on screen reaches the pause menu, the settings or the way out).
    static constexpr ButtonSpec BUTTONS[8] = {
        {"Grapple", {100.0f, 180.0f}, "hook_grapple", "G", false},
        {"Jump", {60.0f, 100.0f}, "jump", "J", false},
        {"Interact", {160.0f, 100.0f}, "interact", "E", false},
        {"Astrolabe", {100.0f, 260.0f}, "astrolabe_toggle", "T", false},
        {"Sprint", {60.0f, 340.0f}, "sprint", "S", false},
        {"Fire", {160.0f, 340.0f}, "thruster_fire", "F", false},
        {"Pulse", {220.0f, 180.0f}, "pulse", "Q", false},
        {"Pause", {46.0f, 46.0f}, "ui_pause", "II", true},
    };
    /// How the prompts name a finger's controls (a button's letter, and the stick and the
    /// look drag), through the same wording as a pad's.
    static constexpr const char* STICK_GLYPH = "[LEFT THUMB]";
    static constexpr const char* LOOK_GLYPH = "[DRAG]";

    TouchControls();
    ~TouchControls() override;

    // ---- settings ----
    float joystick_size = 120.0f;     ///< pixels
    float button_size = 60.0f;        ///< button diameter, pixels
    float joystick_deadzone = 15.0f;  ///< pixels
    float camera_sensitivity = 0.005f;

    // ---- state ----
    glm::vec2 joystick_center{0.0f};
    int joystick_touch_id = -1;
    glm::vec2 joystick_direction{0.0f};  ///< length 0, or from deadzone / throw up to 1
    int camera_touch_id = -1;
    glm::vec2 camera_last_pos{0.0f};
    glm::vec2 camera_delta{0.0f};
    glm::vec2 screen_size{0.0f};
    float ui_scale = 1.0f;  ///< window height / 720, at least 1, taken on creation
    /// Places and sizes of the buttons: ui_scale, or more where a button of the design's
    /// size would be under a finger's size (48 dp) on this display.
    float layout_scale = 1.0f;

    /// The joystick's full throw, pixels.
    float joystick_throw() const { return joystick_size * 0.4f; }
    /// Centre of a button in window pixels.
    glm::vec2 button_center(const ButtonSpec& b) const;
    /// Whether the action of a button is held by a finger now.
    bool button_held(const std::string& name) const;
    /// Whether the controls are on screen now.
    bool is_shown() const { return is_visible(); }
    /// Pixels at each side of the window the controls cover while shown (0 when hidden),
    /// so centred text can keep clear of them.
    float side_margin() const;

protected:
    void ready() override;
    void input(InputEvent& event) override;
    void process(double dt) override;

private:
    void _touch(const InputEvent& e);
    void _drag_joystick(glm::vec2 p);
    bool _buttons_under(int finger, glm::vec2 p, bool down);
    void _press(const char* action, bool on);
    void _let_go_all();
    void _release_move(const char* action);  // unless a key bound to it is held
    glm::vec2 _joystick_home{0.0f};
    bool _active() const;

    std::map<std::string, std::set<int>> _held;  // button name -> the fingers on it
};

} // namespace kel::game
