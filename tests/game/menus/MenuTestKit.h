// Helpers for the menu screens' tests: the game booted headless, the save store to set
// up a case, stub screens to leave to, and presses delivered as real pointer input.
#pragma once

#include "engine/core/SceneTree.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "game/flight/SectorDefs.h"
#include "game/menus/SettingsPanel.h"
#include "game/progress/ChronoSaveManager.h"
#include "game/progress/Rewards.h"
#include "game/services/Services.h"
#include "support/game/GameHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace menu_test {

using kel::game::ChronoSaveManager;

/// The game booted headless, before any screen is entered.
struct Game {
    kel::test::GameHarness h;

    Game() { EXPECT_TRUE(h.ok()) << h.error(); }

    ChronoSaveManager& save() { return kel::game::Services::get()->save(); }
    /// Levels first..last (indices) get `stars`; saved.
    void star(int first, int last, int stars = 1) {
        for (int i = first; i <= last; ++i) save().data["sector_stars"][std::to_string(i)] = stars;
        save().save_now();
    }
    void star_all(int stars = 1) { star(0, kel::game::SectorDefs::count() - 1, stars); }
    void set_dust(int dust) {
        kel::game::Rewards::state(save())["dust"] = dust;
        save().save_now();
    }
    /// Replaces a screen by an empty node, so that switching to it can be seen cheaply.
    void stub(const std::string& path) {
        h.tree().screens().add(path, [path] { return std::make_unique<kel::Node>("Stub:" + path); });
    }
    std::string screen() const { return const_cast<kel::test::GameHarness&>(h).tree().current_screen_path(); }

    template <class T>
    T* open(const std::string& path) {
        EXPECT_TRUE(h.start(path)) << path;
        h.step(1);
        return dynamic_cast<T*>(h.tree().current_screen());
    }

    /// The settings panel alone on a screen of its own, opened as `where` opens it.
    kel::game::SettingsPanel* open_settings(kel::game::SettingsPanel::Where where) {
        h.tree().screens().add("test/Settings", [where] {
            auto root = std::make_unique<kel::Node>("SettingsHost");
            root->add_child(kel::game::SettingsPanel::make_layer(where));
            return root;
        });
        EXPECT_TRUE(h.start("test/Settings"));
        auto* panel = h.find<kel::game::SettingsPanel>(kel::game::SettingsPanel::NAME);
        EXPECT_NE(panel, nullptr);
        if (!panel) return nullptr;
        panel->open();
        h.step(1);
        return panel;
    }

    kel::Button* button(const std::string& name) { return h.find<kel::Button>(name); }
    std::string text(const std::string& name) {
        if (auto* l = h.find<kel::Label>(name)) return l->text();
        if (auto* b = h.find<kel::Button>(name)) return b->text();
        return "<nothing named " + name + ">";
    }
    bool exists(const std::string& name) { return h.find(name) != nullptr; }

    /// A left click at the middle of a control, as the mouse gives it.
    void click(kel::Control* c) {
        ASSERT_NE(c, nullptr);
        glm::vec2 p = c->screen_transform().xform(c->size() * 0.5f);
        h.mouse_motion(p);
        h.mouse_button(kel::MouseButton::LEFT, true, p);
        h.step(1);
        h.mouse_button(kel::MouseButton::LEFT, false, p);
        h.step(1);
    }
    void click(const std::string& name) {
        auto* c = h.find<kel::Control>(name);
        ASSERT_NE(c, nullptr) << name;
        click(c);
    }
    /// A finger tap at the middle of a control.
    void tap(const std::string& name) {
        auto* c = h.find<kel::Control>(name);
        ASSERT_NE(c, nullptr) << name;
        glm::vec2 p = c->screen_transform().xform(c->size() * 0.5f);
        h.touch(kel::TouchPhase::PRESS, p);
        h.step(1);
        h.touch(kel::TouchPhase::RELEASE, p);
        h.step(1);
    }
    void escape() { h.tap_key("Escape"); h.step(1); }
};

} // namespace menu_test
