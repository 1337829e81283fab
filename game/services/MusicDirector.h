// All music, reached by every screen as `Music`: phase music for the
// overworld (the state bus's phase picks one of three tracks) and the endless
// ambient rotation of the campaign screens, with equal-power cross-fades on
// two players routed to the "Music" bus. A global service; it runs through
// the pause.
#pragma once

#include "engine/audio/AudioServer.h"
#include "engine/core/Signal.h"

#include <array>
#include <map>
#include <memory>
#include <string>

namespace kel::game {

class ChronoSaveManager;
class PlanetaryStateBus;
enum class Phase;

class MusicDirector : public Tracked {
public:
    static constexpr const char* MUSIC_DIR = "audio/music/";
    static constexpr double FADE_IN = 2.5;      ///< phase-music fade-in, s
    static constexpr double FADE_OUT = 2.0;     ///< phase-music fade-out, s
    static constexpr float SILENT = -80.0f;     ///< level an incoming player starts at, dB
    static constexpr double AMBIENT_XF = 7.0;   ///< ambient cross-fade, and lead before a piece ends, s
    static constexpr float MUSIC_GAIN_DB = 4.0f; ///< added to the music bus level, dB
    /// The ambient pieces, index 0..7 (file "amb_<key>.ogg", stream key "amb_<key>").
    static constexpr std::array<const char*, 8> AMBIENT = {"drift", "embers", "deep",  "belt",
                                                           "longdark", "aurora", "haven", "lowtide"};
    /// Phase tracks: key -> file.
    static const std::map<std::string, std::string>& TRACKS();

    MusicDirector(AudioServer& audio, ChronoSaveManager& save, PlanetaryStateBus& bus);
    MusicDirector(const MusicDirector&) = delete;
    MusicDirector& operator=(const MusicDirector&) = delete;

    /// Starts the rotation at piece stage mod 8, or queues that piece to
    /// follow the one playing.
    void play_ambient(int stage = 0);
    /// Cross-fades to piece stage mod 8 now; the rotation continues from it.
    void play_ambient_now(int stage);
    /// Leaves the rotation and switches to a stream key ("thaw", "amb_deep").
    void play_track(const std::string& track);
    /// Stream key of the track playing or fading in; "" when none.
    const std::string& now_playing() const { return _current_track; }
    void set_volume(float linear);
    float get_volume() const;
    /// Off stops both players; on restarts the current track at once.
    void set_enabled(bool on);

    /// The frame update (rotation check and fades), seconds.
    void process(double delta);
    /// The first frame's end: start the phase track if nothing asked for music.
    void start_from_current_phase();

    // State, for tests and the HUD.
    bool is_loaded(const std::string& key) const { return _streams.count(key) != 0; }
    bool is_fading() const { return _fading; }
    bool ambient_mode() const { return _ambient_mode; }
    int ambient_index() const { return _ambient_i; }
    int ambient_next() const { return _ambient_next; }
    int current_index() const { return _current_index; }
    const AudioPlayer& player(int i) const { return *_players[size_t(i)]; }

private:
    void _switch_to(const std::string& track, bool immediate = false);
    void _advance_ambient();
    void _on_phase_changed(int old_phase, int new_phase);
    void _apply_volume();
    void _start_ambient(int want);
    static int _wrap(int stage) { return ((stage % 8) + 8) % 8; }
    static std::string _ambient_key(int i) { return std::string("amb_") + AMBIENT[size_t(i)]; }

    AudioServer& _audio;
    ChronoSaveManager& _save;
    PlanetaryStateBus& _bus;
    std::map<std::string, std::shared_ptr<AudioStream>> _streams;
    std::array<std::unique_ptr<AudioPlayer>, 2> _players;
    int _current_index = -1;
    std::string _current_track;
    double _fade_t = 0.0;
    bool _fading = false;
    bool _enabled = true;
    bool _ambient_mode = false;
    int _ambient_i = 0;
    int _ambient_next = -1;
};

} // namespace kel::game
