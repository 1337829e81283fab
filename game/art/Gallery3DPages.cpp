// The nine pages of the 3D gallery, each built as a small scene under its own root.
#include "game/art/Gallery3D.h"

#include <cmath>
#include <cstdio>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/gfx/Texture.h"
#include "engine/gfx3d/Primitives.h"
#include "engine/gfx3d/StandardMaterial3D.h"
#include "engine/scene3d/Camera3D.h"
#include "engine/scene3d/InstancedMeshNode.h"
#include "engine/scene3d/MeshNode.h"
#include "engine/scene3d/ParticleEmitter3D.h"
#include "engine/scene3d/PointLight3D.h"
#include "game/art/TestField3D.h"
#include "game/art/ThrusterExhaust.h"

namespace kel::game {

namespace {

// Callers go on to set modes, blending or a texture on the result, so each look gets its own call.
// Nodes handed the same pointer share one material, as the pergola's posts and beams do, and a
// later change would reach all of them.
std::shared_ptr<StandardMaterial3D> surface(Color c, float roughness = 0.7f, float metallic = 0.0f) {
    auto m = StandardMaterial3D::create(c);
    m->set_roughness(roughness);
    m->set_metallic(metallic);
    return m;
}

// The emitted colour and the lit body colour are separate. The near-black default body leaves
// emission to supply nearly all the colour, so strength 0 shows a dark ball; the gem and the bulbs
// pass the same colour for both.
std::shared_ptr<StandardMaterial3D> glowing(Color c, float strength, Color body = Color(0.08f, 0.08f, 0.09f)) {
    auto m = StandardMaterial3D::create(body);
    m->set_emission(c);
    m->set_emission_strength(strength);
    m->set_roughness(0.35f);
    return m;
}

// Sets just the parameters listed; the rest stay as ShaderMaterial3D::create() left them. That
// lets a row of exhibits vary one parameter by name while its neighbours keep the shader's own
// values.
std::shared_ptr<ShaderMaterial3D> shader(const char* name, std::initializer_list<std::pair<const char*, ParamValue>> params) {
    auto m = ShaderMaterial3D::create(name);
    for (const auto& [k, v] : params) m->set_param(k, v);
    return m;
}

// The parent makes the node, and the returned pointer is what goes into an exhibit's parts, so it
// has to stay alive as long as the exhibit list does. Rotation is in radians. Mesh and material
// may be shared between many calls.
MeshNode* put(Node3D* parent, const std::string& name, MeshRef mesh, Material3DRef mat, glm::vec3 at,
              glm::vec3 rotation = glm::vec3(0.0f), glm::vec3 scale = glm::vec3(1.0f)) {
    auto* n = parent->make<MeshNode>(name, std::move(mesh), std::move(mat));
    n->set_position(at);
    n->set_rotation(rotation);
    n->set_scale(scale);
    return n;
}

// The eye is set before look_at(), which is given only the target and so has to work from the
// camera's current position.
void aim(Camera3D* cam, glm::vec3 eye, glm::vec3 target, float fov) {
    cam->set_position(eye);
    cam->look_at(target);
    cam->set_fov(fov);
}

// A low hexagonal stage of dark stone for the exhibits to stand on (its top at y = 0).
void stage(Node3D* root, float radius) {
    // The 0.4 high cylinder is centred on y = -0.2, which puts its top at 0. Exhibits can then
    // stand on it by using half their height as y. The first radius is the top one, so the stage
    // widens by 0.3 toward its foot.
    put(root, "Stage", Primitives::cylinder(radius, radius + 0.3f, 0.4f, 6, true, false),
        shader("shaders/jungle_rock", {{"base_color", Color(0.2f, 0.21f, 0.25f)}, {"moss_amount", 0.15f}, {"darken", 0.9f}}),
        {0, -0.2f, 0}, {0, glm::radians(30.0f), 0});
}

// Joins a label and a value with two decimals: fixed("MOSS", 0.25f) gives "MOSS 0.25". snprintf
// cuts the text at 47 characters, so a longer label would lose its number rather than overrun the
// buffer.
std::string fixed(const char* label, float v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s %.2f", label, double(v));
    return buf;
}

// A small patch of ground in the generator's palette: sea floor, sand, moss and rock across it.
MeshRef ground_patch(float size, int n) {
    // Builds an n by n grid of coloured vertices centred on the origin in x and z. n must be at
    // least 2, because u and v divide by n - 1. With n = 17 there are 289 vertices and 16 x 16 x 2
    // = 512 triangles.
    MeshArrays a;
    const glm::vec3 seafloor{0.07f, 0.11f, 0.15f}, sand{0.58f, 0.51f, 0.36f}, moss{0.12f, 0.3f, 0.18f}, rock{0.27f, 0.25f, 0.24f};
    for (int iz = 0; iz < n; ++iz)
        for (int ix = 0; ix < n; ++ix) {
            float u = float(ix) / float(n - 1), v = float(iz) / float(n - 1);
            // A ramp rising along u with waves on top. For size 1.6 the ramp climbs 0.5 * 1.6 *
            // 0.35 = 0.28 and the waves add up to 0.067 either way. Near u = 0.13 the sum dips
            // about 0.02 below zero, so the patches are placed with a lift of 0.05.
            float h = (std::sin(u * 7.0f) * std::cos(v * 5.0f) * 0.12f + u * 0.5f) * size * 0.35f;
            // The bands meet without a seam: sea floor reaches full sand at u = 0.25 (0.25 * 4 =
            // 1), sand reaches full moss at about 0.42, where min() holds it, and moss turns to
            // rock from 0.7 to 1. Without the min() the mix would overshoot moss.
            glm::vec3 c = u < 0.25f ? glm::mix(seafloor, sand, u * 4.0f)
                                    : (u < 0.7f ? glm::mix(sand, moss, std::min((u - 0.25f) * 6.0f, 1.0f)) : glm::mix(moss, rock, (u - 0.7f) / 0.3f));
            a.positions.push_back({(u - 0.5f) * size, h, (v - 0.5f) * size});
            a.colors.push_back(glm::vec4(c, 1.0f));
        }
    for (int iz = 0; iz + 1 < n; ++iz)
        for (int ix = 0; ix + 1 < n; ++ix) {
            // i1 is the next vertex in x and i2 the next in z. Both triangles wind so that their
            // normals point up (+z cross +x is +y); since the normals come from the winding,
            // swapping two indices would light the ground from below. With n = 17, ix = 2, iz = 1
            // the corners are 19, 20, 36 and 37.
            uint32_t i0 = uint32_t(iz * n + ix), i1 = i0 + 1, i2 = i0 + uint32_t(n), i3 = i2 + 1;
            a.indices.insert(a.indices.end(), {i0, i2, i1, i1, i2, i3});
        }
    return Mesh::create(std::move(a)); // normals made from the winding
}

// One plant cluster: a fever tree, three glow shrooms and six spark reeds, in batches.
std::vector<const Node3D*> flora_cluster(Node3D* parent, glm::vec3 at, Material3DRef glow) {
    // All positions below are relative to this node, so a whole plant group moves with one vector.
    // The canopy, caps and reeds share the caller's glow material, which lets one parameter set
    // there drive every glowing part; their different hues come from the per-instance colours.
    auto* n = parent->make<Node3D>("Cluster");
    n->set_position(at);
    auto bark = surface(Color(0.16f, 0.1f, 0.11f), 1.0f);
    auto stalk = surface(Color(0.42f, 0.37f, 0.34f), 1.0f);
    auto* trunk = n->make<InstancedMeshNode>("Trunk", Primitives::cylinder(0.13f, 0.22f, 1.9f, 5), bark, 1);
    auto* canopy = n->make<InstancedMeshNode>("Canopy", Primitives::cylinder(0.0f, 0.62f, 1.0f, 6), glow, 2);
    auto* stalks = n->make<InstancedMeshNode>("Stalks", Primitives::capsule(0.09f, 0.5f, 6, 2), stalk, 3);
    auto* caps = n->make<InstancedMeshNode>("Caps", Primitives::sphere(0.28f, 0.34f, 7, 4), glow, 3);
    auto* reeds = n->make<InstancedMeshNode>("Reeds", Primitives::cylinder(0.015f, 0.045f, 1.0f, 4), glow, 6);
    // The matrix scales first, then turns, then moves, so p is not scaled. Callers therefore
    // multiply the heights by the same scale themselves, or parts would sink or float when the
    // scale changes.
    auto at_scale = [](glm::vec3 p, float s, float yaw = 0.0f) {
        return glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), p), yaw, glm::vec3(0, 1, 0)), glm::vec3(s));
    };
    const float s = 1.15f;
    // The trunk is 1.9 high before scaling, so a centre at 0.95 * s puts its foot on the ground.
    // The first cone is centred on the trunk's top, and the second starts at about 2.53, below the
    // first one's tip at 2.76, so the tree shows no gaps.
    trunk->batch.set_transform(0, at_scale({0, 0.95f * s, 0}, s));
    canopy->batch.set_transform(0, at_scale({0, 1.9f * s, 0}, s, 0.4f));
    canopy->batch.set_transform(1, at_scale({0, 2.55f * s, 0}, 0.7f * s, 0.4f));
    canopy->batch.set_color(0, glm::vec4(0.95f, 0.36f, 0.85f, 1.0f));
    canopy->batch.set_color(1, glm::vec4(0.95f, 0.36f, 0.85f, 1.0f) * 0.85f);
    const glm::vec3 shroom[3] = {{0.75f, 0, 0.45f}, {-0.7f, 0, 0.35f}, {0.2f, 0, 0.85f}};
    for (int i = 0; i < 3; ++i) {
        // Gives scales 0.7, 0.85 and 1. The stalk is 0.5 high, so its centre goes at 0.25 * k and
        // the cap at 0.5 * k, right on the stalk's top.
        float k = 0.7f + 0.15f * float(i);
        stalks->batch.set_transform(i, at_scale(shroom[i] + glm::vec3(0, 0.25f * k, 0), k));
        caps->batch.set_transform(i, at_scale(shroom[i] + glm::vec3(0, 0.5f * k, 0), k));
        caps->batch.set_color(i, glm::vec4(0.4f + 0.1f * float(i), 0.95f, 1.0f, 1.0f));
    }
    for (int i = 0; i < 6; ++i) {
        // Steps of 1.05 radians are close to 60 degrees, so six reeds go once round. Radius
        // repeats every three and height every four, which hides the pattern. The farthest a reed
        // could stand is 1.14 + 0.2 = 1.34, still inside the ground disc's 1.35.
        float ang = float(i) * 1.05f + 0.3f, r = 0.9f + 0.12f * float(i % 3);
        float k = 0.8f + 0.1f * float(i % 4);
        reeds->batch.set_transform(i, at_scale({std::cos(ang) * r, 0.5f * k, std::sin(ang) * r - 0.2f}, k));
        reeds->batch.set_color(i, glm::vec4(0.55f, 1.0f, 0.4f, 1.0f));
    }
    // This disc is not in the returned list, so an exhibit's bounds follow the plants and not the
    // ground under them.
    n->make<MeshNode>("Ground", Primitives::cylinder(1.35f, 1.45f, 0.1f, 24), surface(Color(0.1f, 0.14f, 0.11f), 1.0f))
        ->set_position({0, -0.05f, 0});
    // The order matters: _build_particles() takes only the first entry, the trunk, as part of its
    // spore exhibit.
    return {trunk, canopy, stalks, caps, reeds};
}

} // namespace

