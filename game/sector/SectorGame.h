// SectorGame: the campaign's play screen (scenes/sector/SectorGame), on which
// the player aims, flies, crashes, rewinds and captures level after level.
#pragma once

// One class, split by concern into files that read in the order the player
// lives through a level:
//   SectorGameFlow.cpp     entering, choosing and loading a level, attempts, the
//                          frame loop, flight events, win, failure and rewind,
//                          pause and back, moving on, the "[E2E] " lines
//   SectorGameAim.cpp      touches, burns, the aim and coast forecasts, the
//                          forecast label, training prompts and the ghost drag
//   SectorGameResults.cpp  what a win and a failure record; the results panel
//                          and its timeline (stars, tally chips, stardust)
//   SectorGameView.cpp     the fit, the camera, layers, sprites and bursts
//   SectorGamePasses.cpp   the custom drawing passes of the world, the ghost
//                          drag and the edge marker
//   SectorGameHud.cpp      heads-up display, barks, toasts, cards, buttons
//   SectorGameWidgets.h    the nodes the screen keeps (private to these files)
//
// Time: the frame update gets the display's frame time, capped at 0.1 s. The
// flight is stepped at exactly SectorRun::SIM_DT by an accumulator, one fifth
// as fast while a finger aims, so the flight never depends on the frame rate
// and a stalled frame costs at most six steps. Everything else (timelines,
// tweens, effect timers) runs on the capped frame time.
//
// State is public so tests and the benchmark can look at it (and set up a
// case); only the screen itself changes it during play.

#include "engine/core/Node.h"
#include "engine/core/Rng.h"
#include "engine/gfx/Color.h"
#include "engine/input/Input.h"
#include "game/flight/SectorDefs.h"
#include "game/flight/SectorRun.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/progress/Rewards.h"
#include "game/services/ScreenHandover.h"

#include <glm/vec2.hpp>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kel {
class Canvas;
class Control;
class Label;
class Button;
class VBox;
} // namespace kel

namespace kel::game {

class SectorGame : public Node, public SectorGameHandover {
public:
    static constexpr const char* MENU_PATH = "scenes/ui/MainMenu";
    static constexpr const char* LEVELS_PATH = "scenes/ui/LevelSelect";
    static constexpr const char* STORY_PATH = StoryHandover::PATH;
    static constexpr const char* HIGH_SCORES_PATH = "scenes/ui/HighScores";
    /// The shared settings panel as an overlay, registered by the menus.
    static constexpr const char* SETTINGS_PATH = "scenes/ui/Settings";

    // ---- flow ----
    static constexpr double AIM_SLOWMO = 0.2;       ///< flight speed while aiming
    static constexpr double REWIND_HOLD = 0.35;     ///< failure to rewind motion, s
    static constexpr double REWIND_TIME = 0.85;     ///< rewind motion, s
    static constexpr double LOCK_TIME = 1.35;       ///< win to "ORBIT LOCKED", s
    static constexpr double WIN_DELAY = 2.6;        ///< win to the results panel, s
    static constexpr double BONUS_CHANCE = 0.4;     ///< chance of a bonus orb per attempt
    static constexpr double PLANET_DRAW_R = 21.0;   ///< drawn planet radius, world units
    static constexpr double MAX_FRAME = 0.1;        ///< frame time cap, s
    static constexpr double BARK_DELAY = 1.45;      ///< level load to its bark, s
    // ---- aim ----
    static constexpr double DRAG_FULL = 240.0;      ///< drag for a full burn, window px
    static constexpr double TAP_MAX = 24.0;         ///< shorter drags are no pull, window px
    static constexpr double TAP_TIME = 0.3;         ///< longest press that is a tap, s
    static constexpr double PREVIEW_HORIZON = 12.0; ///< aim forecast, s
    static constexpr double COAST_HORIZON = 5.0;    ///< coast forecast, s
    static constexpr double COAST_REFRESH = 0.1;    ///< coast forecast period, s
    // ---- aim by keys and pad (the same pull, made by a device) ----
    static constexpr double KEY_TURN_RATE = 1.75;   ///< aim turn while an arrow is held, rad / s
    static constexpr double KEY_POWER_RATE = 0.6;   ///< power change while an arrow is held, full burns / s
    static constexpr double KEY_FINE = 0.25;        ///< both rates with Shift held
    static constexpr double KEY_START_POWER = 0.5;  ///< power of a level's first key aim
    /// Actions of the play screen (the cancel and pause actions too, and accept as burn).
    static constexpr const char* ACTION_BURN = "burn";             ///< Space, pad A
    static constexpr const char* ACTION_TURN_LEFT = "aim_turn_left";   ///< Left, d-pad left
    static constexpr const char* ACTION_TURN_RIGHT = "aim_turn_right"; ///< Right, d-pad right
    static constexpr const char* ACTION_MORE = "aim_more";         ///< Up, d-pad up
    static constexpr const char* ACTION_LESS = "aim_less";         ///< Down, d-pad down
    // ---- view ----
    static constexpr double TOP_BAND = 110.0;       ///< window px kept for the HUD (at HUD scale 1 and less)
    // ---- HUD ----
    static constexpr double BARK_TIME = 3.0;        ///< s a bark stays

