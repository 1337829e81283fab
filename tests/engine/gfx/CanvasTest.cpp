// Canvas batching, layers and transforms, anti-aliased geometry and polygon triangulation.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/gfx/Canvas.h"
#include "engine/gfx/RenderDevice.h"
#include "engine/gfx/Triangulate.h"

namespace kel {
namespace {

constexpr float PI = 3.14159265f;

// Signed area: positive when a, b, c run clockwise on a screen with y pointing down, negative the
// other way. (0, 0), (1, 0), (0, 1) gives 0.5.
float tri_area(glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    return 0.5f * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

// The area the canvas's triangles cover, each weighted by its mean vertex alpha.
double covered_area(const Canvas& c) {
    double covered = 0;
    const auto& v = c.vertices();
    const auto& ix = c.indices();
    for (size_t i = 0; i < ix.size(); i += 3) {
        const CanvasVertex &a = v[ix[i]], &b = v[ix[i + 1]], &d = v[ix[i + 2]];
        // Alpha is the top byte of the packed colour. Blended linearly across a triangle, it
        // averages to the mean of the three corners, so two opaque corners and a clear one count
        // for 2/3 of the area.
        double alpha = ((a.color >> 24) + (b.color >> 24) + (d.color >> 24)) / (3.0 * 255.0);
        covered += std::fabs(tri_area(a.pos, b.pos, d.pos)) * alpha;
    }
    return covered;
}

TEST(Triangulate, CoversSimplePolygonsExactly) {
    std::vector<glm::vec2> star; // the stardust sign: 8 points, alternating radius 1 and 0.3
    for (int k = 0; k < 8; ++k) {
        // Angles step by 45 degrees from -90, the top on a y-down screen; even points lie on
        // radius 1 and odd ones on 0.3, giving four spikes.
        float a = (-90.0f + 45.0f * k) * PI / 180.0f, r = k % 2 ? 0.3f : 1.0f;
        star.push_back({std::cos(a) * r, std::sin(a) * r});
    }
    // At most n - 2 triangles; fewer where clipping leaves collinear points behind.
    struct Case { const char* name; std::vector<glm::vec2> pts; size_t max_triangles; };
    // The limits follow n - 2: the 6 points of the L give 4 and the 12 of the comb give 10. The
    // last outline lists 7 points, but (1, 0) is doubled and the end repeats the start, so 5
    // distinct ones give 3.
    std::vector<Case> cases = {
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 2},
        {"square reversed", {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, 2},
        {"L shape", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 4},
        {"comb", {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, 10},
        {"star", star, 6},
        {"collinear and repeated points", {{0, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> idx;
        ASSERT_TRUE(triangulate_polygon(c.pts, idx));
        ASSERT_LE(idx.size(), c.max_triangles * 3);
        float want = polygon_signed_area(c.pts);
        float sum = 0;
        for (size_t i = 0; i < idx.size(); i += 3) {
            float a = tri_area(c.pts[idx[i]], c.pts[idx[i + 1]], c.pts[idx[i + 2]]);
            // A positive product means the triangle turns the same way as the outline and is not
            // empty. With no flipped triangles to cancel others, the sum below exposes a piece
            // that is missing or counted twice.
            EXPECT_GT(a * want, 0.0f) << "triangle " << i / 3 << " is flipped or empty";
            sum += a;
        }
        EXPECT_NEAR(sum, want, std::fabs(want) * 1e-5f);
    }
    std::vector<uint32_t> idx;
    // Points on one line enclose nothing, and two points are no polygon: both are refused and
    // leave idx empty.
    EXPECT_FALSE(triangulate_polygon(std::vector<glm::vec2>{{0, 0}, {1, 1}, {2, 2}}, idx));
    EXPECT_FALSE(triangulate_polygon(std::vector<glm::vec2>{{0, 0}, {1, 1}}, idx));
    EXPECT_TRUE(idx.empty());
    // Self-crossing outlines still finish.
    EXPECT_TRUE(triangulate_polygon(std::vector<glm::vec2>{{0, 0}, {6, 0}, {6, 4}, {3, -2}, {0, 4}}, idx));
}

TEST(Canvas, BatchesWhileStateStaysTheSame) {
    // Two textures made the same way are still separate objects, so alternating between them must
    // split the batch.
    TextureRef tex_a = make_white_texture(4), tex_b = make_white_texture(4);
    MaterialRef add = ShaderMaterial::additive();
    auto prog = ShaderProgram::from_source("t", "void main(){ FRAG_COLOR = COLOR; }\n");
    MaterialRef shader_1 = ShaderMaterial::create(prog), shader_2 = ShaderMaterial::create(prog);
    std::vector<glm::vec2> poly = {{0, 0}, {10, 0}, {10, 10}, {5, 4}, {0, 10}};

    // commands is the number of draw commands the canvas should end up with; a draw can join the
    // previous command while texture, material, clip and layer stay the same.
    struct Case { const char* name; std::function<void(Canvas&)> draw; size_t commands; };
    const Case cases[] = {
        {"many shapes, one state", [&](Canvas& c) {
             for (int i = 0; i < 100; ++i) c.draw_disc({float(i), 5}, 3, Color::white());
             c.draw_line({0, 0}, {50, 50}, Color::white(), 2);
             c.draw_polygon(poly, Color(1, 0, 0));
             c.draw_circle({20, 20}, 8, Color::white());
             c.draw_rounded_rect({0, 0, 40, 20}, 6, Color::black());
         }, 1},
        {"same texture merges", [&](Canvas& c) {
             for (int i = 0; i < 10; ++i) c.draw_texture_rect(tex_a, {float(i), 0, 4, 4});
         }, 1},
        {"texture switches", [&](Canvas& c) {
             for (int i = 0; i < 10; ++i) c.draw_texture_rect(i % 2 ? tex_a : tex_b, {float(i), 0, 4, 4});
         }, 10},
        {"blend switches", [&](Canvas& c) {
             for (int i = 0; i < 6; ++i) {
                 if (i % 2) c.push_material(add);
                 c.draw_disc({0, 0}, 4, Color::white());
                 if (i % 2) c.pop_material();
             }
         }, 6},
        {"clip changes", [&](Canvas& c) {
             // The outer two discs have the same state, but the clipped pair lies between them,
             // and joining them would change the drawing order.
             c.draw_disc({0, 0}, 4, Color::white());
             c.push_clip({0, 0, 10, 10});
             c.draw_disc({0, 0}, 4, Color::white());
             c.draw_disc({5, 0}, 4, Color::white());
             c.pop_clip();
             c.draw_disc({0, 0}, 4, Color::white());
         }, 3},
        {"shader sprites merge only with the same material and size", [&](Canvas& c) {
             c.draw_shader_rect(shader_1, {0, 0, 10, 10});
             c.draw_shader_rect(shader_1, {20, 0, 10, 10});
             c.draw_shader_rect(shader_1, {40, 0, 12, 12});
             c.draw_shader_rect(shader_2, {60, 0, 12, 12});
         }, 3},
        {"returning to a layer after another starts a new run", [&](Canvas& c) {
             c.draw_disc({0, 0}, 4, Color::white());
             c.push_layer(5);
             c.draw_disc({0, 0}, 4, Color::white());
             c.pop_layer();
             c.draw_disc({0, 0}, 4, Color::white());
         }, 3},
    };
    Canvas canvas;
    for (const Case& c : cases) {
        canvas.begin({640, 480});
        c.draw(canvas);
        EXPECT_EQ(canvas.stats().commands, c.commands) << c.name;
        // Every command's index range is in bounds and points at real vertices.
        for (const CanvasLayer* l : canvas.layers_in_order())
            for (const DrawCommand& d : l->commands) {
                ASSERT_LE(d.first_index + d.index_count, canvas.indices().size()) << c.name;
                for (uint32_t i = d.first_index; i < d.first_index + d.index_count; ++i)
                    ASSERT_LT(canvas.indices()[i], canvas.vertices().size()) << c.name;
            }
    }
}

TEST(Canvas, LayersDrawByDepthEachThroughItsCamera) {
    Canvas c;
    c.begin({800, 600});
    // Layers are opened in the order 10, -5, and the default 0 is drawn to last, so the sorted
    // result cannot come from the order of drawing.
    c.push_layer(10, Transform2D::translation({100, 0}));
    c.draw_rect({0, 0, 10, 10}, Color(1, 0, 0));
    c.pop_layer();
    c.push_layer(-5, Transform2D::scaling({2, 2}));
    c.draw_rect({0, 0, 10, 10}, Color(0, 1, 0));
    c.pop_layer();
    c.draw_rect({0, 0, 10, 10}, Color(0, 0, 1));

    auto layers = c.layers_in_order();
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0]->depth, -5);
    EXPECT_EQ(layers[1]->depth, 0);
    EXPECT_EQ(layers[2]->depth, 10);
    // Bounding box of the layer's first command, in screen pixels because the stored positions
    // already include the layer's transform. The huge start values let the first vertex replace
    // both corners.
    auto bounds = [&](const CanvasLayer* l) {
        glm::vec2 lo(1e9f), hi(-1e9f);
        const DrawCommand& d = l->commands.at(0);
        for (uint32_t i = d.first_index; i < d.first_index + d.index_count; ++i) {
            lo = glm::min(lo, c.vertices()[c.indices()[i]].pos);
            hi = glm::max(hi, c.vertices()[c.indices()[i]].pos);
        }
        return Rect2(lo, hi - lo);
    };
    // Edges sit half a pixel outside the shape (the anti-aliasing feather).
    Rect2 zoomed = bounds(layers[0]), plain = bounds(layers[1]), moved = bounds(layers[2]);
    // 10 units doubled plus half a pixel on both sides: 20 + 1 = 21. Were the feather scaled as
    // well, it would be 22.
    EXPECT_NEAR(zoomed.size.x, 21.0f, 1e-3f);
    EXPECT_NEAR(plain.position.x, -0.5f, 1e-3f);
    EXPECT_NEAR(moved.position.x, 99.5f, 1e-3f);
}

TEST(Canvas, TransformAndModulateStacks) {
    Canvas c;
    c.begin({100, 100});
    // Without the feather a rectangle is just its 4 corners, so vertex 1 is the corner (1, 0) and
    // the second rectangle starts at vertex 4.
    c.set_antialiased(false);
    c.push_transform(Transform2D::translation({10, 20}));
    // Nested inside the first translation, this puts the origin at (10 + 5, 20 + 0) = (15, 20).
    c.push_transform(Transform2D::trs({5, 0}, PI / 2, {2, 2}));
    c.push_modulate(Color(1, 1, 1, 0.5f));
    c.draw_rect({0, 0, 1, 1}, Color(1, 0, 0, 1));
    // (1, 0) rotated a quarter turn clockwise and doubled is (0, 2), then moved by (15, 20).
    EXPECT_NEAR(c.vertices()[1].pos.x, 15.0f, 1e-4f);
    EXPECT_NEAR(c.vertices()[1].pos.y, 22.0f, 1e-4f);
    EXPECT_EQ(c.vertices()[0].color, Color(1, 0, 0, 0.5f).to_rgba8());
    c.pop_modulate();
    c.pop_transform();
    c.pop_transform();
    c.draw_rect({0, 0, 1, 1}, Color::white());
    EXPECT_EQ(c.vertices()[4].pos, glm::vec2(0, 0));
    EXPECT_EQ(c.vertices()[4].color, 0xffffffffu);
}

TEST(Canvas, DiscIsRoundWithAHalfPixelFeather) {
    Canvas c;
    c.begin({200, 200});
    c.draw_disc({100, 100}, 40, Color(1, 1, 1, 1));
    float r_min = 1e9f, r_max = 0;
    int opaque_at_inner = 0, clear_at_outer = 0;
    for (const CanvasVertex& v : c.vertices()) {
        float r = glm::length(v.pos - glm::vec2(100, 100));
        if (r < 1e-3f) continue;
        r_min = std::min(r_min, r);
        r_max = std::max(r_max, r);
        // Radius 40 minus and plus half a pixel: opaque at 39.5, clear at 40.5. Equal counts mean
        // the two rings have a matching number of vertices.
        if (std::fabs(r - 39.5f) < 1e-3f && (v.color >> 24) == 255) ++opaque_at_inner;
        if (std::fabs(r - 40.5f) < 1e-3f && (v.color >> 24) == 0) ++clear_at_outer;
    }
    EXPECT_NEAR(r_min, 39.5f, 1e-3f);
    EXPECT_NEAR(r_max, 40.5f, 1e-3f);
    EXPECT_EQ(opaque_at_inner, clear_at_outer);
    EXPECT_GE(opaque_at_inner, 24) << "enough segments for a smooth edge";
    // The triangles cover the disc: inner area plus half the feather ring = pi * 40^2.
    EXPECT_NEAR(covered_area(c), PI * 40 * 40, PI * 40 * 40 * 0.01);
}

// Even-odd rule: is p inside the closed outline?
bool inside(const std::vector<glm::vec2>& poly, glm::vec2 p) {
    // Casts a ray from p to the right and flips the result at each edge it crosses. j trails i by
    // one and starts at the last point, which closes the outline; an empty outline gives false, as
    // the loop does not run.
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const glm::vec2 a = poly[i], b = poly[j];
        // One end must lie below p and the other not, so horizontal edges drop out before the
        // division by b.y - a.y, and a corner where the outline passes through the ray counts
        // once. In the L below, (30, 80) meets one edge at x = 60 and is inside; (80, 80) meets
        // none.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
    }
    return in;
}

TEST(Canvas, PolygonFringeFadesOutsideTheOutlineInEitherWinding) {
    // A concave L in both windings, also drawn through a mirror (which reverses
    // the winding the canvas sees): the opaque outline sits half a pixel inside
    // the shape and the clear fringe half a pixel outside, never the other way.
    const std::vector<glm::vec2> l_shape = {{10, 10}, {110, 10}, {110, 60}, {60, 60}, {60, 110}, {10, 110}};
    const std::vector<glm::vec2> reversed(l_shape.rbegin(), l_shape.rend());
    const struct {
        const char* name;
        std::vector<glm::vec2> pts;
        Transform2D xf;
    } cases[] = {
        {"clockwise on screen", l_shape, Transform2D::identity()},
        {"counter-clockwise", reversed, Transform2D::identity()},
        {"mirrored", l_shape, Transform2D::translation({200, 0}) * Transform2D::scaling({-1, 1})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<glm::vec2> outline;  // in viewport pixels
        // Canvas vertices are stored in viewport pixels, so the outline has to go through the same
        // transform before the two are compared. The mirror maps x to 200 - x.
        for (glm::vec2 p : c.pts) outline.push_back(c.xf.xform(p));
        Canvas canvas;
        canvas.begin({240, 240});
        canvas.push_transform(c.xf);
        ASSERT_TRUE(canvas.draw_polygon(c.pts, Color(1, 1, 1, 1)));
        canvas.pop_transform();
        int opaque = 0, clear = 0;
        for (const CanvasVertex& v : canvas.vertices()) {
            const uint32_t alpha = v.color >> 24;
            if (alpha == 255) {
                EXPECT_TRUE(inside(outline, v.pos)) << "opaque vertex outside at " << v.pos.x << ", " << v.pos.y;
                ++opaque;
            } else {
                EXPECT_EQ(alpha, 0u);
                EXPECT_FALSE(inside(outline, v.pos)) << "clear vertex inside at " << v.pos.x << ", " << v.pos.y;
                ++clear;
            }
        }
        // One opaque and one clear vertex for each of the L's six corners. Its area is 100 x 50
        // plus 50 x 50 = 7500.
        EXPECT_EQ(opaque, 6);
        EXPECT_EQ(clear, 6);
        // Inner shape plus half the fringe ring: the L's own area, 7500 px.
        EXPECT_NEAR(covered_area(canvas), 7500.0, 7500.0 * 0.01);
    }
}

TEST(Canvas, LinesAndPolylinesCarryPerPointColoursAndWidths) {
    Canvas c;
    c.begin({200, 200});
    const glm::vec2 pts[] = {{10, 10}, {100, 10}, {100, 100}};
    const Color cols[] = {Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1)};
    const float widths[] = {2, 6, 10};
    c.draw_polyline(pts, cols, widths);
    // Each point gets a cross-section of 4 vertices: its colour in the middle two.
    const auto& v = c.vertices();
    ASSERT_GE(v.size(), 12u);
    // Stepping by 4 lands on the same place in the next cross-section: vertex 1 carries the
    // point's colour and vertex 3 is a clear outer edge.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v[size_t(i) * 4 + 1].color, cols[i].to_rgba8());
        EXPECT_EQ(v[size_t(i) * 4 + 3].color >> 24, 0u) << "fringe fades out";
    }
    // First point: horizontal segment, half width 1 plus half a pixel of feather.
    EXPECT_NEAR(std::fabs(v[0].pos.y - 10.0f), 1.5f, 1e-3f);
    // Thin lines fade instead of vanishing.
    c.begin({200, 200});
    // A quarter of a pixel cannot cover a whole one, so the alpha drops below 255 while staying
    // above 0.
    c.draw_line({0, 0}, {50, 0}, Color::white(), 0.25f);
    EXPECT_GT(c.vertices()[1].color >> 24, 0u);
    EXPECT_LT(c.vertices()[1].color >> 24, 255u);
}

// Images under a covered rectangle are cut around it: the parts left keep the image's own
// texture coordinates and LOCAL, so they draw what the whole image drew there. Only images
// that stay axis-aligned on screen are cut, and a new layer starts uncovered.
TEST(Canvas, CoveredRectangleCutsImagesAroundIt) {
    struct Case {
        const char* what;
        Transform2D xf;
        Rect2 covered;
        double area;   // on screen, of what is drawn
        size_t quads;  // drawn
    };
    // The image is 100 x 100 and covered is in screen pixels. A 50 x 50 hole leaves 10000 - 2500 =
    // 7500 in four quads around it; covering x from 60 on leaves one 60 x 100 piece. Mirrored and
    // doubled, the image spans x 100 to 300 and y 0 to 200, so 40000 - 10000 = 30000 remain.
    const Case cases[] = {
        {"a hole in the middle", Transform2D::identity(), {25, 25, 50, 50}, 7500.0, 4},
        {"a bite off one side", Transform2D::identity(), {60, -10, 100, 200}, 6000.0, 1},
        {"mirrored and zoomed", Transform2D::translation({300, 0}) * Transform2D::scaling({-2, 2}), {150, 50, 100, 100}, 30000.0, 4},
        {"all of it covered", Transform2D::identity(), {-1, -1, 200, 200}, 0.0, 0},
        {"nothing covered", Transform2D::identity(), {}, 10000.0, 1},
        {"beside it", Transform2D::identity(), {150, 0, 20, 20}, 10000.0, 1},
        {"turned on screen: drawn whole", Transform2D::rotation(0.3f), {25, 25, 50, 50}, 10000.0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Canvas c;
        c.begin({400, 400});
        c.push_transform(k.xf);
        c.set_covered(k.covered);
        // The texture window starts at u 0.2 and is 0.5 wide, so a cut piece that restarted its
        // coordinates would show up below.
        c.draw_texture_rect(nullptr, {0, 0, 100, 100}, Color::white(), {0.2f, 0.0f, 0.5f, 1.0f});
        EXPECT_NEAR(covered_area(c), k.area, 0.5);
        ASSERT_EQ(c.vertices().size(), k.quads * 4);
        // Every vertex maps back to the image's own coordinates.
        const Transform2D inv = k.xf.affine_inverse();
        for (const CanvasVertex& v : c.vertices()) {
            const glm::vec2 local = inv.xform(v.pos);
            EXPECT_NEAR(v.local.x, local.x, 1e-3f);
            EXPECT_NEAR(v.local.y, local.y, 1e-3f);
            // A cut at local x 25 must have u = 0.2 + 0.5 * 0.25 = 0.325, as that spot has in the
            // whole image.
            EXPECT_NEAR(v.uv.x, 0.2f + 0.5f * local.x / 100.0f, 1e-5f);
            EXPECT_NEAR(v.uv.y, local.y / 100.0f, 1e-5f);
            // Checked where the image was cut into several quads. The cover is shrunk by a hair
            // because the cut edges lie on its border.
            if (k.covered.has_area() && k.quads > 1) {
                EXPECT_FALSE(k.covered.grown(-1e-3f).has_point(v.pos));
            }
        }
    }
    Canvas c;
    c.begin({400, 400});
    // The cover fills the viewport: the draw inside the new layer still adds 4 vertices, the one
    // after pop_layer adds none.
    c.set_covered({0, 0, 400, 400});
    c.push_layer(5);
    c.draw_texture_rect(nullptr, {0, 0, 100, 100});
    c.pop_layer();
    EXPECT_EQ(c.vertices().size(), 4u) << "a layer starts with nothing covered";
    c.draw_texture_rect(nullptr, {0, 0, 100, 100});
    EXPECT_EQ(c.vertices().size(), 4u) << "and the cover comes back after it";
}

TEST(NullDevice, AcceptsFramesAndCountsWhatWouldBeDrawn) {
    auto dev = RenderDevice::create_null({320, 200});
    ASSERT_TRUE(dev);
    EXPECT_TRUE(dev->is_null());
    Canvas c;
    c.begin({320, 200});
    c.draw_disc({10, 10}, 5, Color::white());
    // A different layer starts another command, hence two draw calls for the two shapes.
    c.push_layer(3);
    c.draw_rect({0, 0, 5, 5}, Color::white());
    c.pop_layer();
    dev->begin_frame(Color::black());
    dev->draw(c);
    dev->end_frame();
    EXPECT_EQ(dev->stats().draw_calls, 2u);
    EXPECT_EQ(dev->stats().vertices, c.vertices().size());
    EXPECT_TRUE(dev->read_pixels().empty());
}

} // namespace
} // namespace kel
