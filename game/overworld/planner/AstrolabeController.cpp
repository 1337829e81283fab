/*
 * Runs the star map: it scatters gravity wells for the current sector, flies the planet among them
 * and draws its predicted path. The planet's position and velocity live on the state bus, so
 * without a bus nothing moves. Bus signals start and end the steered burn, while set_escape_course
 * switches to a scripted flight that takes precedence over it. Either kind of physics tick moves
 * the planet first, then refreshes the path and recentres the view, in that order. The per-frame
 * process() only handles the panel around the map: its height, title, hint and status line.
 */
#include "game/overworld/planner/AstrolabeController.h"

#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/gfx/nodes/Line2D.h"
#include "engine/input/Input.h"
#include "engine/input/InputPrompt.h"
#include "engine/ui/Control.h"
#include "engine/ui/Label.h"
#include "game/art/SectorArt.h"
#include "game/overworld/planner/GravityWell.h"
#include "game/services/InputMode.h"
#include "game/services/PlanetaryStateBus.h"
#include "game/services/Services.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace kel::game {

namespace {

constexpr double TAU = 6.283185307179586;
constexpr Color PATH_COLOR{0.45f, 0.85f, 1.0f, 0.85f};
constexpr Color PLANET{0.35f, 0.7f, 1.0f};
constexpr Color FLAME{1.0f, 0.65f, 0.25f, 0.9f};
constexpr Color ROCK{0.55f, 0.47f, 0.4f};
// The escape corridor: green, or the colour-vision palette's corridor colour.
Color corridor_colour() {
    return SectorArt::colour_vision() == "off" ? Color{0.3f, 1.0f, 0.55f} : SectorArt::corridor_colour();
}
/// Where the Heliovore's mark sits off the planet: ahead of it, then behind it in the escape.
constexpr glm::vec2 MARK_AHEAD{430.0f, -120.0f};
constexpr glm::vec2 MARK_BEHIND{-640.0f, -60.0f};

// Null while there are no services. Callers test the result, except _contacts, which relies on
// physics_process having done so.
PlanetaryStateBus* bus() { return Services::get() ? &Services::get()->bus() : nullptr; }

} // namespace

AstrolabeController::AstrolabeController() : Node2D(NAME) {}

AstrolabeController::~AstrolabeController() = default;

// The parts are made first because setup_sector ends by writing the path into the line and moving
// the planet and camera nodes. The panel's labels are optional: each lookup may give null, and
// later uses test for it.
void AstrolabeController::ready() {
    _make_missing_parts();
    if (PlanetaryStateBus* b = bus()) {
        b->phase_changed.connect(this, &AstrolabeController::_on_phase);
        b->chrono_rewind_requested.connect(this, [this] {
            _reset_planet();
            _set_notice("CHRONO-REWIND \u2014 BACK TO THE SECTOR EDGE");
        });
        // Goes back to the start like a rewind, but without the notice. Neither one lays the wells
        // anew.
        b->reset_transient.connect(this, [this] { _reset_planet(); });
        b->astrolabe_hazard_transformed.connect(this, [this] { _on_hazard_transformed(); });
    }
    // The panel around the map may carry a status line.
    if (Node* panel = canvas_layer()) {
        _status = dynamic_cast<Label*>(panel->find_node("StarMapStatus"));
        _hint = dynamic_cast<Label*>(panel->find_node("StarMapHint"));
        _title = dynamic_cast<Label*>(panel->find_node("StarMapTitle"));
        _view = dynamic_cast<Control*>(panel->find_node("StarMapView"));
        _panel = dynamic_cast<Control*>(panel->find_node("StarMapPanel"));
        // Kept because folding overwrites the label with the badge title; this is the text put
        // back when the map opens with no course set.
        if (_title) _title_text = _title->text();
    }
    setup_sector();
    _follow_camera();
}

