// The radio script director ("AudioDirector"): the text-only radio with the
// longer scripts. It announces a cue's lines on the state bus (radio_line)
// 3.0 s apart, reacts by itself to phase changes and rewinds, and is queued
// by name by the finale and the Heliovore. Placed by the level scene; runs
// through the pause.
#pragma once

#include "engine/core/Node.h"

#include <deque>
#include <string>
#include <string_view>

namespace kel::game {

class AudioDirector : public Node {
public:
    enum class Speaker { ARIS, SLATE, VESPERA, RUNNER, ANNOUNCER };
    /// Seconds between two announced lines, before a line's own delay.
    static constexpr double LINE_GAP = 3.0;

    AudioDirector();

    /// Queues every line of the cue (all of its first speaker's, then the
    /// next speaker's), each with `delay`; announces at once when the queue
    /// was empty. No once-only rule. Unknown cues are ignored.
    void queue_radio(const std::string& cue_key, float delay = 0.0f);

    /// The number of script lines of a cue (0 for an unknown key).
    static int line_count(std::string_view cue_key);

    int active_speaker() const { return _active_speaker; }
    size_t queued() const { return _radio_queue.size(); }

protected:
    void ready() override;

private:
    struct Entry {
        int speaker;
        std::string text;
        float delay;
    };
    void _announce();
    void _on_phase_changed(int old_phase, int new_phase);

    std::deque<Entry> _radio_queue;
    int _active_speaker = -1;
    bool _chain_running = false;
};

} // namespace kel::game
