// The settings panel: what it shows when opened, every row storing and applying at once,
// reset, where it stands (overworld, main menu, campaign), and the window-mode keys.
#include "engine/audio/AudioServer.h"
#include "engine/audio/Decibel.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/platform/App.h"
#include "engine/scene3d/Node3D.h"
#include "engine/scene3d/SceneRenderer3D.h"
#include "engine/ui/Range.h"
#include "game/menus/MainMenu.h"
#include "game/menus/SettingsPanel.h"
#include "game/services/DisplayOptions.h"
#include "game/services/MusicDirector.h"
#include "game/services/RunnerSettings.h"
#include "game/services/SubtitleOptions.h"
#include "engine/input/InputPrompt.h"
#include "engine/platform/App.h"
#include "MenuTestKit.h"

#include <fstream>

using kel::CheckBox;
using kel::game::ChronoSaveManager;
using kel::Slider;
using kel::game::DisplayOptions;
using kel::game::MainMenu;
using kel::game::RunnerSettings;
using kel::game::SettingsPanel;
using Where = kel::game::SettingsPanel::Where;
using nlohmann::json;

namespace {

// A runner stand-in that takes the look settings as the real one does.
struct LookingRunner : kel::Node3D, RunnerSettings {
    // The node name matters: runner() looks it up by "CoreRunner". The look values that the tests
    // compare are inherited from RunnerSettings.
    LookingRunner() : kel::Node3D("CoreRunner") {}
};

// Unlike the base class's open_settings(), enter() leaves the panel as its layer builds it, so a
// test can check the state before open() and can add a runner beside it.
struct Panel : menu_test::Game {
    SettingsPanel* panel = nullptr;

    /// A bare screen holding the panel's layer, as the overworld builds it.
    void enter(Where where, bool with_runner = false) {
        // Both arguments are captured by value, because the builder is stored with the screen list
        // and runs when the screen is started.
        h.tree().screens().add("test/Settings", [where, with_runner] {
            auto root = std::make_unique<kel::Node>("SettingsHost");
            // The runner goes in before the panel's layer, so it is already in the host when the
            // panel arrives.
            if (with_runner) root->add(std::make_unique<LookingRunner>());
            root->add_child(SettingsPanel::make_layer(where));
            return root;
        });
        ASSERT_TRUE(h.start("test/Settings"));
        panel = h.find<SettingsPanel>(SettingsPanel::NAME);
        ASSERT_NE(panel, nullptr);
    }
    // Reads the file on disk, so a check on it proves that the value was written and not merely
    // held in memory. A missing or malformed file gives a discarded value instead of an exception.
    json saved() {
        std::ifstream in(h.data_dir() / ChronoSaveManager::SAVE_FILE);
        return json::parse(in, nullptr, false);
    }
    Slider* slider(const char* name) { return h.find<Slider>(name); }
    CheckBox* box(const char* name) { return h.find<CheckBox>(name); }
    // The volume the audio server holds now, which shows that a slider was applied as well as
    // stored.
    float bus_db(const char* bus) {
        kel::AudioServer& a = kel::game::Services::get()->audio();
        return a.bus_volume_db(a.bus_index(bus));
    }
    LookingRunner* runner() { return h.find<LookingRunner>("CoreRunner"); }
};

} // namespace