// A part that is already assigned, or found among the children under its expected name, is used as
// it is; only a missing one is built. This lets a scene supply its own planet, line or camera.
void AstrolabeController::_make_missing_parts() {
    if (!planet_node) {
        planet_node = dynamic_cast<Node2D*>(get_child_named("StarMapPlanet"));
        if (!planet_node) planet_node = make<DrawNode>("StarMapPlanet", [this](Canvas& c) { _draw_planet(c); });
    }
    if (!trajectory_line) {
        trajectory_line = dynamic_cast<Line2D*>(get_child_named("StarMapTrajectory"));
        if (!trajectory_line) {
            auto* line = make<Line2D>("StarMapTrajectory");
            line->color = PATH_COLOR;
            line->width = 2.5f / view_zoom;
            line->end_alpha = 0.1f;
            trajectory_line = line;
        }
    }
    if (!star_map_camera) {
        star_map_camera = dynamic_cast<Node2D*>(get_child_named("StarMapCamera"));
        if (!star_map_camera) star_map_camera = make<Node2D>("StarMapCamera");
    }
    // The mark is a GravityWell for its looks only. It is not put in celestial_bodies, so despite
    // its mass it neither pulls the planet nor takes part in contacts.
    if (!_mark) {
        auto mark = std::make_unique<GravityWell>("HeliovoreMark");
        mark->body_type = "star";
        mark->mass = 160.0f;
        mark->event_horizon_radius = 0.0f;
        _mark = add(std::move(mark));
    }
}

// ---- the sector ------------------------------------------------------------------------------

GravityWell* AstrolabeController::_add_well(glm::vec2 at, float mass, float horizon, const std::string& type) {
    // The list's size before the insertion serves as both name and child index, so the first well
    // is "Well_0" at index 0. The fields are filled before add(), so the well has them when it
    // enters the tree.
    auto w = std::make_unique<GravityWell>(format("Well_%d", int(celestial_bodies.size())));
    w->set_position(at);
    w->mass = mass;
    w->event_horizon_radius = horizon;
    w->body_type = type;
    GravityWell* added = add(std::move(w));
    move_child(added, int(celestial_bodies.size()));  // drawn under the path and the planet
    celestial_bodies.emplace_back(added);
    return added;
}

// Lays out the sector from a seed of sector + 42, so a sector gets the same map every time. That
// holds only while the random draws keep their number and order: one extra draw shifts every later
// well. Without a bus the layout is that of sector 0.
void AstrolabeController::setup_sector() {
    PlanetaryStateBus* b = bus();
    const int sector = b ? b->sector_index : 0;
    _rng.set_seed(std::uint64_t(sector + 42));
    // queue_free is deferred, so the list is cleared at once to stop gravity and contacts from
    // counting the old wells in the meantime.
    for (NodeRef<GravityWell>& w : celestial_bodies)
        if (GravityWell* g = w.get()) g->queue_free();
    celestial_bodies.clear();
    auto around = [this](double lo, double hi) {
        const double angle = _rng.randf_range(0.0, TAU);
        const double distance = _rng.randf_range(lo, hi);
        return glm::vec2(float(std::cos(angle)), float(std::sin(angle))) * float(distance) + SECTOR_CENTER;
    };
    // Both loops grow with the sector: sector 0 has 3 + 2 = 5 wells, sector 2 has 5 + 4 = 9.
    for (int i = 0; i < 3 + sector; ++i) {
        const glm::vec2 at = around(300.0, 800.0);
        const float mass = float(_rng.randf_range(50.0, 200.0));
        // The horizon grows with the mass, from 22.5 at mass 50 to 30 at mass 200.
        _add_well(at, mass, 20.0f + mass * 0.05f, "gas_giant");
    }
    for (int i = 0; i < 2 + sector; ++i) {
        const glm::vec2 at = around(400.0, 1000.0);
        const float mass = float(_rng.randf_range(200.0, 500.0));
        const std::string type = _rng.randf() < 0.3 ? "black_hole" : "gas_giant";
        // Heavier than the first group but with smaller horizons: 16 at mass 200, 25 at mass 500.
        // About three in ten are black holes, which trigger a rewind on contact.
        _add_well(at, mass, 10.0f + mass * 0.03f, type);
    }
    // Comes last, because the predicted path needs the new wells in place.
    _reset_planet();
}

