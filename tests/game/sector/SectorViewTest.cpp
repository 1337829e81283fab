// The world view: the fit below the HUD band, the camera's shake, kick and
// push-in (and reduced motion), the rewinding planet, rocks that repeat per
// level, the edge marker, the bonus orb placement and the frost layer.
#include "SectorTestKit.h"

#include <map>

using namespace sector_test;
using kel::game::BonusOrb;
using kel::game::Outcome;
using kel::game::SectorGame;
using kel::game::SectorRun;

TEST(SectorView, FitBelowTheHudBandFollowsTheWindow) {
    Screen s({}, 2);
    s.h.tree().set_viewport_size({800.0f, 600.0f});
    s.step();
    // The width decides: (800 - 48) / 1600 = 0.47, while the height would allow (600 - 134) / 700,
    // about 0.67.
    EXPECT_FLOAT_EQ(s.g->_fit_scale, 0.47f);
    EXPECT_FLOAT_EQ(s.g->_fit_offset.x, 24.0f);
    // At 0.47 the 700-unit field is 329 px high. In the 466 px below the HUD band that leaves 137
    // px, half of it above the field: 122 + 68.5 = 190.5.
    EXPECT_FLOAT_EQ(s.g->_fit_offset.y, 190.5f);
    s.h.tree().set_viewport_size({1280.0f, 720.0f});
    s.step();
    // The width decides here too: 0.77 against about 0.84.
    EXPECT_NEAR(s.g->_fit_scale, std::min(1232.0f / 1600.0f, 586.0f / 700.0f), 1e-6);
}

TEST(SectorView, ShakeKickAndPushInAndReducedMotionCalmsThem) {
    for (bool calm : {false, true}) {
        Screen s({}, 2);
        s.save().set_setting("reduced_motion", calm);
        s.step();
        s.drag(CENTRE, CENTRE + glm::vec2(-100, 0));
        ASSERT_TRUE(s.logged("result=''"));
        EXPECT_GT(s.g->_flare_t, 0.3);
        const glm::vec2 base = s.g->_fit_offset;
        if (calm) {
            // Exact equality is meant: with reduced motion the camera sits on the fit itself,
            // without even a tiny offset.
            EXPECT_EQ(s.g->_cam_pos, base);
            EXPECT_EQ(s.g->_cam_scale, s.g->_fit_scale);
        } else {
            EXPECT_NE(s.g->_cam_pos, base) << "shaken and kicked";
            EXPECT_GT(s.g->_cam_scale, s.g->_fit_scale);
        }
        s.seconds(1.0);
        // The shake timer has to stop at exactly zero, while the zoom may only come close to its
        // resting value, hence the tolerance below.
        EXPECT_EQ(s.g->_shake_t, 0.0);
        EXPECT_NEAR(s.g->_cam_scale, s.g->_fit_scale, calm ? 0.0 : 1e-3) << "the kick dies away";

        s.win_now();
        EXPECT_EQ(s.g->_calm_arrival, calm);
        // Long enough for both the push-in and the capture path to settle before they are
        // measured.
        s.seconds(2.0);
        if (calm) {
            EXPECT_EQ(s.g->_cam_scale, s.g->_fit_scale) << "no push-in";
        } else {
            EXPECT_GT(s.g->_cam_scale, s.g->_fit_scale * 1.5f) << "the view pushes in on the star";
        }
        // The planet follows the capture path either way and the ring closes.
        EXPECT_EQ(s.g->_planet_pos, s.g->_insertion.position_at(s.g->_won_t));
        // The path ends as a circle round the insertion's centre, so by now the distance must
        // match its radius to within 3 units.
        EXPECT_NEAR(glm::length(s.g->_planet_pos - s.g->_insertion.center), s.g->_insertion.radius, 3.0);
    }
}

TEST(SectorView, RewindRunsThePlanetBackAlongTheFailedTrail) {
    Screen s({}, 2);
    s.tap();
    // A second of flight gives the trail enough points for the rewind to be sampled at different
    // places.
    s.seconds(1.0);
    // The field is 700 units high, so this speed carries the planet out of it in under 0.2 s.
    s.g->run.vel = glm::dvec2(0.0, 4000.0);
    ASSERT_TRUE(s.until([&] { return s.g->_rewinding; }, 1.0));
    // A copy, so the index read later can be checked against the trail as it was when the rewind
    // began.
    const auto trail = s.g->_rewind_trail;
    ASSERT_GT(trail.size(), 20u);
    EXPECT_FALSE(s.g->_planet_shown);
    s.seconds(0.4);
    EXPECT_TRUE(s.g->_planet_shown);
    const int early = s.g->_rewind_index;
    s.seconds(0.4);
    const int later = s.g->_rewind_index;
    EXPECT_LT(later, early) << "it runs backward";
    // The planet stands exactly on a recorded point, not between two of them.
    EXPECT_EQ(s.g->_planet_pos, trail[size_t(later)]);
    // This makes 1.25 s since the rewind began, by which time it must be over and the planet back
    // at its start.
    s.seconds(0.45);
    EXPECT_FALSE(s.g->_rewinding);
    EXPECT_EQ(s.g->_planet_pos, s.g->run.def.start_pos);
}