// Page 1: every shape the world is built of.
void Gallery3D::_build_shapes() {
    Page& p = _page_root(0, "SHAPES", 0.15f);
    aim(p.camera, {0, 3.8f, 10.8f}, {0, 0.55f, -0.1f}, 44.0f);
    stage(p.root, 8.5f);
    auto hull = surface(Color(0.3f, 0.31f, 0.36f), 0.55f, 0.35f);
    auto amber = surface(Color(0.85f, 0.5f, 0.22f), 0.6f);
    auto ice = surface(Color(0.6f, 0.8f, 0.95f), 0.3f);
    auto moss = surface(Color(0.3f, 0.55f, 0.32f), 0.8f);
    auto pink = surface(Color(0.9f, 0.35f, 0.65f), 0.5f);
    auto slate = surface(Color(0.16f, 0.19f, 0.25f), 0.5f);
    auto gem = glowing(Color(1.0f, 0.55f, 0.15f), 2.2f, Color(1.0f, 0.55f, 0.15f));
    gem->set_metallic(0.4f);
    // ground_patch() stores its bands as vertex colours, so the material has to be told to use
    // them.
    auto terrain = StandardMaterial3D::create();
    terrain->set_vertex_color(true);
    struct Shape { const char* caption; MeshRef mesh; Material3DRef mat; float lift; glm::vec3 rot; };
    // For this row, lift is half the mesh's height, which stands each shape on y = 0: the 1.3 high
    // cylinder has 0.65. A new shape needs the same sum.
    const Shape front[6] = {
        {"BOX", Primitives::box({1.1f, 1.1f, 1.1f}), amber, 0.55f, {0, 0.5f, 0}},
        {"CYLINDER", Primitives::cylinder(0.5f, 0.5f, 1.3f, 28), ice, 0.65f, {}},
        {"TAPERED, 12 SIDES", Primitives::cylinder(0.32f, 0.62f, 1.5f, 12), hull, 0.75f, {}},
        {"CONE, 6 SIDES", Primitives::cylinder(0.0f, 0.62f, 1.3f, 6), pink, 0.65f, {}},
        {"HEX PRISM", Primitives::cylinder(0.3f, 0.42f, 1.6f, 6, true, false), slate, 0.8f, {}},
        {"SPHERE", Primitives::sphere(0.62f, 1.24f, 32, 16), ice, 0.62f, {}},
    };
    // The back row stands on a riser, so the front row does not hide it.
    put(p.root, "Riser", Primitives::box({11.5f, 0.6f, 2.0f}),
        shader("shaders/jungle_rock", {{"base_color", Color(0.22f, 0.23f, 0.27f)}, {"moss_amount", 0.1f}, {"darken", 0.9f}}),
        {0, 0.3f, -1.9f});
    // These lifts are measured from the riser's top, and the 0.6 is added when the shapes are
    // placed. The gem, 0.9 high, has 0.8 instead of 0.45 and so hovers clear of it.
    const Shape back[5] = {
        {"FLATTENED SPHERE", Primitives::sphere(0.62f, 0.75f, 16, 8), moss, 0.38f, {}},
        {"GEM, 4 x 2", Primitives::sphere(0.45f, 0.9f, 4, 2, false), gem, 0.8f, {glm::radians(15.0f), 0.4f, 0}},
        {"CAPSULE", Primitives::capsule(0.3f, 1.4f, 16, 6), amber, 0.7f, {0, 0, 0.25f}},
        {"TORUS RING", Primitives::torus(0.42f, 0.66f, 48, 14), hull, 0.72f, {glm::radians(70.0f), 0.2f, 0}},
        {"INDEXED MESH", ground_patch(1.6f, 17), terrain, 0.05f, {0, 0.3f, 0}},
    };
    for (int i = 0; i < 6; ++i) {
        const Shape& s = front[i];
        MeshNode* n = put(p.root, s.caption, s.mesh, s.mat, {-5.5f + 2.2f * float(i), s.lift, 1.7f}, s.rot);
        _exhibit(0, s.caption, {n});
    }
    // Five columns from -4.4 to 4.4 fall midway between the front row's six from -5.5 to 5.5, so
    // back shapes show through the gaps. The final true puts their captions above, away from the
    // front row.
    for (int i = 0; i < 5; ++i) {
        const Shape& s = back[i];
        MeshNode* n = put(p.root, s.caption, s.mesh, s.mat, {-4.4f + 2.2f * float(i), s.lift + 0.6f, -1.9f}, s.rot);
        _exhibit(0, s.caption, {n}, true);
    }
}

