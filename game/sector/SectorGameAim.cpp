// Flying by touch: one tracked finger pulls back like a slingshot, a release
// burns, a quick tap coasts. While the finger is down the aim forecast flies
// a copy of the attempt with the planned burn and the label sums it up; with
// no finger down a short coast forecast is kept fresh. Training levels add
// their prompts and the ghost drag.
//
// The keyboard and pads fly the same way: the arrow keys (or the d-pad) turn
// a burn direction and step its power, a stick points the burn, and the burn
// button fires it. Each of them sets the very drag a finger would make for
// that burn, so the forecast, the label, the burn limits and the burn itself
// are those of a pull. The stick aims from the edge of its deadzone (the
// smallest burn) to full deflection (a full burn); letting it go back to rest
// drops the aim, and a new stick aim waits until it has been at rest.
#include "game/sector/SectorGame.h"

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/input/InputPrompt.h"
#include "game/art/SectorArt.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace kel::game {

namespace {

std::string_view crash_text(std::string_view cause) {
    if (cause == SectorRun::CAUSE_FROZE) return "CORE FREEZE";
    if (cause == SectorRun::CAUSE_VOID) return "OUT OF BOUNDS";
    if (cause == SectorRun::CAUSE_BURNED) return "EMBER IMPACT";
    if (cause == SectorRun::CAUSE_BLACK_HOLE) return "BLACK HOLE";
    if (cause == SectorRun::CAUSE_CRASH) return "GIANT IMPACT";
    if (cause == SectorRun::CAUSE_ASTEROID) return "ROCK IMPACT";
    return "IMPACT";
}

const Color PROMPT_WHITE{1.0f, 0.95f, 0.85f, 1.0f};
const std::string PROMPT_LET_GO = "PERFECT! NOW LET GO TO BURN";

} // namespace

int SectorGame::burn_percent(double dv_len) { return int(std::lround(100.0 * dv_len / SectorRun::DV_MAX)); }

std::string SectorGame::burn_text(double dv_len) { return format("BURN %d%%", burn_percent(dv_len)); }

// ---- touches --------------------------------------------------------------------------------

void SectorGame::_touch(InputEvent& event) {
    if (_latched) {
        // A toggled aim: the pointer pulls with nothing held, and the next press lets go
        // (where it lands; no move at all coasts, as a tap does).
        if (event.is_touch_drag()) {
            _aim_to(event.position);
        } else if (event.is_touch_press()) {
            _aim_to(event.position);
            _latched = false;
            _press_time = _time;
            _release();
        }
        event.handled = true;
        return;
    }
    if (event.is_touch_press()) {
        if (!_can_start_aim()) return;
        if (_on_pause_button(event.position)) return;
        _e2e(format("touch start at (%.1f, %.1f) (status %d)", event.position.x, event.position.y, int(run.status)));
        _touch_id = event.index;
        _aiming = true;
        _aim_by = AimBy::TOUCH;
        _drag_start = _drag_now = event.position;
        _pulled = false;
        _press_time = _time;
        _show_hints(false);
        _hide_intro();
        event.handled = true;
        return;
    }
    if (event.index != _touch_id || !_aiming) return;
    if (event.is_touch_drag()) {
        _drag_now = event.position;
        if (glm::length(_drag_now - _drag_start) >= TAP_MAX) _pulled = true;
        event.handled = true;
    } else if (event.is_touch_release()) {
        _drag_now = event.position;
        if (event.cancelled) _cancel_aim();
        else if (_aim_toggle() && !_pulled) _latched = true;  // a click grabs the aim; no hold needed
        else _release();
        event.handled = true;
    }
}

void SectorGame::_aim_to(glm::vec2 position) {
    _drag_now = position;
    if (glm::length(_drag_now - _drag_start) >= TAP_MAX) _pulled = true;
}

// The goal ring is named by its colour only while it is green. Built once: the training
// prompts are set every frame.
const std::string& SectorGame::_ring_text(bool nearly) const {
    static const std::string texts[2][2] = {
        {"AIM THE DOTS INTO THE GREEN RING", "AIM THE DOTS INTO THE TARGET RING"},
        {"NEARLY! AIM SO THE DOTS END IN THE GREEN RING", "NEARLY! AIM SO THE DOTS END IN THE TARGET RING"},
    };
    return texts[nearly ? 1 : 0][SectorArt::colour_vision() == "off" ? 0 : 1];
}

bool SectorGame::_can_start_aim() const { return !_aiming && _touch_id == -1 && !_paused && !_won && !_rewinding; }

// ---- keys and pads --------------------------------------------------------------------------

