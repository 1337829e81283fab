// MainGameController ("MainGameController"): the root of the overworld slice's screen. It
// builds the whole level in code in a fixed order, waits one frame, announces world_ready,
// hands input to gameplay and attaches the self-check (--gates) or the autopilot (--demo).
// It owns the pause menu and the two keys that work from gameplay: the Astrolabe toggle
// and the cancel action.
#pragma once

// The build, in this order (one function per step below; every part of the slice goes
// into its own slot and nowhere else, so the order stays the one the parts rely on):
//   1  input mode BOOT
//   2  the slice's start values on the state bus, and the global shader parameters
//      "solar_distance" 0, "thermal_momentum" 100, "heliovore_reveal" 0
//   3  level, under "Overworld3D": the level scene scenes/3d/Overworld3D (sun, environment,
//      the runner "CoreRunner"), "TerrainGenerator", "FloraSpawner" (its terrain set
//      before it is added), the course (pad, "PadRim", "JumpRock", "CompanionStone",
//      "Waymark_Jump", the ridge, "Anchor_Near", "Anchor_Mid", "Anchor_Far",
//      "Waymark_GapFar"), "Core_0" .. "Core_4", "MainThruster", "UmbraEncounter"
//   4  "AstrolabeUI" with its orbital map, registered on the bus as "astrolabe"
//   5  "KelvarineHUD", "SubtitleDisplay", "DeathOverlay", "TutorialSequence"
//   6  "AudioIntegrator" with its "RadioPlayer"
//   7  "CoreLoopManager", "PauseMenu", "SettingsLayer" holding "SettingsPanel"
//   8  one frame later: world_ready, input mode OVERWORLD, then "TestDriver" with --gates,
//      else "DemoDriver" with --demo
// Each part enters the running screen the moment it is added, so its own creation work
// runs in this order too.
//
// Pause. The screen root runs through the program-wide pause (its cancel key must), so
// the builder marks every part that did not choose for itself as pausable: the world
// stops, while the pause menu, the settings panel, the radio and the core loop, which
// run through the pause by their own choice, go on. A death under the pause menu (the
// core loop's drains go on) closes the menu and lifts the pause, as does a rewind, so the
// death card and the new attempt play as they do without a pause; a choice card up then
// is withdrawn unanswered with its pause.
//
// A world that did not build whole. The level scene (missing, cut short), the runner it
// must hold, the terrain, the course and the thruster are checked once the build is done;
// each one missing is a line of build_problems(), logged as an error with the file and the
// reason. The slice then does not play: with --gates the self-check reports it as a failure
// (and still runs its gates); otherwise a headless run ends with exit code 1, and a run with
// a window goes back to the main menu, which shows why.
//
// Leaving. The slice leaves to the main menu (its pause menu, the death overlay, the end
// of the slice). Whatever the way out, leaving frees the pointer, releases held actions
// (input mode UI), lifts the pause and gives the campaign's screens the mouse as one
// finger again, which the slice turns off while it runs.

#include "engine/core/Node.h"
#include "engine/core/Signal.h"
#include "game/flight/OrbitalSim.h"
#include "game/overworld/roles/SliceRoles.h"

#include <glm/vec3.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kel {
class Node3D;
}

namespace kel::game {

class PauseMenu;
class SettingsPanel;
class TerrainGenerator;

/// One solid block of the course: a static collision box with a box mesh of the same size,
/// drawn with shaders/jungle_rock. `moss` and `darken` < 0 leave the shader's own values.
struct CourseBlock {
    const char* name;
    glm::vec3 centre;  ///< metres
    glm::vec3 size;    ///< full extents, metres
    glm::vec3 color;   ///< "base_color", a display colour
    float moss = -1.0f;
    float darken = -1.0f;
};

class MainGameController : public Node, public WorldReadyRole {
public:
    static constexpr const char* NAME = "MainGameController";
    /// The level scene the builder instances under "Overworld3D".
    static constexpr const char* LEVEL_SCENE = "scenes/3d/Overworld3D";
    static constexpr const char* MENU_PATH = "scenes/ui/MainMenu";

    // ---- the orbital map handed to the Astrolabe (map units) ----
    /// Two gas giants and a black hole.
    static std::vector<OrbitalSim::Well> map_wells();
    static constexpr glm::dvec2 PLANET_START{0.0, 0.0};
    static constexpr glm::dvec2 PLANET_VELOCITY{34.0, 8.0};
    static constexpr glm::dvec2 NEW_HEARTH{2400.0, -600.0};  ///< the destination

