// The settings panel's additions for players' needs: the master volume, the ACCESS page's
// switches, colour vision and interface scale. Each is saved and applied at once, shown again
// after a restart, and a save from before them (or with odd values) loads.
#include "engine/audio/AudioServer.h"
#include "engine/audio/Decibel.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Range.h"
#include "game/art/SectorArt.h"
#include "game/menus/ButtonLegend.h"
#include "game/menus/LevelSelect.h"
#include "game/menus/MainMenu.h"
#include "game/menus/SettingsPanel.h"
#include "game/progress/PlayerOptions.h"
#include "MenuTestKit.h"

#include <fstream>

using kel::CheckBox;
using kel::Slider;
using kel::game::ChronoSaveManager;
using kel::game::PlayerOptions;
using kel::game::SectorArt;
using kel::game::SettingsPanel;
using Where = kel::game::SettingsPanel::Where;
using nlohmann::json;

namespace {

// Each Panel is a whole game with its own settings panel. Tests drive the controls by name through
// h, then compare three views of a setting: the file on disk, the loaded save and the live audio
// or art state.
struct Panel : menu_test::Game {
    SettingsPanel* panel = nullptr;

    void enter(Where where = Where::MAIN_MENU) {
        panel = open_settings(where);
        // A failed ASSERT leaves only enter(), not the test that called it, and it needs a
        // function returning void.
        ASSERT_NE(panel, nullptr);
    }
    void page(const char* tab) {
        click(tab);
        h.step(1);
    }
    json saved() {
        std::ifstream in(h.data_dir() / ChronoSaveManager::SAVE_FILE);
        // The file is read afresh on each call, so this shows what has really reached the disk.
        // With exceptions off, unreadable text yields a discarded value instead of a throw at this
        // point.
        return json::parse(in, nullptr, false);
    }
    /// As at the next start: the file read again and the options applied.
    void restart_on(const json& file) {
        {
            // The inner block closes the stream, which flushes the text before load_save() opens
            // the same file.
            std::ofstream out(h.data_dir() / ChronoSaveManager::SAVE_FILE);
            out << file.dump(2);
        }
        save().load_save();
        // These setters take their values from save(), so they must come after the load.
        SectorArt::set_interface_scale(float(PlayerOptions::interface_scale(save())));
        SectorArt::set_colour_vision(PlayerOptions::colour_vision(save()));
        SettingsPanel::apply_master_volume();
    }
    CheckBox* box(const char* name) { return h.find<CheckBox>(name); }
    float master_db() {
        kel::AudioServer& a = kel::game::Services::get()->audio();
        return a.bus_volume_db(a.bus_index("Master"));
    }
};

// by_default is the state expected in a fresh save. The table holds both true and false defaults,
// so the tests check switching on as well as switching off.
const struct {
    const char* box;
    const char* key;
    bool by_default;
} SWITCHES[] = {
    {"AimToggleCheck", PlayerOptions::AIM_TOGGLE, false},
    {"SprintToggleCheck", PlayerOptions::SPRINT_TOGGLE, false},
    {"ChargeToggleCheck", PlayerOptions::CHARGE_TOGGLE, false},
    {"CameraShakeCheck", PlayerOptions::CAMERA_SHAKE, true},
    {"ScreenFlashCheck", PlayerOptions::SCREEN_FLASH, true},
};

} // namespace

TEST(AccessOptions, EverySwitchSavesAtOnceAndShowsAgainAfterARestart) {
    // Declared outside the block so that it outlives the first game, which is gone before the
    // second one is built.
    json file;
    {
        Panel p;
        p.enter();
        p.page("AccessTab");
        for (const auto& s : SWITCHES) {
            SCOPED_TRACE(s.box);
            ASSERT_NE(p.box(s.box), nullptr);
            EXPECT_EQ(p.box(s.box)->is_pressed(), s.by_default);
            p.click(std::string(s.box));
            // For AimToggleCheck the default is false, so one click must put true in the file. No
            // frame is stepped in between by the test. The next line checks the loaded save rather
            // than the disk.
            EXPECT_EQ(p.saved()[s.key], !s.by_default) << "saved at once";
            EXPECT_EQ(PlayerOptions::flag(p.save(), s.key), !s.by_default) << "read by the game at once";
        }
        file = p.saved();
    }
    Panel p;
    p.restart_on(file);
    p.enter();
    p.page("AccessTab");
    // Every switch was flipped, so a panel that ignored the file and showed defaults would fail on
    // each row.
    for (const auto& s : SWITCHES) EXPECT_EQ(p.box(s.box)->is_pressed(), !s.by_default) << s.box;

    p.page("GeneralTab");
    p.click("ResetDefaultsButton");
    // The reset button sits on another page yet must cover these switches too. It has to write the
    // defaults out: an erased key would read as null, which equals neither true nor false.
    for (const auto& s : SWITCHES) EXPECT_EQ(p.saved()[s.key], s.by_default) << s.box << ": reset";
}

