/*
 * Plays the game's music on two players that take turns, so that one track can fade out while the
 * next fades in. It either follows the bus's phase or, in ambient mode, walks through a ring of
 * pieces and ignores the phase. Every change of track ends in _switch_to, which loads the idle
 * player and starts the fade; process() must then run each frame to move the gains and to start
 * the next ambient piece in time. The players' own volumes serve the fades, while the user's
 * volume sits on the Music bus.
 */
#include "game/services/MusicDirector.h"

#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/services/PlanetaryStateBus.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace kel::game {

const std::map<std::string, std::string>& MusicDirector::TRACKS() {
    static const std::map<std::string, std::string> t = {
        {"thaw", "music_thaw.wav"}, {"burn", "music_burn.wav"}, {"freeze", "music_freeze.wav"}};
    return t;
}

MusicDirector::MusicDirector(AudioServer& audio, ChronoSaveManager& save, PlanetaryStateBus& bus)
    : _audio(audio), _save(save), _bus(bus) {
    // The bus comes first because _apply_volume looks it up by name.
    _audio.ensure_bus("Music", "Master");
    _apply_volume();
    std::error_code ec;
    if (!std::filesystem::is_directory(Resources::path(MUSIC_DIR), ec))
        log_warning(format("Music: the resources have no %s folder; music is off", MUSIC_DIR));
    for (const auto& [key, file] : TRACKS()) {
        std::string rel = std::string(MUSIC_DIR) + file;
        // A missing file just leaves its key out of _streams, and _switch_to ignores a key that is
        // not there.
        if (!Resources::exists(rel)) continue;
        if (auto s = AudioStream::load_resource(rel)) _streams[key] = std::move(s);
    }
    for (int i = 0; i < int(AMBIENT.size()); ++i) {
        std::string rel = std::string(MUSIC_DIR) + "amb_" + AMBIENT[size_t(i)] + ".ogg";
        if (!Resources::exists(rel)) continue;
        if (auto s = AudioStream::load_resource(rel)) {
            // Looping keeps the piece sounding when no other one can be switched to before its
            // end.
            s->set_loop(true);
            _streams[_ambient_key(i)] = std::move(s);
        }
    }
    for (int i = 0; i < 2; ++i) _players[size_t(i)] = _audio.create_player("MusicPlayer" + std::to_string(i), "Music");
    _bus.phase_changed.connect(this, [this](auto old_phase, auto new_phase) { _on_phase_changed(int(old_phase), int(new_phase)); });
}

// ---- requests -------------------------------------------------------------------

void MusicDirector::play_ambient(int stage) {
    int want = _wrap(stage);
    // The mode alone does not prove that a piece is playing: _start_ambient sets it even when the
    // piece has no stream, so the track's name is checked as well.
    if (_ambient_mode && _current_track.rfind("amb_", 0) == 0) {
        // A piece is playing: the wanted one follows it rather than cutting it.
        if (want != _ambient_i) _ambient_next = want;
        return;
    }
    _start_ambient(want);
}

void MusicDirector::_start_ambient(int want) {
    _ambient_mode = true;
    _ambient_i = want;
    _ambient_next = -1;
    // The mode is set before this because process() picks the fade lengths by it. With no current
    // track there is nothing to fade from, so the piece starts at once.
    _switch_to(_ambient_key(want), _current_track.empty());
}

void MusicDirector::play_ambient_now(int stage) {
    int want = _wrap(stage);
    if (_ambient_mode && _current_track == _ambient_key(want)) return;
    if (!_ambient_mode || _current_track.empty()) {
        _ambient_mode = false;
        _start_ambient(want);
        return;
    }
    // Queued and then advanced at once, the wanted piece takes the place of the next in the ring
    // and still gets a crossfade.
    _ambient_next = want;
    _advance_ambient();
}

void MusicDirector::play_track(const std::string& track) {
    _ambient_mode = false;
    _switch_to(track, _current_track.empty());
}

void MusicDirector::set_volume(float linear) {
    _save.data["music_volume"] = std::clamp(linear, 0.0f, 1.0f);
    _save.save_now();
    _apply_volume();
}

float MusicDirector::get_volume() const {
    return float(json_read::number_or(json_read::member(_save.data, "music_volume"), 0.6));
}

