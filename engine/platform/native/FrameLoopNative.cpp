/*
 * Runs frames on the calling thread, sleeping out the rest of each capped frame.
 */
#include "engine/platform/FrameLoop.h"

#include <chrono>
#include <thread>

namespace kel {

int run_frame_loop(FrameLoopHooks hooks) {
    using clock = std::chrono::steady_clock;
    while (true) {
        const auto frame_start = clock::now();
        double min_seconds = 0.0;
        if (!hooks.frame(min_seconds)) break;
        // Measured from the frame's start: a 10 ms minimum after 4 ms of work sleeps about 6 ms.
        if (!hooks.flat_out && min_seconds > 0.0)
            std::this_thread::sleep_until(frame_start +
                                          std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(min_seconds)));
    }
    return hooks.finish();
}

} // namespace kel
