/*
 * Lets the player's chosen controls replace the default ones, one device at a time, and converts
 * them to and from the save's settings. The bindings themselves live in Input; what is kept here
 * is only the fixed table of actions that may be changed. Changes take one device's bindings out
 * of an action's list, edit them and put them back through with_device(), so the other device is
 * not affected. The defaults must be remembered in Input first: reset(), to_json() and
 * keys_are_default() pass over an action that has none. Loading goes back to the defaults and then
 * lays the stored differences over them.
 */
#include "game/services/ControlBindings.h"

#include "engine/core/Log.h"
#include "engine/input/Gamepad.h"
#include "engine/input/InputPrompt.h"
#include "engine/platform/KeyNames.h"
#include "game/progress/ChronoSaveManager.h"

#include <algorithm>

namespace kel::game {

namespace {

using Binding = Input::Binding;
using Device = ControlBindings::Device;

bool on_device(const Binding& b, Device d) { return d == Device::KEYS ? b.is_keyboard() : b.is_pad(); }

// These words are keys in the saved settings; with other words apply() would no longer find what
// was stored.
const char* device_key(Device d) { return d == Device::KEYS ? "keys" : "pad"; }

// The rest of the action's bindings on the other device, with `device`'s replaced by `mine`.
std::vector<Binding> with_device(const std::string& action, Device device, const std::vector<Binding>& mine) {
    // The other device's bindings come first and `mine` behind them, each in its own order.
    // Replacing the keys of [W, pad button] by [Z] gives [pad button, Z]. The order between
    // devices may change, but the order within one must not, because the first entry is the
    // primary control.
    std::vector<Binding> out;
    for (const Binding& b : Input::get().bindings(action))
        if (!on_device(b, device)) out.push_back(b);
    out.insert(out.end(), mine.begin(), mine.end());
    return out;
}

// Order counts, so [W, Up] and [Up, W] differ. The sizes are compared first because std::equal
// reads as many items from `b` as `a` has.
bool same_lists(const std::vector<Binding>& a, const std::vector<Binding>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const Binding& x, const Binding& y) {
               return x.same_control(y);
           });
}

std::vector<Binding> only(const std::vector<Binding>& list, Device d) {
    std::vector<Binding> out;
    for (const Binding& b : list)
        if (on_device(b, d)) out.push_back(b);
    return out;
}

} // namespace

// The part decides which actions compete: rebind() looks for a clash within one part only, so
// "burn" and "jump" may share a control. The list is built once and never changes, which keeps the
// pointers from find() valid.
const std::vector<ControlBindings::Action>& ControlBindings::actions() {
    static const std::vector<Action> list{
        {"burn", "BURN OR COAST", Part::CAMPAIGN},
        {"aim_turn_left", "TURN THE AIM LEFT", Part::CAMPAIGN},
        {"aim_turn_right", "TURN THE AIM RIGHT", Part::CAMPAIGN},
        {"aim_more", "MORE POWER", Part::CAMPAIGN},
        {"aim_less", "LESS POWER", Part::CAMPAIGN},
        {"move_forward", "MOVE FORWARD", Part::SURFACE},
        {"move_back", "MOVE BACK", Part::SURFACE},
        {"move_left", "MOVE LEFT", Part::SURFACE},
        {"move_right", "MOVE RIGHT", Part::SURFACE},
        {"jump", "JUMP", Part::SURFACE},
        {"sprint", "SPRINT", Part::SURFACE},
        {"crouch", "CROUCH", Part::SURFACE},
        {"interact", "INTERACT / CHARGE", Part::SURFACE},
        {"hook_grapple", "HEAT-HOOK", Part::SURFACE},
        {"pulse", "THERMAL PULSE", Part::SURFACE},
        {"thruster_fire", "FIRE THRUSTER", Part::SURFACE},
        {"astrolabe_toggle", "ASTROLABE", Part::SURFACE},
    };
    return list;
}

