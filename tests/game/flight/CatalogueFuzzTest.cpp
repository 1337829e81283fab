// Feeds the catalogue mutated copies of the fixture files and flies whatever
// it accepts: nothing may crash, and every complaint is a catalogue line.
#include "game/flight/SectorDefs.h"

#include "FlightTestKit.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>

using namespace kel::game;
using nlohmann::json;

namespace {

// Mixes wrong types, arrays of the wrong length and extreme numbers with almost valid bodies and
// burns, which get past shape checks and so test the range checks.
json odd_value(std::mt19937& rng) {
    const json values[] = {
        nullptr, true, false, -1, 0, 3.7, 1e308, -1e308, 2.5e9, -2.5e9, "x", "", json::array(),
        json::object(), {1}, {1, 2}, {1, 2, 3}, {{1, 2}}, {{"pos", {1, 2}}, {"r", 5}},
        {{"kind", "star"}, {"pos", {800, 350}}, {"mass", 1e300}, {"radius", -5}, {"zone", 1e300}},
        {{"kind", "ember"}, {"pos", {800, 350}}, {"mass", -50}, {"radius", 0}, {"ring", 1e6}},
        {{"angle", 1e300}, {"mag", -1e300}, {"burn_t", -1}},
    };
    return values[std::uniform_int_distribution<size_t>(0, std::size(values) - 1)(rng)];
}

// One structural change at a random depth of `doc`.
void mutate_tree(json& doc, std::mt19937& rng) {
    json* node = &doc;
    std::uniform_real_distribution<double> coin(0.0, 1.0);
    // Walks down from the root and at each level has a 30% chance of changing something there, so
    // about a third of the walks (0.7 cubed) get past three levels of a deep file. A walk that
    // ends at a plain value or an empty container replaces it.
    while ((node->is_object() || node->is_array()) && !node->empty()) {
        const size_t pick = std::uniform_int_distribution<size_t>(0, node->size() - 1)(rng);
        auto it = node->begin();
        std::advance(it, long(pick));
        if (coin(rng) < 0.3) {
            switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
            // Returns at once because erasing invalidates the iterator.
            case 0: node->erase(it); return;
            case 1: *it = odd_value(rng); return;
            case 2:
                if (node->is_array()) node->push_back(*it);   // a duplicate
                else (*node)["extra_" + std::to_string(pick)] = odd_value(rng);
                return;
            default: *it = json::array({*it}); return;   // wrapped one level deeper
            }
        }
        node = &*it;
    }
    *node = odd_value(rng);
}

std::string mutate_text(std::string text, std::mt19937& rng) {
    // An empty text has no valid position, and size() - 1 would wrap round to a huge number.
    if (text.empty()) return text;
    std::uniform_int_distribution<size_t> at(0, text.size() - 1);
    switch (std::uniform_int_distribution<int>(0, 2)(rng)) {
    // The new length is at most size() - 1, so at least one character is cut off.
    case 0: text.resize(at(rng)); break;
    case 1: text[at(rng)] = char(std::uniform_int_distribution<int>(0, 255)(rng)); break;
    default: text.insert(at(rng), 1, "{}[]\",:0-e"[std::uniform_int_distribution<int>(0, 9)(rng)]); break;
    }
    return text;
}

// Everything the play screen does with a level, briefly.
void fly(const LevelDef& level) {
    // Works on a copy, since apply_prizes changes the level; fly_route below still gets the level
    // as loaded.
    LevelDef def = level;
    SectorDefs::apply_prizes(def, 150);
    SectorRun run;
    run.setup(def);
    run.start();
    (void)run.try_burn({40.0, -30.0});
    BonusOrb orb{run.pos + glm::dvec2(20.0, 0.0), BonusOrb::Type::ZONE, false};
    const Forecast f = run.preview({10.0, 5.0}, 2.0, orb);
    // A failed ASSERT here leaves only fly(), and the calling test goes on with the next level.
    ASSERT_FALSE(f.points.empty());
    // Capped at 60 steps so that 400 rounds stay quick; a crash or a finished run ends it earlier.
    for (int i = 0; i < 60 && run.status == SectorRun::Status::RUNNING; ++i) {
        run.step();
        run.collect_bonus(orb);
    }
    (void)run.stars();
    // A mutated level may have no goal star, and then there is no insertion to build.
    if (const Body* star = run.def.goal_star()) {
        const SectorRun::Insertion ins(*star, run.pos, run.vel, 21.0);
        (void)ins.position_at(1.0);
    }
    (void)SectorRun::fly_route(level, 1.0);
}

} // namespace

TEST(CatalogueFuzz, MutatedFilesNeverCrash) {
    const char* files[] = {"levels.json", "level_text.json", "lenses.json"};
    json originals[3];
    for (int f = 0; f < 3; ++f)
        originals[f] = json::parse(flight_test::read_file(flight_test::campaign_root() / "data" / files[f]));
    const size_t raw_levels = originals[0]["levels"].size();

    // A fixed seed makes a failing round repeatable, at least with the same standard library, as
    // the distributions may differ between libraries.
    std::mt19937 rng(20240611u);
    int loaded_some = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        flight_test::TempRoot root;
        for (int f = 0; f < 3; ++f) {
            json doc = originals[f];
            // Zero changes is a valid draw, so some files go in intact and part of the rounds stay
            // flyable.
            const int changes = std::uniform_int_distribution<int>(0, 3)(rng);
            for (int k = 0; k < changes; ++k) mutate_tree(doc, rng);
            std::string text = doc.dump();
            if (std::uniform_int_distribution<int>(0, 9)(rng) == 0) text = mutate_text(text, rng);
            // One file in twenty is not written at all. The root is new in each round, so that
            // file is really missing.
            if (std::uniform_int_distribution<int>(0, 19)(rng) != 0) root.write(files[f], text);
        }
        kel::Resources::set_root(root.dir());
        // Drops the previous round's catalogue once the root points at the new files. The log
        // capture then starts before count(), the first query on the new data.
        SectorDefs::_reset();
        kel::LogCapture log;
        const int n = SectorDefs::count();
        // A file gets at most three structural changes, and each can add at most one level.
        ASSERT_LE(size_t(n), raw_levels + 3);   // a duplicate may add levels, never many
        (void)SectorDefs::stage_count();
        (void)SectorDefs::stage_name(0);
        // Runs one past both ends on purpose: an index of -1 or n must still give a level unless
        // the catalogue is empty.
        for (int i = -1; i <= n; ++i) {
            const LevelDef level = SectorDefs::get_sector(i);
            ASSERT_EQ(level.empty(), n == 0);
            if (n == 0) continue;
            // A tutorial level must come with a route; other levels may have one or not.
            EXPECT_TRUE(!level.tutorial || level.route);
            EXPECT_LE(level.lenses.size(), size_t(SectorRun::MAX_LENSES));
            fly(level);
        }
        for (const auto& line : log.lines()) {
            EXPECT_EQ(line.level, kel::LogLevel::ERROR);
            // Finding the prefix at position 0 means that the line starts with it.
            EXPECT_EQ(line.text.rfind("SectorDefs: ", 0), 0u) << line.text;
        }
        loaded_some += n > 0;
    }
    EXPECT_GT(loaded_some, 100);   // the mutations must leave enough to fly
    // Drops the last mutated catalogue so that later tests in the same process do not get it.
    SectorDefs::_reset();
}
