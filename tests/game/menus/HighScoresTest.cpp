/*
 * Exercises the high-score overlay, where the player picks a three-letter tag and a mascot above
 * the list of best runs. Tests write the board, pilot and avatar into the save, open the overlay
 * and compare its rows with the working tag and mascot. That working choice stays in the overlay
 * while it is edited and reaches the save on closing. Most tests put the overlay on an empty
 * screen; the closing test opens it from the main menu, to see that input does not fall through to
 * what lies below.
 */
#include "game/art/SectorArt.h"
#include "game/menus/HighScores.h"
#include "game/menus/MainMenu.h"
#include "MenuTestKit.h"

#include <cstdio>
#include <filesystem>

using kel::Color;
using kel::game::HighScores;
using kel::game::MainMenu;
using kel::game::SectorArt;

namespace {

constexpr const char* UNDER = "scenes/test/Under";

// The overlay needs a screen to sit on, so an empty one is stubbed here and started in
// open_board(). Save data goes in before that call, since the overlay takes its first tag and
// mascot from it.
struct Board : menu_test::Game {
    HighScores* hs = nullptr;
    Board() { stub(UNDER); }
    /// Opens the overlay on an empty screen, as an opener does.
    void open_board() {
        ASSERT_TRUE(h.start(UNDER));
        hs = h.tree().current_screen()->add(std::make_unique<HighScores>());
        h.step(1);
    }
    // Replaces the whole board and writes it out; entries are given in the order the rows should
    // appear.
    void rows(nlohmann::json board) {
        save().data["high_scores"] = std::move(board);
        save().save_now();
    }
    Color row_color(int i) { return h.find<kel::Label>("Row" + std::to_string(i) + "Tag")->color(); }
    std::string letters() { return text("Letter0") + text("Letter1") + text("Letter2"); }
};

nlohmann::json row(const char* tag, int points, int level, int avatar) {
    return {{"tag", tag}, {"points", points}, {"level", level}, {"avatar", avatar}};
}

} // namespace

TEST(HighScores, FreshSaveShowsTenEmptyRowsAndSunny) {
    Board b;
    b.open_board();
    EXPECT_EQ(b.letters(), "AAA");
    EXPECT_EQ(b.text("SelectionLine"), "CHOOSE YOUR PILOT  /  SUNNY");
    for (int i = 0; i < HighScores::ROWS; ++i) {
        const std::string r = "Row" + std::to_string(i);
        // Room for the two digits of ranks 01 to 10 and the closing zero.
        char rank[4];
        std::snprintf(rank, sizeof rank, "%02d", i + 1);
        EXPECT_EQ(b.text(r + "Rank"), rank);
        EXPECT_EQ(b.text(r + "Tag"), "---");
        EXPECT_EQ(b.text(r + "Level"), "LV --");
        EXPECT_EQ(b.text(r + "Points"), "------");
        EXPECT_EQ(b.row_color(i), HighScores::EMPTY_ROW) << r;
    }
    // The overlay takes the keyboard at once.
    EXPECT_TRUE(b.button("Letter0")->has_focus());
}

TEST(HighScores, UnderTheBoardTheSurfaceEscapesBestRank) {
    for (const char* best : {"", "A"}) {
        Board b;
        // A rank is recorded just when the case has one; otherwise the save is left fresh. Either
        // way the label must match the text made by the same static helper, whose wording is
        // pinned below.
        if (*best) b.save().record_escape_rank(best);
        b.open_board();
        EXPECT_EQ(b.text("EscapeRank"), HighScores::escape_rank_text(best));
    }
    EXPECT_EQ(HighScores::escape_rank_text("A"), "SURFACE ESCAPE   /   BEST RANK A");
    EXPECT_EQ(HighScores::escape_rank_text(""), "SURFACE ESCAPE   /   NOT FLOWN YET");
}

TEST(HighScores, LettersWrapAround) {
    Board b;
    b.open_board();
    b.click("Minus0");
    EXPECT_EQ(b.letters(), "ZAA");
    b.click("Plus0");
    EXPECT_EQ(b.letters(), "AAA");
    // Two presses by two routes, mouse and touch, take the letter from A through B to C.
    b.click("Letter2");  // the letter itself steps forward
    b.tap("Letter2");
    EXPECT_EQ(b.letters(), "AAC");
    // A goes back to Z and then to Y, so the Plus1 below must give Z.
    b.click("Minus1");
    b.click("Minus1");
    EXPECT_EQ(b.letters(), "AYC");
    // Keyboard: accept on the focused button presses it.
    b.button("Plus1")->grab_focus();
    b.h.tap_key("Return");
    b.h.step(1);
    EXPECT_EQ(b.letters(), "AZC");
}

