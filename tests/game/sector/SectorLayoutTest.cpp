// The play screen's HUD at the window sizes players use: every gauge, text and button
// inside the window, buttons at least 44 px, nothing over anything else, while waiting
// with a remark up (the longest one the game has), while aiming, paused and on the
// results panel. The HUD grows and shrinks with the window like the menus.
#include "SectorTestKit.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "game/art/SectorArt.h"
#include "support/game/LayoutCheck.h"

#include <string>

using namespace sector_test;
using kel::game::Bark;
using kel::game::SectorArt;
using kel::game::SectorDefs;

namespace {

const glm::vec2 SIZES[] = {{1280, 720}, {1920, 1080}, {2340, 1080}, {800, 600}};

std::string size_name(glm::vec2 v) { return std::to_string(int(v.x)) + "x" + std::to_string(int(v.y)); }

// The gauges and panels are one piece each: what they hold is theirs to arrange.
kel::test::LayoutRules hud_rules() {
    kel::test::LayoutRules r;
    r.whole = {"BarkPanel", "SectorChip", "HeatBar", "StarMeter", "FuelPips"};
    return r;
}

// The longest remark a level or a failure can put in the bark panel.
Bark longest_bark() {
    Bark best;
    auto consider = [&](const Bark& b) {
        if (b.speaker.size() + b.line.size() > best.speaker.size() + best.line.size()) best = b;
    };
    for (int i = 0; i < SectorDefs::count(); ++i)
        if (const auto& b = SectorDefs::get_sector(i).bark) consider(*b);
    for (const auto& [cause, b] : SectorDefs::FAIL_BARKS) consider(b);
    return best;
}

struct Sized : Screen {
    explicit Sized(glm::vec2 view) : Screen({}, -1) {
        h.tree().set_viewport_size(view);
        h.tree().notify_all(kel::Notification::WINDOW_RESIZED);
    }
};

} // namespace

TEST(SectorLayout, WaitingWithARemarkAndAimingFitEveryWindow) {
    const Bark bark = longest_bark();
    ASSERT_FALSE(bark.line.empty());
    for (glm::vec2 view : SIZES) {
        SCOPED_TRACE(size_name(view));
        Sized s(view);
        s.open(4);  // jewels, a hint and its badge line
        s.seconds(2.0);
        s.g->_say(bark);
        s.step();
        EXPECT_NEAR(s.g->_hud_scale, SectorArt::ui_scale(view), 1e-6f) << "scaled like the menus";
        ASSERT_TRUE(s.h.find<kel::Control>("BarkPanel")->is_visible_in_tree());
        kel::test::expect_clean_layout(s.g, view, hud_rules());

        s.h.touch(kel::TouchPhase::PRESS, view * 0.5f);
        s.step();
        s.h.touch(kel::TouchPhase::DRAG, view * 0.5f + glm::vec2(-150.0f, 40.0f));
        s.step(2);
        ASSERT_TRUE(s.label("Forecast")->is_visible_in_tree());
        kel::test::expect_clean_layout(s.g, view, hud_rules());
    }
}

TEST(SectorLayout, TrainingPauseCardAndResultsFitEveryWindow) {
    for (glm::vec2 view : SIZES) {
        SCOPED_TRACE(size_name(view));
        Sized s(view);
        s.open(0);
        s.seconds(2.0);
        kel::test::expect_clean_layout(s.g, view, hud_rules());

        s.open(2);
        s.seconds(0.5);
        s.g->_pause();
        s.seconds(0.5);
        kel::test::expect_clean_layout(s.h.find("PauseCard"), view);
        s.g->_resume();

        s.win_now();  // a first clear: the longest tally
        s.seconds(SectorGame::WIN_DELAY + 4.0);
        ASSERT_TRUE(s.g->_win_shown);
        kel::test::expect_clean_layout(s.h.find("WinCard"), view);
        const auto* card = s.h.find<kel::Control>("WinCard");
        EXPECT_LE(kel::test::window_rect(card, kel::Rect2({0, 0}, card->size())).size.y, view.y * 0.9f)
            << "the results card leaves the world in sight around it";
    }
}

// A card that has faded in covers the layers below it, never more than its inside; while it
// fades, and once it is gone, nothing is covered.
TEST(SectorLayout, AnOpenCardCoversTheWorldOnlyOnceFadedIn) {
    for (glm::vec2 view : SIZES) {
        SCOPED_TRACE(size_name(view));
        Sized s(view);
        s.open(2);
        s.seconds(0.5);
        const auto* world = s.h.find<kel::CanvasLayerNode>("World");
        const auto* backdrop = s.h.find<kel::CanvasLayerNode>("Backdrop");
        ASSERT_TRUE(world && backdrop);
        EXPECT_FALSE(world->covered().has_area()) << "in flight nothing is covered";

        auto expect_inside = [&](const char* name) {
            const auto* card = s.h.find<kel::Control>(name);
            const kel::Rect2 box = kel::test::window_rect(card, kel::Rect2({0, 0}, card->size()));
            const kel::Rect2 c = world->covered();
            ASSERT_TRUE(c.has_area()) << name;
            EXPECT_EQ(box.intersection(c), c) << name << ": inside the card";
            EXPECT_GT(c.size.x * c.size.y, 0.85f * box.size.x * box.size.y) << name << ": most of it";
            EXPECT_EQ(backdrop->covered(), c);
        };
        s.g->_pause();
        s.step(1);
        EXPECT_FALSE(world->covered().has_area()) << "fading in, the world shows through";
        s.seconds(0.5);
        expect_inside("PauseCard");
        s.g->_resume();
        s.step(1);
        EXPECT_FALSE(world->covered().has_area()) << "closed";

        s.win_now();
        s.seconds(SectorGame::WIN_DELAY + 4.0);
        ASSERT_TRUE(s.g->_win_shown);
        expect_inside("WinCard");
    }
}
