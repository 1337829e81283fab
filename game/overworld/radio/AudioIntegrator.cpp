#include "game/overworld/radio/AudioIntegrator.h"

#include "engine/audio/AudioPlayerNode.h"
#include "engine/audio/AudioServer.h"
#include "engine/core/Resources.h"
#include "game/overworld/radio/RadioCues.h"
#include "game/services/PlanetaryStateBus.h"

namespace kel::game {

AudioIntegrator::AudioIntegrator() : Node("AudioIntegrator") { set_process_mode(ProcessMode::ALWAYS); }

void AudioIntegrator::ready() {
    _player = dynamic_cast<AudioPlayerNode*>(get_child_named("RadioPlayer"));
    if (!_player) {
        AudioServer* audio = Services::get() ? &Services::get()->audio() : nullptr;
        _player = make<AudioPlayerNode>("RadioPlayer", audio, "Master");
    }
}

std::string_view AudioIntegrator::subtitle_for(std::string_view file) {
    for (const RadioCueLine& line : RADIO_CUE_LINES)
        if (line.file == file) return line.text;
    return "...";
}

void AudioIntegrator::queue_radio(const std::string& cue, float /*delay*/) {
    bool known = false;
    for (const RadioCueLine& line : RADIO_CUE_LINES) known = known || line.cue == cue;
    if (!known || _played_once.count(cue)) return;
    _played_once.insert(cue);
    for (const RadioCueLine& line : RADIO_CUE_LINES)
        if (line.cue == cue) _queue.push_back({line.speaker, line.file});
    if (!_playing) _next();
}

void AudioIntegrator::skip_current() {
    _queue.clear();
    if (_player && _player->playing()) _player->stop();
    _playing = false;
    _voiced = false;
    _silent_left = 0.0;
}

void AudioIntegrator::_next() {
    if (_queue.empty()) {
        _playing = false;
        return;
    }
    _playing = true;
    const Entry e = _queue.front();
    _queue.pop_front();
    if (Services* s = Services::get()) s->bus().radio_line.emit(e.speaker, std::string(subtitle_for(e.file)));
    // A handler of radio_line may have skipped the radio.
    if (!_playing) return;
    const std::string path = std::string(AUDIO_DIR) + std::string(e.file);
    _voiced = _player && Resources::exists(path) && _player->play_resource(path);
    _silent_left = _voiced ? 0.0 : SILENT_LINE_SECONDS;
}

void AudioIntegrator::process(double dt) {
    if (!_playing) return;
    if (_voiced) {
        if (_player && _player->playing()) return;
    } else {
        _silent_left -= dt;
        if (_silent_left > 0.0) return;
    }
    _next();
}

} // namespace kel::game
