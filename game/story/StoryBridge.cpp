// A story chapter's flow: the scripts, entering, the frame, the typed lines,
// advancing and skipping, input, the end card's totals and every way out.
#include "game/story/StoryBridge.h"
#include "game/story/FilmStage.h"
#include "game/story/StoryLayout.h"

#include "engine/core/Ease.h"
#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/gfx/Font.h"
#include "engine/platform/App.h"
#include "game/flight/SectorDefs.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/progress/Rewards.h"
#include "game/services/MusicDirector.h"
#include "game/services/Services.h"
#include "game/services/Sfx.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cstring>

namespace kel::game {

// ---- the scripts ---------------------------------------------------------------------------
//
// The journey in twenty lines: out of the first drift and into the ember
// fields, past a black hole like the one that threw Kelvarine from her sun,
// through the belt, across the long dark to a new star, and home.

const std::array<StoryBridge::Script, 5> StoryBridge::SCRIPTS = {{
    {"EMBER DRIFT", 1, 15.5,
     {{{2.4, "SLATE", "First drift's behind us. Core's still cooling."},
       {6.0, "ARIS", "Embers! Little stars, and every one is warm."},
       {9.4, "SLATE", "Skim their rings. Touch one and we burn."},
       {12.4, "ARIS", "Feel that? The ice is letting go of us."}}}},
    {"BLACK HOLE ALLEY", 2, 15.5,
     {{{2.4, "ARIS", "The starlight ahead is bending. Strange..."},
       {5.4, "SLATE", "Black hole. Same kind that threw us loose."},
       {8.8, "ARIS", "It flung us faster! Its pull can help us."},
       {12.0, "SLATE", "Ride the edge, never the middle. Steady."}}}},
    {"ASTEROID BELT", 3, 15.5,
     {{{2.4, "SLATE", "Rock field, dead ahead. We thread it clean."},
       {5.6, "ARIS", "Every stone here is a moon that never was."},
       {8.8, "SLATE", "Admire them later. Find me the gaps."},
       {12.2, "ARIS", "There's light past the belt. I'm sure of it."}}}},
    {"THE LONG DARK", 4, 16.5,
     {{{2.4, "ARIS", "No stars out here. The core is so quiet."},
       {5.8, "SLATE", "Hold the heading. Every dark has an edge."},
       {9.6, "ARIS", "There! A new star. Faint, but it's real!"},
       {13.0, "SLATE", "One stage left. Let's bring her home."}}}},
    {"HOME", 0, 19.0,
     {{{2.2, "SLATE", "Orbit locked. Engines can finally rest."},
       {5.4, "ARIS", "The ice is melting. I can see our oceans!"},
       {8.6, "SLATE", "Long way from the old sun. Good flying."},
       {11.6, "ARIS", "Welcome home, Kelvarine. Welcome home."}}}},
}};

// A number out of range is pulled to the nearest chapter, 0 to the first and 9 to the fifth, so
// the index stays within the array.
const StoryBridge::Script& StoryBridge::script(int chapter) {
    return SCRIPTS[size_t(std::clamp(chapter, 1, 5) - 1)];
}

StoryBridge::StoryBridge() : Node("StoryBridge") {}
StoryBridge::~StoryBridge() = default;

// The signal is sent even when there are no services and so no sound, which lets a listener follow
// the cues without audio.
void StoryBridge::_sfx(std::string_view name, float volume_db, float pitch) {
    if (auto* s = Services::get()) s->sfx().play(name, volume_db, pitch);
    sfx_played.emit(name, volume_db, pitch);
}

// ---- entering ------------------------------------------------------------------------------

void StoryBridge::ready() {
    _chapter = std::clamp(chapter, 1, 5);
    const Script& s = current();
    Services* services = Services::get();
    if (services) {
        services->music().play_ambient_now(s.music);
        // The type is tested first because get<bool> throws on a JSON value of another type; such
        // a setting counts as off.
        _reduced_motion = services->save().get_setting("reduced_motion", false).is_boolean() &&
                          services->save().get_setting("reduced_motion", false).get<bool>();
    }
    // Taken before mark_story is handed the save below, so the end card reports the save as it
    // stood on entry.
    _take_totals();

    // The seed depends only on the chapter, 101 for the first and 105 for the last, so the numbers
    // drawn from it repeat on each visit.
    _rng.set_seed(std::uint64_t(100 + _chapter));
    _build_layers();
    _build_scene();
    _fit();

    _stage->fade_cover(0.0f, 0.6);
    _play_title_card();
    if (services) Rewards::mark_story(services->save(), _chapter);
    _update_view();
}

void StoryBridge::_take_totals() {
    _totals = {};
    _totals.stars_possible = SectorDefs::count() * 3;
    Services* services = Services::get();
    if (!services) return;
    ChronoSaveManager& save = services->save();
    _totals.stars = save.total_stars();
    const nlohmann::json& rw = Rewards::state(save);
    _totals.dust = json_read::int_saturating_or(json_read::member(rw, "dust_total"), _totals.dust);
    _totals.medals = Rewards::medal_count(save);
    _totals.rewinds = json_read::int_saturating_or(json_read::member(save.data, "total_rewinds"), _totals.rewinds);
}

std::string StoryBridge::totals_text() const {
    // The bytes C2 B7 are the UTF-8 form of the middle dot. The singular is used for exactly 1, so
    // zero reads "0 MEDALS".
    return format("%d / %d STARS   \xC2\xB7   %d STARDUST EARNED   \xC2\xB7   %d %s   \xC2\xB7   %d %s", _totals.stars,
                  _totals.stars_possible, _totals.dust, _totals.medals, _totals.medals == 1 ? "MEDAL" : "MEDALS",
                  _totals.rewinds, _totals.rewinds == 1 ? "REWIND" : "REWINDS");
}

// ---- the frame -----------------------------------------------------------------------------

void StoryBridge::process(double dt) {
    // A two second stall moves the film by only 0.1 s, and a negative time counts as zero, so the
    // clock never runs backwards.
    double delta = std::min(std::max(dt, 0.0), MAX_FRAME);
    _t += delta;
    _shake = std::max(0.0, _shake - delta);

    // The clock moves first, then the scene and the lines that depend on it, and the view last, so
    // it shows this frame's state.
    _animate_scene(delta);
    _update_lines(delta);
    _update_view();

    if (!_done && _t >= current().len) {
        if (_chapter == 5) show_end_card();
        else leave();
    }
}

// ---- lines ---------------------------------------------------------------------------------

void StoryBridge::_update_lines(double delta) {
    // The loop catches up after a jump of the clock, ending on the latest line already due rather
    // than one line behind.
    const auto& lines = current().lines;
    while (_line_i + 1 < int(lines.size()) && _t >= lines[size_t(_line_i + 1)].start) _show_line(_line_i + 1);
    if (_line_i >= 0) _typed += delta * TYPE_CPS;
}

void StoryBridge::_show_line(int i) {
    _line_i = i;
    _typed = 0.0;
    const Line& line = current().lines[size_t(i)];
    // The speaker is a C string, so == would compare addresses instead of letters.
    bool aris = std::strcmp(line.speaker, "ARIS") == 0;
    _speaker_color = aris ? Color(1.0f, 0.62f, 0.27f) : Color(0.6f, 0.78f, 1.0f);
    _pop_panel();
    _sfx("hook_attach", -12.0f, aris ? 1.3f : 0.9f);
}

int StoryBridge::line_length() const {
    if (_line_i < 0) return 0;
    // Counts decoded characters, not bytes, so a multi-byte character takes one typing step.
    return int(decode_utf8(current().lines[size_t(_line_i)].text).size());
}

int StoryBridge::visible_characters() const {
    return std::min(int(_typed), line_length());
}

bool StoryBridge::typing() const { return _line_i >= 0 && int(_typed) < line_length(); }

double StoryBridge::panel_opacity() const {
    if (_line_i < 0) return 0.0;
    const Script& s = current();
    bool last = _line_i + 1 >= int(s.lines.size());
    // Chapter 5's last line leaves early, fading from 13.2 to 13.6, well before the film's 19.0 s
    // are over. Other lines fade over 0.3 s: in chapter 1 the second starts at 6.0, so the first
    // fades from 5.4 to 5.7.
    if (last && _chapter == 5) return clampd((13.6 - _t) / 0.4, 0.0, 1.0);
    double end = last ? s.len - 0.5 : s.lines[size_t(_line_i + 1)].start - 0.3;
    return clampd((end - _t) / 0.3, 0.0, 1.0);
}

// ---- advancing -----------------------------------------------------------------------------

void StoryBridge::advance() {
    if (_done) return;
    // A tap during typing only completes the line; it takes another tap to move on.
    if (typing()) {
        _typed = double(line_length());
        return;
    }
    const Script& s = current();
    int next = _line_i + 1;
    if (next < int(s.lines.size())) {
        // Only the clock is moved; the next process call sees the start time reached and shows the
        // line. A tap at 4.0 in chapter 1 jumps to 6.0, and max keeps the clock from going back.
        _t = std::max(_t, s.lines[size_t(next)].start);
    } else if (_chapter == 5) {
        _t = std::max(_t, s.len);
    } else {
        leave();
    }
}

void StoryBridge::skip() {
    // In chapter 5 the first skip jumps to the film's end, where process brings up the end card;
    // once _done is set, skip leaves.
    if (_chapter == 5 && !_done) _t = std::max(_t, current().len);
    else leave();
}

// ---- input ---------------------------------------------------------------------------------

void StoryBridge::unhandled_input(InputEvent& event) {
    // Back leaves at once in every chapter, passing over the end card and the tap guard.
    if (event.type == InputType::BACK || event.is_action_pressed(ACTION_CANCEL)) {
        event.handled = true;
        leave();
        return;
    }
    bool tap = story_layout::is_tap(event);
    if (!tap) return;
    // Marked as handled even when the tap comes too early to act on.
    event.handled = true;
    if (_end_card) {
        // The card must be mostly faded in first, so a tap meant for the last line does not close
        // it unread.
        if (end_card_opacity() > 0.6f) leave();
    } else if (_t > TAP_GUARD) {
        advance();
    }
}

// ---- leaving -------------------------------------------------------------------------------

void StoryBridge::leave() {
    // The fade takes 0.4 s, during which input can still call this; the flag keeps the first
    // target and starts only one fade.
    if (_leaving) return;
    _leaving = true;
    _done = true;

    // A request to return to the levels wins over next_level. Without either, chapter 5 goes to
    // the menu and the others to the level list; a next_level of 0 or more opens the campaign,
    // after chapter 5 as well.
    if (return_to_levels || next_level < 0) {
        _target = (_chapter == 5 && !return_to_levels) ? MENU_PATH : LEVELS_PATH;
    } else {
        _target = CAMPAIGN_PATH;
        _target_level = next_level;
        SectorGameHandover::requested_level = next_level;
    }
    // Cleared only after the branch above has read both.
    return_to_levels = false;
    next_level = -1;

    std::string target = _target;
    // The screen changes when the cover has closed. By then the node may have left the tree, hence
    // the check inside, and the target is captured as a copy because the local ends with this
    // call.
    _stage->fade_cover(1.0f, 0.4, [this, target] {
        if (tree()) tree()->change_screen(target);
    });
}

} // namespace kel::game
