// The renderer on a real window (SDL's offscreen driver: EGL on Mesa, no display needed):
// install() picks the GL device, frames draw, and --screenshot writes the last frame at exit.
// KEL_UI_SHOT_OUT=DIR keeps the picture for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/gfx/Image.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/gfx/nodes/CanvasRenderer.h"
#include "engine/input/Input.h"
#include "engine/platform/App.h"
#include "engine/ui/Button.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Range.h"
#include "support/AppHarness.h"

namespace kel::test {
namespace {

// Runs a settings card in a real app for a quarter of a second, then loads the saved picture and
// compares pixels with the colours that went in. build_screen() makes the node tree, and the test
// registers it under a path that start() opens. The picture can be read only after run() has
// returned. Sample points come from the controls' own rectangles, so they follow the layout, and
// both colours here serve the drawing as well as the checks.
const Color BACKGROUND(0.012f, 0.007f, 0.035f, 1.0f);
const Color CARD(0.08f, 0.1f, 0.2f, 1.0f);

// The caller gets the root and, with it, the whole tree; the raw pointers from make() are just for
// setting up. The test finds "Card" and "Title" by name, so those two names must stay.
std::unique_ptr<Node> build_screen() {
    auto root = std::make_unique<Node>("Smoke");
    auto* layer = root->make<CanvasLayerNode>("Hud", 10);
    auto card_style = StyleBoxFlat::make(CARD, {1.0f, 0.62f, 0.27f, 1.0f}, 3.0f, 18.0f);
    card_style->shadow_color = {1.0f, 0.62f, 0.27f, 0.3f};
    card_style->shadow_size = 16.0f;
    card_style->set_content_margins(28, 20);
    auto* card = layer->make<PanelContainer>("Card", card_style);
    auto* col = card->make<VBox>("Col", 14);
    auto* title = col->make<Label>("Title", "SETTINGS");
    title->set_font_size(40);
    title->set_color({1.0f, 0.62f, 0.27f});
    title->set_outline(3, {0.05f, 0.02f, 0.0f, 1.0f});
    title->set_align(TextAlign::CENTER);
    auto* s = col->make<Slider>("Music");
    s->set_range(0, 1, 0.05);
    s->set_value_no_signal(0.6);
    s->set_custom_minimum_size({360, 28});
    col->make<CheckBox>("Invert", "INVERT Y AXIS", true);
    auto* p = col->make<ProgressBar>("Heat");
    p->set_value(0.7);
    p->set_custom_minimum_size({0, 16});
    auto* row = col->make<HBox>("Buttons", 16);
    row->make<Button>("Reset", "RESET DEFAULTS");
    auto* back = row->make<Button>("Back", "BACK");
    back->set_disabled(true);
    card->set_preset(Preset::CENTER);
    return root;
}

TEST(RenderSmokeTest, WindowedAppDrawsWithGlAndWritesTheScreenshotAtExit) {
    // Declared before the app, so it is destroyed after it and the picture's directory outlasts
    // the app.
    TempDir dir;
    const auto shot = dir.path() / "shot.png";
    AppConfig cfg;
    cfg.width = 640;
    cfg.height = 400;
    cfg.fixed_dt = 1.0 / 60.0;
    // At 1/60 s a frame this gives about 15 frames, which the check for more than 10 built frames
    // depends on.
    cfg.quit_after = 0.25;
    cfg.screenshot_path = shot.string();
    cfg.resources = KEL_SOURCE_DIR;
    LogCapture log;
    App app(cfg);
    std::string why;
    if (!app.init(&why)) GTEST_SKIP() << "no window could be opened: " << why;
    CanvasRenderer* r = CanvasRenderer::install(app);
    if (r->device().is_null()) GTEST_SKIP() << "a window but no usable OpenGL context";
    // Input is shared by the whole process, so state left by an earlier test is cleared before the
    // actions are installed.
    Input::get().reset();
    Input::get().install_default_actions();
    Gui::install(app.tree());
    app.set_clear_color(BACKGROUND.vec4());
    app.tree().screens().add("test/smoke", [] { return build_screen(); });
    ASSERT_TRUE(app.start("test/smoke"));
    EXPECT_EQ(app.run(), 0);
    EXPECT_GT(r->frames_built(), 10u);
    EXPECT_EQ(r->device().stats().skipped, 0u);

    auto img = Image::load_file(shot);
    ASSERT_TRUE(img) << log.all();
    ASSERT_EQ(img->width, 640);
    ASSERT_EQ(img->height, 400);
    if (const char* out = std::getenv("KEL_UI_SHOT_OUT")) {
        std::filesystem::create_directories(out);
        img->save_png(std::filesystem::path(out) / "ui-smoke.png");
    }
    // The app is still in scope after run(), so its tree can still tell where the controls were.
    auto* card = app.tree().find<Control>("Card");
    ASSERT_TRUE(card);
    const Rect2 cr = card->global_rect();
    // 0.03 is between 7 and 8 steps of an 8-bit channel, room enough for rounding in the saved
    // picture.
    auto near = [](Color a, Color b) {
        return std::abs(a.r - b.r) < 0.03f && std::abs(a.g - b.g) < 0.03f && std::abs(a.b - b.b) < 0.03f;
    };
    // Outside the card and its glow: the clear colour. Just inside its border: the fill.
    EXPECT_TRUE(near(img->get(4, 4), BACKGROUND));
    // 10 px is past the 3 px border and still within the 28 px content margin, so no control
    // covers the point. Half height keeps it clear of the rounded corners.
    EXPECT_TRUE(near(img->get(int(cr.position.x + 10), int(cr.center().y)), CARD));
    // The glow brightens the background just outside the border.
    Color glow = img->get(int(cr.position.x - 5), int(cr.center().y));
    // 5 px out lies within the 16 px glow. Red is compared because the glow has it at 1.0 and the
    // background at 0.012.
    EXPECT_GT(glow.r, BACKGROUND.r + 0.05f);
    // The title's amber text is somewhere across its row.
    auto* title = app.tree().find<Label>("Title");
    const Rect2 tr = title->global_rect();
    int amber = 0;
    for (int x = int(tr.position.x); x < int(tr.end().x); ++x) {
        Color c = img->get(x, int(tr.center().y));
        // The window surrounds the title colour (1.0, 0.62, 0.27). The card's fill fails on red
        // and white text would fail on green, so neither is counted.
        amber += c.r > 0.8f && c.g > 0.45f && c.g < 0.8f && c.b < 0.45f;
    }
    EXPECT_GT(amber, 10);
}

} // namespace
} // namespace kel::test