// Opening must show the stored values as they are, without rounding them to the slider's steps or
// writing them back.
TEST(SettingsPanel, OpensOnTheStoredValues) {
    {
        SCOPED_TRACE("fresh start");
        Panel p;
        p.enter(Where::OVERWORLD);
        EXPECT_FALSE(p.panel->is_open()) << "built hidden";
        EXPECT_EQ(p.h.find<kel::CanvasLayerNode>(SettingsPanel::LAYER_NAME)->layer(), 80);
        p.panel->open();
        p.h.step(1);
        EXPECT_EQ(p.text("MusicValue"), "60%");
        EXPECT_EQ(p.text("SfxValue"), "80%");
        EXPECT_EQ(p.text("SensitivityValue"), "0.0022");
        EXPECT_EQ(p.text("SensitivityLevel"), "3") << "the plain 1-10 beside the stored value";
        // The stored 0.0022 lies between two steps, so the handle stands at 0.002 while the text
        // keeps 0.0022.
        EXPECT_NEAR(p.slider("SensitivitySlider")->value(), 0.002, 1e-12) << "the handle sits on the nearest step";
        for (const char* b : {"InvertCheck", "ReducedMotionCheck", "FullscreenCheck", "BatterySaverCheck"})
            EXPECT_FALSE(p.box(b)->is_pressed()) << b;
        EXPECT_EQ(p.text("QualityButton"), "AUTO");
        EXPECT_EQ(p.text("ControlsReference"), SettingsPanel::REFERENCE);
    }
    {
        SCOPED_TRACE("stored values, a sensitivity beyond the slider");
        Panel p;
        // These values are set in memory only, with no save_now(). That is what lets the check at
        // the end of this block show that opening the panel creates no file.
        p.save().data["mouse_sensitivity"] = 0.015;
        p.save().data["music_volume"] = 0.35;
        p.save().data["invert_y"] = true;
        p.save().data["render_quality"] = "low";
        p.enter(Where::OVERWORLD);
        p.panel->open();
        EXPECT_EQ(p.text("SensitivityValue"), "0.0150");
        EXPECT_EQ(p.text("SensitivityLevel"), "10");
        // The handle stops at the slider's maximum, while the text above still shows the stored
        // 0.0150.
        EXPECT_DOUBLE_EQ(p.slider("SensitivitySlider")->value(), SettingsPanel::SENS_MAX);
        EXPECT_EQ(p.text("MusicValue"), "35%");
        EXPECT_TRUE(p.box("InvertCheck")->is_pressed());
        EXPECT_EQ(p.text("QualityButton"), "LOW");
        EXPECT_FALSE(std::filesystem::exists(p.h.data_dir() / ChronoSaveManager::SAVE_FILE)) << "opening writes nothing";
    }
}

