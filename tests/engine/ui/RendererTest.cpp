// The renderer's walk: layers by depth, tree and z order inside a layer, hidden subtrees,
// transforms, tint and clipping as they reach the canvas; and its headless installation.
#include "UiFixture.h"

#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/gfx/nodes/Node2D.h"
#include "engine/gfx/nodes/ParticleNodes.h"
#include "engine/gfx/nodes/Sprite2D.h"
#include "engine/ui/Label.h"
#include "engine/ui/Rects.h"
#include "engine/ui/Scroll.h"

namespace kel::test {
namespace {

// Builds small node trees, lets CanvasRenderer walk them, and checks the result in two ways:
// drawn_items() gives the order of the items, and the canvas's commands give geometry, colour and
// clipping. RendererWalkTest does this on a bare SceneTree and calls build() by hand, so a change
// to the tree shows up only after another build. ink() boils one canvas layer down to a few
// comparable numbers. RendererAppTest uses the UiFixture app instead, where stepping the frames
// does the building.
std::string names(const std::vector<const CanvasItem*>& items) {
    std::string s;
    for (const CanvasItem* i : items) s += i->name() + " ";
    return s;
}

class RendererWalkTest : public ::testing::Test {
protected:
    void SetUp() override { tree.set_viewport_size({800, 600}); }
    template <class T, class... A>
    T* add(Node* parent, A&&... a) { return parent->make<T>(std::forward<A>(a)...); }
    void build() { r.build(tree.root(), tree.viewport_size()); }
    SceneTree tree;
    // The null device needs no window or GL context; the canvas is still filled and can be
    // inspected.
    CanvasRenderer r{RenderDevice::create_null({800, 600})};
};

TEST_F(RendererWalkTest, LayersByDepthThenTreeOrderThenZ) {
    Node* root = tree.root();
    // The layers are created out of depth order on purpose: Hud comes first in the tree and must
    // be drawn last.
    auto* hud = add<CanvasLayerNode>(root, "Hud", 10);
    add<DrawNode>(hud, "HudItem");
    add<DrawNode>(root, "World1");
    auto* back = add<CanvasLayerNode>(root, "Back", -1);
    add<DrawNode>(back, "Backdrop");
    auto* w2 = add<DrawNode>(root, "World2");
    add<DrawNode>(w2, "World2Child");
    auto* w3 = add<DrawNode>(root, "World3");
    auto* mid = add<CanvasLayerNode>(root, "Mid", 5);
    add<DrawNode>(mid, "MidItem");
    build();
    // Items outside any layer land between depths -1 and 5, and a child follows its parent
    // directly.
    EXPECT_EQ(names(r.drawn_items()), "Backdrop World1 World2 World2Child World3 MidItem HudItem ");

    // z: World2 (and its child, relative) above World3; World3 under everything with -1.
    w2->set_z_index(1);
    w3->set_z_index(-1);
    build();
    EXPECT_EQ(names(r.drawn_items()), "Backdrop World3 World1 World2 World2Child MidItem HudItem ");
}

TEST_F(RendererWalkTest, HiddenItemsLayersAndTheirSubtreesAreSkipped) {
    Node* root = tree.root();
    auto* a = add<DrawNode>(root, "A");
    add<DrawNode>(a, "AChild");
    auto* group = add<Node>(root, "PlainGroup");  // plain nodes are looked through
    add<DrawNode>(group, "InGroup");
    auto* layer = add<CanvasLayerNode>(root, "Layer", 3);
    add<DrawNode>(layer, "OnLayer");
    a->hide();
    layer->hide();
    build();
    EXPECT_EQ(names(r.drawn_items()), "InGroup ");
    // AChild was never hidden itself; the answer comes from its parent. That is why showing A
    // alone brings both back below.
    EXPECT_FALSE(static_cast<CanvasItem*>(a->child(0))->is_visible_in_tree());
    a->show();
    layer->show();
    build();
    EXPECT_EQ(names(r.drawn_items()), "A AChild InGroup OnLayer ");
}

// Bounds and strongest alpha of what one canvas layer holds.
struct LayerInk {
    Rect2 bounds;
    // On the 0 to 255 scale of the packed vertex colour, so an opaque vertex gives 255.
    int max_alpha = 0;
    Color color_at_max;
    bool clipped = false;
    // Meaningful only when clipped is true. If several commands are clipped, the last one's
    // rectangle stays.
    Rect2 clip;
};

// Reaches vertices through the layer's own commands and the index buffer, because the canvas keeps
// the vertices of its layers in one array. lo and hi start inside out so that the first vertex
// sets both. A layer without indices therefore returns a position of 1e9 and a negative size.
LayerInk ink(const Canvas& c, const CanvasLayer* layer) {
    LayerInk k;
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (const DrawCommand& cmd : layer->commands) {
        k.clipped |= cmd.clipped;
        if (cmd.clipped) k.clip = cmd.clip;
        for (uint32_t i = 0; i < cmd.index_count; ++i) {
            const CanvasVertex& v = c.vertices()[c.indices()[cmd.first_index + i]];
            lo = glm::min(lo, v.pos);
            hi = glm::max(hi, v.pos);
            int a = int(v.color >> 24);
            // Strictly greater, so the first vertex with the top alpha supplies the colour. If
            // every vertex is fully transparent, color_at_max keeps its default.
            if (a > k.max_alpha) {
                k.max_alpha = a;
                k.color_at_max = Color::rgba8(int(v.color & 255), int((v.color >> 8) & 255), int((v.color >> 16) & 255), a);
            }
        }
    }
    k.bounds = {lo, hi - lo};
    return k;
}

TEST_F(RendererWalkTest, TransformsAndTintReachTheCanvas) {
    Node* root = tree.root();
    auto* parent = add<Node2D>(root, "Parent");
    parent->set_position({100, 50});
    parent->set_scale(2.0f);
    parent->set_modulate({1, 1, 1, 0.5f});
    auto* item = add<DrawNode>(parent, "Box", [](Canvas& c) { c.draw_rect({0, 0, 10, 10}, Color::white()); });
    item->set_position({5, 5});
    item->set_self_modulate({1, 0, 0, 1});
    // A layer under the tinted, scaled parent starts afresh: its own camera, no tint.
    auto* layer = add<CanvasLayerNode>(parent, "Cam", 1);
    layer->set_offset({300, 0});
    layer->set_zoom(0.5f);
    auto* on_layer = add<DrawNode>(layer, "OnCam", [](Canvas& c) { c.draw_rect({0, 0, 100, 100}, Color::white()); });
    on_layer->set_position({100, 100});
    on_layer->set_modulate({1, 1, 1, 0.25f});
    build();

    auto layers = r.canvas().layers_in_order();
    ASSERT_EQ(layers.size(), 2u);
    LayerInk base = ink(r.canvas(), layers[0]);
    // The 0.6 tolerance leaves room for an anti-aliased edge that reaches half a pixel outside the
    // shape.
    EXPECT_NEAR(base.bounds.position.x, 110.0f, 0.6f);  // 100 + 2 * 5
    EXPECT_NEAR(base.bounds.end().x, 130.0f, 0.6f);     // 20 px wide at scale 2
    EXPECT_NEAR(base.bounds.position.y, 60.0f, 0.6f);
    // The parent's 0.5 reaches the child: 0.5 * 255 = 127.5, stored as 128.
    EXPECT_EQ(base.max_alpha, 128);
    EXPECT_FLOAT_EQ(base.color_at_max.g, 0.0f);  // the self tint applies to the item itself

    LayerInk cam = ink(r.canvas(), layers[1]);
    EXPECT_NEAR(cam.bounds.position.x, 350.0f, 0.6f);  // 300 + 0.5 * 100
    EXPECT_NEAR(cam.bounds.end().x, 400.0f, 0.6f);
    // 0.5 * 100, from the layer's zoom alone. With the parent's position and scale on top it would
    // be 50 + 2 * 50 = 150.
    EXPECT_NEAR(cam.bounds.position.y, 50.0f, 0.6f);
    // 0.25 * 255 = 63.75, stored as 64. If the parent's 0.5 leaked into the layer, this would be
    // about 32.
    EXPECT_EQ(cam.max_alpha, 64);
    // The three are Parent, Box and OnCam; the canvas layer node itself is not listed.
    EXPECT_EQ(r.drawn_items().size(), 3u);  // the parent draws nothing but is visited
}

TEST_F(RendererWalkTest, ControlOpacityAndScrollClipping) {
    Node* root = tree.root();
    auto* sc = add<Scroll>(root, "S");
    sc->set_rect({50, 60, 200, 100});
    sc->set_opacity(0.5f);
    auto* rect = add<ColorRect>(sc, "Fill", Color(0, 1, 0, 1));
    // Four times the height of the 100 px scroll area, so the content overflows and has to be
    // clipped.
    rect->set_custom_minimum_size({0, 400});
    build();
    auto layers = r.canvas().layers_in_order();
    ASSERT_EQ(layers.size(), 1u);
    LayerInk k = ink(r.canvas(), layers[0]);
    EXPECT_TRUE(k.clipped);
    EXPECT_NEAR(k.clip.position.x, 50.0f, 1e-3);
    EXPECT_NEAR(k.clip.position.y, 60.0f, 1e-3);
    EXPECT_NEAR(k.clip.size.y, 100.0f, 1e-3);
    EXPECT_EQ(k.max_alpha, 128);
    // The scroll bar is drawn after the content, over it.
    EXPECT_EQ(names(r.drawn_items()), "S Fill ");
    // The walk also counts what is drawn after the content, which adds no further name to
    // drawn_items().
    EXPECT_GT(r.walk().item_count(), r.drawn_items().size());
}

TEST_F(RendererWalkTest, SpriteCoversItsSizeAroundItsPosition) {
    auto* s = add<Sprite2D>(tree.root(), "Planet", make_white_texture(64));
    s->set_position({400, 300});
    s->set_scale(100.0f / 64.0f);  // a 64 px texture drawn 100 px wide
    s->set_material(ShaderMaterial::additive());
    build();
    auto layers = r.canvas().layers_in_order();
    LayerInk k = ink(r.canvas(), layers[0]);
    // The sprite is centred on its position: 400 - 100 / 2 = 350.
    EXPECT_NEAR(k.bounds.position.x, 350.0f, 1e-3);
    EXPECT_NEAR(k.bounds.size.x, 100.0f, 1e-3);
    EXPECT_NEAR(k.bounds.size.y, 100.0f, 1e-3);
    ASSERT_FALSE(layers[0]->commands.empty());
    // The blend mode set through the node's material has to arrive in the draw command.
    EXPECT_EQ(layers[0]->commands[0].blend, BlendMode::ADD);
}

using RendererAppTest = UiFixture;

TEST_F(RendererAppTest, HeadlessAppBuildsTheCanvasEveryFrame) {
    ASSERT_EQ(CanvasRenderer::of(h.tree()), renderer);
    EXPECT_EQ(CanvasRenderer::install(h.app()), renderer);  // a second install is the same one
    EXPECT_EQ(Gui::install(h.tree()), gui);
    EXPECT_TRUE(renderer->device().is_null());
    auto* l = screen->make<Label>("Hello", "HELLO");
    l->set_position({10, 10});
    // The fixture has already stepped a frame during SetUp, so the count is compared with this
    // starting value, not with zero.
    const auto before = renderer->frames_built();
    h.step(3);
    EXPECT_EQ(renderer->frames_built(), before + 3);
    EXPECT_GT(renderer->canvas().stats().triangles, 0u);
    // The null device still counts the draw calls it is given.
    EXPECT_GT(renderer->device().stats().draw_calls, 0u);
    bool drawn = false;
    for (const CanvasItem* i : renderer->drawn_items()) drawn |= i == l;
    EXPECT_TRUE(drawn);
}

TEST_F(RendererAppTest, BurstFreesItselfWhenItsParticlesAreGone) {
    ParticleSettings ps;
    ps.amount = 12;
    ps.lifetime = 0.5f;
    ps.explosiveness = 0.92f;
    ps.speed_min = 50;
    ps.speed_max = 80;
    auto* b = screen->make<ParticleBurst2D>("Boom", ps);
    b->set_position({200, 200});
    h.step(2);
    ASSERT_NE(screen->find_node("Boom"), nullptr);
    EXPECT_GT(b->particles().alive_count(), 0);
    // One second is twice the 0.5 s lifetime. After it the burst has left the tree and b must not
    // be used, so the check goes by name.
    h.step_seconds(1.0);
    EXPECT_EQ(screen->find_node("Boom"), nullptr);

    // An emitter kept on the screen fires again and again.
    ps.one_shot = true;
    auto* e = screen->make<ParticleEmitter2D>("Sparks", ps);
    e->fire({100, 100}, {0, -1});
    h.step(2);
    EXPECT_GT(e->particles().alive_count(), 0);
    h.step_seconds(1.0);
    // Unlike the burst, the emitter stays in the tree with no live particles, so e is still valid
    // and can fire again.
    EXPECT_EQ(e->particles().alive_count(), 0);
    e->fire({300, 100});
    h.step(2);
    EXPECT_GT(e->particles().alive_count(), 0);
    EXPECT_NE(screen->find_node("Sparks"), nullptr);
}

} // namespace
} // namespace kel::test
