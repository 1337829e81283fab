/*
 * Stores input as text, one JSON object a line, and plays it back by frame number. InputRecorder
 * passes each entry through script_line(); InputReplay gives each line that is not blank to
 * parse_script_line(), sorts the results by frame and lets take() hand them out through a cursor
 * that only moves forward. A seed is kept apart from the timed entries. Writer and parser must
 * agree on field names and on which fields may be absent, so a change to one needs the same change
 * in the other. Bad input is reported by an empty optional or false, with the reason in the error
 * string when the caller passed one.
 */
#include "engine/input/InputScript.h"

#include "engine/core/JsonRead.h"
#include "engine/input/Gamepad.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace kel {

namespace {

using nlohmann::json;

// These words are read back by button_from(), so a button renamed or added here must change there
// as well.
const char* button_name(MouseButton b) {
    switch (b) {
    case MouseButton::LEFT: return "left";
    case MouseButton::RIGHT: return "right";
    case MouseButton::MIDDLE: return "middle";
    case MouseButton::WHEEL_UP: return "wheel_up";
    case MouseButton::WHEEL_DOWN: return "wheel_down";
    default: return "none";
    }
}

// An unknown word gives nullopt rather than a default button, so the parser can refuse the line.
std::optional<MouseButton> button_from(const std::string& s) {
    if (s == "left") return MouseButton::LEFT;
    if (s == "right") return MouseButton::RIGHT;
    if (s == "middle") return MouseButton::MIDDLE;
    if (s == "wheel_up") return MouseButton::WHEEL_UP;
    if (s == "wheel_down") return MouseButton::WHEEL_DOWN;
    return std::nullopt;
}

// The parser compares against these same three words. The return after the switch covers a value
// outside the enum.
const char* phase_name(TouchPhase p) {
    switch (p) {
    case TouchPhase::PRESS: return "press";
    case TouchPhase::DRAG: return "drag";
    case TouchPhase::RELEASE: return "release";
    }
    return "press";
}

// Field readers that say what is wrong instead of throwing.
bool missing(const json& j, const char* key, bool required, std::string* err) {
    // The result says only whether the key is absent. The error is written just when the key was
    // required, so an optional key can be skipped without leaving a message behind.
    if (json_read::find(j, key)) return false;
    if (required && err) *err = std::string("missing \"") + key + "\"";
    return true;
}

// An absent optional key counts as success and leaves out untouched, so the value the caller put
// there beforehand is the default.
bool read_number(const json& j, const char* key, double& out, std::string* err, bool required = true) {
    if (missing(j, key, required, err)) return !required;
    const std::optional<double> v = json_read::number(json_read::member(j, key));
    if (!v) {
        if (err) *err = std::string("\"") + key + "\" must be a finite number";
        return false;
    }
    out = *v;
    return true;
}

// A position or a motion: beyond the limit a float overflows somewhere downstream (a
// camera turned by 1e308 pixels is a NaN camera).
bool read_coord(const json& j, const char* key, double& out, std::string* err, bool required = true) {
    if (!read_number(j, key, out, err, required)) return false;
    // For an absent optional key this tests the caller's own default, which therefore has to lie
    // within the limit too.
    if (std::fabs(out) > ScriptEntry::COORD_LIMIT) {
        if (err) *err = std::string("\"") + key + "\" must be from -1000000 to 1000000";
        return false;
    }
    return true;
}

bool read_side(const json& j, const char* key, int lo, int& out, std::string* err) {
    double v = 0;
    if (!read_number(j, key, v, err)) return false;
    // The value is read as a double so that a fraction can be noticed: 640.5 differs from its
    // floor and is refused. The range is checked before the cast because converting a double that
    // does not fit an int is undefined.
    if (v != std::floor(v) || v < lo || v > ScriptEntry::MAX_SIDE) {
        if (err) *err = std::string("\"") + key + "\" must be a whole number from " + std::to_string(lo) + " to " +
                        std::to_string(ScriptEntry::MAX_SIDE);
        return false;
    }
    out = int(v);
    return true;
}

bool read_bool(const json& j, const char* key, bool& out, std::string* err, bool required = true) {
    if (missing(j, key, required, err)) return !required;
    const std::optional<bool> v = json_read::boolean(json_read::member(j, key));
    if (!v) {
        if (err) *err = std::string("\"") + key + "\" must be true or false";
        return false;
    }
    out = *v;
    return true;
}

// There is no optional form as in the number and bool readers. A caller for which the text may be
// absent tests j.contains() first, as the pad_connection branch does for "kind" and "name".
bool read_string(const json& j, const char* key, std::string& out, std::string* err) {
    std::optional<std::string> v = json_read::text(json_read::member(j, key));
    if (!v) {
        if (err) *err = std::string("\"") + key + "\" must be a text";
        return false;
    }
    out = std::move(*v);
    return true;
}

bool read_pad(const json& j, int& out, std::string* err) {
    double pad = 0;
    if (!read_number(j, "pad", pad, err)) return false;
    // Range and wholeness are settled before the cast, so 1.5 is refused instead of becoming pad
    // 1.
    if (pad < 0 || pad > 15 || pad != std::floor(pad)) {
        if (err) *err = "\"pad\" must be a pad number 0..15";
        return false;
    }
    out = int(pad);
    return true;
}

} // namespace

