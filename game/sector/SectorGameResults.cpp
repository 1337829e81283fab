// What an attempt's end records, and the results panel after a win: the
// earned stars pop in, the tally reveals its reasons one chip at a time and
// the stardust counts up before the way on is offered.
#include "game/sector/SectorGame.h"

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "game/art/SectorArt.h"
#include "game/progress/Rewards.h"
#include "game/sector/SectorGameWidgets.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kel::game {

using namespace sector_ui;

namespace {

const Color LINE_COLOR{1.0f, 0.9f, 0.75f, 1.0f};
const Color HOT_STREAK{1.0f, 0.45f, 0.2f, 1.0f};
const Color IN_A_ROW{1.0f, 0.6f, 0.35f, 1.0f};

// Chips start 0.14 s apart, so with five chips the last comes at 0.56 s and the stardust count may
// begin at 0.70 s.
constexpr double CHIP_STEP = 0.14;           // s between tally chips
constexpr float WIN_LINE_MAX = 860.0f;       // HUD px: the remark under the stardust wraps past this
// Sums the lead-in, three star steps and a pause: 0.3 + 0.66 + 0.2 = 1.16 s. The third star starts
// at 0.74 s and grows for 0.32 s, so it rests at 1.06 s, before the first chip. Keep this in step
// with the delays in _show_win_panel and the tween length in _animate_star.
constexpr double STARS_DONE = 0.3 + 3 * 0.22 + 0.2;  // panel open to the first chip, s

// Pay lines carry their colour as a word; an unknown or empty key falls back to amber.
Color line_color(const std::string& key) {
    if (key == "green") return SectorArt::GREEN;
    if (key == "ice") return SectorArt::ICE;
    if (key == "gold") return SectorArt::DUST;
    return SectorArt::AMBER;
}

// Turns the payout into JSON for the "reward" event line. A pay line becomes a plain array of
// label, amount and colour, while a medal becomes an object with named fields, so a reader must
// treat the two differently.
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

// Prints one decimal and drops a trailing ".0": 1.5 gives "1.5" and 2.0 gives "2". Rounding comes
// first, so 1.96 also gives "2".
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

    // Read before _save_stars can raise the total; the prize check below needs the count from both
    // sides of that write.
    const int stars_before = save.total_stars();
    const int s = run.stars();
    // run.gems is a bit set with one bit per jewel, so 0b101 counts as 2. The cast is needed
    // because std::popcount takes unsigned types only.
    const int jewels = std::popcount(unsigned(run.gems));
    _score = save.record_flight(sector_index + 1, run, jewels);
    // Has to be read before _save_stars, which would overwrite it with this run's stars and make a
    // better result look like a repeat to Rewards::on_win.
    const int prev_best = _best_stars(sector_index);
    _save_stars(sector_index, s);
    const bool orb = !_bonus.empty() && _bonus.taken;
    _reward = Rewards::on_win(save, sector_index, s, prev_best, run.burns, _attempt_fails == 0, orb, jewels,
                              int(run.def.lenses.size()));
    _set_jewels_visible(false);
    _e2e(format("reward %s", reward_record(_reward).dump().c_str()));

    const int stars_after = save.total_stars();
    // Cleared first so a prize from an earlier win is not announced again. Going from 9 to 12
    // stars, a prize at 10 passes the test and one at 9 does not. When several pass, the last in
    // the list is the one shown.
    _prize_new.reset();
    for (const Prize& p : SectorDefs::prizes_for(stars_after))
        if (p.stars > stars_before) _prize_new = p;

    _sfx("burn", -12.0f, 0.75f);
    // The bark panel, the gauges and the training prompt go with the flight.
    _hide_bark();
    _win_stars = s;