// Page 2: the standard material over its parameters, and its modes.
void Gallery3D::_build_materials() {
    Page& p = _page_root(1, "MATERIALS", 0.15f);
    aim(p.camera, {0, 5.2f, 9.4f}, {0, 1.75f, -0.6f}, 46.0f);
    auto step_mat = shader("shaders/jungle_rock", {{"base_color", Color(0.22f, 0.23f, 0.27f)}, {"moss_amount", 0.0f}, {"darken", 0.9f}});
    MeshRef ball = Primitives::sphere(0.42f, 0.84f, 32, 16), step = Primitives::box({9.0f, 1.0f, 1.3f});
    for (int row = 0; row < 4; ++row) {
        // Each row is 0.8 higher and 1.3 farther back than the one before. The steps are 1.3 deep,
        // so they meet edge to edge, and 1.0 high, more than the rise, so no gap opens between one
        // step's top and the next one's bottom.
        const float top = 0.35f + 0.8f * float(row), z = 1.9f - 1.3f * float(row);
        put(p.root, "Step", step, step_mat, {0, top - 0.5f, z});
        for (int i = 0; i < 6; ++i) {
            // Runs 0, 0.2, 0.4 up to 1 across six balls. Only the roughness and metallic rows use
            // it; each holds the other parameter still (metallic 0, roughness 0.3) so that one
            // effect is seen at a time.
            const float t = float(i) / 5.0f;
            std::shared_ptr<StandardMaterial3D> m;
            std::string caption;
            MeshRef mesh = ball;
            switch (row) {
            case 0:
                m = surface(Color(0.88f, 0.88f, 0.9f), t);
                caption = fixed("ROUGHNESS", t);
                break;
            case 1:
                m = surface(Color(1.0f, 0.77f, 0.36f), 0.3f, t);
                caption = fixed("METALLIC", t);
                break;
            case 2: {
                // After the zero, which shows the bare body, each strength doubles the last,
                // covering a wide range in six balls.
                const float strength[6] = {0.0f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};
                m = glowing(Color(1.0f, 0.55f, 0.2f), strength[i]);
                caption = fixed("EMISSION", strength[i]);
                break;
            }
            default: {
                static const char* const names[6] = {"UNSHADED", "TRANSLUCENT", "ADDITIVE", "VERTEX COLOUR", "TEXTURE", "BILLBOARD"};
                caption = names[i];
                if (i == 0) { m = surface(Color(0.25f, 0.85f, 0.8f)); m->set_unshaded(true); }
                if (i == 1) { m = surface(Color(0.6f, 0.85f, 1.0f, 0.35f), 0.1f); m->set_translucent(true); }
                if (i == 2) { m = surface(Color(1.0f, 0.45f, 0.8f, 0.8f)); m->set_unshaded(true); m->blend = Blend3D::ADD; m->cast_shadows = false; }
                if (i == 3) {
                    m = surface(Color::white(), 0.5f);
                    m->set_vertex_color(true);
                    // Makes a sphere of its own because the loop below writes into the mesh.
                    // Colouring the shared ball would change the data behind the other exhibits
                    // that use it.
                    mesh = Primitives::sphere(0.42f, 0.84f, 32, 16);
                    // Dividing by the radius brings each position to -1..1, which is then mapped
                    // to 0..1 as a colour, with z reversed for blue. The point (0.42, 0, 0)
                    // becomes (1, 0.5, 0.5). The colour array must already have an entry per
                    // position, since this assigns by index, and commit() follows once all edits
                    // are done.
                    for (size_t k = 0; k < mesh->arrays().positions.size(); ++k) {
                        glm::vec3 q = mesh->arrays().positions[k] / 0.42f;
                        mesh->edit().colors[k] = glm::vec4(q.x * 0.5f + 0.5f, q.y * 0.5f + 0.5f, 1.0f - (q.z * 0.5f + 0.5f), 1.0f);
                    }
                    mesh->commit();
                }
                if (i == 4) {
                    m = surface(Color::white(), 0.6f);
                    m->set_albedo_texture(make_gradient_texture(
                        Gradient::evenly_spaced({Color(0.2f, 0.3f, 0.8f), Color(0.9f, 0.9f, 0.95f), Color(0.95f, 0.5f, 0.2f)}), 64, 1));
                }
                if (i == 5) {
                    // Channels above 1 let the tinted glow texture add more light than a plain
                    // colour could. The quad replaces the ball, because the texture supplies the
                    // round shape.
                    m = surface(Color(2.2f, 1.7f, 0.9f));
                    m->set_unshaded(true);
                    m->blend = Blend3D::ADD;
                    m->billboard = true;
                    m->set_albedo_texture(make_glow_texture(64));
                    mesh = Primitives::quad({1.1f, 1.1f});
                }
            }
            }
            // Adding the ball's radius, 0.42, rests it on the step. The caption also serves as the
            // node's name.
            MeshNode* n = put(p.root, caption, mesh, m, {-3.5f + 1.4f * float(i), top + 0.42f, z});
            _exhibit(1, caption, {n});
        }
    }
}

