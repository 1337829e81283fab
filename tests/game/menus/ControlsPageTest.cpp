// Rebinding from the settings panel's CONTROLS page: a new control drives the action and
// renames its prompts, a taken control swaps, the choice survives a restart, and saves from
// before (or with names nobody knows) load.
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/input/InputPrompt.h"
#include "engine/ui/Gui.h"
#include "game/menus/SettingsPanel.h"
#include "game/services/ControlBindings.h"
#include "game/services/DeviceWording.h"
#include "support/VirtualPad.h"
#include "MenuTestKit.h"

#include <fstream>

using kel::Input;
using kel::InputDevice;
using kel::InputPrompt;
using kel::PadAxis;
using kel::PadButton;
using kel::PadKind;
using kel::game::ChronoSaveManager;
using kel::game::ControlBindings;
using kel::game::DeviceWording;
using kel::game::SettingsPanel;
using Where = kel::game::SettingsPanel::Where;
using nlohmann::json;

namespace {

// Fixture of this suite: the harness and menu helpers come from the base, and the settings panel
// is kept as a pointer that is null until enter() has run. keys(), pad() and held_by_key() don't
// touch the panel, so a test may call them before the settings are opened, as the restart test
// does.
struct Page : menu_test::Game {
    SettingsPanel* panel = nullptr;

    // Opens the settings and goes to the CONTROLS tab. From the main menu the page starts on the
    // campaign's actions, so a test that needs a surface row such as jump clicks
    // "SurfaceBindingsButton" next. The ASSERT macros need a function that returns void, which is
    // why the panel is handed over through the field.
    void enter(Where where = Where::MAIN_MENU) {
        panel = open_settings(where);
        ASSERT_NE(panel, nullptr);
        click("ControlsTab");
        ASSERT_EQ(panel->page(), SettingsPanel::Page::CONTROLS);
    }
    // Reads the save file from disk rather than the save in memory, so a match proves that the
    // change was written. Exceptions are turned off in the parse: a file that is absent or broken
    // gives a discarded value and fails the comparison instead of throwing.
    json saved() {
        std::ifstream in(h.data_dir() / ChronoSaveManager::SAVE_FILE);
        return json::parse(in, nullptr, false);
    }
    /// Presses the action's row and then `key`, as a player at the keyboard does.
    void rebind_key(const std::string& action, const std::string& key) {
        // The row's button is named after the action, "jump" giving "jumpBinding". The row must
        // belong to the group of actions on show, and the page must be listening before the key
        // goes down, or the key would only be ordinary input.
        click(action + "Binding");
        ASSERT_TRUE(panel->is_listening());
        h.tap_key(key);
        h.step(1);
    }
    // Names of the action's keyboard-page controls in binding order, mouse buttons included. The
    // order matters to the callers: a rebinding replaces the first entry, which they read with
    // front().
    std::vector<std::string> keys(const std::string& action) {
        std::vector<std::string> out;
        for (const auto& b : ControlBindings::on(action, ControlBindings::Device::KEYS))
            out.push_back(ControlBindings::control_name(b));
        return out;
    }
    // The same list for the gamepad. Axis controls carry their direction in the name, as in
    // "right_trigger+" or "right_y-".
    std::vector<std::string> pad(const std::string& action) {
        std::vector<std::string> out;
        for (const auto& b : ControlBindings::on(action, ControlBindings::Device::PAD))
            out.push_back(ControlBindings::control_name(b));
        return out;
    }
    // Samples the action while the key is down, then lets it go and steps another frame, so the
    // next call starts with the key up. The answer is kept in a local because the release has to
    // come before the return.
    bool held_by_key(const std::string& action, const std::string& key) {
        h.key(key, true);
        h.step(1);
        const bool held = Input::get().is_action_pressed(action);
        h.key(key, false);
        h.step(1);
        return held;
    }
};

// One prompt in two forms: the fixed text for the default keys and a template whose {jump} is
// filled with the current control. With jump on J the second form gives "JUMP WITH [J]".
constexpr DeviceWording::Text JUMP_TEXT{"CROSS THE ROCK \u2014 JUMP WITH SPACE", "CROSS THE ROCK \u2014 JUMP WITH {jump}"};

} // namespace

