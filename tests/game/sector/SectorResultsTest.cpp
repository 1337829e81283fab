// What a win records and how the results panel plays it: best stars, the
// score chip and board, streak chips, prizes, the stardust count-up, the last
// level; and what a failure records.
#include "SectorTestKit.h"

#include "game/art/SectorArt.h"
#include "game/progress/Rewards.h"

using namespace sector_test;
using kel::game::Rewards;
using kel::game::SectorDefs;
using kel::game::SectorGame;
using kel::game::SectorRun;

namespace {

// Wins the current level with heat set for `stars` stars (1 ... 3).
void win_with_stars(Screen& s, int stars) {
    // Starting the flight here, before the heat is set, means win_now() finds a running attempt
    // and spends only its one winning frame after the heat is chosen.
    if (s.g->run.status == SectorRun::Status::READY) s.tap();
    const auto& d = s.g->run.def;
    // Each value sits away from the thresholds, so the heat lost in the winning frame cannot
    // change the star count. With star2 = 10 and star3 = 20 the heat would be 21 for three stars,
    // 15 for two and 5 for one.
    s.g->run.heat = stars == 3 ? d.star3 + 1.0 : (stars == 2 ? (d.star2 + d.star3) / 2.0 : d.star2 * 0.5);
    s.win_now();
    // A failed ASSERT returns from this helper only; the calling test carries on with its own
    // checks.
    ASSERT_EQ(s.g->_win_stars, stars);
}

std::vector<std::string> chip_texts(const Screen& s) {
    std::vector<std::string> out;
    for (const auto& c : s.g->_chips) out.push_back(c.text);
    return out;
}

bool has_chip(const Screen& s, const std::string& prefix) {
    // rfind with position 0 can match only at the start, so "HOT STREAK" finds "HOT STREAK 3
    // x1.5" but not a chip with those words further in.
    for (const auto& t : chip_texts(s))
        if (t.rfind(prefix, 0) == 0) return true;
    return false;
}

} // namespace

TEST(SectorResults, BestStarsKeptAndScoreChipAndHeatChip) {
    Screen s({}, 2);
    // The stored best has to be above the one star won below, or an overwrite with the new result
    // would go unnoticed.
    s.save().data["sector_stars"]["2"] = 3;
    s.save().save_now();
    win_with_stars(s, 1);
    EXPECT_EQ(s.save().data["sector_stars"]["2"], 3) << "a weaker replay never lowers the best";
    const auto& lines = s.g->_reward.lines;
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].label, "CLEAR");
    EXPECT_EQ(lines[1].label, "1 STAR");
    EXPECT_EQ(s.g->_win_title_text, "ORBIT LOCKED");
    const auto* bark = SectorDefs::win_bark(1);
    ASSERT_NE(bark, nullptr);
    EXPECT_EQ(s.g->_win_line_text, bark->speaker + ":  " + bark->line);

    const auto chips = chip_texts(s);
    // The chips have a fixed order: score, heat left, then the reward lines. The four indexed
    // below must exist before they are read.
    ASSERT_GE(chips.size(), 4u);
    // %06d pads with zeros to six digits, so 1234 points read as 001234.
    EXPECT_EQ(chips[0], kel::format("AAA  %06d PTS  #1", s.g->_score.points));
    EXPECT_EQ(chips[1], kel::format("%.1f s HEAT LEFT", s.g->run.heat));
    EXPECT_EQ(chips[2], "CLEAR  +10");
    EXPECT_EQ(chips[3], "1 STAR  +5");
    EXPECT_FALSE(s.g->_chips[1].filled) << "the heat chip is outlined";
}

TEST(SectorResults, ScoreOffTheBoardShowsNoRankAndSavesNoRow) {
    Screen s({}, 2);
    auto board = nlohmann::json::array();
    // Ten rows, from BZZ with 10000 points down to KZZ with 9991. The test holds only while a
    // two-star win on this level scores too little to push out the last row.
    for (int i = 0; i < 10; ++i) {
        std::string tag = {char('B' + i), 'Z', 'Z'};
        board.push_back({{"tag", tag}, {"points", 10000 - i}, {"level", 50}, {"avatar", 0}});
    }
    s.save().data["high_scores"] = board;
    s.save().save_now();
    win_with_stars(s, 2);
    // Rank 0 stands for "not on the board", and the chip then drops its "#" part.
    EXPECT_EQ(s.g->_score.rank, 0);
    EXPECT_EQ(s.g->_chips[0].text, kel::format("AAA  %06d PTS", s.g->_score.points));
    EXPECT_EQ(s.save().data["high_scores"], board);
}

