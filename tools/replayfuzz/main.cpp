// replayfuzz: writes a random replay for --replay, to shake a screen with input no player
// would send in that order: keys, actions, mouse, touches, pads, focus changes and window
// resizes, every value within what a replay line may carry. The same seed gives the same
// file.
//
//   replayfuzz --seed=7 --events=10000 --fps=144 --seconds=60 [--stay=1] > fuzz.jsonl
//   kelvarine --overworld --headless --fixed-dt=0.006944444 --replay=fuzz.jsonl
//
// --stay=1 leaves out what leads off the screen (Escape, the back request, focus changes, the
// pause menu's clicks), so a slice run stays in play for the whole replay. The last line quits with code 0 one second after the last event, so a run that ends any
// other way (a crash, a sanitizer report, another exit code) is a finding.
#include "engine/core/Rng.h"
#include "engine/input/Gamepad.h"
#include "engine/input/InputScript.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace kel;

const char* const KEYS[] = {"W", "A", "S", "D", "Space", "Left Shift", "E", "Q", "T", "F", "C", "R",
                            "Escape", "Tab", "Return", "Up", "Down", "Left", "Right", "1", "2", "F11"};
const char* const ACTIONS[] = {"move_forward", "move_back", "move_left", "move_right", "jump",
                               "sprint", "crouch", "interact", "hook_grapple", "thruster_fire",
                               "astrolabe_toggle", "pulse", "ui_accept", "ui_cancel"};
const char* const PAD_BUTTONS[] = {"a", "b", "x", "y", "start", "back", "left_shoulder", "right_shoulder",
                                   "dpad_up", "dpad_down", "dpad_left", "dpad_right"};
const char* const PAD_AXES[] = {"left_x", "left_y", "right_x", "right_y", "left_trigger", "right_trigger"};

template <class T, size_t N>
const T& pick(Rng& rng, const T (&list)[N]) {
    return list[size_t(rng.randi_range(0, int(N) - 1))];
}

long arg(int argc, char** argv, const char* name, long fallback) {
    const size_t n = std::strlen(name);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], name, n) == 0 && argv[i][n] == '=') return std::strtol(argv[i] + n + 1, nullptr, 10);
    return fallback;
}

} // namespace