void MusicDirector::set_enabled(bool on) {
    _enabled = on;
    if (!on) {
        // _current_track is kept, so that enabling again can start the same track from its
        // beginning.
        for (auto& p : _players)
            if (p) p->stop();
        _fading = false;
        return;
    }
    if (_current_track.empty()) return;
    std::string track = _current_track;
    _current_track.clear();  // so the switch is not taken for a repeat
    _switch_to(track, true);
}

// ---- frames -------------------------------------------------------------------------

void MusicDirector::process(double delta) {
    if (_ambient_mode && !_fading && _enabled && _current_index >= 0) {
        const AudioPlayer& cur = *_players[size_t(_current_index)];
        // The next piece starts once no more than the crossfade's length is left, so the old one
        // fades out over its own ending. The test on _fading above keeps this from firing again
        // during that fade.
        if (cur.playing() && cur.stream() && cur.stream_length() - cur.playback_position() <= AMBIENT_XF)
            _advance_ambient();
    }
    if (!_fading) return;
    _fade_t += delta;
    double fade_in = _ambient_mode ? AMBIENT_XF : FADE_IN;
    double fade_out = _ambient_mode ? AMBIENT_XF : FADE_OUT;
    constexpr double HALF_PI = 1.5707963267948966;
    // Sine and cosine keep the summed power even when both fades are equally long: halfway, each
    // gain is about 0.707 and their squares add up to 1.
    double in_gain = std::sin(std::clamp(_fade_t / fade_in, 0.0, 1.0) * HALF_PI);
    double out_gain = std::cos(std::clamp(_fade_t / fade_out, 0.0, 1.0) * HALF_PI);
    AudioPlayer& incoming = *_players[size_t(_current_index)];
    AudioPlayer& outgoing = *_players[size_t(1 - _current_index)];
    incoming.set_volume_db(linear_to_db(float(in_gain)));
    outgoing.set_volume_db(linear_to_db(float(out_gain)));
    // The two fades may differ in length, so the longer one decides when the old player stops.
    if (_fade_t >= std::max(fade_in, fade_out)) {
        outgoing.stop();
        _fading = false;
    }
}

// The bus signal reports only changes, so a phase already in force has to be asked for here.
void MusicDirector::start_from_current_phase() {
    if (_ambient_mode || !_current_track.empty()) return;
    switch (_bus.current_phase()) {
    case Phase::THAW: _switch_to("thaw", true); break;
    case Phase::BURN: _switch_to("burn", true); break;
    case Phase::FREEZE: _switch_to("freeze", true); break;
    default: break;
    }
}

// ---- switching ----------------------------------------------------------------------

void MusicDirector::_switch_to(const std::string& track, bool immediate) {
    if (track == _current_track) return;
    auto it = _streams.find(track);
    // Leaving before _current_track changes lets the present track play on when the wanted one has
    // no stream.
    if (it == _streams.end()) return;
    _current_track = track;
    if (immediate) {
        for (auto& p : _players) p->stop();
        _players[0]->set_stream(it->second);
        _players[0]->set_volume_db(0.0f);
        _players[0]->play();
        _current_index = 0;
        _fading = false;
        return;
    }
    // The first track takes player 0, later ones the player not in use (0 to 1, 1 to 0). During a
    // running fade that is the player still fading out, whose track is cut off.
    int incoming = _current_index < 0 ? 0 : 1 - _current_index;
    AudioPlayer& in = *_players[size_t(incoming)];
    in.set_stream(it->second);
    in.set_volume_db(SILENT);
    in.play();
    _fade_t = 0.0;
    _fading = true;
    _current_index = incoming;
}

void MusicDirector::_advance_ambient() {
    if (_ambient_next >= 0) {
        _ambient_i = _ambient_next;
        _ambient_next = -1;
    } else {
        // The ring closes after index 7: (7 + 1) % 8 is 0.
        _ambient_i = (_ambient_i + 1) % 8;
    }
    _switch_to(_ambient_key(_ambient_i));
}

void MusicDirector::_on_phase_changed(int /*old_phase*/, int new_phase) {
    if (_ambient_mode) return;
    switch (Phase(new_phase)) {
    case Phase::THAW: _switch_to("thaw"); break;
    case Phase::BURN: _switch_to("burn"); break;
    case Phase::FREEZE: _switch_to("freeze"); break;
    default: break;
    }
}

void MusicDirector::_apply_volume() {
    int bus = _audio.bus_index("Music");
    if (bus >= 0) _audio.set_bus_volume_db(bus, linear_to_db(get_volume()) + MUSIC_GAIN_DB);
}

} // namespace kel::game