// Page 3: the course's rock and the ground, over their parameters and the solar distance.
void Gallery3D::_build_rock_and_ground() {
    Page& p = _page_root(2, "ROCK & GROUND", 0.15f);
    aim(p.camera, {0, 12.5f, 9.0f}, {0, 0.0f, -1.0f}, 50.0f);
    stage(p.root, 9.0f);
    MeshRef block = Primitives::box({1.4f, 1.2f, 1.4f});
    MeshRef patch = ground_patch(1.7f, 25);
    // Each pass fills one column with four exhibits, one per row from front to back. The meshes
    // are shared down the page but every exhibit gets its own material, because its parameter
    // value lives there.
    for (int i = 0; i < 5; ++i) {
        const float t = float(i) / 4.0f, x = -4.8f + 2.4f * float(i);
        std::string c = fixed("MOSS", t);
        _exhibit(2, c, {put(p.root, c, block, shader("shaders/jungle_rock", {{"moss_amount", t}}), {x, 0.6f, 3.0f}, {0, 0.15f * float(i), 0})});
        // Runs from 0.55 to 1 in five steps. The caption rounds to two decimals, so the second
        // block, at 0.6625, reads 0.66.
        const float dk = 0.55f + 0.1125f * float(i);
        c = fixed("DARKEN", dk);
        _exhibit(2, c, {put(p.root, c, block, shader("shaders/jungle_rock", {{"base_color", Color(0.33f, 0.29f, 0.26f)}, {"darken", dk}}),
                            {x, 0.6f, 0.4f}, {0, -0.1f * float(i), 0})});
        // The block carries its own solar distance as a material parameter, so the five differ
        // side by side although the page has a single setting of 0.15.
        c = fixed("SOLAR", t);
        _exhibit(2, c, {put(p.root, c, block, shader("shaders/jungle_rock", {{"solar_distance", t}, {"base_color", Color(0.3f, 0.27f, 0.26f)}}),
                            {x, 0.6f, -2.2f}, {0, 0.25f, 0})});
        c = fixed("GROUND", t);
        _exhibit(2, c, {put(p.root, c, patch, shader("shaders/terrain_v2", {{"solar_distance", t}}), {x, 0.05f, -4.8f}, {0, -0.2f, 0})});
    }
}