// Puts the planet at the start, moving along +x at 60 plus 10 per sector, so sector 2 starts at
// 80. The path and view are refreshed here because no physics tick need follow while the map is
// inactive.
void AstrolabeController::_reset_planet() {
    PlanetaryStateBus* b = bus();
    if (!b) return;
    b->planet_position = PLANET_START;
    b->planet_velocity = {60.0f + float(b->sector_index) * 10.0f, 0.0f};
    recompute_trajectory();
    _follow_camera();
}

// ---- the phases ------------------------------------------------------------------------------

void AstrolabeController::_on_phase(int old_phase, int new_phase) {
    // is_active is set before unfolding, since set_folded reads it to decide whether the hint
    // shows.
    if (new_phase == int(Phase::BURN)) {
        is_active = true;
        set_folded(false);
        if (CanvasLayerNode* layer = canvas_layer()) layer->show();
        show();
        recompute_trajectory();
        return;
    }
    is_active = false;  // the map stays on screen, folded to a badge once the burn is done
    _firing = false;
    // Folds only on the way out of the burn, so later phase changes leave a map the player has
    // opened as it is.
    if (old_phase == int(Phase::BURN)) set_folded(true);
}

// Sets the folded state and the visibility that follows from it. While a course is set the title
// is left alone on opening, as process() writes the course's own title.
void AstrolabeController::set_folded(bool folded) {
    _folded = folded;
    if (Control* v = _view.get()) v->set_visible(!folded);
    if (Label* s = _status.get()) s->set_visible(!folded);
    if (Label* h = _hint.get()) h->set_visible(!folded && (is_active || _course != Course::NONE));
    if (Label* t = _title.get(); t && folded) t->set_text(BADGE_TITLE);
    else if (t && _course == Course::NONE) t->set_text(_title_text);
}

// While the map steers it stays open; otherwise its key or a tap on the panel folds and opens it.
void AstrolabeController::input(InputEvent& ev) {
    CanvasLayerNode* layer = canvas_layer();
    if (is_active || _course != Course::NONE || !layer || !layer->is_visible()) return;
    if (ev.is_action_pressed(TOGGLE_ACTION)) {
        set_folded(!_folded);
        ev.handled = true;
        return;
    }
    // A tap is a touch press or a left button press, and it counts only inside the panel's
    // rectangle. The key branch above returns first, so one event cannot toggle twice. Without a
    // "StarMapPanel" only the key works.
    const bool tap = ev.is_touch_press() || (ev.type == InputType::MOUSE_BUTTON && ev.pressed && ev.button == MouseButton::LEFT);
    if (Control* p = _panel.get(); tap && p && p->global_rect().has_point(ev.position)) {
        set_folded(!_folded);
        ev.handled = true;
    }
}

// ---- the flight ------------------------------------------------------------------------------

glm::vec2 AstrolabeController::gravity_at(glm::vec2 p) const {
    // Sums a pull of G * mass / r² towards each living well. Mass 100 at distance 200 gives G *
    // 100 / 40000 = 0.0025 G. A well closer than the minimum distance adds nothing, which keeps
    // the division away from zero and the pull bounded.
    glm::vec2 a(0.0f);
    for (const NodeRef<GravityWell>& w : celestial_bodies) {
        const GravityWell* g = w.get();
        if (!g) continue;
        const glm::vec2 d = g->position() - p;
        const float r2 = glm::dot(d, d);
        if (r2 < MIN_DISTANCE_SQ) continue;
        a += d / std::sqrt(r2) * (G * g->mass / r2);
    }
    return a;
}

