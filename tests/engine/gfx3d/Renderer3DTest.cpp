// The renderer's CPU side on the null device (what headless runs do every frame): culling,
// terrain detail by distance, point lights per draw, shadow casters, sorting, tiers, and the
// global shader parameters a material draws with.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "engine/gfx/RenderDevice.h"
#include "engine/gfx3d/Environment.h"
#include "engine/gfx3d/GlobalShaderParams.h"
#include "engine/gfx3d/InstanceBatch.h"
#include "engine/gfx3d/Material3D.h"
#include "engine/gfx3d/Primitives.h"
#include "engine/gfx3d/Renderer3D.h"
#include "engine/gfx3d/StandardMaterial3D.h"

using namespace kel;

namespace {

// Feeds small scenes to Renderer3D on a null device and checks the draw lists it builds, with no
// pixels involved. Fixture owns the device, renderer and scene; a test adds items, calls render(),
// and reads the returned frame and stats(). The renderer carries state from one frame to the next
// (the last good camera, the kept shadow map, the sky's faces), so in those tests the order of
// renders is part of the check. Two tests render nothing: the tier picked from a driver's
// description, and shader globals, which live in one shared instance.
glm::mat4 at(glm::vec3 p) { return glm::translate(glm::mat4(1.0f), p); }

// dev is declared before r because r is built from *dev, and members are destroyed in reverse, so
// the device outlives the renderer.
struct Fixture {
    std::unique_ptr<RenderDevice> dev = RenderDevice::create_null({1280, 720});
    Renderer3D r{*dev};
    RenderScene3D scene;
    Fixture() {
        scene.has_camera = true; // at the origin looking down -Z
        // Pins the tier, so no test depends on the one a renderer would start with.
        r.set_quality(QualityTier::HIGH);
    }
    // The item keeps raw pointers, so the caller's mesh and material refs must last until the
    // final render. The returned reference points into scene.items; callers finish with it before
    // adding again.
    RenderItem3D& add(const MeshRef& mesh, glm::vec3 pos, const Material3D* mat = nullptr) {
        RenderItem3D item;
        item.mesh = mesh.get();
        item.material = mat;
        item.transform = at(pos);
        scene.items.push_back(item);
        return scene.items.back();
    }
    const Frame3D& render() {
        r.render(scene, {1280, 720});
        return r.last_frame();
    }
};

} // namespace

TEST(Renderer3D, CullsWhatIsOutOfViewAndSortsWhatIsIn) {
    Fixture fx;
    // Two meshes of the same shape: one shared mesh would let both opaque boxes merge into one
    // instanced draw, leaving no order to check.
    MeshRef box = Primitives::box({1, 1, 1}), other = Primitives::box({1, 1, 1});
    auto glass = StandardMaterial3D::create(Color(1, 1, 1, 0.5f));
    glass->set_translucent(true);
    fx.add(box, {0, 0, -20});
    fx.add(other, {0, 0, -5});
    fx.add(box, {0, 0, 10});     // behind
    fx.add(box, {300, 0, -10});  // far to the side
    // Added near first, so the far-to-near order has to come from the sort.
    fx.add(box, {0, 0, -8}, glass.get());
    fx.add(box, {1, 0, -30}, glass.get());
    RenderItem3D& ranged = fx.add(box, {0, 0, -60});
    // Straight ahead and in view, but 60 m away against a range of 40, so distance alone drops it:
    // the third of the three culled.
    ranged.visibility_range = 40.0f;
    const Frame3D& f = fx.render();
    ASSERT_EQ(f.opaque_draws.size(), 2u);
    EXPECT_LT(f.opaque_draws[0].depth, f.opaque_draws[1].depth) << "opaque near to far";
    ASSERT_EQ(f.translucent_draws.size(), 2u);
    EXPECT_GT(f.translucent_draws[0].depth, f.translucent_draws[1].depth) << "translucent far to near";
    EXPECT_EQ(fx.r.stats().items, 7u);
    EXPECT_EQ(fx.r.stats().items_culled, 3u);
    EXPECT_EQ(fx.r.stats().triangles, 4u * 12u);

    fx.scene.has_camera = false;
    fx.r.render(fx.scene, {1280, 720});
    EXPECT_EQ(fx.r.stats().draw_calls, 0u) << "no camera, nothing drawn";
}

