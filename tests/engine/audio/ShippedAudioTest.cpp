// The packaged sounds and music, decoded through the engine: every effect the
// game names is there, short, mono and edge-silent; every piece of music is
// streamed, long enough, and loops without a step at the seam.
#include "engine/audio/AudioServer.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace kel;
namespace fs = std::filesystem;

namespace {

// Checks the audio files in the source tree against what the game needs from them. Effects are
// loaded into memory and their samples read directly. Streamed music holds no samples to look at,
// so decode() reads each piece again through libsndfile and seam_ratio() judges its loop point.
// All the pieces then play together on one headless server to measure the streaming memory, and a
// last test adds up the file sizes.
const fs::path ROOT = fs::path(KEL_SOURCE_DIR);

// File names without folder and ending; a name with no matching .wav in audio/sfx fails the test.
const char* const EFFECTS[] = {"jump", "land", "hook_fire", "hook_attach", "hook_release", "hook_invalid",
                               "core_pickup", "charge", "burn", "quake", "thermal_warning", "freeze",
                               "rewind", "pulse", "pod_drop", "success"};
const char* const AMBIENT[] = {"drift", "embers", "deep", "belt", "longdark", "aurora", "haven", "lowtide"};
const char* const PHASES[] = {"music_thaw.wav", "music_burn.wav", "music_freeze.wav"};

// Returns interleaved samples, or an empty vector if the file cannot be opened; channels is then
// left as it was.
std::vector<float> decode(const fs::path& p, int& channels) {
    SF_INFO info{};
    SNDFILE* sf = sf_open(p.c_str(), SFM_READ, &info);
    if (!sf) return {};
    std::vector<float> out(size_t(info.frames) * size_t(info.channels));
    // Keeps just the frames really read, in case the decoder delivers fewer than the header
    // promises. The read counts frames, hence the factor of channels.
    out.resize(size_t(sf_readf_float(sf, out.data(), info.frames)) * size_t(info.channels));
    sf_close(sf);
    channels = info.channels;
    return out;
}

// Jump from the last frame to the first, against the 99.9th percentile of the
// piece's own sample-to-sample steps.
double seam_ratio(const std::vector<float>& d, int ch) {
    double worst = 0.0;
    const size_t n = d.size() / size_t(ch);
    for (int c = 0; c < ch; ++c) {
        std::vector<float> steps(n - 1);
        for (size_t i = 1; i < n; ++i) steps[i - 1] = std::fabs(d[i * size_t(ch) + size_t(c)] - d[(i - 1) * size_t(ch) + size_t(c)]);
        // Of 2000 steps this picks index 1998, the second largest, so a single stray click does
        // not raise the yardstick.
        const size_t k = steps.size() * 999 / 1000;
        std::nth_element(steps.begin(), steps.begin() + long(k), steps.end());
        const float seam = std::fabs(d[size_t(c)] - d[(n - 1) * size_t(ch) + size_t(c)]);
        // The lower bound avoids a division by zero in a silent channel.
        worst = std::max(worst, double(seam) / std::max(1e-9, double(steps[k])));
    }
    return worst;
}

TEST(ShippedAudio, EveryEffectIsAShortCleanMonoSound) {
    for (const char* name : EFFECTS) {
        const fs::path p = ROOT / "audio/sfx" / (std::string(name) + ".wav");
        auto s = AudioStream::load(p);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_EQ(s->storage(), AudioStream::Storage::MEMORY) << name;
        EXPECT_EQ(s->channels(), 1) << name;
        EXPECT_GT(s->length(), 0.1) << name;
        EXPECT_LT(s->length(), 3.0) << name;
        EXPECT_FALSE(s->loop()) << name;
        const auto& d = s->samples();
        float peak = 0.0f;
        for (float x : d) peak = std::max(peak, std::fabs(x));
        // 1e-4 is about three steps of 16-bit audio.
        EXPECT_LT(std::fabs(d.front()), 1e-4f) << name << " starts with a click";
        EXPECT_LT(std::fabs(d.back()), 1e-4f) << name << " ends with a click";
        EXPECT_LE(peak, 0.9f) << name;   // headroom under full scale
        EXPECT_GT(peak, 0.25f) << name;  // and not left quiet
    }
}

TEST(ShippedAudio, MusicIsStreamedLongAndLoopsSeamlessly) {
    AudioServer server;
    AudioSettings st;
    st.headless = true;
    st.advance_in_update = false;
    server.init(st);
    // Declared after the server, so the players are destroyed before it.
    std::vector<std::unique_ptr<AudioPlayer>> players;
    // A failed ASSERT in here leaves the lambda alone, so the remaining pieces are still checked.
    auto check_piece = [&](const fs::path& p, double min_seconds, bool file_loops) {
        auto s = AudioStream::load(p);
        ASSERT_NE(s, nullptr) << p;
        EXPECT_EQ(s->storage(), AudioStream::Storage::STREAMED) << p;
        EXPECT_EQ(s->memory_bytes(), 0u);
        EXPECT_GE(s->length(), min_seconds) << p;
        EXPECT_EQ(s->loop(), file_loops) << p;
        int ch = 0;
        const auto d = decode(p, ch);
        ASSERT_FALSE(d.empty()) << p;
        EXPECT_LT(seam_ratio(d, ch), 1.5) << p << " steps at its loop point";
        // Kept in the outer list so that each piece is still playing when the memory is measured.
        players.push_back(server.create_player(p.filename().string()));
        players.back()->set_stream(s);
        players.back()->play();
    };
    // The ambient pieces must not carry a loop mark in the file, while the phase music must.
    for (const char* key : AMBIENT) check_piece(ROOT / "audio/music" / (std::string("amb_") + key + ".ogg"), 90.0, false);
    for (const char* f : PHASES) check_piece(ROOT / "audio/music" / f, 30.0, true);
    // All eleven playing at once stay far under the music memory budget.
    server.render(4800);
    EXPECT_LT(server.streaming_memory_bytes(), size_t(60) << 20);
}

TEST(ShippedAudio, AllAudioFitsTheBudget) {
    uintmax_t total = 0;
    for (const char* sub : {"audio/sfx", "audio/music"})
        for (const auto& e : fs::directory_iterator(ROOT / sub)) total += e.file_size();
    // 30 MiB for whatever lies directly in the two folders, including files that the lists above
    // do not name.
    EXPECT_LT(total, uintmax_t(30) << 20);
}

} // namespace
