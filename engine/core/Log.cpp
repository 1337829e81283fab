/*
 * Every log call ends in emit_line, which records the line in the innermost live capture and then
 * writes it to stdout or stderr unless that capture silences it. Captures form a stack through
 * g_capture and each one's link to the one before, so they must be destroyed in reverse order of
 * creation.
 */
#include "engine/core/Log.h"

#include <cstdarg>
#include <cstdio>

namespace kel {

namespace {
LogCapture* g_capture = nullptr;
}

void emit_line(LogLevel level, std::string_view text) {
    bool echo = true;
    // An outer capture neither receives the line nor has a say in whether it is echoed.
    if (g_capture) {
        g_capture->_lines.push_back({level, std::string(text)});
        echo = g_capture->_echo;
    }
    if (!echo) return;
    switch (level) {
    case LogLevel::PRINT:
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        break;
    case LogLevel::WARNING:
        std::fprintf(stderr, "WARNING: %.*s\n", int(text.size()), text.data());
        break;
    case LogLevel::ERROR:
        std::fprintf(stderr, "ERROR: %.*s\n", int(text.size()), text.data());
        break;
    }
}

void log_print(std::string_view line) { emit_line(LogLevel::PRINT, line); }
void log_warning(std::string_view text) { emit_line(LogLevel::WARNING, text); }
void log_error(std::string_view text) { emit_line(LogLevel::ERROR, text); }

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    // Measuring consumes its argument list, so it runs on a copy and leaves args for the writing
    // pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        out.resize(size_t(n));
        // The extra byte is for the terminator: "%d" with 42 gives n = 2, and the zero lands on
        // the string's own terminator.
        std::vsnprintf(out.data(), size_t(n) + 1, fmt, args);
    }
    va_end(args);
    return out;
}

LogCapture::LogCapture(bool echo) : _echo(echo), _outer(g_capture) { g_capture = this; }
LogCapture::~LogCapture() { g_capture = _outer; }

std::string LogCapture::text(LogLevel level) const {
    std::string out;
    for (const auto& l : _lines)
        if (l.level == level) out += l.text + "\n";
    return out;
}

std::string LogCapture::all() const {
    std::string out;
    for (const auto& l : _lines) out += l.text + "\n";
    return out;
}

bool LogCapture::contains(std::string_view fragment) const { return count(fragment) > 0; }

// Counts matching lines, not occurrences, so a line holding the fragment twice adds one.
int LogCapture::count(std::string_view fragment) const {
    int n = 0;
    for (const auto& l : _lines)
        if (l.text.find(fragment) != std::string::npos) ++n;
    return n;
}

} // namespace kel
