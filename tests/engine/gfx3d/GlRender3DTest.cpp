// The 3D renderer on real OpenGL (SDL's offscreen driver: Mesa's software rasteriser, no
// display needed): its programs compile and link as GLSL 3.30 and GLSL ES 3.00, a lit scene
// draws in both tiers, and a global shader parameter reaches the pixels. Skipped, with the
// reason, where no GL context can be had.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/gfx/RenderDevice.h"
#include "engine/gfx3d/Environment.h"
#include "engine/gfx3d/GlobalShaderParams.h"
#include "engine/gfx3d/InstanceBatch.h"
#include "engine/gfx3d/Material3D.h"
#include "engine/gfx3d/Primitives.h"
#include "engine/gfx3d/Renderer3D.h"
#include "engine/gfx3d/StandardMaterial3D.h"
#include "support/GlWindow.h"

using namespace kel;

namespace {

constexpr int W = 160, H = 90;

// One variant per switch that changes the code, and every switch together.
const uint32_t VARIANTS[] = {
    0,
    Shader3DFeature::DEPTH_ONLY,
    Shader3DFeature::FOG | Shader3DFeature::SHADOWS | Shader3DFeature::SOFT_SHADOWS | Shader3DFeature::SKY_REFLECTIONS,
    Shader3DFeature::FOG | Shader3DFeature::SHADOWS | Shader3DFeature::TONEMAP,
    Shader3DFeature::UNSHADED | Shader3DFeature::FOG | Shader3DFeature::BILLBOARD | Shader3DFeature::TONEMAP,
};

// Rec. 709 weights applied to the stored bytes as they are, without undoing the display curve.
// They add up to 1, so white gives 1.0 and black 0; alpha is ignored.
double luma(const Image& img, int x, int y) {
    const uint8_t* p = img.at(x, y);
    return (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255.0;
}

// Standard deviation of the luma over the whole image: the root of the mean square less the
// squared mean. One flat colour gives 0, and half black with half white gives 0.5.
double spread(const Image& img) {
    double sum = 0, sum2 = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            double l = luma(img, x, y);
            sum += l;
            sum2 += l * l;
        }
    double n = double(img.width) * img.height, m = sum / n;
    // For a flat image rounding can leave the difference slightly below zero; without the max the
    // root would then be NaN.
    return std::sqrt(std::max(0.0, sum2 / n - m * m));
}

} // namespace