// Focus, resize, quit and seed entries return early, because their data lies in the entry itself
// and the event's type says nothing about them. dump() without an indent writes no line breaks and
// escapes those inside strings, so one entry stays one line, as from_text() needs.
std::string script_line(const ScriptEntry& e) {
    json j;
    j["frame"] = e.frame;
    const InputEvent& ev = e.event;
    if (e.kind == ScriptEntry::Kind::FOCUS) {
        j["type"] = "focus";
        j["focused"] = e.focused;
        return j.dump();
    }
    if (e.kind == ScriptEntry::Kind::RESIZE) {
        j["type"] = "resize";
        j["width"] = e.width;
        j["height"] = e.height;
        return j.dump();
    }
    if (e.kind == ScriptEntry::Kind::QUIT) {
        j["type"] = "quit";
        j["code"] = e.code;
        return j.dump();
    }
    if (e.kind == ScriptEntry::Kind::SEED) {
        j["type"] = "seed";
        // Written as a text because read_number() goes through a double, which is exact only up to
        // 2^53: 9007199254740993 would come back as 9007199254740992.
        j["seed"] = std::to_string(e.seed);
        return j.dump();
    }
    switch (ev.type) {
    case InputType::TOUCH:
        j["type"] = "touch";
        j["phase"] = phase_name(ev.phase);
        j["index"] = ev.index;
        j["x"] = ev.position.x;
        j["y"] = ev.position.y;
        // Written only when set, which keeps ordinary lines short. The parser reads "cancelled" as
        // optional for this reason, and "echo" below likewise.
        if (ev.cancelled) j["cancelled"] = true;
        break;
    case InputType::MOUSE_BUTTON:
        j["type"] = "mouse_button";
        j["button"] = button_name(ev.button);
        j["pressed"] = ev.pressed;
        j["x"] = ev.position.x;
        j["y"] = ev.position.y;
        break;
    case InputType::MOUSE_MOTION:
        j["type"] = "mouse_motion";
        j["x"] = ev.position.x;
        j["y"] = ev.position.y;
        j["dx"] = ev.relative.x;
        j["dy"] = ev.relative.y;
        break;
    case InputType::KEY:
        j["type"] = "key";
        j["key"] = ev.key;
        j["pressed"] = ev.pressed;
        if (ev.echo) j["echo"] = true;
        break;
    case InputType::ACTION:
        j["type"] = "action";
        j["action"] = ev.action;
        j["pressed"] = ev.pressed;
        j["strength"] = ev.strength;
        break;
    case InputType::BACK:
        j["type"] = "back";
        break;
    case InputType::PAD_BUTTON:
        j["type"] = "pad_button";
        j["pad"] = ev.pad;
        j["button"] = Gamepad::button_name(ev.pad_button);
        j["pressed"] = ev.pressed;
        break;
    case InputType::PAD_AXIS:
        j["type"] = "pad_axis";
        j["pad"] = ev.pad;
        j["axis"] = Gamepad::axis_name(ev.pad_axis);
        j["value"] = ev.axis_value;
        break;
    case InputType::PAD_CONNECTION:
        j["type"] = "pad_connection";
        j["pad"] = ev.pad;
        // A connection event carries its state in pressed: true for a pad plugged in, false for
        // one removed. The parser puts it back in the same field.
        j["connected"] = ev.pressed;
        // A removal is written without kind and name, so the parser must accept a pad_connection
        // line that has neither.
        if (ev.pressed) {
            j["kind"] = Gamepad::kind_name(ev.pad_kind);
            j["name"] = ev.pad_name;
        }
        break;
    }
    return j.dump();
}

