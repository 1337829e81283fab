// The radio cue player, the subtitles and the script director, driven
// through the state bus, the Tab key and the clock.
#include "engine/audio/AudioPlayerNode.h"
#include "engine/audio/AudioStream.h"
#include "engine/core/Resources.h"
#include "engine/ui/Label.h"
#include "game/overworld/interface/SubtitleDisplay.h"
#include "game/overworld/radio/AudioDirector.h"
#include "game/overworld/radio/AudioIntegrator.h"
#include "game/overworld/radio/RadioCues.h"
#include "tests/game/overworld/SliceFixture.h"

#include <gtest/gtest.h>

namespace kel::test {
namespace {

using game::AudioDirector;
using game::AudioIntegrator;
using game::SubtitleDisplay;

struct Heard {
    double t;
    int speaker;
    std::string text;
};

class RadioTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.bus().radio_line.connect([this](int s, std::string text) { heard.push_back({f.h.tree().time(), s, std::move(text)}); });
    }
    SliceFixture f;
    std::vector<Heard> heard;
};

double file_length(std::string_view file) {
    auto s = AudioStream::load_resource("audio/radio/" + std::string(file));
    return s ? s->length() : -1.0;
}

TEST(RadioCues, EveryLineHasItsVoiceFileAndAShortSubtitle) {
    Resources::set_root(KEL_SOURCE_DIR);
    for (const auto& line : game::RADIO_CUE_LINES) {
        const std::string expect = "cue_" + std::string(line.cue) + "_" + std::to_string(line.speaker) + "_";
        EXPECT_EQ(line.file.substr(0, expect.size()), expect) << line.file;
        EXPECT_GT(file_length(line.file), 1.0) << line.file;
        EXPECT_LT(line.text.size(), 80u) << line.file;
        EXPECT_EQ(AudioIntegrator::subtitle_for(line.file), line.text);
    }
    EXPECT_EQ(AudioIntegrator::subtitle_for("cue_nothing_0_0.wav"), "...");
}

TEST_F(RadioTest, QueuedCuesPlayBackToBackOncePerVisit) {
    auto* radio = f.add<AudioIntegrator>();
    ASSERT_NE(radio->player(), nullptr);
    EXPECT_EQ(radio->player()->name(), "RadioPlayer");
    ASSERT_NE(radio->player()->player(), nullptr);
    EXPECT_EQ(radio->player()->player()->bus(), "Master");

    radio->queue_radio("intro_pancake");
    radio->queue_radio("first_hook");
    radio->queue_radio("first_hook");   // once per visit
    radio->queue_radio("no_such_cue");  // ignored
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].speaker, 0);
    EXPECT_EQ(heard[0].text, AudioIntegrator::subtitle_for("cue_intro_pancake_0_0.wav"));
    EXPECT_TRUE(radio->player()->playing());

    const double first = file_length("cue_intro_pancake_0_0.wav");
    const double start = heard[0].t;
    f.h.step_seconds(first + 0.5);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_NEAR(heard[1].t - start, first, 0.1);  // the second starts as the first file ends
    f.h.step_seconds(12.0);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_FALSE(radio->playing());
}

TEST_F(RadioTest, WithoutAVoiceALineWaitsTwoPointSixSeconds) {
    // A player the audio server could not give: the lines run silent.
    auto built = std::make_unique<AudioIntegrator>();
    built->make<AudioPlayerNode>("RadioPlayer", nullptr);
    auto* radio = f.screen().add(std::move(built));
    radio->queue_radio("atmo_clamp");
    ASSERT_EQ(heard.size(), 1u);
    f.h.step_seconds(2.5);
    EXPECT_EQ(heard.size(), 1u);
    f.h.step_seconds(0.2);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_NEAR(heard[1].t - heard[0].t, AudioIntegrator::SILENT_LINE_SECONDS, 0.02);
    EXPECT_EQ(heard[1].speaker, 1);
}