TEST(SectorResults, StreakChipsAndStreakLost) {
    Screen s({}, 2);
    struct Want {
        int win;
        const char* chip;  // "" = no streak chip
    };
    // The rows are consecutive wins on one save, so they must stay in order and start at 1. The
    // multiplier appears at the third win and rises at the sixth.
    const Want wants[] = {{1, ""}, {2, "2 IN A ROW"}, {3, "HOT STREAK 3  x1.5"}, {4, "HOT STREAK 4  x1.5"},
                          {5, "HOT STREAK 5  x1.5"}, {6, "HOT STREAK 6  x2"}, {7, "HOT STREAK 7  x2"}};
    for (const Want& w : wants) {
        win_with_stars(s, 2);
        // Both chip forms are looked for, so the first win also proves that no "1 IN A ROW" is
        // shown.
        const bool streak_chip = has_chip(s, "HOT STREAK") || has_chip(s, std::to_string(w.win) + " IN A ROW");
        // A first character of zero means the text is empty, which marks a row that expects no
        // streak chip.
        if (*w.chip == 0) {
            EXPECT_FALSE(streak_chip) << "win " << w.win;
        } else {
            EXPECT_TRUE(has_chip(s, w.chip)) << "win " << w.win;
        }
        EXPECT_TRUE(has_chip(s, "FIRST TRY")) << "RETRY keeps a level that never failed a first try";
        if (w.win == 2) {
            for (const auto& c : s.g->_chips) {
                if (c.text == "2 IN A ROW") {
                    EXPECT_FALSE(c.filled) << "the in-a-row chip is outlined";
                }
            }
        }
        // RETRY must leave the streak as it is, since the next row counts on one more win.
        s.press("RetryBtn");
        EXPECT_TRUE(s.logged("[E2E] button RETRY"));
    }
    // A failure now breaks the streak with a toast.
    s.tap();
    // The flight is already running after the tap, so this sliver of heat runs out well within the
    // one-second limit.
    s.g->run.heat = 0.02;
    ASSERT_TRUE(s.until([&] { return s.g->_rewinding; }, 1.0));
    EXPECT_EQ(s.text("Toast"), "STREAK LOST");
    EXPECT_TRUE(s.shown("Toast"));
    EXPECT_EQ(Rewards::streak(s.save()), 0);
    // Lets the rewind finish, so that the next win starts from a fresh attempt.
    s.seconds(1.3);
    win_with_stars(s, 2);
    EXPECT_FALSE(has_chip(s, "HOT STREAK"));
    EXPECT_EQ(s.g->_attempt_fails, 1) << "RETRY keeps the failures since the level loaded";
    EXPECT_FALSE(has_chip(s, "FIRST TRY"));
}

TEST(SectorResults, PrizeLineReplacesTheRemarkAndTheNextAttemptHasIt) {
    Screen s({}, 2);
    // 24 stars elsewhere; this win brings two more: 26 unlocks the bigger tank.
    for (int i = 10; i < 18; ++i) s.save().data["sector_stars"][std::to_string(i)] = 3;
    s.save().save_now();
    // Enters the level again with the 24 stars in the save, so the fuel read next is the amount
    // from before the prize.
    s.open(2);
    ASSERT_EQ(s.g->sector_index, 2);
    const int fuel_before = s.g->run.fuel;
    win_with_stars(s, 2);
    ASSERT_TRUE(s.g->_prize_new.has_value());
    EXPECT_EQ(s.g->_prize_new->id, "fuel1");
    EXPECT_EQ(s.g->_win_line_text, "PRIZE UNLOCKED: BIGGER TANK  (+1 starting fuel)");
    // The text was settled at the win, but the label belongs to the results panel and is looked up
    // only after the panel has had time to play.
    s.seconds(2.7);
    ASSERT_NE(s.label("WinBark"), nullptr);
    EXPECT_EQ(s.label("WinBark")->text(), "PRIZE UNLOCKED: BIGGER TANK  (+1 starting fuel)");
    EXPECT_EQ(s.label("WinBark")->color(), kel::game::SectorArt::GREEN);
    s.press("RetryBtn");
    // The extra unit is looked for in the attempt that RETRY sets up. The cap matters if the level
    // already starts with a full tank: the count then stays at FUEL_MAX.
    EXPECT_EQ(s.g->run.fuel, std::min(fuel_before + 1, SectorRun::FUEL_MAX));
}

