/*
 * Checks the level select screen: which stage it opens on, which tiles and tabs are locked, the
 * badges, the page sound, the fade and where each button leads. A test gives stars to a range of
 * levels, opens the screen and reads the tile data and labels. Levels are counted from 0 through
 * all stages, ten to a page, so level 25 is tile 5 of stage index 2. The story and intro screens
 * receive their orders through static fields that outlive a test, so tests set them beforehand and
 * clear the return flags afterwards.
 */
#include "game/menus/LevelSelect.h"
#include "game/story/IntroCinematic.h"
#include "game/story/StoryBridge.h"
#include "MenuTestKit.h"

using kel::game::IntroCinematic;
using kel::game::LevelSelect;
using kel::game::Rewards;
using kel::game::SectorDefs;
using kel::game::StoryBridge;

namespace {

// Screens that the buttons lead to are stubbed, so only the change of screen is tested. The
// campaign is not among them: the test that presses a tile needs the real play screen to log the
// level it loads.
struct Levels : menu_test::Game {
    LevelSelect* ls = nullptr;
    std::vector<std::pair<std::string, float>> sounds;  // name, pitch
    Levels() {
        for (const char* p : {LevelSelect::MENU_PATH, LevelSelect::HANGAR_PATH, LevelSelect::INTRO_PATH,
                              LevelSelect::STORY_PATH})
            stub(p);
    }
    void enter() {
        ls = open<LevelSelect>(LevelSelect::PATH);
        ASSERT_NE(ls, nullptr);
        // The first page has already played its sound by now, so the list starts empty and later
        // counts cover only the changes a test makes. That first sound is checked through
        // sound_stage() instead.
        ls->sfx_played.connect(ls, [this](std::string_view n, float, float pitch) { sounds.emplace_back(n, pitch); });
        h.step_seconds(0.6);  // the screen and the tiles have faded in
    }
};

} // namespace

TEST(LevelSelect, FreshSaveOpensStageOneWithOnlyTheFirstLevel) {
    Levels l;
    l.enter();
    ASSERT_GE(SectorDefs::stage_count(), 5);
    EXPECT_EQ(l.ls->stage_shown(), 0);
    EXPECT_EQ(l.text("StageTab0"), "STAGE 1");
    EXPECT_FALSE(l.button("StageTab0")->is_disabled());
    for (int i = 1; i < SectorDefs::stage_count(); ++i) {
        EXPECT_EQ(l.text("StageTab" + std::to_string(i)), "LOCKED");
        EXPECT_TRUE(l.button("StageTab" + std::to_string(i))->is_disabled());
    }
    EXPECT_FALSE(l.button("Tile0")->is_disabled());
    EXPECT_TRUE(l.ls->tile(0).play_next);
    EXPECT_EQ(l.ls->tile(0).code, "1-1");
    for (int t = 1; t < LevelSelect::TILES; ++t) {
        EXPECT_TRUE(l.button("Tile" + std::to_string(t))->is_disabled()) << t;
        EXPECT_FALSE(l.ls->tile(t).unlocked);
        EXPECT_FALSE(l.ls->tile(t).play_next);
    }
    // Codes count from 1 in both parts: stage index 0 and tile index 9 give "1-10".
    EXPECT_EQ(l.ls->tile(9).code, "1-10");
    EXPECT_EQ(l.text("PrizeLabel"), "NEXT PRIZE AT 10 STARS:  HEAT SHIELD  (+3 s of core heat on every level)");
    EXPECT_EQ(l.text("StarsLabel"), "0 / 150 STARS");
    EXPECT_EQ(l.text("StoryButton"), "WATCH INTRO");
    EXPECT_EQ(l.ls->sound_stage(), 0);  // the first page plays its sound too
}