// Null means that the action cannot be rebound; rebind(), apply() and keys_are_default() use it as
// that test.
const ControlBindings::Action* ControlBindings::find(std::string_view action) {
    for (const Action& a : actions())
        if (action == a.action) return &a;
    return nullptr;
}

void ControlBindings::remember_defaults() { Input::get().remember_defaults(); }

std::vector<Binding> ControlBindings::on(const std::string& action, Device device) {
    return only(Input::get().bindings(action), device);
}

// Gives the same binding as the front of on(), which is the one that rebind() replaces.
std::optional<Binding> ControlBindings::primary(const std::string& action, Device device) {
    for (const Binding& b : Input::get().bindings(action))
        if (on_device(b, device)) return b;
    return std::nullopt;
}

// Both ways in ask this: rebind() refuses such a control and apply() drops it from stored
// settings. parse() does not, so its result must be checked by the caller.
bool ControlBindings::is_reserved(const Binding& c) {
    if (c.key == "Escape" || c.key == "AC Back") return true;
    if (c.button == MouseButton::LEFT || c.button == MouseButton::WHEEL_UP || c.button == MouseButton::WHEEL_DOWN)
        return true;
    return c.pad_button == PadButton::START || c.pad_button == PadButton::GUIDE;
}

ControlBindings::Result ControlBindings::rebind(const std::string& action, const Binding& control) {
    const Action* entry = find(action);
    // All refusals happen here, before any binding is touched.
    if (!entry || is_reserved(control) || (!control.is_keyboard() && !control.is_pad())) return {};
    const Device device = control.is_keyboard() ? Device::KEYS : Device::PAD;
    std::vector<Binding> mine = on(action, device);
    // Kept from before any change, as this is the control that another action may get in exchange.
    const std::optional<Binding> old = mine.empty() ? std::nullopt : std::optional<Binding>(mine.front());

    Result result{true, ""};
    // The control may already belong to another action of the same part: that one takes
    // this action's old control in its place (or simply loses it, if there was none).
    for (const Action& other : actions()) {
        if (other.part != entry->part || action == other.action) continue;
        std::vector<Binding> theirs = on(other.action, device);
        auto it = std::find_if(theirs.begin(), theirs.end(), [&](const Binding& b) { return b.same_control(control); });
        if (it == theirs.end()) continue;
        // With jump on Space and crouch on C, binding jump to C gives Space to crouch. If this
        // action already had the control as its primary, there is nothing to trade and the other
        // action just loses it.
        if (old && !old->same_control(control)) {
            Binding given = *old;
            // The threshold stays with the slot being filled and does not travel with the axis.
            if (given.axis != PadAxis::NONE) given.threshold = it->threshold;
            *it = given;
        } else {
            theirs.erase(it);
        }
        // A swap that doubles a control the other action already had elsewhere keeps one.
        std::vector<Binding> unique;
        // For example, [C, Space] that gets Space in place of C becomes [Space, Space], and the
        // first one is kept.
        for (const Binding& b : theirs)
            if (std::none_of(unique.begin(), unique.end(), [&](const Binding& u) { return u.same_control(b); }))
                unique.push_back(b);
        Input::get().set_bindings(other.action, with_device(other.action, device, unique));
        result.swapped_with = other.action;
        // The search stops at the first action in table order that holds the control, so one call
        // changes at most one other action.
        break;
    }

    // Taking the control out first prevents a double when it was already a secondary one: [W, Up]
    // bound to Up goes to [W], then to [], then to [Up].
    mine.erase(std::remove_if(mine.begin(), mine.end(), [&](const Binding& b) { return b.same_control(control); }),
               mine.end());
    // The old primary is still at the front here, so this removes exactly that one: [W, Up] bound
    // to X ends as [X, Up]. When the control is the old primary it is already gone, and erasing
    // again would cost a secondary binding.
    if (old && !old->same_control(control) && !mine.empty()) mine.erase(mine.begin());
    mine.insert(mine.begin(), control);
    Input::get().set_bindings(action, with_device(action, device, mine));
    return result;
}

