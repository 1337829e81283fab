// A weak handle to a node: it reads as empty once the node is destroyed, so
// a node that keeps another (a hook target, a trooper's thruster, the floor a
// character stands on) can never follow a dangling pointer.
//
//   NodeRef<GrappleAnchor> target = anchor;
//   if (GrappleAnchor* a = target.get()) ...   // null after the anchor is freed
//
// queue_free() frees at the end of the frame, so a handle stays set until then.
#pragma once

#include "engine/core/Node.h"

#include <memory>

namespace kel {

template <class T>
class NodeRef {
public:
    NodeRef() = default;
    NodeRef(T* node) { reset(node); }  // implicit: a handle is taken from a pointer

    void reset(T* node = nullptr) {
        _node = node;
        _life = node ? static_cast<const Tracked*>(node)->life_token() : std::weak_ptr<void>();
    }
    NodeRef& operator=(T* node) {
        reset(node);
        return *this;
    }

    /// The node, or null when none was set or it has been destroyed.
    T* get() const { return _node && !_life.expired() ? _node : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    /// True when the handle points at `node` and it is still alive.
    bool is(const T* node) const { return node && get() == node; }

private:
    T* _node = nullptr;
    std::weak_ptr<void> _life;
};

} // namespace kel