TEST(HighScores, TagOnTheBoardTakesItsMascotAndRowsAreColoured) {
    Board b;
    b.rows({row("ZED", 9000, 20, 5), row("AAB", 7000, 12, 3), row("MOM", 500, 2, 2)});
    b.save().data["pilot"] = "AAA";
    b.save().data["avatar"] = 1;
    b.save().save_now();
    b.open_board();
    EXPECT_EQ(b.text("SelectionLine"), "CHOOSE YOUR PILOT  /  ORBIT");
    EXPECT_EQ(b.row_color(0), SectorArt::DUST);     // the top row is gold
    EXPECT_EQ(b.row_color(1), Color::white());
    EXPECT_EQ(b.text("Row1Points"), "007000");
    EXPECT_EQ(b.text("Row1Level"), "LV 12");

    // The last letter goes from A to B and the tag now matches row 1, so the working mascot
    // changes from the saved 1 to that row's 3.
    b.click("Plus2");  // AAB is on the board: its mascot (Blip), its row green at once
    EXPECT_EQ(b.hs->mascot(), 3);
    EXPECT_EQ(b.text("SelectionLine"), "CHOOSE YOUR PILOT  /  BLIP");
    EXPECT_EQ(b.row_color(1), SectorArt::GREEN);

    b.click("Mascot4");  // the row shows the working mascot before anything is saved
    EXPECT_EQ(b.hs->mascot(), 4);
    // Row 1 is stored with mascot 3, but it belongs to the working tag and so shows the working 4.
    // The saved avatar is still 1, as nothing is written before closing.
    EXPECT_EQ(HighScores::row_view(b.save().data["high_scores"], 1, b.hs->tag(), b.hs->mascot()).face, 4);
    EXPECT_EQ(b.save().data["avatar"], 1);

    b.click("Plus2");  // AAC is not on the board: the mascot stays
    EXPECT_EQ(b.hs->mascot(), 4);
    EXPECT_EQ(b.row_color(1), Color::white());

}

TEST(HighScores, TheWorkingTagsRowIsGreenEvenAtTheTop) {
    Board b;
    b.rows({row("ZED", 9000, 20, 5), row("AAB", 7000, 12, 3)});
    b.save().data["pilot"] = "ZED";
    b.save().data["avatar"] = 0;
    b.save().save_now();
    b.open_board();
    EXPECT_EQ(b.row_color(0), SectorArt::GREEN);
    // The row is stored with face 5. Asked for with its own tag it gives the working 0, and with a
    // different tag it gives the stored 5.
    EXPECT_EQ(HighScores::row_view(b.save().data["high_scores"], 0, "ZED", 0).face, 0);  // the working mascot
    EXPECT_EQ(HighScores::row_view(b.save().data["high_scores"], 0, "AAA", 0).face, 5);  // the row's own
}

TEST(HighScores, ClosingSavesThePilotOnceAndSwallowsTheRest) {
    menu_test::Game g;
    g.stub(MainMenu::LEVELS_PATH);
    g.save().data["high_scores"] = nlohmann::json::array({row("BAA", 800, 1, 0)});
    g.save().save_now();
    auto* menu = g.open<MainMenu>(MainMenu::PATH);
    ASSERT_NE(menu, nullptr);
    g.h.step_seconds(2.0);
    // The credits are opened first so that they lie under the scores. A cancel that leaked through
    // would close them, and a leaked back request would quit, which makes both leaks visible.
    menu->open_credits();
    menu->open_high_scores();
    g.h.step(1);
    auto* hs = g.h.find<HighScores>(HighScores::NAME);
    ASSERT_NE(hs, nullptr);
    g.click("Plus0");  // BAA: the board row's mascot
    // BAA is on the board with mascot 0, so a different one is picked to tell the player's choice
    // from the row's own.
    g.click("Mascot2");
    const std::filesystem::path file = g.save().save_path();
    // The earlier save is deleted, so the file found at the end can only have been written by
    // closing the overlay.
    std::filesystem::remove(file);

    // "SAVE & RETURN", then the cancel action and the back request, all in one frame.
    kel::Button* save = g.button("SaveButton");
    // The centre of the button in screen coordinates. The press gets its own frame; the release,
    // Escape and the back request are then queued together and handled by a single step.
    glm::vec2 p = save->screen_transform().xform(save->size() * 0.5f);
    g.h.mouse_button(kel::MouseButton::LEFT, true, p);
    g.h.step(1);
    g.h.mouse_button(kel::MouseButton::LEFT, false, p);
    g.h.key("Escape", true);
    g.h.back();
    EXPECT_TRUE(g.h.step(1)) << "the back request reached the menu and quit";
    EXPECT_FALSE(g.exists(HighScores::NAME));
    EXPECT_TRUE(menu->credits_open()) << "the cancel action reached the menu";
    EXPECT_EQ(g.save().data["pilot"], "BAA");
    EXPECT_EQ(g.save().data["avatar"], 2);
    // Closing also updates the board row that carries the tag, not just the pilot's own avatar.
    EXPECT_EQ(g.save().data["high_scores"][0]["avatar"], 2);
    EXPECT_TRUE(std::filesystem::exists(file));
    g.h.key("Escape", false);
    g.h.step(1);
}

TEST(HighScores, BackRequestClosesItByItself) {
    Board b;
    b.open_board();
    b.click("Minus0");
    b.h.back();
    b.h.step(1);
    EXPECT_FALSE(b.exists(HighScores::NAME));
    EXPECT_EQ(b.save().data["pilot"], "ZAA");
}

TEST(HighScores, FacesDrawEveryMascot) {
    // Each face is drawn from its own shapes in the mascot's colour.
    for (int m = 0; m < 6; ++m) {
        // A new canvas for each mascot, so shapes and colours of the one before can't satisfy the
        // checks.
        kel::Canvas c;
        c.begin({128, 128});
        HighScores::draw_face(c, kel::Rect2(0, 0, 64, 64), m);
        EXPECT_GT(c.stats().triangles, 20u) << m;
        bool has_colour = false;
        const uint32_t want = HighScores::COLORS[size_t(m)].to_rgba8();
        // Compares the low 24 bits and ignores the top byte, so a vertex counts whatever its top
        // byte holds.
        for (const auto& v : c.vertices()) has_colour |= (v.color & 0xFFFFFFu) == (want & 0xFFFFFFu);
        EXPECT_TRUE(has_colour) << m;
    }
}
