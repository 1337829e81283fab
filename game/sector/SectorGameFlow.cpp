// The play screen's skeleton: entering, the level choice, loading a level and
// setting up each attempt, the frame loop with the fixed flight step, flight
// events, the win and the failure with their timelines, pause and back, and
// the ways out of the screen.
#include "game/sector/SectorGame.h"

#include "engine/core/Ease.h"
#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"
#include "engine/core/RunSeed.h"
#include "engine/core/SceneTree.h"
#include "engine/platform/App.h"
#include "engine/platform/CommandLine.h"
#include "engine/platform/Os.h"
#include "game/art/SectorArt.h"
#include "game/sector/SectorGameWidgets.h"
#include "game/services/MusicDirector.h"
#include "game/services/Services.h"
#include "game/services/Sfx.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace kel::game {

namespace {

// Flight steps owed by the accumulator are compared with this slack, so six
// steps of 1/60 s fit in a 0.1 s frame despite the rounding of the sum.
constexpr double STEP_SLACK = 1e-9;

// Spoken by _begin_rewind when SectorDefs::fail_bark has no line for the cause of the failure.
const Bark FALLBACK_FAIL_BARK{"ARIS", "Shake it off. The core remembers the way."};

std::string vec_text(glm::dvec2 v) { return format("(%.1f, %.1f)", v.x, v.y); }

// The whole number after "--sector=": an optional sign and leading digits,
// anything after them ignored; no digits reads as 0, which the caller
// clamps like any other value. Huge numbers saturate instead of wrapping.
long long sector_number(const std::string& text) {
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    long long n = std::strtoll(s, &end, 10);
    if (end == s) return 0;
    return n;
}

} // namespace

SectorGame::SectorGame() : Node("SectorGame"), _w(std::make_unique<Widgets>()) {
    // From the run seed: headless runs and replays repeat exactly, orbs and shakes included,
    // and a player gets fresh orbs every session. Either way each attempt draws from its own seed.
    _seed_base = RunSeed::stream_seed("sector_orbs");
    // Covers draws made before the first _reset_run, which seeds _rng again for each attempt.
    _rng.set_seed(_seed_base);
}

