// The Astrolabe ("AstrolabeUI", registered on the state bus as "astrolabe"):
// the overworld's 2D orbital map on the campaign's gravity model. The player
// aims one burn of the continental thruster, sees the coasting path and the
// path after the burn 60 s ahead, and a green corridor of the burn
// directions the core loop will judge aligned, then executes the burn. While
// closed the planet coasts on the map at 30 steps per second; while open the
// orbit holds. Overlay layer 15, hidden until opened.
#pragma once

#include "engine/gfx/Canvas.h"
#include "engine/gfx/Math2D.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/input/Input.h"
#include "game/flight/OrbitalSim.h"

#include <glm/vec2.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kel {
class Button;
class Control;
class Label;
}

namespace kel::game {

class AstrolabeUI : public CanvasLayerNode {
public:
    static constexpr double BURN_FUEL_COST = 60.0;    ///< fuel of one burn, whatever its power
    static constexpr double BURN_THRUST = 26.0;       ///< map units / s^2
    static constexpr double MAX_BURN_SECONDS = 3.0;   ///< burn duration at full power
    static constexpr double HORIZON_SECONDS = 60.0;   ///< both paths look this far ahead
    static constexpr int LAYER = 15;
    static constexpr double AIM_EPSILON = 0.005;      ///< radians of aim change that recompute the paths
    static constexpr double POWER_EPSILON = 0.001;
    static constexpr double AIM_STEP = 0.0872664626;  ///< radians a move-left or -right key turns the aim (5°)
    /// A touch this far from the planet (px at interface scale 1) aims at power 0;
    /// TOUCH_POWER_SPAN further, full power.
    static constexpr float TOUCH_POWER_FROM = 40.0f;
    static constexpr float TOUCH_POWER_SPAN = 160.0f;
    // The bands of the layout, px at interface scale 1: the panel starts PLOT_TOP from the
    // top and leaves PLOT_BOTTOM_ROOM at the bottom for the subtitles (their box ends 134 px
    // up), the buttons (bottom BOTTOM_BUTTONS up), the controls line and the power line.
    static constexpr float PLOT_TOP = 106.0f;
    static constexpr float PLOT_BOTTOM_ROOM = 206.0f;
    static constexpr float BOTTOM_BUTTONS = 70.0f;
    static constexpr float BOTTOM_STATUS = 60.0f;
    static constexpr float BOTTOM_POWER = 36.0f;

    AstrolabeUI();

    // ---- set by the world builder (before it adds the planner) ------------------------
    std::shared_ptr<const OrbitalSim> sim;   ///< the map; without it nothing happens per frame
    glm::dvec2 planet_pos{0.0, 0.0};          ///< map units
    glm::dvec2 planet_vel{30.0, 0.0};         ///< map units / s
    std::optional<glm::dvec2> dest_world;     ///< "NEW HEARTH"; unset: nothing drawn, every burn aligned
    /// Sets the planet and the starting orbit every rewind returns to.
    void set_start_orbit(glm::dvec2 pos, glm::dvec2 vel);

    // ---- the aim (the gates and the autopilot write these too) ------------------------
    glm::dvec2 preview_dir{1.0, 0.0};  ///< unit burn direction
    double preview_power = 0.5;        ///< 0 .. 1; burn time = power x MAX_BURN_SECONDS
    glm::dvec2 view_center{0.0, 0.0};  ///< map point at the screen's centre (follows the planet)
    double view_scale = 0.6;           ///< screen pixels per map unit

    bool open = false;

    void open_map();
    void close();
    /// The controls line while open, for the device in use.
    static std::string status_text(InputDevice device, PadKind kind);
    /// The corridor hint's way to more power on the device in hand ("RAISE POWER (W)").
    static std::string raise_power_text();
    /// New Hearth's rings and its name on the map, in the corridor's palette.
    static Color destination_colour();
    static Color destination_label_colour();
    bool can_afford() const;
    /// Executes the planned burn (the "ExecuteButton", Enter, the gates).
    void _on_execute();

