#include "game/overworld/world/MagneticFaultLine.h"

#include "engine/gfx3d/Primitives.h"
#include "engine/gfx3d/StandardMaterial3D.h"
#include "engine/physics/TriggerArea.h"
#include "engine/scene3d/MeshNode.h"
#include "engine/scene3d/ParticleEmitter3D.h"
#include "engine/scene3d/PathFollow3D.h"
#include "game/art/RockMesh.h"
#include "game/overworld/roles/SliceRoles.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <map>

namespace kel::game {

namespace {

constexpr Color POST{0.1f, 0.11f, 0.14f};
constexpr float TUBE_STEP = 0.5f;  // metres between the rail tube's rings
constexpr int TUBE_SIDES = 8;
constexpr float POST_WIDTH = 0.18f;       // metres across a rail post
constexpr float POST_HEIGHT_STEP = 0.5f;  // metres between the heights the posts are built at

// A round tube through the points (smooth normals), for the rail itself.
MeshRef tube(const std::vector<glm::vec3>& pts, float radius) {
    MeshArrays a;
    const int n = int(pts.size());
    for (int i = 0; i < n; ++i) {
        const glm::vec3 dir = glm::normalize(pts[size_t(std::min(i + 1, n - 1))] - pts[size_t(std::max(i - 1, 0))]);
        const glm::vec3 helper = std::abs(dir.y) < 0.95f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
        const glm::vec3 side = glm::normalize(glm::cross(dir, helper));
        const glm::vec3 up = glm::cross(side, dir);
        for (int k = 0; k < TUBE_SIDES; ++k) {
            const float ang = 6.2831853f * float(k) / float(TUBE_SIDES);
            const glm::vec3 nrm = side * std::cos(ang) + up * std::sin(ang);
            a.positions.push_back(pts[size_t(i)] + nrm * radius);
            a.normals.push_back(nrm);
            a.uvs.emplace_back(float(k) / float(TUBE_SIDES), float(i));
        }
    }
    for (int i = 0; i + 1 < n; ++i)
        for (int k = 0; k < TUBE_SIDES; ++k) {
            const uint32_t p = uint32_t(i * TUBE_SIDES + k), q = uint32_t(i * TUBE_SIDES + (k + 1) % TUBE_SIDES);
            const uint32_t r = p + TUBE_SIDES, s = q + TUBE_SIDES;
            a.indices.insert(a.indices.end(), {p, r, q, q, r, s});
        }
    return Mesh::create(std::move(a));
}

glm::quat yaw_along(glm::vec3 d) { return glm::angleAxis(std::atan2(-d.x, -d.z), glm::vec3(0.0f, 1.0f, 0.0f)); }

} // namespace

MagneticFaultLine::MagneticFaultLine(std::string name) : Path3D(std::move(name)) {}

MagneticFaultLine::~MagneticFaultLine() = default;

void MagneticFaultLine::ready() {
    _make_missing_parts();
    _area->body_entered.connect(this, &MagneticFaultLine::_on_entered);
    _area->body_exited.connect(this, &MagneticFaultLine::_on_exited);
}

void MagneticFaultLine::_make_missing_parts() {
    _area = dynamic_cast<TriggerArea*>(get_child_named("GrindArea"));
    if (!_area) _make_area();
    _follow = dynamic_cast<PathFollow3D*>(get_child_named("PathFollow3D"));
    if (!_follow) _follow = make<PathFollow3D>("PathFollow3D");
    _sparks = dynamic_cast<ParticleEmitter3D*>(get_child_named("SparkParticles"));
    if (!_sparks) {
        _sparks = make<ParticleEmitter3D>("SparkParticles", std::uint64_t(0x59a4c));
        ParticleSettings3D& s = _sparks->settings();
        s.amount = 90;
        s.lifetime = 0.45f;
        s.lifetime_randomness = 0.5f;
        s.direction = {0.0f, 1.0f, 0.0f};
        s.spread_degrees = 75.0f;
        s.speed_min = 2.5f;
        s.speed_max = 6.0f;
        s.gravity = {0.0f, -14.0f, 0.0f};
        s.scale_min = 0.5f;
        s.scale_max = 1.0f;
        s.scale_end = 0.1f;
        Gradient g;
        g.add_point(0.0f, Color(1.0f, 1.0f, 1.0f, spark_color.a));
        g.add_point(0.5f, spark_color);  // white-hot for half their life, so they read on the rail
        g.add_point(1.0f, spark_color.with_alpha(0.0f));
        s.color_ramp = g;
        s.visibility_box = {glm::vec3(-4.0f), glm::vec3(4.0f)};
        _sparks->mesh = Primitives::sphere(0.08f, 0.16f, 4, 2, false);
        auto m = StandardMaterial3D::create(spark_color);
        m->set_unshaded(true);
        m->set_emission(spark_color);
        m->set_emission_strength(4.0f);
        m->blend = Blend3D::ADD;
        m->cast_shadows = false;
        _sparks->material = m;
        _sparks->set_emitting(false);
    }
    if (!get_child_named("Rail")) _make_rail();
}

// Boxes along the rail, each reaching from the ground under it to a little above it, so a
// body walking into the rail or dropping onto it enters the area.
void MagneticFaultLine::_make_area() {
    _area = make<TriggerArea>("GrindArea");
    const float len = curve.length();
    for (float o = 0.0f; o < len; o += AREA_PIECE) {
        const glm::vec3 a = curve.sample(o), b = curve.sample(std::min(o + AREA_PIECE, len));
        glm::vec3 d = b - a;
        d.y = 0.0f;
        const float run = glm::length(d);
        if (run < 1e-3f) continue;
        const float top = std::max(a.y, b.y) + AREA_ABOVE, bottom = std::min(a.y, b.y) - AREA_BELOW;
        const glm::vec3 centre((a.x + b.x) * 0.5f, (top + bottom) * 0.5f, (a.z + b.z) * 0.5f);
        _area->add_shape(PhysicsShape::box({AREA_WIDTH, top - bottom, run + 0.2f}),
                         Transform3D::trs(centre, yaw_along(d), glm::vec3(1.0f)));
    }
}

void MagneticFaultLine::_make_rail() {
    auto* rail = make<Node3D>("Rail");
    std::vector<glm::vec3> pts;
    const float len = curve.length();
    const int rings = std::max(2, int(std::ceil(len / TUBE_STEP)) + 1);
    for (int i = 0; i < rings; ++i) pts.push_back(curve.sample(len * float(i) / float(rings - 1)));
    auto glow = StandardMaterial3D::create(spark_color.with_alpha(1.0f));
    glow->set_emission(spark_color.with_alpha(1.0f));
    glow->set_emission_strength(2.4f);
    glow->set_roughness(0.3f);
    glow->cast_shadows = false;
    rail->make<MeshNode>("RailBar", tube(pts, RAIL_RADIUS), glow);
    auto post_material = StandardMaterial3D::create(POST);
    post_material->set_roughness(0.6f);
    post_material->set_metallic(0.4f);
    // Cast iron posts, square-cut with worn edges and a pitted skin. Posts of about one height
    // share one mesh (stretched the last few centimetres to meet the rail), so a rail's posts
    // draw as a handful of instanced calls; the seed comes from the rail's name, so the posts
    // keep their shape run after run.
    const RockMeshOptions cast = RockMeshOptions::cast_post();
    std::map<int, MeshRef> post_meshes;  // by height in half metres
    const int posts = std::max(2, int(std::lround(len / POST_SPACING)) + 1);
    for (int i = 0; i < posts; ++i) {
        const glm::vec3 top = curve.sample(len * float(i) / float(posts - 1)) - glm::vec3(0.0f, RAIL_RADIUS, 0.0f);
        if (top.y <= 0.05f) continue;
        const int halves = std::max(1, int(std::lround(top.y / POST_HEIGHT_STEP)));
        const float built = float(halves) * POST_HEIGHT_STEP;
        MeshRef& mesh = post_meshes[halves];
        if (!mesh) mesh = RockMesh::build({POST_WIDTH, built, POST_WIDTH}, RockMesh::seed_of(name() + "/post/" + std::to_string(halves)), cast);
        auto* post = rail->make<MeshNode>("Post_" + std::to_string(i), mesh, post_material);
        post->set_position({top.x, top.y * 0.5f, top.z});
        post->set_scale({1.0f, top.y / built, 1.0f});
    }
}

void MagneticFaultLine::_on_entered(CollisionObject* body) {
    auto* grinder = dynamic_cast<GrindRole*>(body);
    if (!grinder || !_follow) return;
    _follow->set_progress(closest_offset_to_global(body->global_position()));
    _rider = body;
    grinder->start_grind(*_follow, grind_speed_multiplier);
    if (_sparks) {
        _sparks->set_position(_follow->position());
        _sparks->set_emitting(true);
    }
}

void MagneticFaultLine::_on_exited(CollisionObject* body) {
    auto* grinder = dynamic_cast<GrindRole*>(body);
    if (!grinder) return;
    grinder->stop_grind();
    if (_rider.is(body)) _rider.reset();
    if (_sparks) _sparks->set_emitting(false);
}

// The sparks fly where the body meets the rail, while it grinds.
void MagneticFaultLine::process(double) {
    if (!_sparks || !_follow) return;
    auto* grinder = dynamic_cast<GrindRole*>(_rider.get());
    const bool grinding = grinder && grinder->is_grinding();
    if (grinding) _sparks->set_position(_follow->position());
    if (grinding != _sparks->emitting()) _sparks->set_emitting(grinding);
}

} // namespace kel::game
