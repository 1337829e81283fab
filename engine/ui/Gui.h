// The user-interface stage of input: installed on a SceneTree, it runs between the early
// `input` pass and `unhandled_input`, and gives
//   - pointer events to the topmost control under the pointer (higher canvas layers first,
//     then what is drawn last), offered up through its parent controls as mouse filters
//     allow (Control.h); a press that a control takes captures that pointer (the mouse, or
//     one finger) until it is released, so drags and the release go to the same control;
//   - hover (mouse_entered / mouse_exited) and tooltips;
//   - keys, pad buttons and actions to the focused control, then focus movement:
//     ACTION_FOCUS_NEXT (Tab; with Shift held, backwards), ACTION_FOCUS_PREV, and the
//     direction actions (arrows, d-pad, left stick). Focus moves among the controls of the
//     focused control's canvas layer, inside the topmost visible focus scope (a dialog).
//     While nothing shows focus, the first such press, or accept, only shows it: on the
//     control a click focused, else on the screen's default control (Control::
//     set_focus_default; screens without one keep directions and accept for the game),
//     else, for Tab, the first. A direction and then its opposite always lead back to
//     where they started.
//     While gameplay claims the keyboard (Input::set_keyboard_claimed) keys and pad buttons
//     pass the controls by.
// Mouse events and real touches reach the controls; the touch the platform makes from the
// mouse (from_mouse) is taken or let through exactly as its mouse event was, and is not
// offered to controls, so a click presses a button once. Pointer events the controls leave
// (and every press that starts outside them, with its drags and release) go on to the game.
//
//   Gui::install(app.tree());       // once at start-up; registers the controls' scene types
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/InputEvent.h"

namespace kel {

class CanvasLayerNode;
class Control;
class Label;
class PanelContainer;
class SceneTree;

class Gui : public std::enable_shared_from_this<Gui> {
public:
    /// Installs the stage on the tree and registers the UI scene types with SceneLoader.
    /// The Gui lives as long as the tree; a second call returns the first Gui.
    static Gui* install(SceneTree& tree);
    /// The Gui installed on this tree, or nullptr.
    static Gui* of(const SceneTree* tree);

    explicit Gui(SceneTree& tree);
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    /// The stage itself (the tree calls it).
    void handle(InputEvent& event);

    // ---- focus -------------------------------------------------------------------------
    Control* focused() const;
    /// Focuses c (nullptr clears focus). Ignored when c cannot take focus now.
    void set_focus(Control* c);
    void clear_focus() { set_focus(nullptr); }
    /// Moves focus to the next / previous focusable control in tree order, wrapping.
    bool focus_next();
    bool focus_previous();
    /// Moves focus to the nearest focusable control in a screen direction.
    bool focus_toward(glm::vec2 direction);
    /// Whether focus should be drawn: it was moved by the keyboard or by code, not by a press.
    bool focus_visible() const { return _focus_visible; }

    // ---- pointer -----------------------------------------------------------------------
    Control* hovered() const;
    /// The control a pointer event at this viewport point would go to first, or nullptr.
    Control* control_at(glm::vec2 screen_point);
    /// The control holding the mouse, or finger `index`, since its press.
    Control* mouse_captor() const;
    Control* touch_captor(int index) const;
    /// Ends every capture, hover and focus held by c (it is leaving or hiding).
    void forget(Control* c);

    /// The tooltip on show, or empty.
    const std::string& tooltip_shown() const { return _tooltip_text; }

    /// A direction held (arrow key, d-pad, stick) moves the focus again after REPEAT_DELAY
    /// seconds and then every REPEAT_INTERVAL, as long as it is held.
    static constexpr double REPEAT_DELAY = 0.4;
    static constexpr double REPEAT_INTERVAL = 0.11;

private:
    void _repeat_tick(double dt);
    struct Held {
        std::weak_ptr<void> life;
        Control* control = nullptr;
        void set(Control* c);
        Control* get() const;
        void clear() { life.reset(); control = nullptr; }
    };
    struct Pointer {
        Held captor;        // the control that took the press
        bool to_game = false; // the press went past the controls: so do its drags and release
    };

    Control* _deliver(Control* target, InputEvent& event);
    void _deliver_captured(Held& captor, InputEvent& event);
    bool _intercept(Control* target, InputEvent& event, Held* captor);
    glm::vec2 _local(const Control* c, glm::vec2 screen_point) const;
    void _pointer_press(Pointer& p, InputEvent& event);
    void _resync_mouse(const InputEvent& event);
    void _set_hover(Control* c);
    void _focus_on_press(Control* c);
    /// The controls keys can focus now, in tree order, and the scope they are in (or null).
    std::vector<Control*> _focus_candidates(const CanvasLayerNode*& layer_out, Control** scope_out = nullptr) const;
    /// The candidate marked as the screen's default, or null.
    static Control* _default_of(const std::vector<Control*>& candidates);
    // handle(), by the kind of event.
    void _handle_mouse_button(InputEvent& event);
    void _handle_mouse_motion(InputEvent& event);
    void _handle_touch(InputEvent& event);
    bool _handle_focus_keys(InputEvent& event);
    void _reveal(Control* c);
    bool _focus_step(int dir);
    void _tooltip_schedule();
    void _tooltip_show();
    void _tooltip_hide();

    SceneTree& _tree;
    Held _focus, _hover;
    Held _came_from;                        // where the last directional move started
    glm::vec2 _came_dir{0.0f};              // and its direction
    Pointer _mouse;
    int _mouse_buttons = 0;                 // bit per held button
    std::map<int, Pointer> _fingers;        // real touches by finger index
    bool _left_seen = false, _left_taken = false; // the last left press, for its emulated touch
    bool _emulated_taken = false;
    bool _focus_visible = false;
    std::string _held_action;     // the direction action that moved the focus last, while held
    glm::vec2 _held_dir{0.0f};
    double _repeat_in = 0.0;
    glm::vec2 _last_mouse{0.0f};
    std::uint64_t _hover_serial = 0;
    CanvasLayerNode* _tooltip_layer = nullptr;
    PanelContainer* _tooltip_panel = nullptr;
    Label* _tooltip_label = nullptr;
    std::string _tooltip_text;
};

} // namespace kel
