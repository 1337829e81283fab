// Cost of mixing one second of audio in the game's busiest steady case: six
// effect voices on "SFX" (through its low-pass) and two music players on
// "Music", in device-sized callbacks. core_pct = time spent per second of
// audio, in percent of one core (goal: under 1).
#include "engine/audio/AudioServer.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>

using namespace kel;
namespace fs = std::filesystem;

namespace {

constexpr int RATE = 48000;
constexpr int CALLBACK_FRAMES = 1024;

std::shared_ptr<AudioStream> effect(int seed) {
    std::mt19937 rng{uint32_t(seed)};
    std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
    std::vector<float> s(44100);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = 0.3f * float(std::sin(0.05 * double(i) * (1 + seed))) + noise(rng);
    auto st = AudioStream::from_samples(std::move(s), 1, 44100);
    st->set_loop(true); // keeps every voice busy for the whole measurement
    return st;
}

// The shipped ambient pieces when present, else a generated stereo Ogg.
fs::path music_file(int i) {
    const fs::path shipped = fs::path(KEL_SOURCE_DIR) / "audio/music" /
                             (i == 0 ? "amb_drift.ogg" : "amb_embers.ogg");
    if (fs::exists(shipped)) return shipped;
    static const kel::test::TempDir dir;  // private to this run, removed at exit
    const fs::path tmp = dir / ("music" + std::to_string(i) + ".ogg");
    if (fs::exists(tmp)) return tmp;
    SF_INFO info{};
    info.samplerate = 32000;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* sf = sf_open(tmp.c_str(), SFM_WRITE, &info);
    if (!sf) return {};  // the caller reports that the music cannot be loaded
    std::vector<float> d(size_t(32000) * 2 * 30);
    for (size_t k = 0; k < d.size() / 2; ++k) {
        d[2 * k] = 0.2f * float(std::sin(0.03 * double(k)));
        d[2 * k + 1] = 0.2f * float(std::sin(0.021 * double(k)));
    }
    sf_writef_float(sf, d.data(), sf_count_t(d.size() / 2));
    sf_close(sf);
    return tmp;
}

void mix_second(benchmark::State& state, AudioLoad music_load) {
    AudioServer server;
    AudioSettings s;
    s.headless = true;
    s.mix_rate = RATE;
    s.advance_in_update = false;
    server.init(s);
    const int sfx = server.ensure_bus("SFX");
    server.add_bus_effect(sfx, AudioEffect::low_pass(5500.0f));
    server.set_bus_volume_db(sfx, -1.94f);
    server.set_bus_volume_db(server.ensure_bus("Music"), -0.44f);

    std::vector<std::unique_ptr<AudioPlayer>> players;
    for (int i = 0; i < 6; ++i) {
        auto p = server.create_player("fx", "SFX");
        p->set_stream(effect(i));
        p->set_pitch_scale(0.9f + 0.14f * float(i));
        p->set_volume_db(-12.0f);
        p->play();
        players.push_back(std::move(p));
    }
    for (int i = 0; i < 2; ++i) {
        auto st = AudioStream::load(music_file(i), music_load);
        if (!st) {
            state.SkipWithError("cannot load music");
            return;
        }
        st->set_loop(true);
        auto p = server.create_player("music", "Music");
        p->set_stream(st);
        p->set_volume_db(i == 0 ? 0.0f : -6.0f); // mid cross-fade
        p->play();
        players.push_back(std::move(p));
    }

    std::vector<float> out(size_t(CALLBACK_FRAMES) * 2);
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int done = 0; done < RATE; done += CALLBACK_FRAMES) {
            if (done % (CALLBACK_FRAMES * 2) == 0) server.update(0.0); // ~one game frame per 2 callbacks
            server.render(out.data(), CALLBACK_FRAMES);
        }
        benchmark::DoNotOptimize(out.data());
    }
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["core_pct"] = 100.0 * spent / double(state.iterations()); // one iteration = 1 s of audio
}

// Music streamed from Ogg: includes the Vorbis decoding the main thread does.
void BM_MixSixEffectsTwoStreamedMusic(benchmark::State& state) { mix_second(state, AudioLoad::STREAMED); }
// Music decoded up front: the mixer alone (what runs in the audio callback).
void BM_MixSixEffectsTwoDecodedMusic(benchmark::State& state) { mix_second(state, AudioLoad::MEMORY); }

BENCHMARK(BM_MixSixEffectsTwoStreamedMusic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixSixEffectsTwoDecodedMusic)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
