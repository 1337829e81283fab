// The intro film's flow: entering, the eight phases frame by frame, input and
// the finish. What it looks like lives in IntroCinematicView.cpp.
#include "game/story/IntroCinematic.h"
#include "game/story/FilmStage.h"
#include "game/story/StoryLayout.h"

#include "engine/core/Ease.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/platform/App.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/services/MusicDirector.h"
#include "game/services/Services.h"
#include "game/services/Sfx.h"

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <cmath>

namespace kel::game {

// ---- the words ---------------------------------------------------------------------------

const char* const IntroCinematic::CAPTIONS[7] = {
    "This is Kelvarine, a world of deep oceans and green hills.",
    "Her sun is old. For a thousand years it has been dying.",
    "Find a new sun before the core freezes.",
    "Pull back anywhere to aim.",
    "Let go to burn.",
    "Gravity bends your path. Let it carry you.",
    "Reach a new sun's warm zone before the core freezes.",
};
const char* const IntroCinematic::ARIS_LINE = "A black hole! It's thrown us clean out of orbit!";
const char* const IntroCinematic::SLATE_LINE = "Sun's fading behind us. Core's losing heat.";

namespace {

// The black hole's sweep: it crosses the home orbit along this line and passes
// 95 units beside the planet at the moment of the strike.
const glm::dvec2 KICK_DIR = glm::normalize(glm::dvec2(-0.55, 0.83));
// 6.0 s at 0.9 rad/s is 5.4 rad. The 0.9 must match the rate in _home_orbit, or the strike's push
// no longer follows the orbit's tangent.
constexpr double KICK_ANGLE = IntroCinematic::T_KICK * 0.9;  // home orbit angle at the strike, rad

// Dividing a zero vector by its length would give NaN, so near-zero input takes the fallback
// direction.
glm::dvec2 unit_or(glm::dvec2 v, glm::dvec2 fallback) {
    double l = glm::length(v);
    return l > 1e-9 ? v / l : fallback;
}

} // namespace

IntroCinematic::IntroCinematic() : Node("IntroCinematic") {}
IntroCinematic::~IntroCinematic() = default;

glm::dvec2 IntroCinematic::_home_orbit(double t) {
    // One turn takes about 7 s. At t = 0 the planet is directly right of the sun, which is where
    // ready places it.
    double a = t * 0.9;
    return OLD_SUN + glm::dvec2(std::cos(a), std::sin(a)) * HOME_R;
}

void IntroCinematic::_sfx(std::string_view name, float volume_db, float pitch) {
    if (auto* s = Services::get()) s->sfx().play(name, volume_db, pitch);
    // Emitted even when there are no services, so listeners hear of effects that made no sound.
    sfx_played.emit(name, volume_db, pitch);
}

// ---- entering ----------------------------------------------------------------------------

void IntroCinematic::ready() {
    if (auto* s = Services::get()) s->music().play_ambient(0);

    _demo.setup(demo_def());
    const Body* star = _demo.def.goal_star();
    _goal = star ? star->pos : glm::dvec2(1360.0, 430.0);
    // 298 degrees gives roughly (0.47, -0.88): with y pointing down, the burn goes up and to the
    // right.
    double a = glm::radians(DEMO_ANGLE);
    _demo_dv = glm::dvec2(std::cos(a), std::sin(a)) * (SectorRun::DV_MAX * DEMO_MAG);
    _planet_pos = OLD_SUN + glm::dvec2(HOME_R, 0.0);

    _build_layers();
    _caption(CAPTIONS[0]);
    _stage->fade_cover(0.0f, 0.8);
    _update_view();
}

// ---- the frame ---------------------------------------------------------------------------

void IntroCinematic::process(double dt) {
    // A negative frame time counts as zero, so the film clock cannot run backwards.
    double delta = std::min(std::max(dt, 0.0), MAX_FRAME);
    ++_frames;
    _t += delta;
    _pt += delta;
    _shake = std::max(0.0, _shake - delta);
    _flare = std::max(0.0, _flare - delta);

    // A phase that hands over resets _pt during its own call; the next phase's code first runs on
    // the following frame.
    switch (_phase) {
    case Phase::HOME: _phase_home(); break;
    case Phase::KICK: _phase_kick(delta); break;
    case Phase::FREEZE: _phase_freeze(delta); break;
    case Phase::AIM: _phase_aim(); break;
    case Phase::FLY: _phase_fly(delta); break;
    case Phase::ORBIT: _phase_orbit(); break;
    case Phase::TITLE: _phase_title(); break;
    case Phase::DONE: break;
    }
    _update_view();
}

void IntroCinematic::_set_phase(Phase p) {
    _phase = p;
    _pt = 0.0;
}

void IntroCinematic::_caption(const char* text) {
    _speaker.clear();
    _line = text;
}

void IntroCinematic::_say(const char* speaker, const char* text) {
    _speaker = speaker;
    _line = text;
}

// ---- phases ------------------------------------------------------------------------------

void IntroCinematic::_phase_home() {
    _planet_pos = _home_orbit(_t);
    _caption(_t < 2.2 ? CAPTIONS[0] : CAPTIONS[1]);
    if (_t >= 4.5) _set_phase(Phase::KICK);
}

void IntroCinematic::_phase_kick(double delta) {
    if (_t < T_KICK) {
        _planet_pos = _home_orbit(_t);
    } else {
        // KICK begins at 4.5 s but the strike waits for T_KICK, the planet keeping to its orbit
        // until then. The flag makes the push, shake, sound and line happen once.
        if (!_kicked) {
            _kicked = true;
            // A throw of 330 to the right and slightly up, plus 40 along the orbit's direction of
            // travel at the strike.
            _planet_vel = glm::normalize(glm::dvec2(1.0, -0.25)) * 330.0 +
                          glm::dvec2(-std::sin(KICK_ANGLE), std::cos(KICK_ANGLE)) * 40.0;
            _shake = 0.6;
            _sfx("quake");
            _say("ARIS", ARIS_LINE);
        }
        _planet_pos += _planet_vel * delta;
        // Exponential drag decays the same over a second whatever the frame rate: about a third of
        // the speed is left after 1 s. FREEZE repeats it so the drift carries on smoothly.
        _planet_vel *= std::exp(-1.1 * delta);
    }
    if (_t >= T_FREEZE) _set_phase(Phase::FREEZE);
}

void IntroCinematic::_phase_freeze(double delta) {
    _planet_pos += _planet_vel * delta;
    _planet_vel *= std::exp(-1.1 * delta);

    // Complete 3.6 s into the phase, at about 11.6 s of film time, just before the cut starts at
    // 12.1 s.
    double k = clampd(_pt / 3.6, 0.0, 1.0);
    _sun_scale = lerp(1.0, 0.22, ease(k, 0.6));
    _frost = lerp(0.0, 0.75, k);
    _warmth = lerp(1.0, 0.15, k);
    if (_pt < 2.4) _say("SLATE", SLATE_LINE);
    else _caption(CAPTIONS[2]);

    // _cutting keeps later frames from restarting the fade. FREEZE goes on running while the cover
    // closes; the first callback swaps in the demo under full black, and the second clears the
    // flag once the picture is back.
    if (_t >= T_DEMO - 0.5 && !_cutting && _stage->cover_clear()) {
        _cutting = true;
        _stage->fade_cover(1.0f, 0.25, [this] {
            _enter_demo();
            _stage->fade_cover(0.0f, 0.35, [this] { _cutting = false; });
        });
    }
}

void IntroCinematic::_enter_demo() {
    // The film may be finished while the cut is closing; the demo must not start after that.
    if (_finished) return;
    _planet_pos = _demo.def.start_pos;
    _planet_vel = glm::dvec2(0.0);
    _frost = 0.45;
    _warmth = 0.35;
    _set_phase(Phase::AIM);
    _caption(CAPTIONS[3]);
    _update_view();
}

double IntroCinematic::pull() const {
    // Still for 0.8 s, then a 1.6 s pull: _pt = 1.6 gives 0.5, and 2.4 gives 1. That leaves 0.8 s
    // fully drawn before the release at 3.2.
    return _phase == Phase::AIM ? clampd((_pt - 0.8) / 1.6, 0.0, 1.0) : 0.0;
}

void IntroCinematic::_phase_aim() {
    double p = pull();
    if (p > 0.0) _preview = _demo.preview(_demo_dv * ease(p, -1.6), 9.0);
    _caption(_pt < 2.6 ? CAPTIONS[3] : CAPTIONS[4]);
    if (_pt >= 3.2) {
        _demo.start();
        // The burn uses the full _demo_dv, which the eased preview has been growing towards.
        _demo.try_burn(_demo_dv);
        _flare = 0.4;
        _sfx("burn");
        glm::dvec2 u = unit_or(_demo_dv, {1.0, 0.0});
        // The burst starts at the planet's trailing edge and blows against the burn.
        _burn_burst(_planet_pos - u * PLANET_R, -u);
        _shake = 0.15;
        _preview.reset();
        _set_phase(Phase::FLY);
        _caption(CAPTIONS[5]);
    }
}

void IntroCinematic::_phase_fly(double delta) {
    // Whole steps, halves away from zero: 2 a frame at 60 frames a second.
    int n = std::max(1, int(std::lround(delta * FLY_SPEED / SectorRun::SIM_DT)));
    // Stops on the very step that ends the run, so the position and velocity read below belong to
    // that moment.
    for (int i = 0; i < n && _demo.status == SectorRun::Status::RUNNING; ++i) {
        _demo.step();
        ++_demo_steps;
    }
    _planet_pos = _demo.pos;
    _caption(CAPTIONS[5]);

    if (_demo.status == SectorRun::Status::WON) {
        const Body* star = _demo.def.goal_star();
        Body goal = star ? *star : Body{};
        // The orbit is built from the winning position and velocity. _set_phase then zeroes _pt,
        // so position_at starts counting from the capture.
        _insertion = SectorRun::Insertion(goal, _demo.pos, _demo.vel, PLANET_R);
        _orbit_r = _insertion.radius;
        _orbit_dir = _insertion.omega >= 0.0 ? 1 : -1;
        _burn_burst(_planet_pos, -unit_or(_demo.vel, {1.0, 0.0}));
        _win_burst(_goal);
        _set_phase(Phase::ORBIT);
        // A failed or overlong demo ends the film instead of leaving it stuck in flight.
        _caption(CAPTIONS[6]);
    } else if (_demo.status == SectorRun::Status::FAILED || _pt > FLY_LIMIT) {
        finish();
    }
}

void IntroCinematic::_phase_orbit() {
    _planet_pos = _insertion.position_at(_pt);
    // Frost and warmth start from the values _enter_demo set, 0.45 and 0.35, so the thaw begins
    // without a jump.
    double k = clampd(_pt / 2.0, 0.0, 1.0);
    _frost = lerp(0.45, 0.0, k);
    _warmth = lerp(0.35, 1.0, k);
    _caption(CAPTIONS[6]);
    if (_pt > 0.5 && !_orbit_shown) {
        _orbit_shown = true;
        _show_orbit_label();
        _sfx("success");
    }
    if (_pt > 3.0) {
        _speaker.clear();
        _line.clear();
        _shake = 0.25;
        _set_phase(Phase::TITLE);
        _show_title();
    }
}

void IntroCinematic::_phase_title() {
    // _pt restarted with the title, so the 3.0 s spent in ORBIT are added back; otherwise the
    // planet would jump to the start of its orbit.
    _planet_pos = _insertion.position_at(_pt + 3.0);
    if (_pt > 3.2) finish();
}

// ---- input -------------------------------------------------------------------------------

void IntroCinematic::unhandled_input(InputEvent& event) {
    if (event.type == InputType::BACK || event.is_action_pressed(ACTION_CANCEL)) {
        event.handled = true;
        finish();
        return;
    }
    bool tap = story_layout::is_tap(event);
    // A tap leaves only from the title, while back and cancel above work in any phase.
    if (tap && _phase == Phase::TITLE) {
        event.handled = true;
        finish();
    }
}

// ---- finishing ---------------------------------------------------------------------------

void IntroCinematic::finish() {
    if (_finished) return;
    // Set before anything else because input, the title's timeout and a failed demo can each call
    // this, and the save and screen change must happen once.
    _finished = true;
    log_print(format("[INTRO] finish frame=%d t=%.2f", _frames, _t));

    if (auto* s = Services::get()) {
        s->save().data["seen_intro"] = true;
        // Saved before the fade, so the film counts as seen even if the game closes while the
        // cover is falling.
        s->save().save_now();
    }
    // The flag is read here before the next line resets it for a later showing.
    _target = return_to_menu ? MENU_PATH : CAMPAIGN_PATH;
    return_to_menu = false;
    SectorGameHandover::requested_level = -1;

    std::string target = _target;
    _stage->fade_cover(1.0f, 0.35, [this, target] {
        // The node may have left the tree by the time the fade ends.
        if (tree()) tree()->change_screen(target);
    });
}

} // namespace kel::game
