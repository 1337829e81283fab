/*
 * Turns the program's arguments into a list of known switches and answers lookups on it. Declaring
 * comes first, because parsing drops any switch not yet declared from the list that lookups
 * search, though the raw list still keeps it. Each typed getter goes through the same last-value
 * lookup and converts the text on demand, so a bad number only shows when it is asked for.
 */
#include "engine/platform/CommandLine.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace kel {

namespace {
const std::string HELP = "--help";
} // namespace

CommandLine& CommandLine::program() {
    static CommandLine cl;
    return cl;
}

void CommandLine::declare(const std::string& name, const std::string& help, const std::string& value) {
    // A repeated name keeps its first help text and placeholder.
    if (_known.insert(name).second) _help.push_back({name, value, help});
}

std::string CommandLine::help_text() const {
    auto shown = [](const Help& h) { return "--" + h.name + (h.value.empty() ? "" : "=" + h.value); };
    size_t width = 0;
    for (const auto& h : _help) width = std::max(width, shown(h).size());
    std::string out;
    for (const auto& h : _help) {
        std::string left = shown(h);
        // The widest switch gets three spaces before its description, shorter ones more.
        out += "  " + left + std::string(width - left.size() + 3, ' ') + h.text + "\n";
    }
    return out;
}

void CommandLine::parse(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    parse(args);
}

void CommandLine::parse(const std::vector<std::string>& args) {
    std::set<std::string> warned;
    for (const auto& given : args) {
        // The raw list therefore holds "--help" even when "-h" was typed.
        const std::string& a = given == "-h" ? HELP : given;
        _raw.push_back(a);
        if (a.rfind("--", 0) != 0 || a.size() == 2) {
            log_warning(format("Ignoring argument %s (switches start with --)", a.c_str()));
            continue;
        }
        auto eq = a.find('=');
        // Only the first '=' splits: "--seed=5" has it at index 6, so the name is the 4 characters
        // from index 2 and the value is "5". Later '=' signs stay in the value.
        Arg arg{a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2),
                eq == std::string::npos ? "" : a.substr(eq + 1), eq != std::string::npos};
        if (!is_declared(arg.name)) {
            if (warned.insert(arg.name).second) log_warning(format("Unknown switch --%s ignored", arg.name.c_str()));
            continue;
        }
        _args.push_back(std::move(arg));
    }
}

bool CommandLine::has(const std::string& name) const {
    for (const auto& a : _args)
        if (a.name == name) return true;
    return false;
}

std::optional<std::string> CommandLine::value(const std::string& name) const {
    // Searching from the back makes the last occurrence win.
    for (auto it = _args.rbegin(); it != _args.rend(); ++it)
        if (it->name == name) return it->value;
    return std::nullopt;
}

std::string CommandLine::get(const std::string& name, const std::string& fallback) const {
    auto v = value(name);
    return v ? *v : fallback;
}

std::optional<double> CommandLine::number(const std::string& name, double lo, double hi) const {
    auto v = value(name);
    if (!v) return std::nullopt;
    const char* s = v->c_str();
    char* end = nullptr;
    // strtod sets errno only on failure, so an old ERANGE would reject a good number.
    errno = 0;
    double d = std::strtod(s, &end);
    // NaN fails both range comparisons, so only the isfinite test stops it.
    if (v->empty() || end == s || *end != '\0' || errno == ERANGE || !std::isfinite(d) || d < lo || d > hi)
        return std::nullopt;
    return d;
}

double CommandLine::get_double(const std::string& name, double fallback, double lo, double hi) const {
    auto v = value(name);
    if (!v) return fallback;
    if (auto d = number(name, lo, hi)) return *d;
    log_warning(format("Bad value --%s=%s (expected a number from %g to %g); using %g", name.c_str(), v->c_str(), lo,
                       hi, fallback));
    return fallback;
}

std::optional<long long> CommandLine::get_int_prefix(const std::string& name) const {
    auto v = value(name);
    if (!v) return std::nullopt;
    size_t i = 0;
    bool neg = false;
    if (i < v->size() && ((*v)[i] == '-' || (*v)[i] == '+')) neg = (*v)[i++] == '-';
    long long n = 0;
    size_t digits = 0;
    // Twelve digits at most keep n below 10^12, clear of overflow; further digits are ignored like
    // any other tail.
    while (i < v->size() && (*v)[i] >= '0' && (*v)[i] <= '9' && digits < 12) {
        n = n * 10 + ((*v)[i++] - '0');
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    return neg ? -n : n;
}

} // namespace kel