TEST(Renderer3D, SplitTerrainDrawsNearChunksFinerAndMergesNeighbours) {
    Fixture fx;
    // A flat 201 x 201 grid, 1 m apart, centred like the overworld's terrain.
    MeshArrays a;
    for (int iz = 0; iz < 201; ++iz)
        for (int ix = 0; ix < 201; ++ix) a.positions.push_back({float(ix) - 100.0f, 0.0f, float(iz) - 100.0f});
    a.normals.assign(a.positions.size(), glm::vec3(0, 1, 0));
    MeshRef terrain = Mesh::create(a);
    // 200 cells a side in chunks of 20 make 10 x 10 = 100 chunks, each with three levels; the
    // bounds on chunks_drawn below are out of that hundred.
    ASSERT_TRUE(terrain->split_grid(201, 201, 20, 3));
    RenderScene3D& s = fx.scene;
    s.camera.world = at({0, 2, 0});
    fx.add(terrain, {0, 0, 0});
    const Frame3D& f = fx.render();
    // Looking down -Z: about half the chunks are ahead, none wholly behind is drawn.
    const size_t chunks = fx.r.stats().chunks_drawn;
    EXPECT_GT(chunks, 30u);
    EXPECT_LT(chunks, 80u);
    size_t tris = 0;
    for (const DrawCall3D& d : f.opaque_draws) tris += d.index_count / 3;
    EXPECT_LT(tris, terrain->triangle_count() / 3) << "far chunks are coarser";
    EXPECT_LT(f.opaque_draws.size(), chunks) << "neighbouring chunks of one level merge into one draw";
    // Full detail is drawn where the camera stands (2 m above the chunk under it).
    bool near_full = false;
    // Full detail's indices come first in the mesh, so a first_index below full_index_count()
    // marks the finest level. A depth of at most 2 picks the ground under the camera.
    for (const DrawCall3D& d : f.opaque_draws) near_full |= d.first_index < terrain->full_index_count() && d.depth <= 2.0f;
    EXPECT_TRUE(near_full);

    fx.r.set_quality(QualityTier::LOW);
    fx.render();
    size_t low_tris = 0;
    for (const DrawCall3D& d : fx.r.last_frame().opaque_draws) low_tris += d.index_count / 3;
    EXPECT_LT(low_tris, tris) << "the low tier turns coarse sooner";
}

TEST(Renderer3D, ACameraThatIsNotFiniteDrawsFromTheLastGoodOne) {
    Fixture fx;
    MeshArrays a;
    for (int iz = 0; iz < 101; ++iz)
        for (int ix = 0; ix < 101; ++ix) a.positions.push_back({float(ix) - 50.0f, 0.0f, float(iz) - 50.0f});
    a.normals.assign(a.positions.size(), glm::vec3(0, 1, 0));
    MeshRef terrain = Mesh::create(a);
    ASSERT_TRUE(terrain->split_grid(101, 101, 10, 3));
    fx.add(terrain, {0, 0, 0});
    MeshRef box = Primitives::box({1, 1, 1});
    fx.add(box, {0, 1, -5});
    fx.scene.camera.world = at({3, 2, 4});
    // Index ranges identify both the chunks and their levels, so equal lists mean the same culling
    // and the same detail.
    auto draws = [&] {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const DrawCall3D& d : fx.render().opaque_draws) out.emplace_back(d.first_index, d.index_count);
        return out;
    };
    // Has to come first: this frame gives the renderer the good camera it falls back on.
    const auto good = draws();
    ASSERT_FALSE(good.empty());
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The last one keeps a finite position and spoils only the rotation, so checking the position
    // alone would not catch it.
    for (const glm::mat4& bad : {glm::mat4(nan), at({nan, 2, 4}), at({inf, 0, 0}), glm::rotate(at({3, 2, 4}), nan, glm::vec3(0, 1, 0))}) {
        fx.scene.camera.world = bad;
        EXPECT_EQ(draws(), good) << "the frame of the last good camera, not a crash or an empty frame";
        EXPECT_TRUE(std::isfinite(fx.r.last_frame().camera_position.x));
    }
    fx.scene.camera.world = at({3, 2, 4});
    fx.scene.camera.fov_degrees = nan;
    EXPECT_EQ(draws(), good);
}