// The frame and type are read first, then the type picks the branch that checks the remaining
// fields. Branches for input events set ev.type and leave e.kind at its default; the others set
// e.kind. A failure in any field drops the whole entry, so a caller never gets one that is half
// filled.
std::optional<ScriptEntry> parse_script_line(const std::string& line, std::string* err) {
    // A number beyond a double (1e400) reads as null, so the line is refused for that value
    // by name rather than as broken JSON.
    std::optional<json> parsed = json_read::parse_object(line, 8);
    if (!parsed) {
        // This second parse only picks the message. With exceptions turned off, broken text gives
        // a discarded value, while something like [1] parses well and is reported as not being an
        // object.
        const json any = json::parse(line, nullptr, false);
        if (err) *err = any.is_discarded() ? "not valid JSON" : "not a JSON object";
        return std::nullopt;
    }
    const json& j = *parsed;
    ScriptEntry e;
    const std::optional<std::int64_t> frame = json_read::whole_number(json_read::member(j, "frame"), 0, INT64_MAX);
    if (!frame) {
        if (err) *err = "\"frame\" must be a whole number from 0 to 9223372036854775807";
        return std::nullopt;
    }
    // The upper bound of INT64_MAX and the lower bound of 0 mean this cast cannot change the
    // value.
    e.frame = std::uint64_t(*frame);
    std::string type;
    if (!read_string(j, "type", type, err)) return std::nullopt;
    InputEvent& ev = e.event;
    double x = 0, y = 0;
    if (type == "touch") {
        std::string phase;
        double index = 0;
        if (!read_string(j, "phase", phase, err)) return std::nullopt;
        if (phase == "press") ev.phase = TouchPhase::PRESS;
        else if (phase == "drag") ev.phase = TouchPhase::DRAG;
        else if (phase == "release") ev.phase = TouchPhase::RELEASE;
        else {
            if (err) *err = "\"phase\" must be \"press\", \"drag\" or \"release\"";
            return std::nullopt;
        }
        if (!read_number(j, "index", index, err) || !read_coord(j, "x", x, err) || !read_coord(j, "y", y, err))
            return std::nullopt;
        // The index is held as a double until here so that 1.5 can be told from 1; the cast
        // further down relies on this check.
        if (index < 0 || index > 31 || index != std::floor(index)) {
            if (err) *err = "\"index\" must be a finger number 0..31";
            return std::nullopt;
        }
        if (!read_bool(j, "cancelled", ev.cancelled, err, false)) return std::nullopt;
        ev.type = InputType::TOUCH;
        // Not read from the line but derived from the phase: a press or a drag means the finger is
        // down, a release that it is up.
        ev.pressed = ev.phase != TouchPhase::RELEASE;
        ev.index = int(index);
        ev.position = {float(x), float(y)};
    } else if (type == "mouse_button") {
        std::string b;
        if (!read_string(j, "button", b, err)) return std::nullopt;
        auto button = button_from(b);
        if (!button) {
            if (err) *err = "\"button\" must be left, right, middle, wheel_up or wheel_down";
            return std::nullopt;
        }
        if (!read_bool(j, "pressed", ev.pressed, err) || !read_coord(j, "x", x, err) || !read_coord(j, "y", y, err))
            return std::nullopt;
        ev.type = InputType::MOUSE_BUTTON;
        ev.button = *button;
        ev.position = {float(x), float(y)};
    } else if (type == "mouse_motion") {
        double dx = 0, dy = 0;
        // The motion may be left out, and dx and dy then stay 0. The position is required.
        if (!read_coord(j, "x", x, err) || !read_coord(j, "y", y, err) || !read_coord(j, "dx", dx, err, false) ||
            !read_coord(j, "dy", dy, err, false))
            return std::nullopt;
        ev.type = InputType::MOUSE_MOTION;
        ev.position = {float(x), float(y)};
        ev.relative = {float(dx), float(dy)};
    } else if (type == "key") {
        if (!read_string(j, "key", ev.key, err) || !read_bool(j, "pressed", ev.pressed, err) ||
            !read_bool(j, "echo", ev.echo, err, false))
            return std::nullopt;
        // An empty text passes read_string(), so it needs its own refusal.
        if (ev.key.empty()) {
            if (err) *err = "\"key\" must name a key";
            return std::nullopt;
        }
        ev.type = InputType::KEY;
    } else if (type == "action") {
        double strength = 1.0;
        if (!read_string(j, "action", ev.action, err) || !read_bool(j, "pressed", ev.pressed, err) ||
            !read_number(j, "strength", strength, err, false))
            return std::nullopt;
        ev.type = InputType::ACTION;
        // A strength outside the range is pulled in, so 1.7 becomes 1, whereas a pad axis value
        // out of range refuses the line. Without the field the strength is 1.
        ev.strength = float(std::clamp(strength, 0.0, 1.0));
    } else if (type == "back") {
        ev.type = InputType::BACK;
        // A back line has no "pressed" field, so the event is made a press here.
        ev.pressed = true;
    } else if (type == "pad_button" || type == "pad_axis" || type == "pad_connection") {
        // The three pad types share the pad number, so it is read once before they part.
        if (!read_pad(j, ev.pad, err)) return std::nullopt;
        std::string name;
        if (type == "pad_button") {
            if (!read_string(j, "button", name, err) || !read_bool(j, "pressed", ev.pressed, err)) return std::nullopt;
            auto b = Gamepad::button_from(name);
            if (!b) {
                if (err) *err = "\"button\" must name a pad button (a, b, x, y, start, dpad_up, ...)";
                return std::nullopt;
            }
            ev.type = InputType::PAD_BUTTON;
            ev.pad_button = *b;
        } else if (type == "pad_axis") {
            double value = 0.0;
            if (!read_string(j, "axis", name, err) || !read_number(j, "value", value, err)) return std::nullopt;
            auto a = Gamepad::axis_from(name);
            if (!a) {
                if (err) *err = "\"axis\" must be left_x, left_y, right_x, right_y, left_trigger or right_trigger";
                return std::nullopt;
            }
            // Refused rather than clamped: 1.2 is an error. The bounds themselves, -1 and 1, are
            // accepted.
            if (value < -1.0 || value > 1.0) {
                if (err) *err = "\"value\" must be from -1 to 1";
                return std::nullopt;
            }
            ev.type = InputType::PAD_AXIS;
            ev.pad_axis = *a;
            ev.axis_value = float(value);
        } else {
            if (!read_bool(j, "connected", ev.pressed, err)) return std::nullopt;
            ev.type = InputType::PAD_CONNECTION;
            // When the field is absent the event keeps the kind it was constructed with. When
            // present it has to be a known name, and a wrong one refuses the line.
            if (j.contains("kind")) {
                if (!read_string(j, "kind", name, err)) return std::nullopt;
                auto k = Gamepad::kind_from(name);
                if (!k) {
                    if (err) *err = "\"kind\" must be generic, xbox, playstation or nintendo";
                    return std::nullopt;
                }
                ev.pad_kind = *k;
            }
            if (j.contains("name") && !read_string(j, "name", ev.pad_name, err)) return std::nullopt;
        }
    } else if (type == "focus") {
        // These types fill fields of the entry and leave the event alone. The kind is what tells
        // script_line() to write them from there.
        e.kind = ScriptEntry::Kind::FOCUS;
        if (!read_bool(j, "focused", e.focused, err)) return std::nullopt;
    } else if (type == "resize") {
        e.kind = ScriptEntry::Kind::RESIZE;
        if (!read_side(j, "width", ScriptEntry::MIN_WIDTH, e.width, err) ||
            !read_side(j, "height", ScriptEntry::MIN_HEIGHT, e.height, err))
            return std::nullopt;
    } else if (type == "quit") {
        e.kind = ScriptEntry::Kind::QUIT;
        double code = 0;
        if (!read_number(j, "code", code, err, false)) return std::nullopt;
        // An absent code stays 0 and passes. The test comes before the cast, so a fraction or a
        // huge number never reaches the int.
        if (code != std::floor(code) || code < 0 || code > 255) {
            if (err) *err = "\"code\" must be a whole number 0..255";
            return std::nullopt;
        }
        e.code = int(code);
    } else if (type == "seed") {
        e.kind = ScriptEntry::Kind::SEED;
        std::string digits;
        if (!read_string(j, "seed", digits, err)) return std::nullopt;
        char* end = nullptr;
        // strtoull() sets errno on overflow but does not clear it on success, so an older error
        // would otherwise be taken for one of this call.
        errno = 0;
        const unsigned long long n = std::strtoull(digits.c_str(), &end, 10);
        // strtoull() alone is too lenient: it skips leading spaces, takes a sign, so "-1" wraps to
        // the largest value, and stops quietly at the first other character. Allowing digits only
        // rules these out, and errno catches a number too large, such as 18446744073709551616.
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || errno != 0) {
            if (err) *err = "\"seed\" must be a text of a whole number from 0 to 18446744073709551615";
            return std::nullopt;
        }
        e.seed = std::uint64_t(n);
    } else {
        if (err) *err = "unknown \"type\" \"" + type + "\"";
        return std::nullopt;
    }
    return e;
}

