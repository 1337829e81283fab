/*
 * Keeps the list of bodies inside one area and turns the difference between that list and what the
 * collision world reports now into body_entered and body_exited. _update replaces the stored list
 * first and signals afterwards; switching monitoring off and a body leaving the world empty or
 * shorten the same list. A handler may free the area itself, so the loops that emit signals check
 * a life token after each one and touch no member once it has expired.
 */
#include "engine/physics/TriggerArea.h"

#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

namespace kel {

TriggerArea::TriggerArea(std::string name) : CollisionObject(std::move(name), Kind::AREA) {}

void TriggerArea::set_monitoring(bool on) {
    PhysicsWorld* w = world();
    // Inside a pass the wish is only stored, the last call winning; _apply_pending carries it out
    // later.
    if (w && w->_in_trigger_pass()) {
        _pending = true;
        _pending_value = on;
        return;
    }
    _pending = false;
    if (on == _monitoring) return;
    _monitoring = on;
    if (!on) _exit_all();
}

void TriggerArea::_apply_pending() {
    if (!_pending) return;
    _pending = false;
    const bool on = _pending_value;
    if (on == _monitoring) return;
    _monitoring = on;
    if (!on) _exit_all();
}

std::vector<CollisionObject*> TriggerArea::overlapping_bodies() const {
    std::vector<CollisionObject*> out;
    for (const auto& r : _inside)
        if (CollisionObject* b = r.get()) out.push_back(b);
    return out;
}

bool TriggerArea::overlaps(const CollisionObject* body) const {
    return std::any_of(_inside.begin(), _inside.end(), [body](const auto& r) { return r.is(body); });
}

void TriggerArea::_exit_all() {
    // Emptied before the signals, so a handler sees the area as it now is.
    std::vector<NodeRef<CollisionObject>> was;
    was.swap(_inside);
    auto life = life_token();
    for (auto& r : was) {
        if (CollisionObject* b = r.get()) body_exited.emit(b);
        if (life.expired()) return;
    }
}

void TriggerArea::_update(PhysicsWorld& world) {
    if (!_monitoring || !_in_world()) {
        if (!_inside.empty() && !_in_world()) _exit_all();  // its shapes were switched off
        return;
    }
    const std::vector<CollisionObject*> now = world._overlaps_of(this);
    std::vector<NodeRef<CollisionObject>> left, came;
    for (const auto& r : _inside) {
        CollisionObject* b = r.get();
        if (b && std::find(now.begin(), now.end(), b) == now.end()) left.push_back(r);
    }
    // overlaps() still searches the old _inside here, so the newcomers must be picked before the
    // list is replaced below.
    for (CollisionObject* b : now)
        if (!overlaps(b)) came.emplace_back(b);
    std::vector<NodeRef<CollisionObject>> inside;
    inside.reserve(now.size());
    for (CollisionObject* b : now) inside.emplace_back(b);
    _inside = std::move(inside);

    auto life = life_token();
    for (auto& r : left) {
        if (CollisionObject* b = r.get()) body_exited.emit(b);
        if (life.expired()) return;
    }
    for (auto& r : came) {
        if (CollisionObject* b = r.get()) body_entered.emit(b);
        if (life.expired()) return;
    }
}

void TriggerArea::_body_left(CollisionObject* body) {
    auto it = std::find_if(_inside.begin(), _inside.end(), [body](const auto& r) { return r.is(body); });
    if (it == _inside.end()) return;
    // Erased before the signal, so a handler asking overlaps() gets false. A body that was not
    // inside has returned above, which keeps the exit to one report.
    _inside.erase(it);
    body_exited.emit(body);
}

void TriggerArea::enter_tree() {
    CollisionObject::enter_tree();
    if (PhysicsWorld* w = world()) w->_add_area(this);
}

void TriggerArea::exit_tree() {
    _inside.clear();  // an area leaving reports nothing
    _pending = false;
    CollisionObject::exit_tree();
}

} // namespace kel