    Color line_col = LINE_COLOR;
    // The cases run from special to general: the tutorial hides the last-level text, and the last
    // level hides the stage text. A plain win gets a remark chosen by its stars.
    if (_tutorial) {
        _win_title_text = "YOU'VE GOT IT!";
        _win_line_text = "Aim. Burn. Reach a warm zone before your core freezes.";
        save.data["tutorial_done"] = true;
        save.save_now();
    } else if (last_level) {
        _win_title_text = "ALL 5 STAGES CLEAR!";
        _win_line_text = "Kelvarine basks in a new sun. You brought the whole world home, pilot.";
    } else if (stage_end) {
        // stage_of counts from zero, so the same + 1 does two jobs: stage 0 is shown as "STAGE 1",
        // and index 1 names the stage that follows. The last level has already been taken by the
        // branch above.
        _win_title_text = format("STAGE %d CLEAR!", SectorDefs::stage_of(sector_index) + 1);
        _win_line_text = format("Next: %s", SectorDefs::stage_name(SectorDefs::stage_of(sector_index) + 1).c_str());
    } else {
        _win_title_text = "ORBIT LOCKED";
        const Bark* bark = SectorDefs::win_bark(s);
        // With no remark for this star count the line is left empty rather than reading through a
        // null pointer.
        _win_line_text = bark ? format("%s:  %s", bark->speaker.c_str(), bark->line.c_str()) : std::string();
    }
    // A new prize replaces whatever line was chosen above, the tutorial's and the finale's
    // included; the title stays. The precision arguments limit each read to size() characters, so
    // the text need not end in a zero.
    if (_prize_new) {
        _win_line_text = format("PRIZE UNLOCKED: %.*s  (%.*s)", int(_prize_new->name.size()), _prize_new->name.data(),
                                int(_prize_new->desc.size()), _prize_new->desc.data());
        line_col = SectorArt::GREEN;
    }

    // Reads _score and _reward, so it can run only after both are filled in above.
    _build_tally();

    // The finale is tested first here, ahead of the tutorial, unlike the title. A tutorial flight
    // that ends a stage still offers "NEXT LEVEL".
    if (last_level) _next_text = "THE FINALE";
    else if (stage_end && !_tutorial) _next_text = "CONTINUE STORY";
    else _next_text = "NEXT LEVEL";

    _fill_win_panel_texts(line_col);

    if (last_level) save.mark_result(true);
}

// Keeps the best result only: 2 stars after an earlier 3 return without touching the save. An
// equal result is not written either.
void SectorGame::_save_stars(int index, int stars) {
    if (stars <= _best_stars(index)) return;
    ChronoSaveManager& save = _save();
    // Indexing by a string key throws on a JSON value of another type such as an array or number,
    // so anything that is not an object is replaced first. Levels are keyed by their zero-based
    // index as text.
    if (!save.data["sector_stars"].is_object()) save.data["sector_stars"] = nlohmann::json::object();
    save.data["sector_stars"][std::to_string(index)] = stars;
    save.save_now();
}

// Fills _chips in the order they will be revealed, then builds one widget for each. The widgets
// exist before the panel opens; _show_win_panel dims them and _tick_tally brings them up one by
// one.
void SectorGame::_build_tally() {
    _chips.clear();
    // Points are padded to six digits, so 4250 reads "004250", and the rank is added only when
    // above zero. The inner format's temporary string lives until the end of the whole push_back
    // statement, which keeps its c_str() valid.
    _chips.push_back({format("%s  %06d PTS%s", _score.tag.c_str(), _score.points,
                             _score.rank > 0 ? format("  #%d", _score.rank).c_str() : ""),
                      SectorArt::DUST, true});
    _chips.push_back({format("%.1f s HEAT LEFT", std::max(run.heat, 0.0)), SectorArt::ICE, false});
    for (const PayLine& l : _reward.lines)
        _chips.push_back({format("%s  +%d", l.label.c_str(), l.amount), line_color(l.color), true});
    // One streak chip at most: the multiplier form when it raises the pay, otherwise a plain count
    // from two wins up. A streak of 1 without a multiplier adds nothing.
    if (_reward.mult > 1.0)
        _chips.push_back({format("HOT STREAK %d  x%s", _reward.streak, mult_text(_reward.mult).c_str()), HOT_STREAK,
                          true});
    else if (_reward.streak >= 2)
        _chips.push_back({format("%d IN A ROW", _reward.streak), IN_A_ROW, false});
    for (const Medal& m : _reward.medals)
        _chips.push_back({format("MEDAL %s  +%d", m.name, m.pay), SectorArt::DUST, true});

    _clear_tally();
    // Widgets are made in the same order as _chips, because _reveal_chip uses one index for both
    // lists.
    for (const Chip& chip : _chips) _tally_chip(chip);
    _set_bank_line("");
}

