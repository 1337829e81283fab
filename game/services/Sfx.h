// The one-shot sound effects of both modes, played by name on a fixed pool
// of six voices through the "SFX" bus (low-passed, level from the saved
// effects volume). A global service; it plays through the pause.
#pragma once

#include "engine/audio/AudioServer.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace kel::game {

class ChronoSaveManager;

class Sfx {
public:
    static constexpr const char* DIR = "audio/sfx/";
    static constexpr int POOL_SIZE = 6;
    static constexpr float MIX_TRIM_DB = -12.0f;      ///< added to every requested level, dB
    static constexpr float SFX_LOWPASS_HZ = 5500.0f;  ///< cutoff of the bus low-pass, Hz
    /// Every effect the game plays, in load order.
    static constexpr std::array<const char*, 16> NAMES = {
        "jump", "land", "hook_fire", "hook_attach", "hook_release", "hook_invalid", "core_pickup", "charge",
        "burn", "quake", "thermal_warning", "freeze", "rewind", "pulse", "pod_drop", "success"};

    Sfx(AudioServer& audio, ChronoSaveManager& save);
    Sfx(const Sfx&) = delete;
    Sfx& operator=(const Sfx&) = delete;

    /// Plays an effect once at volume_db + MIX_TRIM_DB and the pitch scale
    /// (1.0 = as recorded). An unknown or unloaded name plays nothing.
    void play(std::string_view name, float volume_db = 0.0f, float pitch = 1.0f);
    /// Stores the effects volume (0..1) under "sfx_volume", saves, applies it.
    void set_volume(float linear);
    float get_volume() const;

    bool is_loaded(std::string_view name) const { return _streams.count(std::string(name)) != 0; }
    /// Voice i of the pool (tests look at what each voice holds).
    const AudioPlayer& voice(int i) const { return *_players[size_t(i)]; }

private:
    void _apply_volume();

    AudioServer& _audio;
    ChronoSaveManager& _save;
    std::map<std::string, std::shared_ptr<AudioStream>, std::less<>> _streams;
    std::array<std::unique_ptr<AudioPlayer>, POOL_SIZE> _players;
};

} // namespace kel::game
