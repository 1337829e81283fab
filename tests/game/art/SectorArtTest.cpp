// The presentation kit: shared caches, sprite and icon geometry, burst settings, panel styles.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Resources.h"
#include "engine/gfx/Canvas.h"
#include "engine/gfx/Texture.h"
#include "game/art/SectorArt.h"

namespace kel::game {
namespace {

// The shaders are read from the source tree's shaders/ folder.
const bool ROOT_SET = [] {
    // Runs while the file's globals are initialised, ahead of its tests, so no test has to set the
    // root itself. The returned value only gives the constant something to hold.
    Resources::set_root(KEL_SOURCE_DIR);
    return true;
}();

TEST(SectorArt, CachesAreSharedAndHeadingFontsKeyedByPair) {
    // Compares addresses, not contents: two calls must hand out the same object.
    EXPECT_EQ(SectorArt::white_tex().get(), SectorArt::white_tex().get());
    EXPECT_EQ(SectorArt::glow_tex().get(), SectorArt::glow_tex().get());
    EXPECT_EQ(SectorArt::additive().get(), SectorArt::additive().get());
    EXPECT_EQ(SectorArt::additive()->blend, BlendMode::ADD);
    EXPECT_EQ(SectorArt::white_tex()->width(), 64);
    EXPECT_EQ(SectorArt::glow_tex()->width(), 128);
    // With 128 pixels the true centre falls between pixels 63 and 64, so the middle is only nearly
    // opaque, hence the tolerance. The corner must be exactly clear.
    EXPECT_NEAR(SectorArt::glow_tex()->image().alpha(64, 64), 1.0f, 0.03f);
    EXPECT_EQ(SectorArt::glow_tex()->image().alpha(0, 0), 0.0f);

    FontRef a = SectorArt::heading_font(0.55f, 2);
    FontRef b = SectorArt::heading_font(0.55f, 2);
    FontRef c = SectorArt::heading_font(0.55f, 1);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), c.get());
    // Pins the default arguments to 0.9 and 2, and shows that they use the same cache entry as the
    // explicit call.
    EXPECT_EQ(SectorArt::heading_font().get(), SectorArt::heading_font(0.9f, 2).get());
    // The cache checks above hold even when no font could be loaded; the style values are compared
    // only for a usable one.
    if (a->valid()) {
        EXPECT_FLOAT_EQ(a->embolden(), 0.55f);
        EXPECT_EQ(a->spacing(), 2);
        EXPECT_EQ(c->spacing(), 1);
    }
}

TEST(SectorArt, ShaderSpriteCoversTwiceItsHalfAndCarriesItsParams) {
    auto sprite = SectorArt::shader_sprite("shaders/planet", 50.0f, {{"frost", 0.4f}, {"seed", 5.0f}});
    Canvas canvas;
    canvas.begin({400.0f, 400.0f});
    // The sprite draws in its own local space, so the test puts its local transform under a shift
    // to (200, 200). A half size of 50 must then cover 150 to 250 on both axes.
    canvas.push_transform(Transform2D::translation({200.0f, 200.0f}) * sprite->local_transform());
    sprite->draw(canvas);
    canvas.pop_transform();
    ASSERT_FALSE(canvas.vertices().empty());
    // Starts inside out, so the first vertex sets both corners.
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (const auto& v : canvas.vertices()) {
        lo = glm::min(lo, v.pos);
        hi = glm::max(hi, v.pos);
    }
    EXPECT_NEAR(lo.x, 150.0f, 0.01f);
    EXPECT_NEAR(lo.y, 150.0f, 0.01f);
    EXPECT_NEAR(hi.x, 250.0f, 0.01f);
    EXPECT_NEAR(hi.y, 250.0f, 0.01f);

    ASSERT_TRUE(sprite->material());
    EXPECT_EQ(sprite->material()->program()->name(), "shaders/planet");
    EXPECT_FLOAT_EQ(sprite->material()->param_or_default("frost").v[0], 0.4f);
    EXPECT_FLOAT_EQ(sprite->material()->param_or_default("seed").v[0], 5.0f);
    // Unset parameters keep the shader's own defaults (a whole planet from seed alone).
    EXPECT_EQ(sprite->material()->param("ocean_deep"), nullptr);
    EXPECT_EQ(sprite->material()->param_or_default("ocean_deep").count, 3);

    // Each sprite gets its own material.
    auto other = SectorArt::shader_sprite("shaders/planet", 50.0f);
    EXPECT_NE(other->material().get(), sprite->material().get());
}