// Each row is checked for its shown text, the saved file or the live system it controls. The rows
// share one panel, so later steps build on earlier ones: the battery saver switched on here still
// caps the frame rate further down.
TEST(SettingsPanel, RowsStoreAndApplyAtOnce) {
    Panel p;
    p.enter(Where::OVERWORLD, true);
    p.h.tree().set_pause(true);  // the panel works while the game is paused
    p.panel->open();
    p.h.step(1);

    p.slider("MusicSlider")->set_value(0.3);
    EXPECT_EQ(p.text("MusicValue"), "30%");
    EXPECT_NEAR(p.saved()["music_volume"].get<double>(), 0.3, 1e-6) << "saved at every step";
    // Music carries a fixed gain on top of the slider's level; the effects bus below has none.
    EXPECT_NEAR(p.bus_db("Music"), kel::linear_to_db(0.3f) + kel::game::MusicDirector::MUSIC_GAIN_DB, 1e-3);
    p.slider("SfxSlider")->set_value(0.45);
    EXPECT_EQ(p.text("SfxValue"), "45%");
    EXPECT_NEAR(p.saved()["sfx_volume"].get<double>(), 0.45, 1e-6);
    EXPECT_NEAR(p.bus_db("SFX"), kel::linear_to_db(0.45f), 1e-3);

    p.slider("SensitivitySlider")->set_value(0.004);
    EXPECT_EQ(p.text("SensitivityValue"), "0.0040");
    EXPECT_EQ(p.text("SensitivityLevel"), "4");
    EXPECT_NEAR(p.saved()["mouse_sensitivity"].get<double>(), 0.004, 1e-9);
    EXPECT_NEAR(p.runner()->mouse_sensitivity, 0.004, 1e-9) << "copied to the running runner";

    // A click on a row's label toggles its box, as a click on the box does.
    p.click("InvertLabel");
    EXPECT_TRUE(p.box("InvertCheck")->is_pressed());
    EXPECT_EQ(p.saved()["invert_y"], true);
    EXPECT_TRUE(p.runner()->invert_y);
    p.click("ReducedMotionCheck");
    EXPECT_EQ(p.saved()["reduced_motion"], true);
    EXPECT_TRUE(p.runner()->reduced_motion);

    p.click("FullscreenCheck");
    EXPECT_TRUE(p.h.app().is_fullscreen());
    EXPECT_EQ(p.saved()["fullscreen"], true);
    p.click("BatterySaverCheck");
    // The battery saver works through the program's frame cap, 30 frames a second.
    EXPECT_EQ(p.h.app().max_fps(), 30);
    EXPECT_EQ(p.saved()["battery_saver"], true);

    kel::Renderer3D& renderer = kel::SceneRenderer3D::of(p.h.tree())->renderer();
    // What "auto" means depends on the device, so the expected tier is asked of the renderer
    // instead of being written down.
    const kel::QualityTier automatic = kel::Renderer3D::default_tier(renderer.device());
    // The button starts on AUTO and moves one step per click: HIGH, LOW, then AUTO again. Three
    // clicks close the circle, which is why "auto" is the stored value afterwards.
    for (auto [want, tier] : {std::pair{"HIGH", kel::QualityTier::HIGH}, {"LOW", kel::QualityTier::LOW}, {"AUTO", automatic}}) {
        p.click("QualityButton");
        EXPECT_EQ(p.text("QualityButton"), want);
        EXPECT_EQ(renderer.quality(), tier) << want << ": the renderer switches at once";
    }
    EXPECT_EQ(p.saved()["render_quality"], "auto");

    // The frame rate dynamic resolution holds, under the battery saver's cap (on above); the
    // null device is no software rasteriser, so "auto" leaves the scale alone.
    kel::DynamicResolution& dynres = kel::SceneRenderer3D::of(p.h.tree())->dynamic_resolution();
    EXPECT_EQ(p.text("FrameRateButton"), "AUTO");
    // The battery saver is still on, so 60 FPS is held down to 30, while 30 FPS is unchanged. OFF
    // gives 0, meaning no goal, and so does AUTO on this device.
    for (auto [want, fps] : {std::pair{"60 FPS", 30}, {"30 FPS", 30}, {"OFF", 0}, {"AUTO", 0}}) {
        p.click("FrameRateButton");
        EXPECT_EQ(p.text("FrameRateButton"), want);
        EXPECT_EQ(dynres.target_fps(), fps) << want;
    }
    // One more click moves from AUTO to 60 FPS. Switching the battery saver off must then raise
    // the goal to 60 without another click on this row.
    p.click("FrameRateButton");
    p.click("BatterySaverCheck");
    EXPECT_EQ(dynres.target_fps(), 60) << "the battery saver's cap no longer holds it down";
    EXPECT_EQ(p.saved()["frame_rate"], "60");
}

// The host has no runner here, so there is nothing to copy the look values to. Changing them must
// still work and reach the file.
TEST(SettingsPanel, WithoutARunnerTheLookRowsOnlyStore) {
    Panel p;
    p.enter(Where::OVERWORLD);
    p.panel->open();
    p.slider("SensitivitySlider")->set_value(0.006);
    // Calls the panel directly instead of clicking the box; the value is stored just the same.
    p.panel->set_invert_y(true);
    EXPECT_NEAR(p.saved()["mouse_sensitivity"].get<double>(), 0.006, 1e-9);
    EXPECT_EQ(p.saved()["invert_y"], true);
}

