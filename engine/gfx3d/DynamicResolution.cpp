/*
 * Collects frame times into a window, reduces each full window to its median and lets _decide move
 * the scale step from it. A changed step marks the next window to be discarded.
 */
#include "engine/gfx3d/DynamicResolution.h"

#include <algorithm>

namespace kel {

void DynamicResolution::set_target_fps(int fps) {
    fps = std::max(fps, 0);
    if (fps == _fps) return;
    _fps = fps;
    reset();
}

void DynamicResolution::reset() {
    _step = STEPS;
    _count = 0;
    _settling = false;
    _good_windows = 0;
}

float DynamicResolution::add_frame(double frame_ms) {
    // The negated comparison also rejects NaN, which would upset the median's ordering.
    if (_fps <= 0 || !(frame_ms > 0.0)) return scale();
    _window[size_t(_count++)] = float(frame_ms);
    if (_count < WINDOW) return scale();
    _count = 0;
    if (_settling) {
        _settling = false;
        return scale();
    }
    std::array<float, WINDOW> sorted = _window;
    std::nth_element(sorted.begin(), sorted.begin() + WINDOW / 2, sorted.end());
    _decide(double(sorted[WINDOW / 2]));
    return scale();
}

void DynamicResolution::_decide(double median_ms) {
    const double budget = 1000.0 / double(_fps);
    const double now = double(scale());
    // The frame at another scale, if all of it were pixels.
    auto at = [&](int step) {
        const double k = double(scale_of(step)) / now;
        return median_ms * k * k;
    };
    const int before = _step;
    if (median_ms > budget * double(DROP_OVER)) {
        _good_windows = 0;
        // At 60 fps the budget is about 16.7 ms. A 25 ms median at full scale is predicted as
        // 20.25 ms at step 4 and 16 ms at step 3, so step 3 is taken.
        int s = _step - 1;
        while (s > 0 && at(s) > budget) --s;
        // At step 0 the search starts from -1; the clamp leaves the step unchanged, so no window
        // is skipped.
        _step = std::max(s, 0);
    } else if (_step < STEPS && at(_step + 1) < budget * double(RAISE_UNDER)) {
        if (++_good_windows >= RAISE_WINDOWS) {
            _good_windows = 0;
            ++_step;
        }
    } else {
        _good_windows = 0;
    }
    if (_step != before) _settling = true;
}

} // namespace kel