// Page 4: the glowing plants over solar distance (top row) and a cooling core (back row).
void Gallery3D::_build_flora() {
    Page& p = _page_root(3, "FLORA", 0.5f);
    aim(p.camera, {0, 4.2f, 12.0f}, {0, 1.5f, -1.5f}, 44.0f);
    stage(p.root, 9.5f);
    put(p.root, "Riser", Primitives::box({16.0f, 1.0f, 3.4f}),
        shader("shaders/jungle_rock", {{"base_color", Color(0.2f, 0.21f, 0.25f)}, {"moss_amount", 0.3f}}), {0, 0.5f, -3.4f});
    for (int i = 0; i < 5; ++i) {
        const float t = float(i) / 4.0f, x = -6.0f + 3.0f * float(i);
        // One material per cluster, as each holds a different value. The front row sets only
        // solar_distance and the back row only thermal_momentum, so each shows one influence by
        // itself.
        auto glow = shader("shaders/bioluminescent_flora", {{"solar_distance", t}});
        _exhibit(3, fixed("SOLAR", t), flora_cluster(p.root, {x, 0.0f, 1.3f}, glow));
        const float heat[5] = {100.0f, 60.0f, 30.0f, 18.0f, 6.0f};
        auto cold = shader("shaders/bioluminescent_flora", {{"thermal_momentum", heat[i]}});
        char buf[32];
        // Formatted here rather than with fixed(), which would print "CORE HEAT 100.00" instead of
        // "CORE HEAT 100".
        std::snprintf(buf, sizeof buf, "CORE HEAT %.0f", double(heat[i]));
        _exhibit(3, buf, flora_cluster(p.root, {x, 1.0f, -3.4f}, cold));
    }
}

