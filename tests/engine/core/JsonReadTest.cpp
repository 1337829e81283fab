// The JSON readers' named rules side by side: what each integer rule makes of the same
// values, what the fallbacks do with the wrong kinds, and documents that must not throw.
#include "engine/core/JsonRead.h"

#include <gtest/gtest.h>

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

} // namespace