TEST(Renderer3D, EachDrawGetsTheNearestLightsThatReachItAtMostEight) {
    Fixture fx;
    MeshRef box = Primitives::box({1, 1, 1});
    // Both boxes share mesh and material, yet stay two draws because their lights differ.
    fx.add(box, {0, 0, -10});
    fx.add(box, {40, 0, -60});
    // Three rows of four, 2 m up. The farthest is about 3.2 m from the near box's centre, within
    // the reach of 6, so twelve compete for eight places.
    for (int i = 0; i < 12; ++i) fx.scene.lights.push_back({{float(i % 4) - 1.5f, 2.0f, -10.0f + float(i / 4)}, Color::white(), 1.0f, 6.0f});
    fx.scene.lights.push_back({{0, 0, 30}, Color::white(), 1.0f, 5.0f}); // behind, out of view
    const Frame3D& f = fx.render();
    EXPECT_EQ(fx.r.stats().lights_in_view, 12u);
    ASSERT_EQ(f.opaque_draws.size(), 2u);
    EXPECT_EQ(f.opaque_draws[0].light_count, 8);
    EXPECT_EQ(f.opaque_draws[1].light_count, 0) << "the far box is out of every light's range";
}

TEST(Renderer3D, RepeatsOfOneMeshAndMaterialDrawAsOneInstancedCall) {
    Fixture fx;
    MeshRef body = Primitives::box({0.5f, 1.8f, 0.5f}), visor = Primitives::box({0.2f, 0.05f, 0.05f});
    auto cloth = StandardMaterial3D::create(Color(0.2f, 0.1f, 0.3f));
    auto glow = StandardMaterial3D::create(Color(1, 0.5f, 0.7f));
    glow->cast_shadows = false;
    auto sheath = StandardMaterial3D::create(Color(0.4f, 0.8f, 1.0f, 0.3f));
    sheath->blend = Blend3D::ADD;
    sheath->set_unshaded(true); // unshaded: no lights of its own to tell its draws apart
    auto glass = StandardMaterial3D::create(Color(1, 1, 1, 0.5f));
    glass->set_translucent(true);
    // A squad of twelve: body and visor each, a sheath that adds light, a pane that blends over.
    for (int i = 0; i < 12; ++i) {
        const glm::vec3 p(float(i % 4) * 2.0f - 3.0f, 0.0f, -12.0f - float(i / 4) * 3.0f);
        fx.add(body, p, cloth.get());
        fx.add(visor, p + glm::vec3(0, 1.5f, 0.3f), glow.get());
        fx.add(body, p, sheath.get()).cast_shadows = false;
        fx.add(visor, p, glass.get());
    }
    fx.add(body, {0, 0, -8}); // the same mesh, another material: a draw of its own
    // The reach of 1.5 covers that trooper's body and visor; the next column is 2 m over. So cloth
    // and glow each split into draws of 1 and 11 instances, and with the plain body the opaque
    // list has 5 draws.
    fx.scene.lights.push_back({{-3, 1, -12}, Color::white(), 1.0f, 1.5f}); // reaches the nearest left trooper only
    fx.scene.sun = {true, glm::normalize(glm::vec3(0.3f, -1.0f, -0.4f)), Color::white(), 2.0f, true, 70.0f, 1.0f};
    const Frame3D& f = fx.render();
    // Totals the draws and instances of one material; the comma keeps both updates under the if.
    auto count = [&](const std::vector<DrawCall3D>& list, const Material3D* m) {
        uint32_t draws = 0, instances = 0;
        for (const DrawCall3D& d : list)
            if (d.material == m) ++draws, instances += d.instance_count;
        return std::pair(draws, instances);
    };
    EXPECT_EQ(count(f.opaque_draws, cloth.get()), std::pair(2u, 12u)) << "the one the light reaches apart, the rest together";
    EXPECT_EQ(count(f.opaque_draws, glow.get()), std::pair(2u, 12u));
    EXPECT_EQ(count(f.translucent_draws, sheath.get()), std::pair(1u, 12u)) << "added light: any order";
    EXPECT_EQ(count(f.translucent_draws, glass.get()), std::pair(12u, 12u)) << "blended panes keep far to near";
    // Point lights do not matter to the sun's shadow map, so the body that was set apart above
    // joins the rest here.
    EXPECT_EQ(count(f.shadow_draws, cloth.get()), std::pair(1u, 12u));
    EXPECT_EQ(count(f.shadow_draws, glow.get()), std::pair(0u, 0u));
    EXPECT_EQ(f.opaque_draws.size(), 5u);
    for (const DrawCall3D& d : f.opaque_draws)
        if (d.material == cloth.get() && d.instance_count == 12 - 1) {
            // Every instance of the merged draw is one of the squad's bodies, each once.
            std::vector<float> xz;
            for (uint32_t i = 0; i < d.instance_count; ++i) {
                const glm::vec3 o = f.instances[d.instance_first + i].origin();
                // Folds x and z into one number: columns are 200 apart and z spans only 6, so no
                // two bodies share a value. Sorting brings repeats side by side for adjacent_find.
                xz.push_back(o.x * 100.0f + o.z);
            }
            std::sort(xz.begin(), xz.end());
            EXPECT_EQ(std::adjacent_find(xz.begin(), xz.end()), xz.end());
        }
    for (size_t i = 1; i < f.opaque_draws.size(); ++i) EXPECT_LE(f.opaque_draws[i - 1].depth, f.opaque_draws[i].depth);
}