TEST(ControlsPage, ARebindingDrivesTheActionAndRenamesItsPrompts) {
    Page p;
    p.enter();
    p.click("SurfaceBindingsButton");
    // The baseline: Space has to drive jump here, or its letting go after the rebinding would
    // prove nothing.
    ASSERT_TRUE(p.held_by_key("jump", "Space"));
    EXPECT_EQ(DeviceWording::wording(JUMP_TEXT), JUMP_TEXT.keys) << "the written text while the keys are the defaults";
    EXPECT_EQ(SettingsPanel::reference_text(), SettingsPanel::REFERENCE);

    p.rebind_key("jump", "J");
    EXPECT_FALSE(p.panel->is_listening());
    EXPECT_TRUE(p.held_by_key("jump", "J"));
    EXPECT_FALSE(p.held_by_key("jump", "Space")) << "the old key lets go of the action";
    EXPECT_EQ(p.text("jumpBinding"), "[J]");
    EXPECT_EQ(InputPrompt::format("{jump} to jump", InputDevice::KEYBOARD, PadKind::XBOX), "[J] to jump");
    EXPECT_EQ(DeviceWording::wording(JUMP_TEXT), "CROSS THE ROCK \u2014 JUMP WITH [J]");
    EXPECT_NE(SettingsPanel::reference_text().find("[J] jump"), std::string::npos) << SettingsPanel::reference_text();
    // The whole object is compared, so a "pad" section or an entry for an untouched action would
    // fail the test.
    EXPECT_EQ(p.saved()["bindings"], json::parse(R"({"keys": {"jump": ["J"]}})")) << "saved at once, only what changed";

    // The campaign's actions are their own: Space still burns there.
    EXPECT_TRUE(p.held_by_key("burn", "Space"));

    p.click("ResetControlsButton");
    EXPECT_TRUE(p.held_by_key("jump", "Space"));
    EXPECT_EQ(DeviceWording::wording(JUMP_TEXT), JUMP_TEXT.keys);
    // After a reset the key stays in the save with an empty object, since no action differs from
    // its default any longer.
    EXPECT_EQ(p.saved()["bindings"], json::object());
}