TEST(SectorArt, DustIconDrawsASignOfRadius046OfItsSize) {
    auto icon = SectorArt::dust_icon(30.0f);
    EXPECT_EQ(icon->size(), glm::vec2(30.0f, 30.0f));
    EXPECT_EQ(icon->mouse_filter(), MouseFilter::IGNORE);
    EXPECT_EQ(icon->v_size_flags(), SizeFlags::SHRINK_CENTER);

    Canvas canvas;
    canvas.begin({100.0f, 100.0f});
    canvas.set_antialiased(false); // exact geometry, no feather
    icon->draw(canvas);
    // On the vertical through the centre (15, 15) the highest point is the star's upward tip,
    // r above it; the glow square spans 3.2 r. Both give r = 13.8.
    const float r = 13.8f;
    float star_top = 1e9f, glow_lo = 1e9f, glow_hi = -1e9f;
    for (const auto& v : canvas.vertices()) {
        // The glow is the widest shape drawn, so the extremes over all the vertices are its edges:
        // 3.2 x 13.8 = 44.16, which reaches 7.08 past the 30-unit icon on each side.
        glow_lo = std::min(glow_lo, v.pos.x);
        glow_hi = std::max(glow_hi, v.pos.x);
        // Keeps only vertices on the centre line, which leaves out the corners of the wider glow
        // square. Y grows downwards, so the smallest value is the highest point, 15 - 13.8 = 1.2.
        if (std::abs(v.pos.x - 15.0f) < 1e-3f && v.pos.y < star_top) star_top = v.pos.y;
    }
    EXPECT_NEAR(glow_hi - glow_lo, 3.2f * r, 1e-3f);
    EXPECT_NEAR((glow_hi + glow_lo) * 0.5f, 15.0f, 1e-3f);
    EXPECT_NEAR(star_top, 15.0f - r, 1e-3f) << "the star's upward tip is not at radius 13.8";
}

TEST(SectorArt, BurstIsIdleOneShotWorldSpaceWithEvenlySpacedColours) {
    struct Case { std::vector<Color> colors; std::vector<float> stops; };
    const Case cases[] = {
        {{SectorArt::GREEN}, {0.0f}},
        {{Color::white(), SectorArt::PINK, SectorArt::PINK.with_alpha(0.0f)}, {0.0f, 0.5f, 1.0f}},
    };
    for (const Case& c : cases) {
        auto e = SectorArt::burst(c.colors, 48, 0.7f, {140.0f, 320.0f}, 20.0f, 0.24f);
        const ParticleSettings& s = e->settings();
        // Stops are spread evenly from 0 to 1, so three colours land on 0, 0.5 and 1, and a single
        // colour sits at 0.
        EXPECT_EQ(s.color_ramp.offsets, c.stops);
        EXPECT_FALSE(e->emitting());
        EXPECT_TRUE(s.one_shot);
        EXPECT_FALSE(s.local_coords);
        EXPECT_FLOAT_EQ(s.explosiveness, 0.92f);
        EXPECT_EQ(s.amount, 48);
        // Damping is scaled from the speed range: 140 x 0.6 = 84 at the low end and 320 x 0.9 =
        // 288 at the high end.
        EXPECT_FLOAT_EQ(s.damping_min, 140.0f * 0.6f);
        EXPECT_FLOAT_EQ(s.damping_max, 320.0f * 0.9f);
        EXPECT_FLOAT_EQ(s.scale_min, 0.24f * 0.6f);
        EXPECT_FLOAT_EQ(s.scale_max, 0.24f);
        EXPECT_EQ(s.texture.get(), SectorArt::glow_tex().get());
        EXPECT_EQ(s.material.get(), SectorArt::additive().get());
    }

    // Fired, it leaves from the given point along the given direction and stays put there.
    auto e = SectorArt::burst({Color::white()}, 20, 0.5f, {100.0f, 100.0f}, 0.0f, 0.2f);
    SectorArt::fire(*e, {300.0f, 40.0f}, {0.0f, 2.0f});
    EXPECT_TRUE(e->emitting());
    e->particles().update(0.1f);
    // Without a live particle the loop below would pass without checking anything.
    ASSERT_GT(e->particles().alive_count(), 0);
    for (const auto& p : e->particles().particles()) {
        // The direction points straight down, so x has to hold at 300 while y has already moved
        // past 40.
        EXPECT_NEAR(p.pos.x, 300.0f, 0.5f);
        EXPECT_GT(p.pos.y, 40.0f);
    }
}

