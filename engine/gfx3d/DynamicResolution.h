// The controller behind dynamic resolution: from measured frame times it picks the scale of
// the 3D world's render target (50 ... 100 % of the tier's own), so a slow machine holds its
// frame rate. Pure logic: no clock, no GL; the owner hands it each frame's time.
#pragma once

// How it decides. Frames come in windows (20 frames); each window's median (a lone hitch
// moves nothing) is set against the budget, 1000 / fps ms. Over the budget by more than
// 5 %, the scale drops at once to the highest step whose pixel count (the cost of a software
// rasteriser is close to linear in pixels) brings the frame back under the budget, at least
// one step. Under it, the scale rises one step only after three windows in a row in which the
// frame at that next step, predicted by the same rule, would still leave 15 % to spare. The
// gap between the two rules is the hysteresis that keeps it from pumping; the first window
// after a change is skipped, its first frames are not typical of the new size.

#include <array>
#include <cstdint>

namespace kel {

class DynamicResolution {
public:
    static constexpr float MIN_SCALE = 0.5f;
    static constexpr float MAX_SCALE = 1.0f;
    static constexpr int STEPS = 5;             ///< 0.5, 0.6, ... 1.0: step 0 ... 5
    static constexpr int WINDOW = 20;           ///< frames per decision
    static constexpr float DROP_OVER = 1.05f;   ///< a window's median over budget x this drops
    static constexpr float RAISE_UNDER = 0.85f; ///< the next step's predicted frame must stay under budget x this
    static constexpr int RAISE_WINDOWS = 3;     ///< ... for this many windows in a row

    /// 0 turns the controller off: the scale goes back to 1 and stays.
    void set_target_fps(int fps);
    int target_fps() const { return _fps; }
    bool active() const { return _fps > 0; }

    /// One frame's measured time (ms); a time <= 0 (not measured) is ignored. Returns the scale.
    float add_frame(double frame_ms);
    /// Multiplies the tier's render scale: MIN_SCALE ... MAX_SCALE.
    float scale() const { return scale_of(_step); }
    int step() const { return _step; }
    static float scale_of(int step) { return MIN_SCALE + (MAX_SCALE - MIN_SCALE) * float(step) / float(STEPS); }
    /// Back to full scale with nothing measured (a new screen, a tier switch).
    void reset();

private:
    void _decide(double median_ms);

    int _fps = 0;
    int _step = STEPS;
    std::array<float, WINDOW> _window{};
    int _count = 0;
    bool _settling = false;   // the window under way follows a change: skipped
    int _good_windows = 0;
};

} // namespace kel