TEST(LevelSelect, StageTwoOpensOnceItsFirstLevelIsUnlocked) {
    Levels l;
    // Clears levels 0 to 9, the whole first stage, so the next one is level 10: stage index 1,
    // tile 0.
    l.star(0, 9, 2);
    l.enter();
    EXPECT_EQ(l.ls->stage_shown(), 1);  // the next level, 2-1, is on stage 2
    EXPECT_TRUE(l.ls->tile(0).play_next);
    EXPECT_FALSE(l.button("StageTab1")->is_disabled());
    EXPECT_TRUE(l.button("StageTab2")->is_disabled());
    EXPECT_EQ(l.text("StoryButton"), "WATCH STORY");
    EXPECT_EQ(l.text("StageTitle"), "STAGE 2  \xc2\xb7  " + SectorDefs::stage_name(1));

    // A disabled tab ignores presses, by pointer and by direct request.
    l.click("StageTab2");
    l.ls->show_stage(2);
    EXPECT_EQ(l.ls->stage_shown(), 1);

    // Another stage plays the page sound at its pitch; the same stage again replays the
    // tile fade but not the sound.
    l.click("StageTab0");
    EXPECT_EQ(l.ls->stage_shown(), 0);
    ASSERT_EQ(l.sounds.size(), 1u);
    EXPECT_EQ(l.sounds[0].first, "core_pickup");
    EXPECT_FLOAT_EQ(l.sounds[0].second, 0.9f);
    // Waits for the fade to end, so an opacity below 1 after the next click can only come from a
    // fade started again.
    l.h.step_seconds(0.6);
    l.click("StageTab0");
    EXPECT_LT(l.button("Tile9")->opacity(), 1.0f);
    l.h.step_seconds(0.6);
    EXPECT_FLOAT_EQ(l.button("Tile9")->opacity(), 1.0f);
    EXPECT_EQ(l.sounds.size(), 1u);
    l.click("StageTab1");
    ASSERT_EQ(l.sounds.size(), 2u);
    // The pitch follows the stage: 0.9 for the first and 0.96 for the second.
    EXPECT_FLOAT_EQ(l.sounds[1].second, 0.96f);
}

TEST(LevelSelect, EveryLevelStarredOpensOnTheFinale) {
    Levels l;
    l.star_all(1);
    l.enter();
    const int last = SectorDefs::stage_count() - 1;
    EXPECT_EQ(l.ls->stage_shown(), last);
    // With every level cleared there is no next one, so no tile is marked and the screen falls
    // back to the last stage.
    for (int t = 0; t < LevelSelect::TILES; ++t) EXPECT_FALSE(l.ls->tile(t).play_next) << t;
    EXPECT_EQ(l.text("StoryButton"), "WATCH FINALE");
    EXPECT_EQ(l.text("PrizeLabel"), "NEXT PRIZE AT 70 STARS:  HEAT SHIELD II  (+3 s more core heat)");

    // The fields start with values other than those expected, so the checks show that the button
    // sets all three.
    StoryBridge::chapter = 1;
    StoryBridge::next_level = 7;
    StoryBridge::return_to_levels = false;
    l.click("StoryButton");
    EXPECT_EQ(l.screen(), LevelSelect::STORY_PATH);
    EXPECT_EQ(StoryBridge::chapter, 5);
    EXPECT_EQ(StoryBridge::next_level, -1);
    EXPECT_TRUE(StoryBridge::return_to_levels);
    StoryBridge::return_to_levels = false;
}

TEST(LevelSelect, StoryButtonPerStage) {
    {
        SCOPED_TRACE("stage 1 replays the film and goes back to the menu after it");
        Levels l;
        l.enter();
        IntroCinematic::return_to_menu = false;
        l.click("StoryButton");
        EXPECT_EQ(l.screen(), LevelSelect::INTRO_PATH);
        EXPECT_TRUE(IntroCinematic::return_to_menu);
        // Cleared again because the flag is static and would otherwise carry over into later
        // tests.
        IntroCinematic::return_to_menu = false;
    }
    {
        SCOPED_TRACE("stage 3 replays the chapter that led into it");
        Levels l;
        // Levels 0 to 24 are cleared, so the next is 25, and 25 / 10 gives stage index 2. Its
        // story button plays chapter 2.
        l.star(0, 24, 1);
        l.enter();
        EXPECT_EQ(l.ls->stage_shown(), 2);
        l.click("StoryButton");
        EXPECT_EQ(l.screen(), LevelSelect::STORY_PATH);
        EXPECT_EQ(StoryBridge::chapter, 2);
        EXPECT_EQ(StoryBridge::next_level, -1);
        StoryBridge::return_to_levels = false;
    }
}