    /// The five particle bursts of the world.
    enum Burst { BURST_BURN, BURST_POD, BURST_JEWEL, BURST_CRASH, BURST_WIN, BURST_COUNT };

    SectorGame();
    ~SectorGame() override;

    /// Every effect the screen asks Sfx to play: name, level in dB, pitch.
    Signal<std::string_view, float, float> sfx_played;

    // ---- texts the screen shows (shared with tests) ----
    /// The heat clock: "TRAINING", whole seconds rounded up from 10 on, one decimal below.
    static std::string clock_text(double heat, bool training);
    /// "BURN %d%%" for a burn of `dv_len` units / s, with burn_percent's number.
    static std::string burn_text(double dv_len);
    /// A burn of `dv_len` units / s as a whole percentage of the largest.
    static int burn_percent(double dv_len);
    /// The chip text of a streak multiplier: 1.5 -> "1.5", 2.0 -> "2".
    static std::string mult_text(double mult);
    /// Binds the play screen's actions on the keyboard and pads (once, at start-up).
    static void bind_actions();
    /// The hint sub-line of the first two levels for a device: how to aim, burn and coast.
    static std::string controls_text(InputDevice device, PadKind kind);
    /// The level chosen on entry: the requested level, then every "--sector=N"
    /// argument (the last wins), else the first unbeaten level.
    static int choose_level(int requested, const std::vector<std::string>& args, int first_unbeaten, int count);
    /// The random seed of one attempt: from the run's base, the level and the attempt.
    static std::uint64_t attempt_seed(std::uint64_t base, int level, int attempt);

    // ==== state: flow ====
    int sector_index = 0;                        ///< level on screen
    SectorRun run;                               ///< the current attempt
    bool _tutorial = false;                      ///< the level is a training flight
    int _attempt_fails = 0;                      ///< failures since the level loaded
    int _misses = 0;                             ///< failures since load or the last win
    BonusOrb _bonus;                             ///< this attempt's orb (empty: none)
    std::optional<Body> _star;                   ///< the goal star (last star of the record)
    glm::dvec2 _goal_pos{0.0};                   ///< its position; (0, 0) without one
    double _acc = 0.0;                           ///< flight time owed to the fixed step, s
    double _time = 0.0;                          ///< screen clock, s
    bool _paused = false;
    bool _won = false;
    double _won_t = 0.0;                         ///< s since the win
    bool _locked = false;                        ///< "ORBIT LOCKED" reached
    bool _win_shown = false;                     ///< results panel up
    SectorRun::Insertion _insertion;             ///< capture path of the win
    bool _calm_arrival = false;                  ///< reduced motion as it was at the win
    std::vector<glm::dvec2> _arrival_trail;      ///< drawn capture path
    bool _rewinding = false;
    double _rewind_t = 0.0;                      ///< s since the failure
    bool _rewind_fx = false;                     ///< rewind effect layer started
    std::vector<glm::dvec2> _rewind_trail;       ///< the failed attempt's trail
    glm::dvec2 _crash_pos{0.0};
    int _gem_fx = 0;                             ///< jewels announced (bit mask)
    std::vector<bool> _pods_fx;                  ///< pods announced
    std::array<bool, 2> _warned{};               ///< heat marks 10 and 5 announced
    double _forecast_alpha = 1.0;                ///< forecast strength of the level, 0 ... 1
    int _load_serial = 0;                        ///< counts level loads (for the delayed bark)
    int _attempt = 0;                            ///< attempts set up since the level loaded
    std::uint64_t _seed_base = 0;                ///< 0 in headless runs and replays, else per session
    Rng _rng;                                    ///< bonus orbs and shakes, reseeded every attempt

