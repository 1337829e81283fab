// Program-wide diagnostic output: error and warning logs, and the tagged
// stdout lines ("[E2E] ...", "[INTRO] ..."). Tests install a sink to capture.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

enum class LogLevel { PRINT, WARNING, ERROR };

/// Writes one line to standard output (diagnostic lines with their tag).
void log_print(std::string_view line);
/// Recoverable problem: one line "WARNING: <text>" on standard error.
void log_warning(std::string_view text);
/// Hard problem: one line "ERROR: <text>" on standard error.
void log_error(std::string_view text);

/// printf-style formatting into a std::string (for the game's "%d"/"%s" lines).
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));




/// Captures log lines for the lifetime of the object (tests). Nestable: the
/// innermost capture sees lines first. With echo=false lines are not written.
class LogCapture {
public:
    explicit LogCapture(bool echo = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line { LogLevel level; std::string text; };
    const std::vector<Line>& lines() const { return _lines; }
    /// All lines of one level joined with '\n' (each line ends with '\n').
    std::string text(LogLevel level) const;
    /// Every line, any level, in order, each ending with '\n'.
    std::string all() const;
    bool contains(std::string_view fragment) const;
    int count(std::string_view fragment) const;
    void clear() { _lines.clear(); }

private:
    std::vector<Line> _lines;
    bool _echo;
    LogCapture* _outer;
    friend void emit_line(LogLevel, std::string_view);
};

void emit_line(LogLevel level, std::string_view text);

} // namespace kel
