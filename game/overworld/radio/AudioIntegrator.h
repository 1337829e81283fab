// The overworld's radio cue player ("AudioIntegrator"): plays a cue's voice
// files one after another through its "RadioPlayer" on "Master", each cue at
// most once per visit to the slice, and announces every line's subtitle on
// the state bus (radio_line). Tab skips (through InputMode). Runs through the pause.
#pragma once

#include "engine/core/Node.h"
#include "game/services/Services.h"

#include <deque>
#include <set>
#include <string>
#include <string_view>

namespace kel {
class AudioPlayerNode;
}

namespace kel::game {

class AudioIntegrator : public Node, public SkipsCurrentLine {
public:
    static constexpr const char* AUDIO_DIR = "audio/radio/";
    /// How long a line waits when its voice file cannot be played, seconds.
    static constexpr double SILENT_LINE_SECONDS = 2.6;

    AudioIntegrator();

    /// Accepts a cue once per visit: its lines join the queue in order and the
    /// first starts at once if nothing plays. Unknown and repeated cues are
    /// ignored. `delay` is accepted for callers' convenience and not used.
    void queue_radio(const std::string& cue, float delay = 0.0f);
    /// Stops the line being spoken and drops everything queued; the skipped
    /// line never advances the queue afterwards.
    void skip_current() override;

    /// The subtitle of a voice file, "..." for a file the table lacks.
    static std::string_view subtitle_for(std::string_view file);

    bool playing() const { return _playing; }
    size_t queued() const { return _queue.size(); }
    bool was_played(const std::string& cue) const { return _played_once.count(cue) != 0; }
    AudioPlayerNode* player() const { return _player; }

protected:
    void ready() override;
    void process(double dt) override;

private:
    struct Entry {
        int speaker;
        std::string_view file;
    };
    void _next();

    std::deque<Entry> _queue;
    std::set<std::string, std::less<>> _played_once;
    bool _playing = false;
    bool _voiced = false;       // the current line plays through the RadioPlayer
    double _silent_left = 0.0;  // wait of a line without a voice, seconds
    AudioPlayerNode* _player = nullptr;
};

} // namespace kel::game