TEST(SectorView, RocksRepeatPerLevelAndTheEdgeMarkerFollowsThePlanet) {
    Screen s({}, 33);
    ASSERT_FALSE(s.g->_rocks.empty());
    // Copied because open() below replaces the screen that g points to.
    const auto first = s.g->_rocks;
    s.open(33);
    ASSERT_EQ(s.g->_rocks.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(s.g->_rocks[i].outline, first[i].outline);
        EXPECT_EQ(s.g->_rocks[i].spin, first[i].spin);
    }

    s.step();
    // Null pointers are accepted when only the yes or no is wanted.
    EXPECT_FALSE(s.g->_offscreen_marker(nullptr, nullptr));
    s.tap();
    // By the fit alone (scale 0.77, offset 24) this x lands at -120 * 0.77 + 24, about -68 px.
    s.g->run.pos = glm::dvec2(-120.0, 350.0);  // in the void margin, off the window's left
    s.g->run.vel = glm::dvec2(0.0, 0.0);
    s.step();
    glm::vec2 at, toward;
    ASSERT_TRUE(s.g->_offscreen_marker(&at, &toward));
    // The marker is held 40 px inside the window's edge, and its direction points left towards the
    // planet.
    EXPECT_FLOAT_EQ(at.x, 40.0f);
    EXPECT_LT(toward.x, -0.9f);
    s.g->run.pos = glm::dvec2(800.0, 350.0);
    s.step();
    EXPECT_FALSE(s.g->_offscreen_marker(nullptr, nullptr));
}

TEST(SectorView, BonusOrbsSitClearOfDangerOnTheRoute) {
    Screen s({}, 12);
    int orbs = 0;
    for (int attempt = 0; attempt < 40; ++attempt) {
        // Each reset is a new attempt with its own draw, and some draws give no orb.
        s.g->_reset_run();
        const BonusOrb& orb = s.g->_bonus;
        if (orb.empty()) continue;
        ++orbs;
        EXPECT_EQ(SectorRun::check_position(s.g->run.def, orb.pos).kind, Outcome::OPEN);
        // Eight points, 45 degrees apart on a circle of 40 units, must not be crashes. Other
        // outcomes are allowed there; only the orb's own centre has to be open.
        for (int k = 0; k < 8; ++k) {
            const double a = k * M_PI / 4.0;
            const glm::dvec2 probe = orb.pos + glm::dvec2(std::cos(a), std::sin(a)) * 40.0;
            EXPECT_NE(SectorRun::check_position(s.g->run.def, probe).kind, Outcome::CRASH);
        }
        for (const auto& lens : s.g->run.def.lenses) EXPECT_GE(glm::length(lens.pos - orb.pos), 94.0);
        EXPECT_FALSE(orb.taken);
    }
    // Four in ten of 40 attempts is 16, so the bounds of 4 to 29 leave wide room for chance.
    EXPECT_GT(orbs, 3) << "about four attempts in ten get an orb";
    EXPECT_LT(orbs, 30);
    EXPECT_TRUE(s.logged("[E2E] bonus "));

    s.open(0);
    for (int attempt = 0; attempt < 10; ++attempt) {
        s.g->_reset_run();
        EXPECT_TRUE(s.g->_bonus.empty()) << "no orbs on training flights";
    }
}

// Headless runs repeat exactly, yet the first attempts of the campaign's levels do not all
// share one draw: the seed comes from the level and the attempt.
TEST(SectorView, RepeatableOrbsFollowTheLevelAndTheAttempt) {
    Screen s;
    int orbs = 0, levels = 0;
    std::map<BonusOrb::Type, int> kinds;
    std::vector<BonusOrb> first;
    // Level 0 is left out because training flights have no orbs. Level n is therefore stored at
    // first[n - 1], which is why level 12 is compared with first[11] below.
    for (int level = 1; level < kel::game::SectorDefs::count(); ++level) {
        s.open(level);
        ++levels;
        first.push_back(s.g->_bonus);
        if (s.g->_bonus.empty()) continue;
        ++orbs;
        ++kinds[s.g->_bonus.type];
    }
    // Integer division: 50 levels, for example, would need more than 10 orbs and fewer than 35.
    EXPECT_GT(orbs, levels / 5) << "about four first attempts in ten get an orb";
    EXPECT_LT(orbs, levels * 7 / 10);
    EXPECT_GE(kinds.size(), 3u) << "every kind of orb turns up";

    s.open(12);  // the same level and attempt again: the same orb
    EXPECT_EQ(s.g->_bonus.type, first[11].type);
    EXPECT_EQ(s.g->_bonus.pos, first[11].pos);
    // Changing only the last argument, the attempt, or only the middle one, the level, must give a
    // different seed.
    EXPECT_NE(SectorGame::attempt_seed(0, 12, 0), SectorGame::attempt_seed(0, 12, 1));
    EXPECT_NE(SectorGame::attempt_seed(0, 12, 0), SectorGame::attempt_seed(0, 13, 0));
}

TEST(SectorView, FrostLayerShowsOnlyWithFrostOrFocus) {
    Screen s({}, 2);
    s.step();
    EXPECT_FALSE(s.shown("FrostVignette"));
    s.tap();
    s.g->run.heat = s.g->run.heat_max * 0.5;
    s.step();
    EXPECT_TRUE(s.shown("FrostVignette"));
    // The tolerance covers the little heat that is lost in the one frame stepped after it was set
    // to half.
    EXPECT_NEAR(s.g->_frost_amount(), 0.5, 0.01);
}