int main(int argc, char** argv) {
    const long seed = arg(argc, argv, "--seed", 1), events = arg(argc, argv, "--events", 10000);
    const long fps = std::clamp(arg(argc, argv, "--fps", 60), 1L, 1000L);
    const long seconds = std::clamp(arg(argc, argv, "--seconds", 60), 1L, 3600L);
    const bool stay = arg(argc, argv, "--stay", 0) != 0;
    Rng rng{std::uint64_t(seed)};
    const std::uint64_t frames = std::uint64_t(fps * seconds);
    std::vector<std::uint64_t> at(size_t(std::max(0L, events)));
    for (auto& f : at) f = std::uint64_t(rng.randf() * double(frames));
    std::sort(at.begin(), at.end());

    glm::vec2 view{1280, 720};
    for (std::uint64_t frame : at) {
        ScriptEntry e;
        e.frame = frame;
        InputEvent& ev = e.event;
        const glm::vec2 pos{float(rng.randf_range(-20.0, view.x + 20.0)), float(rng.randf_range(-20.0, view.y + 20.0))};
        const int kind = rng.randi_range(0, 99);
        if (kind < 25) {
            ev.type = InputType::MOUSE_MOTION;
            ev.position = pos;
            // Mostly small turns, now and then a flick across the screen.
            const double reach = rng.randf() < 0.9 ? 40.0 : 3000.0;
            ev.relative = {float(rng.randf_range(-reach, reach)), float(rng.randf_range(-reach, reach))};
        } else if (kind < 50) {
            ev.type = InputType::KEY;
            ev.key = pick(rng, KEYS);
            // Escape and F11 are kept rare: each press pauses or flips the window mode.
            if ((ev.key == "Escape" || ev.key == "F11") && (stay || rng.randf() < 0.8)) ev.key = "W";
            ev.pressed = rng.randf() < 0.55;
            ev.echo = ev.pressed && rng.randf() < 0.1;
        } else if (kind < 65) {
            ev.type = InputType::ACTION;
            ev.action = pick(rng, ACTIONS);
            if (stay && ev.action == "ui_cancel") ev.action = "jump";
            ev.pressed = rng.randf() < 0.55;
            ev.strength = float(rng.randf());
        } else if (kind < 75) {
            ev.type = InputType::MOUSE_BUTTON;
            // Clicks while staying: the right button (the heat-hook) and the wheel only.
            const MouseButton buttons[] = {MouseButton::LEFT, MouseButton::RIGHT, MouseButton::MIDDLE,
                                           MouseButton::WHEEL_UP, MouseButton::WHEEL_DOWN};
            ev.button = pick(rng, buttons);
            if (stay && (ev.button == MouseButton::LEFT || ev.button == MouseButton::MIDDLE)) ev.button = MouseButton::RIGHT;
            ev.pressed = rng.randf() < 0.5;
            ev.position = pos;
        } else if (kind < 83) {
            ev.type = InputType::TOUCH;
            const TouchPhase phases[] = {TouchPhase::PRESS, TouchPhase::DRAG, TouchPhase::DRAG, TouchPhase::RELEASE};
            ev.phase = pick(rng, phases);
            ev.pressed = ev.phase != TouchPhase::RELEASE;
            ev.index = rng.randi_range(0, 3);
            ev.position = pos;
            ev.cancelled = ev.phase == TouchPhase::RELEASE && rng.randf() < 0.2;
        } else if (kind < 93) {
            ev.pad = rng.randi_range(0, 1);
            const int p = rng.randi_range(0, 9);
            if (p == 0) {
                ev.type = InputType::PAD_CONNECTION;
                ev.pressed = rng.randf() < 0.7;
                ev.pad_kind = PadKind::XBOX;
                ev.pad_name = "Fuzz Pad";
            } else if (p < 5) {
                ev.type = InputType::PAD_BUTTON;
                ev.pad_button = *Gamepad::button_from(pick(rng, PAD_BUTTONS));
                if (stay && (ev.pad_button == PadButton::START || ev.pad_button == PadButton::B ||
                             ev.pad_button == PadButton::BACK))
                    ev.pad_button = PadButton::A;
                ev.pressed = rng.randf() < 0.55;
            } else {
                ev.type = InputType::PAD_AXIS;
                ev.pad_axis = *Gamepad::axis_from(pick(rng, PAD_AXES));
                const bool trigger = ev.pad_axis == PadAxis::LEFT_TRIGGER || ev.pad_axis == PadAxis::RIGHT_TRIGGER;
                ev.axis_value = float(rng.randf_range(trigger ? 0.0 : -1.0, 1.0));
            }
        } else if (kind < 96) {
            e.kind = ScriptEntry::Kind::RESIZE;
            // Phones on their side, small windows, wide screens, now and then the extremes.
            const int sizes[][2] = {{1280, 720}, {800, 600}, {1920, 1080}, {390, 844}, {844, 390},
                                    {2560, 1080}, {160, 120}, {640, 360}, {16384, 120}, {160, 16384}};
            const auto& s = pick(rng, sizes);
            e.width = s[0];
            e.height = s[1];
            view = {float(s[0]), float(s[1])};
        } else if (kind < 98 && !stay) {
            e.kind = ScriptEntry::Kind::FOCUS;
            e.focused = rng.randf() < 0.6;
        } else if (!stay) {
            ev.type = InputType::BACK;
            ev.pressed = true;
        } else {
            ev.type = InputType::MOUSE_MOTION;
            ev.position = pos;
        }
        std::printf("%s\n", script_line(e).c_str());
    }
    ScriptEntry quit;
    quit.kind = ScriptEntry::Kind::QUIT;
    quit.frame = (at.empty() ? 0 : at.back()) + std::uint64_t(fps);
    std::printf("%s\n", script_line(quit).c_str());
    return 0;
}