TEST(GlRender3D, ProgramsCompileAsDesktopGlAndGlslEs) {
    for (auto api : {test::GlWindow::Api::GL33_CORE, test::GlWindow::Api::GLES30}) {
        const bool es = api == test::GlWindow::Api::GLES30;
        SCOPED_TRACE(es ? "GLSL ES 3.00" : "GLSL 3.30");
        test::GlWindow gl(W, H, api);
        // The skip returns from the whole test, so when the first API has no context the second is
        // not tried.
        if (!gl.ok()) GTEST_SKIP() << "no OpenGL context could be created: " << gl.why;
        // Declared after the window, so it is destroyed before it, while the GL context is still
        // there.
        auto dev = RenderDevice::create_gl({W, H});
        ASSERT_TRUE(dev);
        // Reads the sky built-ins (fog colour, view direction, sun) beside a uniform of its own,
        // so the code wrapped around a custom sky has to declare them in both GLSL dialects.
        Shader3DRef sky = Shader3D::from_source("test_sky", Shader3DKind::SKY,
                                                "uniform float haze; //= 0.5\n"
                                                "void sky() { SKY_COLOR = mix(FOG_COLOR, vec3(0.2, 0.4, 0.9), EYEDIR.y) + SUN_COLOR * SUN_ENERGY * pow(max(dot(EYEDIR, SUN_DIRECTION), 0.0), 200.0) * haze; }\n");
        // Brings together what a custom surface can use: a matrix and a sampler uniform with
        // defaults, the noise helper kel_fbm3, and a vertex part with its own uniform that reads
        // TIME and INSTANCE_ORIGIN.
        Shader3DRef swaying = Shader3D::from_source("test_sway", Shader3DKind::SURFACE,
                                                    "uniform mat3 tint; //= 1.0\nuniform sampler2D pattern; //= black\n"
                                                    "void fragment() { ALBEDO = tint * srgb_to_linear(COLOR.rgb) * texture(pattern, UV).rgb; EMISSION = vec3(kel_fbm3(WORLD_POSITION, 3)); }\n",
                                                    "uniform float sway; //= 0.1\nvoid vertex() { VERTEX.x += sin(TIME + INSTANCE_ORIGIN.x) * sway * VERTEX.y; }\n");
        for (const Shader3DRef& s : {Shader3D::standard(), swaying}) {
            for (uint32_t f : VARIANTS) {
                // prepare() reports whether the program built on this context; the bit set in the
                // message tells which variant failed, and error() why.
                const ShaderProgramRef& p = s->variant(f);
                EXPECT_TRUE(dev->prepare(*p)) << s->name() << " variant " << f << ": " << p->error();
            }
        }
        EXPECT_TRUE(dev->prepare(*sky->variant(0))) << sky->variant(0)->error();
        for (auto which : {PostProgram3D::BACKGROUND, PostProgram3D::BLOOM_PREFILTER, PostProgram3D::BLOOM_BLUR,
                           PostProgram3D::COMPOSITE, PostProgram3D::SKY_DOWNSAMPLE}) {
            // Each of the five post programs is built with all four sets, so 5 x 4 = 20 programs
            // for each API.
            for (uint32_t f : {0u, Shader3DFeature::TONEMAP | Shader3DFeature::BLOOM, uint32_t(Shader3DFeature::FXAA),
                               Shader3DFeature::FXAA | Shader3DFeature::TONEMAP | Shader3DFeature::BLOOM}) {
                const ShaderProgramRef& p = Shader3D::post_program(which, f);
                EXPECT_TRUE(dev->prepare(*p)) << p->name() << ": " << p->error();
            }
        }
    }
}

