/*
 * Plants by trial and error: each planter draws a point, asks _try_spot() whether a plant may
 * stand there, and only then draws size, turn and colour and fills the next slot of its batches.
 * ready() makes the batches first, since the planters write straight into them, and passes one
 * generator through all three passes. Trees come first because shrooms pick from _tree_spots.
 * Rejected attempts use up random numbers too, so a change to the terrain, a limit or a draw can
 * shift everything planted after it.
 */
#include "game/overworld/world/FloraSpawner.h"

#include "engine/core/Log.h"
#include "engine/core/Rng.h"
#include "engine/gfx3d/Primitives.h"
#include "engine/gfx3d/StandardMaterial3D.h"
#include "engine/scene3d/InstancedMeshNode.h"
#include "game/overworld/world/TerrainGenerator.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace kel::game {

namespace {

constexpr double TAU = 6.283185307179586;
constexpr const char* GLOW_SHADER = "shaders/bioluminescent_flora";

std::shared_ptr<StandardMaterial3D> flat(Color c) {
    auto m = StandardMaterial3D::create(c);
    m->set_roughness(1.0f);
    return m;
}

/// Uniform scale s, turned by `yaw` about +Y, at p.
glm::mat4 placement(glm::vec3 p, float yaw, float s) {
    // Each glm call multiplies on the right, so a vertex is scaled first, then turned, then moved.
    // The scale does not touch p, which is why callers multiply their height offsets by s
    // themselves.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), p);
    m = glm::rotate(m, yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    return glm::scale(m, glm::vec3(s));
}

} // namespace

struct FloraSpawner::Spot {
    double x = 0.0, z = 0.0, h = 0.0;
};

FloraSpawner::FloraSpawner() : Node3D(NAME) {}

FloraSpawner::~FloraSpawner() = default;

bool FloraSpawner::on_course(double x, double z) {
    const double ax = std::abs(x);
    // The two bands overlap from z = -74 to -56; beyond -74 only the narrower one counts and it
    // has no far end. So (10, -80) is free while (8, -80) is not.
    return (ax < 13.0 && z >= -74.0 && z <= 4.0) || (ax < 9.0 && z < -56.0);
}

void FloraSpawner::ready() {
    if (!terrain) {
        log_error("FloraSpawner: terrain reference not wired \u2014 nothing planted");
        return;
    }
    _make_batches();
    Rng rng(flora_seed);
    _plant_trees(rng);
    _plant_shrooms(rng);
    _plant_reeds(rng);
}

void FloraSpawner::_make_batches() {
    // One material serves canopies, caps and reeds, so a change to it shows on all three; their
    // differing tints come from the colour set per slot.
    Material3DRef glow = ShaderMaterial3D::create(GLOW_SHADER);
    auto batch = [this](const char* name, MeshRef mesh, Material3DRef mat, int count) {
        return make<InstancedMeshNode>(name, std::move(mesh), std::move(mat), count);
    };
    _trunks = batch("FeverTreeTrunks", Primitives::cylinder(0.13f, 0.22f, 1.9f, 5), flat({0.16f, 0.1f, 0.11f}), tree_count);
    _canopies = batch("FeverTreeCanopies", Primitives::cylinder(0.0f, 0.62f, 1.0f, 6), glow, 2 * tree_count);
    _stalks = batch("GlowShroomStalks", Primitives::capsule(0.09f, 0.5f, 6), flat({0.42f, 0.37f, 0.34f}), shroom_count);
    _caps = batch("GlowShroomCaps", Primitives::sphere(0.28f, 0.34f, 7, 4), glow, shroom_count);
    _reed_batch = batch("SparkReeds", Primitives::cylinder(0.015f, 0.045f, 1.0f, 4), glow, reed_count);

    // Stalks and caps need the same values, or caps could be drawn without their stalks.
    for (InstancedMeshNode* small : {_stalks, _caps}) {
        small->low_tier_density = LOW_TIER_SHROOMS;
        small->visibility_range = SHROOM_RANGE;
        small->cast_shadows = false;
    }
    _reed_batch->low_tier_density = LOW_TIER_REEDS;
    _reed_batch->visibility_range = REED_RANGE;
    _reed_batch->cast_shadows = false;
}

void FloraSpawner::_disc_point(Rng& rng, double& x, double& z) const {
    const double angle = rng.randf_range(0.0, TAU);
    // The square root spreads points evenly over the area; without it they would crowd the centre.
    // A draw of 0.25 lands at half the radius, 39 m of 78, and that inner half holds a quarter of
    // the disc's area.
    const double r = std::sqrt(rng.randf()) * spawn_radius;
    x = std::cos(angle) * r;
    z = std::sin(angle) * r;
}

// A place a plant may stand: off the course, its ground height within [min_h, max_h] and
// no steeper than max_slope.
bool FloraSpawner::_try_spot(double x, double z, double min_h, double max_h, double max_slope, Spot& out) const {
    // Tested first, so points on the course cost no terrain lookups. out is written only on
    // success.
    if (on_course(x, z)) return false;
    const TerrainGenerator* t = terrain.get();
    const double h = t->get_height_at(x, z);
    if (h < min_h || h > max_h) return false;
    // Takes the larger height change over 1.5 m towards +X and +Z. With 2.0 here and 2.6 and 2.3
    // there, the slope is 0.6 / 1.5 = 0.4: fine for a tree, too steep for a reed.
    const double slope =
        std::max(std::abs(t->get_height_at(x + 1.5, z) - h), std::abs(t->get_height_at(x, z + 1.5) - h)) / 1.5;
    if (slope > max_slope) return false;
    out = {x, z, h};
    return true;
}

void FloraSpawner::_plant_trees(Rng& rng) {
    int planted = 0;
    // The cap of ten tries per slot, 1300 for 130 trees, ends the loop even where little ground
    // qualifies, so fewer trees may be planted.
    for (int attempt = 0; attempt < 10 * tree_count && planted < tree_count; ++attempt) {
        double x = 0.0, z = 0.0;
        _disc_point(rng, x, z);
        Spot at;
        if (!_try_spot(x, z, 0.4, 9.0, TREE_MAX_SLOPE, at)) continue;
        const float s = float(rng.randf_range(0.8, 1.4));
        const float yaw = float(rng.randf_range(0.0, TAU));
        const float fx = float(at.x), fz = float(at.z), h = float(at.h);
        // Half the 1.9 m trunk, scaled, puts its foot on the ground. With h = 2 and s = 1 the
        // trunk centres at 2.95 and the cones at 3.9 and 4.55, the upper one smaller and
        // overlapping the lower.
        _trunks->batch.set_transform(planted, placement({fx, h + 0.95f * s, fz}, yaw, s));
        _canopies->batch.set_transform(2 * planted, placement({fx, h + 1.9f * s, fz}, yaw, s));
        _canopies->batch.set_transform(2 * planted + 1, placement({fx, h + 2.55f * s, fz}, yaw, 0.7f * s));
        const float r = float(rng.randf_range(0.85, 1.05));
        const float g = float(rng.randf_range(0.25, 0.5));
        const float b = float(rng.randf_range(0.7, 0.95));
        _canopies->batch.set_color(2 * planted, glm::vec4(r, g, b, 1.0f));
        _canopies->batch.set_color(2 * planted + 1, glm::vec4(r * 0.85f, g * 0.85f, b * 0.85f, 1.0f));
        // Stores the ground point, not the trunk's centre, for shrooms to gather around.
        _tree_spots.emplace_back(fx, h, fz);
        ++planted;
    }
}

void FloraSpawner::_plant_shrooms(Rng& rng) {
    for (int attempt = 0; attempt < 10 * shroom_count && _shrooms < shroom_count; ++attempt) {
        double x = 0.0, z = 0.0;
        // The empty check comes first, so without trees no chance is rolled and no index is drawn
        // from an empty list. The 0.55 is a share of attempts, not of planted shrooms.
        if (!_tree_spots.empty() && rng.randf() < 0.55) {
            const glm::vec3 tree = _tree_spots[size_t(rng.randi_range(0, int(_tree_spots.size()) - 1))];
            x = tree.x + rng.randf_range(-2.5, 2.5);
            z = tree.z + rng.randf_range(-2.5, 2.5);
        } else {
            _disc_point(rng, x, z);
        }
        Spot at;
        // Points near a tree pass the same test, as the offset of up to 2.5 m per axis can reach
        // the course or a steep bank.
        if (!_try_spot(x, z, 0.2, 6.0, SHROOM_MAX_SLOPE, at)) continue;
        const float s = float(rng.randf_range(0.5, 1.1));
        const float yaw = float(rng.randf_range(0.0, TAU));
        const float fx = float(at.x), fz = float(at.z), h = float(at.h);
        _stalks->batch.set_transform(_shrooms, placement({fx, h + 0.25f * s, fz}, yaw, s));
        _caps->batch.set_transform(_shrooms, placement({fx, h + 0.5f * s, fz}, yaw, s));
        const float r = float(rng.randf_range(0.3, 0.6));
        const float g = float(rng.randf_range(0.8, 1.1));
        const float b = float(rng.randf_range(0.9, 1.1));
        _caps->batch.set_color(_shrooms, glm::vec4(r, g, b, 1.0f));
        // Both the count and the next slot number; it advances only after a success, leaving no
        // gaps between filled slots.
        ++_shrooms;
    }
}

void FloraSpawner::_plant_reeds(Rng& rng) {
    // Reeds draw last, so changing reed_count leaves trees and shrooms where they were.
    for (int attempt = 0; attempt < 6 * reed_count && _reeds < reed_count; ++attempt) {
        double x = 0.0, z = 0.0;
        _disc_point(rng, x, z);
        Spot at;
        if (!_try_spot(x, z, 0.05, 3.0, REED_MAX_SLOPE, at)) continue;
        const float s = float(rng.randf_range(0.6, 1.3));
        const float yaw = float(rng.randf_range(0.0, TAU));
        // The reed mesh is 1 m tall, so s is also its height in metres and half of it lifts the
        // foot to the ground.
        _reed_batch->batch.set_transform(_reeds, placement({float(at.x), float(at.h) + 0.5f * s, float(at.z)}, yaw, s));
        const float r = float(rng.randf_range(0.4, 0.7));
        const float g = float(rng.randf_range(0.9, 1.1));
        const float b = float(rng.randf_range(0.3, 0.5));
        _reed_batch->batch.set_color(_reeds, glm::vec4(r, g, b, 1.0f));
        ++_reeds;
    }
}

} // namespace kel::game
