// ControlBindings: which of the game's actions the player may rebind, for the keyboard and
// for the pad separately, and how those choices are kept in the save ("bindings").
#pragma once

// The defaults are whatever Input holds when remember_defaults() is called at start-up (the
// action map's own layout plus the campaign's keys). A rebinding replaces the first binding
// of that device and keeps the others; the control it takes from another action of the same
// part of the game (campaign or surface) is resolved by a swap, so no action is ever left
// without a control. Only actions whose bindings differ from the defaults are stored:
//
//   "bindings": {"keys": {"jump": ["G"]}, "pad": {"pulse": ["left_shoulder"], "move_forward": ["left_y-"]}}
//
// Keys are SDL's key names or "mouse_right" / "mouse_middle"; pad controls are the button
// names of Gamepad, or an axis name with "+" or "-" for its direction (triggers take "+").
// A name nobody knows is dropped with a warning; an action left with none keeps its defaults.

#include "engine/input/Input.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kel::game {

class ChronoSaveManager;

class ControlBindings {
public:
    ControlBindings() = delete;

    static constexpr const char* SAVE_KEY = "bindings";

    enum class Part { CAMPAIGN, SURFACE };
    enum class Device { KEYS, PAD };
    struct Action {
        const char* action;
        const char* label;  ///< as the CONTROLS page lists it
        Part part;
    };
    /// Every rebindable action, in the CONTROLS page's order.
    static const std::vector<Action>& actions();
    static const Action* find(std::string_view action);

    /// Snapshot of the current bindings as the defaults; call once the defaults are bound.
    static void remember_defaults();

    /// The bindings of an action on one device (keyboard and mouse, or pad), in order.
    static std::vector<Input::Binding> on(const std::string& action, Device device);
    /// The control shown and rebound first: the first binding on that device.
    static std::optional<Input::Binding> primary(const std::string& action, Device device);

    /// What a rebinding did: `swapped_with` names the action that gave up the control (and
    /// took this one's old control), empty when there was no conflict.
    struct Result {
        bool ok = false;
        std::string swapped_with;
    };
    /// Makes `control` the action's first control on its device. A control of the wrong
    /// device, an unknown action, or a control reserved for the menus (Esc, Start, the left
    /// mouse button) is refused.
    static Result rebind(const std::string& action, const Input::Binding& control);
    /// True for the controls the menus keep for themselves.
    static bool is_reserved(const Input::Binding& control);
    /// Every rebindable action back to its defaults.
    static void reset();
    /// True while every rebindable action that `text` names in braces keeps its default keys.
    static bool keys_are_default(std::string_view text);

    // ---- names and the save ----
    /// "Space", "mouse_right", "a", "right_trigger+", "left_y-".
    static std::string control_name(const Input::Binding& control);
    /// The control a stored name means; nullopt for a name that is not one on that device.
    static std::optional<Input::Binding> parse(std::string_view name, Device device);
    /// The stored form of the bindings that differ from the defaults.
    static nlohmann::json to_json();
    /// Replaces the rebindable actions' bindings by the defaults overlaid with `stored`;
    /// unknown actions and control names are dropped with a warning.
    static void apply(const nlohmann::json& stored);
    /// Applies the save's bindings (at start-up) / stores the current ones (after a change).
    static void load(const ChronoSaveManager& save);
    static void store(ChronoSaveManager& save);

    /// How the CONTROLS page shows a control ("[SPACE]", "[RT]", "[L-STICK \u2191]").
    static std::string describe(const Input::Binding& control, PadKind kind);
};

} // namespace kel::game
