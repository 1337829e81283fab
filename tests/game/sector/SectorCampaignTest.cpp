// The whole campaign can be finished in the shipped game: for every level a
// recorded input script (the route's pull, and a tap first when the route
// burns later) is replayed into the game started with "--sector=N", and the
// level must be won on the play screen.
#include "SectorTestKit.h"

#include "engine/input/InputScript.h"

#include <cmath>
#include <fstream>

using namespace sector_test;
using kel::game::SectorDefs;
using kel::game::SectorGame;
using kel::game::SectorRun;

namespace {

constexpr int FIRST_INPUT = 5;  // frames into the screen before the first touch

kel::ScriptEntry touch(std::uint64_t frame, kel::TouchPhase phase, glm::vec2 at) {
    kel::ScriptEntry e;
    e.frame = frame;
    e.kind = kel::ScriptEntry::Kind::EVENT;
    e.event.type = kel::InputType::TOUCH;
    e.event.phase = phase;
    e.event.pressed = phase != kel::TouchPhase::RELEASE;
    e.event.position = at;
    return e;
}

// The route as a player's input: when the burn comes later, a tap starts the
// flight and the pull follows on the frame the run's clock reaches the burn
// (one flight step per 1/60 s frame). Returns the frame of the pull.
std::uint64_t write_route_script(const kel::game::Route& route, const std::filesystem::path& file) {
    std::ofstream out(file);
    std::uint64_t pull_frame = FIRST_INPUT;
    if (route.burn_t > 0.0) {
        out << kel::script_line(touch(FIRST_INPUT, kel::TouchPhase::PRESS, CENTRE)) << "\n";
        out << kel::script_line(touch(FIRST_INPUT, kel::TouchPhase::RELEASE, CENTRE)) << "\n";
        pull_frame += std::uint64_t(std::ceil(route.burn_t * 60.0 - 1e-9));
    }
    const glm::vec2 end = Screen::drag_end_for(CENTRE, SectorRun::route_dv(route));
    out << kel::script_line(touch(pull_frame, kel::TouchPhase::PRESS, CENTRE)) << "\n";
    out << kel::script_line(touch(pull_frame, kel::TouchPhase::DRAG, end)) << "\n";
    out << kel::script_line(touch(pull_frame, kel::TouchPhase::RELEASE, end)) << "\n";
    return pull_frame;
}

} // namespace

TEST(SectorCampaign, EveryLevelIsWonByReplayingItsRoute) {
    kel::test::TempDir scripts;
    int count = 0;
    {
        kel::test::GameHarness boot;  // points the catalogue at the shipped data
        count = SectorDefs::count();
    }
    ASSERT_GT(count, 0);
    std::string failed;
    for (int i = 0; i < count; ++i) {
        const kel::game::LevelDef level = SectorDefs::get_sector(i);
        const std::string label = SectorDefs::level_label(i) + " " + level.code;
        if (!level.route) {
            failed += "\n  " + label + ": no reference route";
            continue;
        }
        const auto file = scripts.path() / ("level" + std::to_string(i) + ".jsonl");
        const std::uint64_t pull_frame = write_route_script(*level.route, file);

        Screen s({"--sector=" + std::to_string(i + 1), "--replay=" + file.string()});
        ASSERT_EQ(s.g->sector_index, i);
        s.step(int(pull_frame) + 1);
        ASSERT_TRUE(s.logged("[E2E] burn dv=")) << label;
        // Once the burn is made, longer frames fly the very same steps.
        s.until([&] { return s.g->run.status != SectorRun::Status::RUNNING; }, 70.0, 0.1);
        if (s.g->run.status != SectorRun::Status::WON) {
            failed += kel::format("\n  %s: %s after %.1f s", label.c_str(),
                                  s.g->run.status == SectorRun::Status::FAILED ? std::string(s.g->run.fail_cause).c_str()
                                                                               : "still flying",
                                  s.g->run.t);
            continue;
        }
        EXPECT_TRUE(s.logged(kel::format("[E2E] won sector %d heat=", i))) << label;
        EXPECT_GE(s.save().level_stars(i), 1) << label;
    }
    EXPECT_TRUE(failed.empty()) << "levels not won along their route:" << failed;
}
