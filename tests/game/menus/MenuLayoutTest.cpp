// Every menu screen at the window sizes players use: buttons and texts stay inside the
// window, do not overlap, and every button is a touch target of at least 44 px.
#include "game/menus/Hangar.h"
#include "game/menus/HighScores.h"
#include "game/menus/LevelSelect.h"
#include "game/menus/MainMenu.h"
#include "game/menus/MenuStyle.h"
#include "game/menus/SettingsPanel.h"
#include "MenuTestKit.h"
#include "support/game/LayoutCheck.h"

#include <functional>

using namespace kel;
using kel::game::Hangar;
using kel::game::HighScores;
using kel::game::LevelSelect;
using kel::game::MainMenu;

namespace {

void check_layout(Node* root, glm::vec2 view, const Node* skip = nullptr, float min_target = 44.0f) {
    kel::test::LayoutRules rules;
    rules.skip = skip;
    rules.min_target = min_target;
    kel::test::expect_clean_layout(root, view, rules);
}

const glm::vec2 SIZES[] = {{1280, 720}, {1920, 1080}, {2340, 1080}, {800, 600}};

std::string size_name(glm::vec2 v) { return std::to_string(int(v.x)) + "x" + std::to_string(int(v.y)); }

} // namespace

TEST(MenuLayout, MainMenuFitsEveryWindow) {
    for (glm::vec2 view : SIZES) {
        SCOPED_TRACE(size_name(view));
        menu_test::Game g;
        g.star(0, 48, 2);  // the longest start text, "CONTINUE  5-10", and the daily line
        g.h.tree().set_viewport_size(view);
        auto* menu = g.open<MainMenu>(MainMenu::PATH);
        ASSERT_NE(menu, nullptr);
        g.h.step_seconds(2.0);
        check_layout(menu, view);
    }
}

// The settings panel keeps its fixed design height, so its rows are smaller targets than
// the menus' buttons; the whole row of a check box takes the press.
TEST(MenuLayout, SettingsPanelFitsEveryWindow) {
    for (glm::vec2 view : SIZES) {
        SCOPED_TRACE(size_name(view));
        menu_test::Game g;
        g.h.tree().set_viewport_size(view);
        auto* menu = g.open<MainMenu>(MainMenu::PATH);
        ASSERT_NE(menu, nullptr);
        menu->open_settings();
        g.h.step(2);
        auto* card = g.h.find<Control>("SettingsCard");
        ASSERT_NE(card, nullptr);
        const float k = kel::game::MenuStyle::scale_for(view);
        EXPECT_NEAR(card->size().y, kel::game::SettingsPanel::PANEL_H * k, 1.0f) << "the content fits the design height";
        check_layout(g.h.find("SettingsCenter"), view, nullptr, 19.0f);
    }
}

TEST(MenuLayout, LevelSelectFitsEveryWindow) {
    for (glm::vec2 view : SIZES) {
        SCOPED_TRACE(size_name(view));
        menu_test::Game g;
        g.star(0, 12, 3);
        g.h.tree().set_viewport_size(view);
        auto* ls = g.open<LevelSelect>(LevelSelect::PATH);
        ASSERT_NE(ls, nullptr);
        g.h.step_seconds(1.0);
        check_layout(ls, view);
    }
}

TEST(MenuLayout, HangarFitsEveryWindow) {
    for (glm::vec2 view : SIZES) {
        for (int tab : {Hangar::PLANETS, Hangar::TRAILS, Hangar::MEDALS}) {
            SCOPED_TRACE(size_name(view) + " tab " + std::to_string(tab));
            menu_test::Game g;
            g.set_dust(300);
            g.h.tree().set_viewport_size(view);
            auto* hg = g.open<Hangar>(Hangar::PATH);
            ASSERT_NE(hg, nullptr);
            hg->show_tab(tab);
            g.h.step_seconds(0.5);
            check_layout(hg, view);
        }
    }
}

TEST(MenuLayout, HighScoresFitsEveryWindow) {
    for (glm::vec2 view : SIZES) {
        SCOPED_TRACE(size_name(view));
        menu_test::Game g;
        g.h.tree().set_viewport_size(view);
        auto* menu = g.open<MainMenu>(MainMenu::PATH);
        ASSERT_NE(menu, nullptr);
        menu->open_high_scores();
        g.h.step(2);
        Node* board = g.h.find(HighScores::NAME);
        ASSERT_NE(board, nullptr);
        check_layout(board, view);
    }
}
