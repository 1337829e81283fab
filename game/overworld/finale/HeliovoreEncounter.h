// HeliovoreEncounter ("HeliovoreEncounter"): the "new star" ahead is a living predator. Far
// enough from the old sun (REVEAL_THRESHOLD) it is revealed over REVEAL_SECONDS (the shared
// shader value "heliovore_reveal" rises, so the sky shows it); revealed, it drags the planet
// further out with a tractor pull that keeps growing and lashes it every SWIPE_INTERVAL
// seconds (a shake and lost heat), until the planet breaks away (ESCAPE_THRESHOLD) and the
// player must choose how to escape ("leviathan_escape" on the "ChoiceSystem").
//
// Where it lives: the slice's last act. With `after_slice_complete` (as the level scene
// places it) it wakes only ARM_DELAY seconds after the slice is completed (and once the radio
// has said the victory, within RADIO_WAIT_MAX), when the freeze
// is survived and the core loop drains nothing any more; the planet is then at the end of
// its drift (solar distance 1), so it is revealed at once and escapes as soon as the reveal
// ends. The choice's default starts the finale, which returns to the main menu; so, while
// the card and the finale are there to finish the story, it takes the way out over from the
// core loop (SliceEpilogueRole). Without the flag it reacts to the solar distance from the
// start.
//
// Stages: HIDDEN -> REVEALING (3 s) -> REVEALED -> ESCAPE, once per visit. Escaped, it
// recedes from the sky as the finale brings the planet in toward the new sun.
#pragma once

#include "engine/scene3d/Node3D.h"
#include "game/overworld/roles/SliceRoles.h"

#include <functional>

namespace kel::game {

class HeliovoreEncounter : public Node3D, public SliceEpilogueRole {
public:
    static constexpr const char* NAME = "HeliovoreEncounter";
    /// FINALE and DEFEATED are listed for the story's later chapters; no step enters them.
    enum class Stage { HIDDEN, REVEALING, REVEALED, ESCAPE, FINALE, DEFEATED };
    static constexpr float REVEAL_THRESHOLD = 0.75f;  ///< solar distance
    static constexpr float ESCAPE_THRESHOLD = 0.95f;
    static constexpr double REVEAL_SECONDS = 3.0;
    static constexpr double SWIPE_INTERVAL = 5.0;
    static constexpr double ARM_DELAY = 4.0;          ///< seconds after the slice is completed
    /// Longest it waits past ARM_DELAY for the radio to fall silent before it rises, seconds.
    static constexpr double RADIO_WAIT_MAX = 12.0;
    /// Longest the escape card waits for the radio's line in progress, seconds.
    static constexpr double LINE_WAIT_MAX = 8.0;
    /// After the escape it recedes (the reveal falls) as the solar distance drops below 1 to this.
    static constexpr float RECEDE_FROM = 0.3f;
    static constexpr const char* REVEAL_OBJECTIVE = "THE NEW STAR IS ALIVE \u2014 THE HELIOVORE HAS US";

    HeliovoreEncounter();
    ~HeliovoreEncounter() override;

    bool after_slice_complete = false;  ///< wake only after the slice is completed
    bool armed = false;                 ///< reacting to the solar distance

    Stage stage = Stage::HIDDEN;
    float approach_progress = 0.0f;     ///< 0 .. 1 over the reveal
    float tractor_beam_strength = 0.0f;
    double tentacle_swipes = 0.0;       ///< seconds since the last swipe

    /// Starts reacting, and looks at the solar distance as it is now.
    void arm();
    /// What the bus's solar_distance_changed does.
    void on_solar_distance(float v);

    // ---- SliceEpilogueRole ----
    bool takes_over_completion() const override;

protected:
    void ready() override;
    void process(double dt) override;

private:
    void _reveal();
    void _escape();
    void _set_reveal(float v);
    // One wait at a time, polled each frame: `then` once `done` holds or `left` runs out.
    void _wait_radio(double bound, std::function<void()> then);
    void _until(double bound, std::function<bool()> done, std::function<void()> then);
    void _poll_wait(double dt);

    double _reveal_time = 0.0;
    struct Wait {
        std::function<bool()> done;
        std::function<void()> then;
        double left = 0.0;
    } _wait;
};

} // namespace kel::game