void AstrolabeController::physics_process(double dt_in) {
    // A course replaces the burn flight entirely: no gravity, no contacts, whether or not the burn
    // is active.
    if (_course != Course::NONE) {
        _escape_tick(float(dt_in));
        return;
    }
    if (!is_active) return;
    PlanetaryStateBus* b = bus();
    if (!b) return;
    const float dt = float(dt_in);
    Input& in = Input::get();
    // y grows downward on the map, so move_back is the positive direction.
    glm::vec2 steer(in.get_action_strength("move_right") - in.get_action_strength("move_left"),
                    in.get_action_strength("move_back") - in.get_action_strength("move_forward"));
    _firing = false;
    // With no direction held, the angle and power keep their last values and the fire key does
    // nothing. Power is capped at 1, so a full diagonal (1, 1) of length 1.41 pushes no harder
    // than a straight one.
    if (glm::length(steer) > 0.0f) {
        thruster_angle = std::atan2(steer.y, steer.x);
        thruster_power = std::min(glm::length(steer), 1.0f);
        if (in.is_action_pressed("thruster_fire")) {
            b->planet_velocity += glm::vec2(std::cos(thruster_angle), std::sin(thruster_angle)) * thruster_power * THRUST * dt;
            b->fire_thruster(0, thruster_power, thruster_angle);
            _firing = true;
        }
    }
    // Coast one step: the new velocity moves the position.
    b->planet_velocity += gravity_at(b->planet_position) * dt;
    b->planet_position += b->planet_velocity * dt;
    // Contacts may change the velocity, so they come before the prediction, which then starts from
    // the result.
    _contacts();
    recompute_trajectory();
    _follow_camera();
}

// Applies what each well does to a planet inside its horizon. It is called after every burn step,
// so the effects repeat for each tick spent inside. A well with a horizon of 0 is never touched,
// as no distance is below 0.
void AstrolabeController::_contacts() {
    PlanetaryStateBus* b = bus();
    for (size_t i = 0; i < celestial_bodies.size(); ++i) {
        GravityWell* g = celestial_bodies[i].get();
        if (!g) continue;
        const glm::vec2 to = g->position() - b->planet_position;
        if (glm::length(to) >= g->event_horizon_radius) continue;
        if (g->body_type == "black_hole") {
            b->trigger_chrono_rewind();
        } else if (g->body_type == "gas_giant") {
            const float len = glm::length(to);
            // Kicks the planet towards the well's centre by twice its mass: mass 100 adds 200 to
            // the velocity. At the exact centre there is no direction to normalise, so the kick is
            // left out.
            if (len > 0.0f) b->planet_velocity += to / len * g->mass * 2.0f;
            b->set_solar_distance(b->solar_distance() - 0.05f);
            _set_notice("GAS GIANT SLINGSHOT");
        } else if (g->body_type == "leviathan_lure") {
            b->leviathan_encountered.emit();
            _set_notice("SOMETHING IS WAITING OUT THERE");
        } else if (g->body_type == "star") {
            b->set_solar_distance(std::max(0.0f, b->solar_distance() - 0.1f));
            b->set_thermal_momentum(std::min(100.0f, b->thermal_momentum() + 5.0f));
            _set_notice("STARLIGHT \u2014 THE CORE WARMS");
        }
    }
}

// Velocity Verlet, 300 steps of half a second ahead.
void AstrolabeController::recompute_trajectory() {
    PlanetaryStateBus* b = bus();
    if (!b) return;
    Line2D* line = trajectory_line.get();
    // The path begins at the planet's present position, so the line stays attached to it.
    _path.clear();
    glm::vec2 p = b->planet_position, v = b->planet_velocity;
    _path.push_back(p);
    if (_course != Course::NONE) {
        // A course runs straight ahead: gravity has no say in it.
        _path.push_back(p + glm::vec2(ESCAPE_SPEED * 8.0f, 0.0f));
        if (line) line->points = _path;
        return;
    }
    const float dt = lookahead_dt;
    // Each step's closing acceleration is the next step's opening one, so gravity is worked out
    // once per step after this first call. The prediction follows gravity alone: thrust and
    // contact effects are not in it.
    glm::vec2 a = gravity_at(p);
    for (int i = 0; i < lookahead_steps; ++i) {
        p += v * dt + 0.5f * a * dt * dt;
        const glm::vec2 a2 = gravity_at(p);
        v += 0.5f * (a + a2) * dt;
        a = a2;
        _path.push_back(p);
    }
    if (line) line->points = _path;
}