// All or nothing: the first bad line ends the reading, and the error starts with the name and
// line, as in "run.txt:3: ". A text with only blank lines gives a replay without entries.
std::optional<InputReplay> InputReplay::from_text(const std::string& text, const std::string& name, std::string* error) {
    InputReplay r;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank lines are skipped, so the number in an error matches the one an
        // editor shows.
        ++number;
        // getline() removes only the "\n", and load() opens the file in binary mode, so a line
        // ending in "\r\n" still carries its "\r" here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        std::string why;
        auto e = parse_script_line(line, &why);
        if (!e) {
            if (error) *error = name + ":" + std::to_string(number) + ": " + why;
            return std::nullopt;
        }
        if (e->kind == ScriptEntry::Kind::SEED) {
            // A second seed is refused even when it equals the first. The seed never joins the
            // entries, so take() does not deliver it and its frame plays no part, though the
            // parser still requires one.
            if (r._seed) {
                if (error) *error = name + ":" + std::to_string(number) + ": a second \"seed\" line";
                return std::nullopt;
            }
            r._seed = e->seed;
            continue;
        }
        r._entries.push_back(std::move(*e));
    }
    // take() stops at the first entry with a later frame, so the entries must be in order. The
    // sort is stable to keep the file's order within a frame: a press and a release both on frame
    // 10 must not trade places.
    std::stable_sort(r._entries.begin(), r._entries.end(),
                     [](const ScriptEntry& a, const ScriptEntry& b) { return a.frame < b.frame; });
    return r;
}