// ---- the results panel ----------------------------------------------------------------------

void SectorGame::_show_win_panel() {
    // A repeated call must not restart the stars and the count. _hide_win_panel clears the flag so
    // the next win can open the panel again.
    if (_win_shown) return;
    _win_shown = true;
    _hide_orbit_label();
    // Back to zero size, or the stars of the previous win would show until their new tweens begin.
    _star_anim = {};
    _open_win_panel();

    for (int i = 0; i < 3; ++i) {
        // The stars start at 0.30, 0.52 and 0.74 s.
        const double delay = 0.3 + 0.22 * i;
        _animate_star(i, delay);
    }

    _tally_shown = 0;
    // The tally clock starts below zero and reaches zero once the stars are done, so chip i is
    // simply due at i * CHIP_STEP.
    _tally_t = -STARS_DONE;
    _dust_shown = 0.0;
    _dust_faded = false;
    _dust_done = false;
    _reset_tally_view();
}

// Called for all three stars, but only earned ones sound. The pitch climbs with the place: 1.0,
// 1.18, 1.36.
void SectorGame::_star_popped(int i) {
    if (i < _win_stars) _sfx("core_pickup", 0.0f, 1.0f + 0.18f * float(i));
}

// Runs the panel after the stars in three stages: chips by the clock, then the stardust count,
// then the bank line. It does nothing while the panel is closed.
void SectorGame::_tick_tally(double delta) {
    if (!_win_shown) return;
    _tally_t += delta;
    const int chips = int(_chips.size());
    // A loop rather than a single test, so a long frame reveals all the chips that fell due in it.
    // The first chip comes in silently.
    while (_tally_shown < chips && _tally_t >= _tally_shown * CHIP_STEP) {
        _reveal_chip(_tally_shown);
        if (_tally_shown > 0) _sfx("hook_attach", -8.0f, 1.0f + 0.07f * float(_tally_shown));
        ++_tally_shown;
    }
    // Waits one more step after the last chip; once the count is finished, later frames stop here.
    if (_tally_t < chips * CHIP_STEP || _dust_done) return;

    if (!_dust_faded) {
        _dust_faded = true;
        _fade_in_dust_row();
    }
    const double total = _reward.total;
    if (_dust_shown < total) {
        const double before = std::floor(_dust_shown);
        // The count takes about 0.8 s but never runs slower than 30 a second: 400 climbs at 500 a
        // second, while 12 takes 0.4 s. The min stops it from passing the total.
        _dust_shown = std::min(total, _dust_shown + std::max(total / 0.8, 30.0) * delta);
        const double now = std::floor(_dust_shown);
        // Ticks when the shown number enters a new ten, as from 8 to 11, and at most once a frame
        // however many tens were crossed.
        if (std::floor(now / 10.0) > std::floor(before / 10.0)) _sfx("hook_fire", -14.0f, 1.6f);
        _set_dust(int(now), false);
    }
    // Tested apart from the counting above, so the frame that reaches the total also finishes, and
    // a total of zero finishes at once.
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
    // The child's name is the guard against opening a second board, so the name set below must
    // match this one.
    if (get_child_named("HighScores")) return;
    // The board is its own overlay, registered under its path by the menus.
    std::unique_ptr<Node> board = tree()->screens().create(HIGH_SCORES_PATH);
    if (!board) return;
    board->set_name("HighScores");
    add_child(std::move(board));
}

