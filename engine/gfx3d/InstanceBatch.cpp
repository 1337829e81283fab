#include "engine/gfx3d/InstanceBatch.h"

namespace kel {

namespace {
Instance3D unused_slot() { return Instance3D::from(glm::mat4(0.0f)); }
} // namespace

void InstanceBatch::set_count(int count) {
    if (count < 0) count = 0;
    _slots.resize(size_t(count), unused_slot());
    ++_version;
}

void InstanceBatch::set_transform(int i, const glm::mat4& m) {
    if (i < 0 || i >= count()) return;
    glm::vec4 c = _slots[size_t(i)].color;
    _slots[size_t(i)] = Instance3D::from(m, c);
    ++_version;
}

glm::mat4 InstanceBatch::transform(int i) const {
    return (i < 0 || i >= count()) ? glm::mat4(0.0f) : _slots[size_t(i)].matrix();
}

void InstanceBatch::set_color(int i, glm::vec4 c) {
    if (i < 0 || i >= count()) return;
    _slots[size_t(i)].color = c;
    ++_version;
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
    for (int i = 0; i < count() && slot < 0; ++i)
        if (!is_used(i)) slot = i;
    if (slot < 0) {
        slot = count();
        set_count(count() + 1);
    }
    _slots[size_t(slot)] = Instance3D::from(m, color);
    ++_version;
    return slot;
}

void InstanceBatch::release(int i) {
    if (i < 0 || i >= count()) return;
    glm::vec4 c = _slots[size_t(i)].color;
    _slots[size_t(i)] = unused_slot();
    _slots[size_t(i)].color = c;
    ++_version;
}

} // namespace kel
