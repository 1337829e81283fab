// Recorded input: one JSON object per line, each with the frame it happened
// on (counted from 0 at the first frame of the first screen). --record
// writes it, --replay feeds it back at the same frames.
//   {"frame":120,"type":"touch","phase":"press","index":0,"x":640,"y":360}
//   {"frame":130,"type":"mouse_button","button":"left","pressed":true,"x":640,"y":360}
//   {"frame":131,"type":"mouse_motion","x":650,"y":360,"dx":10,"dy":0}
//   {"frame":140,"type":"key","key":"Escape","pressed":true}
//   {"frame":141,"type":"key","key":"Tab","pressed":true,"echo":true}   (a key repeat)
//   {"frame":150,"type":"action","action":"jump","pressed":true,"strength":1.0}
//   {"frame":160,"type":"back"}  {"frame":170,"type":"focus","focused":false}
//   {"frame":175,"type":"pad_connection","pad":0,"connected":true,"kind":"xbox","name":"Xbox Controller"}
//   {"frame":180,"type":"pad_button","pad":0,"button":"a","pressed":true}
//   {"frame":181,"type":"pad_axis","pad":0,"axis":"left_x","value":-0.75}
//   {"frame":190,"type":"resize","width":800,"height":600}          (drawable pixels)
//   {"frame":900,"type":"quit","code":0}
//   {"frame":0,"type":"seed","seed":"4021"}   (the run seed the recording was made with; a text,
//                                             so every 64-bit seed reads back exactly)
// Numbers must be finite and within range: coordinates and motions within
// +-COORD_LIMIT pixels, a resize as --window takes it. A line that breaks a rule
// is refused with its file and line; nothing of the script is played then.
#pragma once

#include "engine/core/InputEvent.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace kel {

/// One line of a script: an input event, a focus change, a window resize, a quit or the run seed.
struct ScriptEntry {
    enum class Kind { EVENT, FOCUS, RESIZE, QUIT, SEED };
    /// The largest coordinate or motion a line may carry, in pixels: far beyond any screen,
    /// and small enough that nothing computed from it overflows a float.
    static constexpr double COORD_LIMIT = 1e6;
    /// A resize's smallest and largest side, as --window takes them.
    static constexpr int MIN_WIDTH = 160, MIN_HEIGHT = 120, MAX_SIDE = 16384;
    std::uint64_t frame = 0;
    Kind kind = Kind::EVENT;
    InputEvent event;   ///< EVENT
    bool focused = true; ///< FOCUS
    int width = 0, height = 0;  ///< RESIZE: the new drawable size in pixels
    int code = 0;       ///< QUIT: exit code
    std::uint64_t seed = 0;  ///< SEED: the run seed
};

/// The JSON line for an entry (without the newline).
std::string script_line(const ScriptEntry& entry);
/// Parses one line; on failure returns nullopt and a reason in *error.
std::optional<ScriptEntry> parse_script_line(const std::string& line, std::string* error);

class InputReplay {
public:
    /// Reads a whole script. On the first bad line returns nullopt and an
    /// error "FILE:LINE: reason"; blank lines are allowed.
    static std::optional<InputReplay> load(const std::string& path, std::string* error);
    static std::optional<InputReplay> from_text(const std::string& text, const std::string& name, std::string* error);

    /// The entries due on `frame`, in file order (each handed out once).
    std::vector<ScriptEntry> take(std::uint64_t frame);
    bool finished() const { return _next >= _entries.size(); }
    size_t size() const { return _entries.size(); }
    /// The run seed the recording was made with; none in scripts written by hand or by older builds.
    std::optional<std::uint64_t> seed() const { return _seed; }

private:
    std::vector<ScriptEntry> _entries;  // sorted by frame, file order kept within a frame
    size_t _next = 0;
    std::optional<std::uint64_t> _seed;
};

class InputRecorder {
public:
    /// Opens (truncates) the file; false when it cannot be written.
    bool open(const std::string& path);
    bool is_open() const { return _out.is_open(); }
    void write(const ScriptEntry& entry);
    void close() { if (_out.is_open()) _out.close(); }

private:
    std::ofstream _out;
};

} // namespace kel