TEST_F(RadioTest, TabSkipsTheLineAndDropsTheQueue) {
    auto* radio = f.add<AudioIntegrator>();
    radio->queue_radio("first_burn");
    radio->queue_radio("first_freeze");
    ASSERT_EQ(heard.size(), 1u);
    f.h.step(2);
    f.h.tap_key("Tab");
    f.h.step(2);
    EXPECT_FALSE(radio->playing());
    EXPECT_EQ(radio->queued(), 0u);
    EXPECT_FALSE(radio->player()->playing());
    f.h.step_seconds(15.0);
    EXPECT_EQ(heard.size(), 1u);  // the skipped line never advances the queue
    radio->queue_radio("first_freeze");  // dropped cues count as played
    EXPECT_EQ(heard.size(), 1u);
    radio->queue_radio("victory");  // a cue after a skip starts at once
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(RadioTest, PlaysOnUnderThePause) {
    auto* radio = f.add<AudioIntegrator>();
    radio->queue_radio("victory");
    f.h.tree().set_pause(true);
    f.h.step_seconds(file_length("cue_victory_1_0.wav") + 0.3);
    EXPECT_EQ(heard.size(), 2u);
    f.h.tap_key("Tab");  // paused: Tab does not skip
    f.h.step(2);
    EXPECT_TRUE(radio->playing());
}

TEST_F(RadioTest, SubtitlesShowEachLineForItsFullTimeInOrder) {
    auto* subs = f.screen().add(SubtitleDisplay::instantiate());
    ASSERT_NE(subs->speaker_label(), nullptr);
    ASSERT_NE(subs->line_label(), nullptr);
    EXPECT_EQ(subs->opacity(), 0.0f);
    EXPECT_EQ(subs->layer(), SubtitleDisplay::LAYER);

    f.bus().radio_line.emit(1, "first");
    f.h.step_seconds(1.0);
    f.bus().radio_line.emit(7, "second");  // an unknown speaker
    f.bus().radio_line.emit(2, "third");
    EXPECT_EQ(subs->line_label()->text(), "first");
    EXPECT_EQ(subs->speaker_label()->text(), "Commander Slate");
    EXPECT_NEAR(subs->opacity(), 1.0f, 1e-4);
    EXPECT_EQ(subs->queued(), 2u);

    f.h.step_seconds(2.2);  // 3.2 s: the first is fading out
    EXPECT_EQ(subs->line_label()->text(), "first");
    EXPECT_LT(subs->opacity(), 1.0f);
    f.h.step_seconds(0.2);  // 3.4 s: the second
    EXPECT_EQ(subs->line_label()->text(), "second");
    EXPECT_EQ(subs->speaker_label()->text(), "???");
    EXPECT_EQ(subs->speaker_label()->color(), Color::white());
    f.h.step_seconds(3.3);
    EXPECT_EQ(subs->line_label()->text(), "third");
    EXPECT_EQ(subs->speaker_label()->text(), "High Priestess Vespera");
    f.h.step_seconds(3.6);
    EXPECT_FALSE(subs->is_showing());
    EXPECT_NEAR(subs->opacity(), 0.0f, 1e-4);
}

TEST_F(RadioTest, DirectorAnnouncesScriptLinesThreeSecondsApart) {
    auto* dir = f.add<AudioDirector>();
    dir->queue_radio("nothing");
    EXPECT_TRUE(heard.empty());
    dir->queue_radio("first_freeze");
    f.h.step_seconds(10.0);
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0].speaker, 1);
    EXPECT_EQ(heard[1].speaker, 1);
    EXPECT_EQ(heard[2].speaker, 0);
    EXPECT_EQ(heard[3].speaker, 0);
    for (int i = 1; i < 4; ++i) EXPECT_NEAR(heard[size_t(i)].t - heard[size_t(i - 1)].t, 3.0, 0.05);
    EXPECT_EQ(dir->active_speaker(), 0);

    // Reacts by itself: phase changes and rewinds; no once-only rule.
    heard.clear();
    f.bus().set_current_phase(game::Phase::BURN);
    f.bus().chrono_rewind_triggered.emit();
    f.h.step_seconds(20.0);
    EXPECT_EQ(int(heard.size()), AudioDirector::line_count("first_burn") + AudioDirector::line_count("chrono_rewind"));
    EXPECT_EQ(AudioDirector::line_count("umbra_reveal"), 7);
}

} // namespace
} // namespace kel::test
