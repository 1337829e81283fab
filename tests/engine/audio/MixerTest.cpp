// Rendered-buffer checks of the mixer: levels through bus chains, the bus
// low-pass, pitch, looping, positions, and cuts without clicks.
#include "AudioTestUtil.h"

#include "engine/audio/AudioServer.h"

#include <gtest/gtest.h>

using namespace kel;
using namespace audio_test;

namespace {

// Builds small sample buffers, plays them through a headless AudioServer and measures what comes
// out. In most tests time moves only when the test calls render(), so every position and level can
// be worked out beforehand. The output is interleaved stereo: frame i holds its left sample at 2 *
// i and its right one at 2 * i + 1. Tests that check levels skip the first frames, because starts
// and volume changes are spread over many samples.
constexpr int RATE = 48000;

class Mixer : public ::testing::Test {
protected:
    void SetUp() override {
        AudioSettings s;
        s.headless = true;
        s.mix_rate = RATE;
        // With this off, update() does not move the voices, so render() alone decides how far a
        // sound has played.
        s.advance_in_update = false;
        server.init(s);
    }
    // The caller owns the player and has to keep it while the sound should be heard, since
    // destroying it gives its slot back to the server. The players are locals of the tests, so
    // they go before the fixture's server does.
    std::unique_ptr<AudioPlayer> player(std::shared_ptr<AudioStream> stream, std::string_view bus = "Master") {
        auto p = server.create_player("test", bus);
        p->set_stream(std::move(stream));
        return p;
    }
    AudioServer server;
};

TEST(Decibel, ConversionsAndFloor) {
    struct Case { float gain, db; };
    // Half gain is 20 * log10(0.5) = -6.0206 dB. A gain of 0.00001 would be -100 dB, but it stops
    // at the same -80 dB floor that stands for zero.
    for (const Case& c : {Case{1.0f, 0.0f}, Case{0.0f, -80.0f}, Case{0.5f, -6.0206f}, Case{0.8f, -1.9382f},
                          Case{2.0f, 6.0206f}, Case{0.00001f, -80.0f}}) {
        EXPECT_NEAR(linear_to_db(c.gain), c.db, 1e-3) << c.gain;
    }
    for (float d : {-80.0f, -12.0f, 0.0f, 4.0f}) EXPECT_NEAR(linear_to_db(db_to_linear(d)), d, 1e-4);
}

// A tone's output level is the sum of the voice, its bus chain and Master.
TEST_F(Mixer, LevelsAddUpAlongTheSendChain) {
    const int sfx = server.ensure_bus("SFX");
    const int music = server.ensure_bus("Music");
    const int sub = server.add_bus("MusicSub", "Music");
    // A send to a name that does not exist still creates a bus, and its sound must reach Master.
    const int stray = server.add_bus("Stray", "NoSuchBus");
    ASSERT_EQ(server.ensure_bus("SFX"), sfx); // no duplicate
    // Unlike ensure_bus(), add_bus() refuses a name that is already taken.
    ASSERT_EQ(server.add_bus("SFX"), -1);

    struct Case { const char* bus; float voice_db, master_db, sfx_db, music_db, sub_db, expect_db; };
    // Levels in dB simply add. For MusicSub that is voice 0, sub -5, Music -3 and Master -2, so
    // -10. The -20 dB on buses outside a row's chain would show up at once if the sound were
    // routed through them.
    const Case cases[] = {
        {"Master", -12.0f, 0.0f, 0.0f, 0.0f, 0.0f, -12.0f},
        {"SFX", 0.0f, 0.0f, -6.0f, 0.0f, 0.0f, -6.0f},
        {"SFX", -12.0f, -3.0f, -1.94f, 0.0f, 0.0f, -16.94f},
        {"Music", -6.0f, 0.0f, -20.0f, 4.0f, 0.0f, -2.0f},
        {"MusicSub", 0.0f, -2.0f, 0.0f, -3.0f, -5.0f, -10.0f},
        {"Stray", -6.0f, -1.0f, -20.0f, -20.0f, -20.0f, -7.0f}, // missing send: straight to Master
        {"NotABus", -3.0f, 0.0f, -20.0f, 0.0f, 0.0f, -3.0f},    // unknown bus: plays on Master
    };
    // RMS of a sine with amplitude 0.5, about 0.354. It is the 0 dB reference for the tones.
    const double ref = 0.5 / std::sqrt(2.0);
    for (const Case& c : cases) {
        // Bus 0 is Master. All levels are set anew in each pass, so nothing carries over from the
        // case before.
        server.set_bus_volume_db(0, c.master_db);
        server.set_bus_volume_db(sfx, c.sfx_db);
        server.set_bus_volume_db(music, c.music_db);
        server.set_bus_volume_db(sub, c.sub_db);
        server.set_bus_volume_db(stray, 0.0f);
        auto p = player(AudioStream::from_samples(tone(1000, 1.0, RATE), 1, RATE), c.bus);
        p->set_volume_db(c.voice_db);
        p->play();
        auto out = server.render(RATE / 2);
        // Measuring from frame 2048 leaves out the start fade and the ramps from the previous
        // case's bus levels.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR(db(rms(out, ch, 2048, out.size() / 2) / ref), c.expect_db, 0.05) << c.bus << " ch" << ch;
    }
}

TEST_F(Mixer, MutedBusIsSilentAndVolumeChangesRampWithoutSteps) {
    const int sfx = server.ensure_bus("SFX");
    auto p = player(AudioStream::from_samples(std::vector<float>(RATE, 0.5f), 1, RATE), "SFX");
    p->play();
    // Lets the start fade finish, so that the mute begins from the full level of 0.5.
    server.render(1024);
    server.set_bus_mute(sfx, true);
    auto out = server.render(2048);
    // The left sample of frame 1024: the ramp down has to be over by then.
    EXPECT_LT(std::fabs(out[2 * 1024]), 1e-6f);
    // The level change spreads over a block: no single-sample jump.
    EXPECT_LT(max_step(out, 0, 0, 512), 0.5f / 64);
}

// A Butterworth low-pass at 5500 Hz: the measured response matches the filter's
// analytic magnitude, 1 kHz passes, 12 kHz is cut hard.
TEST_F(Mixer, BusLowPassCutsHighTonesFarMoreThanLowOnes) {
    const int sfx = server.ensure_bus("SFX");
    ASSERT_EQ(server.add_bus_effect(sfx, AudioEffect::low_pass(5500.0f)), 0);
    // The coefficients come from the same effect settings and rate as the bus uses, so the
    // expected response follows the filter's own formula instead of a table of levels.
    const BiquadCoefficients k = biquad_for(AudioEffect::low_pass(5500.0f), RATE);
    double level[2] = {};
    const double freqs[2] = {1000.0, 12000.0};
    for (int i = 0; i < 2; ++i) {
        auto p = player(AudioStream::from_samples(tone(freqs[i], 1.0, RATE), 1, RATE), "SFX");
        p->play();
        auto out = server.render(RATE / 2);
        // The first 4096 frames are skipped so that the fade and the filter's settling do not
        // count.
        level[i] = db(rms(out, 0, 4096, out.size() / 2) / (0.5 / std::sqrt(2.0)));
        EXPECT_NEAR(level[i], db(biquad_magnitude(k, freqs[i], RATE)), 0.1) << freqs[i];
    }
    EXPECT_GT(level[0], -0.3);
    EXPECT_LT(level[1], -12.0);
    EXPECT_GT(level[0] - level[1], 12.0);
    // The 5500 Hz corner itself sits at -3 dB.
    EXPECT_NEAR(db(biquad_magnitude(k, 5500.0, RATE)), -3.01, 0.05);

    // Without the effect the bus is flat again.
    server.remove_bus_effect(sfx, 0);
    EXPECT_EQ(server.bus_effect_count(sfx), 0);
    // The same 12 kHz tone that lost more than 12 dB above must now come out at its full level.
    auto p = player(AudioStream::from_samples(tone(12000, 1.0, RATE), 1, RATE), "SFX");
    p->play();
    auto out = server.render(RATE / 4);
    EXPECT_NEAR(db(rms(out, 0, 2048, out.size() / 2) / (0.5 / std::sqrt(2.0))), 0.0, 0.1);
}

// Pitch resamples: faster and higher together, also across sample rates.
TEST_F(Mixer, PitchScalesSpeedAndFrequencyTogether) {
    struct Case { int src_rate; float pitch; };
    // The third case tests rate conversion alone, the fourth conversion and pitch together.
    for (const Case& c : {Case{RATE, 1.4f}, Case{RATE, 0.9f}, Case{22050, 1.0f}, Case{44100, 1.6f}}) {
        auto p = player(AudioStream::from_samples(tone(440, 1.0, c.src_rate), 1, c.src_rate));
        p->set_pitch_scale(c.pitch);
        p->play();
        const double duration = 1.0 / c.pitch;
        // Stops 0.05 s before the end. At pitch 1.4 the second of sound lasts 0.714 s, so 0.664 s
        // are rendered, and the further 0.06 s below run past the end.
        auto out = server.render(int(RATE * (duration - 0.05)));
        EXPECT_TRUE(p->playing()) << c.src_rate << " x" << c.pitch;
        EXPECT_NEAR(frequency(out, 0, 0, out.size() / 2, RATE), 440.0 * c.pitch, 440.0 * c.pitch * 0.002);
        // The position counts seconds of the source, not of output: 0.664 s at pitch 1.4 is 0.93
        // s.
        EXPECT_NEAR(p->playback_position(), (duration - 0.05) * c.pitch, 0.001);
        server.render(int(RATE * 0.06));
        EXPECT_FALSE(p->playing()) << c.src_rate << " x" << c.pitch;
    }
}

TEST_F(Mixer, LoopingStreamWrapsSeamlesslyAndStopsWhenLoopIsCleared) {
    // 0.25 s holding a whole number of periods, so the wrap is continuous.
    auto stream = AudioStream::from_samples(tone(200, 0.25, RATE), 1, RATE);
    stream->set_loop(true);
    auto p = player(stream);
    p->play();
    auto out = server.render(RATE); // four passes
    EXPECT_TRUE(p->playing());
    EXPECT_NEAR(p->playback_position(), 0.0, 1e-6); // exactly four laps
    // The tone's own steepest step, taken from the first half of the first pass, where there is no
    // seam yet.
    const float natural = max_step(out, 0, 0, RATE / 8);
    EXPECT_LE(max_step(out, 0, 0, RATE), natural * 1.01f); // no click at the seams
    EXPECT_NEAR(p->stream_length(), 0.25, 1e-9);

    server.render(RATE / 10);
    EXPECT_NEAR(p->playback_position(), 0.1, 1e-4);
    // The flag lives on the stream and works on a voice already playing. At 0.1 s of 0.25 s, the
    // current pass goes on to its end: still playing at 0.2 s, over before 0.3 s.
    stream->set_loop(false);
    server.render(RATE / 10);
    EXPECT_TRUE(p->playing());
    server.render(RATE / 10);
    EXPECT_FALSE(p->playing());
    // Running out resets the position just as stop() does.
    EXPECT_EQ(p->playback_position(), 0.0);
}

TEST_F(Mixer, PositionFollowsPlaybackAndResetsOnRestartAndStop) {
    // A ramp: each sample's value is its time in seconds.
    std::vector<float> ramp(size_t(RATE) * 2);
    // The factor 0.25 keeps the two seconds below 0.5, so a value times four gives its time: 0.125
    // lies at 0.5 s.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(double(i) / RATE) * 0.25f;
    auto p = player(AudioStream::from_samples(ramp, 1, RATE));
    EXPECT_FALSE(p->playing());
    EXPECT_EQ(p->playback_position(), 0.0);
    EXPECT_DOUBLE_EQ(p->stream_length(), 2.0);

    p->play();
    EXPECT_TRUE(p->playing());
    EXPECT_EQ(p->playback_position(), 0.0); // not mixed yet
    server.render(RATE / 2);
    EXPECT_NEAR(p->playback_position(), 0.5, 1e-9);

    p->play(); // restart from the beginning
    EXPECT_EQ(p->playback_position(), 0.0);
    auto out = server.render(400);
    // Frame 300 of the new pass is worth about 0.0016, while the old one had reached 0.125. Any
    // rest of the old sound would break the tolerance.
    EXPECT_NEAR(out[2 * 300], 0.25f * 300.0f / RATE, 1e-5); // old sound faded out, new one from 0
    EXPECT_NEAR(p->playback_position(), 400.0 / RATE, 1e-9);

    p->stop();
    EXPECT_FALSE(p->playing());
    EXPECT_EQ(p->playback_position(), 0.0);
}

TEST_F(Mixer, StartsAndCutsFadeInsteadOfClicking) {
    // A constant 0.5 is the worst case: a sound that starts and stops at full level.
    auto p = player(AudioStream::from_samples(std::vector<float>(RATE, 0.5f), 1, RATE));
    p->play();
    auto out = server.render(1000);
    EXPECT_LT(out[0], 0.02f);
    // A full-level start would be one step of 0.5. This limit spreads it over more than 60 frames,
    // and the next check wants full level by frame 100.
    EXPECT_LT(max_step(out, 0, 0, 1000), 0.5f / 60);
    EXPECT_NEAR(out[2 * 100], 0.5f, 1e-6f);
    p->stop();
    out = server.render(512);
    // The tail is rendered after stop(): it begins near the old level, falls by less than 0.005 a
    // frame and is exactly zero by frame 200.
    EXPECT_GT(out[0], 0.45f);
    EXPECT_LT(max_step(out, 0, 0, 512), 0.5f / 100);
    EXPECT_EQ(out[2 * 200], 0.0f);

    // Voice reuse within one frame: play, then replace the stream, then play.
    p->play();
    // No render() lies between these calls, so the first play() must leave nothing behind but a
    // short fade.
    p->set_stream(AudioStream::from_samples(tone(1000, 0.5, RATE), 1, RATE));
    p->play();
    out = server.render(RATE / 4);
    // A leftover constant 0.5 under the tone would lift the RMS well above 0.354.
    EXPECT_NEAR(rms(out, 0, 1024, out.size() / 2), 0.5 / std::sqrt(2.0), 1e-3);
}

TEST_F(Mixer, StereoKeepsChannelsAndMonoFeedsBoth) {
    std::vector<float> st(size_t(RATE) * 2);
    for (int i = 0; i < RATE; ++i) {
        // Different values and signs per side make swapped or merged channels visible.
        st[2 * size_t(i)] = 0.4f;
        st[2 * size_t(i) + 1] = -0.2f;
    }
    auto a = player(AudioStream::from_samples(st, 2, RATE));
    auto b = player(AudioStream::from_samples(std::vector<float>(RATE, 0.1f), 1, RATE));
    a->play();
    b->play();
    auto out = server.render(2048);
    // Left is 0.4 + 0.1 and right is -0.2 + 0.1: mono goes to both sides at full level.
    EXPECT_NEAR(out[2 * 1000], 0.5f, 1e-5);
    EXPECT_NEAR(out[2 * 1000 + 1], -0.1f, 1e-5);
}

TEST_F(Mixer, OfflineUpdateAdvancesTimeWhenAsked) {
    AudioSettings s;
    s.headless = true;
    server.init(s); // advance_in_update on, as in a headless game
    auto p = player(AudioStream::from_samples(tone(300, 0.5, RATE), 1, RATE));
    p->play();
    // 20 steps of 1/60 s make 0.333 s of the 0.5 s tone; the 12 further ones below make 0.533 s
    // and pass its end.
    for (int i = 0; i < 20; ++i) server.update(1.0 / 60.0);
    EXPECT_TRUE(p->playing());
    EXPECT_NEAR(p->playback_position(), 20.0 / 60.0, 0.001);
    for (int i = 0; i < 12; ++i) server.update(1.0 / 60.0);
    EXPECT_FALSE(p->playing());
}

// Without a device nothing is mixed, but the voices walk their sources exactly as mixing
// would: pitched, looping, and ending, frame for frame.
TEST_F(Mixer, UnheardVoicesMoveExactlyAsMixedOnes) {
    AudioSettings s;
    s.headless = true;
    s.mix_rate = RATE;
    AudioServer unheard;
    unheard.init(s);
    auto looped = AudioStream::from_samples(tone(200, 0.25, RATE), 1, RATE);
    looped->set_loop(true);
    const auto once = AudioStream::from_samples(tone(300, 0.5, 22050), 1, 22050);
    std::vector<std::unique_ptr<AudioPlayer>> heard_players, unheard_players;
    // Both servers play the same stream objects, so the playing position has to belong to the
    // voice and not to the stream.
    for (AudioServer* server : {&this->server, &unheard}) {
        auto& list = server == &unheard ? unheard_players : heard_players;
        for (auto [stream, pitch] : {std::pair{looped, 1.3f}, {once, 0.85f}}) {
            auto p = server->create_player("test", "Master");
            p->set_stream(stream);
            p->set_pitch_scale(pitch);
            p->play();
            list.push_back(std::move(p));
        }
    }
    for (int frame = 0; frame < 60; ++frame) {
        // 800 frames, the same 1/60 s that the other server gets through update().
        server.render(RATE / 60);
        server.update(0.0);
        unheard.update(1.0 / 60.0);
        for (size_t i = 0; i < heard_players.size(); ++i) {
            ASSERT_EQ(unheard_players[i]->playing(), heard_players[i]->playing()) << "voice " << i << " frame " << frame;
            // Compared without tolerance: both paths must round the fractional steps alike, or
            // they would drift apart.
            ASSERT_EQ(unheard_players[i]->playback_position(), heard_players[i]->playback_position()) << "voice " << i;
        }
    }
    EXPECT_TRUE(unheard_players[0]->playing()) << "the loop goes on";
    // 0.5 s at pitch 0.85 lasts 0.588 s, well inside the 60 steps.
    EXPECT_FALSE(unheard_players[1]->playing()) << "0.5 s at 0.85 ended within the second";
}

TEST_F(Mixer, PlayerSlotsAreBoundedAndReused) {
    std::vector<std::unique_ptr<AudioPlayer>> players;
    for (int i = 0; i < AudioServer::MAX_PLAYERS; ++i) {
        players.push_back(server.create_player());
        ASSERT_NE(players.back(), nullptr);
    }
    EXPECT_EQ(server.create_player(), nullptr);
    // Destroying the player frees its slot at once, with no update() or render() needed.
    players.pop_back();
    EXPECT_NE(server.create_player(), nullptr);
}

TEST_F(Mixer, BusEffectsAreBoundedAndEditable) {
    const int sfx = server.ensure_bus("SFX");
    for (int i = 0; i < AudioServer::MAX_BUS_EFFECTS; ++i)
        EXPECT_EQ(server.add_bus_effect(sfx, AudioEffect::low_pass(1000.0f * float(i + 1))), i);
    EXPECT_EQ(server.add_bus_effect(sfx, AudioEffect::low_pass(100.0f)), -1);
    EXPECT_EQ(server.add_bus_effect(99, AudioEffect::low_pass(100.0f)), -1);
    // Replaces the effect in place, so the other effects keep their indices.
    server.set_bus_effect(sfx, 1, AudioEffect::high_pass(300.0f));
    ASSERT_TRUE(server.bus_effect(sfx, 1).has_value());
    EXPECT_EQ(server.bus_effect(sfx, 1)->type, AudioEffect::Type::HIGH_PASS);
    EXPECT_FALSE(server.bus_effect(sfx, 7).has_value());
}

} // namespace