TEST(Renderer3D, SunShadowsTakeOpaqueCastersOnly) {
    Fixture fx;
    MeshRef box = Primitives::box({1, 1, 1});
    auto glass = StandardMaterial3D::create(Color(1, 1, 1, 0.5f));
    glass->set_translucent(true);
    MeshRef other = Primitives::box({1, 1, 1});
    fx.add(box, {0, 0, -10});
    fx.add(box, {2, 0, -12}, glass.get());
    fx.add(other, {-2, 20, 4}); // behind and above the camera: its shadow falls into view
    fx.add(box, {0, 0, 6});   // behind the camera, its shadow falls behind it too
    fx.add(box, {-40, 0, -10}); // off to the side, its shadow falls down and away
    // Light moves 0.3 in x and -0.4 in z for each metre it falls: from (-2, 20, 4) the shadow
    // reaches y = 0 at (4, 0, -4), ahead of the camera.
    fx.scene.sun = {true, glm::normalize(glm::vec3(0.3f, -1.0f, -0.4f)), Color::white(), 2.0f, true, 70.0f, 1.0f};
    const Frame3D& f = fx.render();
    EXPECT_TRUE(f.shadows);
    ASSERT_EQ(f.shadow_draws.size(), 2u);
    EXPECT_EQ(fx.r.stats().shadow_draw_calls, 2u);
    EXPECT_EQ(f.instances[f.shadow_draws[0].instance_first].origin(), glm::vec3(0, 0, -10));
    EXPECT_EQ(f.instances[f.shadow_draws[1].instance_first].origin(), glm::vec3(-2, 20, 4));
    // The two left out lie inside the shadow map's square: the map is not what dropped them.
    for (glm::vec3 p : {glm::vec3(0, 0, 6), glm::vec3(-40, 0, -10)}) {
        const glm::vec4 c = f.shadow_view_projection * glm::vec4(p, 1.0f);
        // In clip space a point is inside when |x|, |y| and |z| stay below w; the 0.95 keeps these
        // clear of the edge.
        EXPECT_LT(glm::max(glm::abs(c.x), glm::max(glm::abs(c.y), glm::abs(c.z))), c.w * 0.95f);
    }
    // The shadow map's texel grid: moving the camera a little keeps the projection on it.
    glm::vec4 o1 = f.shadow_matrix * glm::vec4(0, 0, 0, 1);
    fx.scene.camera.world = at({0.013f, 0, 0});
    fx.render();
    glm::vec4 o2 = fx.r.last_frame().shadow_matrix * glm::vec4(0, 0, 0, 1);
    const float texel = fx.r.last_frame().shadow_params.x;
    // shadow_params.x is the size of a texel in the matrix's units, so this is the shift counted
    // in texels, which must come out whole.
    float shift = (o2.x - o1.x) / texel;
    EXPECT_NEAR(shift, std::round(shift), 1e-2f) << "moves by whole texels only";

    fx.r.set_quality(QualityTier::LOW);
    fx.render();
    EXPECT_EQ(fx.r.last_frame().quality.shadow_map_size, 1024);
    fx.scene.sun.shadows = false;
    fx.render();
    EXPECT_TRUE(fx.r.last_frame().shadow_draws.empty());
}

