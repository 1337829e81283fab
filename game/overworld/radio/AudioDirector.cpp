#include "game/overworld/radio/AudioDirector.h"

#include "engine/core/SceneTree.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"

namespace kel::game {

namespace {

constexpr int ARIS = int(AudioDirector::Speaker::ARIS);
constexpr int SLATE = int(AudioDirector::Speaker::SLATE);
constexpr int VESPERA = int(AudioDirector::Speaker::VESPERA);

struct ScriptLine {
    std::string_view cue;
    int speaker;
    std::string_view text;
};

// Grouped by cue, then by speaker in the order the lines are queued.
constexpr ScriptLine RADIO_SCRIPT[] = {
    {"intro_pancake", ARIS, "Runner, the sun is failing faster than the models said."},
    {"intro_pancake", ARIS, "Every volatile core you harvest is heat we can burn."},
    {"intro_pancake", ARIS, "Three of them will wake the continental thruster."},
    {"intro_pancake", SLATE, "Slate here. The course is marked, Runner. Move."},
    {"intro_pancake", SLATE, "Sun's down to a glow. We don't get a second dawn."},
    {"first_hook", ARIS, "The ridge is too tall to jump. Look for the blue anchors."},
    {"first_hook", ARIS, "Right-click to fire the heat-hook and swing across."},
    {"first_grind", SLATE, "Fault rail under you. Ride it and keep your speed."},
    {"first_grind", SLATE, "Jump off before it ends, or it throws you."},
    {"atmo_clamp", ARIS, "The atmosphere is clamping down on the surface."},
    {"atmo_clamp", ARIS, "Stay near heat. Every degree counts now."},
    {"atmo_clamp", SLATE, "Shield lattice is holding. For now."},
    {"first_burn", ARIS, "The thruster is lit. Open the Astrolabe with T."},
    {"first_burn", ARIS, "Aim the burn down the green corridor toward New Hearth."},
    {"first_freeze", SLATE, "Here comes the freeze. Temperatures are in free fall."},
    {"first_freeze", SLATE, "Umbra drop pods on radar, inbound on the thruster."},
    {"first_freeze", ARIS, "Stay close to the lit thruster, it slows the drain."},
    {"first_freeze", ARIS, "If they start channeling, pulse them with Q."},
    {"umbra_reveal", VESPERA, "Little world. You were promised to the dark."},
    {"umbra_reveal", VESPERA, "Your sun was a candle, and we are the wind."},
    {"umbra_reveal", VESPERA, "The Umbra will collect what is owed."},
    {"umbra_reveal", ARIS, "That's Vespera. The Umbra feed on stolen heat."},
    {"umbra_reveal", ARIS, "Her troopers drain the core while they channel."},
    {"umbra_reveal", SLATE, "Then we don't let them finish. Pulse on sight."},
    {"umbra_reveal", SLATE, "Runner, you're the only gun we've got down there."},
    {"grav_skim", ARIS, "Gravity skim ahead. Let the giant bend our path."},
    {"litho_shield", SLATE, "Lithosphere shields up. Brace for the shear."},
    {"litho_shield", SLATE, "The plates will hold if the core does."},
    {"leviathan", ARIS, "Something enormous is moving out past the belt."},
    {"leviathan", ARIS, "Gravity readings are off the scale."},
    {"leviathan", ARIS, "It's not a star. It's alive."},
    {"leviathan", ARIS, "And it's turning toward our heat."},
    {"leviathan", SLATE, "Leviathan class. Hold your course, nobody panic."},
    {"leviathan", SLATE, "Don't wake it. Don't give it a reason."},
    {"supernova_surf", ARIS, "The old star is going nova!"},
    {"supernova_surf", ARIS, "Ride the shock front, it's our way out."},
    {"supernova_surf", SLATE, "All thrusters, full power. Surf us home!"},
    {"victory", SLATE, "Orbit is holding. Confirm, orbit is holding."},
    {"victory", SLATE, "Kelvarine is warming under a new sun."},
    {"victory", SLATE, "Good work, Runner. Damn good work."},
    {"victory", ARIS, "New Hearth. We actually made it."},
    {"victory", ARIS, "The oceans will thaw within the year."},
    {"victory", ARIS, "Come home, Runner. You've earned the warmth."},
    {"chrono_rewind", ARIS, "Chrono-Core failsafe engaged. Rewinding."},
    {"chrono_rewind", ARIS, "We're back at the sector edge. Cores reset."},
    {"chrono_rewind", SLATE, "You kept what you learned. That's what matters."},
    {"chrono_rewind", SLATE, "Again, Runner. Faster this time."},
};

} // namespace

AudioDirector::AudioDirector() : Node("AudioDirector") { set_process_mode(ProcessMode::ALWAYS); }

void AudioDirector::ready() {
    Services* s = Services::get();
    if (!s) return;
    s->bus().phase_changed.connect(this, &AudioDirector::_on_phase_changed);
    s->bus().chrono_rewind_triggered.connect(this, [this] { queue_radio("chrono_rewind"); });
}

int AudioDirector::line_count(std::string_view cue_key) {
    int n = 0;
    for (const ScriptLine& l : RADIO_SCRIPT) n += l.cue == cue_key;
    return n;
}

void AudioDirector::_on_phase_changed(int /*old_phase*/, int new_phase) {
    switch (Phase(new_phase)) {
    case Phase::THAW: queue_radio("first_hook"); break;
    case Phase::BURN: queue_radio("first_burn"); break;
    case Phase::FREEZE: queue_radio("first_freeze"); break;
    default: break;
    }
}

void AudioDirector::queue_radio(const std::string& cue_key, float delay) {
    if (line_count(cue_key) == 0) return;
    const bool was_empty = _radio_queue.empty() && !_chain_running;
    for (const ScriptLine& l : RADIO_SCRIPT)
        if (l.cue == cue_key) _radio_queue.push_back({l.speaker, std::string(l.text), delay});
    if (was_empty) _announce();
}

void AudioDirector::_announce() {
    if (_radio_queue.empty()) {
        _chain_running = false;
        return;
    }
    Entry e = std::move(_radio_queue.front());
    _radio_queue.pop_front();
    _active_speaker = e.speaker;
    if (Services* s = Services::get()) s->bus().radio_line.emit(e.speaker, e.text);
    if (_radio_queue.empty()) {
        _chain_running = false;
        return;
    }
    _chain_running = true;
    if (tree()) tree()->after(LINE_GAP + double(e.delay), this, [this] { _announce(); }, true);
}

} // namespace kel::game