// ---- the view --------------------------------------------------------------------------------

void AstrolabeController::_follow_camera() {
    PlanetaryStateBus* b = bus();
    if (!b) return;
    if (Node2D* planet = planet_node.get()) planet->set_position(b->planet_position);
    // On a course the mark moves from ahead of the planet to behind it, as a pursuer would.
    if (GravityWell* mark = _mark.get()) mark->set_position(b->planet_position + (_course == Course::NONE ? MARK_AHEAD : MARK_BEHIND));
    Node2D* cam = star_map_camera.get();
    if (!cam) return;
    cam->set_position(b->planet_position);
    // The map is drawn so the camera lands at the centre of the control that holds it.
    glm::vec2 view(0.0f);
    if (auto* holder = dynamic_cast<Control*>(parent())) view = holder->size() * 0.5f;
    const float zoom = _zoom();
    set_scale(zoom);
    // A map point p is shown at p * zoom + position, so this offset puts the camera at `view`.
    // With a 400 x 300 holder, the camera at (100, 0) and zoom 0.5, the position is (150, 150),
    // and the camera lands at (200, 150), the middle. Without a Control as parent it lands at the
    // parent's origin.
    set_position(view - cam->position() * zoom);
}

// A new notice replaces the current one and gets the full time. While it lasts, process() shows it
// in place of the usual status.
void AstrolabeController::_set_notice(const char* text) {
    _notice = text;
    _notice_left = NOTICE_SECONDS;
}

void AstrolabeController::process(double dt) {
    // A short window: a lower view, so the panel ends above the subtitles.
    if (auto* holder = dynamic_cast<Control*>(parent()); holder && tree()) {
        // The first positive height is remembered, so the short form is always cut from the
        // original: 300 becomes 198 and stays there, instead of shrinking again each frame. It
        // also lets the full height return when the window grows.
        if (_view_height <= 0.0f) _view_height = holder->custom_minimum_size().y;
        const float want = tree()->viewport_size().y < SHORT_WINDOW ? _view_height * 0.66f : _view_height;
        if (want > 0.0f && holder->custom_minimum_size().y != want)
            holder->set_custom_minimum_size({holder->custom_minimum_size().x, want});
    }
    if (_notice_left > 0.0) {
        _notice_left -= dt;
        if (_notice_left <= 0.0) _notice.clear();
    }
    if (Label* hint = _hint.get()) {
        hint->set_visible(!_folded && (is_active || _course != Course::NONE));
        if (_course != Course::NONE) hint->set_text(InputPrompt::format("HOLD {thruster_fire} + {move_forward} / {move_back} \u2014 STEER"));
    }
    if (Label* title = _title.get()) {
        const std::string want = _folded                     ? std::string(BADGE_TITLE)
                                 : _course == Course::DEBRIS   ? std::string("STAR MAP \u2014 DEBRIS FIELD")
                                 : _course == Course::CORRIDOR ? std::string("STAR MAP \u2014 ORBIT CORRIDOR")
                                                               : _title_text;
        // Written only on a change, as this runs every frame.
        if (title->text() != want) title->set_text(want);
    }
    Label* status = _status.get();
    PlanetaryStateBus* b = bus();
    if (!status || !b) return;
    if (!_notice.empty()) {
        status->set_text(_notice);
        return;
    }
    // The hit count is taken from the rocks' own flags, so it starts again at 0 when a course is
    // laid.
    if (_course == Course::DEBRIS) {
        int struck = 0;
        for (const Rock& r : _rocks) struck += r.struck ? 1 : 0;
        status->set_text(format("WEAVE THE ROCKS   HITS %d", struck));
        return;
    }
    if (_course == Course::CORRIDOR) {
        status->set_text(in_corridor() ? "IN THE CORRIDOR \u2014 HOLD THE ANGLE" : (SectorArt::colour_vision() == "off" ? "OFF THE CORRIDOR \u2014 STEER INTO THE GREEN" : "OFF THE CORRIDOR \u2014 STEER BETWEEN ITS LINES"));
        return;
    }
    const float speed = glm::length(b->planet_velocity);
    // Once the burn is over the thrust means nothing: the course is held.
    status->set_text(is_active ? format("VELOCITY %d   THRUST %d%%", int(speed), int(std::lround(thruster_power * 100.0f)))
                               : format("VELOCITY %d   COURSE HELD", int(speed)));
}

