// MainGameController, the course: the launch pad, the rocks, the ridge and the markers,
// built from the tables in the header, in the order the course is walked.
#include "game/overworld/loop/MainGameController.h"

#include "engine/gfx3d/Material3D.h"
#include "engine/gfx3d/Primitives.h"
#include "engine/gfx3d/StandardMaterial3D.h"
#include "engine/physics/PhysicsShape.h"
#include "engine/physics/StaticBody.h"
#include "engine/scene3d/MeshNode.h"
#include "game/art/RockMesh.h"
#include "game/overworld/actors/GrappleAnchor.h"

namespace kel::game {

namespace {

constexpr const char* ROCK_SHADER = "shaders/jungle_rock";

constexpr Color MARKER_POST{0.16f, 0.19f, 0.25f};
constexpr Color MARKER_GLOW{1.0f, 0.9f, 0.3f};
constexpr Color PAD_RIM_GLOW{0.35f, 0.9f, 1.0f};

std::shared_ptr<StandardMaterial3D> glowing(Color emission, float strength) {
    auto m = StandardMaterial3D::create(emission.darkened(0.6f));
    m->set_emission(emission);
    m->set_emission_strength(strength);
    m->set_roughness(0.4f);
    m->cast_shadows = false;
    return m;
}

} // namespace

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
    auto rock = ShaderMaterial3D::create(ROCK_SHADER);
    rock->set_param("base_color", Color(block.color.r, block.color.g, block.color.b));
    if (block.moss >= 0.0f) rock->set_param("moss_amount", block.moss);
    if (block.darken >= 0.0f) rock->set_param("darken", block.darken);
    // The stone is sculpted (bevelled, lumped, each block by its own name); what collides
    // stays the plain box the course was measured with. The pad is a made plate: bevelled only.
    RockMeshOptions shape;
    if (&block == &PAD) shape.side_in = shape.side_out = shape.top_in = 0.0f;
    body->add(std::make_unique<MeshNode>("Mesh", RockMesh::build(block.size, RockMesh::seed_of(block.name), shape), std::move(rock)));
    return _add_part(_level, std::move(body));
}

void MainGameController::_add_pad_rim() {
    auto rim = std::make_unique<MeshNode>("PadRim", Primitives::torus(5.4f, 5.8f), glowing(PAD_RIM_GLOW, 1.6f));
    rim->set_position({0.0f, 0.06f, 0.0f});
    rim->set_scale({1.0f, 0.3f, 1.0f});  // a flat glowing inlay round the plate's edge
    _add_part(_level, std::move(rim));
}

// A post with a glowing bead above it; it blocks nothing.
Node* MainGameController::_add_marker(const char* name, glm::vec3 at) {
    auto marker = std::make_unique<Node3D>(name);
    marker->set_position(at);
    // A standing stone cut square, its edges worn round and its faces lumped like the course's
    // blocks, the same stone under the same light; each waymark its own by its name.
    auto post_material = ShaderMaterial3D::create(ROCK_SHADER);
    post_material->set_param("base_color", MARKER_POST);
    post_material->set_param("moss_amount", 0.1f);  // a made mark: kept clean, it stays the dark slate it was
    marker->add(std::make_unique<MeshNode>("Post", RockMesh::build({0.5f, 2.4f, 0.5f}, RockMesh::seed_of(name), RockMeshOptions::standing_stone()),
                                           std::move(post_material)));
    // The bead is a worn nugget rather than a perfect ball, its skin lumped by the same noise,
    // so its outline catches the light unevenly.
    auto* bead = marker->add(std::make_unique<MeshNode>(
        "Bead", RockMesh::build({0.56f, 0.56f, 0.56f}, RockMesh::seed_of(std::string(name) + "/bead"), RockMeshOptions::nugget()),
        glowing(MARKER_GLOW, 3.0f)));
    bead->set_position({0.0f, 2.5f, 0.0f});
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