    // ==== state: aim ====
    /// What makes the pull: a finger (or the mouse), the arrow keys or d-pad (turning a
    /// direction and stepping a power), or a stick (pointing the burn).
    enum class AimBy { TOUCH, KEYS, STICK };
    AimBy _aim_by = AimBy::TOUCH;
    bool _aiming = false;
    int _touch_id = -1;                          ///< tracked finger, -1 none
    glm::vec2 _drag_start{0.0f}, _drag_now{0.0f}; ///< window px
    bool _pulled = false;                        ///< the press has been >= TAP_MAX away
    bool _latched = false;                       ///< toggled aim: grabbed, the finger or button up
    double _press_time = 0.0;                    ///< _time at the press
    std::optional<Forecast> _preview;            ///< aim forecast
    glm::dvec2 _forecast_dv{0.0};                ///< burn of the last aim forecast
    double _forecast_tick = -1.0;                ///< run time of the last aim forecast
    std::optional<Forecast> _coast;              ///< coast forecast
    double _coast_timer = 0.0;                   ///< s to the next coast refresh
    int _tut_step = 0;                           ///< 0 first, 2 flown, 3 after a failure
    double _ghost_t = 0.0;                       ///< ghost drag clock, s
    bool _ghost_on = false;                      ///< ghost drag shown this frame
    double _ghost_angle = 0.0;                   ///< ghost burn direction, degrees
    double _ghost_mag = 1.0;                     ///< ghost pull as a fraction of DRAG_FULL
    double _key_angle = 0.0;                     ///< key aim: burn direction, rad (0 = +x, y down)
    double _key_power = KEY_START_POWER;         ///< key aim: fraction of a full burn, 0.1 ... 1
    bool _stick_rest = true;                     ///< the stick came back to rest since its last aim
    bool _pad_in_use = false;                    ///< a pad was the device in use last frame
    std::string _prompt_aim, _prompt_burn;       ///< training prompts for the device in use

    // ==== state: results ====
    FlightScore _score;
    WinPayout _reward;
    std::optional<Prize> _prize_new;
    int _win_stars = 0;
    std::array<float, 3> _star_anim{};           ///< growth of each result star, 0 ... 1
    int _tally_shown = 0;
    double _tally_t = 0.0;                       ///< s (starts negative)
    double _dust_shown = 0.0;
    bool _dust_faded = false;                    ///< the stardust row has started to fade in
    bool _dust_done = false;                     ///< the count reached the total
    std::string _win_title_text, _win_line_text, _next_text;  ///< panel texts of the last win
    struct Chip {
        std::string text;
        Color color;
        bool filled = true;
    };
    std::vector<Chip> _chips;                    ///< tally of the last win

    // ==== state: view ====
    float _fit_scale = 1.0f;                     ///< world to window scale
    glm::vec2 _fit_offset{0.0f};                 ///< world origin in the window, px
    glm::vec2 _fit_viewport{0.0f};               ///< viewport the fit was made for
    float _hud_scale = 1.0f;                     ///< window px per HUD px (SectorArt::ui_scale)
    double _flare_t = 0.0;                       ///< burn flare left, s
    glm::dvec2 _flare_dir{1.0, 0.0};
    double _shake_t = 0.0;                       ///< shake left, s
    double _zoom_kick = 0.0;                     ///< extra zoom factor
    double _focus = 0.0;                         ///< aim focus 0 ... 1
    const Trail* _trail = nullptr;               ///< the equipped trail, kept on entry
    glm::vec2 _cam_pos{0.0f};                    ///< world layer position this frame, px
    float _cam_scale = 1.0f;                     ///< world layer scale this frame
    glm::dvec2 _planet_pos{0.0};                 ///< planet sprite position this frame
    bool _planet_shown = true;
    int _rewind_index = 0;                       ///< trail point the rewinding planet is at
    struct Rock {
        glm::dvec2 pos{0.0};
        double r = 0.0;
        std::array<glm::vec2, 11> outline{};     ///< points around (0, 0), unturned
        double spin = 0.0;                       ///< rad / s
    };
    std::vector<Rock> _rocks;

