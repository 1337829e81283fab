/*
 * Gives a gravity well its size and colours by body type and draws it about its own origin.
 * apply_look() turns the type and mass into a stored radius and colour, which draw() reads, so it
 * must run again after either changes. An unlisted type takes the last branch in both.
 */
#include "game/overworld/GravityWell.h"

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
    // The lure pulses between 0.6 and 1.0 of its radius, 15 to 25. Its inner disc stays at 12.5,
    // so it never outgrows the outer one.
    if (body_type == "leviathan_lure") return visual_radius * float(0.8 + 0.2 * std::sin(3.0 * elapsed));
    return visual_radius;
}

void GravityWell::draw(Canvas& c) {
    const glm::vec2 o(0.0f);
    const float r = drawn_radius();
    if (body_type == "black_hole") {
        c.draw_disc(o, r, color);
        c.draw_circle(o, r * 2.0f, {1.0f, 0.5f, 0.2f, 0.3f}, 4.0f);
    } else if (body_type == "star") {
        c.draw_disc(o, r * 2.0f, color.with_alpha(0.3f));
        c.draw_disc(o, r, color);
    } else if (body_type == "leviathan_lure") {
        c.draw_disc(o, r, color);
        c.draw_disc(o, visual_radius * 0.5f, {1.0f, 1.0f, 0.6f, 0.8f});
    } else {
        c.draw_disc(o, r, color);
        c.draw_circle(o, r * 1.5f, {0.9f, 0.8f, 0.6f, 0.4f}, 2.0f);
    }
}

} // namespace kel::game