// Page 5: the sky over the field, swept from the warm day to the cold night.
void Gallery3D::_build_sky() {
    Page& p = _page_root(4, "SKY", 0.0f);
    // The field hangs from _world and not from this page's root, because the field page shows it
    // too. Whichever of the two builders runs first makes it, and the other finds the pointer set.
    if (!_field) _field = TestField3D::build(_world, TestField3D::Counts{}, "Field");
    // Toward the sun (it stands east-south-east), over the field.
    const glm::vec3 eye{-30.0f, 7.0f, -40.0f}, look = eye + glm::vec3(0.87f, 0.3f, 0.5f) * 60.0f;
    aim(p.camera, eye, look, 62.0f);
    // f is the view direction and r points to its right, so the marks below can be placed by where
    // they appear in the picture. They must be derived from the same eye and look as the camera.
    const glm::vec3 f = glm::normalize(look - eye);
    const glm::vec3 r = glm::normalize(glm::cross(f, glm::vec3(0, 1, 0)));
    // The sky has no mesh to measure, so empty nodes 400 units out along chosen directions stand
    // in for it. Being nodes, they fit into an exhibit's parts like anything else but draw
    // nothing.
    auto mark = [&](glm::vec3 dir) {
        auto* m = p.root->make<Node3D>("SkyMark");
        m->set_position(eye + glm::normalize(dir) * 400.0f);
        return m;
    };
    _exhibit(4, "SKY", {mark(f + r * 0.55f + glm::vec3(0, 0.3f, 0)), mark(f - r * 0.55f + glm::vec3(0, 0.48f, 0)),
                        mark(f + glm::vec3(0, 0.1f, 0))});
}

// Page 6: the sun's shadow, a ring of point lights, glow.
void Gallery3D::_build_light() {
    Page& p = _page_root(5, "LIGHT", 0.55f);
    aim(p.camera, {0, 6.8f, 12.5f}, {0, 0.6f, -1.0f}, 50.0f);
    put(p.root, "Floor", Primitives::box({26.0f, 0.2f, 16.0f}),
        shader("shaders/jungle_rock", {{"base_color", Color(0.42f, 0.42f, 0.45f)}, {"moss_amount", 0.0f}, {"darken", 1.0f}}), {0, -0.1f, -1.0f});

    // A pergola: posts and a lattice that stripe the floor with shadow.
    auto wood = surface(Color(0.45f, 0.33f, 0.24f), 0.8f);
    std::vector<const Node3D*> pergola;
    MeshRef post = Primitives::box({0.25f, 2.6f, 0.25f}), beam = Primitives::box({3.6f, 0.16f, 0.2f});
    // i % 2 picks the column and i / 2 the row, giving posts at x = -7 and -4, z = -2.4 and 0.6.
    for (int i = 0; i < 4; ++i)
        pergola.push_back(put(p.root, "Post", post, wood, {-7.0f + 3.0f * float(i % 2), 1.3f, -2.4f + 3.0f * float(i / 2)}));
    // Seven beams spaced 0.5 apart run from the back posts to the front ones. Their centre at 2.68
    // is the post height of 2.6 plus half a beam, so they lie on top, and their 3.6 length
    // overhangs the post centres by 0.3 at each end.
    for (int i = 0; i < 7; ++i) pergola.push_back(put(p.root, "Beam", beam, wood, {-5.5f, 2.68f, -2.4f + 0.5f * float(i)}));
    _exhibit(5, "SUN SHADOW", pergola);

    // A pale figure in a ring of eight coloured lights.
    auto marble = surface(Color(0.92f, 0.9f, 0.88f), 0.45f);
    std::vector<const Node3D*> ring = {put(p.root, "Figure", Primitives::capsule(0.42f, 1.9f, 24, 8), marble, {0, 0.95f, -0.6f}),
                                       put(p.root, "Head", Primitives::sphere(0.3f, 0.6f, 24, 12), marble, {0, 2.2f, -0.6f})};
    MeshRef bulb = Primitives::sphere(0.12f, 0.24f, 12, 6);
    for (int i = 0; i < 8; ++i) {
        const float a = glm::two_pi<float>() * float(i) / 8.0f;
        // Three cosines a third of a turn apart (2.094 radians) walk round the hue circle while
        // staying within 0 to 1. At a = 0 this gives (1, 0.25, 0.25), a red.
        const Color c = Color(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::cos(a - 2.094f), 0.5f + 0.5f * std::cos(a + 2.094f));
        const glm::vec3 at{std::cos(a) * 2.2f, 0.5f, -0.6f + std::sin(a) * 2.2f};
        ring.push_back(put(p.root, "Bulb", bulb, glowing(c, 4.0f, c), at));
        // The bulb is only the visible glow; this node is the light source. It sits 0.15 above the
        // bulb's centre, just outside its radius of 0.12, and is left out of the exhibit's parts.
        p.root->make<PointLight3D>("Light", c, 3.0f, 4.5f)->set_position(at + glm::vec3(0, 0.15f, 0));
    }
    _exhibit(5, "EIGHT POINT LIGHTS", ring);

    // Glow: orbs of rising strength and a neon ring.
    std::vector<const Node3D*> glow;
    const float strength[3] = {1.2f, 3.5f, 9.0f};
    for (int i = 0; i < 3; ++i)
        glow.push_back(put(p.root, "Orb", Primitives::sphere(0.38f, 0.76f, 24, 12), glowing(Color(0.35f, 0.85f, 1.0f), strength[i]),
                           {4.6f + 1.2f * float(i), 0.38f, 0.4f}));
    // The quarter turn about x stands the ring upright, so the camera sees it as a circle and not
    // edge on.
    glow.push_back(put(p.root, "Neon", Primitives::torus(0.9f, 1.02f, 48, 8), glowing(Color(1.0f, 0.3f, 0.6f), 5.0f),
                       {5.8f, 1.9f, -1.6f}, {glm::half_pi<float>(), 0, 0}));
    _exhibit(5, "BLOOM", glow);
}

