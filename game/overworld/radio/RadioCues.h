// The overworld's radio lines, all of them in one table: who says each, the words shown as
// its subtitle (and spoken by its voice file), the file under audio/radio/ and the moment in
// which the line is still worth saying. The radio plays them, the subtitles show them and the
// tool that synthesises the voice files (tools/radiovoices) speaks them from this same table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kel::game {

/// Who asks for a line: the cue player's recorded cues, or the script director's longer scripts.
enum class RadioFeed : std::uint8_t { CUE, SCRIPT };

/// The state in which a line is still true. A line whose moment has passed when its turn
/// comes is dropped, not said late (RadioFacts::still_true). The slice's moments end, too,
/// once the finale's escape has begun.
enum class RadioMoment : std::uint8_t {
    ALWAYS,       ///< no moment of its own
    SLICE_START,  ///< the thaw, before the first core is carried (intro, the hook, after a rewind)
    THAW,         ///< the thaw
    PLOT,         ///< the burn phase, before the first burn
    FREEZE,       ///< the freeze
    COMPLETE,     ///< the slice complete, before the finale starts
    HELIOVORE,    ///< before the finale starts
    FINALE,       ///< the finale's escape, before its victory
};

/// One line. `text` is its subtitle as worded for the keyboard and mouse; a line that names a
/// control also has `pad`, the same with "{action}" where the pad's button goes, and `spoken`,
/// the words its voice says (the action, not the button). Without them the voice says `text`.
struct RadioCueLine {
    RadioFeed feed;
    std::string_view cue;     ///< cue key ("intro_pancake")
    int speaker;              ///< 0 ARIS, 1 SLATE, 2 VESPERA (see AudioDirector::Speaker)
    /// "cue_<cue>_<speaker>_<n>.wav" or "script_<cue>_<speaker>_<n>.wav"; "" for a line that is
    /// never said, so it gets no voice: the choices the slice never offers, the script's
    /// telling of the Heliovore and the surf (told once, in the cue's words) and the map's
    /// line naming the key the prompt already names.
    std::string_view file;
    std::string_view text;
    std::string_view pad;
    std::string_view spoken;
    RadioMoment moment;

    std::string_view words_spoken() const { return spoken.empty() ? text : spoken; }
    /// The control the line names ("hook_grapple"), "" when it names none.
    std::string_view names_action() const {
        const size_t a = pad.find('{'), b = pad.find('}');
        return a == std::string_view::npos || b == std::string_view::npos || b < a ? std::string_view()
                                                                                   : pad.substr(a + 1, b - a - 1);
    }
};

