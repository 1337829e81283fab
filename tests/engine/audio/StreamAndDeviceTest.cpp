// Files through libsndfile (WAV and Ogg Vorbis, in memory and streamed), the
// real SDL device path, and running silent when no device can be opened.
#include "AudioTestUtil.h"
#include "support/TempDir.h"

#include "engine/audio/AudioServer.h"
#include "engine/core/Log.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace kel;
using namespace audio_test;
namespace fs = std::filesystem;

namespace {

constexpr int RATE = 48000;

// One private folder for the whole test program, removed when it ends.
const fs::path& temp_dir() {
    static const test::TempDir dir;
    return dir.path();
}

// Writes a stereo file: 330 Hz left, 495 Hz right. With loop, the WAV gets a
// sampler chunk with one forward loop over the whole file.
fs::path write_file(const std::string& name, int format, double seconds, int rate, bool loop = false,
                    const char* comment = nullptr) {
    const fs::path path = temp_dir() / name;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(sf, nullptr) << sf_strerror(nullptr);
    if (!sf) return path;
    if (comment) sf_set_string(sf, SF_STR_COMMENT, comment);
    if (loop) {
        SF_INSTRUMENT inst{};
        inst.basenote = 60;
        inst.velocity_hi = 127;
        inst.key_hi = 127;
        inst.loop_count = 1;
        inst.loops[0].mode = SF_LOOP_FORWARD;
        inst.loops[0].start = 0;
        inst.loops[0].end = uint32_t(seconds * rate);
        inst.loops[0].count = 0;
        sf_command(sf, SFC_SET_INSTRUMENT, &inst, sizeof(inst));
    }
    const size_t n = size_t(seconds * rate);
    std::vector<float> data(n * 2);
    for (size_t i = 0; i < n; ++i) {
        data[2 * i] = 0.4f * float(std::sin(2.0 * M_PI * 330.0 * double(i) / rate));
        data[2 * i + 1] = 0.4f * float(std::sin(2.0 * M_PI * 495.0 * double(i) / rate));
    }
    sf_writef_float(sf, data.data(), sf_count_t(n));
    sf_close(sf);
    return path;
}

AudioSettings offline() {
    AudioSettings s;
    s.headless = true;
    s.mix_rate = RATE;
    s.advance_in_update = false;
    return s;
}

TEST(AudioFiles, LoadChoosesMemoryOrStreamingByLength) {
    const fs::path short_wav = write_file("short.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0, 22050);
    const fs::path long_ogg = write_file("long.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 16.0, 22050);
    auto a = AudioStream::load(short_wav);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->storage(), AudioStream::Storage::MEMORY);
    EXPECT_EQ(a->channels(), 2);
    EXPECT_EQ(a->sample_rate(), 22050);
    EXPECT_NEAR(a->length(), 1.0, 1e-6);
    EXPECT_EQ(a->memory_bytes(), size_t(22050) * 2 * sizeof(float));
    EXPECT_FALSE(a->loop());

    auto b = AudioStream::load(long_ogg);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->storage(), AudioStream::Storage::STREAMED);
    EXPECT_EQ(b->memory_bytes(), 0u);
    EXPECT_NEAR(b->length(), 16.0, 0.01);
    EXPECT_EQ(AudioStream::load(long_ogg, AudioLoad::MEMORY)->storage(), AudioStream::Storage::MEMORY);
}

TEST(AudioFiles, WavSamplerLoopMarksTheStreamLooping) {
    auto s = AudioStream::load(write_file("loop.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.5, 22050, true));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->loop());
}

// Ogg Vorbis has no sampler chunk: a looping track compressed for the browser's package says
// so in its comment. Only the marker loops a file, not any comment.
TEST(AudioFiles, OggLoopCommentMarksTheStreamLooping) {
    const int ogg = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    auto marked = AudioStream::load(write_file("marked.ogg", ogg, 0.5, 22050, false, AudioStream::LOOP_COMMENT));
    auto other = AudioStream::load(write_file("other.ogg", ogg, 0.5, 22050, false, "made by hand"));
    ASSERT_NE(marked, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(marked->loop());
    EXPECT_FALSE(other->loop());
}

TEST(AudioFiles, MissingOrBrokenFileIsOneWarningAndNull) {
    LogCapture cap;
    EXPECT_EQ(AudioStream::load(temp_dir() / "nope.wav"), nullptr);
    const fs::path junk = temp_dir() / "junk.ogg";
    ASSERT_TRUE(test::write_file(junk, "not audio at all"));
    EXPECT_EQ(AudioStream::load(junk), nullptr);
    EXPECT_EQ(cap.count("Audio: cannot open"), 2);
}

// Streaming decodes the same samples as decoding to memory, through ring wrap-
// arounds, file loops and restarts.
TEST(AudioFiles, StreamedPlaybackMatchesDecodedPlayback) {
    for (int format : {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_OGG | SF_FORMAT_VORBIS}) {
        const fs::path path = write_file("piece" + std::to_string(format), format, 5.0, 22050);
        // Two servers mixing the same steps, one per storage, must agree.
        AudioServer sm, ss;
        sm.init(offline());
        ss.init(offline());
        auto mem = AudioStream::load(path, AudioLoad::MEMORY);
        auto str = AudioStream::load(path, AudioLoad::STREAMED);
        ASSERT_TRUE(mem && str);
        mem->set_loop(true);
        str->set_loop(true);
        auto pm = sm.create_player("mem");
        auto ps = ss.create_player("str");
        pm->set_stream(mem);
        ps->set_stream(str);
        pm->set_pitch_scale(1.25f);
        ps->set_pitch_scale(1.25f);
        pm->play();
        ps->play();
        EXPECT_GT(ss.streaming_memory_bytes(), 0u);
        float worst = 0.0f;
        for (int chunk = 0; chunk < 60; ++chunk) { // 15 s: ring wraps, three file loops
            sm.update(0.0);
            ss.update(0.0);
            const auto a = sm.render(RATE / 4);
            const auto b = ss.render(RATE / 4);
            for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
            if (chunk == 30) { // restart both mid-way
                pm->play();
                ps->play();
            }
        }
        EXPECT_LT(worst, 1e-6f) << format;
        EXPECT_TRUE(ps->playing());
        EXPECT_NEAR(ps->playback_position(), pm->playback_position(), 1e-6);
        EXPECT_NEAR(ps->stream_length(), 5.0, 0.01);

        ps->stop();
        EXPECT_EQ(ss.streaming_memory_bytes(), 0u);
    }
}

TEST(AudioFiles, StreamedPieceWithoutLoopEnds) {
    const fs::path path = write_file("oneshot.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2.0, 22050);
    AudioServer server;
    server.init(offline());
    auto p = server.create_player("m");
    p->set_stream(AudioStream::load(path, AudioLoad::STREAMED));
    p->play();
    auto out = server.render(RATE * 19 / 10);
    EXPECT_TRUE(p->playing());
    EXPECT_NEAR(p->playback_position(), 1.9, 0.001);
    EXPECT_NEAR(rms(out, 0, 4096, out.size() / 2), 0.4 / std::sqrt(2.0), 0.01);
    EXPECT_NEAR(frequency(out, 1, 0, out.size() / 2, RATE), 495.0, 0.5);
    server.render(RATE / 5);
    EXPECT_FALSE(p->playing());
}

class EnvGuard {
public:
    explicit EnvGuard(const char* value) {
        if (const char* v = std::getenv("SDL_AUDIODRIVER")) _old = v, _had = true;
        setenv("SDL_AUDIODRIVER", value, 1);
    }
    ~EnvGuard() {
        if (_had) setenv("SDL_AUDIODRIVER", _old.c_str(), 1);
        else unsetenv("SDL_AUDIODRIVER");
    }
private:
    std::string _old;
    bool _had = false;
};

TEST(AudioDevice, NoDeviceRunsSilentWithOneWarningAndTimeStillPasses) {
    EnvGuard env("no_such_driver");
    LogCapture cap;
    AudioServer server;
    EXPECT_FALSE(server.init());
    EXPECT_FALSE(server.has_device());
    EXPECT_EQ(cap.count("Audio: no output device, running silent"), 1);
    EXPECT_EQ(cap.lines().size(), 1u);

    auto p = server.create_player("fx");
    p->set_stream(AudioStream::from_samples(tone(500, 0.3, RATE), 1, RATE));
    p->play();
    server.update(0.2);
    EXPECT_TRUE(p->playing());
    server.update(0.2);
    EXPECT_FALSE(p->playing());
}

// The real callback thread: a sound ends at its real length, streamed music
// advances, and render() stays away from a mixer the device owns.
TEST(AudioDevice, DummyDevicePlaysThroughTheCallback) {
    EnvGuard env("dummy");
    AudioServer server;
    if (!server.init()) GTEST_SKIP() << "SDL dummy audio driver unavailable";
    EXPECT_TRUE(server.has_device());
    float buf[64];
    EXPECT_EQ(server.render(buf, 32), 0);

    const fs::path path = write_file("device.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 20.0, 22050);
    auto music = server.create_player("music");
    music->set_stream(AudioStream::load(path));
    music->play();
    auto fx = server.create_player("fx");
    fx->set_stream(AudioStream::from_samples(tone(500, 0.25, server.mix_rate()), 1, server.mix_rate()));
    fx->play();

    const auto start = std::chrono::steady_clock::now();
    double ended_at = -1.0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
        server.update(0.01);
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (ended_at < 0 && !fx->playing()) ended_at = t;
        if (ended_at >= 0 && t > 0.8) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GT(ended_at, 0.2);
    EXPECT_LT(ended_at, 0.8);
    EXPECT_TRUE(music->playing());
    EXPECT_GT(music->playback_position(), 0.4);
    EXPECT_LT(music->playback_position(), 2.0);
    server.shutdown();
}

// Start-up opens the device beside the main thread: a sound asked for before it is up waits
// for it instead of running out unheard, and a server whose device was never opened ends.
TEST(AudioDevice, SoundsStartedWhileTheDeviceOpensWaitForIt) {
    EnvGuard env("dummy");
    {
        AudioServer server;
        if (!server.init_later()) GTEST_SKIP() << "SDL dummy audio driver unavailable";
        EXPECT_FALSE(server.has_device());
        auto fx = server.create_player("fx");
        fx->set_stream(AudioStream::from_samples(tone(500, 0.25, RATE), 1, RATE));
        fx->play();
        server.update(0.5);  // without a device this would have played it to its end
        server.update(0.5);
        EXPECT_TRUE(fx->playing());
        EXPECT_EQ(fx->playback_position(), 0.0);

        std::thread opener([&server] { server.open_device(); });
        opener.join();
        server.update(0.01);
        EXPECT_TRUE(server.has_device());
        EXPECT_TRUE(fx->playing());
        server.shutdown();
        EXPECT_FALSE(server.has_device());
    }
    AudioServer never_opened;
    if (never_opened.init_later()) never_opened.shutdown();
    EXPECT_FALSE(never_opened.has_device());
}

} // namespace
