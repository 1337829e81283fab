/*
 * Lays out a stretch of terrain and its props from code alone. height_at() computes the ground as
 * a pure function of position; build_ground() samples it into a coloured mesh, and the flora and
 * boulder loops ask it again to seat what they place. build() makes the root node and passes it to
 * four builders, none of which reads what another made. The scatter comes from generators with
 * fixed seeds, so the order and number of random draws decide the layout.
 */
#include "game/art/TestField3D.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Rng.h"
#include "engine/gfx3d/Material3D.h"
#include "engine/gfx3d/Primitives.h"
#include "engine/gfx3d/StandardMaterial3D.h"
#include "engine/scene3d/InstancedMeshNode.h"
#include "engine/scene3d/MeshNode.h"
#include "engine/scene3d/ParticleEmitter3D.h"
#include "engine/scene3d/PointLight3D.h"
#include "game/art/ThrusterExhaust.h"

namespace kel::game {

namespace {

// Gives 0 up to a and 1 from b on, with a level slope at both ends, so masks built from it join
// without a crease. The edges must differ, because their difference is the divisor.
float smooth(float a, float b, float x) {
    float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Unsigned wrap-around lets negative lattice coordinates hash like positive ones. Keeping 24 bits
// makes the conversion to float exact and the result at least 0 and below 1.
float hash2(int x, int z) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(z) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float(h & 0xffffff) / float(0x1000000);
}

// Blends the hashes of the four surrounding lattice corners. Neighbouring cells share corners and
// the eased fractions flatten out at the borders, so the surface has neither steps nor creases
// there.
float value_noise(float x, float z) {
    // floor rather than a plain cast, which rounds toward zero and would merge the cells on both
    // sides of 0. For x = -0.25 this gives cell -1 and fx = 0.75.
    int ix = int(std::floor(x)), iz = int(std::floor(z));
    float fx = x - float(ix), fz = z - float(iz);
    fx = fx * fx * (3 - 2 * fx);
    fz = fz * fz * (3 - 2 * fz);
    float a = hash2(ix, iz), b = hash2(ix + 1, iz), c = hash2(ix, iz + 1), d = hash2(ix + 1, iz + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fz;
}

// Dividing by the summed amplitudes keeps the result within -1 to 1 for any positive octave count;
// four octaves weigh 1 + 0.5 + 0.25 + 0.125 = 1.875. With zero octaves it would be 0 / 0.
float fractal(float x, float z, float scale, int octaves) {
    float sum = 0, amp = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += (value_noise(x * scale, z * scale) * 2 - 1) * amp;
        norm += amp;
        amp *= 0.5f;
        scale *= 2.0f;
    }
    return sum / norm;
}

// The product is translate * rotate * scale, so a point is scaled, then turned, then moved, and
// `at` is not affected by the scale.
glm::mat4 place(glm::vec3 at, float yaw = 0.0f, glm::vec3 scale = glm::vec3(1.0f)) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), at);
    m = glm::rotate(m, yaw, glm::vec3(0, 1, 0));
    return glm::scale(m, scale);
}

Material3DRef rock(Color c, float moss = 0.55f, float darken = 0.85f) {
    auto m = ShaderMaterial3D::create("shaders/jungle_rock");
    m->set_param("base_color", c);
    m->set_param("moss_amount", moss);
    m->set_param("darken", darken);
    return m;
}

std::shared_ptr<StandardMaterial3D> glowing(Color c, float strength) {
    auto m = StandardMaterial3D::create(c);
    m->set_emission(c);
    m->set_emission_strength(strength);
    m->set_roughness(0.4f);
    return m;
}

MeshNode* mesh(Node3D* parent, const std::string& name, MeshRef m, Material3DRef mat, glm::vec3 at) {
    auto* n = parent->make<MeshNode>(name, std::move(m), std::move(mat));
    n->set_position(at);
    return n;
}

