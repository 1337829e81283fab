// The story chapters played headless: taps and their guard, typing and
// jumping, the one-shot cues, every way out, reduced motion and the end card.
#include "StoryTestKit.h"

#include "engine/gfx/Font.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/flight/SectorDefs.h"
#include "game/progress/Rewards.h"

#include <cstring>

namespace story_test {
namespace {

struct Chapter : Screen<StoryBridge> {
    explicit Chapter(int chapter, int next_level = -1, bool return_to_levels = false,
                     const std::function<void(kel::game::ChronoSaveManager&)>& prepare = {}) {
        if (prepare) prepare(save());
        StoryBridge::chapter = chapter;
        StoryBridge::next_level = next_level;
        StoryBridge::return_to_levels = return_to_levels;
        open(StoryBridge::PATH);
    }
    StoryBridge& b() { return *s; }
    const StoryBridge::Line& line(int i) { return b().current().lines[size_t(i)]; }
};

// The words: four lines a chapter, each short enough to type in about 1.3 s
// and long enough to say something; speakers alternate as scripted.
TEST(StoryBridge, ScriptLinesFitTheirTypingWindow) {
    for (int c = 1; c <= 5; ++c) {
        const auto& s = StoryBridge::script(c);
        for (const auto& line : s.lines) {
            size_t n = kel::decode_utf8(line.text).size();
            EXPECT_GE(n, 23u) << line.text;
            EXPECT_LE(n, 47u) << line.text;
            EXPECT_TRUE(std::strcmp(line.speaker, "ARIS") == 0 || std::strcmp(line.speaker, "SLATE") == 0);
        }
        for (size_t i = 1; i < s.lines.size(); ++i) {
            EXPECT_GT(s.lines[i].start, s.lines[i - 1].start + 47.0 / StoryBridge::TYPE_CPS);
            EXPECT_STRNE(s.lines[i].speaker, s.lines[i - 1].speaker);
        }
    }
}

// Chapter numbers out of range play the nearest chapter.
TEST(StoryBridge, ChapterOutOfRangePlaysTheNearestOne) {
    for (auto [asked, played] : {std::pair{0, 1}, std::pair{7, 5}, std::pair{-3, 1}, std::pair{3, 3}}) {
        Chapter ch(asked);
        EXPECT_EQ(ch.b()._chapter, played) << asked;
        ch.step();
        EXPECT_EQ(ch.h.find<kel::Label>("ChapterTitle")->text(), played == 5 ? "NEW HOME" : StoryBridge::script(played).title);
        EXPECT_EQ(ch.h.find<kel::Label>("StageLabel")->text(),
                  played == 5 ? std::string("THE FINALE") : "STAGE " + std::to_string(played + 1));
        EXPECT_TRUE(kel::game::Rewards::seen_story(ch.save(), played));
        EXPECT_TRUE(ch.save_file()["rewards"]["seen_story"].contains(std::to_string(played)));
    }
}

// A tap in the first 0.6 s does nothing; then a tap while a line types shows
// it whole, the next jumps the film to the next line, and after the last line
// a tap leaves (chapters 1 to 4) or brings the end card (chapter 5).
TEST(StoryBridge, TapsCompleteTheLineThenJumpToTheNext) {
    for (int chapter : {1, 5}) {
        SCOPED_TRACE("chapter " + std::to_string(chapter));
        Chapter ch(chapter, chapter == 5 ? -1 : 10, false);
        ch.step(20);  // 0.33 s
        double t = ch.b()._t;
        ch.tap();
        EXPECT_NEAR(ch.b()._t, t + FRAME, 1e-9) << "the early tap moved the film";
        EXPECT_EQ(ch.b()._line_i, -1);

        ch.step(20);  // past 0.6 s: a tap jumps to the first line
        ch.tap();
        ch.step();
        EXPECT_EQ(ch.b()._line_i, 0);
        EXPECT_NEAR(ch.b()._t, ch.line(0).start + 2 * FRAME, 1e-9);
        EXPECT_TRUE(ch.b().typing());
        auto* text = ch.h.find<kel::Label>("Line");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), ch.line(0).text);
        EXPECT_LT(text->visible_characters(), ch.b().line_length());
        EXPECT_EQ(ch.h.find<kel::Label>("Speaker")->text(), "SLATE");
        EXPECT_EQ(ch.count_sound("hook_attach"), 1);

        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE("line " + std::to_string(i));
            ASSERT_EQ(ch.b()._line_i, i);
            double before = ch.b()._t;
            ch.tap();  // shows the line whole
            EXPECT_FALSE(ch.b().typing());
            EXPECT_EQ(text->visible_characters(), ch.b().line_length());
            EXPECT_NEAR(ch.b()._t, before + FRAME, 1e-9);
            EXPECT_NEAR(ch.b().panel_opacity(), 1.0, 1e-9);
            ch.tap();  // to the next line, or on after the last
            if (i < 3) {
                EXPECT_NEAR(ch.b()._t, ch.line(i + 1).start + FRAME, 1e-9);
                EXPECT_EQ(ch.b()._line_i, i + 1);
            }
        }
        EXPECT_EQ(ch.count_sound("hook_attach"), 4);
        if (chapter == 5) {
            EXPECT_TRUE(ch.b()._end_card);
            EXPECT_FALSE(ch.b()._leaving);
            continue;
        }
        EXPECT_TRUE(ch.b()._leaving);
        ch.seconds(0.5);
        EXPECT_EQ(ch.path(), SectorGame::PATH);
        auto* game = dynamic_cast<SectorGame*>(ch.h.tree().current_screen());
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->sector_index, 10);
    }
}