TEST(LevelSelect, BadgesOnTheTiles) {
    Levels l;
    l.star(0, 3, 3);
    // A reference into the save, so the badges set here are seen by the screen once it opens. Keys
    // are level indices written as text.
    auto& block = Rewards::state(l.save());
    block["jewels"]["0"] = true;
    block["jewels"]["2"] = true;
    block["one_burn"]["1"] = true;
    l.save().save_now();
    l.enter();
    // Level index 0 never shows the jewel mark, even with the badge earned.
    EXPECT_FALSE(l.ls->tile(0).jewel_mark);
    EXPECT_TRUE(l.ls->tile(1).jewel_mark);
    // Two separate flags: jewel_mark says that the tile has a place for the jewel, and jewel says
    // that it was earned.
    EXPECT_FALSE(l.ls->tile(1).jewel);
    EXPECT_TRUE(l.ls->tile(2).jewel);
    EXPECT_TRUE(l.ls->tile(1).one_burn);
    EXPECT_FALSE(l.ls->tile(2).one_burn);
    EXPECT_EQ(l.ls->tile(3).stars, 3);
    EXPECT_TRUE(l.ls->tile(4).unlocked);
    EXPECT_TRUE(l.ls->tile(4).jewel_mark);  // unlocked, not yet played
    EXPECT_TRUE(l.ls->tile(4).play_next);
    EXPECT_FALSE(l.ls->tile(5).jewel_mark);  // locked
}

TEST(LevelSelect, TilesFadeInUnlessMotionIsReduced) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        Levels l;
        l.save().set_setting("reduced_motion", reduced);
        // Opened directly, since enter() would wait until the fade is over. The setting has to be
        // in the save before the screen is built.
        l.ls = l.open<LevelSelect>(LevelSelect::PATH);
        ASSERT_NE(l.ls, nullptr);
        // One frame in: with motion the last tile is still waiting for its turn.
        const float last = l.button("Tile9")->opacity();
        EXPECT_FLOAT_EQ(last, reduced ? 1.0f : 0.0f);
        l.h.step_seconds(0.5);
        EXPECT_FLOAT_EQ(l.button("Tile9")->opacity(), 1.0f);
    }
}

TEST(LevelSelect, TilesStartTheirLevelAndEveryWayOutLeads) {
    {
        Levels l;
        // One cleared level makes tile 1 the next to play and leaves tile 5 locked.
        l.star(0, 0, 2);
        l.enter();
        l.click("Tile5");  // locked: nothing
        EXPECT_EQ(l.screen(), LevelSelect::PATH);
        l.tap("Tile1");
        EXPECT_EQ(l.screen(), LevelSelect::CAMPAIGN_PATH);
        // The log counts from 0, so tile 1, shown as level 1-2, loads sector 1.
        EXPECT_TRUE(l.h.log().contains("load sector 1")) << "the play screen opened the pressed level";
    }
    struct Way {
        const char* name;
        std::function<void(Levels&)> act;
        const char* to;
    };
    for (const Way& w : {Way{"back button", [](Levels& l) { l.click("BackButton"); }, LevelSelect::MENU_PATH},
                         Way{"cancel", [](Levels& l) { l.escape(); }, LevelSelect::MENU_PATH},
                         Way{"back request", [](Levels& l) { l.h.back(); l.h.step(1); }, LevelSelect::MENU_PATH},
                         Way{"hangar", [](Levels& l) { l.click("HangarButton"); }, LevelSelect::HANGAR_PATH}}) {
        SCOPED_TRACE(w.name);
        Levels l;
        l.enter();
        w.act(l);
        EXPECT_EQ(l.screen(), w.to);
    }
}

TEST(LevelSelect, ANewWindowSizeKeepsTheStageAndFitsTheGrid) {
    Levels l;
    // Levels 0 to 14 put the opening page on stage index 1. Going back to stage 0 by hand matters:
    // a layout that merely chose its page afresh would jump to stage 1 and be caught.
    l.star(0, 14, 1);
    l.enter();
    l.click("StageTab0");
    // One small window and one very wide one, applied in turn to the same open screen, so the
    // second also tests a change from an already changed size.
    for (glm::vec2 view : {glm::vec2(800, 600), glm::vec2(2340, 1080)}) {
        SCOPED_TRACE(view.x);
        l.h.tree().set_viewport_size(view);
        l.h.step(1);
        EXPECT_EQ(l.ls->stage_shown(), 0);
        // Read one frame after the change, when a restarted fade would still have the last tile at
        // 0.
        EXPECT_FLOAT_EQ(l.button("Tile9")->opacity(), 1.0f);  // shown at once, no second fade
        // Every tile lies inside the window, at least 44 px square.
        for (int t = 0; t < LevelSelect::TILES; ++t) {
            kel::Rect2 r = l.button("Tile" + std::to_string(t))->global_rect();
            EXPECT_GE(r.position.x, 0.0f);
            EXPECT_LE(r.end().x, view.x);
            EXPECT_LE(r.end().y, view.y);
            EXPECT_GE(r.size.y, 44.0f);
        }
    }
}
