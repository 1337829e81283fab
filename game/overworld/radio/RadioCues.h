// The overworld's recorded radio: which voice files each cue plays, in order,
// who speaks them and the subtitle shown with each. Shared by the radio cue
// player and the tool that synthesises the voice files (tools/radiovoices).
#pragma once

#include <array>
#include <string_view>

namespace kel::game {

/// One recorded line: its file under audio/radio/, its speaker index and subtitle.
struct RadioCueLine {
    std::string_view cue;   ///< cue key ("intro_pancake")
    int speaker;            ///< 0 ARIS, 1 SLATE, 2 VESPERA (see AudioDirector::Speaker)
    std::string_view file;  ///< "cue_<cue>_<speaker>_<n>.wav"
    std::string_view text;  ///< the subtitle, also the words spoken
};

/// Every cue's lines, grouped by cue and in playing order within a cue.
inline constexpr std::array<RadioCueLine, 20> RADIO_CUE_LINES = {{
    {"intro_pancake", 0, "cue_intro_pancake_0_0.wav",
     "Runner, Aris here. The sun is failing. Harvest every volatile core you find."},
    {"first_hook", 0, "cue_first_hook_0_0.wav",
     "That ridge is too tall to jump. Aim at a blue anchor and fire the heat-hook."},
    {"first_grind", 1, "cue_first_grind_1_0.wav",
     "Fault rail under your boots. Ride it, Runner, it's faster than legs."},
    {"atmo_clamp", 0, "cue_atmo_clamp_0_0.wav",
     "The atmosphere is clamping down. Keep close to anything warm."},
    {"atmo_clamp", 1, "cue_atmo_clamp_1_0.wav",
     "Copy. The shield lattice is holding, for now."},
    {"first_burn", 0, "cue_first_burn_0_0.wav",
     "The thruster is lit! Open the Astrolabe and plot a course for New Hearth."},
    {"first_burn", 0, "cue_first_burn_0_1.wav",
     "Aim the burn down the green corridor. We have fuel for one good push."},
    {"first_freeze", 1, "cue_first_freeze_1_0.wav",
     "Here comes the freeze. Umbra drop pods inbound on the thruster."},
    {"first_freeze", 0, "cue_first_freeze_0_1.wav",
     "Stay by the lit thruster, Runner. Pulse anything that tries to drain it."},
    {"chrono_rewind", 0, "cue_chrono_rewind_0_0.wav",
     "Chrono-Core failsafe engaged. We're back at the sector edge."},
    {"chrono_rewind", 1, "cue_chrono_rewind_1_0.wav",
     "We lost the cores and the fuel, but you kept what you learned. Again."},
    {"umbra_reveal", 2, "cue_umbra_reveal_2_0.wav",
     "Little world, you were promised to the dark. The Umbra will collect."},
    {"umbra_reveal", 1, "cue_umbra_reveal_1_0.wav",
     "That's Vespera. Her troopers drain heat. Don't let them channel."},
    {"leviathan", 0, "cue_leviathan_0_0.wav",
     "Something enormous is moving out there. Gravity readings are off the scale."},
    {"leviathan", 1, "cue_leviathan_1_0.wav",
     "Leviathan class. Hold your course and do not wake it."},
    {"leviathan", 0, "cue_leviathan_0_2.wav",
     "It's passing us by. Breathe, everyone. Keep the core warm."},
    {"supernova_surf", 0, "cue_supernova_surf_0_0.wav",
     "The old star is going nova! Ride the shock front!"},
    {"supernova_surf", 1, "cue_supernova_surf_1_0.wav",
     "All thrusters, full power. Surf us home!"},
    {"victory", 1, "cue_victory_1_0.wav",
     "Orbit is holding. Kelvarine is warming under a new sun."},
    {"victory", 0, "cue_victory_0_0.wav",
     "You did it, Runner. Welcome to New Hearth."},
}};

} // namespace kel::game