void build_ground(Node3D* field) {
    constexpr int N = 201;
    MeshArrays a;
    a.positions.reserve(N * N);
    // Maps grid indices to metres, 0 to -100 and 200 to 100. The clamp lets border vertices ask
    // for a neighbour outside the grid and get the border height back.
    auto h = [](int ix, int iz) {
        return TestField3D::height_at(float(std::clamp(ix, 0, N - 1)) - 100.0f, float(std::clamp(iz, 0, N - 1)) - 100.0f);
    };
    const glm::vec3 seafloor{0.07f, 0.11f, 0.15f}, sand{0.58f, 0.51f, 0.36f}, moss_a{0.09f, 0.24f, 0.16f},
        moss_b{0.15f, 0.33f, 0.2f}, stone{0.27f, 0.25f, 0.24f};
    for (int iz = 0; iz < N; ++iz)
        for (int ix = 0; ix < N; ++ix) {
            float x = float(ix) - 100.0f, z = float(iz) - 100.0f, y = h(ix, iz);
            // Central difference: the neighbours lie 2 m apart, hence the 2 in y. Ground rising 1
            // m per metre along x gives (-2, 2, 0), which normalises to y = 0.707 and a slope of
            // 0.293 below.
            glm::vec3 n = glm::normalize(glm::vec3(h(ix - 1, iz) - h(ix + 1, iz), 2.0f, h(ix, iz - 1) - h(ix, iz + 1)));
            float slope = 1.0f - n.y, jitter = value_noise(x * 0.35f + 9.0f, z * 0.35f - 4.0f);
            glm::vec3 c;
            // Colour bands by height. Between -4.6 and 0.6 the floor blends into sand, half and
            // half at y = -2; above that, moss gives way to stone by steepness or altitude. The
            // two stone weights are added, so the clamp is needed where a steep face is also high.
            if (y < -4.6f) c = seafloor;
            else if (y < 0.6f) c = glm::mix(seafloor, sand, std::clamp((y + 4.6f) / 5.2f, 0.0f, 1.0f));
            else c = glm::mix(glm::mix(moss_a, moss_b, jitter), stone, std::clamp(smooth(0.18f, 0.45f, slope) + smooth(9, 16, y), 0.0f, 1.0f));
            c = glm::mix(c, c * glm::vec3(0.55f, 0.55f, 0.62f), std::clamp(slope - 0.45f, 0.0f, 1.0f) * 0.5f);
            a.positions.push_back({x, y, z});
            a.normals.push_back(n);
            a.uvs.push_back({float(ix) / 200.0f, float(iz) / 200.0f});
            a.colors.push_back(glm::vec4(c, 1.0f) * (0.92f + jitter * 0.16f));
        }
    for (int iz = 0; iz + 1 < N; ++iz)
        for (int ix = 0; ix + 1 < N; ++ix) {
            // Vertices were pushed row by row, so one step in z is N indices. Both triangles wind
            // counter-clockwise seen from above, which agrees with the upward normals.
            uint32_t i0 = uint32_t(iz * N + ix), i1 = i0 + 1, i2 = i0 + N, i3 = i2 + 1;
            a.indices.insert(a.indices.end(), {i0, i2, i1, i1, i2, i3});
        }
    MeshRef ground = Mesh::create(std::move(a));
    ground->split_grid(N, N, 20, 3, 3.0f);
    auto* node = field->make<MeshNode>("TerrainMesh", ground, ShaderMaterial3D::create("shaders/terrain_v2"));
    (void)node;
}

// The keep-out area for scattered props. It is narrower than the strip height_at() flattens, and
// its second part runs on without limit past z = -74.
bool on_course(float x, float z) { return (std::abs(x) < 13 && z >= -74 && z <= 4) || (std::abs(x) < 9 && z < -56); }

// Rise in metres per metre, taken as the larger of two forward differences over 1.5 m. This is a
// different scale from the 1 - n.y slope in build_ground(), so thresholds can't be moved between
// them.
float slope_at(float x, float z) {
    float h = TestField3D::height_at(x, z);
    return std::max(std::abs(TestField3D::height_at(x + 1.5f, z) - h), std::abs(TestField3D::height_at(x, z + 1.5f) - h)) / 1.5f;
}

