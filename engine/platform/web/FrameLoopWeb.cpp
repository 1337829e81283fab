#include "engine/platform/FrameLoop.h"

#include "engine/core/Log.h"

#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <chrono>
#include <cstdio>

namespace kel {

namespace {

FrameLoopHooks g_hooks;
bool g_done = false;
// For the closing line: how many frames the page ran and over how long (what a browser's
// frame costs, beside the desktop's).
long long g_frames = 0;
std::chrono::steady_clock::time_point g_first;

void end_loop() {
    g_done = true;
    emscripten_cancel_main_loop();
    const int code = g_hooks.finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - g_first).count();
    std::printf("[web] %lld frames in %.2f s (%.2f ms a frame)\n", g_frames, seconds,
                g_frames > 0 ? 1000.0 * seconds / double(g_frames) : 0.0);
    std::printf("[web] exit code %d\n", code);
    std::fflush(stdout);
    // The page shows the end and the browser checks read the code from here.
    EM_ASM({ if (Module.kelvarineExited) Module.kelvarineExited($0); }, code);
}

bool one_frame(double& min_seconds) {
    if (g_frames++ == 0) g_first = std::chrono::steady_clock::now();
    return g_hooks.frame(min_seconds);
}

void browser_frame() {
    if (g_done) return;
    double min_seconds = 0.0;
    if (!g_hooks.flat_out) {
        // The browser paces the frames (its display's refresh); the cap is not ours to keep.
        if (!one_frame(min_seconds)) end_loop();
        return;
    }
    // Headless: as many frames as fit in a slice of the callback, so the page stays responsive
    // and the console keeps printing.
    using clock = std::chrono::steady_clock;
    const auto until = clock::now() + std::chrono::milliseconds(12);
    do {
        if (!one_frame(min_seconds)) {
            end_loop();
            return;
        }
    } while (clock::now() < until);
}

} // namespace

int run_frame_loop(FrameLoopHooks hooks) {
    g_hooks = std::move(hooks);
    g_done = false;
    emscripten_set_main_loop(browser_frame, 0, 0);
    if (g_hooks.flat_out) emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, 0);
    // Back to the browser without running the callers' destructors: the objects on main's
    // stack live on for the frames.
    emscripten_unwind_to_js_event_loop();
}

} // namespace kel
