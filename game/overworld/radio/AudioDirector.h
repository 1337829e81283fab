// The radio script director ("AudioDirector"): the longer scripts of the radio. It reacts by
// itself to phase changes, and the finale and the Heliovore queue their cues on it by name;
// its lines (in the one table, RadioCues.h) are said by the one radio, "AudioIntegrator",
// which also tells its rewind lines after clearing the queue. Without the radio it is silent.
// Placed by the level scene; runs through the pause.
#pragma once

#include "engine/core/Node.h"

#include <string>
#include <string_view>

namespace kel::game {

class AudioDirector : public Node {
public:
    enum class Speaker { ARIS, SLATE, VESPERA, RUNNER, ANNOUNCER };

    AudioDirector();

    /// Queues every line of the cue on the radio (all of its first speaker's, then the next
    /// speaker's). No once-only rule. Unknown cues are ignored; `delay` is not used (the
    /// radio spaces lines by their voices).
    void queue_radio(const std::string& cue_key, float delay = 0.0f);

    /// The number of script lines of a cue (0 for an unknown key).
    static int line_count(std::string_view cue_key);

    /// The speaker of the last script line the radio started, -1 before any.
    int active_speaker() const { return _active_speaker; }

protected:
    void ready() override;

private:
    void _on_phase_changed(int old_phase, int new_phase);

    int _active_speaker = -1;
    bool _listening = false;
};

} // namespace kel::game
