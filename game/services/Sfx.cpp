/*
 * Loads the named effects into memory once, then serves each request by pointing a pooled voice at
 * the shared stream. Loudness has two layers: a play call sets its voice's level, while the saved
 * volume sets the level of the whole bus.
 */
#include "game/services/Sfx.h"

#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "game/progress/ChronoSaveManager.h"

#include <algorithm>
#include <filesystem>

namespace kel::game {

Sfx::Sfx(AudioServer& audio, ChronoSaveManager& save) : _audio(audio), _save(save) {
    int bus = _audio.ensure_bus("SFX", "Master");
    // A bus that already carries effects was set up by someone on purpose.
    if (bus >= 0 && _audio.bus_effect_count(bus) == 0) _audio.add_bus_effect(bus, AudioEffect::low_pass(SFX_LOWPASS_HZ));
    _apply_volume();
    for (int i = 0; i < POOL_SIZE; ++i) _players[size_t(i)] = _audio.create_player("SfxVoice" + std::to_string(i), "SFX");
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing.
    if (!std::filesystem::is_directory(Resources::path(DIR), ec))
        log_warning(format("Sfx: the resources have no %s folder; sound effects are off", DIR));
    for (const char* name : NAMES) {
        std::string rel = std::string(DIR) + name + ".wav";
        if (!Resources::exists(rel)) continue;  // missing effects are simply not played
        if (auto s = AudioStream::load_resource(rel, AudioLoad::MEMORY)) _streams[name] = std::move(s);
    }
}

void Sfx::play(std::string_view name, float volume_db, float pitch) {
    auto it = _streams.find(name);
    if (it == _streams.end()) return;
    // The first idle voice; when all six are busy voice 0 is cut, not the oldest.
    AudioPlayer* voice = nullptr;
    // Searches from voice 0 upwards, so low voices are reused first.
    for (auto& p : _players)
        if (p && !p->playing()) {
            voice = p.get();
            break;
        }
    if (!voice) voice = _players[0].get();
    if (!voice) return;
    voice->set_stream(it->second);
    // A request at -6 dB reaches the voice at -18 dB.
    voice->set_volume_db(volume_db + MIX_TRIM_DB);
    voice->set_pitch_scale(pitch);
    voice->play();
}

// The value is stored first because _apply_volume reads it back from the save; 1.5 is kept as 1.0.
void Sfx::set_volume(float linear) {
    _save.data["sfx_volume"] = std::clamp(linear, 0.0f, 1.0f);
    _save.save_now();
    _apply_volume();
}

float Sfx::get_volume() const { return float(json_read::number_or(json_read::member(_save.data, "sfx_volume"), 0.8)); }

void Sfx::_apply_volume() {
    int bus = _audio.bus_index("SFX");
    // Full volume 1.0 gives 0 dB, and 0.5 about -6 dB.
    if (bus >= 0) _audio.set_bus_volume_db(bus, linear_to_db(get_volume()));
}

} // namespace kel::game