void AstrolabeController::_draw_planet(Canvas& c) {
    // Sizes multiplied by px stay constant on screen whatever the zoom; the lower bound keeps a
    // zoom of 0 from dividing by zero.
    const float px = 1.0f / std::max(_zoom(), 1e-3f);  // map units per pixel
    // On a course the disc is at least ESCAPE_PLANET in radius, the same radius _escape_tick uses
    // for strikes, so a rock that hits is seen to touch.
    const float r = _course == Course::NONE ? 5.0f * px : std::max(5.0f * px, ESCAPE_PLANET);
    const Color body = _course == Course::CORRIDOR && in_corridor() ? corridor_colour() : PLANET;
    c.draw_disc({0.0f, 0.0f}, r * 2.4f, body.with_alpha(0.18f));
    c.draw_disc({0.0f, 0.0f}, r, body);
    c.draw_circle({0.0f, 0.0f}, r * 1.6f, Color(0.8f, 0.95f, 1.0f, 0.7f), 1.5f * px);
    if (_firing) {
        // The flame points away from the push.
        const glm::vec2 dir(std::cos(thruster_angle), std::sin(thruster_angle));
        // Between 8 and 22 pixels long by power; half power gives 15.
        const float len = (8.0f + 14.0f * thruster_power) * px;
        c.draw_line(-dir * r, -dir * (r + len), FLAME, 4.0f * px);
        c.draw_line(-dir * r, -dir * (r + len * 0.6f), Color(1.0f, 0.95f, 0.7f, 0.95f), 2.0f * px);
    }
}

void AstrolabeController::draw(Canvas& c) {
    const Node2D* cam = star_map_camera.get();
    const auto* holder = dynamic_cast<const Control*>(parent());
    if (!cam || !holder) return;
    const float px = 1.0f / std::max(_zoom(), 1e-3f);
    // Half the visible area in map units, plus one grid cell so that lines and stars do not appear
    // or vanish inside the view.
    const glm::vec2 half = holder->size() * 0.5f * px + glm::vec2(GRID);
    const glm::vec2 lo = cam->position() - half, hi = cam->position() + half;
    const Color grid(0.35f, 0.55f, 0.85f, 0.14f);
    // Starting from a whole multiple of GRID fixes the lines to the chart, so they slide past as
    // the camera moves.
    for (float x = std::floor(lo.x / GRID) * GRID; x <= hi.x; x += GRID) c.draw_line({x, lo.y}, {x, hi.y}, grid, px);
    for (float y = std::floor(lo.y / GRID) * GRID; y <= hi.y; y += GRID) c.draw_line({lo.x, y}, {hi.x, y}, grid, px);
    // Stars fixed to the chart, one chance in four per cell, so the view is seen to move.
    const float cell = GRID * 0.25f;
    for (float x = std::floor(lo.x / cell) * cell; x <= hi.x; x += cell)
        for (float y = std::floor(lo.y / cell) * cell; y <= hi.y; y += cell) {
            // Each cell seeds its own generator from its indices, so a star keeps its place, size
            // and brightness in every frame without a stored list.
            Rng h(std::uint64_t(std::int64_t(x / cell) * 73856093LL ^ std::int64_t(y / cell) * 19349663LL));
            if (h.randf() > 0.25) continue;
            const glm::vec2 at(x + float(h.randf()) * cell, y + float(h.randf()) * cell);
            c.draw_disc(at, (0.6f + float(h.randf())) * px, Color(0.8f, 0.88f, 1.0f, 0.25f + 0.4f * float(h.randf())));
        }
    _draw_course(c, lo, hi, px);
}

// ---- the finale's courses --------------------------------------------------------------------