void SectorGame::_open_settings() {
    // Nothing here names the overlay, so this guard depends on the created node bearing the name
    // SettingsLayer itself.
    if (get_child_named("SettingsLayer")) return;
    // Its own overlay above the pause card; it closes itself and goes when done.
    if (std::unique_ptr<Node> settings = tree()->screens().create(SETTINGS_PATH)) add_child(std::move(settings));
}

// ---- recording a failure --------------------------------------------------------------------

void SectorGame::_record_failure() {
    ChronoSaveManager& save = _save();
    save.add_rewind();
    // The streak is read before on_fail is told of the failure, since the toast is about the
    // streak held up to now. Shorter streaks end without a message.
    if (Rewards::streak(save) >= Rewards::STREAK_X15) _toast_show("STREAK LOST", SectorArt::ICE);
    Rewards::on_fail(save);
}

// Draws from _star_anim, which the tweens move from 0 to 1. Earned stars are filled with a glow
// and the others are outlines, so three places always show once the stars are in.
void SectorGame::_draw_win_stars(Canvas& c, Control* self) {
    const glm::vec2 mid = self->size() * 0.5f;
    glm::vec2 pts[10];
    for (int i = 0; i < 3; ++i) {
        const float g = _star_anim[size_t(i)];
        if (g < 0.01f) continue;
        const glm::vec2 centre = mid + glm::vec2(float(i - 1) * 100.0f, 0.0f);
        // Ten points make five tips at radius 42 and five notches at 18, both scaled by g.
        star_points(centre, 42.0f * g, 18.0f * g, pts);
        if (i < _win_stars) {
            glow(c, centre, 80.0f * g, SectorArt::AMBER.with_alpha(0.45f));
            c.draw_polygon(pts, SectorArt::AMBER);
        } else {
            c.draw_polyline(pts, SectorArt::AMBER.with_alpha(0.35f), 3.0f, true);
        }
    }
}

// ---- the results panel's widgets ------------------------------------------------------------

void SectorGame::_build_win_panel() {
    Widgets& w = *_w;
    w.win_panel = _overlay("WinPanel");
    VBox* list = _card(w.win_panel, "WinCard");
    // _card hands back the inner list; its parent is the card itself, which _open_win_panel needs
    // for showing.
    w.win_card = dynamic_cast<Control*>(list->parent());
    list->set_separation(8);
    w.win_title = _label(list, "WinTitle", "", 48, SectorArt::AMBER);
    w.win_stars = list->make<Control>("WinStars");
    // Full-size stars reach 142 px to either side of the middle and are 84 px high, so this room
    // holds the row.
    w.win_stars->set_custom_minimum_size({340.0f, 90.0f});
    w.win_stars->set_mouse_filter(MouseFilter::IGNORE);
    w.win_stars->on_draw = [this](Canvas& c) { _draw_win_stars(c, _w->win_stars); };
    w.tally_box = list->make<VBox>("TallyBox", 6);
    w.tally_box->set_alignment(BoxAlign::CENTER);
    w.tally_box->set_mouse_filter(MouseFilter::IGNORE);
    w.dust_row = list->make<HBox>("DustRow", 12);
    w.dust_row->set_alignment(BoxAlign::CENTER);
    w.dust_row->set_mouse_filter(MouseFilter::IGNORE);
    w.dust_row->add(SectorArt::dust_icon(36.0f));
    w.dust_label = _label(w.dust_row, "DustLabel", "+0", 36, SectorArt::DUST);
    w.dust_label->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    w.dust_total = _label(w.dust_row, "DustTotal", "", 20, SectorArt::ICE);
    w.dust_total->set_v_size_flags(SizeFlags::SHRINK_CENTER);
    w.win_bark = _label(list, "WinBark", "", 22, Color(1.0f, 0.9f, 0.75f, 1.0f));
    w.win_bark->set_autowrap(true);
    // A starting width only; _fill_win_panel_texts narrows it to suit each remark.
    w.win_bark->set_custom_minimum_size({WIN_LINE_MAX, 0.0f});
    w.next_btn = _button(list, "NextBtn", "NEXT LEVEL");
    w.next_btn->set_custom_minimum_size({460.0f, 76.0f});
    w.next_btn->set_h_size_flags(SizeFlags::SHRINK_CENTER);
    w.next_btn->set_focus_default(true);
    w.next_btn->pressed.connect(this, [this] { _on_next(); });
    auto* row = list->make<HBox>("WinButtons", 16);
    row->set_alignment(BoxAlign::CENTER);
    row->set_mouse_filter(MouseFilter::IGNORE);
    struct ButtonDef { const char* name; const char* text; void (SectorGame::*fn)(); };
    for (const ButtonDef& s : {ButtonDef{"RetryBtn", "RETRY", &SectorGame::_on_retry},
                               ButtonDef{"LevelsBtn", "LEVELS", &SectorGame::_go_levels},
                               ButtonDef{"ScoresBtn", "HIGH SCORES", &SectorGame::_on_high_scores}}) {
        Button* b = _button(row, s.name, s.text, 24);
        b->set_custom_minimum_size({250.0f, 60.0f});
        // Copied because s refers to an entry of the temporary list, which is gone by the time a
        // button is pressed.
        auto fn = s.fn;
        b->pressed.connect(this, [this, fn] { (this->*fn)(); });
    }
}

