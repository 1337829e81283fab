/*
 * Loads the subtitle settings from the save into a plain value, writes them back clamped, and
 * steps the box opacity round a fixed list; displays follow through one shared signal.
 */
#include "game/services/SubtitleOptions.h"

#include "engine/core/JsonRead.h"
#include "game/progress/ChronoSaveManager.h"

#include <algorithm>
#include <cmath>

namespace kel::game {

SubtitleOptions SubtitleOptions::read(const ChronoSaveManager* save) {
    SubtitleOptions o;
    if (!save) return o;
    o.shown = json_read::truthy_or(save->get_setting(SHOWN, true), true);
    const double size = json_read::number_or(save->get_setting(SIZE, 1), 1.0);
    // The range test comes before the cast: NaN fails it and 3 is rejected, both leaving the
    // default 1, while 2.9 truncates to 2.
    if (size >= 0.0 && size < SIZE_STEPS) o.size = int(size);
    const double bg = json_read::number_or(save->get_setting(BACKGROUND, o.background), o.background);
    if (std::isfinite(bg)) o.background = float(std::clamp(bg, 0.0, 1.0));
    return o;
}

void SubtitleOptions::store(ChronoSaveManager* save) const {
    if (save) {
        save->set_setting(SHOWN, shown);
        save->set_setting(SIZE, std::clamp(size, 0, SIZE_STEPS - 1));
        save->set_setting(BACKGROUND, std::clamp(background, 0.0f, 1.0f));
    }
    changed().emit();
}

float SubtitleOptions::next_background(float now) {
    // The 0.01 margin keeps a value from matching its own step: 0.4 gives 0.8, and 1.0 wraps to 0.
    for (float step : BACKGROUND_STEPS)
        if (step > now + 0.01f) return step;
    return BACKGROUND_STEPS[0];
}

Signal<>& SubtitleOptions::changed() {
    static Signal<> signal;
    return signal;
}

} // namespace kel::game