TEST(GlRender3D, ALitSceneDrawsInBothTiersAndGlobalsReachThePixels) {
    test::GlWindow gl(W, H);
    if (!gl.ok()) GTEST_SKIP() << "no OpenGL context could be created: " << gl.why;
    auto dev = RenderDevice::create_gl({W, H});
    ASSERT_TRUE(dev);
    dev->set_shader_time(1.0);
    // Opened before the renderer is made, so that errors logged during its construction and in
    // both tiers reach the check after the loop.
    LogCapture log;
    Renderer3D r(*dev);

    Environment env;
    env.glow_enabled = true;
    env.fog_enabled = true;
    env.fog_density = 0.02f;
    env.sky = ShaderMaterial3D::create(Shader3D::from_source("test_sky2", Shader3DKind::SKY,
                                                             "void sky() { SKY_COLOR = mix(vec3(0.5, 0.35, 0.2), vec3(0.1, 0.2, 0.6), max(EYEDIR.y, 0.0)); }\n"));
    MeshRef box = Primitives::box({1, 1, 1}), ground = Primitives::plane({40, 40});
    auto stone = StandardMaterial3D::create(Color(0.6f, 0.55f, 0.5f));
    auto glow = StandardMaterial3D::create(Color(0.1f, 0.1f, 0.1f));
    glow->set_emission(Color(1.0f, 0.6f, 0.15f));
    glow->set_emission_strength(4.0f);

    RenderScene3D scene;
    scene.has_camera = true;
    // lookAt gives the world-to-camera matrix, while camera.world places the camera in the world,
    // hence the inverse.
    scene.camera.world = glm::inverse(glm::lookAt(glm::vec3(0, 2, 4), glm::vec3(0, 0.5f, 0), glm::vec3(0, 1, 0)));
    scene.environment = &env;
    // The direction is the way the light travels: down, and toward -x and -z.
    scene.sun = {true, glm::normalize(glm::vec3(-0.4f, -1.0f, -0.3f)), Color(1, 0.93f, 0.8f), 2.6f, true, 70.0f, 1.0f};
    scene.lights.push_back({{1.5f, 1.0f, 1.0f}, Color(0.3f, 0.9f, 1.0f), 3.0f, 6.0f});
    RenderItem3D item;
    // Items hold plain pointers, so the refs above must outlive the scene. push_back copies the
    // item, which is then changed and pushed again: the first box keeps the stone material from
    // the ground, the second replaces it.
    item.mesh = ground.get();
    item.material = stone.get();
    scene.items.push_back(item);
    item.mesh = box.get();
    item.transform = glm::translate(glm::mat4(1.0f), glm::vec3(-0.8f, 0.5f, 0));
    scene.items.push_back(item);
    item.material = glow.get();
    item.transform = glm::translate(glm::mat4(1.0f), glm::vec3(0.9f, 0.5f, 0));
    scene.items.push_back(item);

    // Both tiers run on the same renderer, so this also covers changing the quality after frames
    // have been drawn.
    for (QualityTier tier : {QualityTier::HIGH, QualityTier::LOW}) {
        SCOPED_TRACE(quality_tier_name(tier));
        r.set_quality(tier);
        dev->begin_frame(Color::black());
        r.render(scene, {W, H});
        dev->end_frame();
        EXPECT_GT(r.stats().shadow_draw_calls, 0u);
        Image img = dev->read_pixels();
        ASSERT_EQ(img.width, W);
        EXPECT_GT(spread(img), 0.05) << "a picture, not one colour";
        EXPECT_GT(luma(img, W / 2, 4), 0.05) << "the sky at the top";
        // The glowing box is the brightest thing; its bloom lights the ground beside it.
        glm::vec2 glow_px{W * 0.5f + 0.9f / 4.0f * W * 0.45f, H * 0.62f};
        // Reads pixel 96, 55: across 80 + 0.9 / 4 x 160 x 0.45 = 96.2 and down 90 x 0.62 = 55.8,
        // both cut to whole numbers. This estimates where the glowing box lands, so moving the box
        // or the camera means working it out again.
        EXPECT_GT(luma(img, int(glow_px.x), int(glow_px.y)), 0.7);
    }
    EXPECT_EQ(log.text(LogLevel::ERROR), "");

    // A global parameter drives an unshaded surface; a material's own value wins.
    GlobalShaderParams& g = GlobalShaderParams::instance();
    // The parameters are one instance for the whole process. Clearing here drops what earlier
    // tests left, and clearing at the end keeps these values from later ones.
    g.clear();
    g.declare("solar_distance", 0.2f);
    Shader3DRef s = Shader3D::from_source("test_global_px", Shader3DKind::SURFACE,
                                          "uniform float solar_distance; //= 0.0\nvoid fragment() { ALBEDO = vec3(solar_distance); }\n");
    auto flat = ShaderMaterial3D::create(s);
    // Without lighting the pixel depends on solar_distance alone, not on a sun or ambient light.
    flat->unshaded = true;
    RenderScene3D plain;
    plain.has_camera = true;
    plain.camera.world = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 3));
    RenderItem3D wall;
    wall.mesh = Primitives::quad({20, 20}).get();
    MeshRef wall_mesh = Primitives::quad({20, 20});
    wall.mesh = wall_mesh.get();
    wall.material = flat.get();
    plain.items.push_back(wall);
    auto centre = [&] {
        dev->begin_frame(Color::black());
        r.render(plain, {W, H});
        return luma(dev->read_pixels(), W / 2, H / 2);
    };
    // The loop above left the renderer in the LOW tier.
    r.set_quality(QualityTier::HIGH);
    const double dim = centre();
    // Only the global changes between the two frames; shader and material stay as they are, so the
    // new value has to be picked up when drawing.
    g.set("solar_distance", 0.8f);
    const double bright = centre();
    EXPECT_GT(dim, 0.1);
    EXPECT_GT(bright, dim + 0.2);
    // The global is still 0.8, so a black pixel shows that the material's value wins, and that a
    // value of zero counts as set.
    flat->set_param("solar_distance", 0.0f);
    EXPECT_LT(centre(), 0.02);
    g.clear();
}