// Every row is first moved off its default, so that each check after the reset can only pass if
// the reset changed that row.
TEST(SettingsPanel, ResetRestoresTheDefaults) {
    Panel p;
    p.enter(Where::OVERWORLD, true);
    p.panel->open();
    p.slider("MusicSlider")->set_value(0.1);
    p.slider("SfxSlider")->set_value(0.2);
    p.slider("SensitivitySlider")->set_value(0.009);
    // Setting a box from code has the same effect as a click, as the fullscreen and frame cap
    // checks below confirm.
    for (const char* b : {"InvertCheck", "ReducedMotionCheck", "FullscreenCheck", "BatterySaverCheck"})
        p.box(b)->set_pressed(true);
    // One click each takes both buttons off AUTO, to HIGH and to 60 FPS.
    p.click("QualityButton");
    p.click("FrameRateButton");
    // Confirms that the display really changed, since otherwise the checks for a window and no cap
    // would prove nothing.
    ASSERT_TRUE(p.h.app().is_fullscreen());
    ASSERT_EQ(p.h.app().max_fps(), 30);

    p.click("ResetDefaultsButton");
    EXPECT_EQ(p.text("MusicValue"), "60%");
    EXPECT_EQ(p.text("SfxValue"), "80%");
    EXPECT_EQ(p.text("SensitivityValue"), "0.0022");
    EXPECT_FALSE(p.h.app().is_fullscreen()) << "back to a window";
    // A cap of 0 means that the frame rate is not limited.
    EXPECT_EQ(p.h.app().max_fps(), 0) << "the cap is gone";
    // The file is read once after the reset, so all the defaults must have been written by then.
    const json s = p.saved();
    EXPECT_NEAR(s["music_volume"].get<double>(), 0.6, 1e-6);
    EXPECT_NEAR(s["sfx_volume"].get<double>(), 0.8, 1e-6);
    EXPECT_NEAR(s["mouse_sensitivity"].get<double>(), 0.0022, 1e-9);
    for (const char* k : {"invert_y", "reduced_motion", "fullscreen", "battery_saver"}) EXPECT_EQ(s[k], false) << k;
    EXPECT_EQ(s["render_quality"], "auto");
    EXPECT_EQ(s["frame_rate"], "auto");
    EXPECT_EQ(p.text("FrameRateButton"), "AUTO");
    for (const char* b : {"InvertCheck", "ReducedMotionCheck", "FullscreenCheck", "BatterySaverCheck"})
        EXPECT_FALSE(p.box(b)->is_pressed()) << b;
    // The running runner gets the defaults too, not just the file.
    EXPECT_FALSE(p.runner()->invert_y);
    EXPECT_NEAR(p.runner()->mouse_sensitivity, 0.0022, 1e-9);
}

// The place given to the panel decides which rows exist, whether it starts open and who answers
// cancel and back.
TEST(SettingsPanel, WhereItStandsDecidesRowsAndCancel) {
    {
        SCOPED_TRACE("overworld: cancel and back are the pause menu's");
        Panel p;
        p.enter(Where::OVERWORLD);
        int closed = 0;
        // Counts the signal, so that closing is shown to report exactly once and the ignored
        // Escape and back not at all.
        p.panel->closed.connect([&] { ++closed; });
        p.panel->open();
        p.escape();
        p.h.back();
        p.h.step(1);
        EXPECT_TRUE(p.panel->is_open());
        p.click("SettingsBackButton");
        EXPECT_FALSE(p.panel->is_open());
        EXPECT_EQ(closed, 1);
        // The closed panel is hidden but still in the tree here, so its caption can be read. The
        // campaign's panel below takes its whole layer away.
        EXPECT_EQ(p.text("ControlsCaption"), "CONTROLS");
    }
    {
        SCOPED_TRACE("campaign: no overworld rows; it opens at once and goes on cancel");
        Panel p;
        p.enter(Where::CAMPAIGN);
        // No open() call comes before this: in the campaign, building the layer already shows the
        // panel.
        EXPECT_TRUE(p.panel->is_open());
        for (const char* n : {"SensitivitySlider", "InvertCheck", "ControlsReference", "ControlsCaption"})
            EXPECT_FALSE(p.exists(n)) << n;
        p.escape();
        p.h.step(1);
        EXPECT_FALSE(p.exists(SettingsPanel::LAYER_NAME));
    }
}

TEST(SettingsPanel, MainMenuOpensItAndBackClosesItFirst) {
    menu_test::Game g;
    auto* menu = g.open<MainMenu>(MainMenu::PATH);
    ASSERT_NE(menu, nullptr);
    g.h.step_seconds(2.0);
    g.click("SettingsButton");
    ASSERT_TRUE(menu->settings_open());
    EXPECT_EQ(g.text("ControlsCaption"), "SURFACE EXPEDITION CONTROLS");
    // With nothing open a back request would end the program, so the panel has to take it before
    // the menu does.
    g.h.back();
    EXPECT_TRUE(g.h.step(1)) << "the back request closes the panel, it does not quit";
    EXPECT_FALSE(menu->settings_open());
    // Opened a second time, to show that closing leaves it usable and that Escape closes it too.
    g.click("SettingsButton");
    g.escape();
    EXPECT_FALSE(menu->settings_open());
}

