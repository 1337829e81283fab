// Prepared screens: controls built from their JSON descriptions.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/SceneTree.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/ui/Button.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Label.h"
#include "engine/ui/Range.h"
#include "engine/ui/Rects.h"
#include "engine/ui/UiLoader.h"

namespace kel {
namespace {

// Builds node trees from JSON through SceneLoader and checks the resulting controls, first for a
// whole menu screen and then for a description full of unusable values. register_ui_types() has to
// run before the build so that the type names in the JSON resolve to controls. LogCapture is also
// set up before the build, so that messages logged during it can be checked. The menu is then
// handed to a SceneTree with a known viewport, where its presets turn into positions, and its
// nodes are found again by the names given in the JSON.
TEST(LoaderTest, BuildsAScreenLayout) {
    register_ui_types();
    LogCapture log;
    auto doc = nlohmann::json::parse(R"({
      "type": "Control", "name": "MainMenu", "preset": "full_rect",
      "children": [
        {"type": "ColorRect", "name": "Backdrop", "preset": "full_rect", "color": "#03020aff",
         "mouse_filter": "ignore"},
        {"type": "Label", "name": "TitleLabel", "text": "KELVARINE", "font_size": 84,
         "color": [1.0, 0.62, 0.27], "outline_size": 6, "align": "center",
         "font": {"embolden": 1.2, "spacing": 8}, "preset": "center_top", "preset_margin": 120},
        {"type": "VBox", "name": "Menu", "separation": 12, "preset": "center",
         "children": [
           {"type": "Button", "name": "StartButton", "text": "PLAY", "min_size": [460, 100],
            "style": {"bg": "#140c08f0", "border": "#ff9e45", "border_width": 2, "radius": 16,
                      "shadow": [1.0, 0.62, 0.27, 0.22], "shadow_size": 10, "margins": [22, 10]}},
           {"type": "Button", "name": "CreditsButton", "text": "CREDITS", "visible": false,
            "opacity": 0.75, "tooltip": "Who made this"}
         ]},
        {"type": "CanvasLayer", "name": "Overlay", "layer": 40, "fit_world": [1600, 700]}
      ]})");
    auto root = SceneLoader::build(doc);
    ASSERT_TRUE(root);
    // A type name that the registry lacks would be logged with these words, so this covers the
    // types in the document at once.
    EXPECT_FALSE(log.contains("unknown node type"));

    SceneTree tree;
    // The expected positions below come from 1280 x 720.
    tree.set_viewport_size({1280, 720});
    // The tree takes ownership and root is empty afterwards, so the test goes on with the pointer
    // that add_child returns.
    Node* screen = tree.root()->add_child(std::move(root));

    auto* menu = dynamic_cast<Control*>(screen);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->size(), glm::vec2(1280, 720));

    auto* title = screen->find<Label>("TitleLabel");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "KELVARINE");
    EXPECT_EQ(title->font_size(), 84);
    EXPECT_EQ(title->align(), TextAlign::CENTER);
    EXPECT_FLOAT_EQ(title->color().g, 0.62f);
    EXPECT_EQ(title->outline_size(), 6);
    // With center_top the preset_margin is the distance from the top edge, and the label's centre
    // lies at 1280 / 2 = 640.
    EXPECT_FLOAT_EQ(title->position().y, 120.0f);
    EXPECT_NEAR(title->position().x + title->size().x * 0.5f, 640.0f, 1.0f);
    EXPECT_FLOAT_EQ(title->font()->embolden(), 1.2f);
    EXPECT_EQ(title->font()->spacing(), 8);

    auto* start = screen->find<Button>("StartButton");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->text(), "PLAY");
    EXPECT_EQ(start->minimum_size(), glm::vec2(460, 100));
    // The JSON gives a single style object; reading it back through the hover state shows that it
    // reaches more than the normal look.
    auto* st = dynamic_cast<StyleBoxFlat*>(start->style(ButtonState::HOVER));
    ASSERT_TRUE(st);
    EXPECT_FLOAT_EQ(st->corner_radius.top_left, 16.0f);
    EXPECT_FLOAT_EQ(st->shadow_size, 10.0f);
    EXPECT_FLOAT_EQ(st->margin_left(), 22.0f);
    EXPECT_FLOAT_EQ(st->margin_top(), 10.0f);
    // The green pair of #ff9e45 is 9e, so 158 / 255 or about 0.62.
    EXPECT_FLOAT_EQ(st->border_color.g, float(0x9e) / 255.0f);

    auto* credits = screen->find<Button>("CreditsButton");
    ASSERT_TRUE(credits);
    EXPECT_FALSE(credits->is_visible());
    EXPECT_FLOAT_EQ(credits->opacity(), 0.75f);
    EXPECT_EQ(credits->tooltip(), "Who made this");

    // The menu column is centred at its minimum size (the hidden button takes no room).
    auto* col = screen->find<VBox>("Menu");
    ASSERT_TRUE(col);
    // Just the visible StartButton counts, so the separation of 12 is not added either. Centred,
    // that is (1280 - 460) / 2 = 410 and (720 - 100) / 2 = 310.
    EXPECT_EQ(col->size(), glm::vec2(460, 100));
    EXPECT_EQ(col->position(), glm::vec2(410, 310));

    auto* back = screen->find<ColorRect>("Backdrop");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->mouse_filter(), MouseFilter::IGNORE);
    // In the eight-digit form #03020aff the last pair is alpha, so blue is the third pair, 0a.
    EXPECT_FLOAT_EQ(back->color().b, float(0x0a) / 255.0f);

    auto* overlay = screen->find<CanvasLayerNode>("Overlay");
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->layer(), 40);
    // The smaller ratio wins: 1280 / 1600 = 0.8 against 720 / 700, which is above 1.
    EXPECT_FLOAT_EQ(overlay->zoom().x, 0.8f);
}

TEST(LoaderTest, BadValuesFallBackWithoutBreakingTheScreen) {
    register_ui_types();
    LogCapture log;
    // Wrong in a different way per key: a number as text, a word as font size, a colour that is
    // not hex, an unknown preset and a size with one element. The slider's value is a proper
    // number but lies outside its range.
    auto doc = nlohmann::json::parse(R"({
      "type": "Label", "name": "L", "text": 12, "font_size": "big", "color": "#zzzzzz",
      "preset": "middle", "size": [1], "children": [{"type": "Slider", "min": 0, "max": 1,
      "step": 0.05, "value": 7}]})");
    auto root = SceneLoader::build(doc);
    ASSERT_TRUE(root);
    auto* l = dynamic_cast<Label*>(root.get());
    ASSERT_TRUE(l);
    // The number is not turned into "12"; the text stays empty.
    EXPECT_EQ(l->text(), "");
    // A colour that cannot be parsed leaves the label on its theme's colour.
    EXPECT_EQ(l->color(), l->theme().font_color);
    EXPECT_TRUE(log.contains("unknown preset middle"));
    // The child is built in spite of its parent's bad values. The cast goes to Range, the type
    // through which the value is read.
    auto* s = dynamic_cast<Range*>(root->child(0));
    ASSERT_TRUE(s);
    // 7 is held to the maximum of 1.
    EXPECT_DOUBLE_EQ(s->value(), 1.0);
}

} // namespace
} // namespace kel