void SectorGame::_hide_win_panel() {
    Widgets& w = *_w;
    w.win_panel->hide();
    // Tweens left running would go on popping stars and playing their sounds after the panel has
    // closed.
    for (auto& tw : w.star_tw)
        if (tw) tw->kill();
    if (w.dust_tw) w.dust_tw->kill();
    if (w.dust_pop_tw) w.dust_pop_tw->kill();
    _win_shown = false;
}

void SectorGame::_fill_win_panel_texts(Color line_color) {
    Widgets& w = *_w;
    w.win_title->set_text(_win_title_text);
    w.win_bark->set_text(_win_line_text);
    w.win_bark->set_color(line_color);
    // A remark too long for one line wraps into even lines.
    const Font* font = w.win_bark->font();
    // Without a font there is nothing to measure with, so the full width is used.
    const float even = font ? font->balanced_wrap_width(_win_line_text, w.win_bark->font_size(), WIN_LINE_MAX) : WIN_LINE_MAX;
    w.win_bark->set_custom_minimum_size({even, 0.0f});
    w.next_btn->set_text(_next_text);
}

void SectorGame::_open_win_panel() { _show_card(_w->win_panel, _w->win_card); }

// The steps run in the order added: wait, play the sound, then grow. BACK easing carries the size
// a little past 1 before it settles, which gives the pop.
void SectorGame::_animate_star(int index, double delay) {
    auto& tw = _w->star_tw[size_t(index)];
    if (tw) tw->kill();
    tw = tree()->create_tween(this);
    tw->tween_interval(delay);
    tw->tween_callback([this, index] { _star_popped(index); });
    tw->tween_method<float>([this, index](float g) { _star_anim[size_t(index)] = g; }, 0.0f, 1.0f, 0.32)
        .set_trans(Trans::BACK)
        .set_ease(EaseType::OUT);
}

// Rows are only queued for deletion and stay in the box for now, so they are hidden at once. The
// chip pointers are dropped because their widgets go with the rows.
void SectorGame::_clear_tally() {
    Widgets& w = *_w;
    for (const auto& child : w.tally_box->children()) {
        if (auto* c = dynamic_cast<Control*>(child.get())) c->hide();
        child->queue_free();
    }
    w.chips.clear();
}

