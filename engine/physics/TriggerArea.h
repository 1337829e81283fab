// A volume that blocks nothing and reports the bodies that come into it and
// leave it (a pickup, a shelter, a rail's grind zone). Its shape is its
// CollisionShape children; it detects bodies whose layers meet its mask.
//
// Signals are emitted by the collision world's trigger pass at the end of a
// tick (see PhysicsWorld.h): once per body on the way in and once on the way
// out, also when the body is removed from the tree while inside.
#pragma once

#include "engine/core/NodeRef.h"
#include "engine/core/Signal.h"
#include "engine/physics/CollisionObject.h"

#include <vector>

namespace kel {

class TriggerArea : public CollisionObject {
public:
    explicit TriggerArea(std::string name = "TriggerArea");

    /// Whether it watches for bodies (on at first). Switched off, it reports
    /// body_exited for every body inside; switched on, it reports the bodies
    /// already inside at the next trigger pass. Switched from inside a
    /// body_entered or body_exited handler, the change waits until the
    /// trigger pass has finished, so the pass in progress runs to its end on
    /// the old setting and an off-and-on again inside it changes nothing.
    void set_monitoring(bool on);
    bool is_monitoring() const { return _pending ? _pending_value : _monitoring; }

    /// Static bodies (terrain, rocks) are reported only when this is on; it
    /// is off at first, since nearly every area sits on the ground.
    void set_detects_static_bodies(bool on) { _detect_static = on; }
    bool detects_static_bodies() const { return _detect_static; }

    /// The bodies inside after the last trigger pass.
    std::vector<CollisionObject*> overlapping_bodies() const;
    bool overlaps(const CollisionObject* body) const;

    Signal<CollisionObject*> body_entered;
    Signal<CollisionObject*> body_exited;

    // ---- used by the collision world ------------------------------------------------------
    /// Compares the bodies overlapping now with the last pass and reports the change.
    void _update(PhysicsWorld& world);
    /// Applies a monitoring change made during the trigger pass.
    void _apply_pending();
    /// A body left the world (freed, removed, switched off) while perhaps inside.
    void _body_left(CollisionObject* body);

protected:
    void enter_tree() override;
    void exit_tree() override;

private:
    void _exit_all();

    std::vector<NodeRef<CollisionObject>> _inside;
    bool _monitoring = true;
    bool _pending = false, _pending_value = true;
    bool _detect_static = false;
};

} // namespace kel
