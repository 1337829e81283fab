#include "engine/core/JsonRead.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <climits>
#include <cmath>
#include <vector>

namespace kel::json_read {

namespace {

int saturate(std::int64_t v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

const json& null_value() {
    static const json NULL_JSON;
    return NULL_JSON;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A number token that parses out of range is either huge or tiny. Tiny ones
// (1e-400) read as 0 as they always have; only huge ones are unreadable.
bool overflows(std::string_view token) {
    // strtod rather than from_chars: the browser build's C++ library has no floating-point
    // from_chars. Numbers here are JSON's, so the C locale's decimal point is the right one.
    const std::string copy(token);
    errno = 0;
    std::strtod(copy.c_str(), nullptr);
    if (errno != ERANGE) return false;
    // Decimal magnitude: the place of the first non-zero digit, plus the exponent.
    std::int64_t place = 0;
    bool seen_point = false, seen_digit = false;
    size_t i = token[0] == '-' ? 1 : 0;
    for (; i < token.size() && (is_digit(token[i]) || token[i] == '.'); ++i) {
        if (token[i] == '.') {
            seen_point = true;
        } else if (!seen_digit && token[i] == '0') {
            if (seen_point) --place;
        } else if (!seen_digit) {
            seen_digit = true;
            if (seen_point) --place;
        } else if (!seen_point) {
            ++place;
        }
    }
    std::int64_t exponent = 0;
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        bool negative = i < token.size() && token[i] == '-';
        if (i < token.size() && (token[i] == '-' || token[i] == '+')) ++i;
        for (; i < token.size() && is_digit(token[i]); ++i)
            exponent = std::min<std::int64_t>(exponent * 10 + (token[i] - '0'), 1'000'000'000);
        if (negative) exponent = -exponent;
    }
    return place + exponent > 0;
}

int hex4(std::string_view text, size_t at) {
    if (at + 4 > text.size()) return -1;
    int v = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        const int d = is_digit(c)            ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

// The text with every unreadable number replaced by null and every unpaired
// surrogate escape by U+FFFD; empty when there is nothing to replace. The
// scan only tells strings from the rest; the parser judges everything else.
std::string repaired(std::string_view text) {
    std::string out;
    size_t copied = 0;
    auto replace = [&](size_t from, size_t to, const char* with) {
        out.append(text.substr(copied, from - copied));
        out += with;
        copied = to;
    };
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] != '\\') continue;
                if (i + 1 < text.size() && text[i + 1] == 'u') {
                    const int unit = hex4(text, i + 2);
                    if (unit >= 0xD800 && unit <= 0xDBFF && i + 7 < text.size() && text[i + 6] == '\\' &&
                        text[i + 7] == 'u') {
                        const int low = hex4(text, i + 8);
                        if (low >= 0xDC00 && low <= 0xDFFF) {
                            i += 11; // a whole pair
                            continue;
                        }
                    }
                    if (unit >= 0xD800 && unit <= 0xDFFF) {
                        replace(i, i + 6, "\\ufffd");
                        i += 5;
                        continue;
                    }
                }
                ++i; // the escaped character
            }
            ++i;
        } else if (c == '-' || is_digit(c)) {
            size_t end = i + 1;
            while (end < text.size() && (is_digit(text[end]) || std::string_view(".eE+-").find(text[end]) != text.npos))
                ++end;
            if (overflows(text.substr(i, end - i))) replace(i, end, "null");
            i = end;
        } else {
            ++i;
        }
    }
    if (copied == 0) return {};
    out.append(text.substr(copied));
    return out;
}

// Builds the document as the parser reads it, dropping whatever lies deeper than
// `max_depth` (the depth of a value is the number of arrays and objects around it; the
// document itself is at 0). Linear in the text: each value is placed once, where the
// parser's own callback interface scans the parent container for every value it drops
// and for every object or array it closes.
class BoundedBuilder {
public:
    BoundedBuilder(json& root, int max_depth) : _root(root), _max_depth(max_depth) {}