void SectorGame::bind_actions() {
    Input& in = Input::get();
    if (in.has_action(ACTION_BURN)) return;
    in.bind_key(ACTION_BURN, "Space");
    in.bind_pad_button(ACTION_BURN, PadButton::A);
    const struct { const char* action; const char* key; PadButton dpad; } steps[] = {
        {ACTION_TURN_LEFT, "Left", PadButton::DPAD_LEFT},
        {ACTION_TURN_RIGHT, "Right", PadButton::DPAD_RIGHT},
        {ACTION_MORE, "Up", PadButton::DPAD_UP},
        {ACTION_LESS, "Down", PadButton::DPAD_DOWN},
    };
    for (const auto& st : steps) {
        in.bind_key(st.action, st.key);
        in.bind_pad_button(st.action, st.dpad);
    }
}

std::string SectorGame::controls_text(InputDevice device, PadKind kind) {
    switch (device) {
    case InputDevice::KEYBOARD:
        return InputPrompt::format("{aim_turn_left}{aim_turn_right} AIM  /  {aim_more}{aim_less} POWER  /  "
                                   "{burn} BURN OR COAST",
                                   device, kind);
    case InputDevice::GAMEPAD:
        return InputPrompt::axis_glyph(PadAxis::LEFT_X, kind) +
               InputPrompt::format(" AIM  /  {burn} BURN OR COAST  /  {ui_cancel} DROP THE AIM", device, kind);
    case InputDevice::MOUSE:
    case InputDevice::TOUCH: break;
    }
    return "DRAG TO PLAN  /  RELEASE TO BURN  /  TAP TO COAST";
}

bool SectorGame::_device_input(InputEvent& event) {
    if (!event.pressed || event.echo) return false;
    const bool device_aim = _aiming && _aim_by != AimBy::TOUCH;
    if (event.is_action(ACTION_BURN) || event.is_action(ACTION_ACCEPT)) {
        if (_paused || _won || _rewinding) return false;
        if (device_aim) {
            if (_aim_by == AimBy::STICK) _stick_rest = false;
            _release();
        } else if (!_aiming) {
            _coast_by_button();
        }
        return true;
    }
    if (device_aim && event.is_action(ACTION_CANCEL)) {
        _cancel_aim();
        return true;
    }
    const bool step = event.is_action(ACTION_TURN_LEFT) || event.is_action(ACTION_TURN_RIGHT) ||
                      event.is_action(ACTION_MORE) || event.is_action(ACTION_LESS);
    if (step && (_can_start_aim() || _aim_by == AimBy::STICK)) {
        // From a stick aim, the steps go on from where the stick pointed.
        if (_aiming) {
            const glm::dvec2 dv = _aim_dv();
            _key_angle = std::atan2(dv.y, dv.x);
            _key_power = glm::length(dv) / SectorRun::DV_MAX;
        }
        _begin_device_aim(AimBy::KEYS);
        return true;
    }
    return step && device_aim;
}

void SectorGame::_begin_device_aim(AimBy by) {
    if (!_aiming) {
        _e2e(format("%s aim (status %d)", by == AimBy::KEYS ? "key" : "stick", int(run.status)));
        _press_time = _time;
        _show_hints(false);
        _hide_intro();
    }
    _aiming = true;
    _aim_by = by;
    _touch_id = -1;
    _pulled = true;  // a device aim is always a pull, never a tap
    if (by == AimBy::KEYS) _set_device_pull(_key_angle, _key_power);
}

void SectorGame::_set_device_pull(double angle, double power) {
    // The burn points along the pull, opposite the drag: the drag runs from the start
    // back the other way, at the length a finger would drag for this power.
    const double length = std::max(std::clamp(power, 0.0, 1.0) * DRAG_FULL, TAP_MAX + 1e-3);
    const glm::dvec2 start = glm::dvec2(tree() ? tree()->viewport_size() * 0.5f : glm::vec2(0.0f));
    _drag_start = glm::vec2(start);
    _drag_now = glm::vec2(start - glm::dvec2(std::cos(angle), std::sin(angle)) * length);
}