    // ==== state: HUD ====
    Color _clock_col{1.0f, 0.62f, 0.27f, 1.0f};
    double _heat_pulse = 0.0;                    ///< heat warning pulse 0 ... 1
    int _meter_stars = 3;
    double _meter_pop = 0.0;
    std::array<double, 5> _pip_pop{};
    int _last_fuel = 0;
    double _bark_t = 0.0;                        ///< s left
    double _toast_t = 0.0;                       ///< s left
    bool _jewels_shown = false;                  ///< the jewel counter is in use this attempt

    // ---- operations other screens, tests and the benchmark call ----
    void _load_sector(int index);
    void _reset_run();
    /// One frame of the screen with `delta` seconds (the frame update).
    void frame(double delta);
    void _pause();
    void _resume();
    void _back_pressed();
    void _on_restart();
    void _on_next();
    void _on_retry();
    void _on_high_scores();
    void _open_settings();
    void _cancel_aim();
    void _go_menu();
    void _go_levels();
    void _go_story(int chapter, int next_level);
    /// Shows a spoken remark in the bark panel.
    void _say(const Bark& bark);
    /// Rebuilds every custom drawing pass into `canvas` as the renderer would.
    void draw_all(Canvas& canvas);

    int _first_unbeaten() const;
    int _best_stars(int index) const;
    /// The burn the current drag gives, units / s.
    glm::dvec2 _aim_dv() const;
    bool _tap_to_coast() const;
    /// 1 - heat fraction, melted away during a win.
    double _frost_amount() const;
    /// Where the edge marker of a planet outside the window sits (window px)
    /// and the way it points; false while the planet is in view.
    bool _offscreen_marker(glm::vec2* at, glm::vec2* toward) const;
    /// The "reduced_motion" setting.
    bool _reduced_motion() const;
    bool _camera_shake() const;  ///< shake allowed (its own switch, and not reduced motion)
    bool _screen_flash() const;  ///< bright flashes allowed
    bool _aim_toggle() const;
    void _aim_to(glm::vec2 position);  ///< the pull's end moves there
    /// The training prompt naming the goal ring: "GREEN", or "TARGET" under a colour-vision palette.
    const std::string& _ring_text(bool nearly) const;    ///< a press grabs the aim and the next one lets go, no holding
    /// Window px kept free at the top for the HUD.
    float _top_band() const;

protected:
    void ready() override;
    void process(double dt) override;
    void unhandled_input(InputEvent& event) override;
    void notification(Notification what) override;

private:
    // ---- flow ----
    void _spawn_bonus();
    void _check_bonus();
    void _check_events();
    void _on_won();
    void _tick_win(double delta);
    void _begin_rewind();
    void _tick_rewind(double delta);
    void _end_rewind();
    void _on_focus_lost();
    void _e2e(const std::string& line) const;
    void _sfx(std::string_view name, float volume_db = 0.0f, float pitch = 1.0f);
    ChronoSaveManager& _save() const;

    // ---- aim ----
    void _touch(InputEvent& event);
    /// Keys and pad buttons of the play screen; true when the event was theirs.
    bool _device_input(InputEvent& event);
    /// Follows the held arrows or the stick (every frame, before the forecasts).
    void _steer_aim(double delta);
    void _begin_device_aim(AimBy by);
    /// Sets the drag that gives a burn along `angle` of `power` x DV_MAX, as a pull would.
    void _set_device_pull(double angle, double power);
    bool _can_start_aim() const;
    void _coast_by_button();
    /// Texts that name the device's controls, made again when the device changes.
    void _refresh_prompts();
    void _release();
    void _update_forecasts(double delta);
    void _update_forecast(glm::dvec2 dv);
    void _update_tutorial(double delta);
    void _tut_text(std::string_view text, Color color);

