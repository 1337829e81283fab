/*
 * Queues ids of released GPU objects until the live device takes them. A handle is queued only if
 * its device serial is nonzero and matches the live one; serials start at 1, so 0 can mean none.
 */
#include "engine/gfx/GpuRelease.h"

namespace kel {

namespace {
struct State {
    uint32_t live = 0;
    uint32_t next = 1;
    std::vector<gpu_detail::Pending> pending;
};
State& state() { static State s; return s; }
} // namespace

void gpu_release(GpuKind kind, GpuHandle handle) {
    State& s = state();
    if (handle.id && handle.device && handle.device == s.live) s.pending.push_back({kind, handle.id});
}

namespace gpu_detail {
void set_live_device(uint32_t serial) {
    State& s = state();
    // Ids from the previous device mean nothing in another context.
    if (s.live != serial) s.pending.clear();
    s.live = serial;
}
uint32_t live_device() { return state().live; }
std::vector<Pending> take_pending() {
    std::vector<Pending> out;
    out.swap(state().pending);
    return out;
}
uint32_t next_device_serial() { return state().next++; }
} // namespace gpu_detail

} // namespace kel