// Page 7: pillars marching into the fog.
void Gallery3D::_build_fog() {
    Page& p = _page_root(6, "FOG", 0.3f);
    aim(p.camera, {0, 2.4f, 9.0f}, {0, 2.2f, -20.0f}, 55.0f);
    put(p.root, "Causeway", Primitives::box({9.0f, 0.3f, 120.0f}),
        shader("shaders/jungle_rock", {{"base_color", Color(0.3f, 0.3f, 0.32f)}, {"moss_amount", 0.35f}}), {0, -0.15f, -50.0f});
    auto stone = shader("shaders/jungle_rock", {{"base_color", Color(0.36f, 0.33f, 0.3f)}});
    auto lamp = glowing(Color(1.0f, 0.8f, 0.4f), 3.0f);
    MeshRef pillar = Primitives::box({1.0f, 5.0f, 1.0f}), cap = Primitives::sphere(0.3f, 0.6f, 16, 8);
    std::vector<const Node3D*> groups[3];
    // Twelve rows, 8 apart, run from z = -1 to -89. Rows 0 and 1 form the near group, 2 to 4 the
    // middle and 5 to 7, left side only, the far one. Rows 8 to 11 are built but belong to no
    // exhibit, so they carry no caption.
    for (int i = 0; i < 12; ++i) {
        const float z = -1.0f - 8.0f * float(i);
        for (float x : {-3.2f, 3.2f}) {
            MeshNode* a = put(p.root, "Pillar", pillar, stone, {x, 2.5f, z});
            // 5.3 is the pillar's height of 5 plus the lamp's radius of 0.3, which rests the lamp
            // on top.
            MeshNode* b = put(p.root, "Lamp", cap, lamp, {x, 5.3f, z});
            // The far group: one side only, so its box holds pillars rather than the fog between.
            if (i < 8 && (i < 5 || x < 0.0f)) groups[i < 2 ? 0 : (i < 5 ? 1 : 2)].insert(groups[i < 2 ? 0 : (i < 5 ? 1 : 2)].end(), {a, b});
        }
    }
    _exhibit(6, "NEAR", groups[0]);
    _exhibit(6, "20 - 35 M", groups[1]);
    _exhibit(6, "40 - 60 M", groups[2]);
}