void AstrolabeController::set_escape_course(Course course) {
    // Set before anything else because the zoom, folding, path and camera steps below all read it.
    _course = course;
    _rocks.clear();
    _firing = false;
    // The zoom has just changed with the course, so the width is worked out again to stay 2.5
    // pixels.
    if (Line2D* line = trajectory_line.get()) line->width = 2.5f / _zoom();
    PlanetaryStateBus* b = bus();
    // Ending a course brings back the gravity path and normal zoom. Without a bus there is no
    // planet position to lay a course from, so no rocks are placed.
    if (course == Course::NONE || !b) {
        recompute_trajectory();
        _follow_camera();
        return;
    }
    if (CanvasLayerNode* layer = canvas_layer()) layer->show();
    show();
    set_folded(false);
    // The planet's position at this moment becomes the origin for the rocks, the corridor and the
    // lane limits, so it must be read before any of them is worked out.
    _line_y = b->planet_position.y;
    _course_x0 = b->planet_position.x;
    if (course == Course::DEBRIS) {
        // Laid the same way every time: some rocks on the line the planet coasts on, so doing
        // nothing strikes them, the rest far enough beside it to leave lanes to weave through.
        Rng rng(0xde6b15u);
        // Spaces the rocks evenly from DEBRIS_AHEAD on; the last one lies one step short of
        // DEBRIS_LENGTH. Each is shifted at most 6 off the line but has a radius of at least 18,
        // so it always covers the line.
        const float step = (DEBRIS_LENGTH - DEBRIS_AHEAD) / float(DEBRIS_ON_LINE);
        for (int i = 0; i < DEBRIS_ON_LINE; ++i)
            _rocks.push_back({{_course_x0 + DEBRIS_AHEAD + step * float(i), _line_y + float(rng.randf_range(-6.0, 6.0))},
                              float(rng.randf_range(18.0, 26.0)), false});
        for (int i = 0; i < DEBRIS_OFF_LINE; ++i) {
            // At least 110 from the line with a radius of at most 30, so these rocks leave 80 or
            // more clear beside it.
            const float off = float(rng.randf_range(110.0, 320.0)) * (rng.randf() < 0.5 ? -1.0f : 1.0f);
            _rocks.push_back({{_course_x0 + DEBRIS_AHEAD + float(rng.randf_range(0.0, DEBRIS_LENGTH)), _line_y + off},
                              float(rng.randf_range(14.0, 30.0)), false});
        }
    }
    recompute_trajectory();
    _follow_camera();
}

float AstrolabeController::_zoom() const { return _course == Course::NONE ? view_zoom : COURSE_ZOOM; }

// The corridor's centre line at map position x. At the start of the course the sine is 0, so it
// begins CORRIDOR_OFFSET from the planet's line, then sways by up to CORRIDOR_SWAY either way,
// with a full wave every 2π * CORRIDOR_WAVE units.
float AstrolabeController::corridor_middle(float x) const {
    return _line_y + CORRIDOR_OFFSET + CORRIDOR_SWAY * std::sin((x - _course_x0) / CORRIDOR_WAVE);
}

// Tests the planet's centre against the same band that _draw_course paints, so what the player
// sees matches the answer. It is false on any other course and without a bus.
bool AstrolabeController::in_corridor() const {
    PlanetaryStateBus* b = bus();
    if (_course != Course::CORRIDOR || !b) return false;
    return std::abs(b->planet_position.y - corridor_middle(b->planet_position.x)) < CORRIDOR_HALF;
}

