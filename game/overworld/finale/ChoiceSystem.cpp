/*
 * Runs one decision card at a time as a small state machine held in _active and _applied. A
 * non-empty _active means a card is up, and _applied separates the choosing phase from the
 * consequence phase. Both phases count down the same _left, which choose refills. Buttons, keys
 * and the timeout all go through choose, which hands the option's effect name to apply_effect.
 * What show_choice changes around the card (pause, radio ducking, input mode) is put back by
 * _close, so each way out has to pass through it.
 */
#include "game/overworld/finale/ChoiceSystem.h"

#include "game/overworld/radio/AudioIntegrator.h"

#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/SceneTree.h"
#include "engine/ui/Button.h"
#include "engine/ui/Control.h"
#include "engine/ui/Label.h"
#include "game/services/InputMode.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"
#include "game/services/Sfx.h"

#include <algorithm>
#include <cmath>

namespace kel::game {

namespace {

Services* svc() { return Services::get(); }

} // namespace

// Built on the first call and kept for the whole run, so references into it stay valid. Each
// option lists name, description, consequence and effect, and the effect must match a branch in
// apply_effect or picking it changes nothing. The order of the two options matters as well: the
// first is A, which a timeout takes, so "thruster_gamma" defaults to "continent_snap".
const std::map<std::string, ChoiceSystem::Choice>& ChoiceSystem::choice_defs() {
    static const std::map<std::string, Choice> defs = {
        {"ice_comet",
         {"ICE-COMET INTERCEPT",
          "A rogue ice comet is crossing our flight line. Its mass could bend our course \u2014 or crack the crust if "
          "it strikes.",
          {"ARIS \u2014 GRAV-SKIM", "Slingshot off its pull toward the light.",
           "The comet's pull flings Kelvarine nearer the light, but the crust groans under the strain.", "grav_skim"},
          {"SLATE \u2014 LITHO-SHIELD", "Raise a mountain shield and take the hit.",
           "A new range erupts to meet the impact. The shattered ice falls as steam and the core drinks the heat.",
           "litho_shield"}}},
        {"thruster_gamma",
         {"THRUSTER GAMMA SIEGE",
          "Umbra forces hold the Gamma thruster on the far continent. Without it every burn pulls us off true.",
          {"SLATE \u2014 CONTINENT SNAP", "Shear the fault and cast the siege off.",
           "The fault gives way. Gamma's plate breaks free and the siege sinks with it.", "continent_snap"},
          {"ARIS \u2014 SOLAR FLARE SURF", "Ride the next flare in and burn them off.",
           "The flare scours the siege away and leaves the cryo-lines supercharged.", "solar_flare_surf"}}},
        {"leviathan_escape",
         {"THE HELIOVORE ESCAPE",
          "The Heliovore has Kelvarine in its grip and its tendrils are closing. We break free now or never.",
          {"ARIS \u2014 SUPERNOVA SURF", "Ignite the old star and ride the blast out.",
           "The tachyon beam fires. The old sun tears itself apart \u2014 and Kelvarine rides the shock front.",
           "supernova_surf"},
          {"SLATE \u2014 CONTINENTAL AIR-BRAKE", "Lock the faults and brake into a safe orbit.",
           "Every continent locks at once. Kelvarine shudders, slows and slips out of the Heliovore's reach.",
           "continental_brake"}}},
    };
    return defs;
}

// ALWAYS keeps process running while show_choice has the tree paused; otherwise the countdown
// would freeze and the pause would never lift by itself.
ChoiceSystem::ChoiceSystem() : CanvasLayerNode(NAME, LAYER) { set_process_mode(ProcessMode::ALWAYS); }

ChoiceSystem::~ChoiceSystem() = default;

void ChoiceSystem::ready() {
    _load_card();
    hide();
}

void ChoiceSystem::_load_card() {
    std::unique_ptr<Node> card = SceneLoader::load(CARD_SCENE);
    if (!card) {
        log_error(format("ChoiceSystem: the card %s is missing; no choice can be shown", CARD_SCENE));
        return;
    }
    // The tree takes ownership of the card here; the widget pointers found below are only
    // borrowed, and any the card lacks stay null, which is why later uses test them.
    Node* root = add_child(std::move(card));
    _panel = dynamic_cast<Control*>(root->find_node("Panel"));
    // A card without a "Panel" is scaled by its root instead, provided the root is a Control.
    if (!_panel) _panel = dynamic_cast<Control*>(root);
    _title = dynamic_cast<Label*>(root->find_node("TitleLabel"));
    _desc = dynamic_cast<Label*>(root->find_node("DescLabel"));
    _a = dynamic_cast<Button*>(root->find_node("OptionA"));
    _b = dynamic_cast<Button*>(root->find_node("OptionB"));
    _timer = dynamic_cast<Label*>(root->find_node("TimerLabel"));
    _keys = dynamic_cast<Control*>(root->find_node("ChoiceKeys"));
    if (_a) _a->pressed.connect(this, [this] { choose("A"); });
    if (_b) _b->pressed.connect(this, [this] { choose("B"); });
}

// ---- showing --------------------------------------------------------------------------------

void ChoiceSystem::show_choice(const std::string& choice_id) {
    const auto& defs = choice_defs();
    const auto it = defs.find(choice_id);
    if (it == defs.end() || is_showing() || !tree()) return;
    const Choice& c = it->second;
    _active = choice_id;
    _applied = false;
    _left = COUNTDOWN;
    // No countdown value equals -1, so the first process call is certain to write the timer text.
    _shown_seconds = -1;
    if (_title) _title->set_text(c.title);
    if (_desc) _desc->set_text(c.description);
    if (_a) _a->set_text(c.a.name + "\n" + c.a.desc);
    if (_b) _b->set_text(c.b.name + "\n" + c.b.desc);
    _set_options_shown(true);
    if (Services* s = svc()) {
        // Read before switching to UI, since _close returns to this value; withdraw overwrites it
        // to end in a different mode.
        _mode_before = int(s->input_mode().mode());
        s->input_mode().set_mode(Mode::UI);  // the pointer is free to pick
        s->sfx().play("thermal_warning", -6.0f, 0.8f);
    }
    tree()->set_pause(true);
    // The radio goes on under the card, quieter, so the card has the player's ear.
    if (auto* radio = tree()->find<AudioIntegrator>(AudioIntegrator::NAME)) radio->set_ducked(true);
    show();
    _fit();
    if (_a) _a->grab_focus();
    // A zero step writes "CHOOSE: 15" at once, without using up any time, so the card does not
    // appear with old timer text.
    process(0.0);
}

// Rounds up, so 14.2 s reads 15 and 0.3 s reads 1; the display does not reach 0 while a choice is
// still open.
int ChoiceSystem::seconds_left() const { return _applied || !is_showing() ? 0 : int(std::ceil(_left)); }

// The countdown, then the consequence's stay; both in real time, through the pause.
void ChoiceSystem::process(double dt) {
    if (!is_showing()) return;
    _left -= dt;
    if (_applied) {
        if (_left <= 0.0) _close();
        return;
    }
    if (_left <= 0.0) {
        choose("A");
        // choose has just refilled _left with the consequence's time, so this frame must not go on
        // to the countdown text.
        return;
    }
    const int whole = seconds_left();
    // The label is rewritten only when the whole second changes, not on every frame.
    if (whole != _shown_seconds && _timer) {
        _shown_seconds = whole;
        _timer->set_text(format("CHOOSE: %d", whole));
    }
}

void ChoiceSystem::choose(const std::string& option) {
    if (!is_showing() || _applied || (option != "A" && option != "B")) return;
    const Choice& c = choice_defs().at(_active);
    const Option& o = option == "A" ? c.a : c.b;
    // The phase is switched before apply_effect emits on the bus, so a listener that calls choose
    // again is ignored and cannot apply a second effect.
    _applied = true;
    _left = CONSEQUENCE_SECONDS;
    if (_desc) _desc->set_text("CONSEQUENCE:\n" + (o.consequence.empty() ? std::string("No consequence.") : o.consequence));
    _set_options_shown(false);
    if (Services* s = svc()) s->sfx().play("success", -8.0f, 1.2f);
    apply_effect(o.effect);
}

// Clearing _active first makes is_showing false for whatever the later steps trigger. The options
// are made visible again for the next card, whose texts show_choice fills in.
void ChoiceSystem::_close() {
    _active.clear();
    _applied = false;
    hide();
    _set_options_shown(true);
    if (tree()) {
        tree()->set_pause(false);
        if (auto* radio = tree()->find<AudioIntegrator>(AudioIntegrator::NAME)) radio->set_ducked(false);
    }
    if (Services* s = svc()) s->input_mode().set_mode(Mode(_mode_before));
}

// The two buttons, the timer and the key hint go while the consequence shows.
void ChoiceSystem::_set_options_shown(bool on) {
    for (Control* w : {static_cast<Control*>(_a), static_cast<Control*>(_b), static_cast<Control*>(_timer), _keys})
        if (w) w->set_visible(on);
}

// ---- the effects ----------------------------------------------------------------------------

void ChoiceSystem::apply_effect(const std::string& effect) {
    Services* s = svc();
    if (!s) return;
    PlanetaryStateBus& bus = s->bus();
    // Keeps stability within 0 to 1: 0.2 lowered by 0.3 becomes 0, and 0.9 raised by 0.2 becomes
    // 1.
    auto stability = [&bus](float by) { bus.tectonic_stability = std::clamp(bus.tectonic_stability + by, 0.0f, 1.0f); };
    if (effect == "grav_skim") {
        bus.set_solar_distance(bus.solar_distance() - 0.1f);
        stability(-0.3f);
        bus.tectonic_event.emit(0.9f, glm::vec2(0.5f, 0.5f));
        bus.choice_made.emit("grav_skim");
    } else if (effect == "litho_shield") {
        // The gain stops at 100, so 90 rises by 10 and not 20.
        bus.set_thermal_momentum(std::min(100.0f, bus.thermal_momentum() + 20.0f));
        stability(0.2f);
        bus.choice_made.emit("litho_shield");
        bus.raise_mountain_range.emit(glm::vec2(0.0f, -50.0f));
    } else if (effect == "continent_snap") {
        bus.tectonic_event.emit(1.0f, glm::vec2(-0.3f, 0.5f));
        bus.continent_snapped.emit();
    } else if (effect == "solar_flare_surf") {
        bus.cryo_boost_unlocked.emit();
        bus.choice_made.emit("solar_flare_surf");
    } else if (effect == "supernova_surf") {
        bus.supernova_sequence_started.emit();
    } else if (effect == "continental_brake") {
        bus.continental_brake_engaged.emit();
    }
}

// ---- input and layout -----------------------------------------------------------------------

void ChoiceSystem::unhandled_input(InputEvent& event) {
    if (!is_showing() || _applied) return;
    // Key repeats are ignored, so a key still held from before the card opened does not pick an
    // option by repeating.
    if (event.type != InputType::KEY || !event.pressed || event.echo) return;
    if (event.key == "1") {
        // Only the two choice keys are marked handled; other keys pass on untouched.
        event.handled = true;
        choose("A");
    } else if (event.key == "2") {
        event.handled = true;
        choose("B");
    }
}

void ChoiceSystem::notification(Notification what) {
    CanvasLayerNode::notification(what);
    if (what == Notification::WINDOW_RESIZED) _fit();
}

// The card keeps its design size where the window allows and shrinks in small ones.
void ChoiceSystem::_fit() {
    if (!_panel || !tree()) return;
    const glm::vec2 vp = tree()->viewport_size();
    // The larger of the actual and minimum size is used, so a panel laid out smaller than its
    // content needs is still measured in full.
    const glm::vec2 sz = glm::max(_panel->size(), _panel->minimum_size());
    float fit = 1.0f;
    // The tighter axis decides, and the cap of 1 prevents enlarging. A 1000 by 500 panel in an 800
    // by 600 window gives 0.752 across and 1.104 down, so it is drawn at 0.752. A zero size skips
    // the division and keeps 1.
    if (sz.x > 0.0f && sz.y > 0.0f) fit = std::min({1.0f, vp.x * 0.94f / sz.x, vp.y * 0.92f / sz.y});
    _panel->set_scale(fit);
}

} // namespace kel::game