    // ---- the course (level metres, +Y up; from the pad at the origin toward -Z) ----
    static constexpr glm::vec3 RIDGE_COLOR{0.3f, 0.27f, 0.26f};
    static constexpr CourseBlock PAD{"LaunchPad", {0.0f, -0.05f, 0.0f}, {12.0f, 0.15f, 12.0f}, {0.26f, 0.28f, 0.35f}, 0.0f, 1.0f};
    static constexpr CourseBlock JUMP_ROCK{"JumpRock", {0.0f, 0.4f, -10.0f}, {5.0f, 1.6f, 3.6f}, {0.36f, 0.31f, 0.27f}};
    static constexpr CourseBlock COMPANION_STONE{"CompanionStone", {-4.4f, 0.25f, -9.0f}, {2.0f, 0.9f, 1.8f},
                                                 {0.33f, 0.29f, 0.26f}};
    /// One wall from x = -22 to 22, higher than a jump rises; its two ends carry it on to
    /// x = ±33, into the terrain's spur (TerrainField::spur) that runs to the world's edge,
    /// so there is no way round the ridge.
    static constexpr CourseBlock RIDGE[5] = {
        {"Ridge_Left", {-14.5f, 2.8f, -25.4f}, {15.0f, 5.6f, 3.4f}, RIDGE_COLOR},
        {"Ridge_Middle", {0.0f, 3.2f, -26.0f}, {14.0f, 6.4f, 3.0f}, RIDGE_COLOR * 0.92f},
        {"Ridge_Right", {14.5f, 2.6f, -26.7f}, {15.0f, 5.2f, 3.6f}, RIDGE_COLOR * 0.96f},
        {"Ridge_LeftEnd", {-27.5f, 0.5f, -25.6f}, {11.5f, 13.0f, 3.8f}, RIDGE_COLOR * 0.94f},
        {"Ridge_RightEnd", {27.5f, 0.3f, -26.4f}, {11.5f, 12.6f, 3.8f}, RIDGE_COLOR * 0.9f},
    };
    static constexpr glm::vec3 WAYMARK_JUMP{0.0f, 1.2f, -16.0f};
    static constexpr glm::vec3 WAYMARK_GAP_FAR{0.0f, 1.2f, -38.0f};
    /// The grapple anchors: before the ridge, high above its far side, behind it.
    struct AnchorSpot {
        const char* name;
        glm::vec3 at;  ///< metres
    };
    static constexpr AnchorSpot ANCHORS[3] = {
        {"Anchor_Near", {-6.0f, 4.6f, -23.0f}}, {"Anchor_Mid", {0.0f, 16.0f, -28.0f}}, {"Anchor_Far", {6.0f, 4.9f, -29.0f}}};
    /// "Core_0" .. "Core_4", in this order.
    static constexpr glm::vec3 CORES[5] = {
        {-6.0f, 1.0f, -44.0f}, {0.0f, 1.0f, -47.0f}, {6.0f, 1.0f, -44.0f}, {-12.0f, 1.0f, -50.0f}, {12.0f, 1.0f, -50.0f}};
    static constexpr glm::vec3 THRUSTER_ORIGIN{0.0f, 0.0f, -66.0f};  ///< on the ground

    /// Builders of the self-check and the autopilot, set once at start-up by the game
    /// (the slice cannot name them). Empty: the switch is warned about and ignored.
    using DriverFactory = std::function<std::unique_ptr<Node>()>;
    static inline DriverFactory self_check_factory;
    static inline DriverFactory autopilot_factory;

    MainGameController();
    ~MainGameController() override;

    /// Emitted once, one frame after the build; the tutorial and then the core loop start on it.
    Signal<> world_ready;
    bool is_world_ready() const { return _ready_emitted; }
    /// What the build could not make ("level scene: cannot open scenes/3d/Overworld3D.json",
    /// "runner: no \"CoreRunner\" ..."); empty when the world is whole.
    const std::vector<std::string>& build_problems() const { return _build_problems; }
    Signal<>& world_ready_event() override { return world_ready; }

    /// The pause menu's three buttons.
    void pause();
    void resume();
    void open_settings();
    void quit_to_menu();

protected:
    void ready() override;
    void process(double dt) override;
    void unhandled_input(InputEvent& event) override;
    void notification(Notification what) override;
    void exit_tree() override;

private:
    // ---- the build, in order ----
    void _set_boot_mode();          // 1
    void _reset_slice_state();      // 2
    void _build_level();            // 3
    void _add_level_scene();
    void _add_terrain();
    void _add_flora();
    void _add_course();
    Node* _add_block(const CourseBlock& block);
    void _add_pad_rim();
    Node* _add_marker(const char* name, glm::vec3 at);
    void _add_anchors();
    void _add_cores();
    void _add_thruster();
    void _add_umbra();
    void _build_astrolabe();        // 4
    void _build_interface();        // 5
    void _build_audio();            // 6
    void _build_directors();        // 7
    void _hand_over();              // 8
    void _attach_driver();
    /// Lists what the slice cannot play without; false when something is missing.
    bool _check_world();
    /// A world that is not whole: the error and the way out (see the header comment).
    void _refuse_broken_world();

    /// At a death or a rewind: withdraws the choice card and drops the pause menu.
    void _drop_pausing_cards();
    /// Closes the pause menu (and the settings panel over it) and lifts their pause, if on.
    void _drop_pause_menu();

    /// Adds a part under `parent` (null: the builder), pausable unless it chose otherwise.
    Node* _add_part(Node* parent, std::unique_ptr<Node> part);

    Node3D* _level = nullptr;            // "Overworld3D"
    TerrainGenerator* _terrain = nullptr;
    PauseMenu* _pause_menu = nullptr;
    SettingsPanel* _settings = nullptr;
    std::vector<std::string> _build_problems;
    bool _built = false;  ///< the world is built: the first frame after it hands over
    bool _ready_emitted = false;
};

} // namespace kel::game
