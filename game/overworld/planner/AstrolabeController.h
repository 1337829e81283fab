// AstrolabeController ("AstrolabeController"): the star map of the burn phase. A 2D view in
// which the planet coasts through the gas giants and black holes of the current sector under
// this map's own gravity (constant G, no softening), steered straight from the movement
// keys while "thruster_fire" is held (which also fires the continental thruster), with the
// predicted path ahead and the bodies' effects when the planet enters one. It keeps the
// planet's map state in the bus's planet_position and planet_velocity and sizes the sector
// from sector_index. It is separate from the Astrolabe burn planner, which has its own map.
//
// Lifecycle: the sector is laid out on creation; entering the bus phase BURN activates the
// map and shows it (its canvas layer), leaving BURN stops the coasting and leaves it shown
// (the status line then reads the course held and the steering hint "StarMapHint" hides).
// Once the burn is over the panel folds to a badge (its title alone, "StarMapView" and the
// status line hidden), so the map stops covering the view; "star_map_toggle" (M) or a tap
// on the badge opens it again, and closes it the same way.
// A black hole asks the bus for a chrono-rewind, which on this map sends the planet back to
// the sector's edge; a new attempt (reset_transient) does the same.
//
// The finale flies two courses on this map (EscapeMapRole): a debris field and an orbit
// corridor. While one is laid the planet runs ahead at ESCAPE_SPEED and thruster_fire with
// the forward/back keys moves it across (the map's own coasting and contacts rest), rocks
// that strike it are reported once each, and the corridor says whether it holds the planet.
// The Heliovore's mark ("HeliovoreMark", drawn off the planet's bow) is the "new star" until
// the bus's astrolabe_hazard_transformed turns it into the Heliovore's pulsing lure; it has
// no pull and no contact.
//
// Frame: map units, x right, y down. Its children: the wells, "StarMapPlanet" (drawn at the
// planet), "StarMapTrajectory" (the path) and "StarMapCamera" (kept on the planet; the map
// is drawn so the camera sits at the centre of the control holding it, view_zoom pixels per
// map unit); each is made when the scene does not supply it.
#pragma once

#include "engine/core/NodeRef.h"
#include "engine/core/Rng.h"
#include "engine/gfx/nodes/Node2D.h"
#include "game/overworld/roles/SliceRoles.h"

#include <glm/vec2.hpp>

#include <string>
#include <vector>

namespace kel {
class Control;
class Label;
class Line2D;
}

namespace kel::game {

class GravityWell;

class AstrolabeController : public Node2D, public EscapeMapRole {
public:
    static constexpr const char* NAME = "AstrolabeController";
    static constexpr float G = 500.0f;             ///< this map's gravity constant
    static constexpr float THRUST = 200.0f;        ///< map units / s² at full power
    static constexpr float MIN_DISTANCE_SQ = 1.0f; ///< a body closer than 1 unit pulls nothing
    static constexpr glm::vec2 SECTOR_CENTER{400.0f, 300.0f};
    static constexpr glm::vec2 PLANET_START{50.0f, 300.0f};
    static constexpr double NOTICE_SECONDS = 1.6;  ///< a contact's notice stays this long
    static constexpr float GRID = 200.0f;          ///< map units between the chart's grid lines
    // The finale's courses, map units.
    static constexpr float ESCAPE_SPEED = 110.0f;     ///< the planet's run ahead, per second
    static constexpr float ESCAPE_STEER = 170.0f;     ///< across, per second at full input
    static constexpr float ESCAPE_LANE = 330.0f;      ///< the planet keeps within this of its line
    static constexpr float ESCAPE_PLANET = 14.0f;     ///< the planet's radius against the rocks
    static constexpr float DEBRIS_LENGTH = 3300.0f;   ///< the field, from DEBRIS_AHEAD on
    static constexpr float DEBRIS_AHEAD = 500.0f;
    static constexpr int DEBRIS_ON_LINE = 7;          ///< rocks on the coasting line
    static constexpr int DEBRIS_OFF_LINE = 30;        ///< rocks beside it, 110 .. 320 off
    static constexpr float CORRIDOR_OFFSET = -170.0f; ///< the corridor's middle from the line (up)
    static constexpr float CORRIDOR_SWAY = 70.0f;
    static constexpr float CORRIDOR_WAVE = 520.0f;    ///< map units per radian of its sway
    static constexpr float CORRIDOR_HALF = 48.0f;     ///< half its width
    static constexpr float COURSE_ZOOM = 0.45f;       ///< pixels per map unit while a course is flown
    static constexpr float SHORT_WINDOW = 700.0f;     ///< windows lower than this get a lower view
    struct Rock {
        glm::vec2 at{0.0f};
        float radius = 20.0f;
        bool struck = false;
    };