// The ground and kept batches go into a shadow map kept between frames: drawn again when the
// view moves by a step of the map's grid, the sun turns, or one of them changes; never for a
// moving caster, which is drawn every frame on its own.
TEST(Renderer3D, TheKeptShadowMapIsRedrawnOnlyWhenWhatItHoldsOrWhereItLiesChanges) {
    Fixture fx;
    MeshArrays a;
    for (int iz = 0; iz < 101; ++iz)
        for (int ix = 0; ix < 101; ++ix) a.positions.push_back({float(ix) - 50.0f, 0.0f, float(iz) - 50.0f});
    a.normals.assign(a.positions.size(), glm::vec3(0, 1, 0));
    MeshRef ground = Mesh::create(a), box = Primitives::box({1, 1, 1});
    ASSERT_TRUE(ground->split_grid(101, 101, 10, 3));
    InstanceBatch plants(8);
    for (int i = 0; i < 8; ++i) plants.set_transform(i, at({float(i) * 2.0f - 8.0f, 0.5f, -12.0f}));
    fx.add(ground, {0, 0, 0});
    RenderItem3D& flora = fx.add(box, {0, 0, 0});
    flora.instances = plants.instances();
    // A batch with a version goes into the kept map; the plain box added next does not.
    flora.instances_version = plants.version();
    fx.add(box, {1, 0.5f, -6}); // a trooper: moves every frame
    fx.scene.camera.world = at({0, 2, 0});
    const glm::vec3 sun = glm::normalize(glm::vec3(0.3f, -1.0f, -0.4f));
    fx.scene.sun = {true, sun, Color::white(), 2.0f, true, 40.0f, 1.0f};
    // Every call renders a frame, so each check below also sets what the next one is compared
    // with.
    auto redraws = [&] { return fx.render().shadow_static_redraw; };

    EXPECT_TRUE(redraws()) << "first sight";
    const Frame3D& f = fx.r.last_frame();
    ASSERT_FALSE(f.static_shadow_draws.empty());
    ASSERT_EQ(f.shadow_draws.size(), 1u) << "the moving box alone";
    EXPECT_EQ(fx.r.stats().shadow_draw_calls, f.static_shadow_draws.size() + 1);
    EXPECT_FALSE(redraws());
    EXPECT_EQ(fx.r.stats().shadow_draw_calls, 1u) << "only the moving caster is drawn";
    for (int i = 0; i < 10; ++i) {
        fx.scene.items[2].transform = at({1.0f + 0.1f * float(i), 0.5f, -6});
        EXPECT_FALSE(redraws()) << "a moving caster leaves the kept map alone";
    }
    fx.scene.camera.world = at({0.01f, 2, 0});
    EXPECT_FALSE(redraws()) << "a centimetre is within a step of the grid";
    fx.scene.camera.world = at({3.0f, 2, 0});
    EXPECT_TRUE(redraws()) << "three metres is not";
    EXPECT_FALSE(redraws());
    // Both turns start from the first sun, so they are offsets of 0.001 and 0.05 rather than a
    // growing sum.
    fx.scene.sun.direction = glm::normalize(sun + glm::vec3(0.001f, 0, 0));
    EXPECT_FALSE(redraws()) << "the sun turned by less than a step";
    fx.scene.sun.direction = glm::normalize(sun + glm::vec3(0.05f, 0, 0));
    EXPECT_TRUE(redraws());
    plants.set_transform(3, at({0, 0.5f, -14.0f}));
    // The item holds a copy of the version, so it is refreshed to announce the change.
    fx.scene.items[1].instances_version = plants.version();
    EXPECT_TRUE(redraws()) << "a plant moved";
    fx.r.set_quality(QualityTier::LOW);
    EXPECT_TRUE(redraws()) << "the map's size changed";
    fx.scene.sun.shadows = false;
    EXPECT_FALSE(redraws());
    EXPECT_TRUE(fx.r.last_frame().static_shadow_draws.empty());
}