    /// 1 + thruster-output upgrade / 100.
    double yield() const;
    /// The planned burn's change of velocity, map units / s.
    glm::dvec2 planned_dv() const;
    /// The one judgement of a course: a planet at `pos` moving at `vel` heads toward
    /// `dest` (a positive dot product, so anything under 90° off); true without a destination.
    static bool course_is_aligned(const std::optional<glm::dvec2>& dest, glm::dvec2 pos, glm::dvec2 vel);
    /// Whether a burn of `dv` now would leave the planet's course aligned.
    bool burn_is_aligned(glm::dvec2 dv) const;
    /// Whether the planet's course now (after a burn: the burn included) is aligned.
    bool course_is_aligned() const { return course_is_aligned(dest_world, planet_pos, planet_vel); }
    /// Half-width (radians) of the corridor of aligned aims around the direction to the
    /// destination at the current power: 0 when no aim is aligned, pi when all are.
    double corridor_half_angle() const;

    const std::vector<glm::dvec2>& coasting_path() const { return _coast; }
    const std::vector<glm::dvec2>& burn_path() const { return _burn; }
    int path_recomputes() const { return _recomputes; }
    /// Recomputes both predictions (1800 steps each over the wells).
    void recompute_paths();

    /// Map point <-> screen point (y down on both).
    glm::vec2 map_to_screen(glm::dvec2 p) const;
    glm::dvec2 screen_to_map(glm::vec2 s) const;

    Label* status_label() const { return _status; }
    Label* power_label() const { return _power; }
    Label* fuel_label() const { return _fuel; }
    Button* execute_button() const { return _execute; }

    Signal<> closed;

    /// The plot's panel on screen: between the lines at the top and the buttons, the
    /// controls line and the subtitles at the bottom. The plot is drawn inside it only,
    /// centred on it, and a finger aims only inside it.
    Rect2 plot_rect() const { return _plot; }
    /// The interface scale the map is laid out at (fonts, buttons, the plot's scale).
    float interface_scale() const { return _k; }
    /// Whether a touch opened the map (it closes by itself after a touch's burn).
    bool opened_by_touch() const { return _touch_opened; }

protected:
    void ready() override;
    void notification(Notification what) override;
    void process(double dt) override;
    void unhandled_input(InputEvent& event) override;

private:
    void _build();
    void _layout();           // sizes and places everything for the window's size
    void _refresh_prompts();  // the controls line and the buttons name the device in use
    void _refresh_lines();
    void _drop_focus();  // a button of the map's that holds the focus lets it go
    void _aim_at_screen(glm::vec2 screen);
    void _step_power(double delta);
    void _turn_aim(double radians);
    void _draw(Canvas& c);
    void _draw_corridor(Canvas& c, glm::vec2 planet);
    void _find_corridor_reopening();
    glm::vec2 _screen_size() const;

    glm::dvec2 _start_pos{0.0, 0.0}, _start_vel{30.0, 0.0};
    bool _start_set = false;
    std::vector<glm::dvec2> _coast, _burn;
    std::vector<glm::vec2> _screen_pts;  // drawing scratch
    double _last_power = -1.0;
    std::optional<glm::dvec2> _last_dir;
    double _accum = 0.0;
    int _recomputes = 0;
    bool _full_power_aligns = true;     // a full-power burn could align now
    double _corridor_reopens_in = -1.0; // else seconds of coasting until one can; -1: not within the horizon
    Control* _root = nullptr;
    float _k = 1.0f;
    Rect2 _plot;
    bool _touch_opened = false;
    Label* _title = nullptr;
    Label* _fuel = nullptr;
    Label* _status = nullptr;
    Label* _power = nullptr;
    Label* _corridor_hint = nullptr;
    Button* _execute = nullptr;
    Button* _cancel = nullptr;
};

} // namespace kel::game