void ControlBindings::reset() {
    Input& in = Input::get();
    // An action without remembered defaults is left alone, since setting its empty default list
    // would unbind it. Lists that already match are not set again.
    for (const Action& a : actions())
        if (!in.default_bindings(a.action).empty() && !same_lists(in.bindings(a.action), in.default_bindings(a.action)))
            in.set_bindings(a.action, in.default_bindings(a.action));
}

bool ControlBindings::keys_are_default(std::string_view text) {
    const Input& in = Input::get();
    // Goes through the {action} placeholders in `text` and stops at the first one whose keyboard
    // bindings were changed. For "Hold {sprint}" only sprint matters, and a change on the gamepad
    // does not count.
    size_t i = 0;
    while ((i = text.find('{', i)) != std::string_view::npos) {
        const size_t close = text.find('}', i);
        // A brace that is never closed ends the scan, and what was read before it decides.
        if (close == std::string_view::npos) break;
        const std::string name(text.substr(i + 1, close - i - 1));
        // With no defaults remembered (a bare action map) nothing counts as rebound.
        if (find(name) && !in.default_bindings(name).empty() &&
            !same_lists(only(in.bindings(name), Device::KEYS), only(in.default_bindings(name), Device::KEYS)))
            return false;
        i = close + 1;
    }
    return true;
}

// ---- names --------------------------------------------------------------------------------------

std::string ControlBindings::control_name(const Binding& c) {
    // The names written to the save, which parse() reads back, so the two must change together. An
    // axis carries its direction as a last character, "-" or "+". A binding with no control that
    // has a name here gives an empty string.
    if (!c.key.empty()) return c.key;
    switch (c.button) {
    case MouseButton::RIGHT: return "mouse_right";
    case MouseButton::MIDDLE: return "mouse_middle";
    case MouseButton::LEFT: return "mouse_left";
    default: break;
    }
    if (c.pad_button != PadButton::NONE) return Gamepad::button_name(c.pad_button);
    if (c.axis != PadAxis::NONE) return std::string(Gamepad::axis_name(c.axis)) + (c.direction < 0 ? "-" : "+");
    return "";
}

std::optional<Binding> ControlBindings::parse(std::string_view name, Device device) {
    // `device` decides which names are understood: under KEYS two mouse buttons count as well as
    // known keys, and a gamepad name is refused.
    Binding b;
    if (device == Device::KEYS) {
        if (name == "mouse_right") b.button = MouseButton::RIGHT;
        else if (name == "mouse_middle") b.button = MouseButton::MIDDLE;
        else if (is_known_key_name(std::string(name))) b.key = std::string(name);
        else return std::nullopt;
        return b;
    }
    if (auto button = Gamepad::button_from(name)) {
        b.pad_button = *button;
        return b;
    }
    // An axis name needs at least one character before its sign.
    if (name.size() < 2 || (name.back() != '+' && name.back() != '-')) return std::nullopt;
    auto axis = Gamepad::axis_from(name.substr(0, name.size() - 1));
    if (!axis) return std::nullopt;
    b.axis = *axis;
    b.direction = name.back() == '-' ? -1 : 1;
    if (Gamepad::is_trigger(*axis) && b.direction < 0) return std::nullopt;  // a trigger only goes one way
    // The stored name holds no threshold, so it is set again from the kind of axis.
    b.threshold = Gamepad::is_trigger(*axis) ? Gamepad::PRESS_POINT : Gamepad::STICK_DEADZONE;
    return b;
}

nlohmann::json ControlBindings::to_json() {
    nlohmann::json out = nlohmann::json::object();
    const Input& in = Input::get();
    for (Device d : {Device::KEYS, Device::PAD}) {
        nlohmann::json part = nlohmann::json::object();
        for (const Action& a : actions()) {
            // The devices are compared separately, so a changed key does not also store the
            // gamepad's defaults. An action left as it was is not written, and a device without
            // changes gets no entry: one new key gives {"keys": {"jump": ["J"]}}.
            const std::vector<Binding> now = only(in.bindings(a.action), d);
            if (in.default_bindings(a.action).empty() || same_lists(now, only(in.default_bindings(a.action), d))) continue;
            nlohmann::json names = nlohmann::json::array();
            for (const Binding& b : now) names.push_back(control_name(b));
            part[a.action] = names;
        }
        if (!part.empty()) out[device_key(d)] = part;
    }
    return out;
}

