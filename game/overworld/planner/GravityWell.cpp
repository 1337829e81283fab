/*
 * Gives a body its size and colour by type, then draws it around its own origin from those stored
 * values. Drawing converts pixel minimums into map units, so bodies stay visible at small scales.
 */
#include "game/overworld/planner/GravityWell.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace kel::game {

void GravityWell::apply_look() {
    if (body_type == "black_hole") {
        visual_radius = 8.0f + mass * 0.02f;
        color = {0.1f, 0.0f, 0.2f};
    } else if (body_type == "star") {
        visual_radius = 20.0f + mass * 0.04f;
        color = {1.0f, 0.9f, 0.4f};
    } else if (body_type == "leviathan_lure") {
        visual_radius = 25.0f;
        color = {1.0f, 0.2f, 0.1f};
    } else {
        visual_radius = 15.0f + mass * 0.03f;
        color = {0.8f, 0.6f, 0.3f};
    }
}

float GravityWell::drawn_radius() const {
    // The sine swings the factor between 0.6 and 1.0, so a radius of 25 pulses between 15 and 25
    // about every 2.1 seconds.
    if (body_type == "leviathan_lure") return visual_radius * float(0.8 + 0.2 * std::sin(3.0 * elapsed));
    return visual_radius;
}

void GravityWell::draw(Canvas& c) {
    // Sizes are map units; the map may be drawn small, so every body stays a few pixels wide
    // and its lines a pixel or two.
    const float px = std::max(glm::length(global_transform().x), 1e-4f);  // pixels per map unit
    // At 0.5 pixels per map unit the least radius is 12 units and a line is 2 wide; the floor on
    // px prevents division by zero.
    const float min_r = MIN_PIXELS / px, line = 1.0f / px;
    const glm::vec2 o(0.0f);
    const float r = std::max(drawn_radius(), min_r);
    c.draw_circle(o, event_horizon_radius, Color(1.0f, 1.0f, 1.0f, 0.1f), line);
    if (body_type == "black_hole") {
        c.draw_disc(o, r, color);
        c.draw_circle(o, r * 2.0f, {1.0f, 0.5f, 0.2f, 0.3f}, std::max(4.0f, 2.0f * line));
    } else if (body_type == "star") {
        c.draw_disc(o, r * 2.0f, color.with_alpha(0.3f));
        c.draw_disc(o, r, color);
    } else if (body_type == "leviathan_lure") {
        c.draw_disc(o, r, color);
        // The core uses the unpulsed radius, so it keeps its size while the disc around it pulses.
        c.draw_disc(o, std::max(visual_radius * 0.5f, min_r * 0.5f), {1.0f, 1.0f, 0.6f, 0.8f});
    } else {
        c.draw_disc(o, r, color);
        c.draw_circle(o, r * 1.5f, {0.9f, 0.8f, 0.6f, 0.4f}, std::max(2.0f, 1.5f * line));
    }
}

} // namespace kel::game