void build_flora(Node3D* field, const TestField3D::Counts& c) {
    auto glow = ShaderMaterial3D::create("shaders/bioluminescent_flora");
    auto bark = StandardMaterial3D::create(Color(0.16f, 0.1f, 0.11f));
    auto stalk_mat = StandardMaterial3D::create(Color(0.42f, 0.37f, 0.34f));
    auto batch = [&](const char* name, MeshRef m, Material3DRef mat, int count) {
        auto* b = field->make<InstancedMeshNode>(name, std::move(m), std::move(mat), count);
        b->low_tier_density = 0.55f;
        b->visibility_range = 110.0f;
        return b;
    };
    auto* trunks = batch("FeverTreeTrunks", Primitives::cylinder(0.13f, 0.22f, 1.9f, 5), bark, c.trees);
    auto* canopies = batch("FeverTreeCanopies", Primitives::cylinder(0.0f, 0.62f, 1.0f, 6), glow, c.trees * 2);
    auto* stalks = batch("GlowShroomStalks", Primitives::capsule(0.09f, 0.5f, 6, 2), stalk_mat, c.shrooms);
    auto* caps = batch("GlowShroomCaps", Primitives::sphere(0.28f, 0.34f, 7, 4), glow, c.shrooms);
    auto* reeds = batch("SparkReeds", Primitives::cylinder(0.015f, 0.045f, 1.0f, 4), glow, c.reeds);
    reeds->visibility_range = 70.0f;
    reeds->cast_shadows = false;

    // One generator feeds all three loops in turn. An extra draw, or a different tree count,
    // therefore moves the shrooms and reeds as well.
    Rng rng(7);
    auto disc = [&](float radius) {
        // The square root spreads points evenly over the area instead of crowding the centre. A
        // draw of 0.25 gives half the radius, and the inner half of the disc's radius holds a
        // quarter of its area.
        float ang = float(rng.randf()) * glm::two_pi<float>(), r = std::sqrt(float(rng.randf())) * radius;
        return glm::vec2(std::cos(ang) * r, std::sin(ang) * r);
    };
    std::vector<glm::vec3> spots;
    // k advances only when a spot is accepted, so instances fill from 0 without gaps. The cap of
    // ten tries per tree ends the loop even when the limits reject nearly everything, in which
    // case k stops short of the count.
    for (int k = 0, tries = 0; k < c.trees && tries < c.trees * 10; ++tries) {
        glm::vec2 p = disc(78.0f);
        float h = TestField3D::height_at(p.x, p.y);
        // The lower height limit also rejects the whole flattened strip, where height_at() returns
        // 0, and not just the narrower on_course() area.
        if (on_course(p.x, p.y) || h < 0.4f || h > 9.0f || slope_at(p.x, p.y) > 0.45f) continue;
        float s = float(rng.randf_range(0.8, 1.4)), yaw = float(rng.randf()) * glm::two_pi<float>();
        // 0.95 is half the trunk's height of 1.9, and both are scaled by s, so the foot stays on
        // the ground at any size. The lower canopy is centred at the trunk's top; for s = 1.2 the
        // two offsets are 1.14 and 2.28.
        trunks->batch.set_transform(k, place({p.x, h + 0.95f * s, p.y}, yaw, glm::vec3(s)));
        canopies->batch.set_transform(2 * k, place({p.x, h + 1.9f * s, p.y}, yaw, glm::vec3(s)));
        // Tree k owns canopies 2k and 2k + 1, so tree 3 uses 6 and 7. The batch was sized at twice
        // the tree count for this.
        canopies->batch.set_transform(2 * k + 1, place({p.x, h + 2.55f * s, p.y}, yaw, glm::vec3(0.7f * s)));
        glm::vec4 col(float(rng.randf_range(0.85, 1.05)), float(rng.randf_range(0.25, 0.5)), float(rng.randf_range(0.7, 0.95)), 1.0f);
        canopies->batch.set_color(2 * k, col);
        canopies->batch.set_color(2 * k + 1, col * 0.85f);
        spots.push_back({p.x, h, p.y});
        ++k;
    }
    for (int k = 0, tries = 0; k < c.shrooms && tries < c.shrooms * 10; ++tries) {
        glm::vec2 p;
        // Just over half the shrooms gather within 2.5 m of a tree on each axis, which is why the
        // trees are placed first. The empty check guards the index range, which would otherwise
        // end at -1.
        if (!spots.empty() && rng.randf() < 0.55) {
            const glm::vec3& t = spots[size_t(rng.randi_range(0, int(spots.size()) - 1))];
            p = {t.x + float(rng.randf_range(-2.5, 2.5)), t.z + float(rng.randf_range(-2.5, 2.5))};
        } else {
            p = disc(78.0f);
        }
        float h = TestField3D::height_at(p.x, p.y);
        // Checked for both kinds of spot, since an offset from a valid tree can still land on the
        // course or on a steep bank.
        if (on_course(p.x, p.y) || h < 0.2f || h > 6.0f || slope_at(p.x, p.y) > 0.6f) continue;
        float s = float(rng.randf_range(0.5, 1.1)), yaw = float(rng.randf()) * glm::two_pi<float>();
        stalks->batch.set_transform(k, place({p.x, h + 0.25f * s, p.y}, yaw, glm::vec3(s)));
        caps->batch.set_transform(k, place({p.x, h + 0.5f * s, p.y}, yaw, glm::vec3(s)));
        caps->batch.set_color(k, glm::vec4(float(rng.randf_range(0.3, 0.6)), float(rng.randf_range(0.8, 1.1)), float(rng.randf_range(0.9, 1.1)), 1.0f));
        ++k;
    }
    for (int k = 0, tries = 0; k < c.reeds && tries < c.reeds * 6; ++tries) {
        glm::vec2 p = disc(78.0f);
        float h = TestField3D::height_at(p.x, p.y);
        if (on_course(p.x, p.y) || h < 0.05f || h > 3.0f || slope_at(p.x, p.y) > 0.35f) continue;
        float s = float(rng.randf_range(0.6, 1.3));
        reeds->batch.set_transform(k, place({p.x, h + 0.5f * s, p.y}, float(rng.randf()) * glm::two_pi<float>(), glm::vec3(s)));
        reeds->batch.set_color(k, glm::vec4(float(rng.randf_range(0.4, 0.7)), float(rng.randf_range(0.9, 1.1)), float(rng.randf_range(0.3, 0.5)), 1.0f));
        ++k;
    }
}