// The window-mode keys change the display without going through the panel, so its box has to be
// brought up to date from outside.
TEST(SettingsPanel, WindowModeKeysWorkEverywhereAndThePanelFollows) {
    Panel p;
    p.enter(Where::OVERWORLD);
    p.panel->open();
    p.h.key("F11", true);
    p.h.step(1);
    // If the repeat counted as a new press, the mode would switch back and the fullscreen check
    // below would fail.
    p.h.key_repeat("F11");  // held: the system repeats it, the mode stays switched once
    p.h.key("F11", false);
    p.h.step(1);
    EXPECT_TRUE(p.h.app().is_fullscreen());
    EXPECT_EQ(p.saved()["fullscreen"], true);
    EXPECT_TRUE(p.box("FullscreenCheck")->is_pressed());
    // Alt+Enter, with the accept key's focused button not pressed by it.
    p.h.key("Left Alt", true);
    p.h.step(1);
    p.h.tap_key("Return");
    p.h.key("Left Alt", false);
    p.h.step(1);
    EXPECT_FALSE(p.h.app().is_fullscreen());
    EXPECT_FALSE(p.box("FullscreenCheck")->is_pressed());
    // Return is also the accept key, so a panel that is still open shows that the combination
    // pressed no close button.
    EXPECT_TRUE(p.panel->is_open());
    // Enter alone is no window-mode key.
    p.h.tap_key("Return");
    p.h.step(1);
    EXPECT_FALSE(p.h.app().is_fullscreen());
}

// Works on the display options alone, without a booted game: a temporary folder holds the save,
// and the host's hooks write down each call.
TEST(DisplayOptions, StoredWindowModeAndQualityApplyAtStart) {
    kel::test::TempDir dir;
    kel::game::ProgressPlatform pp;
    pp.data_dir = dir.path();
    std::vector<std::string> calls;
    {
        // The first manager is gone at the end of this block, so the second one has to get its
        // values from the file and not from shared memory.
        ChronoSaveManager save(pp);
        save.data["fullscreen"] = true;
        save.data["render_quality"] = "high";
        save.save_now();
    }
    ChronoSaveManager save(pp);
    kel::game::DisplayHost host;
    host.set_fullscreen = [&](bool on) { calls.push_back(on ? "fullscreen" : "windowed"); };
    host.set_render_quality = [&](const std::string& t) { calls.push_back("quality " + t); };
    DisplayOptions d(save, host);
    d.apply_stored();
    // Comparing the whole list also fixes the order, window mode before quality, and shows that
    // neither is applied twice.
    EXPECT_EQ(calls, (std::vector<std::string>{"fullscreen", "quality high"}));
    d.set_render_quality("ultra");
    EXPECT_EQ(d.render_quality(), "high") << "an unknown tier is ignored";
    // The circle runs auto, high, low, so low leads back to auto. An unknown name starts there as
    // well.
    EXPECT_EQ(DisplayOptions::next_quality("low"), "auto");
    EXPECT_EQ(DisplayOptions::next_quality("bogus"), "auto");
}

TEST(DisplayOptions, FrameRateGoalByModeBatteryAndRenderer) {
    struct Case { const char* mode; bool battery, software; int fps; };
    // Only "auto" looks at the renderer: with software drawing it aims for 60, or 30 on battery
    // saver, and otherwise it gives 0. A number counts on both kinds and is lowered to 30 by the
    // battery saver. "off" is 0, and "bogus" is treated as auto, hence 60.
    for (const Case c : {Case{"auto", false, true, 60}, {"auto", true, true, 30}, {"auto", false, false, 0},
                         {"auto", true, false, 0}, {"60", false, false, 60}, {"60", true, true, 30},
                         {"30", false, true, 30}, {"off", false, true, 0}, {"bogus", false, true, 60}}) {
        EXPECT_EQ(DisplayOptions::resolution_goal_fps(c.mode, c.battery, c.software), c.fps)
            << c.mode << (c.battery ? " battery" : "") << (c.software ? " software" : " gpu");
    }
    // "off" is the last mode of the circle, so it leads back to "auto", and so does an unknown
    // name.
    EXPECT_EQ(DisplayOptions::next_frame_rate("off"), "auto");
    EXPECT_EQ(DisplayOptions::next_frame_rate("bogus"), "auto");

    // The stored mode reaches the hook at start; an unknown one is ignored and reads as "auto".
    kel::test::TempDir dir;
    kel::game::ProgressPlatform pp;
    pp.data_dir = dir.path();
    ChronoSaveManager save(pp);
    save.data["frame_rate"] = 30;   // not a string: "auto"
    std::vector<std::string> calls;
    kel::game::DisplayHost host;
    // The hook receives the mode together with the battery flag, because the goal depends on both.
    host.set_frame_rate = [&](const std::string& m, bool b) { calls.push_back(m + (b ? " battery" : "")); };
    DisplayOptions d(save, host);
    d.apply_stored();
    d.set_frame_rate("120");
    d.set_frame_rate("30");
    d.set_battery_saver(true);
    // Loading gives the first entry. "120" is ignored and adds none, "30" adds the second, and the
    // battery saver repeats the current mode with its flag set.
    EXPECT_EQ(calls, (std::vector<std::string>{"auto", "30", "30 battery"}));
    EXPECT_EQ(d.frame_rate(), "30");
}

