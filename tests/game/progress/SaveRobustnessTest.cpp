// Damaged, hostile and random save files: loading never throws or crashes,
// and what it yields re-saves to a file that loads back to the same dictionary.
#include "SaveFixture.h"

#include "engine/core/Log.h"
#include "game/progress/Rewards.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <random>

namespace kel::game::test {
namespace {

// Two uses share this list: Fuzz::key draws from it, and expect_clean rejects a loaded top-level
// key that is not in it. A key added to the saved dictionary has to be added here too, or the
// round trips fail.
const char* const KNOWN_KEYS[] = {
    "version", "upgrades", "sfx_volume", "music_volume", "mouse_sensitivity", "invert_y", "fullscreen",
    "battery_saver", "reduced_motion", "best_result", "total_rewinds", "total_runs_completed",
    "best_sector_reached", "sector_stars", "seen_intro", "tutorial_done", "last_level", "pilot", "avatar",
    "high_scores", "rewards", "render_quality"};

// What the game itself writes after a long career: every key, a full board,
// stars on all 50 levels and a busy rewards block.
json full_document() {
    // These values must be ones the loader keeps as they are, since FullDocumentLoadsUnchanged
    // compares the whole dictionary. Several are also searched for as text by
    // OneUnreadableValueCostsOnlyThatValue, so changing 321 rewinds or the 0.7 volume means
    // changing the matching case there.
    json doc = {{"version", 3},
                {"upgrades", {{"hook_range", 3}, {"thermal_suit", 2}, {"pulse_recharge", 1}, {"thruster_output", 0}}},
                {"sfx_volume", 0.7},
                {"music_volume", 0.5},
                {"mouse_sensitivity", 0.003},
                {"invert_y", true},
                {"fullscreen", false},
                {"battery_saver", false},
                {"reduced_motion", true},
                {"render_quality", "low"},
                {"best_result", 1},
                {"total_rewinds", 321},
                {"total_runs_completed", 2},
                {"best_sector_reached", 4},
                {"seen_intro", true},
                {"tutorial_done", true},
                {"last_level", 49},
                {"pilot", "ZED"},
                {"avatar", 2}};
    // Stars cycle through 1, 2, 3, so level 7 gets 1 + 7 % 3 = 2, the entry that the
    // surrogate-in-a-key case looks for.
    for (int i = 0; i < 50; ++i) doc["sector_stars"][std::to_string(i)] = 1 + i % 3;
    const char* tags[] = {"ZED", "AMY", "BOB", "CAT", "DAN", "EVE", "FOX", "GUS", "HAL", "IVY"};
    // Points fall from 9000 to 6300 and levels from 50 to 41, so the board is already in the
    // descending order that expect_clean asks for. Only the first row holds 9000, which lets a
    // case below target that row alone.
    for (int i = 0; i < 10; ++i)
        doc["high_scores"].push_back({{"tag", tags[i]}, {"points", 9000 - 300 * i}, {"level", 50 - i}, {"avatar", i % 6}});
    json rewards = {{"dust", 4321}, {"dust_total", 9876}, {"owned", {"kelva", "comet", "gold", "prism", "coral"}},
                    {"skin", "gold"}, {"trail", "prism"}, {"orbs", 12}, {"best_streak", 11}, {"daily_last", "2024-05-09"},
                    {"daily_streak", 4}, {"best_daily", 8}};
    for (int i = 0; i < 50; i += 2) rewards["one_burn"][std::to_string(i)] = true;
    for (int i = 0; i < 50; i += 3) rewards["jewels"][std::to_string(i)] = true;
    for (const char* m : {"liftoff", "licence", "halfway", "gazer", "oneanddone", "onfire", "treasure", "regular"})
        rewards["medals"][m] = true;
    for (int i = 1; i <= 5; ++i) rewards["seen_story"][std::to_string(i)] = true;
    doc["rewards"] = rewards;
    return doc;
}

// Every random choice comes from one seeded generator, so a failing iteration number leads back to
// the same input with the same standard library. Adding, removing or reordering a draw changes all
// the inputs after it.
class Fuzz {
public:
    explicit Fuzz(uint32_t seed) : _rng(seed) {}

    // Uniform over 0 to n - 1. n must be at least 1, because the distribution needs a range that
    // is not empty; callers that pass a size either add 1 or rule out the empty case first.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(_rng); }
    bool coin() { return below(2) == 0; }

    std::string key() {
        // Two draws in three give a real top-level key. The others give level numbers,
        // near-numbers such as "+3", and names that belong inside nested blocks, so known names
        // also turn up in the wrong place.
        if (below(3) > 0) return KNOWN_KEYS[below(int(std::size(KNOWN_KEYS)))];
        const char* odd[] = {"0", "49", "+3", "-1", "x", "", "hook_range", "tag", "points", "level", "dust", "owned"};
        return odd[below(int(std::size(odd)))];
    }