// Chips flow into centred rows no wider than the card's text column.
void SectorGame::_tally_chip(const Chip& chip) {
    Widgets& w = *_w;
    constexpr float ROW_MAX = 900.0f;
    constexpr float GAP = 10.0f;
    auto style = SectorArt::box(chip.filled ? chip.color.with_alpha(0.16f) : Color(0.0f, 0.0f, 0.0f, 0.25f),
                                chip.color.with_alpha(0.75f), 2, Color(0, 0, 0, 0), 0, 18);
    style->set_content_margins(18.0f, 8.0f);  // taller than its corners: no seam
    auto made = std::make_unique<PanelContainer>("Chip" + std::to_string(w.chips.size()), style);
    made->set_mouse_filter(MouseFilter::IGNORE);
    Label* l = _label(made.get(), "ChipText", chip.text, 20, chip.color.lightened(0.25f));
    l->set_outline(0);
    made->set_pivot_centered(true);
    // Measured after the text and margins are set, since both add to the width.
    const float width = made->minimum_size().x;

    HBox* row = nullptr;
    float used = 0.0f;
    if (!w.tally_box->children().empty()) {
        row = dynamic_cast<HBox*>(w.tally_box->children().back().get());
        // A row left by _clear_tally may still be the last child; a chip placed there would be
        // deleted with it.
        if (row && row->is_queued_for_deletion()) row = nullptr;
        if (row) used = row->minimum_size().x;
    }
    // With 700 px used, a 180 px chip makes 890 and stays, while a 200 px one makes 910 and opens
    // a new row. A chip wider than the limit still gets a row of its own.
    if (!row || used + GAP + width > ROW_MAX) {
        row = w.tally_box->make<HBox>("TallyRow" + std::to_string(w.tally_box->child_count()), int(GAP));
        row->set_alignment(BoxAlign::CENTER);
        row->set_mouse_filter(MouseFilter::IGNORE);
        row->set_h_size_flags(SizeFlags::SHRINK_CENTER);
    }
    // The row owns the chip; the list keeps a plain pointer for the reveal.
    w.chips.push_back(row->add(std::move(made)));
}

// Before its turn a chip is an empty outline holding its place, so the rows read as the
// tally to come while the stars pop in, not as a gap.
void SectorGame::_reset_tally_view() {
    Widgets& w = *_w;
    for (PanelContainer* chip : w.chips) {
        chip->set_opacity(0.2f);
        if (Control* text = chip->find<Control>("ChipText")) text->set_opacity(0.0f);
    }
    w.dust_label->set_text("+0");
    // Made clear here and brought back by _fade_in_dust_row when the count starts.
    w.dust_row->set_opacity(0.0f);
}

void SectorGame::_reveal_chip(int index) {
    Widgets& w = *_w;
    if (index < 0 || index >= int(w.chips.size())) return;
    PanelContainer* chip = w.chips[size_t(index)];
    chip->set_opacity(1.0f);
    if (Control* text = chip->find<Control>("ChipText")) text->set_opacity(1.0f);
    pop(tree(), chip, 1.25f, 0.18);
}

void SectorGame::_set_dust(int shown, bool pop_it) {
    Widgets& w = *_w;
    set_text_if(w.dust_label, format("+%d", shown));
    if (pop_it) {
        // Only one pop may drive the label's scale at a time.
        if (w.dust_pop_tw) w.dust_pop_tw->kill();
        w.dust_pop_tw = pop(tree(), w.dust_label, 1.35f, 0.25);
    }
}

void SectorGame::_set_bank_line(const std::string& text) { set_text_if(_w->dust_total, text); }

void SectorGame::_fade_in_dust_row() {
    Widgets& w = *_w;
    if (w.dust_tw) w.dust_tw->kill();
    HBox* row = w.dust_row;
    w.dust_tw = tree()->create_tween(this);
    w.dust_tw->tween_method<float>([row](float a) { row->set_opacity(a); }, 0.0f, 1.0f, 0.15);
}

} // namespace kel::game
