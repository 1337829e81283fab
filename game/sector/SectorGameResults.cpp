// What an attempt's end records, and the results panel after a win: the
// earned stars pop in, the tally reveals its reasons one chip at a time and
// the stardust counts up before the way on is offered.
#include "game/sector/SectorGame.h"

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "game/art/SectorArt.h"
#include "game/progress/Rewards.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kel::game {

namespace {

const Color LINE_COLOR{1.0f, 0.9f, 0.75f, 1.0f};
const Color HOT_STREAK{1.0f, 0.45f, 0.2f, 1.0f};
const Color IN_A_ROW{1.0f, 0.6f, 0.35f, 1.0f};

constexpr double CHIP_STEP = 0.14;           // s between tally chips
constexpr double STARS_DONE = 0.3 + 3 * 0.22 + 0.2;  // panel open to the first chip, s

Color line_color(const std::string& key) {
    if (key == "green") return SectorArt::GREEN;
    if (key == "ice") return SectorArt::ICE;
    if (key == "gold") return SectorArt::DUST;
    return SectorArt::AMBER;
}

nlohmann::json reward_record(const WinPayout& r) {
    nlohmann::json lines = nlohmann::json::array();
    for (const PayLine& l : r.lines) lines.push_back({l.label, l.amount, l.color});
    nlohmann::json medals = nlohmann::json::array();
    for (const Medal& m : r.medals) medals.push_back({{"id", m.id}, {"name", m.name}, {"pay", m.pay}});
    return {{"lines", lines},         {"mult", r.mult},   {"streak", r.streak},
            {"total", r.total},       {"base", r.base},   {"medals", medals},
            {"one_burn_new", r.one_burn_new}, {"daily_day", r.daily_day}};
}

} // namespace