// Each chapter's one-shot cue plays on a frame inside its window; a jump of
// the clock over the window skips it.
TEST(StoryBridge, JumpingPastACueWindowSkipsTheCue) {
    struct Case {
        int chapter;
        int taps;         // taps from 0.7 s that carry the clock past the window
        const char* sound;
        double window_end;
    };
    for (const Case& c : {Case{2, 5, "burn", 7.5}, Case{4, 5, "success", 8.9}, Case{5, 1, "success", 2.1}}) {
        SCOPED_TRACE("chapter " + std::to_string(c.chapter));
        {
            Chapter played(c.chapter);
            ASSERT_TRUE(played.until([&] { return played.b()._t > c.window_end; }, 20.0));
            EXPECT_TRUE(played.b()._cue_fired);
            EXPECT_EQ(played.count_sound(c.sound), 1);
        }
        Chapter jumped(c.chapter);
        jumped.seconds(0.7);
        for (int i = 0; i < c.taps; ++i) jumped.tap();
        ASSERT_GT(jumped.b()._t, c.window_end);
        jumped.step(30);
        EXPECT_FALSE(jumped.b()._cue_fired);
        EXPECT_EQ(jumped.count_sound(c.sound), 0);
        EXPECT_EQ(jumped.b()._shake, 0.0);
    }
}

