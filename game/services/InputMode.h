// Which input context owns the keyboard and pointer in the overworld slice
// (walking, the Astrolabe, pause, death, panels); parts ask before reacting.
#pragma once

#include "engine/core/Signal.h"

#include <array>
#include <functional>
#include <string_view>

namespace kel::game {

enum class Mode { BOOT, OVERWORLD, ASTROLABE, PAUSE, DEAD, UI };

/// The engine facilities InputMode reaches; the app fills them in, tests use
/// fakes. An empty function is skipped.
struct InputModeHost {
    /// true: capture the pointer (hidden, held in the window, relative
    /// motion); false: make it visible and free.
    std::function<void(bool captured)> set_pointer_captured;
    /// Force-releases one held input action of the action map.
    std::function<void(std::string_view action)> release_action;
    /// true: gameplay takes the keyboard, so the user interface's focus keys
    /// (Tab above all) reach it; false: the interface has it back.
    std::function<void(bool claimed)> claim_keyboard;
    /// Whether the program-wide pause is on.
    std::function<bool()> is_paused;
    /// Finds the node named "AudioIntegrator" anywhere in the running screen
    /// and, when it exists and offers it, calls its skip_current.
    std::function<void()> skip_radio_dialogue;
    /// The --demo switch was given: the autopilot plays and the pointer stays free.
    bool demo = false;
};

/// What InputMode looks at in an input event that nothing else handled.
struct UnhandledInput {
    bool focus_next_pressed = false;  ///< the focus-next action was pressed
    bool tab_pressed = false;         ///< a Tab key press, key repeats included
};

/// A global service: created once at program start, no per-frame work.
class InputMode {
public:
    /// Released on every mode change, in this order.
    static constexpr std::array<std::string_view, 12> HELD_ACTIONS = {
        "move_forward", "move_back", "move_left", "move_right", "jump", "sprint",
        "crouch", "interact", "hook_grapple", "thruster_fire", "astrolabe_toggle", "pulse"};

    explicit InputMode(InputModeHost host = {});
    InputMode(const InputMode&) = delete;
    InputMode& operator=(const InputMode&) = delete;

    Mode mode() const { return _mode; }
    /// Walking the world: movement, looking, the hook, the pulse and the
    /// Umbra troopers run only while this holds.
    bool is_gameplay() const { return _mode == Mode::OVERWORLD; }
    bool is_astrolabe() const { return _mode == Mode::ASTROLABE; }

    /// No-op when `mode` is already in force. Otherwise stores it, captures
    /// (OVERWORLD, unless --demo) or frees the pointer, gives gameplay the
    /// keyboard in OVERWORLD (the interface elsewhere), releases every held
    /// action and emits mode_changed(old, new).
    void set_mode(Mode mode);

    /// Tab or focus-next skips the radio line in progress, except while the
    /// game is paused. The event is left unhandled for others.
    void unhandled_input(const UnhandledInput& event);

    Signal<int, int> mode_changed;  ///< old, new (Mode numbers)

private:
    InputModeHost _host;
    Mode _mode = Mode::BOOT;
};

} // namespace kel::game