std::string SectorGame::mult_text(double mult) {
    std::string s = format("%.1f", mult);
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

// ---- recording a win ------------------------------------------------------------------------

void SectorGame::_record_win() {
    ChronoSaveManager& save = _save();
    const int count = SectorDefs::count();
    const bool last_level = sector_index >= count - 1;
    const bool stage_end = SectorDefs::is_stage_end(sector_index);

    const int stars_before = save.total_stars();
    const int s = run.stars();
    const int jewels = std::popcount(unsigned(run.gems));
    _score = save.record_flight(sector_index + 1, run, jewels);
    const int prev_best = _best_stars(sector_index);
    _save_stars(sector_index, s);
    const bool orb = !_bonus.empty() && _bonus.taken;
    _reward = Rewards::on_win(save, sector_index, s, prev_best, run.burns, _attempt_fails == 0, orb, jewels,
                              int(run.def.lenses.size()));
    _set_jewels_visible(false);
    _e2e(format("reward %s", reward_record(_reward).dump().c_str()));

    const int stars_after = save.total_stars();
    _prize_new.reset();
    for (const Prize& p : SectorDefs::prizes_for(stars_after))
        if (p.stars > stars_before) _prize_new = p;

    _sfx("burn", -12.0f, 0.75f);
    // The bark panel, the gauges and the training prompt go with the flight.
    _hide_bark();
    _win_stars = s;

    Color line_col = LINE_COLOR;
    if (_tutorial) {
        _win_title_text = "YOU'VE GOT IT!";
        _win_line_text = "Aim. Burn. Reach a warm zone before your core freezes.";
        save.data["tutorial_done"] = true;
        save.save_now();
    } else if (last_level) {
        _win_title_text = "ALL 5 STAGES CLEAR!";
        _win_line_text = "Kelvarine basks in a new sun. You brought the whole world home, pilot.";
    } else if (stage_end) {
        _win_title_text = format("STAGE %d CLEAR!", SectorDefs::stage_of(sector_index) + 1);
        _win_line_text = format("Next: %s", SectorDefs::stage_name(SectorDefs::stage_of(sector_index) + 1).c_str());
    } else {
        _win_title_text = "ORBIT LOCKED";
        const Bark* bark = SectorDefs::win_bark(s);
        _win_line_text = bark ? format("%s:  %s", bark->speaker.c_str(), bark->line.c_str()) : std::string();
    }
    if (_prize_new) {
        _win_line_text = format("PRIZE UNLOCKED: %.*s  (%.*s)", int(_prize_new->name.size()), _prize_new->name.data(),
                                int(_prize_new->desc.size()), _prize_new->desc.data());
        line_col = SectorArt::GREEN;
    }

    _build_tally();

    if (last_level) _next_text = "THE FINALE";
    else if (stage_end && !_tutorial) _next_text = "CONTINUE STORY";
    else _next_text = "NEXT LEVEL";

    _fill_win_panel_texts(line_col);

    if (last_level) save.mark_result(true);
}

void SectorGame::_save_stars(int index, int stars) {
    if (stars <= _best_stars(index)) return;
    ChronoSaveManager& save = _save();
    if (!save.data["sector_stars"].is_object()) save.data["sector_stars"] = nlohmann::json::object();
    save.data["sector_stars"][std::to_string(index)] = stars;
    save.save_now();
}

void SectorGame::_build_tally() {
    _chips.clear();
    _chips.push_back({format("%s  %06d PTS%s", _score.tag.c_str(), _score.points,
                             _score.rank > 0 ? format("  #%d", _score.rank).c_str() : ""),
                      SectorArt::DUST, true});
    _chips.push_back({format("%.1f s HEAT LEFT", run.heat), SectorArt::ICE, false});
    for (const PayLine& l : _reward.lines)
        _chips.push_back({format("%s  +%d", l.label.c_str(), l.amount), line_color(l.color), true});
    if (_reward.mult > 1.0)
        _chips.push_back({format("HOT STREAK %d  x%s", _reward.streak, mult_text(_reward.mult).c_str()), HOT_STREAK,
                          true});
    else if (_reward.streak >= 2)
        _chips.push_back({format("%d IN A ROW", _reward.streak), IN_A_ROW, false});
    for (const Medal& m : _reward.medals)
        _chips.push_back({format("MEDAL %s  +%d", m.name, m.pay), SectorArt::DUST, true});

    _clear_tally();
    for (const Chip& chip : _chips) _tally_chip(chip);
    _set_bank_line("");
}

// ---- the results panel ----------------------------------------------------------------------

void SectorGame::_show_win_panel() {
    if (_win_shown) return;
    _win_shown = true;
    _hide_orbit_label();
    _star_anim = {};
    _open_win_panel();

    for (int i = 0; i < 3; ++i) {
        const double delay = 0.3 + 0.22 * i;
        _animate_star(i, delay);
    }

    _tally_shown = 0;
    _tally_t = -STARS_DONE;
    _dust_shown = 0.0;
    _dust_faded = false;
    _dust_done = false;
    _reset_tally_view();
}

void SectorGame::_star_popped(int i) {
    if (i < _win_stars) _sfx("core_pickup", 0.0f, 1.0f + 0.18f * float(i));
}

void SectorGame::_tick_tally(double delta) {
    if (!_win_shown) return;
    _tally_t += delta;
    const int chips = int(_chips.size());
    while (_tally_shown < chips && _tally_t >= _tally_shown * CHIP_STEP) {
        _reveal_chip(_tally_shown);
        if (_tally_shown > 0) _sfx("hook_attach", -8.0f, 1.0f + 0.07f * float(_tally_shown));
        ++_tally_shown;
    }
    if (_tally_t < chips * CHIP_STEP || _dust_done) return;

    if (!_dust_faded) {
        _dust_faded = true;
        _fade_in_dust_row();
    }
    const double total = _reward.total;
    if (_dust_shown < total) {
        const double before = std::floor(_dust_shown);
        _dust_shown = std::min(total, _dust_shown + std::max(total / 0.8, 30.0) * delta);
        const double now = std::floor(_dust_shown);
        if (std::floor(now / 10.0) > std::floor(before / 10.0)) _sfx("hook_fire", -14.0f, 1.6f);
        _set_dust(int(now), false);
    }
    if (_dust_shown >= total) {
        _dust_done = true;
        _set_dust(int(std::floor(total)), true);
        _sfx("success", -6.0f, 1.3f);
        _set_bank_line(format("STARDUST   %d IN THE BANK", Rewards::dust(_save())));
    }
}

// ---- the panel's buttons --------------------------------------------------------------------

void SectorGame::_on_retry() {
    _e2e("button RETRY");
    _hide_win_panel();
    _reset_run();
}

void SectorGame::_on_high_scores() {
    if (get_child_named("HighScores")) return;
    // The board is its own overlay, registered under its path by the menus.
    std::unique_ptr<Node> board = tree()->screens().create(HIGH_SCORES_PATH);
    if (!board) return;
    board->set_name("HighScores");
    add_child(std::move(board));
}

// ---- recording a failure --------------------------------------------------------------------

void SectorGame::_record_failure() {
    ChronoSaveManager& save = _save();
    save.add_rewind();
    if (Rewards::streak(save) >= Rewards::STREAK_X15) _toast_show("STREAK LOST", SectorArt::ICE);
    Rewards::on_fail(save);
}

} // namespace kel::game
