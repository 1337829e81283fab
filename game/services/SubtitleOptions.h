// The subtitle settings of the radio: shown or not, their size (three steps) and the opacity
// of the box behind them. Stored in the save's settings, read wherever subtitles are shown;
// `changed` tells a display on screen to follow at once.
#pragma once

#include "engine/core/Signal.h"

namespace kel::game {

class ChronoSaveManager;

struct SubtitleOptions {
    static constexpr const char* SHOWN = "subtitles";
    static constexpr const char* SIZE = "subtitle_size";              ///< 0 small, 1 medium, 2 large
    static constexpr const char* BACKGROUND = "subtitle_background";  ///< 0 .. 1
    static constexpr int SIZE_STEPS = 3;
    /// Text size of each step against the medium one.
    static constexpr float SIZE_SCALE[SIZE_STEPS] = {0.8f, 1.0f, 1.3f};
    static constexpr const char* SIZE_NAMES[SIZE_STEPS] = {"SMALL", "MEDIUM", "LARGE"};
    /// The box's opacity steps the settings panel offers, in order.
    static constexpr float BACKGROUND_STEPS[] = {0.0f, 0.4f, 0.8f, 1.0f};

    bool shown = true;
    int size = 1;
    float background = 0.8f;

    /// The stored options (defaults for anything missing or out of range); defaults without a save.
    static SubtitleOptions read(const ChronoSaveManager* save);
    /// Stores all three, then emits changed.
    void store(ChronoSaveManager* save) const;
    /// The background step after `now` (wrapping).
    static float next_background(float now);

    static Signal<>& changed();
};

} // namespace kel::game