std::optional<InputReplay> InputReplay::load(const std::string& path, std::string* error) {
    // A folder opens as a stream that reads nothing, which would play as an
    // empty replay. (FIFOs stay welcome: --replay=<(...) is one.)
    std::error_code ec;
    // The overload with an error code does not throw. For a path that cannot be examined it
    // returns false, and the open below then decides.
    if (std::filesystem::is_directory(path, ec)) {
        if (error) *error = path + ": is a folder, not a replay file";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot open the replay file";
        return std::nullopt;
    }
    std::ostringstream ss;
    // An empty file inserts nothing and sets the fail bit on ss, not on in. ss is not tested, so
    // such a file is an empty text and thus a replay without entries.
    ss << in.rdbuf();
    if (in.bad()) {
        if (error) *error = path + ": cannot read the replay file";
        return std::nullopt;
    }
    return from_text(ss.str(), path, error);
}

// Frames are expected to rise from call to call, since the cursor never goes back. With entries on
// frames 3, 5, 5 and 9, take(5) returns the first three in order, a second take(5) returns
// nothing, and take(9) returns the last. Entries are copied out and stay in the replay.
std::vector<ScriptEntry> InputReplay::take(std::uint64_t frame) {
    std::vector<ScriptEntry> out;
    // Entries for frames already past (a script starting late) are delivered now.
    while (_next < _entries.size() && _entries[_next].frame <= frame) out.push_back(_entries[_next++]);
    return out;
}

bool InputRecorder::open(const std::string& path) {
    // An existing file at this path is emptied. Binary mode keeps "\n" as a single byte on every
    // platform.
    _out.open(path, std::ios::binary | std::ios::trunc);
    return _out.is_open();
}

void InputRecorder::write(const ScriptEntry& entry) {
    // Without an open file the call does nothing, so a caller may write without first asking
    // whether a recording is running.
    if (!_out.is_open()) return;
    _out << script_line(entry) << '\n';
    _out.flush();  // a crash must not lose the input that led to it
}

} // namespace kel
