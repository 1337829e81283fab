// Deferred deletion of GPU objects whose CPU owner (texture, shader program) went away.
// Internal to the gfx module: owners call gpu_release, the live device drains the queue.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/gfx/Texture.h"

namespace kel {

enum class GpuKind { TEXTURE, PROGRAM };

/// Queues the object for deletion by its device, if that device still exists; otherwise the
/// object died with its context and nothing is to be done.
void gpu_release(GpuKind kind, GpuHandle handle);

namespace gpu_detail {
struct Pending { GpuKind kind; uint32_t id; };
/// The device with this serial now owns the queue (0: none).
void set_live_device(uint32_t serial);
uint32_t live_device();
/// Takes every queued object of the live device.
std::vector<Pending> take_pending();
/// A fresh serial for a new device.
uint32_t next_device_serial();
} // namespace gpu_detail

} // namespace kel
