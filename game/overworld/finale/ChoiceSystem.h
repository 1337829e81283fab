// ChoiceSystem ("ChoiceSystem", layer 55): the pausing decision card. show_choice fills the
// card from the table of named choices, pauses the whole game, frees the pointer and counts
// down from COUNTDOWN seconds; the player picks one of two options (click, tap, keys 1 / 2,
// or the focused button), or option A is taken when the time runs out. The picked option's
// consequence replaces the description, its effect runs at once on the state bus, and
// CONSEQUENCE_SECONDS later the game resumes and the card goes. Only one option is ever
// applied per card; the countdown and the consequence run in real time through the pause.
//
// The card is the prepared scene scenes/ui/ChoiceCard: a "Panel" holding "TitleLabel",
// "DescLabel", the buttons "OptionA" and "OptionB" and "TimerLabel".
#pragma once

#include "engine/gfx/nodes/CanvasLayerNode.h"

#include <map>
#include <string>

namespace kel {
class Button;
class Control;
class Label;
}

namespace kel::game {

enum class Mode;

class ChoiceSystem : public CanvasLayerNode {
public:
    static constexpr const char* NAME = "ChoiceSystem";
    static constexpr const char* CARD_SCENE = "scenes/ui/ChoiceCard";
    static constexpr int LAYER = 55;
    static constexpr double COUNTDOWN = 15.0;          ///< seconds to choose
    static constexpr double CONSEQUENCE_SECONDS = 3.0; ///< the consequence shows this long

    struct Option {
        std::string name, desc, consequence, effect;
    };
    struct Choice {
        std::string title, description;
        Option a, b;
    };
    /// Every choice the game can show, by id.
    static const std::map<std::string, Choice>& choice_defs();

    ChoiceSystem();
    ~ChoiceSystem() override;

    /// Shows the card for that choice; an id not in the table, or a card already up, does nothing.
    void show_choice(const std::string& choice_id);
    /// Picks "A" or "B" of the card on screen (what its buttons do); ignored once one is applied.
    void choose(const std::string& option);
    /// Takes the card on screen down with no option applied, lifting its pause; the input mode is left at `mode`.
    void withdraw(Mode mode) { if (is_showing()) { _mode_before = int(mode); _close(); } }
    /// Runs an option's effect on the state bus (an unknown effect does nothing).
    static void apply_effect(const std::string& effect);

    /// The choice on the card now ("" when none).
    const std::string& active_choice() const { return _active; }
    bool is_showing() const { return !_active.empty(); }
    /// Whole seconds left to choose, as the timer shows them (0 once chosen).
    int seconds_left() const;

    Control* panel() const { return _panel; }
    Label* title_label() const { return _title; }
    Label* desc_label() const { return _desc; }
    Button* option_a() const { return _a; }
    Button* option_b() const { return _b; }
    Label* timer_label() const { return _timer; }

protected:
    void ready() override;
    void process(double dt) override;
    void unhandled_input(InputEvent& event) override;
    void notification(Notification what) override;

private:
    void _load_card();
    void _close();
    void _set_options_shown(bool on);
    void _fit();

    std::string _active;
    bool _applied = false;
    double _left = 0.0;       // countdown, then the consequence's time
    int _shown_seconds = -1;
    int _mode_before = 1;     // the input mode to go back to (a Mode number)
    Control* _panel = nullptr;
    Label* _title = nullptr;
    Label* _desc = nullptr;
    Button* _a = nullptr;
    Button* _b = nullptr;
    Label* _timer = nullptr;
    Control* _keys = nullptr;  // "ChoiceKeys", the key hint, when the card has one
};

} // namespace kel::game