// Page 8: exhaust, sparks and spores.
void Gallery3D::_build_particles() {
    Page& p = _page_root(7, "PARTICLES", 0.6f);
    aim(p.camera, {0, 3.4f, 11.5f}, {0, 2.3f, 0}, 50.0f);
    stage(p.root, 8.0f);
    auto dark = surface(Color(0.12f, 0.13f, 0.16f), 0.7f);
    auto ember = surface(Color(1.0f, 0.6f, 0.25f));
    ember->set_unshaded(true);
    ember->blend = Blend3D::ADD;
    ember->cast_shadows = false;
    auto spark = surface(Color(1.0f, 0.9f, 0.6f));
    spark->set_unshaded(true);
    spark->blend = Blend3D::ADD;
    spark->billboard = true;
    spark->set_albedo_texture(make_glow_texture(64));

    // The wider radius is at the top, so the nozzle flares upward. Its rim is at y = 1, where the
    // exhaust emitter is placed.
    MeshNode* nozzle = put(p.root, "Nozzle", Primitives::cylinder(0.9f, 0.45f, 1.0f, 12), dark, {-4.5f, 0.5f, 0});
    auto* exhaust = p.root->make<ParticleEmitter3D>("Exhaust", 11);
    exhaust->mesh = Primitives::sphere(0.3f, 0.6f, 8, 4);
    exhaust->material = ember;
    // The game's plume, slowed and shrunk to the exhibit's size.
    ParticleSettings3D& e = exhaust->settings();
    // Count, lifetime and colours come from ThrusterExhaust, so a change there shows here too; the
    // spread, speeds and sizes below belong to this page. settings() gives a reference, and the
    // values must be in place before the emitters are run ahead at the end of the method.
    e.amount = ThrusterExhaust::PARTICLES;
    e.lifetime = ThrusterExhaust::LIFETIME;
    e.spread_degrees = 28.0f;
    e.speed_min = 2.0f;
    e.speed_max = 4.0f;
    e.gravity = {0, 2.0f, 0};
    e.scale_min = 0.25f;
    e.scale_max = 0.6f;
    e.lifetime_randomness = 0.4f;
    e.color_ramp = ThrusterExhaust::ramp();
    // The box is relative to the emitter. It also stands for the emitter in the exhibit's world
    // bounds, so resizing it moves what counts as this exhibit's place on the screen.
    e.visibility_box = Aabb{{-2.5f, -0.5f, -2.5f}, {2.5f, 7, 2.5f}};
    exhaust->set_position({-4.5f, 1.0f, 0});
    _exhibit(7, "EXHAUST", {nozzle, exhaust});

    auto* sparks = p.root->make<ParticleEmitter3D>("Sparks", 12);
    sparks->mesh = Primitives::quad({0.12f, 0.12f});
    sparks->material = spark;
    ParticleSettings3D& k = sparks->settings();
    k.amount = 120;
    k.lifetime = 1.1f;
    k.spread_degrees = 24.0f;
    k.speed_min = 5.0f;
    k.speed_max = 8.0f;
    k.gravity = {0, -9.8f, 0};
    // The last stop has alpha 0, so sparks fade out instead of vanishing at the end of their life.
    k.color_ramp = Gradient::evenly_spaced({Color(1.0f, 0.95f, 0.7f, 1.0f), Color(1.0f, 0.55f, 0.2f, 0.9f), Color(0.6f, 0.2f, 0.1f, 0.0f)});
    // A spark sent straight up at the top speed of 8 peaks at 64 / 19.6, about 3.3, which the
    // box's height of 4 covers. Raising speed_max calls for a taller box.
    k.visibility_box = Aabb{{-3, -0.5f, -3}, {3, 4, 3}};
    sparks->set_position({0, 0.1f, 0});
    MeshNode* anvil = put(p.root, "Anvil", Primitives::cylinder(0.5f, 0.7f, 0.3f, 8, true, false), dark, {0, 0.15f, 0});
    _exhibit(7, "SPARKS", {anvil, sparks});

    auto spore_mat = surface(Color(0.55f, 1.0f, 0.85f));
    spore_mat->set_unshaded(true);
    spore_mat->blend = Blend3D::ADD;
    spore_mat->billboard = true;
    spore_mat->set_albedo_texture(make_glow_texture(64));
    auto* spores = p.root->make<ParticleEmitter3D>("Spores", 13);
    spores->mesh = Primitives::quad({0.22f, 0.22f});
    spores->material = spore_mat;
    ParticleSettings3D& s = spores->settings();
    s.amount = 90;
    s.lifetime = 5.0f;
    s.shape = ParticleSettings3D::Shape::BOX;
    s.box_extents = {1.6f, 0.3f, 1.6f};
    s.spread_degrees = 40.0f;
    s.speed_min = 0.3f;
    s.speed_max = 0.8f;
    s.gravity = {0.1f, 0.05f, 0};
    s.scale_min = 0.6f;
    s.scale_max = 1.4f;
    // Alpha is 0 at both ends and 1 in the middle, so spores fade in as well as out and do not pop
    // into view.
    s.color_ramp = Gradient::evenly_spaced({Color(0.4f, 1.0f, 0.8f, 0.0f), Color(0.5f, 1.0f, 0.9f, 1.0f), Color(0.4f, 0.8f, 1.0f, 0.0f)});
    s.visibility_box = Aabb{{-3, -1, -3}, {3, 6, 3}};
    spores->set_position({4.5f, 0.5f, 0});
    auto* shrooms = flora_cluster(p.root, {4.5f, 0, 0}, shader("shaders/bioluminescent_flora", {})).front();
    // The run below advances 150 steps of 1/60 s, or 2.5 s: more than two spark lifetimes and half
    // a spore's. It passes each emitter's global transform, so it has to come after the
    // set_position() calls.
    _exhibit(7, "SPORES", {spores, shrooms});
    // Run the emitters for a while so the page opens on them in full flow.
    for (int i = 0; i < 150; ++i)
        for (ParticleEmitter3D* em : {exhaust, sparks, spores}) em->system.update(1.0 / 60.0, em->global_transform().to_mat4());
}

// Page 9: the overworld-sized test field from the runner's eye on the pad.
void Gallery3D::_build_field() {
    Page& p = _page_root(8, "FIELD", 0.2f);
    // The lookups below search this tree, so the field has to exist before them, whether or not
    // the sky page has already made it.
    if (!_field) _field = TestField3D::build(_world, TestField3D::Counts{}, "Field");
    aim(p.camera, {34.0f, 9.0f, 6.0f}, {-6.0f, 2.5f, -34.0f}, 60.0f);
    // The names must match those TestField3D gives its nodes. The cast yields null for a node that
    // is not a Node3D, and that null would go straight into the exhibit's parts.
    auto named = [&](const char* name) { return dynamic_cast<const Node3D*>(_field->find_node(name)); };
    _exhibit(8, "JUMP ROCK", {named("JumpRock")});
    _exhibit(8, "RIDGE", {named("RidgeLeft"), named("RidgeMiddle"), named("RidgeRight")});
    // Collects only the thruster's direct children that are meshes, so other kinds of node under
    // it do not widen the exhibit's bounds. The field must contain a MainThruster, because the
    // result of the search is used at once.
    std::vector<const Node3D*> thruster;
    for (const auto& c : _field->find_node("MainThruster")->children())
        if (auto* m = dynamic_cast<const MeshNode*>(c.get())) thruster.push_back(m);
    _exhibit(8, "MAIN THRUSTER", thruster);
}

} // namespace kel::game
