// Flying by touch: one tracked finger pulls back like a slingshot, a release
// burns, a quick tap coasts. While the finger is down the aim forecast flies
// a copy of the attempt with the planned burn and the label sums it up; with
// no finger down a short coast forecast is kept fresh. Training levels add
// their prompts and the ghost drag.
#include "game/sector/SectorGame.h"

#include "engine/core/Log.h"
#include "game/art/SectorArt.h"

#include <algorithm>
#include <bit>
#include <cmath>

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

} // namespace

std::string SectorGame::burn_text(double dv_len) {
    return format("BURN %d%%", int(std::lround(100.0 * dv_len / SectorRun::DV_MAX)));
}

// ---- touches --------------------------------------------------------------------------------

void SectorGame::_touch(InputEvent& event) {
    if (event.is_touch_press()) {
        if (_touch_id != -1 || _paused || _won || _rewinding) return;
        if (_on_pause_button(event.position)) return;
        _e2e(format("touch start at (%.1f, %.1f) (status %d)", event.position.x, event.position.y, int(run.status)));
        _touch_id = event.index;
        _aiming = true;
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
        else _release();
        event.handled = true;
    }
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
            _preview = run.preview(dv, PREVIEW_HORIZON, _bonus);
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
        _coast = run.preview(glm::dvec2(0.0), COAST_HORIZON, _bonus);
    }
}

void SectorGame::_update_forecast(glm::dvec2 dv) {
    if (!_preview) return;
    const Forecast& f = *_preview;
    std::string result;
    Color color = SectorArt::AMBER;
    switch (f.end) {
    case Outcome::OPEN:
        result = "OPEN COURSE";
        color = SectorArt::AMBER;
        break;
    case Outcome::GOAL:
        color = SectorArt::GREEN;
        result = _tutorial ? std::string("CAPTURE") : format("CAPTURE  /  %d STAR%s", f.stars, f.stars == 1 ? "" : "S");
        break;
    case Outcome::CRASH:
        color = SectorArt::PINK;
        result = std::string(crash_text(f.cause));
        break;
    }

    std::string power;
    const bool zero = dv.x == 0.0 && dv.y == 0.0;
    if (run.fuel <= 0) {
        power = "NO FUEL  /  COAST";
    } else if (zero) {
        if (run.status == SectorRun::Status::READY && !_tap_to_coast()) {
            _set_forecast_label(_pulled ? "RELEASE TO CANCEL" : "PULL TO AIM", SectorArt::ICE, float(_forecast_alpha));
            return;
        }
        power = "COAST";
    } else {
        power = burn_text(glm::length(dv));
    }

    std::string text = format("%s    /    %s    /    %.1f s", power.c_str(), result.c_str(), f.eta);
    const int extra = std::popcount(unsigned(f.gems)) - std::popcount(unsigned(run.gems));
    if (extra > 0) text += format("  /  +%d JEWEL%s", extra, extra == 1 ? "" : "S");
    _set_forecast_label(text, color, float(_forecast_alpha));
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
        ghost = true;
        _ghost_angle = run.def.route ? run.def.route->angle : 0.0;
        _ghost_mag = run.def.route ? run.def.route->mag : 1.0;
        if (_tut_step == 3) _tut_text("NEARLY! AIM SO THE DOTS END IN THE GREEN RING", SectorArt::AMBER);
        else _tut_text("PULL BACK ANYWHERE ON THE SCREEN TO AIM", PROMPT_WHITE);
    } else if (ready && _aiming) {
        const glm::dvec2 dv = _aim_dv();
        const bool pull = dv.x != 0.0 || dv.y != 0.0;
        if (_preview && _preview->end == Outcome::GOAL && pull)
            _tut_text("PERFECT! NOW LET GO TO BURN", SectorArt::GREEN);
        else
            _tut_text("AIM THE DOTS INTO THE GREEN RING", SectorArt::AMBER);
    } else if (run.status == SectorRun::Status::RUNNING) {
        _tut_text("WATCH YOUR PATH. GRAVITY DOES THE REST.", SectorArt::ICE);
    }
    _ghost_on = ghost;
    if (ghost) _ghost_t += delta;
}

} // namespace kel::game