TEST(SectorArt, BoxIsTheRoundedFlatStyleWithFixedMargins) {
    auto style = SectorArt::box(Color(0.1f, 0.1f, 0.2f, 0.9f), SectorArt::AMBER, 3, SectorArt::AMBER.with_alpha(0.2f), 12);
    Rect2 content = style->content_rect({{10.0f, 20.0f}, {200.0f, 60.0f}});
    // The margins are 22 at the sides and 10 above and below, with the border of 3 not added: 10 +
    // 22 = 32, 20 + 10 = 30, 200 - 44 = 156 and 60 - 20 = 40.
    EXPECT_EQ(content.position, glm::vec2(32.0f, 30.0f));
    EXPECT_EQ(content.size, glm::vec2(156.0f, 40.0f));
    EXPECT_EQ(style->border_width.left, 3.0f);
    EXPECT_EQ(style->border_width.bottom, 3.0f);
    EXPECT_EQ(style->corner_radius.top_left, 14.0f);
    EXPECT_EQ(style->shadow_size, 12.0f);
    // The glow reaches beyond the box; a box without one does not.
    Rect2 bounds = style->draw_bounds({{10.0f, 20.0f}, {200.0f, 60.0f}});
    // The shadow of 12 starts left of the box, at 10 - 12 = -2.
    EXPECT_LE(bounds.position.x, -2.0f + 0.01f);
    auto plain = SectorArt::box(Color::black(), Color::white(), 1);
    EXPECT_EQ(plain->shadow_size, 0.0f);
    EXPECT_EQ(plain->shadow_color.a, 0.0f);
}

TEST(SectorArt, NebulaRectIsAFreshFullWindowBackdropThatLetsThePointerThroughAndSharesItsNoise) {
    auto a = SectorArt::nebula_rect();
    auto b = SectorArt::nebula_rect();
    EXPECT_EQ(a->mouse_filter(), MouseFilter::IGNORE);
    EXPECT_EQ(a->anchor(Side::RIGHT), 1.0f);
    EXPECT_EQ(a->anchor(Side::BOTTOM), 1.0f);
    ASSERT_TRUE(a->material());
    EXPECT_EQ(a->material()->program()->name(), "shaders/nebula");
    // Materials are separate, so setting a parameter on one nebula leaves the other alone; only
    // the noise textures are shared.
    EXPECT_NE(a->material().get(), b->material().get());
    const ParamValue* na = a->material()->param("noise_a");
    const ParamValue* nb = a->material()->param("noise_b");
    ASSERT_TRUE(na && nb && na->texture && nb->texture);
    EXPECT_EQ(na->texture->width(), 512);
    EXPECT_NE(na->texture->image().pixels, nb->texture->image().pixels);
    // Nebulas alive together share one pair of textures (each would hold a megabyte twice,
    // on the CPU and in GL); once none is left the textures go, and the next makes the same.
    EXPECT_EQ(na->texture.get(), b->material()->param("noise_a")->texture.get());
    EXPECT_EQ(nb->texture.get(), b->material()->param("noise_b")->texture.get());
    // A copy of the bytes, because the texture itself is about to be released.
    const std::vector<uint8_t> pixels = na->texture->image().pixels;
    // A weak reference, so the test does not keep alive the texture whose release it checks.
    std::weak_ptr<Texture> kept = na->texture;
    // The pointers na and nb lead into this nebula's material and must not be used after this
    // line.
    a.reset();
    b.reset();
    // Holds only if no other nebula is alive in the process, since any of them would share the
    // texture.
    EXPECT_TRUE(kept.expired());
    auto c = SectorArt::nebula_rect();
    EXPECT_EQ(c->material()->param("noise_a")->texture->image().pixels, pixels);
}

} // namespace
} // namespace kel::game
