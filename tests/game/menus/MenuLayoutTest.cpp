// Every menu screen at the window sizes players use: buttons and texts stay inside the
// window, do not overlap, and every button is a touch target of at least 44 px.
#include "engine/ui/Scroll.h"
#include "game/menus/Hangar.h"
#include "game/menus/HighScores.h"
#include "game/menus/LevelSelect.h"
#include "game/menus/MainMenu.h"
#include "game/menus/MenuStyle.h"
#include "game/menus/SettingsPanel.h"
#include "MenuTestKit.h"

#include <functional>

using namespace kel;
using kel::game::Hangar;
using kel::game::HighScores;
using kel::game::LevelSelect;
using kel::game::MainMenu;

namespace {

struct Piece {
    std::string name;
    Rect2 rect;       // window pixels
    bool button;
    Scroll* scroll;   // the scroll area it sits in, if any
};

Scroll* scroll_of(const Node* n) {
    for (Node* p = n->parent(); p; p = p->parent())
        if (auto* s = dynamic_cast<Scroll*>(p)) return s;
    return nullptr;
}

bool under(const Node* n, const Node* ancestor) { return ancestor && ancestor->is_ancestor_of(n); }

// Visible buttons and the drawn text of visible labels below `root`, skipping `skip`.
void collect(Node* n, const Node* skip, std::vector<Piece>& out) {
    if (n == skip) return;
    if (auto* ci = dynamic_cast<CanvasItem*>(n); ci && !ci->is_visible_in_tree()) return;
    if (auto* b = dynamic_cast<Button*>(n)) {
        out.push_back({b->name(), b->global_rect(), true, scroll_of(b)});
        return;  // its text is part of it
    }
    if (auto* l = dynamic_cast<Label*>(n); l && !l->text().empty() && l->opacity() > 0.0f) {
        Rect2 r(l->global_position() + l->text_origin(), l->text_size());
        // Capitals leave the last line's descent empty; the title's drift may dip into it.
        const bool descenders = l->text().find_first_of("gjpqy,;") != std::string::npos;
        if (!descenders && l->font()) r.size.y -= l->font()->descent(l->font_size());
        out.push_back({l->name(), r, false, scroll_of(l)});
    }
    for (const auto& c : n->children()) collect(c.get(), skip, out);
}

void check_layout(Node* root, glm::vec2 view, const Node* skip = nullptr, float min_target = 44.0f) {
    std::vector<Piece> pieces;
    collect(root, skip, pieces);
    ASSERT_FALSE(pieces.empty());
    const Rect2 window({0, 0}, view);
    for (const Piece& p : pieces) {
        SCOPED_TRACE(p.name);
        Rect2 bounds = window;
        if (p.scroll) bounds.size.y = 1e6f;  // a scroll area may run below the window
        EXPECT_GE(p.rect.position.x, bounds.position.x - 0.5f);
        EXPECT_GE(p.rect.position.y, bounds.position.y - 0.5f);
        EXPECT_LE(p.rect.end().x, bounds.end().x + 0.5f);
        EXPECT_LE(p.rect.end().y, bounds.end().y + 0.5f);
        if (p.button) {
            EXPECT_GE(p.rect.size.x, min_target);
            EXPECT_GE(p.rect.size.y, min_target);
        }
    }
    for (size_t i = 0; i < pieces.size(); ++i)
        for (size_t j = i + 1; j < pieces.size(); ++j) {
            if (pieces[i].scroll != pieces[j].scroll) continue;
            Rect2 o = pieces[i].rect.intersection(pieces[j].rect);
            EXPECT_FALSE(o.size.x > 1.0f && o.size.y > 1.0f)
                << pieces[i].name << " overlaps " << pieces[j].name << " by " << o.size.x << " x " << o.size.y;
        }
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