// Where each chapter leads, by its hand-over and the way it is left.
TEST(StoryBridge, EveryWayOutLeadsWhereItShould) {
    enum class How { END, BACK, CANCEL, SKIP };
    struct Case {
        int chapter, next_level;
        bool to_levels;
        How how;
        const char* target;
    };
    const Case cases[] = {
        {5, -1, false, How::BACK, IntroCinematic::MENU_PATH},   // finale from the play screen
        {5, -1, true, How::CANCEL, StoryBridge::LEVELS_PATH},   // finale from the level select
        {2, -1, true, How::SKIP, StoryBridge::LEVELS_PATH},     // from the level select
        {3, -1, true, How::END, StoryBridge::LEVELS_PATH},
        {1, 10, false, How::END, SectorGame::PATH},             // from the play screen: on to the next stage
        {4, 40, false, How::SKIP, SectorGame::PATH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("chapter " + std::to_string(c.chapter) + " how " + std::to_string(int(c.how)));
        Chapter ch(c.chapter, c.next_level, c.to_levels);
        ch.seconds(1.0);
        switch (c.how) {
        case How::END: ASSERT_TRUE(ch.until([&] { return ch.b()._leaving; }, 20.0)); break;
        case How::BACK: ch.h.back(); break;
        case How::CANCEL: ch.h.tap_key("Escape"); break;
        case How::SKIP: ch.h.find<kel::Button>("Skip")->pressed.emit(); break;
        }
        ch.step();
        ASSERT_TRUE(ch.b()._leaving);
        EXPECT_FALSE(ch.b()._end_card);
        EXPECT_EQ(StoryBridge::next_level, -1);
        EXPECT_FALSE(StoryBridge::return_to_levels);
        if (c.how == How::END) {
            EXPECT_GE(ch.b()._t, ch.b().current().len);
        }
        ch.seconds(0.6);
        EXPECT_EQ(ch.path(), c.target);
        if (std::string(c.target) == SectorGame::PATH) {
            auto* game = dynamic_cast<SectorGame*>(ch.h.tree().current_screen());
            ASSERT_NE(game, nullptr);
            EXPECT_EQ(game->sector_index, c.next_level);
        }
    }
}

// With "reduced_motion" on, chapter 2's slingshot shakes nothing.
TEST(StoryBridge, ReducedMotionRemovesTheShake) {
    for (bool calm : {false, true}) {
        SCOPED_TRACE(calm ? "reduced motion" : "full motion");
        Chapter ch(2, -1, false, [calm](auto& save) { save.set_setting("reduced_motion", calm); });
        auto* world = dynamic_cast<kel::CanvasLayerNode*>(ch.h.find("World"));
        ASSERT_NE(world, nullptr);
        ch.step();
        glm::vec2 rest = world->offset();
        ASSERT_TRUE(ch.until([&] { return ch.b()._cue_fired; }, 10.0));
        EXPECT_GT(ch.b()._shake, 0.3);
        float moved = 0.0f;
        for (int i = 0; i < 10; ++i) {
            ch.step();
            moved = std::max(moved, glm::length(world->offset() - rest));
        }
        if (calm) {
            EXPECT_EQ(moved, 0.0f);
        } else {
            EXPECT_GT(moved, 1.0f);
        }
    }
}

// One of a kind is counted in the singular.
TEST(StoryBridge, TheEndCardCountsOneRewindAndOneMedalInTheSingular) {
    auto prepare = [](kel::game::ChronoSaveManager& save) {
        save.data["total_rewinds"] = 1;
        kel::game::Rewards::state(save)["medals"] = {{"first_orbit", true}};
        save.save_now();
    };
    Chapter ch(5, -1, false, prepare);
    const std::string t = ch.b().totals_text();
    EXPECT_NE(t.find("\xC2\xB7   1 MEDAL   \xC2\xB7"), std::string::npos) << t;
    EXPECT_EQ(t.substr(t.size() - 8), "1 REWIND") << t;
}

// Chapter 5 ends on the end card: its totals are those at entry, it cannot be
// tapped away until it is mostly faded in, and SKIP goes straight to it.
TEST(StoryBridge, FinaleEndCardShowsTheTotalsTakenAtEntry) {
    auto prepare = [](kel::game::ChronoSaveManager& save) {
        save.data["sector_stars"] = {{"0", 3}, {"1", 2}, {"12", 1}};
        save.data["total_rewinds"] = 17;
        auto& rw = kel::game::Rewards::state(save);
        rw["dust_total"] = 1234;
        rw["medals"] = {{"first_orbit", true}, {"gazer", true}};
        save.save_now();
    };
    Chapter ch(5, -1, false, prepare);
    const int possible = kel::game::SectorDefs::count() * 3;
    const std::string expected = "6 / " + std::to_string(possible) +
                                 " STARS   \xC2\xB7   1234 STARDUST EARNED   \xC2\xB7   2 MEDALS   \xC2\xB7   17 REWINDS";
    EXPECT_EQ(ch.b().totals_text(), expected);

    // Later changes do not reach the card.
    ch.save().data["total_rewinds"] = 99;
    kel::game::Rewards::state(ch.save())["dust_total"] = 5;
    ch.seconds(1.0);
    ch.h.find<kel::Button>("Skip")->pressed.emit();
    ch.step();
    ASSERT_TRUE(ch.b()._end_card);
    EXPECT_TRUE(ch.b()._done);
    EXPECT_FALSE(ch.h.find<kel::Button>("Skip")->is_visible());
    EXPECT_EQ(ch.h.find<kel::Label>("EndTotals")->text(), expected);
    EXPECT_EQ(ch.h.find<kel::Label>("EndTitle")->text(), "KELVARINE IS HOME");
    EXPECT_EQ(ch.h.find<kel::Label>("EndThanks")->text(), "THANK YOU FOR DRIVING");
    EXPECT_EQ(ch.h.find<kel::Label>("EndTap")->text(), "TAP TO CONTINUE");

    ch.step(10);  // about a fifth of the fade
    ch.tap();
    EXPECT_FALSE(ch.b()._leaving);
    ch.seconds(0.8);
    ch.tap();
    EXPECT_TRUE(ch.b()._leaving);
    ch.seconds(0.6);
    EXPECT_EQ(ch.path(), IntroCinematic::MENU_PATH);
}

} // namespace
} // namespace story_test