void SectorGame::_steer_aim(double delta) {
    const Input& in = Input::get();
    // The stick: out of its deadzone it aims, from the smallest burn at the edge of the
    // deadzone to a full burn at full deflection.
    const glm::vec2 stick = in.pad_stick(false);
    const double d = glm::length(glm::dvec2(stick));
    constexpr double DZ = Gamepad::STICK_DEADZONE;
    if (d < DZ) {
        _stick_rest = true;
        if (_aiming && _aim_by == AimBy::STICK) _cancel_aim();
    } else if (_stick_rest && (_can_start_aim() || (_aiming && _aim_by == AimBy::KEYS))) {
        _begin_device_aim(AimBy::STICK);
    }
    if (_aiming && _aim_by == AimBy::STICK) {
        const double length = TAP_MAX + (std::min(d, 1.0) - DZ) / (1.0 - DZ) * (DRAG_FULL - TAP_MAX);
        _set_device_pull(std::atan2(double(stick.y), double(stick.x)), length / DRAG_FULL);
    }

    if (!_aiming || _aim_by != AimBy::KEYS) return;
    // Held arrows turn and step on real time, not on the slowed flight.
    const double fine = in.is_key_pressed("Left Shift") || in.is_key_pressed("Right Shift") ? KEY_FINE : 1.0;
    const double turn = double(in.is_action_pressed(ACTION_TURN_RIGHT)) - double(in.is_action_pressed(ACTION_TURN_LEFT));
    const double more = double(in.is_action_pressed(ACTION_MORE)) - double(in.is_action_pressed(ACTION_LESS));
    _key_angle = std::remainder(_key_angle + turn * KEY_TURN_RATE * fine * delta, 2.0 * M_PI);
    _key_power = std::clamp(_key_power + more * KEY_POWER_RATE * fine * delta, TAP_MAX / DRAG_FULL, 1.0);
    _set_device_pull(_key_angle, _key_power);
}

void SectorGame::_refresh_prompts() {
    const Input& in = Input::get();
    switch (in.last_device()) {
    case InputDevice::GAMEPAD:
        _prompt_aim = "PUSH " + InputPrompt::axis_glyph(PadAxis::LEFT_X, in.last_pad_kind()) + " TO AIM";
        break;
    case InputDevice::KEYBOARD:
        _prompt_aim = InputPrompt::format("AIM WITH {aim_turn_left}{aim_turn_right}  /  POWER WITH {aim_more}{aim_less}");
        break;
    case InputDevice::MOUSE:
    case InputDevice::TOUCH: _prompt_aim = "PULL BACK ANYWHERE ON THE SCREEN TO AIM"; break;
    }
    _prompt_burn = InputPrompt::format("PERFECT! NOW PRESS {burn} TO BURN");
    _set_hints();
}

void SectorGame::_coast_by_button() {
    // A tap's coast: a waiting level that is not a training level starts without a burn.
    if (_tutorial || run.status != SectorRun::Status::READY || _paused || _won || _rewinding) return;
    _e2e("button coast");
    _show_hints(false);
    _hide_intro();
    run.start();
    _tut_step = 2;
}

glm::dvec2 SectorGame::_aim_dv() const {
    const glm::dvec2 pull = glm::dvec2(_drag_start) - glm::dvec2(_drag_now);
    const double len = glm::length(pull);
    if (len < TAP_MAX) return glm::dvec2(0.0);
    return pull / len * std::min(len / DRAG_FULL, 1.0) * SectorRun::DV_MAX;
}

bool SectorGame::_tap_to_coast() const {
    return !_tutorial && !_pulled && (_time - _press_time) <= TAP_TIME;
}

void SectorGame::_release() {
    const glm::dvec2 dv = _aim_dv();
    const double pulled = glm::length(glm::dvec2(_drag_now) - glm::dvec2(_drag_start));
    const bool tap = _tap_to_coast();
    if (run.status == SectorRun::Status::READY && (pulled >= TAP_MAX || tap)) {
        run.start();
        _tut_step = 2;
    }
    _cancel_aim();
    if (pulled < TAP_MAX) return;

    const std::string_view result = run.try_burn(dv);
    _e2e(format("burn dv=(%.2f, %.2f) pulled=%.0f t=%.2f result='%.*s'", dv.x, dv.y, pulled, run.t,
                int(result.size()), result.data()));
    if (result.empty()) {
        _sfx("burn");
        const glm::dvec2 dir = dv / std::max(glm::length(dv), 1e-9);
        _flare_t = 0.4;
        _flare_dir = dir;
        _fire_burst(BURST_BURN, run.pos - dir * PLANET_DRAW_R, -dir);
        _shake_t = std::max(_shake_t, 0.15);
        _zoom_kick = std::max(_zoom_kick, 0.025);
    } else if (result == "NO FUEL") {
        _sfx("hook_invalid");
        _toast_show("NO FUEL", SectorArt::PINK);
    }
}

void SectorGame::_cancel_aim() {
    _aiming = false;
    _latched = false;
    _aim_by = AimBy::TOUCH;
    _touch_id = -1;
    _preview.reset();
    _coast_timer = 0.0;
    _hide_forecast_label();
    if (!_tutorial && run.status == SectorRun::Status::READY) _show_hints(true);
}

// ---- forecasts ------------------------------------------------------------------------------

