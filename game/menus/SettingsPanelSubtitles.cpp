// SettingsPanel, the subtitles section: shown or not, the size in three steps and the box's
// opacity, each stored at once and followed at once by the subtitles on screen. (The
// speaker's name always shows, in the speaker's colour.)
#include "game/menus/SettingsPanel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Label.h"
#include "engine/ui/Range.h"
#include "game/art/SectorArt.h"
#include "game/menus/MenuStyle.h"
#include "game/services/Services.h"
#include "game/services/SubtitleOptions.h"

namespace kel::game {

namespace {

constexpr Color INK{0.86f, 0.89f, 0.96f};  // row labels, as the panel's other rows

// Null while no services exist. The read and every setter's store go through here, so both receive
// the same null.
ChronoSaveManager* save_store() { return Services::get() ? &Services::get()->save() : nullptr; }

SubtitleOptions stored() { return SubtitleOptions::read(save_store()); }

} // namespace

std::string SettingsPanel::subtitle_size_text(int step) {
    // A step outside the table is pulled to its nearest end, so -1 gives the first name and a step
    // past the last gives the last.
    return SubtitleOptions::SIZE_NAMES[std::clamp(step, 0, SubtitleOptions::SIZE_STEPS - 1)];
}

std::string SettingsPanel::subtitle_background_text(float opacity) {
    // Rounding keeps a product just under a whole number from losing a percent: 0.75 shows as 75%.
    // Only zero or less reads NONE.
    return opacity <= 0.0f ? std::string("NONE") : format("%d%%", int(std::lround(opacity * 100.0f)));
}

void SettingsPanel::_build_subtitle_rows(Control* list) {
    const float k = _k;
    _caption(list, "SubtitlesCaption", "SUBTITLES");
    _subs_shown = _check_row(list, "SubtitlesShown", "SHOW SUBTITLES");
    _subs_shown->toggled.connect(this, [this](bool on) { set_subtitles_shown(on); });
    // Two stepping buttons on one row: the size and the box behind the words.
    auto* row = list->make<HBox>("SubtitleLookRow", int(std::lround(8.0f * k)));
    row->set_mouse_filter(MouseFilter::IGNORE);
    // The button starts without text. _show_subtitle_options() fills it in once both steppers
    // exist.
    const auto stepper = [&](const char* name, const char* text) {
        auto* l = row->add(MenuStyle::label(std::string(name) + "Label", text, 15, INK, k, 0.35f, 1));
        l->set_h_size_flags(SizeFlags::EXPAND_FILL);
        l->set_v_size_flags(SizeFlags::SHRINK_CENTER);
        auto* b = row->make<Button>(std::string(name) + "Button", "");
        MenuStyle::dress_button(*b, k, 13);
        b->set_custom_minimum_size({std::round(84.0f * k), std::round(24.0f * k)});
        return b;
    };
    _subs_size = stepper("SubtitleSize", "SIZE");
    // The next step is worked out from the stored size at the moment of the press. With three
    // steps, 2 goes to (2 + 1) % 3 = 0.
    _subs_size->pressed.connect(this, [this] { set_subtitle_size((stored().size + 1) % SubtitleOptions::SIZE_STEPS); });
    _subs_background = stepper("SubtitleBackground", "BACKGROUND");
    _subs_background->pressed.connect(this, [this] {
        set_subtitle_background(SubtitleOptions::next_background(stored().background));
    });
    _show_subtitle_options();
}

void SettingsPanel::_show_subtitle_options() {
    // The three controls are built together, so this one pointer stands for all. Before the rows
    // exist a setter still stores its value and only the display is skipped.
    if (!_subs_shown) return;
    const SubtitleOptions o = stored();
    // The silent setter matters: a toggled signal here would call set_subtitles_shown(), which
    // stores and comes back to this method.
    _subs_shown->set_pressed_no_signal(o.shown);
    _subs_size->set_text(subtitle_size_text(o.size));
    _subs_background->set_text(subtitle_background_text(o.background));
}

void SettingsPanel::set_subtitles_shown(bool on) {
    // The whole set is read, one field changed and the set stored again, so the other two choices
    // survive.
    SubtitleOptions o = stored();
    o.shown = on;
    o.store(save_store());
    _show_subtitle_options();
}

void SettingsPanel::set_subtitle_size(int step) {
    SubtitleOptions o = stored();
    o.size = std::clamp(step, 0, SubtitleOptions::SIZE_STEPS - 1);
    o.store(save_store());
    _show_subtitle_options();
}

void SettingsPanel::set_subtitle_background(float opacity) {
    SubtitleOptions o = stored();
    o.background = std::clamp(opacity, 0.0f, 1.0f);
    o.store(save_store());
    _show_subtitle_options();
}

} // namespace kel::game
