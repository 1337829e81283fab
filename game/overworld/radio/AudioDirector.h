// The radio script director ("AudioDirector"): the longer scripts of the radio. The finale
// queues its victory on it by name, and the one radio, "AudioIntegrator", tells
// its rewind lines after clearing the queue and its telling of a moment that comes round
// again after a rewind; its lines are in the one table, RadioCues.h. Without the radio it is
// silent. Placed by the level scene; runs through the pause.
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

private:
    int _active_speaker = -1;
    bool _listening = false;
};

} // namespace kel::game
