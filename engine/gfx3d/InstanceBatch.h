// Many copies of one mesh drawn in one call: per slot a transform and a colour. A slot with a
// zero-scale transform is unused and draws nothing (every slot starts so), so a batch can be
// sized once and filled, emptied and refilled slot by slot.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/gfx/Color.h"
#include "engine/gfx3d/RenderScene3D.h"

namespace kel {

class InstanceBatch {
public:
    explicit InstanceBatch(int count = 0) { set_count(count); }
    InstanceBatch(const InstanceBatch& other) : _slots(other._slots) { _changed(); }
    InstanceBatch& operator=(const InstanceBatch& other) {
        _slots = other._slots;
        _changed();
        return *this;
    }
    InstanceBatch(InstanceBatch&&) noexcept = default;
    InstanceBatch& operator=(InstanceBatch&&) noexcept = default;

    /// Grows with unused slots or drops the last ones.
    void set_count(int count);
    int count() const { return int(_slots.size()); }

    /// Placement of slot i relative to the batch (affine); out-of-range slots are ignored.
    void set_transform(int i, const glm::mat4& transform);
    glm::mat4 transform(int i) const;
    /// Colour of slot i (display RGBA, channels may exceed 1; shaders read INSTANCE_COLOR).
    void set_color(int i, glm::vec4 color);
    void set_color(int i, Color c) { set_color(i, c.vec4()); }
    glm::vec4 color(int i) const;

    /// Whether slot i draws (its transform has a non-zero scale).
    bool is_used(int i) const;
    int used_count() const;
    /// The first unused slot, made used with this transform; grows the batch when all are used.
    int acquire(const glm::mat4& transform, glm::vec4 color = glm::vec4(1.0f));
    /// Makes slot i unused (zero scale at the origin, colour kept).
    void release(int i);

    std::span<const Instance3D> instances() const { return {_slots.data(), _slots.size()}; }
    /// Changes on every change, to a number no other batch ever had: the renderer keeps a
    /// batch's world placements while its version (and its node's placement) stay.
    uint64_t version() const { return _version; }

private:
    void _changed();

    std::vector<Instance3D> _slots;
    uint64_t _version = 0;
};

} // namespace kel