// Runs a table of rebindings through the panel and checks both sides of each swap. Every case
// builds its own Page, because the expected names assume that all other actions still have their
// defaults.
TEST(ControlsPage, ATakenControlSwaps) {
    struct Case {
        const char* what;
        ControlBindings::Device device;
        const char* action;
        const char* control;
        const char* swapped_with;
        // Expected controls after the rebinding. The list for the other action is compared in
        // full, while of the action's own list just the first entry is checked, since further
        // controls may stay behind it.
        std::vector<std::string> mine, theirs;
    };
    // The other action gets the control that was given up, in the slot it lost. Jump moves from
    // Space to E, so interact gets Space. When jump takes Up, the second key of move_forward, the
    // list W, Up becomes W, Space: the first key is not disturbed.
    const Case cases[] = {
        {"a key another action has first", ControlBindings::Device::KEYS, "jump", "E", "interact", {"E"}, {"Space"}},
        {"a key another action has second", ControlBindings::Device::KEYS, "jump", "Up", "move_forward", {"Up"}, {"W", "Space"}},
        {"a pad button", ControlBindings::Device::PAD, "jump", "x", "interact", {"x"}, {"a"}},
        {"a trigger for a button", ControlBindings::Device::PAD, "pulse", "right_trigger+", "hook_grapple",
         {"right_trigger+"}, {"right_shoulder"}},
        {"a campaign key", ControlBindings::Device::KEYS, "aim_more", "Left", "aim_turn_left", {"Left"}, {"Up"}},
        {"its own control again", ControlBindings::Device::KEYS, "interact", "E", "", {"E"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Page p;
        p.enter();
        // The name is parsed for the device of the case, and the result has to be checked before
        // it is dereferenced below.
        auto control = ControlBindings::parse(c.control, c.device);
        ASSERT_TRUE(control);
        EXPECT_TRUE(p.panel->rebind(c.action, *control));
        const auto mine = c.device == ControlBindings::Device::KEYS ? p.keys(c.action) : p.pad(c.action);
        ASSERT_FALSE(mine.empty());
        EXPECT_EQ(mine.front(), c.mine.front());
        // A case that names no partner skips the swap checks: giving interact the E it already has
        // must succeed and leave E in front.
        if (*c.swapped_with) {
            EXPECT_EQ(c.device == ControlBindings::Device::KEYS ? p.keys(c.swapped_with) : p.pad(c.swapped_with), c.theirs);
            EXPECT_NE(p.text("ControlsStatus").find("SWAPPED"), std::string::npos) << p.text("ControlsStatus");
        }
    }
    {
        SCOPED_TRACE("the menus keep Esc, Start and the left button");
        Page p;
        p.enter();
        // The first element is spelled as std::pair so that the list's type can be deduced; the
        // braces after it convert to that type. Both controls parse as valid names, and it is
        // rebind() that refuses them.
        for (auto [name, device] : {std::pair{"Escape", ControlBindings::Device::KEYS}, {"start", ControlBindings::Device::PAD}}) {
            auto control = ControlBindings::parse(name, device);
            ASSERT_TRUE(control) << name;
            EXPECT_FALSE(p.panel->rebind("jump", *control)) << name;
        }
        // A refused control must leave the old binding whole, so jump still has Space and nothing
        // else after both attempts.
        EXPECT_EQ(p.keys("jump"), std::vector<std::string>{"Space"});
    }
}

// The blocks share one Page and run in order: bindings, the page on show and the device carry over
// from one to the next. Moving a block changes what the later ones start from.
TEST(ControlsPage, ListeningTakesTheDeviceOfItsPageAndGivesUp) {
    Page p;
    p.enter();
    p.click("SurfaceBindingsButton");
    {
        SCOPED_TRACE("Esc gives up, the control stays");
        p.click("interactBinding");
        // While it listens, the row shows the request in place of the control's name.
        EXPECT_EQ(p.text("interactBinding"), "PRESS A KEY");
        p.escape();
        EXPECT_FALSE(p.panel->is_listening());
        EXPECT_EQ(p.keys("interact"), std::vector<std::string>{"E"});
        EXPECT_TRUE(p.panel->is_open()) << "the Esc that gave up does not close the panel";
    }
    {
        SCOPED_TRACE("the right mouse button is a keyboard-page control");
        p.click("pulseBinding");
        glm::vec2 at{10.0f, 10.0f};
        p.h.mouse_button(kel::MouseButton::RIGHT, true, at);
        p.h.step(1);
        p.h.mouse_button(kel::MouseButton::RIGHT, false, at);
        p.h.step(1);
        EXPECT_EQ(p.keys("pulse").front(), "mouse_right");
        // hook_grapple had the right button first and G second. Pulse took the button and handed
        // over its Q, which lands in the first slot, so the list reads Q, G.
        EXPECT_EQ(p.keys("hook_grapple"), (std::vector<std::string>{"Q", "G"})) << "swapped";
    }
    {
        SCOPED_TRACE("the pad page listens to the pad: a button, then a stick pushed");
        kel::test::VirtualPad pad(p.h, PadKind::PLAYSTATION);
        p.h.step(2);
        p.click("PadBindingsButton");
        p.click("crouchBinding");
        pad.tap(PadButton::RIGHT_STICK);
        p.h.step(2);
        EXPECT_EQ(p.pad("crouch"), std::vector<std::string>{"right_stick"});
        EXPECT_EQ(p.text("crouchBinding"), "[R3]") << "named as the pad in hand names it";
        p.click("jumpBinding");
        // The push goes to the negative side of the axis, which is why the stored name ends in a
        // minus sign. The stick is then brought back to zero, so it is at rest before the next
        // block starts to listen.
        pad.set(PadAxis::RIGHT_Y, -0.9f);
        p.h.step(2);
        pad.set(PadAxis::RIGHT_Y, 0.0f);
        p.h.step(2);
        EXPECT_EQ(p.pad("jump").front(), "right_y-");
    }
    {
        SCOPED_TRACE("nothing pressed: it gives up by itself");
        p.click("pulseBinding");
        // Half a second more than the limit, so the wait is surely over when the state is read.
        p.h.step_seconds(SettingsPanel::LISTEN_SECONDS + 0.5);
        EXPECT_FALSE(p.panel->is_listening());
    }
}

TEST(ControlsPage, BindingsSurviveARestartAndOlderSavesLoad) {
    json stored;
    {
        // The save is made by a real rebinding, not written by hand, and this Page is gone before
        // the next one is built. Only the JSON copy crosses over, as it would between two runs of
        // the game.
        Page p;
        p.enter();
        p.click("SurfaceBindingsButton");
        p.rebind_key("sprint", "Z");
        stored = p.saved();
    }
    ASSERT_TRUE(stored.contains("bindings"));
    // Imitates a start of the game on a given save. The order counts: the file is written, the
    // save manager reads it, and then the bindings are taken from the loaded data.
    auto restart_with = [](const json& file, Page& p) {
        {
            // The stream lives in its own block so that it is closed, and the text flushed to
            // disk, before load_save() reads the file.
            std::ofstream out(p.h.data_dir() / ChronoSaveManager::SAVE_FILE);
            out << file.dump(2);
        }
        p.save().load_save();
        ControlBindings::load(p.save());
    };
    {
        SCOPED_TRACE("a restart on that save");
        Page p;
        restart_with(stored, p);
        // Checked before the settings are opened: the loaded binding works without the page having
        // been built.
        EXPECT_TRUE(p.held_by_key("sprint", "Z"));
        p.enter();
        p.click("SurfaceBindingsButton");
        EXPECT_EQ(p.text("sprintBinding"), "[Z] [SHIFT]") << "shown again: the first Shift gave way, the second stays";
    }
    {
        SCOPED_TRACE("a save from before bindings were kept");
        Page p;
        json old = stored;
        old.erase("bindings");
        old["music_volume"] = 0.25;
        restart_with(old, p);
        EXPECT_TRUE(p.held_by_key("sprint", "Left Shift"));
        EXPECT_NEAR(p.save().data["music_volume"].get<double>(), 0.25, 1e-9) << "the rest of the save loads";
    }
    {
        SCOPED_TRACE("names nobody knows are dropped with a warning");
        Page p;
        json odd = stored;
        // Each entry is bad in its own way: an unknown key, an unknown action, a key the menus
        // keep, an axis direction that is not accepted, and a number where a list belongs.
        odd["bindings"] = json::parse(R"({"keys": {"jump": ["Nonesuch Key"], "teleport": ["K"], "pulse": ["K", "Escape"]},
                                          "pad": {"interact": ["left_trigger-"], "jump": 7}})");
        restart_with(odd, p);
        EXPECT_EQ(p.keys("jump"), std::vector<std::string>{"Space"}) << "nothing usable: the default stays";
        // Lists are filtered entry by entry: Escape is dropped and K stays. The K asked for by the
        // unknown action does not get in the way.
        EXPECT_EQ(p.keys("pulse"), std::vector<std::string>{"K"});
        EXPECT_EQ(p.pad("interact"), std::vector<std::string>{"x"});
        for (const char* w : {"Nonesuch Key", "teleport", "Escape", "left_trigger-"})
            EXPECT_TRUE(p.h.log().contains(w)) << w;
    }
}

TEST(ControlsPage, APadAloneReachesEveryPageAndRebinds) {
    Page p;
    p.enter();
    kel::test::VirtualPad pad(p.h, PadKind::XBOX);
    p.h.step(2);
    kel::Gui* gui = kel::Gui::of(&p.h.tree());
    // Three frames after each press let the focus, the page or the listening settle before the
    // next check.
    auto press = [&](PadButton b) {
        pad.tap(b);
        p.h.step(3);
    };
    press(PadButton::DPAD_DOWN);  // shows the focus
    ASSERT_TRUE(gui->focus_visible());
    // Walks up until the tab has the focus. The limit of six presses turns a broken focus path
    // into a failed assertion below instead of an endless loop.
    for (int i = 0; i < 6 && gui->focused()->name() != "ControlsTab"; ++i) press(PadButton::DPAD_UP);
    ASSERT_EQ(gui->focused()->name(), "ControlsTab");
    press(PadButton::DPAD_RIGHT);
    EXPECT_EQ(gui->focused()->name(), "AccessTab");
    press(PadButton::A);
    EXPECT_EQ(p.panel->page(), SettingsPanel::Page::ACCESS);
    EXPECT_EQ(gui->focused()->name(), "AccessTab") << "the focus stays on the tab pressed";
    press(PadButton::DPAD_LEFT);
    press(PadButton::A);
    ASSERT_EQ(p.panel->page(), SettingsPanel::Page::CONTROLS);
    // Down to the device switch, over to GAMEPAD, down the campaign's rows to BURN.
    press(PadButton::DPAD_DOWN);
    // Coming down from the tabs may land on either half of the switch, so the step to the right is
    // taken only from the keyboard half.
    if (gui->focused()->name() == "KeyboardBindingsButton") press(PadButton::DPAD_RIGHT);
    ASSERT_EQ(gui->focused()->name(), "PadBindingsButton");
    press(PadButton::A);
    ASSERT_EQ(p.panel->shown_device(), SettingsPanel::BindDevice::PAD);
    for (int i = 0; i < 6 && gui->focused()->name() != "burnBinding"; ++i) press(PadButton::DPAD_DOWN);
    ASSERT_EQ(gui->focused()->name(), "burnBinding");
    press(PadButton::A);
    // Still listening after the A that opened the row: that press was not taken as the new
    // control.
    ASSERT_TRUE(p.panel->is_listening());
    press(PadButton::Y);
    // The binding is stored under the lower-case name "y", while the row shows the label of the
    // pad in hand, "[Y]".
    EXPECT_EQ(p.pad("burn"), std::vector<std::string>{"y"});
    EXPECT_EQ(p.text("burnBinding"), "[Y]");
}

// Starts the screen straight on the controls path, with no pointer used at all, so the focus has
// to be placed by the screen itself. Page is not used because its enter() clicks; the panel is
// looked up by name instead.
TEST(ControlsPage, KeysAloneReachTheGeneralPage) {
    menu_test::Game g;
    ASSERT_TRUE(g.h.start(SettingsPanel::CONTROLS_PATH));
    g.h.step(3);
    kel::Gui* gui = kel::Gui::of(&g.h.tree());
    auto tap = [&](const char* key) {
        g.h.tap_key(key);
        g.h.step(3);
    };
    ASSERT_NE(gui->focused(), nullptr);
    EXPECT_EQ(gui->focused()->name(), "KeyboardBindingsButton");
    tap("Up");
    EXPECT_EQ(gui->focused()->name(), "GeneralTab");
    tap("Return");
    auto* panel = g.h.find<SettingsPanel>(SettingsPanel::NAME);
    EXPECT_EQ(panel->page(), SettingsPanel::Page::GENERAL);
    tap("Down");
    EXPECT_EQ(gui->focused()->name(), "MasterSlider");
    tap("Left");
    EXPECT_EQ(g.text("MasterValue"), "95%") << "the focused slider takes the arrows";
}