void SectorGame::_update_forecasts(double delta) {
    if (_forecast_alpha <= 0.0) return;
    if (_aiming) {
        const glm::dvec2 dv = run.fuel > 0 ? _aim_dv() : glm::dvec2(0.0);
        if (!_preview || run.t != _forecast_tick || dv != _forecast_dv) {
            if (!_preview) _preview.emplace();
            run.preview(*_preview, dv, PREVIEW_HORIZON, _bonus);
            _forecast_tick = run.t;
            _forecast_dv = dv;
        }
        _update_forecast(dv);
        return;
    }
    if (run.status != SectorRun::Status::RUNNING || _paused) return;
    _coast_timer -= delta;
    if (_coast_timer <= 0.0) {
        _coast_timer = COAST_REFRESH;
        if (!_coast) _coast.emplace();
        run.preview(*_coast, glm::dvec2(0.0), COAST_HORIZON, _bonus);
    }
}

void SectorGame::_update_forecast(glm::dvec2 dv) {
    if (!_preview) return;
    const Forecast& f = *_preview;
    // Written in place: the label changes on every frame the finger moves.
    char result[48];
    Color color = SectorArt::AMBER;
    switch (f.end) {
    case Outcome::OPEN:
        std::snprintf(result, sizeof result, "OPEN COURSE");
        break;
    case Outcome::GOAL:
        color = SectorArt::goal_colour();
        if (_tutorial) std::snprintf(result, sizeof result, "CAPTURE");
        else std::snprintf(result, sizeof result, "CAPTURE  /  %d STAR%s", f.stars, f.stars == 1 ? "" : "S");
        break;
    case Outcome::CRASH: {
        color = SectorArt::danger_colour();
        const std::string_view crash = crash_text(f.cause);
        std::snprintf(result, sizeof result, "%.*s", int(crash.size()), crash.data());
        break;
    }
    }

    char power[32];
    const bool zero = dv.x == 0.0 && dv.y == 0.0;
    if (run.fuel <= 0) {
        std::snprintf(power, sizeof power, "NO FUEL  /  COAST");
    } else if (zero) {
        if (run.status == SectorRun::Status::READY && !_tap_to_coast()) {
            _set_forecast_label(_pulled ? "RELEASE TO CANCEL" : "PULL TO AIM", SectorArt::ICE);
            return;
        }
        std::snprintf(power, sizeof power, "COAST");
    } else {
        std::snprintf(power, sizeof power, "BURN %d%%", burn_percent(glm::length(dv)));
    }

    char text[160];
    int n = std::snprintf(text, sizeof text, "%s    /    %s    /    %.1f s", power, result, f.eta);
    const int extra = std::popcount(unsigned(f.gems)) - std::popcount(unsigned(run.gems));
    if (extra > 0 && n >= 0 && n < int(sizeof text))
        n += std::snprintf(text + n, sizeof text - size_t(n), "  /  +%d JEWEL%s", extra, extra == 1 ? "" : "S");
    _set_forecast_label(std::string_view(text, size_t(std::clamp(n, 0, int(sizeof text) - 1))), color);
}

// ---- training prompts and the guide ---------------------------------------------------------

void SectorGame::_update_tutorial(double delta) {
    const bool ready = run.status == SectorRun::Status::READY;
    bool ghost = false;
    if (!_tutorial || _won) {
        if (!_tutorial && _misses >= 2 && !_aiming && !_paused && ready) {
            ghost = true;
            _ghost_angle = run.def.lens_pull;
            _ghost_mag = 1.0;
        }
    } else if (_rewinding) {
        _tut_step = 3;
    } else if (ready && !_aiming) {
        ghost = !_paused;  // the guide's drag is not drawn over the pause card
        _ghost_angle = run.def.route ? run.def.route->angle : 0.0;
        _ghost_mag = run.def.route ? run.def.route->mag : 1.0;
        if (_tut_step == 3) _tut_text(_ring_text(true), SectorArt::AMBER);
        else _tut_text(_prompt_aim, PROMPT_WHITE);
    } else if (ready && _aiming) {
        const glm::dvec2 dv = _aim_dv();
        const bool pull = dv.x != 0.0 || dv.y != 0.0;
        if (_preview && _preview->end == Outcome::GOAL && pull)
            _tut_text(_aim_by == AimBy::TOUCH ? PROMPT_LET_GO : _prompt_burn, SectorArt::goal_colour());
        else
            _tut_text(_ring_text(false), SectorArt::AMBER);
    } else if (run.status == SectorRun::Status::RUNNING) {
        _tut_text("WATCH YOUR PATH. GRAVITY DOES THE REST.", SectorArt::ICE);
    }
    _ghost_on = ghost;
    if (ghost) _ghost_t += delta;
}

} // namespace kel::game