    json scalar() {
        switch (below(16)) {
        case 0: return nullptr;
        case 1: return coin();
        case 2: return below(7) - 2;
        case 3: return INT64_MAX;
        case 4: return INT64_MIN;
        case 5: return UINT64_MAX;
        // Close to the largest double but still finite, so dump writes it as a number; an infinity
        // would be written as null.
        case 6: return 1e308 * (coin() ? 1 : -1);
        case 7: return 2.5;
        case 8: return -0.0;
        case 9: return 4.9e-324;
        case 10: return "ZED";
        case 11: return "abc";
        // Strings in the tree must stay valid UTF-8, because dump throws on anything else. Broken
        // bytes are added by mutate_text, after the dump.
        case 12: return "\xc3\x84\xe2\x80\x94";  // valid UTF-8: "Ä—"
        case 13: return std::string(size_t(below(3000)), 'Q');
        case 14: return 10500;
        default: return below(100000);
        }
    }

    json value(int depth) {
        // Below depth 4 the only possible pick is 0, a scalar, which ends the recursion:
        // containers sit at depths 0 to 4 at most. Higher up, 0 to 5 gives a scalar, 6 and 7 an
        // array, 8 and 9 an object.
        int pick = below(depth > 4 ? 1 : 10);
        if (pick < 6) return scalar();
        if (pick < 8) {
            json a = json::array();
            for (int i = below(5); i > 0; --i) a.push_back(value(depth + 1));
            return a;
        }
        json o = json::object();
        // Up to five entries are drawn, but a repeated key replaces the earlier one, so the object
        // can end up smaller.
        for (int i = below(6); i > 0; --i) o[key()] = value(depth + 1);
        return o;
    }

    json nested(int levels) {
        json v = scalar();
        // Wraps from the inside out in a loop, each level being a one-element array or a one-key
        // object. The explicit json::array keeps the wrapper an array whatever v holds.
        for (int i = 0; i < levels; ++i) v = coin() ? json::array({v}) : json{{key(), v}};
        return v;
    }

    // A random node of the tree (maybe the root).
    json* node(json& root) {
        json* cur = &root;
        // At each container that is not empty the walk goes on with a chance of two in three, so
        // the root itself is returned about a third of the time. Checking for empty comes before
        // the draw of a child, which needs at least one.
        while ((cur->is_object() || cur->is_array()) && !cur->empty() && below(3) > 0) {
            auto it = cur->begin();
            std::advance(it, below(int(cur->size())));
            cur = &*it;
        }
        return cur;
    }

    void mutate_tree(json& doc) {
        for (int n = 1 + below(4); n > 0; --n) {
            // Picked afresh for each mutation, since the one before may have replaced or erased
            // the subtree that an older pointer led into.
            json* target = node(doc);
            switch (below(5)) {
            case 0: *target = value(0); break;
            // 50 to 449 levels, far beyond what value() reaches by itself.
            case 1: *target = nested(50 + below(400)); break;
            case 2:
                if (target->is_object() && !target->empty()) {
                    auto it = target->begin();
                    std::advance(it, below(int(target->size())));
                    target->erase(it.key());
                }
                break;
            case 3:
                // The key may already exist, in which case its value is replaced by one of any
                // type. A scalar target is left as it is.
                if (target->is_object()) (*target)[key()] = value(1);
                else if (target->is_array()) target->push_back(value(1));
                break;
            // The node is copied into the new array before it is assigned, so a 2 becomes [2]:
            // right value, wrong type.
            default: *target = json::array({*target}); break;
            }
        }
    }

