/*
 * Passes known script cues to the radio found by name in the scene tree, and listens to its line
 * signal to remember the last script speaker.
 */
#include "game/overworld/radio/AudioDirector.h"

#include "engine/core/SceneTree.h"
#include "game/overworld/radio/AudioIntegrator.h"
#include "game/overworld/radio/RadioCues.h"

namespace kel::game {

AudioDirector::AudioDirector() : Node("AudioDirector") { set_process_mode(ProcessMode::ALWAYS); }

int AudioDirector::line_count(std::string_view cue_key) {
    int n = 0;
    for (const RadioCueLine& l : RADIO_LINES) n += l.feed == RadioFeed::SCRIPT && l.cue == cue_key;
    return n;
}

void AudioDirector::queue_radio(const std::string& cue_key, float /*delay*/) {
    if (line_count(cue_key) == 0 || !tree()) return;
    auto* radio = tree()->find<AudioIntegrator>(AudioIntegrator::NAME);
    if (!radio) return;
    // Heard once the radio says them (the radio may come into the world after the director).
    if (!_listening) {
        // The flag keeps repeated calls from connecting again. Connecting comes before queueing,
        // so a line that starts at once would still be noticed.
        _listening = true;
        radio->line_started.connect(this, [this](const RadioCueLine& line) {
            if (line.feed == RadioFeed::SCRIPT) _active_speaker = line.speaker;
        });
    }
    radio->queue_script(cue_key);
}

} // namespace kel::game
