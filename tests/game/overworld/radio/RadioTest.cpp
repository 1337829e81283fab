// The one radio, fed by the cue player's cues and the script director's scripts, and the
// subtitles that show its lines, driven through the state bus, the Tab key and the clock.
#include "engine/audio/AudioPlayerNode.h"
#include "engine/audio/AudioStream.h"
#include "engine/core/Resources.h"
#include "engine/input/Input.h"
#include "engine/input/InputPrompt.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Label.h"
#include "engine/ui/StyleBox.h"
#include "game/art/SectorArt.h"
#include "game/overworld/interface/SubtitleDisplay.h"
#include "game/overworld/radio/AudioDirector.h"
#include "game/overworld/radio/AudioIntegrator.h"
#include "game/overworld/radio/RadioCues.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/services/DeviceWording.h"
#include "game/services/SubtitleOptions.h"
#include "support/VirtualPad.h"
#include "tests/game/overworld/RadioWatch.h"
#include "tests/game/overworld/SliceFixture.h"
#include "tests/game/overworld/loop/PlayClock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace kel::test {
namespace {

using game::AudioDirector;
using game::AudioIntegrator;
using game::Phase;
using game::RadioCueLine;
using game::RadioFacts;
using game::RadioFeed;
using game::RadioMoment;
using game::SubtitleDisplay;

// Checks the radio as a queue of voice lines: what is said, in what order, when a line is dropped,
// and what the subtitle reads meanwhile. Tests ask for a cue on the integrator or a script on the
// director, both of which feed the same queue, then run the clock until it is idle and compare the
// recorded files. The phase is set before asking, because a line is said only while its moment
// holds in the bus's facts. Table tests without the fixture check wording and voice files
// directly; a file that fails to load measures -1 and so fails the length checks.
double file_length(std::string_view file) {
    auto s = AudioStream::load_resource("audio/radio/" + std::string(file));
    return s ? s->length() : -1.0;
}

// One line as it began: the tree's time, its voice file and the subtitle on the bus at that
// moment. Later rewording of the subtitle is not recorded here.
struct Said {
    double t;
    std::string file;
    std::string subtitle;
};

// PlayClock supplies the waiting, and frame() and now() tie it to this fixture's tree, so the
// timeouts given to until() are game seconds, not real ones.
class RadioTest : public ::testing::Test, public PlayClock {
protected:
    void SetUp() override {
        radio = f.add<AudioIntegrator>();
        director = f.add<AudioDirector>();
        subs = f.screen().add(SubtitleDisplay::instantiate());
        watch = f.add<RadioWatch>(log);
        // Keeps the latest text so the line_started handler below can store it. That relies on the
        // radio sending radio_line before line_started; the other way round, each entry would hold
        // the text of the line before.
        f.bus().radio_line.connect([this](int, const std::string& text) { subtitle = text; });
        radio->line_started.connect([this](const RadioCueLine& l) {
            said.push_back({f.h.tree().time(), std::string(l.file), subtitle});
        });
        // A set of names: repeats fold together, and lines without a voice file share the single
        // entry "". A test that needs a number has to count for itself.
        radio->line_dropped.connect([this](const RadioCueLine& l) { dropped.insert(std::string(l.file)); });
        f.h.step(1);
    }
    void TearDown() override {
        // A test that makes a radio the watch would object to removes the watch and clears the
        // pointer, which skips this check.
        if (watch) {
            EXPECT_TRUE(log.faults.empty()) << log.report();
        }
    }
    void frame() override { f.h.step(1); }
    double now() override { return f.h.tree().time(); }
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const Said& s : said) out.push_back(s.file);
        return out;
    }

    SliceFixture f;
    AudioIntegrator* radio = nullptr;
    AudioDirector* director = nullptr;
    SubtitleDisplay* subs = nullptr;
    RadioLog log;
    RadioWatch* watch = nullptr;
    std::string subtitle;
    std::vector<Said> said;
    std::set<std::string> dropped;
};