    bool null() { return _put(json(nullptr)); }
    bool boolean(bool v) { return _put(json(v)); }
    bool number_integer(json::number_integer_t v) { return _put(json(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return _put(json(v)); }
    bool number_float(json::number_float_t v, const json::string_t&) { return _put(json(v)); }
    bool string(json::string_t& v) { return _put(json(std::move(v))); }
    bool binary(json::binary_t& v) { return _put(json::binary(std::move(v))); }
    bool start_object(std::size_t) { return _open(json::object()); }
    bool start_array(std::size_t) { return _open(json::array()); }
    bool end_object() { return _close(); }
    bool end_array() { return _close(); }
    bool key(json::string_t& k) {
        if (_skipping == 0) _key = std::move(k);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // Where the next value goes, or nullptr when it is dropped.
    json* _slot() {
        if (_skipping > 0 || int(_open_values.size()) > _max_depth) return nullptr;
        if (_open_values.empty()) return &_root;
        json& parent = *_open_values.back();
        if (parent.is_array()) {
            parent.push_back(nullptr);
            return &parent.back();
        }
        return &parent[_key];  // a repeated key keeps its last value
    }
    bool _put(json&& v) {
        if (json* at = _slot()) *at = std::move(v);
        return true;
    }
    bool _open(json&& empty) {
        json* at = _slot();
        if (!at) {
            ++_skipping;
            return true;
        }
        *at = std::move(empty);
        // Stays valid: nothing is added to the parent while this value is open.
        _open_values.push_back(at);
        return true;
    }
    bool _close() {
        if (_skipping > 0) --_skipping;
        else if (!_open_values.empty()) _open_values.pop_back();
        return true;
    }

    json& _root;
    const int _max_depth;
    std::vector<json*> _open_values;
    int _skipping = 0;  // open arrays and objects inside a dropped one, itself included
    std::string _key;
};

} // namespace

// ---- finding values ----------------------------------------------------------------------

const json* find(const json& v, std::string_view key) {
    if (!v.is_object()) return nullptr;
    auto it = v.find(key);
    return it == v.end() ? nullptr : &*it;
}

const json& member(const json& v, std::string_view key) {
    const json* m = find(v, key);
    return m ? *m : null_value();
}

const json* find_present(const json& v, std::string_view key) {
    const json* m = find(v, key);
    return m && !m->is_null() ? m : nullptr;
}

// ---- numbers -----------------------------------------------------------------------------

std::optional<double> number(const json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

double number_or(const json& v, double fallback) { return number(v).value_or(fallback); }

std::optional<int> int_saturating(const json& v) {
    if (v.is_number_integer() && !v.is_number_unsigned()) return saturate(v.get<std::int64_t>());
    if (v.is_number_unsigned()) {
        const std::uint64_t u = v.get<std::uint64_t>();
        return u > std::uint64_t(INT_MAX) ? INT_MAX : int(u);
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (std::isnan(d)) return std::nullopt;
        d = std::trunc(d);
        if (d >= double(INT_MAX)) return INT_MAX;
        if (d <= double(INT_MIN)) return INT_MIN;
        return int(d);
    }
    return std::nullopt;
}

int int_saturating_or(const json& v, int fallback) { return int_saturating(v).value_or(fallback); }

std::optional<int> int_in_range(const json& v) {
    const std::optional<double> d = number(v);
    // Compared before the cast, which would be undefined outside the range.
    if (!d || !(*d > -2147483649.0 && *d < 2147483648.0)) return std::nullopt;
    return int(*d);
}

std::optional<int> int_rounded(const json& v, double limit) {
    const std::optional<double> d = number(v);
    if (!d || std::fabs(*d) > std::min(limit, 2147483647.0)) return std::nullopt;
    return int(std::lround(*d));
}

std::optional<std::int64_t> whole_number(const json& v, std::int64_t lo, std::int64_t hi) {
    if (!v.is_number_integer()) return std::nullopt;
    // An unsigned value past 2^63 is a whole number too; it is its range that is wrong.
    if (v.is_number_unsigned()) {
        const std::uint64_t u = v.get<std::uint64_t>();
        if (hi < 0 || u > std::uint64_t(hi)) return std::nullopt;
        const auto s = std::int64_t(u);
        return s >= lo ? std::optional<std::int64_t>(s) : std::nullopt;
    }
    const std::int64_t s = v.get<std::int64_t>();
    return s >= lo && s <= hi ? std::optional<std::int64_t>(s) : std::nullopt;
}

bool is_whole(const json& v) {
    const std::optional<double> d = number(v);
    return d && std::trunc(*d) == *d;
}

int add_saturated(int a, std::int64_t b) { return saturate(std::int64_t(a) + b); }

// ---- other kinds -------------------------------------------------------------------------

std::optional<bool> boolean(const json& v) {
    if (!v.is_boolean()) return std::nullopt;
    return v.get<bool>();
}

bool truthy_or(const json& v, bool fallback) {
    if (v.is_boolean()) return v.get<bool>();
    if (const std::optional<double> d = number(v)) return *d != 0.0;
    return fallback;
}

std::optional<std::string> text(const json& v) {
    if (!v.is_string()) return std::nullopt;
    return v.get<std::string>();
}

std::string text_form(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    return v.dump(-1, ' ', false, json::error_handler_t::replace); // never throws
}

// ---- documents ---------------------------------------------------------------------------

std::optional<json> parse_object(std::string_view text, int max_depth) {
    const std::string fixed = repaired(text);
    const std::string_view input = fixed.empty() ? text : std::string_view(fixed);
    // Without exceptions: a malformed document is reported to the builder, which stops the
    // parse. (The browser build cannot catch exceptions, so a damaged file must never need one.)
    json doc;
    BoundedBuilder builder(doc, max_depth);
    if (!json::sax_parse(input, &builder) || !doc.is_object()) return std::nullopt;
    return doc;
}

} // namespace kel::json_read