// The subtitle rows start on their defaults, step through their choices with each click, and
// return to the defaults on reset. The controls text depends on the input device last brought into
// use.
TEST(SettingsPanel, TheSubtitleRowsStoreAndTheReferenceFollowsTheDevice) {
    using kel::game::SubtitleOptions;
    Panel p;
    p.enter(Where::OVERWORLD);
    p.panel->open();
    p.h.step(1);
    EXPECT_TRUE(p.box("SubtitlesShownCheck")->is_pressed());
    EXPECT_EQ(p.text("SubtitleSizeButton"), "MEDIUM");
    EXPECT_EQ(p.text("SubtitleBackgroundButton"), "80%");

    // The label takes the click for its check box, as on the other rows.
    p.click("SubtitlesShownLabel");
    p.click("SubtitleSizeButton");
    p.click("SubtitleBackgroundButton");
    p.click("SubtitleBackgroundButton");
    EXPECT_FALSE(p.box("SubtitlesShownCheck")->is_pressed());
    EXPECT_EQ(p.text("SubtitleSizeButton"), "LARGE");
    EXPECT_EQ(p.text("SubtitleBackgroundButton"), "NONE");  // 80% -> 100% -> none
    const json settings = p.saved();
    EXPECT_EQ(settings[SubtitleOptions::SHOWN], false);
    // The size is stored as a number and not by its name; LARGE is 2.
    EXPECT_EQ(settings[SubtitleOptions::SIZE], 2);
    EXPECT_FLOAT_EQ(settings[SubtitleOptions::BACKGROUND].get<float>(), 0.0f);
    p.click("SubtitleSizeButton");
    EXPECT_EQ(p.text("SubtitleSizeButton"), "SMALL");  // wraps

    // Called directly instead of through its button. It has to cover the subtitle rows as well as
    // the older ones.
    p.panel->reset_defaults();
    EXPECT_TRUE(p.box("SubtitlesShownCheck")->is_pressed());
    EXPECT_EQ(p.text("SubtitleSizeButton"), "MEDIUM");

    // The controls reference names the keys, then the pad's buttons once a pad is used.
    EXPECT_EQ(p.text("ControlsReference"), SettingsPanel::REFERENCE);
    kel::InputEvent plug;
    // A connection event with pressed set stands for a pad being plugged in. It is enough to
    // change the text, with no pad button pressed.
    plug.type = kel::InputType::PAD_CONNECTION;
    plug.pad_kind = kel::PadKind::PLAYSTATION;
    plug.pressed = true;
    p.h.app().inject(plug);
    p.h.step(2);
    const std::string pad = p.text("ControlsReference");
    EXPECT_EQ(pad.find("RIGHT-CLICK"), std::string::npos) << pad;
    // The expected name is asked of the same prompt lookup, so the check follows the pad kind
    // instead of fixing one symbol.
    EXPECT_NE(pad.find(kel::InputPrompt::glyph("astrolabe_toggle") + " astrolabe"), std::string::npos) << pad;
    // A brace left in the text would mean that a placeholder was not replaced by a button name.
    EXPECT_EQ(pad.find('{'), std::string::npos) << pad;
}
