// Anchors, presets, minimum sizes and the containers' arrangements.
#include <gtest/gtest.h>

#include "engine/core/SceneTree.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/ui/Button.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scroll.h"

namespace kel {
namespace {

// Checks where controls end up against rectangles worked out by hand, on a bare SceneTree with no
// application or frame loop around it. Each test hangs controls from the tree's root, changes a
// size, text, flag or viewport, and reads back position and size, which are relative to the
// parent. SetUp fixes the viewport at 1000 x 500, and the expected numbers of the presets anchored
// to the root derive from that. As no frames run here, tests that read how a container arranged
// its children call sort_now() first.
class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override { tree.set_viewport_size({1000, 500}); }
    template <class T, class... A>
    T* add(A&&... a) { return tree.root()->make<T>(std::forward<A>(a)...); }
    SceneTree tree;
};

// Compares in the parent's space, one field at a time, so a failure shows which of the four is
// off; the name in the message tells which control it was when this runs in a loop.
void expect_rect(const Control* c, Rect2 r) {
    EXPECT_FLOAT_EQ(c->position().x, r.position.x) << c->name();
    EXPECT_FLOAT_EQ(c->position().y, r.position.y) << c->name();
    EXPECT_FLOAT_EQ(c->size().x, r.size.x) << c->name();
    EXPECT_FLOAT_EQ(c->size().y, r.size.y) << c->name();
}

TEST_F(LayoutTest, PresetsPlaceAndFollowTheWindow) {
    struct Case { Preset p; Rect2 at_1000x500; Rect2 at_800x600; };
    // A 100 x 40 control, 10 px from the edges it clings to.
    const Case cases[] = {
        {Preset::TOP_LEFT, {10, 10, 100, 40}, {10, 10, 100, 40}},
        {Preset::TOP_RIGHT, {890, 10, 100, 40}, {690, 10, 100, 40}},
        {Preset::BOTTOM_LEFT, {10, 450, 100, 40}, {10, 550, 100, 40}},
        {Preset::BOTTOM_RIGHT, {890, 450, 100, 40}, {690, 550, 100, 40}},
        {Preset::CENTER, {450, 230, 100, 40}, {350, 280, 100, 40}},
        {Preset::CENTER_TOP, {450, 10, 100, 40}, {350, 10, 100, 40}},
        {Preset::CENTER_BOTTOM, {450, 450, 100, 40}, {350, 550, 100, 40}},
        {Preset::TOP_WIDE, {10, 10, 980, 40}, {10, 10, 780, 40}},
        {Preset::LEFT_WIDE, {10, 10, 100, 480}, {10, 10, 100, 580}},
        {Preset::FULL_RECT, {10, 10, 980, 480}, {10, 10, 780, 580}},
    };
    // Filled in the order of cases, so that index i means the same preset in the second loop.
    std::vector<Control*> made;
    for (const Case& c : cases) {
        auto* ctl = add<Control>("C" + std::to_string(int(c.p)));
        // The size goes in before the preset: the corner and centre presets keep 100 x 40 and
        // place it by its own size, so TOP_RIGHT gives x = 1000 - 10 - 100 = 890. The wide presets
        // replace one or both sides: 1000 - 2 * 10 = 980.
        ctl->set_size({100, 40});
        ctl->set_preset(c.p, 10);
        expect_rect(ctl, c.at_1000x500);
        made.push_back(ctl);
    }
    // Nothing but the viewport changes and no preset is set again, so the second set of rects
    // shows that the anchors persist: the y of BOTTOM_RIGHT goes from 500 - 10 - 40 = 450 to 600 -
    // 10 - 40 = 550.
    tree.set_viewport_size({800, 600});
    for (size_t i = 0; i < made.size(); ++i) expect_rect(made[i], cases[i].at_800x600);
}

TEST_F(LayoutTest, ChildAnchorsFollowTheParentAndGrowKeepsACentredLabelCentred) {
    auto* panel = add<Control>("Panel");
    panel->set_rect({100, 50, 400, 300});
    auto* label = panel->make<Label>("Title", "HI");
    label->set_preset(Preset::CENTER);
    const float w1 = label->size().x;
    // With no measured width the checks on growth and centring below would prove nothing, so the
    // test stops here.
    ASSERT_GT(w1, 0.0f);
    // Half of the panel's width of 400, in the panel's own space; the panel's x of 100 does not
    // enter until the global check at the end.
    EXPECT_NEAR(label->position().x + w1 * 0.5f, 200.0f, 1.0f);
    // The preset is not set again: the new text alone has to widen the label to both sides of its
    // anchor.
    label->set_text("A MUCH LONGER TITLE");
    EXPECT_GT(label->size().x, w1);
    EXPECT_NEAR(label->position().x + label->size().x * 0.5f, 200.0f, 1.0f);
    // The label's anchor is a fraction of the parent, so its centre moves to 600 / 2 = 300.
    panel->set_size({600, 300});
    EXPECT_NEAR(label->position().x + label->size().x * 0.5f, 300.0f, 1.0f);
    // In layer space the label sits inside the panel.
    EXPECT_NEAR(label->global_position().x, 100.0f + label->position().x, 1e-3);
}

TEST_F(LayoutTest, MinsizePresetFollowsItsContentBothWays) {
    auto* chip = add<Label>("Bark", "HI");
    chip->set_preset(Preset::CENTER_BOTTOM, 26, PresetMode::MINSIZE);
    // The bottom edge stays at 500 - 26 = 474 whatever the height, so added rows push the top edge
    // up instead of the bottom down.
    auto check = [&] {
        EXPECT_EQ(chip->size(), glm::ceil(chip->text_size()));
        EXPECT_NEAR(chip->position().x + chip->size().x * 0.5f, 500.0f, 1.0f);
        EXPECT_FLOAT_EQ(chip->position().y + chip->size().y, 500.0f - 26.0f);
    };
    check();
    chip->set_text("A LONGER LINE\nON TWO ROWS");
    check();
    const float tall = chip->size().y;
    chip->set_text("OK");
    check();
    EXPECT_LT(chip->size().y, tall);  // shrinks back with its text
}

TEST_F(LayoutTest, ControlsUnderAFittedLayerUseTheWorldAsTheirArea) {
    auto* layer = add<CanvasLayerNode>("World", 1);
    // The smaller of the two ratios becomes the zoom, so that the whole world fits: 1000 / 1600 =
    // 0.625 against 500 / 700 = 0.714. The world is then 437.5 px high, which leaves 31.25 px
    // above and below.
    layer->fit_world({1600, 700});
    auto* full = layer->make<Control>("Full");
    full->set_preset(Preset::FULL_RECT);
    expect_rect(full, {0, 0, 1600, 700});
    EXPECT_FLOAT_EQ(layer->zoom().x, 0.625f);  // 1000 / 1600 beats 500 / 700
    EXPECT_FLOAT_EQ(layer->offset().y, (500.0f - 700.0f * 0.625f) * 0.5f);
    // Width is the tighter side again, 700 / 1600 = 0.4375, so there is no bar at the sides and
    // the y offset becomes (700 - 306.25) / 2 = 196.875.
    tree.set_viewport_size({700, 700});
    EXPECT_FLOAT_EQ(layer->zoom().x, 0.4375f);
    EXPECT_FLOAT_EQ(layer->offset().x, 0.0f);
    EXPECT_FLOAT_EQ(layer->offset().y, (700.0f - 700.0f * 0.4375f) * 0.5f);
    // The window changes the layer's zoom and offset only; the area that its controls anchor to
    // stays the world's size.
    expect_rect(full, {0, 0, 1600, 700});
}

TEST_F(LayoutTest, BoxesStackWithSeparationExpandAndShrink) {
    auto* box = add<VBox>("List", 8);
    auto* a = box->make<Control>("A");
    a->set_custom_minimum_size({120, 30});
    auto* b = box->make<Control>("B");
    b->set_custom_minimum_size({60, 20});
    b->set_h_size_flags(SizeFlags::SHRINK_CENTER);
    auto* hidden = box->make<Control>("Hidden");
    hidden->set_custom_minimum_size({500, 500});
    hidden->hide();
    auto* c = box->make<Control>("C");
    c->set_custom_minimum_size({80, 10});
    // Minimum: widest child, heights plus two gaps (the hidden child takes no room).
    EXPECT_FLOAT_EQ(box->minimum_size().x, 120.0f);
    EXPECT_FLOAT_EQ(box->minimum_size().y, 30 + 20 + 10 + 2 * 8.0f);
    // The box has grown to its minimum with no set_size or sort_now: 30 + 20 + 10 + 16 = 76.
    expect_rect(box, {0, 0, 120, 76});

    box->set_size({200, 200});
    c->set_v_size_flags(SizeFlags::EXPAND_FILL);
    box->sort_now();
    // Without flags a child fills the cross axis, so A gets the full 200 although its minimum is
    // 120, while B below keeps its 60 at (200 - 60) / 2 = 70.
    expect_rect(a, {0, 0, 200, 30});
    expect_rect(b, {70, 38, 60, 20});       // centred across
    // The top is 30 + 8 + 20 + 8 = 66, which leaves 200 - 66 = 134.
    expect_rect(c, {0, 66, 200, 134});      // takes what is left

    // Two expanding children share by stretch ratio: 1 : 3 of the room left after A.
    b->set_v_size_flags(SizeFlags::EXPAND_FILL);
    c->set_stretch_ratio(3.0f);
    box->sort_now();
    // 154 px, split 38.5 to 115.5. The ratio divides the whole room, minimum heights included;
    // were it only the surplus over the minimums 20 and 10, B would get 20 + 124 / 4 = 51.
    const float room = 200 - 30 - 16;
    EXPECT_NEAR(b->size().y, room * 0.25f, 1.0f);
    EXPECT_NEAR(c->size().y, room * 0.75f, 1.0f);
}

TEST_F(LayoutTest, BoxAlignmentWithoutExpandingChildren) {
    struct Case { BoxAlign a; float first_x; };
    for (Case k : {Case{BoxAlign::BEGIN, 0}, Case{BoxAlign::CENTER, 100}, Case{BoxAlign::END, 200}}) {
        auto* row = add<HBox>("Row", 0);
        row->set_alignment(k.a);
        for (int i = 0; i < 2; ++i) row->make<Control>("K")->set_custom_minimum_size({50, 10});
        // The two children need 100 of the 300 px, so 200 are spare: none go before the first
        // child for BEGIN, half for CENTER and all for END.
        row->set_size({300, 10});
        row->sort_now();
        EXPECT_FLOAT_EQ(static_cast<Control*>(row->child(0))->position().x, k.first_x);
        EXPECT_FLOAT_EQ(static_cast<Control*>(row->child(1))->position().x, k.first_x + 50);
    }
}

TEST_F(LayoutTest, GridSizesColumnsAndRowsByTheirLargestChild) {
    auto* g = add<Grid>("Tiles", 3);
    g->set_separation(10, 5);
    // Children fill row by row, three to a row, so the last two start the second row: column 0 is
    // max(40, 50) = 50 and row 1 is max(25, 20) = 25.
    const glm::vec2 mins[] = {{40, 20}, {60, 10}, {30, 30}, {50, 25}, {20, 20}};
    for (glm::vec2 m : mins) g->make<Control>("T")->set_custom_minimum_size(m);
    // Columns 50, 60, 30; rows 30, 25.
    EXPECT_FLOAT_EQ(g->minimum_size().x, 50 + 60 + 30 + 2 * 10.0f);
    EXPECT_FLOAT_EQ(g->minimum_size().y, 30 + 25 + 5.0f);
    g->sort_now();
    // Child 4 is in row 1, column 1: x = 50 + 10 and y = 30 + 5. It fills its cell of 60 x 25 even
    // though its minimum is 20 x 20.
    expect_rect(static_cast<Control*>(g->child(4)), {60, 35, 60, 25});
    expect_rect(static_cast<Control*>(g->child(2)), {130, 0, 30, 30});
}

TEST_F(LayoutTest, CenterAndPanelContainerPlaceTheirChildren) {
    auto* c = add<Center>("Mid");
    c->set_rect({0, 0, 400, 200});
    auto* k = c->make<Control>("K");
    k->set_custom_minimum_size({100, 50});
    c->sort_now();
    // The child keeps its minimum size, and the spare room is halved: (400 - 100) / 2 = 150 and
    // (200 - 50) / 2 = 75.
    expect_rect(k, {150, 75, 100, 50});

    auto style = StyleBoxFlat::make();
    style->content_margin = SideWidths(22, 10, 22, 10);
    auto* p = add<PanelContainer>("Card", style);
    auto* inner = p->make<Control>("Inner");
    inner->set_custom_minimum_size({100, 40});
    // The style's content margins add to the child's minimum on both sides: 22 + 100 + 22, and
    // below 10 + 40 + 10.
    EXPECT_FLOAT_EQ(p->minimum_size().x, 144.0f);
    EXPECT_FLOAT_EQ(p->minimum_size().y, 60.0f);
    p->sort_now();
    expect_rect(inner, {22, 10, 100, 40});
}

TEST_F(LayoutTest, MinimumSizesPropagateUpThroughNestedContainers) {
    auto* outer = add<VBox>("Outer", 0);
    auto* row = outer->make<HBox>("Row", 4);
    auto* label = row->make<Label>("Name", "A");
    const float before = outer->size().x;
    label->set_text("A CONSIDERABLY LONGER NAME");
    // Read straight after set_text, with no sort_now between: the new minimum has to climb through
    // the row to the outer box at once.
    EXPECT_GT(outer->size().x, before);
    // Exactly the label's width, because a separation counts only between children and the row has
    // just one.
    EXPECT_FLOAT_EQ(outer->size().x, label->minimum_size().x);
}

TEST_F(LayoutTest, WrappedLabelGrowsDownAsItNarrows) {
    auto* box = add<VBox>("Col", 0);
    // A height of 0 leaves the height to the content's minimum, which is what the end of the test
    // compares.
    box->set_size({600, 0});
    auto* l = box->make<Label>("Body", "The quick brown fox jumps over the lazy dog near the frozen sea");
    l->set_autowrap(true);
    l->set_font_size(20);
    box->sort_now();
    ASSERT_TRUE(l->font() && l->font()->valid());
    const int lines_wide = l->line_count();
    const float lh = l->font()->line_height(20);
    box->set_size({150, 0});
    box->sort_now();
    // The wrap depends on the width that a pass hands down, and the column's height depends on the
    // wrap, so a second pass lets the height settle.
    box->sort_now();
    EXPECT_GT(l->line_count(), lines_wide);
    EXPECT_NEAR(l->size().y, lh * float(l->line_count()), 1.0f);
    EXPECT_NEAR(box->size().y, l->size().y, 1.0f);
    for (const TextLine& line : l->layout().lines) EXPECT_LE(line.width, 150.0f);
}

TEST_F(LayoutTest, ButtonMinimumSizeIsTextPlusStyleMargins) {
    auto* b = add<Button>("B", "PLAY");
    auto st = StyleBoxFlat::make();
    st->set_content_margins(22, 10);
    b->set_styles(st, st, st);
    b->set_font_size(32);
    glm::vec2 text = b->font()->measure("PLAY", 32);
    // The margins count once per side: 2 * 22 = 44 across and 2 * 10 = 20 down.
    EXPECT_NEAR(b->minimum_size().x, std::ceil(text.x) + 44.0f, 1.0f);
    EXPECT_NEAR(b->minimum_size().y, std::ceil(text.y) + 20.0f, 1.0f);
    // Larger than text plus margins in both directions, so it decides, and the button takes that
    // size without a set_size.
    b->set_custom_minimum_size({460, 100});
    expect_rect(b, {0, 0, 460, 100});
}

TEST_F(LayoutTest, ScrollGivesItsChildTheWidthAndTheContentHeight) {
    auto* sc = add<Scroll>("S");
    sc->set_rect({0, 0, 300, 100});
    auto* col = sc->make<VBox>("Col", 0);
    for (int i = 0; i < 5; ++i) col->make<Control>("R")->set_custom_minimum_size({10, 40});
    sc->sort_now();
    // The column is stretched to the view's 300 although its rows ask for 10, and it gets its full
    // height of 5 * 40 = 200, so 200 - 100 = 100 can be scrolled.
    expect_rect(col, {0, 0, 300, 200});
    EXPECT_FLOAT_EQ(sc->max_scroll(), 100.0f);
    // Far past the end, so it is held to max_scroll(); scrolling then shows as a negative y on the
    // child.
    sc->set_scroll(500);
    sc->sort_now();
    EXPECT_FLOAT_EQ(sc->scroll(), 100.0f);
    expect_rect(col, {0, -100, 300, 200});
    // Row 1 covers 40 to 80 of the content while the view shows 100 to 200, so the view moves back
    // just until the row's top meets its own.
    sc->ensure_visible(static_cast<Control*>(col->child(1)));
    EXPECT_FLOAT_EQ(sc->scroll(), 40.0f);
}

} // namespace
} // namespace kel