// The grade under a strongly tinted light: the white balance takes most of the tint out and
// the tone curve applied to colours whole keeps a saturated crimson saturated, where the plain
// channel-by-channel grade turns it toward the light's own colour and bleaches it.
TEST(GlRender3D, TheGradeKeepsHueAndSaturationUnderATintedLight) {
    test::GlWindow gl(W, H);
    if (!gl.ok()) GTEST_SKIP() << "no OpenGL context could be created: " << gl.why;
    auto dev = RenderDevice::create_gl({W, H});
    ASSERT_TRUE(dev);
    dev->set_shader_time(1.0);
    Renderer3D r(*dev);
    // A night-blue sun and sky, like the deepest freeze.
    Environment env;
    env.ambient_color = Color(0.3f, 0.38f, 0.58f);
    env.ambient_energy = 0.85f;
    env.exposure = 1.4f;
    MeshRef wall_mesh = Primitives::quad({20, 20});
    auto crimson = StandardMaterial3D::create(Color(0.8f, 0.08f, 0.2f));
    crimson->set_emission(Color(1.0f, 0.08f, 0.3f));
    crimson->set_emission_strength(1.5f);
    auto grey = StandardMaterial3D::create(Color(0.7f, 0.7f, 0.7f));
    RenderScene3D scene;
    scene.has_camera = true;
    scene.camera.world = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 3));
    scene.environment = &env;
    // The light travels toward -z, onto the side of the wall that the camera at z = 3 looks at.
    scene.sun = {true, glm::normalize(glm::vec3(0.0f, -0.4f, -1.0f)), Color(0.42f, 0.6f, 1.0f), 0.55f, false, 70.0f, 1.0f};
    RenderItem3D wall;
    wall.mesh = wall_mesh.get();
    scene.items.push_back(wall);
    auto centre = [&](const Material3D& m) {
        // The scene keeps only the address, so the material passed in has to live until the frame
        // is drawn.
        scene.items[0].material = &m;
        dev->begin_frame(Color::black());
        r.render(scene, {W, H});
        dev->end_frame();
        const uint8_t* p = dev->read_pixels().at(W / 2, H / 2);
        return glm::vec3(p[0], p[1], p[2]) / 255.0f;
    };
    // Saturation as in HSV: 0 for grey, 1 when a channel is empty. The crimson base colour (0.8,
    // 0.08, 0.2) gives 0.72 / 0.8 = 0.9. Black returns 0 rather than dividing by zero.
    auto saturation = [](glm::vec3 c) {
        const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
        return hi > 0.0f ? (hi - lo) / hi : 0.0f;
    };
    for (QualityTier tier : {QualityTier::HIGH, QualityTier::LOW}) {
        SCOPED_TRACE(quality_tier_name(tier));
        r.set_quality(tier);
        // The scene points at env, so changes here show in the next frame. Both settings at 0 give
        // the plain grade, measured anew in each tier as the baseline for the checks below.
        env.white_balance = 0.0f;
        env.keep_hue = 0.0f;
        const glm::vec3 plain_grey = centre(*grey), plain_red = centre(*crimson);
        env.white_balance = 0.55f;
        env.keep_hue = 0.6f;
        const glm::vec3 grey_px = centre(*grey), red_px = centre(*crimson);
        // Makes sure that there is a tint to remove, since the next check is relative: a plain gap
        // of 0.20 between blue and red must shrink below 0.12.
        EXPECT_GT(plain_grey.b - plain_grey.r, 0.12f) << "the plain grade paints grey blue";
        EXPECT_LT(grey_px.b - grey_px.r, (plain_grey.b - plain_grey.r) * 0.6f) << "the balance takes most of it out";
        EXPECT_GT(grey_px.b, grey_px.r) << "but the cold still shows";
        EXPECT_GE(saturation(red_px), 0.75f) << "crimson stays saturated";
        EXPECT_GT(saturation(red_px), saturation(plain_red));
        // Saturation alone would pass for a strong violet too, so the hue is checked by red
        // against blue.
        EXPECT_GT(red_px.r, 2.0f * red_px.b) << "and red, not violet";
    }
}

