// MainGameController, the course: the launch pad, the rocks, the ridge and the markers,
// built from the tables in the header, in the order the course is walked.
#include "game/overworld/MainGameController.h"

#include "engine/physics/PhysicsShape.h"
#include "engine/physics/StaticBody.h"
#include "engine/scene3d/Node3D.h"
#include "game/overworld/GrappleAnchor.h"

namespace kel::game {

void MainGameController::_add_course() {
    _add_block(PAD);
    _add_pad_rim();
    _add_block(JUMP_ROCK);
    _add_block(COMPANION_STONE);
    _add_marker("Waymark_Jump", WAYMARK_JUMP);
    for (const CourseBlock& block : RIDGE) _add_block(block);
    _add_anchors();
    _add_marker("Waymark_GapFar", WAYMARK_GAP_FAR);
}

Node* MainGameController::_add_block(const CourseBlock& block) {
    auto body = std::make_unique<StaticBody>(block.name);
    body->set_position(block.centre);
    body->add_shape(PhysicsShape::box(block.size));
    return _add_part(_level, std::move(body));
}

void MainGameController::_add_pad_rim() {
    auto rim = std::make_unique<Node3D>("PadRim");
    rim->set_position({0.0f, 0.06f, 0.0f});
    _add_part(_level, std::move(rim));
}

Node* MainGameController::_add_marker(const char* name, glm::vec3 at) {
    auto marker = std::make_unique<Node3D>(name);
    marker->set_position(at);
    return _add_part(_level, std::move(marker));
}

void MainGameController::_add_anchors() {
    for (const AnchorSpot& spot : ANCHORS) {
        auto anchor = std::make_unique<GrappleAnchor>(spot.name);
        anchor->set_position(spot.at);
        _add_part(_level, std::move(anchor));
    }
}

} // namespace kel::game