TEST(SectorResults, PanelTimelineStarsChipsAndStardustCount) {
    // The two totals cover a short and a long count-up, which differ in both duration and number
    // of ticks.
    for (int total : {15, 200}) {
        Screen s({}, 2);
        win_with_stars(s, 2);
        ASSERT_TRUE(s.until([&] { return s.g->_win_shown; }, 3.0));
        EXPECT_TRUE(s.shown("WinPanel"));
        // Only the number to be counted up is replaced, before the count begins. The bank keeps
        // what the win really paid, so the last check reads it from the save and not from this
        // total.
        s.g->_reward.total = total;
        s.sounds.clear();
        // Stars pop 0.3 s and 0.52 s after the opening (two earned), the chips
        // follow from 1.16 s, 0.14 s apart.
        s.seconds(0.35);
        EXPECT_EQ(s.count_sound("core_pickup"), 1);
        // The clock now stands at about 0.60 s, past the second star at 0.52 s but well before the
        // first chip at 1.16 s.
        s.seconds(0.25);
        EXPECT_EQ(s.count_sound("core_pickup"), 2);
        EXPECT_EQ(s.g->_tally_shown, 0);
        ASSERT_TRUE(s.until([&] { return s.g->_tally_shown > 0; }, 1.0));
        // The tally timer starts over as a chip appears, so it may be at most about one frame
        // (0.017 s) old here.
        EXPECT_NEAR(s.g->_tally_t, 0.0, 0.02);
        ASSERT_TRUE(s.until([&] { return s.g->_dust_faded; }, 3.0));
        EXPECT_EQ(s.count_sound("hook_attach"), int(s.g->_chips.size()) - 1);
        // Earlier ticks are subtracted, leaving just those of the stardust count.
        const int ticks_before = s.count_sound("hook_fire");
        int frames = 0;
        // The cap of 200 frames is about 3.3 s, far above the longest expected count, and keeps a
        // stuck count from hanging the test.
        while (!s.g->_dust_done && frames < 200) {
            s.step();
            ++frames;
        }
        const double seconds = frames * FRAME;
        if (total == 15) {
            EXPECT_NEAR(seconds, 0.5, 0.04);
            // Both totals fit one tick for each full ten counted: 15 gives 1 and 200 gives 20.
            EXPECT_EQ(s.count_sound("hook_fire") - ticks_before, 1);
        } else {
            EXPECT_NEAR(seconds, 0.8, 0.04);
            EXPECT_EQ(s.count_sound("hook_fire") - ticks_before, 20);
        }
        EXPECT_EQ(s.text("DustLabel"), kel::format("+%d", total));
        EXPECT_EQ(s.text("DustTotal"), kel::format("STARDUST   %d IN THE BANK", Rewards::dust(s.save())));
    }
}

TEST(SectorResults, LastLevelCountsTheCampaignEveryWin) {
    Screen s({}, 999);  // clamped to the last level
    ASSERT_EQ(s.g->sector_index, SectorDefs::count() - 1);
    // The second pass shows that a replay of the last level adds to the completed runs again,
    // while best_result stays at 1.
    for (int win = 1; win <= 2; ++win) {
        win_with_stars(s, 3);
        EXPECT_EQ(s.g->_win_title_text, "ALL 5 STAGES CLEAR!");
        EXPECT_NE(s.g->_win_line_text.find("Kelvarine"), std::string::npos);
        EXPECT_EQ(s.g->_next_text, "THE FINALE");
        EXPECT_EQ(s.save().data["total_runs_completed"].get<int>(), win);
        EXPECT_EQ(s.save().data["best_result"].get<int>(), 1);
        s.press("RetryBtn");
    }
}

TEST(SectorResults, FailureRecordsOnlyARewind) {
    Screen s({}, 3);
    // These are copies taken before the failures, to compare with the save afterwards.
    const auto stars = s.save().data["sector_stars"];
    const int dust = Rewards::dust(s.save());
    for (int i = 1; i <= 2; ++i) {
        s.tap();
        // At 5000 units a second the planet moves about 83 units a frame, so it leaves the field
        // well before the limit. The tap comes first because the run must be under way.
        s.g->run.vel = glm::dvec2(-5000.0, 0.0);  // into the void
        ASSERT_TRUE(s.until([&] { return s.g->_rewinding; }, 1.0));
        EXPECT_TRUE(s.logged("LOST TO THE VOID"));
        // The sound list is not cleared between the passes, so the count equals the number of
        // failures so far.
        EXPECT_EQ(s.count_sound("quake"), i);
        EXPECT_EQ(s.save().data["total_rewinds"].get<int>(), i);
        s.seconds(1.3);
    }
    EXPECT_EQ(s.save().data["sector_stars"], stars);
    EXPECT_EQ(Rewards::dust(s.save()), dust);
    EXPECT_EQ(s.text("Hint"), "TRY THE GUIDE: PULL ALL THE WAY BACK AS SHOWN") << "two misses ask for the guide";
    EXPECT_TRUE(s.g->_ghost_on);
    EXPECT_EQ(s.g->_ghost_angle, s.g->run.def.lens_pull);
}