TEST(RadioLines, EveryLineHasItsVoiceFileFromTheOneTable) {
    // There is no fixture here to set it, and the files are loaded by a path relative to this
    // root.
    Resources::set_root(KEL_SOURCE_DIR);
    std::set<std::string_view> files;
    for (const RadioCueLine& line : game::RADIO_LINES) {
        if (line.file.empty()) continue;  // never said: no voice
        // A cue line of first_freeze by speaker 1 must start with "cue_first_freeze_1_". The
        // number after that is left unchecked; a clash between two lines is caught by the set.
        const std::string expect = std::string(line.feed == RadioFeed::CUE ? "cue_" : "script_") + std::string(line.cue) +
                                   "_" + std::to_string(line.speaker) + "_";
        EXPECT_EQ(line.file.substr(0, expect.size()), expect) << line.file;
        EXPECT_TRUE(files.insert(line.file).second) << "two lines share " << line.file;
        EXPECT_GT(file_length(line.file), 2.0) << line.file;
        // Counted in bytes, so a dash or accent outside ASCII takes up more than one of the 80.
        EXPECT_LT(line.text.size(), 80u) << line.file;
        EXPECT_EQ(AudioIntegrator::subtitle_for(line.file), line.text);
        // A line naming a control: the pad's button in its subtitle, the action in its voice.
        if (!line.pad.empty()) {
            EXPECT_FALSE(line.names_action().empty()) << line.file;
            EXPECT_FALSE(line.spoken.empty()) << line.file;
            // A brace in the spoken words would mean a placeholder for a button, which a recording
            // cannot fill in.
            EXPECT_EQ(line.spoken.find('{'), std::string_view::npos) << line.file;
        }
    }
    // What ships is exactly the table's voices: no file left over from a line that lost its voice.
    std::set<std::string> shipped;
    for (const auto& e : std::filesystem::directory_iterator(std::string(KEL_SOURCE_DIR) + "/audio/radio"))
        if (e.path().extension() == ".wav") shipped.insert(e.path().filename().string());
    // Comparing whole sets catches both directions: a line whose file is absent and a file that no
    // line uses.
    EXPECT_EQ(shipped, std::set<std::string>(files.begin(), files.end()));
    EXPECT_EQ(files.size(), 64u);
    // An unknown or empty file name gives an ellipsis instead of an error or an empty subtitle.
    EXPECT_EQ(AudioIntegrator::subtitle_for("cue_nothing_0_0.wav"), "...");
    EXPECT_EQ(AudioIntegrator::subtitle_for(""), "...");
    EXPECT_EQ(AudioDirector::line_count("umbra_reveal"), 7);
    EXPECT_EQ(AudioDirector::line_count("nothing"), 0);
}

