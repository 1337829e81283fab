/*
 * Turns loosely typed JSON values into plain C++ ones without trusting their type. The functions
 * number and integer do the type and range checks, and the other numeric readers build on them.
 * One shared null value stands in for absent members, so calls to member can be nested without a
 * check between them.
 */
#include "game/progress/JsonValues.h"

#include <climits>
#include <cmath>

namespace kel::game::json_value {

namespace {

int saturate(std::int64_t v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

// A static object, because member returns a reference that has to outlive the call.
const json& null_value() {
    static const json NULL_JSON;
    return NULL_JSON;
}

} // namespace

std::optional<double> number(const json& v) {
    if (!v.is_number()) return std::nullopt;
    double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<int> integer(const json& v) {
    if (v.is_number_integer() && !v.is_number_unsigned()) return saturate(v.get<std::int64_t>());
    if (v.is_number_unsigned()) {
        std::uint64_t u = v.get<std::uint64_t>();
        return u > std::uint64_t(INT_MAX) ? INT_MAX : int(u);
    }
    // The range is tested as a double before the cast, since casting an out-of-range double to int
    // is undefined. Infinities therefore saturate, NaN gives nullopt, and -2.7 becomes -2.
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

int to_int(const json& v, int fallback) { return integer(v).value_or(fallback); }

double to_real(const json& v, double fallback) { return number(v).value_or(fallback); }

bool to_bool(const json& v, bool fallback) {
    if (v.is_boolean()) return v.get<bool>();
    if (auto d = number(v)) return *d != 0.0;
    return fallback;
}

bool is_whole(const json& v) {
    auto d = number(v);
    return d && std::trunc(*d) == *d;
}

std::string string_form(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

const json& member(const json& v, const char* key) {
    if (!v.is_object()) return null_value();
    auto it = v.find(key);
    return it == v.end() ? null_value() : *it;
}

// Adds in 64 bits before narrowing, so INT_MAX plus 1 stays INT_MAX.
int add_saturated(int a, std::int64_t b) { return saturate(std::int64_t(a) + b); }

} // namespace kel::game::json_value
