// The whole campaign can be finished in the shipped game: every level is won
// by touch along its reference route on the play screen, in campaign order,
// with the stars, prizes and stardust piling up as they would for a player.
#include "SectorTestKit.h"

using namespace sector_test;
using kel::game::SectorDefs;
using kel::game::SectorGame;
using kel::game::SectorRun;

TEST(SectorCampaign, EveryLevelIsWonAlongItsRoute) {
    Screen s;
    const int count = SectorDefs::count();
    ASSERT_GT(count, 0);
    std::string failed;
    for (int i = 0; i < count; ++i) {
        s.open(i);
        ASSERT_EQ(s.g->sector_index, i);
        if (!s.g->run.def.route) {
            failed += kel::format("\n  %s: no reference route", SectorDefs::level_label(i).c_str());
            continue;
        }
        if (!s.fly_route()) {
            failed += kel::format("\n  %s %s: %s after %.1f s", SectorDefs::level_label(i).c_str(),
                                  s.g->run.def.code.c_str(),
                                  s.g->run.status == SectorRun::Status::FAILED
                                      ? std::string(s.g->run.fail_cause).c_str()
                                      : "still flying",
                                  s.g->run.t);
            continue;
        }
        EXPECT_TRUE(s.logged(kel::format("[E2E] won sector %d heat=", i)));
        EXPECT_GE(s.save().level_stars(i), 1);
        s.seconds(0.2, 0.1);
    }
    EXPECT_TRUE(failed.empty()) << "levels not won along their route:" << failed;
    EXPECT_EQ(s.save().data["best_result"].get<int>() == 1, failed.find("5-10") == std::string::npos);
}