// The course of the slice, as its world builder lays it out.
void build_course(Node3D* field, const TestField3D::Counts& c) {
    MeshRef box = Primitives::box({1, 1, 1});
    // Scaling a shared unit cube lets size be read in metres, with `at` as the centre. JumpRock,
    // 1.6 high at y = 0.4, spans -0.4 to 1.2 and so is partly sunk in the ground.
    auto block = [&](const char* name, glm::vec3 at, glm::vec3 size, Material3DRef mat) {
        mesh(field, name, box, std::move(mat), at)->set_scale(size);
    };
    block("PadPlate", {0, -0.05f, 0}, {12, 0.15f, 12}, rock(Color(0.26f, 0.28f, 0.35f), 0.0f, 1.0f));
    mesh(field, "PadRim", Primitives::torus(5.4f, 5.8f, 48, 6), glowing(Color(0.35f, 0.9f, 1.0f), 1.6f), {0, 0.06f, 0});
    block("JumpRock", {0, 0.4f, -10}, {5, 1.6f, 3.6f}, rock(Color(0.36f, 0.31f, 0.27f)));
    block("CompanionStone", {-4.4f, 0.25f, -9}, {2, 0.9f, 1.8f}, rock(Color(0.33f, 0.29f, 0.26f)));
    const Color ridge(0.3f, 0.27f, 0.26f);
    block("RidgeLeft", {-14.5f, 2.8f, -25.4f}, {15, 5.6f, 3.4f}, rock(ridge));
    block("RidgeMiddle", {0, 3.2f, -26}, {14, 6.4f, 3.0f}, rock(ridge.darkened(0.08f)));
    block("RidgeRight", {14.5f, 2.6f, -26.7f}, {15, 5.2f, 3.6f}, rock(ridge.darkened(0.04f)));

    auto marker_mat = StandardMaterial3D::create(Color(0.16f, 0.19f, 0.25f));
    marker_mat->set_roughness(0.5f);
    auto marker_glow = glowing(Color(1.0f, 0.9f, 0.3f), 3.0f);
    MeshRef prism = Primitives::cylinder(0.2f, 0.3f, 2.4f, 6, true, false), orb = Primitives::sphere(0.28f, 0.56f, 16, 8);
    for (float z : {-16.0f, -38.0f}) {
        mesh(field, "Waymark", prism, marker_mat, {0, 1.2f, z});
        mesh(field, "WaymarkGlow", orb, marker_glow, {0, 3.7f, z});
    }
    auto anchor_mat = glowing(Color(0.2f, 0.9f, 1.0f), 2.2f);
    MeshRef anchor = Primitives::sphere(0.35f, 0.7f, 16, 8), ring = Primitives::torus(0.38f, 0.55f, 24, 6);
    for (glm::vec3 p : {glm::vec3(-6, 4.6f, -23), glm::vec3(0, 16, -28), glm::vec3(6, 4.9f, -29)}) {
        mesh(field, "Anchor", anchor, anchor_mat, p);
        // A torus lies flat by default, as PadRim uses it; the quarter turn about x stands this
        // one upright.
        mesh(field, "AnchorRing", ring, anchor_mat, p)->set_rotation({glm::half_pi<float>(), 0, 0});
    }
    auto gem_mat = glowing(Color(1.0f, 0.55f, 0.15f), 3.0f);
    gem_mat->set_metallic(0.4f);
    gem_mat->set_roughness(0.25f);
    MeshRef gem = Primitives::sphere(0.45f, 0.9f, 4, 2, false);
    const glm::vec3 cores[5] = {{-6, 1, -44}, {0, 1, -47}, {6, 1, -44}, {-12, 1, -50}, {12, 1, -50}};
    for (glm::vec3 p : cores) {
        mesh(field, "Core", gem, gem_mat, p)->set_rotation({glm::radians(15.0f), 0, 0});
        field->make<PointLight3D>("GlowLight", Color(1.0f, 0.6f, 0.2f), 2.0f, 6.0f)->set_position(p);
    }

    // The thruster at the end of the course.
    auto* thr = field->make<Node3D>("MainThruster");
    // The parts below are placed relative to this node, so moving it moves the whole thruster. The
    // exhaust emitter is not among them: build_emitters() hangs it on the field.
    thr->set_position({0, 0, -66});
    auto hull = StandardMaterial3D::create(Color(0.3f, 0.31f, 0.36f));
    hull->set_roughness(0.55f);
    hull->set_metallic(0.35f);
    auto dark = StandardMaterial3D::create(Color(0.12f, 0.13f, 0.16f));
    dark->set_roughness(0.7f);
    mesh(thr, "Apron", Primitives::cylinder(5.5f, 5.5f, 0.12f, 6, true, false), dark, {0, 0.06f, 0});
    mesh(thr, "Body", Primitives::cylinder(2.2f, 4.5f, 14.0f, 12), hull, {0, 7, 0});
    MeshRef pylon = Primitives::box({0.7f, 6.5f, 0.7f});
    for (int i = 0; i < 4; ++i) {
        // The extra eighth of a turn puts the pylons at 45, 135, 225 and 315 degrees, between the
        // vent strips at 0, 90, 180 and 270.
        float a = glm::two_pi<float>() * float(i) / 4.0f + glm::quarter_pi<float>();
        auto* p = mesh(thr, "Pylon", pylon, hull, {std::cos(a) * 5.2f, 3.2f, std::sin(a) * 5.2f});
        p->set_rotation({0, -a, 0.3f});
    }
    mesh(thr, "Collar", Primitives::cylinder(3.4f, 3.4f, 0.9f, 12), dark, {0, 9.6f, 0});
    auto vents = glowing(Color(1.0f, 0.42f, 0.12f), 2.2f);
    MeshRef strip = Primitives::box({0.55f, 3.0f, 0.14f});
    for (int i = 0; i < 4; ++i) {
        float a = glm::two_pi<float>() * float(i) / 4.0f;
        // The body narrows from radius 4.5 to 2.2 over 14 m, so at y = 4.2 it is 4.5 - 2.3 * 4.2 /
        // 14 = 3.81. Half the strip's depth of 0.14 brings that to 3.88, which rests its back on
        // the hull. Changing the body's radii or height means redoing this offset and the tilt.
        auto* v = mesh(thr, "VentStrip", strip, vents, {std::cos(a) * 3.88f, 4.2f, std::sin(a) * 3.88f});
        v->set_rotation({-std::atan(2.3f / 14.0f), glm::half_pi<float>() - a, 0}); // lies on the taper
    }
    mesh(thr, "Nozzle", Primitives::cylinder(2.6f, 1.0f, 2.4f, 12), dark, {0, 15.2f, 0});
    mesh(thr, "BeaconMesh", Primitives::sphere(0.6f, 1.2f, 16, 8), glowing(Color(0.3f, 0.9f, 1.0f), 3.0f), {0, 17, 0});
    thr->make<PointLight3D>("Beacon", Color(0.3f, 0.9f, 1.0f), 3.0f, 30.0f)->set_position({0, 17, 0});
    thr->make<PointLight3D>("PilotLight", Color(0.5f, 0.75f, 1.0f), 2.5f, 22.0f)->set_position({0, 16.5f, 0});
    field->make<PointLight3D>("PadLight", Color(0.35f, 0.9f, 1.0f), 1.5f, 9.0f)->set_position({0, 1.2f, 0});

    // Boulders about the field.
    Rng rng(21);
    MeshRef boulder = Primitives::sphere(1.0f, 1.3f, 7, 4, false);
    auto boulder_mat = rock(Color(0.34f, 0.31f, 0.29f), 0.7f);
    // Boulders draw from their own generator, so the plant counts don't move them.
    for (int i = 0, tries = 0; i < c.rocks && tries < c.rocks * 20; ++tries) {
        float x = float(rng.randf_range(-80, 80)), z = float(rng.randf_range(-80, 80));
        float h = TestField3D::height_at(x, z);
        // Ground at exactly 0 passes, so boulders can stand on the flat strip beside the course,
        // and here on_course() is what keeps the route clear.
        if (on_course(x, z) || h < 0.0f) continue;
        float s = float(rng.randf_range(0.6, 2.2));
        // The unscaled half height is 0.65 and the y factor at least 0.6, so the boulder reaches
        // at least 0.39 * s below its centre. Lifting it by only 0.3 * s keeps its underside below
        // the ground height at that point.
        auto* b = mesh(field, "Boulder", boulder, boulder_mat, {x, h + 0.3f * s, z});
        b->set_scale({s, s * float(rng.randf_range(0.6, 1.1)), s * float(rng.randf_range(0.8, 1.3))});
        b->set_rotation({0, float(rng.randf()) * glm::two_pi<float>(), 0});
        ++i;
    }
}

