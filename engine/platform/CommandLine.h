// The program's own switches ("--name" or "--name=value"). A switch given
// twice takes its last value; unknown switches are warned about and ignored;
// bad values fall back to the default with a warning, never a crash. "-h" is
// read as "--help", the one short form players type by habit.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kel {

class CommandLine {
public:
    /// The program's own command line (filled by main before anything reads it).
    static CommandLine& program();

    /// Makes a switch known (name without the dashes), with its line for --help and, for a
    /// switch that takes a value, the value's placeholder ("N" gives "--sector=N").
    void declare(const std::string& name, const std::string& help = "", const std::string& value = "");
    bool is_declared(const std::string& name) const { return _known.count(name) != 0; }
    /// Reads argv (skipping argv[0]); warns once per unknown switch.
    void parse(int argc, const char* const* argv);
    void parse(const std::vector<std::string>& args);

    bool has(const std::string& name) const;
    /// The last value given to a switch ("" for a bare "--name").
    std::optional<std::string> value(const std::string& name) const;
    std::string get(const std::string& name, const std::string& fallback = "") const;
    /// Numeric value within [lo, hi]; a missing switch gives `fallback`, a
    /// malformed or out-of-range one a warning and `fallback`.
    double get_double(const std::string& name, double fallback, double lo, double hi) const;
    /// A finite number within [lo, hi], without a warning; nullopt when the
    /// switch is missing, malformed or out of range.
    std::optional<double> number(const std::string& name, double lo, double hi) const;
    /// Leading integer of the value ("12abc" -> 12); no digits -> nullopt.
    std::optional<long long> get_int_prefix(const std::string& name) const;
    /// Every "--" argument as given, in order (what the game reads for its own switches).
    const std::vector<std::string>& raw() const { return _raw; }
    /// One line per declared switch, in declaration order, the descriptions aligned.
    std::string help_text() const;

private:
    struct Arg { std::string name, value; bool has_value; };
    struct Help { std::string name, value, text; };
    std::set<std::string> _known;
    std::vector<Help> _help;
    std::vector<Arg> _args;
    std::vector<std::string> _raw;
};

} // namespace kel