TEST(GlRender3D, WhiteBalanceGreysTheLightAndKeepsItsBrightness) {
    const glm::vec3 luma(0.2126f, 0.7152f, 0.0722f);
    EXPECT_NEAR(glm::length(Renderer3D::white_balance({0.4f, 0.4f, 0.4f}, 1.0f) - glm::vec3(1.0f)), 0.0f, 1e-4f)
        << "a grey light needs no balance";
    // Strength 0 must give exactly 1 in each channel, hence the comparison without a tolerance.
    EXPECT_EQ(Renderer3D::white_balance({0.1f, 0.2f, 0.9f}, 0.0f), glm::vec3(1.0f));
    // Black has a brightness of 0, which the gains cannot be scaled by, so it needs an answer of
    // its own.
    EXPECT_EQ(Renderer3D::white_balance({0.0f, 0.0f, 0.0f}, 1.0f), glm::vec3(1.0f)) << "no light, nothing to balance";
    const glm::vec3 blue(0.3f, 0.45f, 0.9f);
    // The luma of this blue is 0.0638 + 0.3218 + 0.0650 = 0.4506. Turning it grey at the same
    // brightness brings each channel to about 0.45, which means gains near 1.50, 1.00 and 0.50.
    const glm::vec3 full = blue * Renderer3D::white_balance(blue, 1.0f);
    EXPECT_NEAR(full.r, full.b, 1e-3f) << "fully balanced, the light is grey";
    EXPECT_NEAR(glm::dot(full, luma), glm::dot(blue, luma), 1e-4f) << "and as bright";
    const glm::vec3 half = blue * Renderer3D::white_balance(blue, 0.5f);
    EXPECT_GT(half.b, half.r) << "half balanced, it stays cold";
    // Blue over red starts at 0.9 / 0.3 = 3, so at half strength the ratio must end between 1 and
    // 3.
    EXPECT_LT(half.b / half.r, blue.b / blue.r);
}

