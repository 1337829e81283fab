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

void end_loop() {
    g_done = true;
    emscripten_cancel_main_loop();
    const int code = g_hooks.finish();
    std::printf("[web] exit code %d\n", code);
    std::fflush(stdout);
    // The page shows the end and the browser checks read the code from here.
    EM_ASM({ if (Module.kelvarineExited) Module.kelvarineExited($0); }, code);
}

void browser_frame() {
    if (g_done) return;
    double min_seconds = 0.0;
    if (!g_hooks.flat_out) {
        // The browser paces the frames (its display's refresh); the cap is not ours to keep.
        if (!g_hooks.frame(min_seconds)) end_loop();
        return;
    }
    // Headless: as many frames as fit in a slice of the callback, so the page stays responsive
    // and the console keeps printing.
    using clock = std::chrono::steady_clock;
    const auto until = clock::now() + std::chrono::milliseconds(12);
    do {
        if (!g_hooks.frame(min_seconds)) {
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