    // ---- results ----
    void _record_win();
    void _save_stars(int index, int stars);
    void _build_tally();
    void _show_win_panel();
    void _tick_tally(double delta);
    void _record_failure();

    // ---- view ----
    void _build_view();
    void _fit();
    void _apply_camera();
    void _build_bodies();
    void _build_rocks();
    void _tick_effects(double delta);
    void _update_planet_sprite(double delta);
    void _update_view_shaders();
    void _fade_in();
    void _fire_burst(int which, glm::dvec2 pos, glm::dvec2 dir);
    void _show_rewind_fx(bool on);
    void _set_rewind_progress(double progress);
    void _set_nebula_chapter(int stage);
    void _apply_skin();
    glm::vec2 _world_to_window(glm::dvec2 p) const;
    // passes (SectorGamePasses.cpp)
    void _draw(Canvas& c);
    void _draw_glow(Canvas& c);
    void _draw_overlay(Canvas& c);
    void _draw_path(Canvas& c, const Forecast& f, Color color, float opacity);
    void _draw_orb_glyph(Canvas& c, glm::vec2 at, BonusOrb::Type type);
    void _cased_circle(Canvas& c, glm::vec2 centre, float r, float width, float alpha);
    void _draw_lens(Canvas& c, const Lens& lens, bool targeted);
    void _draw_insertion(Canvas& c);
    void _draw_aim_marks(Canvas& c);
    void _draw_offscreen_marker(Canvas& c);
    void _draw_ghost(Canvas& c);

    // ---- HUD ----
    void _build_hud();
    void _update_hud();
    void _fit_clock();
    void _tick_ui_timers(double delta);
    void _place_bark();
    void _hide_bark();
    void _toast_show(const std::string& text, Color color);
    void _toast_end();
    void _play_intro(const LevelDef& level);
    void _hide_intro();
    void _set_sector_label();
    void _set_hints();
    void _show_hints(bool on);
    void _hud_flight_state();
    void _hud_win_state();
    /// The forecast label stays legible on every level that has one; the path fades instead.
    void _set_forecast_label(std::string_view text, Color color);
    void _hide_forecast_label();
    void _set_orbit_label(const std::string& text, float opacity);
    void _set_orbit_opacity(float opacity);
    void _hide_orbit_label();
    void _show_cause(std::string_view cause);
    void _hide_cause();
    void _open_pause_card();
    void _close_pause_card();
    void _show_card(Control* overlay, Control* card);
    void _set_jewels_visible(bool on);
    void _tick_fuel_pops(double delta);
    void _draw_heat_bar(Canvas& c, Control* self);
    void _draw_star_meter(Canvas& c, Control* self);
    void _draw_fuel(Canvas& c, Control* self);
    void _draw_win_stars(Canvas& c, Control* self);
    double _star_threshold(int n) const;
    bool _on_pause_button(glm::vec2 window_pos) const;
    Label* _label(Node* parent, const std::string& name, const std::string& text, int size, Color color);
    Button* _button(Node* parent, const std::string& name, const std::string& text, int font_size = 32);
    Control* _overlay(const std::string& name);
    /// The card's vertical list (the card itself is its parent).
    VBox* _card(Control* overlay, const std::string& name);
    void _fit_cards();
    void _cover_under_card();
    // results panel widgets (built with the HUD)
    void _build_win_panel();
    void _hide_win_panel();
    void _tally_chip(const Chip& chip);
    void _clear_tally();
    void _reveal_chip(int index);
    void _set_dust(int shown, bool pop);
    void _set_bank_line(const std::string& text);
    void _fade_in_dust_row();
    void _fill_win_panel_texts(Color line_color);
    void _open_win_panel();
    void _animate_star(int index, double delay);
    void _star_popped(int index);
    void _reset_tally_view();

    struct Widgets;                              ///< the screen's nodes (view and HUD)
    std::unique_ptr<Widgets> _w;
};

} // namespace kel::game