    std::string mutate_text(std::string text) {
        switch (below(4)) {
        // The + 1 makes the full length a possible cut, so the result ranges from no text at all
        // to the unchanged document.
        case 0: return text.substr(0, size_t(below(int(text.size()) + 1)));
        case 1:
            for (int n = 1 + below(8); n > 0 && !text.empty(); --n)
                text[size_t(below(int(text.size())))] = char(0x80 + below(0x80));  // invalid UTF-8 and the like
            return text;
        case 2:
            for (int n = 1 + below(8); n > 0 && !text.empty(); --n) text[size_t(below(int(text.size())))] = char(below(256));
            return text;
        default: {
            size_t at = size_t(below(int(text.size()) + 1));
            // Inserts a run of 0 to 63 copies of one structural character at any position,
            // including the very end. The 7 is the number of characters in the literal and has to
            // follow it.
            return text.substr(0, at) + std::string(size_t(below(64)), "{[\",:]}"[below(7)]) + text.substr(at);
        }
        }
    }

private:
    std::mt19937 _rng;
};

// The shape every loaded dictionary has, whatever the file held.
void expect_clean(const json& d) {
    // ASSERT guards the types that later lines read from, where a wrong one would throw; EXPECT is
    // used where checking can go on. A failed ASSERT leaves only this function, not its caller.
    ASSERT_TRUE(d.is_object());
    for (auto it = d.begin(); it != d.end(); ++it)
        EXPECT_NE(std::find(std::begin(KNOWN_KEYS), std::end(KNOWN_KEYS), it.key()), std::end(KNOWN_KEYS)) << it.key();
    EXPECT_EQ(d.at("version"), 3);
    ASSERT_TRUE(d.at("upgrades").is_object());
    EXPECT_EQ(d.at("upgrades").size(), 4u);
    for (const auto& t : ChronoSaveManager::TRACKS) {
        ASSERT_TRUE(d.at("upgrades").at(t.key).is_number_integer());
        EXPECT_GE(d.at("upgrades").at(t.key).get<int>(), 0);
        EXPECT_LE(d.at("upgrades").at(t.key).get<int>(), t.max);
    }
    for (const char* k : {"sfx_volume", "music_volume"}) {
        // A volume must stay a floating-point number: an integer 1 in the dictionary fails here
        // although it is in range.
        ASSERT_TRUE(d.at(k).is_number_float()) << k;
        EXPECT_GE(d.at(k).get<double>(), 0.0);
        EXPECT_LE(d.at(k).get<double>(), 1.0);
    }
    for (const char* k : {"invert_y", "fullscreen", "battery_saver", "reduced_motion", "seen_intro", "tutorial_done"})
        EXPECT_TRUE(d.at(k).is_boolean()) << k;
    for (const char* k : {"best_result", "total_rewinds", "total_runs_completed", "best_sector_reached", "last_level"}) {
        ASSERT_TRUE(d.at(k).is_number_integer()) << k;
        EXPECT_GE(d.at(k).get<int64_t>(), 0) << k;
    }
    ASSERT_TRUE(d.at("sector_stars").is_object());
    for (const auto& v : d.at("sector_stars")) {
        ASSERT_TRUE(v.is_number_integer());
        EXPECT_GE(v.get<int>(), 0);
        EXPECT_LE(v.get<int>(), 3);
    }
    ASSERT_TRUE(d.at("pilot").is_string());
    EXPECT_TRUE(ChronoSaveManager::is_valid_tag(d.at("pilot").get<std::string>()));
    ASSERT_TRUE(d.at("high_scores").is_array());
    EXPECT_LE(d.at("high_scores").size(), 10u);
    // Starting at INT_MAX lets the first row pass. Equal scores may follow each other, but a
    // rising one fails.
    int last = INT_MAX;
    for (const auto& r : d.at("high_scores")) {
        ASSERT_TRUE(r.at("points").is_number_integer());
        EXPECT_LE(r.at("points").get<int>(), last);
        last = r.at("points").get<int>();
    }
    // The rewards block is optional, and only its type is checked here; the round trip covers what
    // is in it.
    if (d.contains("rewards")) {
        EXPECT_TRUE(d.at("rewards").is_object());
    }
}

class SaveRobustness : public SaveFixture {
protected:
    // Loads `text`, checks the result, re-saves it and loads it back; then
    // does the same after the economy has cleaned its block.
    void check_round_trip(const std::string& text) {
        write_text(text);
        std::unique_ptr<ChronoSaveManager> save;
        ASSERT_NO_THROW(save = open());
        expect_clean(save->data);
        ASSERT_TRUE(save->save_now());
        json reread;
        ASSERT_NO_THROW(reread = read_doc()) << "a save must always be valid JSON";
        EXPECT_TRUE(reread.is_object());
        // A new store reads the file just written, so a value that is saved in one form and
        // cleaned to another on loading shows up as a difference.
        EXPECT_EQ(open()->data, save->data);

        // The results are ignored: the calls are made for what they do to the store's rewards
        // block, which is then saved and compared again.
        ASSERT_NO_THROW({
            Rewards::dust(*save);
            Rewards::skin(*save);
            Rewards::trail(*save);
            Rewards::daily_preview(*save);
            Rewards::check_medals(*save);
        });
        ASSERT_TRUE(save->save_now());
        EXPECT_EQ(open()->data, save->data);
    }
};

TEST_F(SaveRobustness, FullDocumentLoadsUnchanged) {
    const json doc = full_document();
    write_doc(doc);
    // Whole dictionaries are compared, so a key that the loader drops, adds or adjusts fails the
    // test.
    EXPECT_EQ(open()->data, doc);
}

TEST_F(SaveRobustness, MutatedDocuments) {
    LogCapture quiet;
    Fuzz fuzz(20240510);
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(testing::Message() << "tree mutation " << i);
        json doc = full_document();
        fuzz.mutate_tree(doc);
        check_round_trip(doc.dump(fuzz.coin() ? 2 : -1));
        // A fatal failure inside check_round_trip returns only from that method. Without this line
        // the loop would carry on and bury the first failure under later ones.
        if (HasFatalFailure()) return;
    }
    for (int i = 0; i < 150; ++i) {
        SCOPED_TRACE(testing::Message() << "text mutation " << i);
        check_round_trip(fuzz.mutate_text(full_document().dump(2)));
        if (HasFatalFailure()) return;
    }
}

TEST_F(SaveRobustness, RandomDocuments) {
    LogCapture quiet;
    Fuzz fuzz(7);
    for (int i = 0; i < 150; ++i) {
        SCOPED_TRACE(testing::Message() << "random document " << i);
        json doc = json::object();
        for (int n = fuzz.below(25); n > 0; --n) doc[fuzz.key()] = fuzz.value(0);
        // A file of another version is not loaded, so leaving the version to chance would make
        // nearly every document end in defaults. One in four is still left that way.
        if (fuzz.below(4) > 0) doc["version"] = 3;
        check_round_trip(doc.dump());
        if (HasFatalFailure()) return;
    }
}

TEST_F(SaveRobustness, DeepNesting) {
    // Far deeper than any stack-recursive reader or writer survives.
    const int depth = 200000;
    // Built as text, so the test needs no json tree of that depth. The brackets balance, which
    // makes it valid JSON: only the depth is unusual.
    const std::string deep = std::string(depth, '[') + std::string(depth, ']');
    for (const std::string& text : {
             "{\"version\": 3, \"rewards\": {\"dust\": 5, \"x\": " + deep + "}}",
             "{\"version\": 3, \"sector_stars\": " + deep + "}",
             "{\"version\": 3, \"high_scores\": " + deep + "}",
             deep,
         }) {
        check_round_trip(text);
        if (HasFatalFailure()) return;
    }
    write_text("{\"version\": 3, \"rewards\": {\"dust\": 5, \"x\": " + deep + "}}");
    EXPECT_EQ(open()->data["rewards"]["dust"], 5) << "the rest of the block survives";
}

TEST_F(SaveRobustness, OneUnreadableValueCostsOnlyThatValue) {
    // Valid JSON that no double or UTF-8 string can hold, spliced into a full
    // career in place of one value.
    const std::string huge_integer = "1" + std::string(400, '7');
    // Each case swaps one piece of text and edits the full document into the expected result. The
    // fallback depends on the value: a bad counter becomes 0, the sound volume returns to 0.8, a
    // score without points loses its row, and a bad pilot tag also resets the avatar. 1e-400 is no
    // error; it rounds to 0.0.
    const struct {
        const char* name;
        std::string from, to;  ///< replaced text in the full document
        std::function<void(json&)> expect;  ///< turns the full document into what must load
    } cases[] = {
        {"1e400 rewinds", "\"total_rewinds\": 321", "\"total_rewinds\": 1e400",
         [](json& d) { d["total_rewinds"] = 0; }},
        {"-1E+400 volume", "\"sfx_volume\": 0.7", "\"sfx_volume\": -1E+400", [](json& d) { d["sfx_volume"] = 0.8; }},
        {"401 digits", "\"last_level\": 49", "\"last_level\": " + huge_integer, [](json& d) { d["last_level"] = 0; }},
        {"1e-400 is zero", "\"music_volume\": 0.5", "\"music_volume\": 1e-400",
         [](json& d) { d["music_volume"] = 0.0; }},
        {"board points", "\"points\": 9000", "\"points\": 9e999",
         [](json& d) { d["high_scores"].erase(0); }},
        {"lone high surrogate", "\"pilot\": \"ZED\"", "\"pilot\": \"Z\\ud800D\"",
         [](json& d) { d["pilot"] = "AAA", d["avatar"] = 0; }},
        {"lone low surrogate in a key", "\"7\": 2", "\"\\udc007\": 2",
         [](json& d) { d["sector_stars"].erase("7"); }},
        {"surrogate pair kept", "\"daily_last\": \"2024-05-09\"", "\"daily_last\": \"\\ud83d\\ude00\"",
         [](json& d) { d["rewards"]["daily_last"] = "\xf0\x9f\x98\x80"; }},
        {"in the rewards block", "\"dust\": 4321", "\"dust\": 1e400", [](json& d) { d["rewards"]["dust"] = 0; }},
    };
    // The indented form puts a space after each colon, and the texts in the cases rely on it; a
    // compact dump would match none of them.
    const std::string text = full_document().dump(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        // Works on a copy, so each case damages a whole document and not the leftovers of the case
        // before.
        write_text(std::string(text).replace(at, c.from.size(), c.to));
        json want = full_document();
        c.expect(want);
        EXPECT_EQ(open()->data, want);
    }
}

} // namespace
} // namespace kel::game::test