void build_emitters(Node3D* field) {
    auto ember = StandardMaterial3D::create(Color(1.0f, 0.6f, 0.25f));
    ember->set_unshaded(true);
    ember->blend = Blend3D::ADD;
    ember->cast_shadows = false;
    ember->set_vertex_color(false);
    auto* exhaust = field->make<ParticleEmitter3D>("ExhaustParticles", 3);
    exhaust->mesh = Primitives::sphere(0.3f, 0.6f, 8, 4);
    exhaust->material = ember;
    exhaust->settings() = ThrusterExhaust::pilot();
    // Repeats the thruster's x and z because the emitter is a child of the field; the two
    // positions must change together.
    exhaust->set_position({0, ThrusterExhaust::NOZZLE_Y, -66});

    auto spark_mat = StandardMaterial3D::create(Color(0.6f, 0.95f, 1.0f));
    spark_mat->set_unshaded(true);
    spark_mat->blend = Blend3D::ADD;
    spark_mat->billboard = true;
    spark_mat->set_albedo_texture(make_glow_texture(64));
    auto* spores = field->make<ParticleEmitter3D>("Spores", 5);
    spores->mesh = Primitives::quad({0.25f, 0.25f});
    spores->material = spark_mat;
    // A reference into the emitter, so the assignments below take effect without being stored
    // back.
    ParticleSettings3D& s = spores->settings();
    s.amount = 160;
    s.lifetime = 6.0f;
    s.shape = ParticleSettings3D::Shape::BOX;
    s.box_extents = {30, 2, 30};
    s.direction = {0, 1, 0};
    s.spread_degrees = 60.0f;
    s.speed_min = 0.2f;
    s.speed_max = 0.6f;
    s.gravity = {0.05f, 0.02f, 0};
    // Alpha runs 0, 0.9, 0, so spores fade in and out instead of popping; the middle colour falls
    // at half of the 6 s lifetime.
    s.color_ramp = Gradient::evenly_spaced({Color(0.4f, 1.0f, 0.8f, 0.0f), Color(0.5f, 1.0f, 0.9f, 0.9f), Color(0.4f, 0.8f, 1.0f, 0.0f)});
    s.visibility_box = Aabb{{-32, -3, -32}, {32, 8, 32}};
    spores->set_position({0, 2.5f, -30});

    auto* sparks = field->make<ParticleEmitter3D>("PadSparks", 8);
    sparks->mesh = Primitives::quad({0.08f, 0.08f});
    sparks->material = spark_mat;
    ParticleSettings3D& k = sparks->settings();
    k.amount = 60;
    k.lifetime = 0.9f;
    k.spread_degrees = 35.0f;
    k.speed_min = 3.0f;
    k.speed_max = 6.5f;
    k.gravity = {0, -9.8f, 0};
    k.color_ramp = Gradient::evenly_spaced({Color(1.0f, 0.95f, 0.7f, 1.0f), Color(0.4f, 0.8f, 1.0f, 0.0f)});
    k.visibility_box = Aabb{{-4, -1, -4}, {4, 4, 4}};
    sparks->set_position({3.8f, 0.1f, -3.8f});
}

} // namespace

