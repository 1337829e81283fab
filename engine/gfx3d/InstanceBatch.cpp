/*
 * Manages a resizable array of instance slots in which a zero-scale matrix marks a free one, so
 * acquire() and release() need no separate free list, and each accepted edit stamps the batch with
 * a fresh version.
 */
#include "engine/gfx3d/InstanceBatch.h"

#include <atomic>

namespace kel {

namespace {
Instance3D unused_slot() { return Instance3D::from(glm::mat4(0.0f)); }
// One count for every batch: a version names one state of one batch, program-wide.
std::atomic<uint64_t> g_versions{1};
} // namespace

// fetch_add returns the old count, so the first change in the program gets version 2; relaxed
// order is enough because only the number's uniqueness matters.
void InstanceBatch::_changed() { _version = g_versions.fetch_add(1, std::memory_order_relaxed) + 1; }

void InstanceBatch::set_count(int count) {
    if (count < 0) count = 0;
    // Growth adds free slots; shrinking drops those at the end, used or not.
    _slots.resize(size_t(count), unused_slot());
    _changed();
}

void InstanceBatch::set_transform(int i, const glm::mat4& m) {
    if (i < 0 || i >= count()) return;
    glm::vec4 c = _slots[size_t(i)].color;
    _slots[size_t(i)] = Instance3D::from(m, c);
    _changed();
}

glm::mat4 InstanceBatch::transform(int i) const {
    return (i < 0 || i >= count()) ? glm::mat4(0.0f) : _slots[size_t(i)].matrix();
}

void InstanceBatch::set_color(int i, glm::vec4 c) {
    if (i < 0 || i >= count()) return;
    _slots[size_t(i)].color = c;
    _changed();
}

glm::vec4 InstanceBatch::color(int i) const { return (i < 0 || i >= count()) ? glm::vec4(0.0f) : _slots[size_t(i)].color; }

bool InstanceBatch::is_used(int i) const { return i >= 0 && i < count() && _slots[size_t(i)].max_scale() > 0.0f; }

int InstanceBatch::used_count() const {
    int n = 0;
    for (int i = 0; i < count(); ++i) n += is_used(i) ? 1 : 0;
    return n;
}

int InstanceBatch::acquire(const glm::mat4& m, glm::vec4 color) {
    int slot = -1;
    // The lowest free slot wins: with 0 and 2 used, 1 is taken.
    for (int i = 0; i < count() && slot < 0; ++i)
        if (!is_used(i)) slot = i;
    if (slot < 0) {
        slot = count();
        set_count(count() + 1);
    }
    _slots[size_t(slot)] = Instance3D::from(m, color);
    _changed();
    return slot;
}

void InstanceBatch::release(int i) {
    if (i < 0 || i >= count()) return;
    // The colour outlives the release until acquire() overwrites it.
    glm::vec4 c = _slots[size_t(i)].color;
    _slots[size_t(i)] = unused_slot();
    _slots[size_t(i)].color = c;
    _changed();
}

} // namespace kel