// Each case gives the phase, the cores carried, the burns made and the act, in that order. The
// cases come as near misses: for most moments, one that holds stands beside one where a single
// fact differs.
TEST(RadioLines, EachMomentHoldsOnlyInItsState) {
    using Act = RadioFacts::Act;
    // The facts hold the phase as a plain int, and an enum class does not convert by itself.
    const int THAW = int(Phase::THAW), BURN = int(Phase::BURN), FREEZE = int(Phase::FREEZE),
              DONE = int(Phase::SLICE_COMPLETE);
    const struct {
        RadioMoment moment;
        RadioFacts facts;
        bool holds;
    } cases[] = {
        {RadioMoment::SLICE_START, {THAW, 0, 0, Act::SLICE}, true},
        {RadioMoment::SLICE_START, {THAW, 1, 0, Act::SLICE}, false},   // a core carried: past the ridge
        {RadioMoment::SLICE_START, {FREEZE, 0, 0, Act::SLICE}, false},
        {RadioMoment::THAW, {THAW, 3, 0, Act::SLICE}, true},
        {RadioMoment::THAW, {BURN, 0, 0, Act::SLICE}, false},
        {RadioMoment::THAW, {THAW, 0, 0, Act::FINALE}, false},         // the finale's act is past the slice
        {RadioMoment::PLOT, {BURN, 0, 0, Act::SLICE}, true},
        {RadioMoment::PLOT, {BURN, 0, 1, Act::SLICE}, false},          // already burnt
        {RadioMoment::FREEZE, {FREEZE, 0, 1, Act::SLICE}, true},
        {RadioMoment::FREEZE, {DONE, 0, 1, Act::SLICE}, false},
        {RadioMoment::COMPLETE, {DONE, 0, 1, Act::SLICE}, true},
        {RadioMoment::COMPLETE, {DONE, 0, 1, Act::FINALE}, false},
        {RadioMoment::HELIOVORE, {DONE, 0, 1, Act::SLICE}, true},
        {RadioMoment::HELIOVORE, {DONE, 0, 1, Act::FINALE}, false},    // escaped
        {RadioMoment::FINALE, {DONE, 0, 1, Act::FINALE}, true},
        {RadioMoment::FINALE, {DONE, 0, 1, Act::FINALE_WON}, false},
        {RadioMoment::ALWAYS, {FREEZE, 2, 3, Act::FINALE_WON}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.facts.still_true(c.moment), c.holds) << int(c.moment) << " in phase " << c.facts.phase;
}

TEST_F(RadioTest, BothFeedsShareOneQueueAndEachLineFollowsTheVoiceBeforeIt) {
    // Both feeds asked for the same moment in one frame (as the finale asks for its victory):
    // the recorded cue leads, then the script, one voice after another.
    f.bus().set_current_phase(Phase::FREEZE);
    // The script is asked for first on purpose, so the expected order shows that the cue leads by
    // rule and not by arrival.
    director->queue_radio("first_freeze");
    radio->queue_radio("first_freeze");
    radio->queue_radio("first_freeze");  // once per visit
    radio->queue_radio("no_such_cue");   // ignored
    director->queue_radio("no_such_cue");
    ASSERT_TRUE(until([&] { return radio->idle(); }, 60.0));
    EXPECT_EQ(files(), (std::vector<std::string>{"cue_first_freeze_1_0.wav", "cue_first_freeze_0_1.wav",
                                                 "script_first_freeze_1_0.wav", "script_first_freeze_1_1.wav",
                                                 "script_first_freeze_0_2.wav", "script_first_freeze_0_3.wav"}));
    for (size_t i = 1; i < said.size(); ++i)
        EXPECT_NEAR(said[i].t - said[i - 1].t, file_length(said[i - 1].file), 0.05) << said[i].file;
    EXPECT_EQ(log.voiced.size(), 6u);
    EXPECT_EQ(director->active_speaker(), 0);
    EXPECT_FALSE(subs->is_showing());
    // is_showing() turns false at once, while the fade still needs a moment to bring the opacity
    // to 0.
    f.h.step_seconds(0.3);
    EXPECT_NEAR(subs->opacity(), 0.0f, 1e-4);
}

TEST_F(RadioTest, LinesPastTheirMomentAreDroppedOnTheFastPathAndSaidToASlowPlayer) {
    // The same script twice, with the fast player picking up a core during the first line. Both
    // start from a reset run and a radio cleared by skip_current(), so nothing carries over from
    // the first pass.
    for (bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast" : "slow");
        said.clear();
        dropped.clear();
        f.bus().reset_run();
        radio->skip_current();
        f.bus().set_current_phase(Phase::THAW);
        f.h.step(1);
        director->queue_radio("first_hook");
        f.h.step(1);
        // The first line has to be under way before the facts change, since a line that has
        // started is allowed to finish.
        ASSERT_TRUE(radio->playing());
        if (fast) {
            f.h.step_seconds(1.0);
            // One core ends the slice's opening moment, so the second line is out of date by the
            // time its turn comes.
            f.bus().set_cores_carried(1);  // over the ridge and into the core field already
        }
        ASSERT_TRUE(until([&] { return radio->idle(); }, 40.0));
        if (fast) {
            EXPECT_EQ(said.size(), 1u) << "only the line in progress finishes";
            EXPECT_TRUE(dropped.count("script_first_hook_0_1.wav"));
        } else {
            // With the facts unchanged, time alone does not make a line stale.
            EXPECT_EQ(files(), (std::vector<std::string>{"script_first_hook_0_0.wav", "script_first_hook_0_1.wav"}));
        }
    }
    // The burn: the map's lines go once the burn is made.
    said.clear();
    f.bus().set_current_phase(Phase::BURN);
    radio->queue_radio("first_burn");
    f.h.step_seconds(1.0);
    // Set during the first line. PLOT holds only before a burn, so what is left of the cue is
    // dropped and just the opening line is on record.
    f.bus().burn_count = 1;
    ASSERT_TRUE(until([&] { return radio->idle(); }, 40.0));
    EXPECT_EQ(files(), std::vector<std::string>{"cue_first_burn_0_0.wav"});
}

TEST_F(RadioTest, ALineNamingTheControlThePromptShowsIsNotSaid) {
    game::DeviceWording words(f.bus());
    // Two wordings of one prompt: plain text for the default keys, and one with the action in
    // braces. The brace names the action that the radio's lines are compared with.
    static constexpr game::DeviceWording::Text PULSE{"PRESS Q \u2014 PULSE", "PRESS {pulse} \u2014 PULSE"};
    f.bus().set_current_phase(Phase::FREEZE);
    words.say_prompt(PULSE);
    EXPECT_TRUE(game::DeviceWording::names_on_screen("pulse"));
    EXPECT_FALSE(game::DeviceWording::names_on_screen("astrolabe_toggle"));
    // Part of an action's name is not a match, so "pulse" on screen does not silence lines about
    // some action called "pul".
    EXPECT_FALSE(game::DeviceWording::names_on_screen("pul"));
    director->queue_radio("first_freeze");
    ASSERT_TRUE(until([&] { return radio->idle(); }, 30.0));
    EXPECT_EQ(files(), (std::vector<std::string>{"script_first_freeze_1_0.wav", "script_first_freeze_1_1.wav",
                                                 "script_first_freeze_0_2.wav"}));
    // The script's last line asks for the pulse, which the prompt already shows. It counts as
    // dropped, and the three before it are said as usual.
    EXPECT_TRUE(dropped.count("script_first_freeze_0_3.wav"));

    // Once another text replaces the prompt, the line is worth saying again.
    said.clear();
    f.bus().set_prompt("");
    EXPECT_FALSE(game::DeviceWording::names_on_screen("pulse"));
    director->queue_radio("first_freeze");
    ASSERT_TRUE(until([&] { return radio->idle(); }, 30.0));
    // The same script is told again in full: scripts may be repeated, unlike cues, which are taken
    // once per visit.
    EXPECT_EQ(files().size(), 4u);
}

TEST_F(RadioTest, ALineGivenNoVoiceIsNeverSaid) {
    // The Heliovore told by both feeds: the script's telling has no voice, so only the cue's is said.
    int unvoiced = 0;
    // Counts here because dropped would fold these lines into one, as they all have the same empty
    // file name.
    radio->line_dropped.connect([&](const RadioCueLine& l) { unvoiced += l.file.empty(); });
    f.bus().set_current_phase(Phase::SLICE_COMPLETE);
    director->queue_radio("leviathan");
    radio->queue_radio("leviathan");
    ASSERT_TRUE(until([&] { return radio->idle(); }, 30.0));
    EXPECT_EQ(files(), (std::vector<std::string>{"cue_leviathan_0_0.wav", "cue_leviathan_1_0.wav", "cue_leviathan_0_2.wav"}));
    // Each line of the script must be reported as dropped, so the count equals the script's length
    // and none disappears silently.
    EXPECT_EQ(unvoiced, AudioDirector::line_count("leviathan"));
}

TEST_F(RadioTest, TabSkipsTheLineAndEverythingQueuedFromBothFeeds) {
    f.bus().set_current_phase(Phase::FREEZE);
    radio->queue_radio("first_freeze");
    radio->queue_radio("umbra_reveal");
    director->queue_radio("umbra_reveal");
    f.h.step_seconds(1.0);
    ASSERT_TRUE(radio->playing());
    // Makes sure both feeds still have lines waiting; the script of umbra_reveal alone has seven.
    ASSERT_GT(radio->queued(), 4u);
    f.h.tap_key("Tab");
    f.h.step(2);
    EXPECT_TRUE(radio->idle());
    EXPECT_FALSE(radio->player()->playing());
    EXPECT_FALSE(subs->is_showing());
    // Long enough for a timer or voice left over from the skipped line to bring up another, if one
    // were still running.
    f.h.step_seconds(20.0);
    EXPECT_EQ(said.size(), 1u) << "the skipped line never advances the queue";
    radio->queue_radio("first_freeze");  // dropped cues count as played
    // The cue had been taken into the queue before the skip, and that uses it up for this visit
    // even though most of it went unheard.
    f.h.step(2);
    EXPECT_EQ(said.size(), 1u);
    director->queue_radio("first_freeze");  // a script after a skip starts at once
    f.h.step(2);
    EXPECT_EQ(said.size(), 2u);
}

// What the core loop does at a rewind: the rewind's event, the run back at its start, and
// the start's cues asked for again.
TEST_F(RadioTest, ARewindClearsTheQueueTellsTheRewindAndTheStartAfreshOnce) {
    f.bus().set_current_phase(Phase::THAW);
    radio->queue_radio("first_hook");
    ASSERT_TRUE(until([&] { return radio->idle(); }, 20.0));
    // Leaves the freeze's cue half told, so the rewind has something in the queue to clear.
    f.bus().set_current_phase(Phase::FREEZE);
    radio->queue_radio("first_freeze");
    f.h.step_seconds(1.0);
    said.clear();
    // A failed ASSERT in here leaves only the lambda; the test itself goes on to its next check.
    const auto rewind = [&] {
        f.bus().chrono_rewind_triggered.emit();
        // The reset brings back the starting phase, so the lines of the start are true again when
        // they are asked for just below.
        f.bus().reset_run();
        radio->queue_radio("first_hook");
        radio->queue_radio("first_hook");  // the tutorial asks too
        f.h.step(1);
        ASSERT_TRUE(until([&] { return radio->idle(); }, 60.0));
    };
    rewind();
    // The start's cue was already heard before the rewind, so asking for it again brings the
    // script's telling. The two requests give it once.
    EXPECT_EQ(files(), (std::vector<std::string>{"cue_chrono_rewind_0_0.wav", "cue_chrono_rewind_1_0.wav",
                                                 "script_chrono_rewind_0_0.wav", "script_chrono_rewind_0_1.wav",
                                                 "script_chrono_rewind_1_2.wav", "script_chrono_rewind_1_3.wav",
                                                 "script_first_hook_0_0.wav", "script_first_hook_0_1.wav"}));
    EXPECT_TRUE(dropped.empty()) << "the freeze's lines were cleared, not left to go stale";
    // A second rewind: the rewind in its script's words, and the start already told afresh.
    said.clear();
    rewind();
    // The rewind's own cue is now used up as well, which leaves the script.
    EXPECT_EQ(files(), (std::vector<std::string>{"script_chrono_rewind_0_0.wav", "script_chrono_rewind_0_1.wav",
                                                 "script_chrono_rewind_1_2.wav", "script_chrono_rewind_1_3.wav"}));
}

TEST_F(RadioTest, TheSubtitleNamesThePadsButtonAndTheVoiceSaysTheAction) {
    const RadioCueLine* hook = nullptr;
    for (const RadioCueLine& l : game::RADIO_LINES)
        if (l.file == "script_first_hook_0_1.wav") hook = &l;
    ASSERT_NE(hook, nullptr);
    // The voice names the action so that one recording serves each device; the subtitle below
    // names the control in use.
    EXPECT_EQ(hook->words_spoken(), "Fire the heat-hook and swing across.");
    EXPECT_EQ(AudioIntegrator::worded(*hook), "Right-click to fire the heat-hook and swing across.");

    f.bus().set_current_phase(Phase::THAW);
    director->queue_radio("first_hook");
    // Stops at the start of the second line, the one that names the control, so the pad arrives
    // while it is still being said.
    ASSERT_TRUE(until([&] { return said.size() == 2; }, 10.0));
    EXPECT_EQ(said[1].subtitle, "Right-click to fire the heat-hook and swing across.");
    // A pad picked up while the line is said: the subtitle names its button at once.
    VirtualPad pad(f.h, PadKind::XBOX);
    ASSERT_TRUE(pad.ok());
    f.h.step(2);
    ASSERT_EQ(Input::get().last_device(), InputDevice::GAMEPAD);
    // Still the same line, so the new text on the label is a rewording and not the next line. The
    // comparison is by address, since current() points into the table.
    ASSERT_TRUE(radio->current() == hook);
    const std::string button = InputPrompt::glyph("hook_grapple");
    EXPECT_FALSE(button.empty());
    EXPECT_EQ(subs->line_label()->text(), button + " to fire the heat-hook and swing across.");

    // And the next time it is said, it is worded for the pad from its start.
    ASSERT_TRUE(until([&] { return radio->idle(); }, 10.0));
    director->queue_radio("first_hook");
    // The two lines of the first telling make this the fourth entry, index 3.
    ASSERT_TRUE(until([&] { return said.size() == 4; }, 10.0));
    EXPECT_EQ(said[3].subtitle, button + " to fire the heat-hook and swing across.");
}

TEST_F(RadioTest, WithoutAVoiceALineStaysUpThreePointThreeSeconds) {
    watch->queue_free();  // this radio has no voice on purpose
    watch = nullptr;
    f.h.step(1);
    auto built = std::make_unique<AudioIntegrator>();
    // The new radio gets a "RadioPlayer" child before it joins the screen; voiced() below confirms
    // that it runs without a voice.
    built->make<AudioPlayerNode>("RadioPlayer", nullptr);
    // Frees the fixture's radio and steps a frame, so the two never serve the bus together. The
    // radio pointer must not be used after this.
    radio->queue_free();
    f.h.step(1);
    auto* silent = f.screen().add(std::move(built));
    std::vector<double> starts;
    silent->line_started.connect([&](const RadioCueLine&) { starts.push_back(f.h.tree().time()); });
    f.bus().set_current_phase(Phase::THAW);
    silent->queue_radio("atmo_clamp");
    // Just short of the 3.3 s limit the first line must still be up; 0.2 s later the second has
    // begun.
    f.h.step_seconds(3.2);
    EXPECT_EQ(starts.size(), 1u);
    EXPECT_TRUE(subs->is_showing());
    f.h.step_seconds(0.2);
    ASSERT_EQ(starts.size(), 2u);
    // Starts can be seen only on whole frames of about 0.017 s, so the tolerance is a little more
    // than one.
    EXPECT_NEAR(starts[1] - starts[0], AudioIntegrator::TEXT_ONLY_SECONDS, 0.02);
    EXPECT_FALSE(silent->voiced());
}

TEST_F(RadioTest, PlaysOnUnderThePauseAndDucksOnRequest) {
    f.bus().set_current_phase(Phase::SLICE_COMPLETE);
    radio->queue_radio("victory");
    f.h.step(1);
    f.h.tree().set_pause(true);
    // The length of the first voice and a little over, all spent under the pause, so the second
    // line can start only if the radio ignores it.
    f.h.step_seconds(file_length("cue_victory_1_0.wav") + 0.3);
    EXPECT_EQ(said.size(), 2u);
    f.h.tap_key("Tab");  // paused: Tab does not skip
    f.h.step(2);
    EXPECT_TRUE(radio->playing());
    radio->set_ducked(true);
    // Read without stepping a frame: ducking sets the volume at once, and lifting it returns to 0
    // dB.
    EXPECT_FLOAT_EQ(radio->player()->player()->volume_db(), AudioIntegrator::DUCK_DB);
    radio->set_ducked(false);
    EXPECT_FLOAT_EQ(radio->player()->player()->volume_db(), 0.0f);
}

TEST_F(RadioTest, SubtitlesShowTheSpeakerInColourAndFollowTheirOptions) {
    EXPECT_EQ(subs->layer(), SubtitleDisplay::LAYER);
    // A number outside the cast gets a placeholder name and white, not a failure.
    EXPECT_EQ(SubtitleDisplay::speaker_name(7), std::string("???"));
    EXPECT_EQ(SubtitleDisplay::speaker_color(7), Color::white());
    f.bus().set_current_phase(Phase::FREEZE);
    radio->queue_radio("umbra_reveal");
    // Half a second lets the fade-in finish, so the opacity below can be compared with full.
    f.h.step_seconds(0.5);
    ASSERT_TRUE(subs->is_showing());
    EXPECT_EQ(subs->speaker_label()->text(), "High Priestess Vespera");
    EXPECT_EQ(subs->speaker_label()->color(), SubtitleDisplay::speaker_color(2));
    EXPECT_NEAR(subs->opacity(), 1.0f, 1e-4);

    game::ChronoSaveManager* save = &f.services().save();
    auto options = game::SubtitleOptions::read(save);
    EXPECT_TRUE(options.shown);
    EXPECT_EQ(options.size, 1);
    int px[3] = {};
    for (int step = 0; step < 3; ++step) {
        options.size = step;
        // store() alone must reach the subtitles: the font size is read on the next line with no
        // frame in between.
        options.store(save);
        px[step] = subs->line_label()->font_size();
    }
    EXPECT_LT(px[0], px[1]);
    EXPECT_LT(px[1], px[2]);
    options.background = 0.0f;
    options.store(save);
    // The panel sits two levels above the line's label; a change in that nesting shows up as a
    // null here.
    auto* panel = dynamic_cast<PanelContainer*>(subs->line_label()->parent()->parent());
    ASSERT_NE(panel, nullptr);
    EXPECT_FLOAT_EQ(dynamic_cast<StyleBoxFlat*>(panel->style())->bg_color.a, 0.0f);
    options.shown = false;
    options.store(save);
    EXPECT_FALSE(panel->is_visible());
    // Stored: read back as set; nonsense in the save falls back field by field.
    const auto back = game::SubtitleOptions::read(save);
    EXPECT_FALSE(back.shown);
    // The last size stored by the loop above, at step 2.
    EXPECT_EQ(back.size, 2);
    EXPECT_FLOAT_EQ(back.background, 0.0f);
    // 9 is outside the three sizes and "dark" is not a number, so they read as the defaults, 1 and
    // 0.8.
    save->set_setting(game::SubtitleOptions::SIZE, 9);
    save->set_setting(game::SubtitleOptions::BACKGROUND, "dark");
    const auto junk = game::SubtitleOptions::read(save);
    EXPECT_EQ(junk.size, 1);
    EXPECT_FLOAT_EQ(junk.background, 0.8f);
    EXPECT_FLOAT_EQ(game::SubtitleOptions::next_background(0.8f), 1.0f);
    // The choice goes round: after fully opaque comes fully clear.
    EXPECT_FLOAT_EQ(game::SubtitleOptions::next_background(1.0f), 0.0f);
}

// Under a colour-vision palette the subtitles name the repainted marks as the player sees
// them, as the on-screen texts do; the recorded voice keeps its words.
TEST(RadioLines, UnderAPaletteTheSubtitlesDropTheColoursItRepaints) {
    auto line = [](std::string_view file) -> const RadioCueLine& {
        for (const RadioCueLine& l : game::RADIO_LINES)
            if (l.file == file) return l;
        // The function has to return a reference to something, so an unknown name is reported as a
        // failure and the first line stands in.
        ADD_FAILURE() << file;
        return game::RADIO_LINES[0];
    };
    struct Case {
        const char* palette;
        const char* file;
        const char* subtitle;
    };
    // Each palette changes its own words. "Green" is dropped under both, while "blue anchor"
    // becomes "pale anchor" under red_green and stays blue under blue_yellow.
    const Case cases[] = {
        {"off", "cue_first_burn_0_1.wav", "Aim the burn down the green corridor. We have fuel for one good push."},
        {"red_green", "cue_first_burn_0_1.wav", "Aim the burn down the corridor. We have fuel for one good push."},
        {"blue_yellow", "script_first_burn_0_1.wav", "Aim the burn down the corridor toward New Hearth."},
        {"red_green", "cue_escape_corridor_warning_0_0.wav", "We're outside the corridor. Steer into the corridor and hold it there."},
        {"red_green", "cue_first_hook_0_0.wav", "That ridge is too tall to jump. Aim at a pale anchor and fire the heat-hook."},
        {"blue_yellow", "cue_first_hook_0_0.wav", "That ridge is too tall to jump. Aim at a blue anchor and fire the heat-hook."},
    };
    for (const Case& c : cases) {
        game::SectorArt::set_colour_vision(c.palette);
        const RadioCueLine& l = line(c.file);
        EXPECT_EQ(AudioIntegrator::worded(l), c.subtitle) << c.palette << " " << c.file;
        EXPECT_EQ(l.words_spoken(), l.text) << "the voice keeps its words";
    }
    // No line of the table names a repainted colour under its palette.
    for (const char* palette : {"red_green", "blue_yellow"}) {
        game::SectorArt::set_colour_vision(palette);
        for (const RadioCueLine& l : game::RADIO_LINES) {
            const std::string shown = AudioIntegrator::worded(l);
            // Searches for the letters, not the word, so a new line with "greenhouse" in it would
            // fail here although the rewording rightly leaves it alone.
            EXPECT_EQ(shown.find("green"), std::string::npos) << palette << ": " << shown;
            if (std::string(palette) == "red_green") {
                EXPECT_EQ(shown.find("blue anchor"), std::string::npos) << shown;
            }
        }
    }
    game::SectorArt::set_colour_vision("off");
    EXPECT_EQ(game::SectorArt::colour_words_for_palette("the greenhouse"), "the greenhouse");
    game::SectorArt::set_colour_vision("red_green");
    // Works on whole words: "greenhouse" is kept, and "green" standing alone before the full stop
    // becomes "corridor".
    EXPECT_EQ(game::SectorArt::colour_words_for_palette("past the greenhouse, into the green."),
              "past the greenhouse, into the corridor.");
    // The palette outlives the test, so it goes back to "off" for whatever runs next.
    game::SectorArt::set_colour_vision("off");
}

} // namespace
} // namespace kel::test