TEST(AccessOptions, MasterVolumeScaleAndColourVisionApplyAtOnce) {
    json file;
    {
        Panel p;
        p.enter();
        EXPECT_EQ(p.text("MasterValue"), "100%");
        EXPECT_NEAR(p.master_db(), 0.0f, 1e-3f);
        p.h.find<Slider>("MasterSlider")->set_value(0.5);
        EXPECT_EQ(p.text("MasterValue"), "50%");
        // Half amplitude is about -6.02 dB, against 0 dB at 100%. No step separates this from
        // set_value(), so the slider's own change must reach the bus.
        EXPECT_NEAR(p.master_db(), kel::linear_to_db(0.5f), 1e-3f) << "the Master bus follows at once";
        EXPECT_NEAR(p.saved()[PlayerOptions::MASTER_VOLUME].get<double>(), 0.5, 1e-9);
        // The master level must not be multiplied into the stored music level, which would turn
        // 0.6 into 0.3.
        EXPECT_NEAR(p.saved()["music_volume"].get<double>(), 0.6, 1e-9) << "the music keeps its own level";

        p.page("AccessTab");
        const glm::vec2 view = p.h.tree().viewport_size();
        // The baseline is taken at 100% and with a fixed view size, so the later ratio of 1.3 can
        // come only from the slider.
        const float k100 = SectorArt::ui_scale(view);
        p.h.find<Slider>("InterfaceScaleSlider")->set_value(1.3);
        p.h.step(1);
        EXPECT_NEAR(SectorArt::ui_scale(view), k100 * 1.3f, 1e-4f);
        EXPECT_NEAR(p.saved()[PlayerOptions::INTERFACE_SCALE].get<double>(), 1.3, 1e-9);
        EXPECT_EQ(p.text("InterfaceScaleValue"), "130%") << "the page, laid out again at the new scale, shows it";

        // Four presses go from OFF through the whole cycle and one step beyond. Ending on
        // red_green leaves a value other than the default for the restart to prove. The first
        // entry names std::pair to fix the element type for the rest.
        for (auto [want, stored] : {std::pair{"RED-GREEN", "red_green"}, {"BLUE-YELLOW", "blue_yellow"}, {"OFF", "off"},
                                    {"RED-GREEN", "red_green"}}) {
            p.click("ColourVisionButton");
            EXPECT_EQ(p.text("ColourVisionButton"), want);
            EXPECT_EQ(p.saved()[PlayerOptions::COLOUR_VISION], stored);
            EXPECT_EQ(SectorArt::colour_vision(), stored);
        }
        file = p.saved();
    }
    Panel p;
    p.restart_on(file);
    // Checked before enter(), so the values must come from the restart and not from opening the
    // panel.
    EXPECT_NEAR(p.master_db(), kel::linear_to_db(0.5f), 1e-3f) << "applied again at start";
    EXPECT_EQ(SectorArt::colour_vision(), "red_green");
    EXPECT_NEAR(SectorArt::interface_scale(), 1.3f, 1e-6f);
    p.enter();
    EXPECT_EQ(p.text("MasterValue"), "50%");
    p.page("AccessTab");
    EXPECT_EQ(p.text("ColourVisionButton"), "RED-GREEN");
    EXPECT_EQ(p.text("InterfaceScaleValue"), "130%");
    // SectorArt keeps these settings statically, beyond the life of a Panel. Without putting them
    // back, later tests in the same process would run at 130%.
    SectorArt::set_interface_scale(1.0f);
    SectorArt::set_colour_vision("off");
}

TEST(AccessOptions, SavesFromBeforeAndOddValuesLoad) {
    Panel p;
    json file = p.save().data;
    // Removing the keys imitates an older save, and each getter must then supply its default.
    for (const char* key : {PlayerOptions::MASTER_VOLUME, PlayerOptions::INTERFACE_SCALE, PlayerOptions::COLOUR_VISION})
        file.erase(key);
    // A value other than the usual 0.6 shows that the file was really loaded, not replaced by
    // fresh data.
    file["music_volume"] = 0.3;
    p.restart_on(file);
    EXPECT_DOUBLE_EQ(PlayerOptions::master_volume(p.save()), 1.0);
    EXPECT_DOUBLE_EQ(PlayerOptions::interface_scale(p.save()), 1.0);
    EXPECT_EQ(PlayerOptions::colour_vision(p.save()), "off");
    EXPECT_TRUE(PlayerOptions::camera_shake(p.save()));
    EXPECT_NEAR(p.save().data["music_volume"].get<double>(), 0.3, 1e-9);

    // Numbers out of range: 7 must read as 1.0, and 0.2 must be raised to SCALE_MIN. The next two
    // are an unknown name and a string where a switch is expected.
    file[PlayerOptions::MASTER_VOLUME] = 7;
    file[PlayerOptions::INTERFACE_SCALE] = 0.2;
    file[PlayerOptions::COLOUR_VISION] = "purple";
    file[PlayerOptions::CAMERA_SHAKE] = "loud";
    file["reduced_motion"] = true;
    p.restart_on(file);
    EXPECT_DOUBLE_EQ(PlayerOptions::master_volume(p.save()), 1.0);
    EXPECT_DOUBLE_EQ(PlayerOptions::interface_scale(p.save()), PlayerOptions::SCALE_MIN);
    EXPECT_EQ(PlayerOptions::colour_vision(p.save()), "off");
    EXPECT_FALSE(PlayerOptions::camera_shake(p.save())) << "reduced motion still stops the shake";
}

