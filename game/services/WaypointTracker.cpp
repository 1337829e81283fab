/*
 * Picks the navigation target and announces it when its name changes or its place shifts
 * noticeably. Bus signals and point_at both lead to resolve, which chooses a name and position,
 * compares them with the stored ones, stores them and then emits. A device change takes a shorter
 * path that rewrites only the name. Nodes are looked up by name or group on demand, so no node
 * pointer is kept between calls.
 */
#include "game/services/WaypointTracker.h"

#include "engine/core/SceneTree.h"
#include "engine/input/Input.h"
#include "engine/scene3d/Node3D.h"
#include "game/services/PlanetaryStateBus.h"

#include <glm/geometric.hpp>

namespace kel::game {

WaypointTracker::WaypointTracker(PlanetaryStateBus& bus, const SceneTree* tree) : _bus(bus), _tree(tree) {
    _bus.phase_changed.connect(this, [this](int, int) { resolve(); });
    _bus.objective_changed.connect(this, [this](const std::string&) { resolve(); });
    Input::get().device_changed.connect(this, [this] { _reword(); });
    resolve();
}

float WaypointTracker::distance_from_player() const {
    if (!_has_target || !_tree) return -1.0f;
    const Node3D* runner = Node3D::as_3d(_tree->find_node("CoreRunner"));
    if (!runner) return -1.0f;
    return glm::distance(runner->global_position(), _target_position);
}

glm::vec3 WaypointTracker::_thruster() const {
    if (_tree)
        if (const Node3D* t = Node3D::as_3d(_tree->find_node("MainThruster"))) return t->global_position();
    return THRUSTER_FALLBACK;
}

glm::vec3 WaypointTracker::_nearest_core() const {
    if (!_tree) return CORE_FIELD_CENTER;
    // Without a runner, nearness is measured from the field's centre, which is also the answer
    // when no core is left.
    glm::vec3 from = CORE_FIELD_CENTER;
    if (const Node3D* runner = Node3D::as_3d(_tree->find_node("CoreRunner"))) from = runner->global_position();
    bool found = false;
    float best = 0.0f;
    glm::vec3 best_pos = CORE_FIELD_CENTER;
    _tree->for_group("volatile_cores", [&](Node* n) {
        const Node3D* core = Node3D::as_3d(n);
        if (!core) return;
        // A core without a CollectedFlag still counts; only one that reports itself collected is
        // skipped.
        if (const auto* flag = dynamic_cast<const CollectedFlag*>(n); flag && flag->is_collected()) return;
        const glm::vec3 p = core->global_position();
        const float d = glm::distance(p, from);
        if (!found || d < best) {  // strict: the first found wins a tie
            found = true;
            best = d;
            best_pos = p;
        }
    });
    return best_pos;
}

void WaypointTracker::resolve() {
    std::string name;
    glm::vec3 pos{0.0f};
    bool shown = false;
    // Only BURN sets this again, so after any other outcome _reword has nothing to do.
    _target_words = nullptr;
    if (!_pointed_name.empty()) {
        name = _pointed_name;
        pos = _pointed_position;
        shown = true;
    } else switch (_bus.current_phase()) {
    case Phase::THAW:
        shown = true;
        if (_bus.cores_carried() >= 3) {
            name = "THRUSTER PAD";
            pos = _thruster();
        } else {
            name = "VOLATILE CORES";
            pos = _nearest_core();
        }
        break;
    case Phase::BURN:
        // BURN has a name but no place: shown stays false, so distance_from_player returns -1.
        _target_words = &ASTROLABE_TARGET;
        name = DeviceWording::wording(ASTROLABE_TARGET);
        break;
    case Phase::FREEZE:
        name = "LIT THRUSTER";
        pos = _thruster();
        shown = true;
        break;
    default: break;
    }
    const bool renamed = name != _target_name;
    // A hidden target never counts as moved. A shown one must shift more than 0.5 m; a shift of
    // 0.3 m updates the stored position silently.
    const bool moved = shown && glm::distance(pos, _target_position) > MOVE_ANNOUNCE;
    _target_name = std::move(name);
    _target_position = pos;
    _has_target = shown;
    if (renamed || moved) target_changed.emit(_target_name, _target_position);
}

void WaypointTracker::point_at(const std::string& name, glm::vec3 position) {
    // With an empty name the position is ignored, so clearing twice does nothing.
    if (name == _pointed_name && (name.empty() || glm::distance(position, _pointed_position) <= MOVE_ANNOUNCE)) return;
    _pointed_name = name;
    _pointed_position = position;
    resolve();
}

// The same target, named for the device now in hand.
void WaypointTracker::_reword() {
    if (!_target_words) return;
    std::string name = DeviceWording::wording(*_target_words);
    if (name == _target_name) return;
    _target_name = std::move(name);
    target_changed.emit(_target_name, _target_position);
}

} // namespace kel::game
