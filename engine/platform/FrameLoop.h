// Who drives the frames: on the desktop a loop of our own that sleeps to the frame-rate cap;
// in the browser its animation frames (requestAnimationFrame), since a page may never block.
// Headless runs go flat out on both, many frames per browser callback.
#pragma once

#include <functional>

namespace kel {

struct FrameLoopHooks {
    /// One frame; false once the program should end. `min_frame_seconds` may be set to the
    /// shortest time the frame should take (the cap; 0 = none).
    std::function<bool(double& min_frame_seconds)> frame;
    /// Runs once after the last frame; returns the exit code.
    std::function<int()> finish;
    bool flat_out = false;  ///< headless: no pacing at all
};

/// Runs frames until one returns false. On the desktop it then returns finish()'s code; in
/// the browser it never returns (the page keeps the program's objects alive, and the code is
/// handed to the page when the last frame has run).
int run_frame_loop(FrameLoopHooks hooks);

} // namespace kel