/// Every line; within a feed grouped by cue, in playing order within a cue (the script's by
/// speaker, all of the first speaker's lines, then the next speaker's).
inline constexpr std::array<RadioCueLine, 77> RADIO_LINES = {{
    {RadioFeed::CUE, "intro_pancake", 0, "cue_intro_pancake_0_0.wav", "Runner, Aris here. The sun is failing. Harvest every volatile core you find.", "", "", RadioMoment::SLICE_START},
    {RadioFeed::CUE, "first_hook", 0, "cue_first_hook_0_0.wav", "That ridge is too tall to jump. Aim at a blue anchor and fire the heat-hook.", "", "", RadioMoment::SLICE_START},
    {RadioFeed::CUE, "first_grind", 1, "cue_first_grind_1_0.wav", "Fault rail under your boots. Ride it, Runner, it's faster than legs.", "", "", RadioMoment::THAW},
    {RadioFeed::CUE, "atmo_clamp", 0, "cue_atmo_clamp_0_0.wav", "The atmosphere is clamping down. Keep close to anything warm.", "", "", RadioMoment::THAW},
    {RadioFeed::CUE, "atmo_clamp", 1, "cue_atmo_clamp_1_0.wav", "Copy. The shield lattice is holding, for now.", "", "", RadioMoment::THAW},
    {RadioFeed::CUE, "first_burn", 0, "cue_first_burn_0_0.wav", "The thruster is lit! Open the Astrolabe and plot a course for New Hearth.", "", "", RadioMoment::PLOT},
    {RadioFeed::CUE, "first_burn", 0, "cue_first_burn_0_1.wav", "Aim the burn down the green corridor. We have fuel for one good push.", "", "", RadioMoment::PLOT},
    {RadioFeed::CUE, "first_freeze", 1, "cue_first_freeze_1_0.wav", "Here comes the freeze. Umbra drop pods inbound on the thruster.", "", "", RadioMoment::FREEZE},
    {RadioFeed::CUE, "first_freeze", 0, "cue_first_freeze_0_1.wav", "Stay by the lit thruster, Runner. Pulse anything that tries to drain it.", "", "", RadioMoment::FREEZE},
    {RadioFeed::CUE, "chrono_rewind", 0, "cue_chrono_rewind_0_0.wav", "Chrono-Core failsafe engaged. We're back at the sector edge.", "", "", RadioMoment::SLICE_START},
    {RadioFeed::CUE, "chrono_rewind", 1, "cue_chrono_rewind_1_0.wav", "We lost the cores and the fuel, but you kept what you learned. Again.", "", "", RadioMoment::SLICE_START},
    {RadioFeed::CUE, "umbra_reveal", 2, "cue_umbra_reveal_2_0.wav", "Little world, you were promised to the dark. The Umbra will collect.", "", "", RadioMoment::FREEZE},
    {RadioFeed::CUE, "umbra_reveal", 1, "cue_umbra_reveal_1_0.wav", "That's Vespera. Her troopers drain heat. Don't let them channel.", "", "", RadioMoment::FREEZE},
    {RadioFeed::CUE, "leviathan", 0, "cue_leviathan_0_0.wav", "Something enormous is moving out there. Gravity readings are off the scale.", "", "", RadioMoment::HELIOVORE},
    {RadioFeed::CUE, "leviathan", 1, "cue_leviathan_1_0.wav", "Leviathan class. Hold your course and do not wake it.", "", "", RadioMoment::HELIOVORE},
    {RadioFeed::CUE, "leviathan", 0, "cue_leviathan_0_2.wav", "It's passing us by. Breathe, everyone. Keep the core warm.", "", "", RadioMoment::HELIOVORE},
    {RadioFeed::CUE, "supernova_surf", 0, "cue_supernova_surf_0_0.wav", "The old star is going nova! Ride the shock front!", "", "", RadioMoment::FINALE},
    {RadioFeed::CUE, "supernova_surf", 1, "cue_supernova_surf_1_0.wav", "All thrusters, full power. Surf us home!", "", "", RadioMoment::FINALE},
    {RadioFeed::CUE, "escape_plugged", 0, "cue_escape_plugged_0_0.wav", "Core plugged! The tachyon beam is ours, Runner.", "", "", RadioMoment::FINALE},
    {RadioFeed::CUE, "escape_unplugged", 1, "cue_escape_unplugged_1_0.wav", "No plug on the core. The beam fires wild, brace yourself!", "", "", RadioMoment::FINALE},
    {RadioFeed::CUE, "escape_venting", 0, "cue_escape_venting_0_0.wav", "That's it, vent the thruster! The core drinks the shock front's heat.", "", "", RadioMoment::FINALE},
    {RadioFeed::CUE, "escape_vent_warning", 1, "cue_escape_vent_warning_1_0.wav", "Runner, the core is freezing. Get to the thruster and vent it!", "", "", RadioMoment::FINALE},
    {RadioFeed::CUE, "escape_debris_hit", 1, "cue_escape_debris_hit_1_0.wav", "Impact! Steer us clear of the rocks on the star map.", "", "", RadioMoment::FINALE},
    {RadioFeed::CUE, "escape_weave_clean", 0, "cue_escape_weave_clean_0_0.wav", "A clean weave. Not one rock touched the crust.", "", "", RadioMoment::FINALE},
    {RadioFeed::CUE, "escape_grind_warning", 1, "cue_escape_grind_warning_1_0.wav", "Ride the fault rail, Runner. It's the only clutch we've got.", "", "", RadioMoment::FINALE},
    {RadioFeed::CUE, "escape_clutch", 1, "cue_escape_clutch_1_0.wav", "Clutch popped! Every fault just locked at once.", "", "", RadioMoment::FINALE},
    {RadioFeed::CUE, "escape_corridor", 0, "cue_escape_corridor_0_0.wav", "Right in the corridor. Hold that angle!", "", "", RadioMoment::FINALE},
    {RadioFeed::CUE, "escape_corridor_warning", 0, "cue_escape_corridor_warning_0_0.wav", "We're outside the corridor. Steer into the green and hold it there.", "", "", RadioMoment::FINALE},
    {RadioFeed::CUE, "victory", 1, "cue_victory_1_0.wav", "Orbit is holding. Kelvarine is warming under a new sun.", "", "", RadioMoment::COMPLETE},
    {RadioFeed::CUE, "victory", 0, "cue_victory_0_0.wav", "You did it, Runner. Welcome to New Hearth.", "", "", RadioMoment::COMPLETE},
    {RadioFeed::SCRIPT, "intro_pancake", 0, "script_intro_pancake_0_0.wav",
     "Runner, the sun is failing faster than the models said.", "", "", RadioMoment::SLICE_START},
    {RadioFeed::SCRIPT, "intro_pancake", 0, "script_intro_pancake_0_1.wav",
     "Every volatile core you harvest is heat we can burn.", "", "", RadioMoment::SLICE_START},
    {RadioFeed::SCRIPT, "intro_pancake", 0, "script_intro_pancake_0_2.wav",
     "Three of them will wake the continental thruster.", "", "", RadioMoment::SLICE_START},
    {RadioFeed::SCRIPT, "intro_pancake", 1, "script_intro_pancake_1_3.wav",
     "Slate here. The course is marked, Runner. Move.", "", "", RadioMoment::SLICE_START},
    {RadioFeed::SCRIPT, "intro_pancake", 1, "script_intro_pancake_1_4.wav",
     "Sun's down to a glow. We don't get a second dawn.", "", "", RadioMoment::SLICE_START},
    {RadioFeed::SCRIPT, "first_hook", 0, "script_first_hook_0_0.wav",
     "The ridge is too tall to jump. Look for the blue anchors.", "", "", RadioMoment::SLICE_START},
    {RadioFeed::SCRIPT, "first_hook", 0, "script_first_hook_0_1.wav",
     "Right-click to fire the heat-hook and swing across.", "{hook_grapple} to fire the heat-hook and swing across.", "Fire the heat-hook and swing across.", RadioMoment::SLICE_START},
    {RadioFeed::SCRIPT, "first_grind", 1, "script_first_grind_1_0.wav",
     "Fault rail under you. Ride it and keep your speed.", "", "", RadioMoment::THAW},
    {RadioFeed::SCRIPT, "first_grind", 1, "script_first_grind_1_1.wav",
     "Jump off before it ends, or it throws you.", "", "", RadioMoment::THAW},
    {RadioFeed::SCRIPT, "atmo_clamp", 0, "script_atmo_clamp_0_0.wav",
     "The atmosphere is clamping down on the surface.", "", "", RadioMoment::THAW},
    {RadioFeed::SCRIPT, "atmo_clamp", 0, "script_atmo_clamp_0_1.wav",
     "Stay near heat. Every degree counts now.", "", "", RadioMoment::THAW},
    {RadioFeed::SCRIPT, "atmo_clamp", 1, "script_atmo_clamp_1_2.wav",
     "Shield lattice is holding. For now.", "", "", RadioMoment::THAW},
    {RadioFeed::SCRIPT, "first_burn", 0, "",
     "The thruster is lit. Open the Astrolabe with T.", "The thruster is lit. Open the Astrolabe with {astrolabe_toggle}.", "The thruster is lit. Open the Astrolabe.", RadioMoment::PLOT},
    {RadioFeed::SCRIPT, "first_burn", 0, "script_first_burn_0_1.wav",
     "Aim the burn down the green corridor toward New Hearth.", "", "", RadioMoment::PLOT},
    {RadioFeed::SCRIPT, "first_freeze", 1, "script_first_freeze_1_0.wav",
     "Here comes the freeze. Temperatures are in free fall.", "", "", RadioMoment::FREEZE},
    {RadioFeed::SCRIPT, "first_freeze", 1, "script_first_freeze_1_1.wav",
     "Umbra drop pods on radar, inbound on the thruster.", "", "", RadioMoment::FREEZE},
    {RadioFeed::SCRIPT, "first_freeze", 0, "script_first_freeze_0_2.wav",
     "Stay close to the lit thruster, it slows the drain.", "", "", RadioMoment::FREEZE},
    {RadioFeed::SCRIPT, "first_freeze", 0, "script_first_freeze_0_3.wav",
     "If they start channeling, pulse them with Q.", "If they start channeling, pulse them with {pulse}.", "If they start channeling, pulse them.", RadioMoment::FREEZE},
    {RadioFeed::SCRIPT, "umbra_reveal", 2, "script_umbra_reveal_2_0.wav",
     "Little world. You were promised to the dark.", "", "", RadioMoment::FREEZE},
    {RadioFeed::SCRIPT, "umbra_reveal", 2, "script_umbra_reveal_2_1.wav",
     "Your sun was a candle, and we are the wind.", "", "", RadioMoment::FREEZE},
    {RadioFeed::SCRIPT, "umbra_reveal", 2, "script_umbra_reveal_2_2.wav",
     "The Umbra will collect what is owed.", "", "", RadioMoment::FREEZE},
    {RadioFeed::SCRIPT, "umbra_reveal", 0, "script_umbra_reveal_0_3.wav",
     "That's Vespera. The Umbra feed on stolen heat.", "", "", RadioMoment::FREEZE},
    {RadioFeed::SCRIPT, "umbra_reveal", 0, "script_umbra_reveal_0_4.wav",
     "Her troopers drain the core while they channel.", "", "", RadioMoment::FREEZE},
    {RadioFeed::SCRIPT, "umbra_reveal", 1, "script_umbra_reveal_1_5.wav",
     "Then we don't let them finish. Pulse on sight.", "", "", RadioMoment::FREEZE},
    {RadioFeed::SCRIPT, "umbra_reveal", 1, "script_umbra_reveal_1_6.wav",
     "Runner, you're the only gun we've got down there.", "", "", RadioMoment::FREEZE},
    {RadioFeed::SCRIPT, "grav_skim", 0, "",
     "Gravity skim ahead. Let the giant bend our path.", "", "", RadioMoment::ALWAYS},
    {RadioFeed::SCRIPT, "litho_shield", 1, "",
     "Lithosphere shields up. Brace for the shear.", "", "", RadioMoment::ALWAYS},
    {RadioFeed::SCRIPT, "litho_shield", 1, "",
     "The plates will hold if the core does.", "", "", RadioMoment::ALWAYS},
    {RadioFeed::SCRIPT, "leviathan", 0, "",
     "Something enormous is moving out past the belt.", "", "", RadioMoment::HELIOVORE},
    {RadioFeed::SCRIPT, "leviathan", 0, "",
     "Gravity readings are off the scale.", "", "", RadioMoment::HELIOVORE},
    {RadioFeed::SCRIPT, "leviathan", 0, "",
     "It's not a star. It's alive.", "", "", RadioMoment::HELIOVORE},
    {RadioFeed::SCRIPT, "leviathan", 0, "",
     "And it's turning toward our heat.", "", "", RadioMoment::HELIOVORE},
    {RadioFeed::SCRIPT, "leviathan", 1, "",
     "Leviathan class. Hold your course, nobody panic.", "", "", RadioMoment::HELIOVORE},
    {RadioFeed::SCRIPT, "leviathan", 1, "",
     "Don't wake it. Don't give it a reason.", "", "", RadioMoment::HELIOVORE},
    {RadioFeed::SCRIPT, "supernova_surf", 0, "",
     "The old star is going nova!", "", "", RadioMoment::FINALE},
    {RadioFeed::SCRIPT, "supernova_surf", 0, "",
     "Ride the shock front, it's our way out.", "", "", RadioMoment::FINALE},
    {RadioFeed::SCRIPT, "supernova_surf", 1, "",
     "All thrusters, full power. Surf us home!", "", "", RadioMoment::FINALE},
    {RadioFeed::SCRIPT, "victory", 1, "script_victory_1_0.wav",
     "Orbit is holding. Confirm, orbit is holding.", "", "", RadioMoment::ALWAYS},
    {RadioFeed::SCRIPT, "victory", 1, "script_victory_1_1.wav",
     "Kelvarine is warming under a new sun.", "", "", RadioMoment::ALWAYS},
    {RadioFeed::SCRIPT, "victory", 1, "script_victory_1_2.wav",
     "Good work, Runner. Damn good work.", "", "", RadioMoment::ALWAYS},
    {RadioFeed::SCRIPT, "victory", 0, "script_victory_0_3.wav",
     "New Hearth. We actually made it.", "", "", RadioMoment::ALWAYS},
    {RadioFeed::SCRIPT, "victory", 0, "script_victory_0_4.wav",
     "The oceans will thaw within the year.", "", "", RadioMoment::ALWAYS},
    {RadioFeed::SCRIPT, "victory", 0, "script_victory_0_5.wav",
     "Come home, Runner. You've earned the warmth.", "", "", RadioMoment::ALWAYS},
    {RadioFeed::SCRIPT, "chrono_rewind", 0, "script_chrono_rewind_0_0.wav",
     "Chrono-Core failsafe engaged. Rewinding.", "", "", RadioMoment::SLICE_START},
    {RadioFeed::SCRIPT, "chrono_rewind", 0, "script_chrono_rewind_0_1.wav",
     "We're back at the sector edge. Cores reset.", "", "", RadioMoment::SLICE_START},
    {RadioFeed::SCRIPT, "chrono_rewind", 1, "script_chrono_rewind_1_2.wav",
     "You kept what you learned. That's what matters.", "", "", RadioMoment::SLICE_START},
    {RadioFeed::SCRIPT, "chrono_rewind", 1, "script_chrono_rewind_1_3.wav",
     "Again, Runner. Faster this time.", "", "", RadioMoment::SLICE_START},
}};

} // namespace kel::game