    AstrolabeController();
    ~AstrolabeController() override;

    NodeRef<Node2D> planet_node;
    NodeRef<Line2D> trajectory_line;
    NodeRef<Node2D> star_map_camera;
    std::vector<NodeRef<GravityWell>> celestial_bodies;
    int lookahead_steps = 300;
    float lookahead_dt = 0.5f;
    bool is_active = false;
    float thruster_angle = 0.0f;  ///< radians, the last steering direction
    float thruster_power = 0.0f;  ///< 0 .. 1
    float view_zoom = 0.2f;       ///< pixels per map unit
    static constexpr const char* TOGGLE_ACTION = "star_map_toggle";
    static constexpr const char* BADGE_TITLE = "STAR MAP \u25B8 M";

    /// The panel folded to its title (a badge) or open; the map steers only open.
    bool is_folded() const { return _folded; }
    void set_folded(bool folded);

    /// The pull of every body at p (no softening; a body closer than 1 unit is skipped).
    glm::vec2 gravity_at(glm::vec2 p) const;
    /// Lays out the bus's sector_index: 3 + sector gas giants, 2 + sector hazards, the planet
    /// at the sector's edge.
    void setup_sector();
    /// The predicted path from the bus's planet state (lookahead_steps + 1 points).
    void recompute_trajectory();
    const std::vector<glm::vec2>& trajectory() const { return _path; }
    /// The last contact's notice ("" when none is showing).
    const std::string& notice() const { return _notice; }

    /// The faint chart behind the bodies: a grid and scattered stars around the camera.
    void draw(Canvas& canvas) override;

    // ---- EscapeMapRole ----
    void set_escape_course(Course course) override;
    Course escape_course() const override { return _course; }
    Signal<>& debris_struck() override { return _debris_struck; }
    bool in_corridor() const override;
    /// The corridor's middle at map x (only meaningful while it is laid).
    float corridor_middle(float x) const;
    const std::vector<Rock>& rocks() const { return _rocks; }
    /// The line the planet coasts on in a course (its y when the course was laid).
    float escape_line() const { return _line_y; }
    /// The Heliovore's mark: "star" before the hazard is transformed, "leviathan_lure" after.
    GravityWell* heliovore_mark() const { return _mark.get(); }

protected:
    void ready() override;
    void process(double dt) override;
    void physics_process(double dt) override;
    void input(InputEvent& event) override;

private:
    void _make_missing_parts();
    void _on_phase(int old_phase, int new_phase);
    void _contacts();
    void _reset_planet();
    void _follow_camera();
    void _set_notice(const char* text);
    void _draw_planet(Canvas& c);
    void _escape_tick(float dt);
    void _draw_course(Canvas& c, glm::vec2 lo, glm::vec2 hi, float px);
    void _on_hazard_transformed();
    float _zoom() const;
    GravityWell* _add_well(glm::vec2 at, float mass, float horizon, const std::string& type);

    Rng _rng;
    std::vector<glm::vec2> _path;
    std::string _notice;
    double _notice_left = 0.0;
    bool _firing = false;
    NodeRef<Label> _status;  // "StarMapStatus" in the scene, when there is one
    NodeRef<Label> _hint;    // "StarMapHint", the steering keys: shown while the map steers
    NodeRef<Label> _title;   // "StarMapTitle": the badge's text when folded
    NodeRef<Control> _view;  // "StarMapView", the map itself
    NodeRef<Control> _panel; // "StarMapPanel": a tap on it folds or opens the map
    std::string _title_text;
    bool _folded = false;
    Course _course = Course::NONE;
    std::vector<Rock> _rocks;
    float _line_y = 0.0f, _course_x0 = 0.0f;
    Signal<> _debris_struck;
    NodeRef<GravityWell> _mark;
    float _view_height = 0.0f;  // the holder's own height in a tall window
};

} // namespace kel::game