// Order matters: hills, ridge and edge drop are summed first, and the two masks multiply the total
// afterwards, so nothing added earlier can lift the pad or the course. A term added after the
// masks would break the flat ground that the fixed course heights rely on.
float TestField3D::height_at(float x, float z) {
    const float d = std::sqrt(x * x + z * z);
    float h = fractal(x, z, 0.016f, 4) * 11.0f;
    // The offsets read a distant part of the same noise, so ridges don't follow the hills. Only
    // positive values count below, which leaves gaps in the ring rather than trenches.
    float ridge = fractal(x * 0.55f + 400.0f, z * 0.55f - 260.0f, 0.01f, 3);
    h += std::max(0.0f, ridge) * 30.0f * smooth(58, 105, d);
    h -= smooth(82, 104, d) * 11.0f;
    h *= smooth(10, 40, d);
    // Distance to the flat rectangle, 0 inside it, fades the terrain in over 10 m. At (30, -30) dx
    // is 4 and dz is 0, so smooth() gives 0.16 * 2.2 = 0.352 and about a third of the height
    // remains.
    float dx = std::max(0.0f, std::abs(x) - 26.0f), dz = z > 4 ? z - 4 : (z < -76 ? -76 - z : 0.0f);
    h *= smooth(0, 10, std::sqrt(dx * dx + dz * dz));
    return h;
}

// The order of the builders is free as far as placement goes, since props take their height from
// height_at() and not from the mesh.
Node3D* TestField3D::build(Node* parent, const Counts& counts, const std::string& name) {
    auto* field = parent->make<Node3D>(name);
    build_ground(field);
    build_flora(field, counts);
    build_course(field, counts);
    build_emitters(field);
    return field;
}

} // namespace kel::game
