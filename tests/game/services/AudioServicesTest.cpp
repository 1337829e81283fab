// Sfx and MusicDirector on a headless audio graph, over a small folder of
// generated sounds whose lengths the tests choose.
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/services/MusicDirector.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Sfx.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>

using namespace kel;
using namespace kel::game;
namespace fs = std::filesystem;

namespace {

// Writes a mono 440 Hz sine of the given length. The assertion inside needs a void function and
// leaves only this helper, so the calling test carries on after a failure.
void write_tone(const fs::path& file, double seconds, bool ogg) {
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = ogg ? (SF_FORMAT_OGG | SF_FORMAT_VORBIS) : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    // The product is truncated to whole samples: 0.05 s at 22050 Hz is 1102.5, so 1102 are
    // written.
    std::vector<float> s(size_t(seconds * info.samplerate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0.3f * float(std::sin(2.0 * 3.14159265 * 440.0 * double(i) / 22050.0));
    sf_write_float(f, s.data(), sf_count_t(s.size()));
    sf_close(f);
}

// A resource folder with the effects and music the test asks for.
struct Fixture {
    // The order of these three fields matters, as members are initialised in it: `root` refers
    // into `dir`, and `old_root` must be read before the constructor body changes the global root.
    kel::test::TempDir dir;
    const fs::path& root = dir.path();
    fs::path old_root = Resources::root();
    explicit Fixture(const std::vector<std::pair<std::string, double>>& files) {
        // The folders exist even for an empty file list, so a missing piece and a missing folder
        // stay separate cases; the test for the latter deletes them itself.
        fs::create_directories(root / "audio/sfx");
        fs::create_directories(root / "audio/music");
        fs::create_directories(root / "save");
        for (const auto& [rel, len] : files) write_tone(root / rel, len, rel.ends_with(".ogg"));
        Resources::set_root(root);
    }
    // Fixtures may overlap in one test: a second one remembers the first one's root and, being
    // destroyed first, puts it back.
    ~Fixture() { Resources::set_root(old_root); }
};

// Everything an audio service needs, without a sound device. The services are built on references
// to these members, so declare the rig before them and after its fixture.
struct Rig {
    AudioServer audio;
    std::unique_ptr<ChronoSaveManager> save;
    PlanetaryStateBus bus;
    explicit Rig(const Fixture& fx) {
        AudioSettings s;
        s.headless = true;
        audio.init(s);
        ProgressPlatform pp;
        // The save lives inside the fixture's folder, which keeps runs apart and lets a test look
        // for the file.
        pp.data_dir = fx.root / "save";
        pp.level_count = [] { return 50; };
        save = std::make_unique<ChronoSaveManager>(pp);
    }
};

void run(AudioServer& audio, MusicDirector* music, double seconds) {
    // Adding 0.5 rounds to the nearest frame, so 0.3 s gives 18 frames even if the product falls
    // just under 18.
    for (int i = 0; i < int(seconds * 60.0 + 0.5); ++i) {
        // The director moves first, so a fade or a new piece it sets is already in force when the
        // audio advances by the same frame.
        if (music) music->process(1.0 / 60.0);
        audio.update(1.0 / 60.0);
    }
}

// The file name without folder or extension, or an empty string for a voice that has no stream.
std::string file_of(const AudioPlayer& p) { return p.stream() ? p.stream()->path().stem().string() : ""; }

} // namespace

TEST(Sfx, PoolTakesTheFirstIdleVoiceAndCutsVoiceZeroWhenFull) {
    Fixture fx({{"audio/sfx/jump.wav", 0.05}, {"audio/sfx/land.wav", 2}, {"audio/sfx/hook_fire.wav", 2},
                {"audio/sfx/hook_attach.wav", 2}, {"audio/sfx/hook_release.wav", 2}, {"audio/sfx/hook_invalid.wav", 2},
                {"audio/sfx/core_pickup.wav", 2}, {"audio/sfx/charge.wav", 2}});
    Rig rig(fx);
    LogCapture cap;
    Sfx sfx(rig.audio, *rig.save);
    EXPECT_FALSE(sfx.is_loaded("burn"));  // missing files are skipped quietly
    EXPECT_TRUE(cap.lines().empty());

    // No time passes between these calls, so all six voices are still busy when the seventh sound
    // arrives.
    const char* seven[] = {"land", "hook_fire", "hook_attach", "hook_release", "hook_invalid", "core_pickup", "charge"};
    for (const char* n : seven) sfx.play(n);
    EXPECT_EQ(file_of(sfx.voice(0)), "charge");  // the seventh replaced voice 0
    for (int i = 1; i < 6; ++i) EXPECT_EQ(file_of(sfx.voice(i)), seven[i]);

    // A voice that finished is reused before any later one.
    Fixture fx2({{"audio/sfx/jump.wav", 0.05}, {"audio/sfx/land.wav", 2}});
    Rig rig2(fx2);
    Sfx pool(rig2.audio, *rig2.save);
    pool.play("jump");
    pool.play("land");
    pool.play("land");
    // Long enough for the 0.05 s jump to end, while the two 2 s sounds on voices 1 and 2 go on.
    run(rig2.audio, nullptr, 0.3);
    EXPECT_FALSE(pool.voice(0).playing());
    pool.play("land");
    EXPECT_TRUE(pool.voice(0).playing());
    EXPECT_EQ(file_of(pool.voice(0)), "land");
    // Voice 3 was idle as well, so its silence shows that the search starts from voice 0 each
    // time.
    EXPECT_FALSE(pool.voice(3).playing());
    pool.play("nothing_by_that_name");  // plays nothing, says nothing
}

TEST(Sfx, TrimPitchBusFilterAndVolume) {
    Fixture fx({{"audio/sfx/burn.wav", 1}});
    Rig rig(fx);
    Sfx sfx(rig.audio, *rig.save);
    sfx.play("burn");
    // The sound's own trim, as the call passes no level.
    EXPECT_FLOAT_EQ(sfx.voice(0).volume_db(), -12.0f);
    sfx.play("burn", -18.0f, 1.6f);
    // The level passed in adds to the trim: -12 - 18 = -30 dB. Voice 0 is still playing, so this
    // call went to voice 1.
    EXPECT_FLOAT_EQ(sfx.voice(1).volume_db(), -30.0f);
    EXPECT_FLOAT_EQ(sfx.voice(1).pitch_scale(), 1.6f);

    int bus = rig.audio.bus_index("SFX");
    ASSERT_GE(bus, 0);
    ASSERT_EQ(rig.audio.bus_effect_count(bus), 1);
    EXPECT_FLOAT_EQ(rig.audio.bus_effect(bus, 0)->cutoff_hz, 5500.0f);
    // 20 * log10(0.8) = -1.938 dB.
    EXPECT_NEAR(rig.audio.bus_volume_db(bus), -1.938f, 0.01f);  // default 0.8
    sfx.set_volume(0.0f);
    // The logarithm of zero has no finite value, so silence is held at -80 dB.
    EXPECT_FLOAT_EQ(rig.audio.bus_volume_db(bus), -80.0f);
    sfx.set_volume(7.0f);
    // Values above the range are clamped to 1, not refused.
    EXPECT_FLOAT_EQ(sfx.get_volume(), 1.0f);
    EXPECT_TRUE(fs::exists(fx.root / "save/kelvarine_save.json"));

    Sfx again(rig.audio, *rig.save);  // the bus already has its filter: no second one
    EXPECT_EQ(rig.audio.bus_effect_count(bus), 1);
}

TEST(Music, AmbientStartQueueAndBusLevels) {
    std::vector<std::pair<std::string, double>> all;
    for (const char* k : MusicDirector::AMBIENT) all.push_back({std::string("audio/music/amb_") + k + ".ogg", 10.0});
    Fixture fx(all);
    {
        Rig rig(fx);
        MusicDirector m(rig.audio, *rig.save, rig.bus);
        // Indices wrap around the eight ambient pieces: 9 becomes 1, which is embers, and -1 below
        // becomes 7, which is lowtide.
        m.play_ambient(9);
        EXPECT_EQ(m.now_playing(), "amb_embers");
        EXPECT_FALSE(m.is_fading());  // nothing was playing: immediate
    }
    Rig rig(fx);
    MusicDirector m(rig.audio, *rig.save, rig.bus);
    m.play_ambient(-1);
    EXPECT_EQ(m.now_playing(), "amb_lowtide");
    m.play_ambient(3);
    // The queue holds one piece, so 5 replaces the 3 asked for just before.
    m.play_ambient(5);
    m.play_ambient(7);  // names the piece playing: the queue keeps 5
    EXPECT_EQ(m.now_playing(), "amb_lowtide");
    EXPECT_EQ(m.ambient_next(), 5);

    // The hand-over is due at 10 - 7 = 3 s. At 2.5 s nothing may have changed; one second later
    // the fade is under way and the queue is empty again.
    run(rig.audio, &m, 2.5);
    EXPECT_FALSE(m.is_fading());
    run(rig.audio, &m, 1.0);  // 10 s pieces: 7 s before the end the queued piece comes in
    EXPECT_TRUE(m.is_fading());
    EXPECT_EQ(m.now_playing(), "amb_aurora");
    EXPECT_EQ(m.ambient_next(), -1);

    m.play_ambient_now(1);  // the story screen cuts in at once
    EXPECT_EQ(m.now_playing(), "amb_embers");

    int bus = rig.audio.bus_index("Music");
    // The music bus sits 4 dB above the plain conversion. The default gives 20 * log10(0.6) + 4 =
    // -0.437 dB, full volume gives 4, and zero gives -80 + 4 = -76.
    EXPECT_NEAR(rig.audio.bus_volume_db(bus), -0.437f, 0.01f);
    m.set_volume(1.0f);
    EXPECT_NEAR(rig.audio.bus_volume_db(bus), 4.0f, 1e-4f);
    m.set_volume(0.0f);
    EXPECT_NEAR(rig.audio.bus_volume_db(bus), -76.0f, 1e-4f);
}

// With nothing queued the rotation moves to the next index whose file exists, here from 0 past 1
// to 2.
TEST(Music, MissingPiecesAreSkippedAndALonePieceLoops) {
    Fixture fx({{"audio/music/amb_drift.ogg", 10.0}, {"audio/music/amb_deep.ogg", 10.0}});
    Rig rig(fx);
    MusicDirector m(rig.audio, *rig.save, rig.bus);
    m.play_ambient(0);
    run(rig.audio, &m, 3.5);
    EXPECT_EQ(m.now_playing(), "amb_deep");  // embers is missing: skipped

    Fixture lone({{"audio/music/amb_haven.ogg", 10.0}});
    Rig rig2(lone);
    MusicDirector solo(rig2.audio, *rig2.save, rig2.bus);
    solo.play_ambient(6);
    // 25 s is more than two lengths of the piece, so it must have started again to be playing
    // still.
    run(rig2.audio, &solo, 25.0);
    EXPECT_EQ(solo.now_playing(), "amb_haven");
    EXPECT_TRUE(solo.player(solo.current_index()).playing());
}

TEST(AudioServices, MissingAudioFolderIsOneLineEachAndSilence) {
    Fixture fx({});
    fs::remove_all(fx.root / "audio");
    Rig rig(fx);
    LogCapture log;
    Sfx sfx(rig.audio, *rig.save);
    MusicDirector music(rig.audio, *rig.save, rig.bus);
    // The whole warning text is compared, so a warning for each single missing file would fail
    // here.
    EXPECT_EQ(log.text(LogLevel::WARNING),
              "Sfx: the resources have no audio/sfx/ folder; sound effects are off\n"
              "Music: the resources have no audio/music/ folder; music is off\n");
    sfx.play("jump");
    music.play_ambient(0);
    run(rig.audio, &music, 1.0);
    EXPECT_EQ(music.now_playing(), "");
}

TEST(Music, PhaseCrossFadeIsEqualPowerAndASwitchMidFadeRestartsIt) {
    Fixture fx({{"audio/music/music_thaw.wav", 30.0}, {"audio/music/music_burn.wav", 30.0},
                {"audio/music/music_freeze.wav", 30.0}});
    Rig rig(fx);
    MusicDirector m(rig.audio, *rig.save, rig.bus);
    m.start_from_current_phase();  // BOOT starts nothing
    EXPECT_EQ(m.now_playing(), "");
    m.play_track("thaw");
    EXPECT_EQ(m.current_index(), 0);
    run(rig.audio, &m, 1.0);
    double pos = m.player(0).playback_position();
    m.play_track("thaw");  // the current track is never restarted
    EXPECT_GE(m.player(0).playback_position(), pos);

    // The director follows the bus by itself: the new track is current before any call to process.
    rig.bus.set_current_phase(Phase::BURN);
    EXPECT_EQ(m.now_playing(), "burn");
    EXPECT_EQ(m.current_index(), 1);
    EXPECT_FLOAT_EQ(m.player(1).volume_db(), -80.0f);
    m.process(1.25);
    // The two ramps differ in length. After 1.25 s the incoming one is at 1.25 / 2.5 = 0.5, about
    // -3 dB, and the outgoing one at 1.25 / 2.0 = 0.625, about -5.1 dB.
    EXPECT_NEAR(m.player(1).volume_db(), linear_to_db(float(std::sin(0.5 * 1.5707963))), 1e-3);
    EXPECT_NEAR(m.player(0).volume_db(), linear_to_db(float(std::cos(0.625 * 1.5707963))), 1e-3);

    rig.bus.set_current_phase(Phase::FREEZE);  // mid-fade
    EXPECT_EQ(m.current_index(), 0);
    EXPECT_EQ(file_of(m.player(0)), "music_freeze");
    // A step of zero applies the volumes of the restarted fade without moving it, so its starting
    // levels can be read.
    m.process(0.0);
    EXPECT_NEAR(m.player(1).volume_db(), 0.0f, 1e-4);   // burn fades out from full level
    EXPECT_FLOAT_EQ(m.player(0).volume_db(), -80.0f);   // freeze comes in from silence
    // Just past the 2.5 s ramp, so the fade is over and the outgoing player has been stopped.
    m.process(2.6);
    EXPECT_FALSE(m.is_fading());
    EXPECT_FALSE(m.player(1).playing());

    m.set_enabled(false);
    EXPECT_FALSE(m.player(0).playing());
    m.set_enabled(true);
    EXPECT_TRUE(m.player(0).playing());
    EXPECT_EQ(m.now_playing(), "freeze");

    m.play_ambient(2);  // the rotation takes over and phases no longer switch tracks
    // music_thaw exists in this fixture, so only the switch to ambient music can be what keeps the
    // phase change from starting it.
    rig.bus.set_current_phase(Phase::THAW);
    EXPECT_EQ(m.now_playing(), "freeze");  // amb_deep is missing here: no change
}