// A frame drawn over the kept shadow map (the ground and a pillar that stands still), with a
// moving caster put on a copy of it, is the frame drawn with every caster cast each frame; and the caster's shadow
// really moves (the comparison is not between two pictures without it).
TEST(GlRender3D, TheKeptShadowMapGivesTheSamePictureAsOneDrawnWhole) {
    test::GlWindow gl(W, H);
    if (!gl.ok()) GTEST_SKIP() << "no OpenGL context could be created: " << gl.why;
    auto dev = RenderDevice::create_gl({W, H});
    ASSERT_TRUE(dev);
    dev->set_shader_time(1.0);
    MeshArrays a;
    // A flat grid of 41 x 41 points, 0.5 apart, from -10 to 10 both ways. x runs fastest, so the
    // points lie row after row, and split_grid below is given the same counts.
    for (int iz = 0; iz < 41; ++iz)
        for (int ix = 0; ix < 41; ++ix) a.positions.push_back({float(ix) * 0.5f - 10.0f, 0.0f, float(iz) * 0.5f - 10.0f});
    a.normals.assign(a.positions.size(), glm::vec3(0, 1, 0));
    MeshRef ground = Mesh::create(a), box = Primitives::box({1, 2, 1});
    ASSERT_TRUE(ground->split_grid(41, 41, 10, 2));
    auto stone = StandardMaterial3D::create(Color(0.7f, 0.7f, 0.7f));
    RenderScene3D scene;
    scene.has_camera = true;
    scene.camera.world = glm::inverse(glm::lookAt(glm::vec3(0, 4, 6), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0)));
    scene.sun = {true, glm::normalize(glm::vec3(-0.5f, -1.0f, -0.3f)), Color::white(), 3.0f, true, 30.0f, 1.0f};
    RenderItem3D item;
    item.mesh = ground.get();
    item.material = stone.get();
    scene.items.push_back(item);
    // A pillar that stands still, as a kept batch: its shadow comes from the kept map.
    InstanceBatch pillars(1);
    pillars.set_transform(0, glm::translate(glm::mat4(1.0f), glm::vec3(0, 1.0f, -3.0f)));
    RenderItem3D pillar = item;
    pillar.mesh = box.get();
    pillar.instances = pillars.instances();
    // A version other than 0 lets the renderer treat the batch as unchanged from frame to frame;
    // setting it to 0 further down makes the pillar an ordinary caster again.
    pillar.instances_version = pillars.version();
    item.mesh = box.get();
    // The order matters: place() and the loop below reach the moving box as items[1] and the
    // pillar as items[2].
    scene.items.push_back(item);
    scene.items.push_back(pillar);
    auto place = [&](float x) { scene.items[1].transform = glm::translate(glm::mat4(1.0f), glm::vec3(x, 1.0f, 0)); };
    auto draw = [&](Renderer3D& r) {
        dev->begin_frame(Color::black());
        r.render(scene, {W, H});
        dev->end_frame();
        return dev->read_pixels();
    };
    for (QualityTier tier : {QualityTier::HIGH, QualityTier::LOW}) {
        SCOPED_TRACE(quality_tier_name(tier));
        // A new renderer for each tier, so the first draw has to fill the kept map and the second
        // can reuse it.
        Renderer3D kept(*dev);
        kept.set_quality(tier);
        place(-1.5f);
        const Image before = draw(kept);
        place(1.5f);
        const Image moved = draw(kept);
        // Only the box has moved, so the still part of the map must not be drawn again.
        EXPECT_FALSE(kept.last_frame().shadow_static_redraw);
        // The reference casts the pillar with the moving box (a batch naming no kept state).
        scene.items[2].instances_version = 0;
        // A renderer with no earlier frame cannot lean on a kept map from one, which makes its
        // picture the reference.
        Renderer3D fresh(*dev);
        fresh.set_quality(tier);
        const Image whole = draw(fresh);
        uint32_t cast = 0;
        // Adds up instances rather than draws, because box and pillar share mesh and material and
        // could go out as one draw. The ground is not among these casters, or the sum would be
        // above 2.
        for (const DrawCall3D& d : fresh.last_frame().shadow_draws) cast += d.instance_count;
        EXPECT_EQ(cast, 2u) << "the box and the pillar, each frame";
        // Put back before kept draws again, or the pillar would count as a moving caster there and
        // the list checked below would not be empty.
        scene.items[2].instances_version = pillars.version();
        ASSERT_EQ(moved.pixels.size(), whole.pixels.size());
        // Compared byte for byte without a tolerance: both pictures come from the same device,
        // scene and shader time.
        EXPECT_TRUE(moved.pixels == whole.pixels);
        EXPECT_FALSE(moved.pixels == before.pixels) << "the box and its shadow moved";
        // With nothing moving casting, the kept map is sampled as it is.
        scene.items[1].cast_shadows = false;
        // The box is still drawn but casts nothing, so the pillar's shadow can only come from the
        // kept map.
        const Image still = draw(kept);
        EXPECT_TRUE(kept.last_frame().shadow_draws.empty());
        scene.items[2].instances_version = 0;
        // Another new renderer, as fresh has already drawn a frame with the box casting.
        Renderer3D fresh2(*dev);
        fresh2.set_quality(tier);
        EXPECT_TRUE(still.pixels == draw(fresh2).pixels);
        scene.items[2].instances_version = pillars.version();
        // The scene is shared by both rounds. Left off, the LOW round would draw no moving shadow
        // and count 1 caster instead of 2.
        scene.items[1].cast_shadows = true;
    }
}