// Level fills the high 32 bits and attempt the low 32, so level 2, attempt 1 gives
// 0x0000000200000001 before the base is mixed in. Both pass through uint32 first, so a negative
// value can't spread its sign bits over the other half. The result depends on nothing but the
// arguments, which is what makes a replay repeat.
std::uint64_t SectorGame::attempt_seed(std::uint64_t base, int level, int attempt) {
    // splitmix64 of the pair: neighbouring levels and attempts get unrelated streams, so
    // the orb's 40 % chance and its kind come out as they would with fresh randomness.
    std::uint64_t z = base ^ (std::uint64_t(std::uint32_t(level)) << 32 | std::uint32_t(attempt));
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Defined here rather than inline because the unique_ptr in _w can only delete Widgets where that
// type is complete, and SectorGameWidgets.h is included in this file.
SectorGame::~SectorGame() = default;

// ---- small shared services --------------------------------------------------------------

ChronoSaveManager& SectorGame::_save() const { return Services::get()->save(); }

// The signal goes out even when there are no Services to play the sound, so listeners hear of each
// request either way.
void SectorGame::_sfx(std::string_view name, float volume_db, float pitch) {
    if (Services* s = Services::get()) s->sfx().play(name, volume_db, pitch);
    sfx_played.emit(name, volume_db, pitch);
}

void SectorGame::_e2e(const std::string& line) const {
    if (Os::is_dev_build()) log_print("[E2E] " + line);
}

// ---- entering -------------------------------------------------------------------------------

int SectorGame::choose_level(int requested, const std::vector<std::string>& args, int first_unbeaten, int count) {
    const int last = std::max(0, count - 1);
    int start = first_unbeaten;
    if (requested >= 0) start = std::clamp(requested, 0, last);
    static constexpr std::string_view PREFIX = "--sector=";
    for (const std::string& a : args) {
        if (a.compare(0, PREFIX.size(), PREFIX) != 0) continue;
        long long n = sector_number(a.substr(PREFIX.size()));
        // The argument counts from 1: with 20 levels, --sector=3 gives index 2, --sector=99 gives
        // 19, and --sector=0 or text without digits gives -1, clamped to 0.
        start = int(std::clamp(n - 1, 0LL, (long long)last));
    }
    // The first unbeaten level comes in unclamped, so the range is enforced here. With a count of
    // 0 the result is 0, and the caller must check for an empty campaign itself.
    return std::clamp(start, 0, last);
}

int SectorGame::_best_stars(int index) const { return _save().level_stars(index); }

// A level counts as unbeaten while its saved best is 0 stars. Once all are beaten, the level last
// loaded is reopened, clamped in case the save names one beyond the current campaign.
int SectorGame::_first_unbeaten() const {
    const int count = SectorDefs::count();
    for (int i = 0; i < count; ++i)
        if (_best_stars(i) == 0) return i;
    const int last = json_read::int_saturating_or(json_read::member(_save().data, "last_level"), 0);
    return std::clamp(last, 0, std::max(0, count - 1));
}

// The view, HUD and prompts are set up before _load_sector, which writes labels, bodies and hints
// into them.
void SectorGame::ready() {
    if (App* app = App::instance()) app->set_clear_color({0.012f, 0.007f, 0.035f, 1.0f});
    _build_view();
    _build_hud();
    _apply_skin();
    // A pad plugged in or a key pressed: the prompts name that device's buttons.
    _refresh_prompts();
    Input::get().device_changed.connect(this, [this] { _refresh_prompts(); });

    int want = requested_level;
    // The request is used once; -1 means none, so a later entry falls back to the first unbeaten
    // level.
    requested_level = -1;
    const int count = SectorDefs::count();
    if (count <= 0) {
        // Nothing to fly: the data files are missing. The catalogue has said why.
        log_error("SectorGame: no campaign levels to play");
        return;
    }
    _load_sector(choose_level(want, CommandLine::program().raw(), _first_unbeaten(), count));
}

// ---- loading a level and setting up attempts ------------------------------------------------

void SectorGame::_load_sector(int index) {
    _e2e(format("load sector %d", index));
    sector_index = index;
    // The aim aid fades out over the campaign: index 0 gives 1.0, index 3 about 0.67, and index 9
    // onwards 0. At 0 _update_forecasts returns at once and _reset_run makes no coast forecast.
    _forecast_alpha = std::clamp(1.0 - index / 9.0, 0.0, 1.0);
    const int stage = SectorDefs::stage_of(index);
    _set_nebula_chapter(stage);

    ChronoSaveManager& save = _save();
    // Saved at once, not on a win, because _first_unbeaten reads it back when no unbeaten level is
    // left.
    save.data["last_level"] = index;
    save.save_now();
    if (Services* s = Services::get()) s->music().play_ambient(stage);

    _attempt_fails = 0;
    _misses = 0;
    // Attempt numbers restart with each load, so coming back to a level in the same session
    // replays the same series of attempt seeds.
    _attempt = 0;
    ++_load_serial;
    // Must come before the code below, which reads _star, _goal_pos, run.pos and run.def of the
    // new level.
    _reset_run();
    // A level's first key aim points at its star, at half power.
    const glm::dvec2 to_goal = _star ? _goal_pos - run.pos : glm::dvec2(1.0, 0.0);
    _key_angle = std::atan2(to_goal.y, to_goal.x);
    _key_power = KEY_START_POWER;
    _hide_win_panel();

    _set_sector_label();
    _build_rocks();
    _build_bodies();
    _fit();
    _hide_bark();
    _play_intro(run.def);

    // The delayed line carries the serial of its load. If another level, or this one again, is
    // loaded before BARK_DELAY is over, the serials differ and the old line is dropped. A plain
    // restart keeps the serial, so the line is still spoken.
    const int serial = _load_serial;
    tree()->after(BARK_DELAY, this, [this, serial] {
        if (serial != _load_serial || _won || _rewinding) return;
        if (run.def.bark) _say(*run.def.bark);
    });
    _fade_in();
}

// Sets up a fresh attempt at the current level, after a load, a restart or a rewind. The level
// record is fetched anew each time, so the prizes for total stars are applied to an unmodified
// record and reflect stars won since the last attempt. _paused is left alone; _on_restart clears
// it through _resume.
void SectorGame::_reset_run() {
    _e2e(format("reset sector %d", sector_index));
    LevelDef record = SectorDefs::get_sector(sector_index);
    SectorDefs::apply_prizes(record, _save().total_stars());
    _tutorial = record.tutorial;
    run.setup(std::move(record));

    _gem_fx = 0;
    _set_jewels_visible(!run.def.lenses.empty());

    _star.reset();
    _goal_pos = glm::dvec2(0.0);
    if (const Body* star = run.def.goal_star()) {
        _star = *star;
        _goal_pos = star->pos;
    }

    _acc = 0.0;
    _won = _win_shown = _rewinding = false;
    _locked = false;
    _rewind_fx = false;
    _pods_fx.assign(run.def.pods.size(), false);
    _warned = {};

    // Needs the new _tutorial and run.status: _cancel_aim shows the hints again only for a waiting
    // level that is not a training level.
    _cancel_aim();
    // Seeding comes before _spawn_bonus, whose draws decide the orb, and the orb comes before the
    // coast forecast, which takes _bonus as an input.
    _rng.set_seed(attempt_seed(_seed_base, sector_index, _attempt++));
    _spawn_bonus();
    _coast.reset();
    if (_forecast_alpha > 0.0) _coast = run.preview(glm::dvec2(0.0), COAST_HORIZON, _bonus);

    // Step 3 is set during a training rewind and survives the reset, so the next prompt says the
    // player was nearly there instead of starting the lesson over.
    if (_tut_step != 3) _tut_step = 0;
    _meter_stars = 3;
    _meter_pop = 0.0;
    _last_fuel = run.fuel;
    _pip_pop = {};
    _hud_flight_state();
    _set_hints();
}

// Tries to place one orb near the level's known route, so that it lies within reach of a sensible
// flight. Training levels, levels without a route and routes with fewer than 8 kept points get
// none.
void SectorGame::_spawn_bonus() {
    _bonus = BonusOrb{};
    if (_tutorial) return;
    if (_rng.randf() > BONUS_CHANCE) return;
    if (!run.def.route) return;

    const SectorRun::RouteFlight flight = SectorRun::fly_route(run.def, 60.0, 6);
    const auto& kept = flight.kept;
    if (kept.size() < 8) return;

    constexpr double PROBE = SectorRun::BONUS_R + 10.0;
    constexpr double JEWEL_CLEARANCE = 94.0;
    for (int attempt = 0; attempt < 6; ++attempt) {
        // Picks a point in the middle stretch of the route: with 50 kept points, an index from 15
        // to 30. The orb is then moved up to 40 units off it in a random direction.
        size_t idx = size_t(double(kept.size()) * _rng.randf_range(0.3, 0.6));
        idx = std::min(idx, kept.size() - 1);
        const double dist = _rng.randf_range(0.0, 40.0);
        const double ang = _rng.randf_range(0.0, 2.0 * M_PI);
        const glm::dvec2 p = kept[idx] + glm::dvec2(std::cos(ang), std::sin(ang)) * dist;

        // The centre must be in open space. Eight probes, 45 degrees apart and 10 units beyond the
        // orb's radius, must not hit anything; a probe may touch the goal or lie out of bounds
        // only if check_position does not call that a crash.
        bool clear = SectorRun::check_position(run.def, p).kind == Outcome::OPEN;
        for (int k = 0; clear && k < 8; ++k) {
            const double a = k * M_PI / 4.0;
            const glm::dvec2 probe = p + glm::dvec2(std::cos(a), std::sin(a)) * PROBE;
            if (SectorRun::check_position(run.def, probe).kind == Outcome::CRASH) clear = false;
        }
        for (const Lens& lens : run.def.lenses)
            if (clear && glm::length(lens.pos - p) < JEWEL_CLEARANCE) clear = false;
        // After six blocked spots the loop ends and the attempt simply has no orb.
        if (!clear) continue;

        static constexpr BonusOrb::Type TYPES[3] = {BonusOrb::Type::HEAT, BonusOrb::Type::FUEL,
                                                    BonusOrb::Type::ZONE};
        _bonus.pos = p;
        // The draw is scaled to 0, 1 or 2; min keeps a draw of exactly 1.0 inside the array.
        _bonus.type = TYPES[std::min(2, int(_rng.randf() * 3.0))];
        _bonus.taken = false;
        _e2e(format("bonus %s at %s", std::string(bonus_type_text(_bonus.type)).c_str(), vec_text(p).c_str()));
        return;
    }
}

// ---- the frame ------------------------------------------------------------------------------

void SectorGame::process(double dt) { frame(dt); }

void SectorGame::frame(double dt) {
    // A long stall is cut to MAX_FRAME, so the flight slows down instead of running a burst of
    // catch-up steps, and a negative dt counts as 0.
    const double delta = std::min(std::max(dt, 0.0), MAX_FRAME);

    _time += delta;
    _tick_effects(delta);
    _tick_fuel_pops(delta);
    _meter_pop = std::max(0.0, _meter_pop - 2.5 * delta);

    _tick_tally(delta);
    _tick_ui_timers(delta);

    // Rewind and win timelines take precedence and run on even while _paused is set; the pause
    // holds only the flight steps.
    if (_rewinding) {
        _tick_rewind(delta);
    } else if (_won) {
        _tick_win(delta);
    } else if (!_paused && run.status == SectorRun::Status::RUNNING) {
        // Aiming slows the rate at which steps fall due, not the step length, so the path is
        // computed with the same step size as at full speed.
        _acc += delta * (_aiming ? AIM_SLOWMO : 1.0);
        // Stops as soon as a step wins or fails, so the run isn't stepped past its end.
        while (_acc + STEP_SLACK >= SectorRun::SIM_DT && run.status == SectorRun::Status::RUNNING) {
            run.step();
            _acc -= SectorRun::SIM_DT;
            // Training flights get their heat back after every step, so losses never add up over
            // the flight.
            if (_tutorial) run.heat = run.heat_max;
            _check_bonus();
        }
        // STEP_SLACK may let a step run slightly early, leaving up to 1e-9 s of debt; it is
        // dropped here.
        if (_acc < 0.0) _acc = 0.0;
        _check_events();
        if (run.status == SectorRun::Status::WON) _on_won();
        else if (run.status == SectorRun::Status::FAILED) _begin_rewind();
    }

    // The stick and held arrows move the drag first, so the forecast and then the training prompt,
    // which reads that forecast, match this frame's aim.
    _steer_aim(delta);
    _update_forecasts(delta);
    _update_tutorial(delta);
    _update_planet_sprite(delta);
    _update_hud();
    _apply_camera();
    _update_view_shaders();
    // Remembered from the previous frame so that unhandled_input can tell that the pad was in use,
    // even though last_device has already changed when it is unplugged.
    _pad_in_use = Input::get().last_device() == InputDevice::GAMEPAD;
}

// ---- flight events --------------------------------------------------------------------------

void SectorGame::_check_bonus() {
    if (!run.collect_bonus(_bonus)) return;
    switch (_bonus.type) {
    case BonusOrb::Type::HEAT: _toast_show("BONUS! +6 HEAT", SectorArt::AMBER); break;
    case BonusOrb::Type::FUEL: _toast_show("BONUS! +1 FUEL", SectorArt::GREEN); break;
    case BonusOrb::Type::ZONE: _toast_show("BONUS! BIGGER WARM ZONE", SectorArt::ICE); break;
    case BonusOrb::Type::NONE: break;
    }
    _sfx("core_pickup", 0.0f, 1.4f);
    _fire_burst(BURST_WIN, _bonus.pos, glm::dvec2(1.0, 0.0));
    _e2e(format("bonus taken %s", std::string(bonus_type_text(_bonus.type)).c_str()));
}

// Runs once per frame, after several steps perhaps, so it compares the run with what has already
// been shown. _gem_fx, _pods_fx and _warned hold that record and are cleared in _reset_run, which
// makes each effect play once per attempt.
void SectorGame::_check_events() {
    if (run.gems != _gem_fx) {
        // Keeps the bits not yet shown: with gems 0b101 and _gem_fx 0b001, fresh is 0b100 and only
        // the third jewel bursts. The first pickup sounds lower than later ones; two in the same
        // frame share a pitch.
        const int fresh = run.gems & ~_gem_fx;
        const float pitch = _gem_fx == 0 ? 1.15f : 1.55f;
        glm::dvec2 heading = run.vel;
        const double speed = glm::length(heading);
        heading = speed > 0.0 ? heading / speed : glm::dvec2(1.0, 0.0);
        const auto& lenses = run.def.lenses;
        for (int i = 0; i < int(lenses.size()) && i < SectorRun::MAX_LENSES; ++i) {
            if (!(fresh & (1 << i))) continue;
            _fire_burst(BURST_JEWEL, lenses[size_t(i)].pos, heading);
            _sfx("core_pickup", 0.0f, pitch);
        }
        _gem_fx = run.gems;
        _zoom_kick = std::max(_zoom_kick, 0.018);
    }

    for (size_t i = 0; i < run.pods_taken.size() && i < _pods_fx.size(); ++i) {
        if (!run.pods_taken[i] || _pods_fx[i]) continue;
        _pods_fx[i] = true;
        _sfx("core_pickup");
        _toast_show("+1 FUEL", SectorArt::GREEN);
        _fire_burst(BURST_POD, run.def.pods[i], glm::dvec2(1.0, 0.0));
    }

    static constexpr double MARKS[2] = {10.0, 5.0};
    for (int k = 0; k < 2; ++k) {
        // A mark stays used up even if a bonus lifts the heat above it again. A drop past both
        // marks in one frame plays the sound twice.
        if (_warned[size_t(k)] || run.heat > MARKS[k]) continue;
        _warned[size_t(k)] = true;
        _sfx("thermal_warning");
    }
}

// ---- the win --------------------------------------------------------------------------------

void SectorGame::_on_won() {
    _misses = 0;
    _e2e(format("won sector %d heat=%.1f", sector_index, run.heat));
    _won = true;
    _won_t = 0.0;
    _locked = false;
    _cancel_aim();

    if (_star) _insertion = SectorRun::Insertion(*_star, run.pos, run.vel, PLANET_DRAW_R);
    else _insertion = SectorRun::Insertion(Body{}, run.pos, run.vel, PLANET_DRAW_R);
    // Read once on arrival, so changing the setting midway doesn't switch the style of a win
    // already playing.
    _calm_arrival = _reduced_motion();

    _hud_win_state();
    _toast_end();

    const size_t n = run.trail.size();
    // Keeps at most the last 100 trail points; a shorter trail is copied whole.
    const size_t from = n > 100 ? n - 100 : 0;
    _arrival_trail.assign(run.trail.begin() + std::ptrdiff_t(from), run.trail.end());

    _set_orbit_label("ORBITAL BRAKING", 0.8f);
    _flare_t = 0.0;

    _record_win();
}

void SectorGame::_tick_win(double delta) {
    _won_t += delta;
    if (!_locked && _won_t >= LOCK_TIME) {
        _locked = true;
        _e2e(format("orbit locked sector %d", sector_index));
        _sfx("success");
        _set_orbit_label("ORBIT LOCKED", 1.0f);
    }
    if (!_win_shown) {
        if (!_calm_arrival) {
            // Fades in over the first 0.25 s, then dips to zero at LOCK_TIME and back, so the text
            // changes from braking to locked while it can't be seen. After the fade-in, 0.14 s
            // either side of the lock gives half opacity. Calm arrivals skip this.
            const double a = smoothstep(0.0, 0.28, std::fabs(_won_t - LOCK_TIME)) * smoothstep(0.0, 0.25, _won_t);
            _set_orbit_opacity(float(a));
        }
        if (_won_t >= WIN_DELAY) _show_win_panel();
    }
}

// ---- the failure and the rewind -------------------------------------------------------------

void SectorGame::_begin_rewind() {
    const std::string cause(run.fail_cause);
    _e2e(format("failed sector %d: %s", sector_index, cause.c_str()));
    _cancel_aim();

    _rewinding = true;
    _rewind_t = 0.0;
    _rewind_fx = false;
    _rewind_trail = run.trail;
    _crash_pos = run.pos;

    _show_cause(cause);
    _sfx(run.fail_cause == SectorRun::CAUSE_FROZE ? "freeze" : "quake");
    const Bark* bark = SectorDefs::fail_bark(cause);
    _say(bark ? *bark : FALLBACK_FAIL_BARK);

    _record_failure();
    ++_attempt_fails;
    // Unlike _attempt_fails, this is also cleared by a win; from 2 on, _update_tutorial shows the
    // ghost drag on levels outside training.
    ++_misses;

    _fire_burst(BURST_CRASH, _crash_pos, glm::dvec2(1.0, 0.0));
    _shake_t = std::max(_shake_t, 0.35);
    _zoom_kick = std::max(_zoom_kick, 0.04);
}

void SectorGame::_tick_rewind(double delta) {
    _rewind_t += delta;
    if (!_rewind_fx && _rewind_t >= REWIND_HOLD) {
        _rewind_fx = true;
        _show_rewind_fx(true);
        _sfx("rewind");
    }
    const double p = std::clamp((_rewind_t - REWIND_HOLD) / REWIND_TIME, 0.0, 1.0);
    // Rises from 0 to 1 at the halfway point and falls back to 0, so the effect is gone when the
    // new attempt appears. During the hold p is clamped to 0.
    _set_rewind_progress(std::sin(p * M_PI));
    if (_rewind_t >= REWIND_HOLD + REWIND_TIME) _end_rewind();
}

void SectorGame::_end_rewind() {
    _rewinding = false;
    _rewind_fx = false;
    _show_rewind_fx(false);
    _hide_cause();
    _reset_run();
}

// ---- pause, back and focus ------------------------------------------------------------------

void SectorGame::_pause() {
    if (_paused) return;
    _paused = true;
    // Drops the planned burn, so nothing fires on resuming.
    _cancel_aim();
    _open_pause_card();
}

void SectorGame::_resume() {
    _paused = false;
    _close_pause_card();
}

void SectorGame::_on_restart() {
    _e2e("button RESTART");
    _resume();
    // A rewind under way ends exactly as it would by itself, which sets up
    // the new attempt; otherwise set one up here.
    if (_rewinding) _end_rewind();
    else _reset_run();
}

void SectorGame::_back_pressed() {
    if (_paused) _resume();
    else if (_won) _go_levels();
    else _pause();
}

void SectorGame::unhandled_input(InputEvent& event) {
    // A toggled aim follows the mouse with no button held.
    if (_latched && event.type == InputType::MOUSE_MOTION) {
        _aim_to(event.position);
        return;
    }
    if (event.type == InputType::TOUCH) {
        _touch(event);
        return;
    }
    // The high-score board closes itself on the ways back; it sits above us.
    if (get_child_named("HighScores")) return;
    // Comes before the cancel check: during a key or stick aim, cancel drops the aim, and only the
    // next press pauses or leaves.
    if (_device_input(event)) {
        event.handled = true;
        return;
    }
    const bool back = event.type == InputType::BACK;
    if (back || event.is_action_pressed(ACTION_CANCEL)) {
        event.handled = true;
        _back_pressed();
        return;
    }
    if (event.is_action_pressed(ACTION_PAUSE)) {
        event.handled = true;
        // On the win screen the pause action is swallowed without effect.
        if (_paused) _resume();
        else if (!_won) _pause();
        return;
    }
    // The pad in use pulled out mid-flight: hold the flight as a lost window focus does.
    if (event.type == InputType::PAD_CONNECTION && !event.pressed && _pad_in_use &&
        Input::get().last_device() != InputDevice::GAMEPAD)
        _on_focus_lost();
}

void SectorGame::notification(Notification what) {
    if (what == Notification::FOCUS_OUT || what == Notification::APP_PAUSED) _on_focus_lost();
    else if (what == Notification::WINDOW_RESIZED) _fit();
}

// A level still waiting to start has nothing to hold, so only its aim is dropped; a running flight
// is paused.
void SectorGame::_on_focus_lost() {
    if (_aiming && run.status == SectorRun::Status::READY) _cancel_aim();
    else if (run.status == SectorRun::Status::RUNNING && !_won && !_rewinding) _pause();
}

// ---- moving on and leaving ------------------------------------------------------------------

void SectorGame::_on_next() {
    _e2e("button NEXT");
    const int count = SectorDefs::count();
    // The last level leads to the closing story with no level after it (-1). The end of a stage
    // goes through the next chapter's story first; otherwise the next level loads without leaving
    // this screen.
    if (sector_index >= count - 1) _go_story(5, -1);
    else if (SectorDefs::is_stage_end(sector_index)) _go_story(SectorDefs::stage_of(sector_index) + 1, sector_index + 1);
    else _load_sector(sector_index + 1);
}

void SectorGame::_go_menu() { tree()->change_screen(MENU_PATH); }

void SectorGame::_go_levels() { tree()->change_screen(LEVELS_PATH); }

void SectorGame::_go_story(int chapter, int next_level) {
    // The handover values are static and must be set before the screen changes, since this screen
    // passes nothing else along.
    StoryHandover::chapter = chapter;
    StoryHandover::next_level = next_level;
    StoryHandover::return_to_levels = false;
    tree()->change_screen(StoryHandover::PATH);
}

} // namespace kel::game
