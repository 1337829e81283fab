// Reading JSON values without throwing, for everything the game reads from files a
// person may have edited or a disk may have damaged (the save, level data, prepared
// screens, recorded input). Each function's name says what it does with a value that is
// not what was asked for: "_or" falls back to the caller's value; an integer is read by
// one of the named rules (truncated and saturated, truncated within range, rounded within
// a limit, or written as a whole number); nothing ever throws or overflows.
//
//   int lives = json_read::int_saturating_or(json_read::member(doc, "lives"), 3);
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kel::json_read {

using nlohmann::json;

// ---- finding values ----------------------------------------------------------------------
/// Member `key` of an object, or a null value when v is no object or lacks it.
const json& member(const json& v, std::string_view key);
/// Member `key` of an object, or nullptr when v is no object or lacks it.
const json* find(const json& v, std::string_view key);
/// As find, and a member written as null counts as absent (optional keys).
const json* find_present(const json& v, std::string_view key);

// ---- numbers -----------------------------------------------------------------------------
/// A finite number (integer or real); nullopt for every other kind.
std::optional<double> number(const json& v);
/// number(v), or `fallback` when v is not one.
double number_or(const json& v, double fallback);
/// A number truncated toward zero and saturated to the int range (a counter that cannot
/// overflow); nullopt for every other kind.
std::optional<int> int_saturating(const json& v);
/// int_saturating(v), or `fallback` when v is not a number.
int int_saturating_or(const json& v, int fallback);
/// A number truncated toward zero; nullopt for other kinds and for values outside the int
/// range (a data file's count that must be right or refused).
std::optional<int> int_in_range(const json& v);
/// A number rounded to the nearest integer; nullopt for other kinds and beyond +-limit (a
/// layout's pixel counts, where 12.6 means 13).
std::optional<int> int_rounded(const json& v, double limit);
/// A number written as an integer (no fraction or exponent) from lo to hi; nullopt for
/// reals, other kinds and values outside the range (a frame count, an index).
std::optional<std::int64_t> whole_number(const json& v, std::int64_t lo, std::int64_t hi);
/// True for a number whose value is whole (2 and 2.0, not 2.5).
bool is_whole(const json& v);
/// a + b for counters and balances, saturated to the int range.
int add_saturated(int a, std::int64_t b);

// ---- other kinds -------------------------------------------------------------------------
/// A boolean; nullopt for every other kind.
std::optional<bool> boolean(const json& v);
/// A boolean as itself, a number as "non-zero", anything else `fallback`.
bool truthy_or(const json& v, bool fallback);
/// The text of a string; nullopt for every other kind.
std::optional<std::string> text(const json& v);
/// The text of a string; any other value as its JSON text (5 -> "5", null -> "null").
std::string text_form(const json& v);

// ---- documents ---------------------------------------------------------------------------
/// Parses a JSON object without throwing. Values that are valid JSON but that the reader
/// cannot hold do not sink the whole document: a number beyond the range of a double
/// (1e400, a 400-digit integer) reads as null, which every rule above rejects in favour of
/// its default, and an unpaired UTF-16 surrogate escape ("\ud800") reads as U+FFFD. Arrays
/// and objects nested deeper than `max_depth` are dropped. nullopt when the text is not
/// JSON or not an object.
std::optional<json> parse_object(std::string_view text, int max_depth);

} // namespace kel::json_read
