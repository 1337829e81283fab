// Where the time from the program's start to its first shown frame goes: named moments,
// printed as one line after the first frame is presented when --profile-startup asks.
#pragma once

#include <string>

namespace kel {

class StartupProfile {
public:
    /// Notes the start of main (the moments after are measured from it).
    static void begin();
    /// Turns the record on (off by default; marks cost a clock read either way).
    static void enable(bool on);
    static bool enabled();
    /// Notes that `what` has just finished (a fixed text: it is kept, not copied).
    static void mark(const char* what);
    /// Called after every presented frame: the first one ends the record and, when enabled,
    /// prints it (once).
    static void frame_shown();
    /// The line printed: "Start-up: process +T0 | main 0.0 | what +ms ... | first frame +ms
    /// = total ms from process start (monotonic S)". The process's own start is the system's
    /// (coarse, a clock tick) where it says, else the line starts at main.
    static std::string line();
};

} // namespace kel