TEST(Renderer3D, SoftwareRenderersStartOnTheLowTier) {
    // llvmpipe and softpipe are Mesa's software rasterizers; the name is found inside a longer
    // description.
    EXPECT_TRUE(Renderer3D::is_software_renderer("4.5 (Core Profile) Mesa 22.3.6 / llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_TRUE(Renderer3D::is_software_renderer("3.3 / softpipe"));
    EXPECT_FALSE(Renderer3D::is_software_renderer("4.6.0 NVIDIA 535.54 / NVIDIA GeForce RTX 3060"));
    // The browser's words: Chromium's SwiftShader fallback, a GPU, and a renderer it hides.
    const std::pair<const char*, QualityTier> starts[] = {
        {"OpenGL ES 3.0 (WebGL 2.0 (OpenGL ES 3.0 Chromium)) / ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device "
         "(Subzero) (0x0000C0DE)), SwiftShader driver)", QualityTier::LOW},
        {"OpenGL ES 3.0 (WebGL 2.0) / ANGLE (NVIDIA, NVIDIA GeForce GTX 1650 Direct3D11 vs_5_0 ps_5_0)", QualityTier::HIGH},
        {"OpenGL ES 3.0 (WebGL 2.0) / unknown renderer", QualityTier::LOW},
        {"4.6.0 NVIDIA 535.54 / NVIDIA GeForce RTX 3060", QualityTier::HIGH},
    };
    // A renderer the browser hides starts low: with no name to go by, the cheaper tier is chosen.
    for (const auto& [desc, tier] : starts) EXPECT_EQ(Renderer3D::default_tier(desc), tier) << desc;
    QualityTier t;
    EXPECT_TRUE(parse_quality_tier("LOW", t));
    EXPECT_EQ(t, QualityTier::LOW);
    EXPECT_FALSE(parse_quality_tier("ultra", t));
}

TEST(Renderer3D, GlobalShaderParametersReachMaterialsUnlessTheyOverride) {
    GlobalShaderParams& g = GlobalShaderParams::instance();
    // The globals are one instance for the whole process, so the test clears them at both ends to
    // keep its values from other tests.
    g.clear();
    Shader3DRef s = Shader3D::from_source("test_globals", Shader3DKind::SURFACE,
                                          "uniform float solar_distance; //= 0.25\n"
                                          "uniform float frost; //= 0.5\n"
                                          "void fragment() { ALBEDO = vec3(solar_distance, frost, 0.0); }\n");
    auto a = ShaderMaterial3D::create(s), b = ShaderMaterial3D::create(s);
    EXPECT_FLOAT_EQ(a->draw_value("solar_distance").v[0], 0.25f) << "undeclared: the shader's default";
    // Declaring fixes the kind as well as a starting value: set() then takes a float and refuses a
    // vec2, and it refuses a name never declared.
    g.declare("solar_distance", 0.0f);
    EXPECT_FALSE(g.set("solar_distance", glm::vec2(1, 2))) << "a value of another kind is refused";
    EXPECT_FALSE(g.set("no_such_name", 1.0f));
    const uint64_t rev = g.revision();
    EXPECT_TRUE(g.set("solar_distance", 0.8f));
    EXPECT_GT(g.revision(), rev);
    // draw_value() prefers the material's own value, then the global, then the shader's default.
    // Clearing b's value below therefore uncovers 0.8, not 0.25.
    b->set_param("solar_distance", 0.1f);
    EXPECT_FLOAT_EQ(a->draw_value("solar_distance").v[0], 0.8f) << "the global";
    EXPECT_FLOAT_EQ(b->draw_value("solar_distance").v[0], 0.1f) << "the material's own wins";
    EXPECT_FLOAT_EQ(a->draw_value("frost").v[0], 0.5f);
    b->clear_param("solar_distance");
    EXPECT_FLOAT_EQ(b->draw_value("solar_distance").v[0], 0.8f);
    g.clear();
}

TEST(Renderer3D, TheSkyIsDrawnWholeOnFirstSightAndOnJumpsElseAFaceAtATime) {
    Fixture fx;
    Environment env;
    Shader3DRef sky = Shader3D::from_source("test_sky_faces", Shader3DKind::SKY,
                                            "uniform float dusk; //= 0.0\n"
                                            "void sky() { SKY_COLOR = vec3(EYEDIR.y * (1.0 - dusk)); }\n");
    auto mat = ShaderMaterial3D::create(sky);
    env.sky = mat;
    // A plain pointer to a local, which has to stay alive through every render here.
    fx.scene.environment = &env;
    auto faces = [&] {
        // One bit for each face: the loop counts the low six.
        const uint8_t f = fx.render().sky_faces;
        int n = 0;
        for (int i = 0; i < 6; ++i) n += (f >> i) & 1;
        return n;
    };
    EXPECT_EQ(faces(), 6) << "first sight";
    EXPECT_EQ(faces(), 0) << "nothing changed";
    // A gradual change: every face once, one at a time, a few frames apart.
    uint8_t seen = 0;
    int drawn = 0, frames = 0;
    for (; frames < 40 && seen != 0x3f; ++frames) {
        // Steps of 0.01 count as gradual; the later leap to 0.9, from 0.4 at most, is a jump.
        mat->set_param("dusk", 0.01f * float(frames + 1));
        const uint8_t f = fx.render().sky_faces;
        // f & (f - 1) clears the lowest set bit, so 0 means none or one: 4 & 3 is 0, but 6 & 5 is
        // 4.
        EXPECT_LE(f & (f - 1), 0) << "at most one face a frame";
        seen |= f;
        drawn += f != 0;
    }
    EXPECT_EQ(seen, 0x3f);
    // Six draws for six faces, so none was drawn twice before all had their turn.
    EXPECT_EQ(drawn, 6);
    // Six draws with at least one idle frame between them take 6 + 5 = 11 frames.
    EXPECT_GE(frames, 11);
    mat->set_param("dusk", 0.9f);
    EXPECT_EQ(faces(), 6) << "a jump";
    fx.r.set_quality(QualityTier::LOW);
    EXPECT_EQ(faces(), 6) << "a new tier starts over";
}

TEST(Renderer3D, DynamicScaleShrinksOnlyTheWorldsTarget) {
    Fixture fx;
    MeshRef box = Primitives::box({1, 1, 1});
    fx.add(box, {0, 0, -5});
    EXPECT_EQ(fx.render().target, glm::ivec2(1280, 720));
    fx.r.set_dynamic_scale(0.5f);
    const Frame3D& f = fx.render();
    EXPECT_EQ(f.target, glm::ivec2(640, 360));
    EXPECT_EQ(f.drawable, glm::ivec2(1280, 720)) << "what the 2D layers draw over stays whole";
    EXPECT_TRUE(f.post) << "the smaller target is blitted up";
    fx.r.set_quality(QualityTier::LOW);   // 60 % of its own: the dynamic scale multiplies it
    // 0.6 * 0.5 = 0.3 of the window: 1280 gives 384 and 720 gives 216.
    EXPECT_EQ(fx.render().target, glm::ivec2(384, 216));
    // NaN counts as no scaling: the target returns to 60 % alone, 768 x 432, not to the 0.5 set
    // before.
    fx.r.set_dynamic_scale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(fx.render().target, glm::ivec2(768, 432));
}
