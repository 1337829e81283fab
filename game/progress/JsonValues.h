// Forgiving readers for values of the save document: a hand-edited or damaged
// file must never throw or overflow, so every read has a fallback.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kel::game::json_value {

using nlohmann::json;

/// A finite number (integer or real); nullopt for every other kind.
std::optional<double> number(const json& v);
/// A number truncated toward zero and saturated to the int range; nullopt
/// for every other kind.
std::optional<int> integer(const json& v);
/// integer(v), or `fallback` when v is not a number.
int to_int(const json& v, int fallback);
/// number(v), or `fallback` when v is not a number.
double to_real(const json& v, double fallback);
/// A boolean as itself, a number as "non-zero", anything else `fallback`.
bool to_bool(const json& v, bool fallback);
/// True for a number whose value is whole (2 and 2.0, not 2.5).
bool is_whole(const json& v);
/// The text of a string; any other value as its JSON text (5 -> "5").
std::string string_form(const json& v);
/// Member `key` of an object, or a null value when v is no object or lacks it.
const json& member(const json& v, const char* key);
/// a + b for counters and balances, saturated to the int range.
int add_saturated(int a, std::int64_t b);

/// Parses a JSON object without throwing. Values that are valid JSON but that
/// the reader cannot hold do not sink the whole document: a number beyond the
/// range of a double (1e400, a 400-digit integer) reads as null, which every
/// load rule rejects in favour of its default, and an unpaired UTF-16
/// surrogate escape ("\ud800") reads as U+FFFD. Arrays and objects nested
/// deeper than `max_depth` are dropped. nullopt when the text is not JSON or
/// not an object.
std::optional<json> parse_object(std::string_view text, int max_depth);

} // namespace kel::game::json_value