TEST(AccessOptions, AHeldDirectionRepeatsInMenus) {
    Panel p;
    p.enter();
    kel::Gui* gui = kel::Gui::of(&p.h.tree());
    ASSERT_NE(gui, nullptr);
    p.h.tap_key("Down");  // the first press shows where the focus is
    p.h.step(1);
    ASSERT_TRUE(gui->focus_visible());
    // Names are copied into strings so that each stage can be compared after the focus has moved
    // on.
    const std::string start = gui->focused()->name();
    p.h.key("Down", true);
    p.h.step(1);
    const std::string after_press = gui->focused()->name();
    EXPECT_NE(after_press, start) << "the press moves at once";
    p.h.step_seconds(kel::Gui::REPEAT_DELAY * 0.8);
    EXPECT_EQ(gui->focused()->name(), after_press) << "no repeat before the delay";
    // Together with the wait above, the key is held for the full delay plus one and a half
    // intervals, leaving a margin past the first repeat.
    p.h.step_seconds(kel::Gui::REPEAT_DELAY * 0.2 + kel::Gui::REPEAT_INTERVAL * 1.5);
    const std::string repeated = gui->focused()->name();
    EXPECT_NE(repeated, after_press) << "held, it moves again";
    p.h.key("Down", false);
    p.h.step_seconds(1.0);
    EXPECT_EQ(gui->focused()->name(), repeated) << "let go, it stops";
}

TEST(AccessOptions, TheCreditsNameTheWayToCloseThemOnTheDeviceInHand) {
    menu_test::Game g;
    using kel::InputDevice;
    using kel::PadKind;
    // The pad rows name the same two positions: A and B are swapped on Nintendo pads, so the
    // letters swap as well.
    const struct {
        InputDevice device;
        PadKind kind;
        const char* last_line;
    } cases[] = {
        {InputDevice::TOUCH, PadKind::GENERIC, "Tap to close"},
        {InputDevice::MOUSE, PadKind::GENERIC, "Click to close"},
        {InputDevice::KEYBOARD, PadKind::GENERIC, "Press [ESC] or [ENTER] to close"},
        {InputDevice::GAMEPAD, PadKind::XBOX, "Press [B] or [A] to close"},
        {InputDevice::GAMEPAD, PadKind::NINTENDO, "Press [A] or [B] to close"},
    };
    for (const auto& c : cases) {
        const std::string text = kel::game::MainMenu::credits_text(c.device, c.kind);
        // Only the text after the last newline is compared. With no newline, rfind gives npos,
        // adding 1 wraps to 0, and the whole text is compared.
        EXPECT_EQ(text.substr(text.rfind('\n') + 1), c.last_line);
    }
}

TEST(AccessOptions, TheButtonLegendNamesTheDeviceInHand) {
    using kel::InputDevice;
    using kel::PadKind;
    using kel::game::ButtonLegend;
    // One list of entries serves all devices; text_for() picks the wording from the device and pad
    // kind.
    const auto entries = ButtonLegend::menu_entries();
    EXPECT_EQ(ButtonLegend::text_for(entries, InputDevice::MOUSE, PadKind::GENERIC), "") << "the screen shows what to press";
    EXPECT_EQ(ButtonLegend::text_for(entries, InputDevice::TOUCH, PadKind::GENERIC), "");
    menu_test::Game g;
    EXPECT_EQ(ButtonLegend::text_for(entries, InputDevice::KEYBOARD, PadKind::GENERIC),
              "[\u2191\u2193\u2190\u2192] MOVE    [ENTER] SELECT    [ESC] BACK");
    EXPECT_EQ(ButtonLegend::text_for(entries, InputDevice::GAMEPAD, PadKind::PLAYSTATION),
              "[D-PAD] MOVE    [\u2715] SELECT    [\u25cb] BACK");
    // On a menu, the line follows the device: empty for the mouse, the keys once one is pressed.
    auto* ls = g.open<kel::game::LevelSelect>(kel::game::LevelSelect::PATH);
    ASSERT_NE(ls, nullptr);
    // Moving the mouse first makes it the device in hand, so the key tap below is a real change of
    // device. Each step gives the legend a frame to follow.
    g.h.mouse_motion({100, 100}, {40, 0});
    g.h.step(1);
    EXPECT_EQ(g.text(ButtonLegend::NAME), "");
    g.h.tap_key("Down");
    g.h.step(1);
    EXPECT_EQ(g.text(ButtonLegend::NAME), "[\u2191\u2193\u2190\u2192] MOVE    [ENTER] SELECT    [ESC] BACK");
}