void AstrolabeController::_escape_tick(float dt) {
    PlanetaryStateBus* b = bus();
    if (!b) return;
    Input& in = Input::get();
    Services* s = Services::get();
    // Outside the OVERWORLD input mode the steering is ignored, but the planet still flies on.
    const bool gameplay = s && s->input_mode().mode() == Mode::OVERWORLD;
    float across = 0.0f;
    _firing = false;
    if (gameplay && in.is_action_pressed("thruster_fire")) {
        across = std::clamp(in.get_action_strength("move_back") - in.get_action_strength("move_forward"), -1.0f, 1.0f);
        if (across != 0.0f) {
            // A quarter turn either way: positive is down the map, for move_back. The angle only
            // aims the flame, as the motion below uses `across` directly.
            thruster_angle = across > 0.0f ? float(TAU * 0.25) : float(-TAU * 0.25);
            thruster_power = std::abs(across);
            _firing = true;
        }
    }
    // The velocity is set afresh, not added to: forward speed is constant and sideways motion ends
    // as soon as the key is released.
    b->planet_velocity = {ESCAPE_SPEED, across * ESCAPE_STEER};
    b->planet_position += b->planet_velocity * dt;
    // Holds the planet within ESCAPE_LANE of the starting line on both sides.
    b->planet_position.y = std::clamp(b->planet_position.y, _line_y - ESCAPE_LANE, _line_y + ESCAPE_LANE);
    for (Rock& r : _rocks) {
        // Two circles overlap when their centres are closer than the sum of their radii. The
        // struck flag makes each rock count and signal once, however many ticks the overlap lasts.
        if (r.struck || glm::length(r.at - b->planet_position) >= r.radius + ESCAPE_PLANET) continue;
        r.struck = true;
        _set_notice("DEBRIS STRIKE \u2014 THE CRUST TAKES THE HIT");
        _debris_struck.emit();
    }
    recompute_trajectory();
    _follow_camera();
}

void AstrolabeController::_draw_course(Canvas& c, glm::vec2 lo, glm::vec2 hi, float px) {
    if (_course == Course::DEBRIS) {
        for (const Rock& r : _rocks) {
            // Rocks wholly left or right of the view are skipped; struck ones are still drawn, in
            // a fainter red.
            if (r.at.x + r.radius < lo.x || r.at.x - r.radius > hi.x) continue;
            const Color body = r.struck ? Color(1.0f, 0.35f, 0.25f, 0.55f) : ROCK;
            c.draw_disc(r.at, r.radius, body);
            c.draw_circle(r.at, r.radius, Color(1.0f, 0.85f, 0.6f, r.struck ? 0.3f : 0.7f), 1.5f * px);
            c.draw_disc(r.at + glm::vec2(-0.3f, -0.3f) * r.radius, r.radius * 0.3f, Color(0.85f, 0.78f, 0.7f, 0.6f));
        }
    } else if (_course == Course::CORRIDOR) {
        const float step = 40.0f;
        const Color CORRIDOR = corridor_colour();
        // The curve is drawn in 40-unit pieces that start on multiples of 40: a left edge of 130
        // starts at 120. The joints thus stay fixed to the map instead of crawling as the view
        // moves.
        for (float x = std::floor(lo.x / step) * step; x < hi.x; x += step) {
            const glm::vec2 a(x, corridor_middle(x)), z(x + step, corridor_middle(x + step));
            // The band's width is in map units, so it grows with the zoom and matches in_corridor,
            // while the two edge lines keep a constant pixel width.
            c.draw_line(a, z, CORRIDOR.with_alpha(0.16f), CORRIDOR_HALF * 2.0f);
            c.draw_line(a - glm::vec2(0.0f, CORRIDOR_HALF), z - glm::vec2(0.0f, CORRIDOR_HALF), CORRIDOR.with_alpha(0.8f), 1.5f * px);
            c.draw_line(a + glm::vec2(0.0f, CORRIDOR_HALF), z + glm::vec2(0.0f, CORRIDOR_HALF), CORRIDOR.with_alpha(0.8f), 1.5f * px);
        }
    }
}

// Changes the mark's type, then has it rebuild its look from that type. The mark stays out of
// celestial_bodies, so the lure branch of _contacts does not fire for it.
void AstrolabeController::_on_hazard_transformed() {
    if (GravityWell* mark = _mark.get()) {
        mark->body_type = "leviathan_lure";
        mark->apply_look();
    }
    if (CanvasLayerNode* layer = canvas_layer()) layer->show();
    _set_notice("THE NEW STAR IS ALIVE \u2014 HELIOVORE");
}

} // namespace kel::game
