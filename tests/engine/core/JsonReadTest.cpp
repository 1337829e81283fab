// The JSON readers' named rules side by side: what each integer rule makes of the same
// values, what the fallbacks do with the wrong kinds, and documents that must not throw.
#include "engine/core/JsonRead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include <climits>
#include <optional>

namespace {

using namespace kel;
using nlohmann::json;

TEST(JsonRead, IntegerRulesSayWhatTheyDoWithRealsAndRanges) {
    const std::optional<int> none;
    struct Case {
        json v;
        std::optional<int> saturating, in_range, rounded; // rounded: within +-1e9
        std::optional<std::int64_t> whole;                // whole_number(v, 0, 100)
    };
    const Case cases[] = {
        {json(7), 7, 7, 7, 7},
        {json(7.6), 7, 7, 8, std::nullopt},
        {json(-7.6), -7, -7, -8, std::nullopt},
        {json(7.0), 7, 7, 7, std::nullopt},       // written as a real: no whole number
        {json(101), 101, 101, 101, std::nullopt}, // past the whole number's range
        {json(-1), -1, -1, -1, std::nullopt},
        {json(3e9), INT_MAX, none, none, std::nullopt},
        {json(-3e9), INT_MIN, none, none, std::nullopt},
        {json(std::uint64_t(1) << 63), INT_MAX, none, none, std::nullopt},
        {json("7"), none, none, none, std::nullopt},
        {json(true), none, none, none, std::nullopt},
        {json(), none, none, none, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v.dump());
        EXPECT_EQ(json_read::int_saturating(c.v), c.saturating);
        EXPECT_EQ(json_read::int_in_range(c.v), c.in_range);
        EXPECT_EQ(json_read::int_rounded(c.v, 1e9), c.rounded);
        EXPECT_EQ(json_read::whole_number(c.v, 0, 100), c.whole);
    }
    // 2e9 fits an int (up to 2147483647) but not a rounding limit of 1e9.
    EXPECT_EQ(json_read::int_in_range(json(2e9)), 2000000000);
    EXPECT_EQ(json_read::int_rounded(json(2e9), 1e9), none);
    EXPECT_EQ(json_read::whole_number(json(std::uint64_t(1) << 63), 0, INT64_MAX), std::nullopt) << "past 2^63 - 1";
    EXPECT_EQ(json_read::add_saturated(INT_MAX - 1, 5), INT_MAX);
}

TEST(JsonRead, FallbacksAndKindsNeverThrow) {
    const json doc = json::parse(R"({"n": 2.5, "b": false, "s": "x", "z": null, "big": 1})");
    EXPECT_EQ(json_read::number_or(json_read::member(doc, "n"), 1.0), 2.5);
    EXPECT_EQ(json_read::number_or(json_read::member(doc, "s"), 1.0), 1.0);
    EXPECT_EQ(json_read::int_saturating_or(json_read::member(doc, "missing"), 4), 4);
    EXPECT_TRUE(json_read::truthy_or(json_read::member(doc, "big"), false)) << "a number as non-zero";
    EXPECT_FALSE(json_read::truthy_or(json_read::member(doc, "b"), true));
    EXPECT_TRUE(json_read::truthy_or(json_read::member(doc, "s"), true)) << "a text is neither: the fallback";
    EXPECT_EQ(json_read::boolean(json_read::member(doc, "big")), std::nullopt);
    EXPECT_EQ(json_read::text(json_read::member(doc, "s")), std::string("x"));
    EXPECT_EQ(json_read::text_form(json_read::member(doc, "n")), "2.5");
    EXPECT_NE(json_read::find(doc, "z"), nullptr);
    EXPECT_EQ(json_read::find_present(doc, "z"), nullptr) << "null counts as absent";
    EXPECT_TRUE(json_read::member(json::array({1}), "n").is_null()) << "no object: a null member";
    EXPECT_TRUE(json_read::is_whole(json(2.0)));
    EXPECT_FALSE(json_read::is_whole(json(2.5)));
}

TEST(JsonRead, ParseObjectKeepsWhatItCanHold) {
    const std::optional<json> doc = json_read::parse_object(R"({"a": 1e400, "b": "\ud800", "c": [[[1]]], "d": 3})", 2);
    ASSERT_TRUE(doc.has_value());
    EXPECT_TRUE(json_read::member(*doc, "a").is_null()) << "a number no double holds reads as null";
    EXPECT_EQ(json_read::text(json_read::member(*doc, "b")), std::string("\xEF\xBF\xBD"));
    EXPECT_EQ(json_read::int_saturating_or(json_read::member(*doc, "d"), 0), 3);
    EXPECT_FALSE(json_read::parse_object("[1, 2]", 8).has_value()) << "not an object";
    EXPECT_FALSE(json_read::parse_object("{\"a\": ", 8).has_value()) << "not JSON";
}

TEST(JsonRead, ParseObjectDropsWhatLiesTooDeepAndKeepsTheRest) {
    const std::optional<json> doc =
        json_read::parse_object(R"({"a": [1, [2, [3]], {"k": {"z": 1}}, "s"], "b": 2, "b": 5, "c": {"d": [true]}})", 2);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(*doc, json::parse(R"({"a": [1, [], {}, "s"], "b": 5, "c": {"d": []}})")) << doc->dump();
    EXPECT_EQ(*json_read::parse_object("{}", 0), json::object());
    EXPECT_EQ(*json_read::parse_object(R"({"a": {"b": 1}, "c": 2})", 0), json::object()) << "depth 0 keeps no member";
}

// Each value is placed once: a file twice as large reads in about twice the time, whatever its
// shape. (The parser's callback interface scanned the whole parent container at each value
// it closed, so 400,000 empty objects took 20 s.)
TEST(JsonRead, ParseObjectIsLinearInTheNumberOfValues) {
    auto text_of = [](int n) {
        std::string t = "{\"junk\": [";
        for (int i = 0; i < n; ++i) t += i ? ",{}" : "{}";
        return t + "], \"rows\": [" + std::string("[1],") + "[2]]}";
    };
    auto best_seconds = [](const std::string& text) {
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            const std::optional<json> doc = json_read::parse_object(text, 64);
            const auto t1 = std::chrono::steady_clock::now();
            EXPECT_TRUE(doc.has_value());
            best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
        }
        return best;
    };
    const std::string small = text_of(20'000), large = text_of(200'000);
    const double ratio = best_seconds(large) / std::max(best_seconds(small), 1e-6);
    // Linear gives about 10; the quadratic reader gave about 100.
    EXPECT_LT(ratio, 35.0) << "200,000 values took " << ratio << " times as long as 20,000";
    EXPECT_EQ(json_read::parse_object(large, 64)->at("junk").size(), 200'000u);
}

} // namespace