void ControlBindings::apply(const nlohmann::json& stored) {
    Input& in = Input::get();
    // Comes before the check of `stored`, so that unusable settings still end in the defaults, and
    // actions that are not mentioned lose any earlier change.
    reset();
    if (!stored.is_object()) return;
    for (Device d : {Device::KEYS, Device::PAD}) {
        auto part = stored.find(device_key(d));
        if (part == stored.end() || !part->is_object()) continue;
        for (auto it = part->begin(); it != part->end(); ++it) {
            if (!find(it.key())) {
                log_warning(format("Bindings: no action \"%s\" can be rebound; its binding is dropped", it.key().c_str()));
                continue;
            }
            std::vector<Binding> mine;
            // A single value is treated as a list of one, so "J" and ["J"] mean the same.
            const nlohmann::json names = it->is_array() ? *it : nlohmann::json::array({*it});
            for (const auto& n : names) {
                // The dump is only for the warning; an entry that is not a string is never parsed.
                const std::string name = n.is_string() ? n.get<std::string>() : n.dump();
                std::optional<Binding> b = n.is_string() ? parse(name, d) : std::nullopt;
                if (!b || is_reserved(*b)) {
                    log_warning(format("Bindings: \"%s\" is no %s control; dropped from %s", name.c_str(),
                                       d == Device::KEYS ? "keyboard" : "gamepad", it.key().c_str()));
                    continue;
                }
                // A control listed twice is kept once, at its first place, so the first usable
                // entry becomes the primary.
                if (std::none_of(mine.begin(), mine.end(), [&](const Binding& m) { return m.same_control(*b); }))
                    mine.push_back(*b);
            }
            if (mine.empty()) continue;  // nothing usable: the defaults stay
            in.set_bindings(it.key(), with_device(it.key(), d, mine));
        }
    }
}

// A save without this setting gives an empty object, which apply() turns into the plain defaults.
void ControlBindings::load(const ChronoSaveManager& save) { apply(save.get_setting(SAVE_KEY, nlohmann::json::object())); }

// Replaces the whole stored setting, so after reset() an empty object is saved and no old binding
// remains.
void ControlBindings::store(ChronoSaveManager& save) { save.set_setting(SAVE_KEY, to_json()); }

std::string ControlBindings::describe(const Binding& c, PadKind kind) {
    // The kinds are tried in the same order as in control_name(), so that both describe the same
    // control.
    if (!c.key.empty()) return InputPrompt::key_glyph(c.key);
    if (c.button != MouseButton::NONE) return InputPrompt::mouse_glyph(c.button);
    if (c.pad_button != PadButton::NONE) return InputPrompt::pad_glyph(c.pad_button, kind);
    if (c.axis == PadAxis::NONE) return "";
    std::string g = InputPrompt::axis_glyph(c.axis, kind);
    // A trigger has only one direction and needs no arrow; a glyph shorter than two characters has
    // no bracket to open up.
    if (Gamepad::is_trigger(c.axis) || g.size() < 2) return g;
    const bool vertical = c.axis == PadAxis::LEFT_Y || c.axis == PadAxis::RIGHT_Y;
    const char* arrow = vertical ? (c.direction < 0 ? "\xe2\x86\x91" : "\xe2\x86\x93")
                                 : (c.direction < 0 ? "\xe2\x86\x90" : "\xe2\x86\x92");
    // Takes the glyph's last character, expected to be its closing bracket, off and puts it back
    // behind the arrow, so that a glyph like "[LS]" keeps the arrow inside.
    return g.substr(0, g.size() - 1) + " " + arrow + "]";
}

} // namespace kel::game
