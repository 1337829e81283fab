// The world's custom drawing passes, redrawn every frame from the run and the
// screen state: the screen's own pass (void boundary, rocks), the additive
// glow pass (halos, trail, flare, crash flash, capture), and the overlay pass
// with everything the player reads to plan (zones, danger rings, pods, orb,
// paths, jewels, aim marks). The ghost drag is drawn on the HUD layer.
#include "game/sector/SectorGame.h"

#include "engine/core/Ease.h"
#include "engine/gfx/Canvas.h"
#include "game/art/SectorArt.h"
#include "game/progress/Rewards.h"
#include "game/sector/SectorGameWidgets.h"
#include "game/services/Services.h"

#include <algorithm>
#include <cmath>

namespace kel::game {

namespace {

constexpr float PI_F = 3.14159265358979f;
constexpr float TAU_F = 2.0f * PI_F;
// Caps the trail at its newest points, so a long flight costs no more to draw than a short one:
// with 200 points, _draw_glow starts at index 70.
constexpr int TRAIL_DRAWN = 130;

glm::vec2 v2(glm::dvec2 p) { return glm::vec2(float(p.x), float(p.y)); }

// Falls back when the vector is too short to normalise, so two points that coincide give a usable
// direction instead of a division by zero.
glm::vec2 unit_or(glm::vec2 v, glm::vec2 fallback) {
    const float l = glm::length(v);
    return l > 1e-6f ? v / l : fallback;
}

// With y growing downward on screen, a positive angle turns clockwise to the eye: (1, 0) turned by
// a quarter becomes (0, 1), which points down.
glm::vec2 rotate(glm::vec2 v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// A glow in the running pass (the glow pass is additive already).
constexpr auto glow = &SectorArt::draw_glow;

// Triangle head at `tip` pointing along `dir`.
void arrow_head(Canvas& c, glm::vec2 tip, glm::vec2 dir, float length, float width, Color col) {
    // `dir` must have unit length, since both the length and the width of the head are scaled by
    // it.
    const glm::vec2 perp(-dir.y, dir.x);
    const glm::vec2 base = tip - dir * length;
    const glm::vec2 tri[3] = {tip, base + perp * (width * 0.5f), base - perp * (width * 0.5f)};
    c.draw_polygon(tri, col);
}

void arrow(Canvas& c, glm::vec2 from, glm::vec2 tip, float width, float head_len, float head_w, Color col) {
    const glm::vec2 dir = unit_or(tip - from, {1, 0});
    // The shaft runs a tenth of the head's length into the head, so no gap shows between them and
    // its blunt end stays behind the tip.
    const glm::vec2 shaft_end = tip - dir * (head_len * 0.9f);
    // When `from` is nearer the tip than the head is long, the shaft would run backwards; the dot
    // product turns zero or negative and the head is drawn alone.
    if (glm::dot(shaft_end - from, dir) > 0.0f) c.draw_line(from, shaft_end, col, width);
    arrow_head(c, tip, dir, head_len, head_w, col);
}

const Color ROCK_DARK{0.14f, 0.04f, 0.11f, 1.0f};
const Color ROCK_LIT{0.66f, 0.26f, 0.44f, 1.0f};
const Color COAST_COLOR{0.9f, 0.95f, 1.0f, 1.0f};
const Color JEWEL_LEFT = Color::hex(0x53edffff);
const Color JEWEL_RIGHT = Color::hex(0xffce55ff);
// The dark edge under thin marks, as the labels have theirs: the bright folds of the
// nebula would otherwise swallow an amber ring or a pale dot; on dark space it vanishes.
const Color CASING{0.02f, 0.01f, 0.05f, 1.0f};
// World-space passes divide this by _cam_scale, which keeps the edge equally thick in the window
// at any zoom.
constexpr float CASING_PX = 2.0f;    // window px of dark edge on each side of a mark
constexpr float CASING_ALPHA = 0.95f; // of the mark's own opacity

} // namespace

// ---- the screen's own pass: void boundary and rocks -----------------------------------------

void SectorGame::_draw(Canvas& c) {
    if (!_won) {
        // Only below the HUD's band: the field's limit is no line through the gauges.
        const float inv = 1.0f / std::max(_cam_scale, 1e-4f);
        // Inverts window = world * scale + _cam_pos. With _cam_pos 100 and scale 2, window 300
        // becomes world 100. The floor on the scale keeps the division finite.
        const glm::vec2 below_hud = (glm::vec2(0.0f, _top_band()) - _cam_pos) * inv;
        const glm::vec2 window_end = (_fit_viewport - _cam_pos) * inv;
        const glm::vec2 size = v2(run.def.size);
        const float m = float(SectorRun::BOUNDS_MARGIN);
        c.push_clip(Rect2(below_hud, window_end - below_hud));
        // The outline lies a margin outside the field on each side: it starts at -m and is wider
        // by 2m, so a field of 1000 with a margin of 50 spans -50 to 1050.
        c.draw_rect_outline(Rect2(glm::vec2(-m), size + glm::vec2(2.0f * m)), SectorArt::ICE.with_alpha(0.07f), 2.0f);
        c.pop_clip();
    }

    const glm::vec2 goal = v2(_goal_pos);
    // Borrowed point buffer, also used for the trail in _draw_glow and the last miss in
    // _draw_overlay. Each user resizes and refills it before drawing, so nothing may be kept in it
    // from one use to the next.
    auto& pts = _w->scratch_a;
    for (const Rock& rock : _rocks) {
        const glm::vec2 centre = v2(rock.pos);
        const float r = float(rock.r);
        // The angle follows from the clock alone, so drawing leaves the rock unchanged.
        const float turn = float(_time * rock.spin);
        const glm::vec2 light = unit_or(goal - centre, {1, 0});
        pts.resize(rock.outline.size());
        for (size_t k = 0; k < rock.outline.size(); ++k) pts[k] = centre + rotate(rock.outline[k], turn);
        // The shared inner corner of all the facets. It is off-centre by a share of the radius and
        // turns with the outline, or the facets would slide over the rock as it spins.
        const glm::vec2 ridge = centre + rotate(glm::vec2(0.27f, -0.19f) * r, turn);
        // Each point is lit by how much it faces the goal star; facets alternate
        // in brightness so the rock reads as cut stone.
        auto lit = [&](glm::vec2 p) {
            // Maps the dot product from -1..1 to 0..1: a point facing the goal gets 1 and the full
            // lit colour, one at the side 0.5, one turned away 0.
            const float f = 0.5f + 0.5f * glm::dot(unit_or(p - centre, {1, 0}), light);
            return lerp(ROCK_DARK, ROCK_LIT, f);
        };
        const Color ridge_col = lerp(ROCK_DARK, ROCK_LIT, 0.55f);
        for (size_t k = 0; k < pts.size(); ++k) {
            // The modulo joins the last point to the first, which closes the fan of facets.
            const glm::vec2 a = pts[k], b = pts[(k + 1) % pts.size()];
            const bool light_facet = k % 3 == 0;
            auto shade = [&](Color col) { return light_facet ? col.lightened(0.12f) : col.darkened(0.12f); };
            const glm::vec2 tri[3] = {ridge, a, b};
            const Color cols[3] = {shade(ridge_col), shade(lit(a)), shade(lit(b))};
            c.draw_polygon(tri, cols);
        }
        c.draw_polyline(pts, SectorArt::danger_colour().with_alpha(0.8f), 2.0f, true);
        // While aiming, a danger ring stands 14 units outside the rock. The casing goes down
        // first, because the later circle must cover its middle and leave just the dark rims.
        if (_aiming) {
            _cased_circle(c, centre, r + 14.0f, 2.0f, 0.75f);
            c.draw_circle(centre, r + 14.0f, SectorArt::danger_colour().with_alpha(0.75f), 2.0f);
        }
    }
}

// ---- the glow pass (additive) ---------------------------------------------------------------

void SectorGame::_draw_glow(Canvas& c) {
    const float t = float(_time);
    const glm::vec2 planet = v2(_planet_pos);
    // The ember's stream toward the planet belongs to live flight; aiming, a rewind or a win
    // leaves the ember at its resting brightness even with the planet inside the ring.
    const bool flying = run.status == SectorRun::Status::RUNNING && !_won && !_rewinding;

    for (const Body& b : run.def.bodies) {
        const glm::vec2 p = v2(b.pos);
        switch (b.kind) {
        case BodyKind::STAR:
            glow(c, p, float(b.zone * 1.5), SectorArt::AMBER.with_alpha(0.2f + 0.05f * std::sin(2.0f * t)));
            break;
        case BodyKind::EMBER: {
            const bool inside = flying && glm::length(planet - p) < float(b.ring);
            glow(c, p, float(b.ring * 1.25), SectorArt::AMBER.with_alpha(inside ? 0.24f : 0.11f));
            if (inside) {
                for (int k = 0; k < 4; ++k) {
                    // Four sparks run from the ember (f = 0) to the planet (f = 1), a quarter of
                    // the way apart. Each fades to nothing as it arrives, so the jump back to the
                    // start is not seen.
                    const float f = std::fmod(1.6f * t + k / 4.0f, 1.0f);
                    glow(c, p + (planet - p) * f, 10.0f, SectorArt::AMBER.with_alpha(0.8f * (1.0f - f)));
                }
            }
            break;
        }
        case BodyKind::GIANT: glow(c, p, float(b.radius * 2.6), SectorArt::GIANT.with_alpha(0.1f)); break;
        case BodyKind::BLACK_HOLE: glow(c, p, float(b.radius * 4.2), SectorArt::danger_colour().with_alpha(0.16f)); break;
        case BodyKind::OTHER: break;
        }
    }
    for (const Asteroid& a : run.def.asteroids) glow(c, v2(a.pos), float(a.r * 2.4), SectorArt::danger_colour().with_alpha(0.1f));
    for (size_t i = 0; i < run.def.pods.size(); ++i) {
        // A pod with no entry in pods_taken counts as not taken; the size test also keeps the read
        // inside the vector.
        if (i < run.pods_taken.size() && run.pods_taken[i]) continue;
        glow(c, v2(run.def.pods[i]), 34.0f * (1.0f + 0.15f * std::sin(5.0f * t + float(i))),
             SectorArt::goal_colour().with_alpha(0.5f));
    }

    // The trail: newest points only, brightening toward the planet.
    const std::vector<glm::dvec2>* src = &run.trail;
    // `end` is one past the newest point to draw. A win swaps in the arrival trail; a rewind uses
    // its own trail up to and including _rewind_index, so the line ends at that point.
    size_t end = run.trail.size();
    if (_won) {
        src = &_arrival_trail;
        end = _arrival_trail.size();
    } else if (_rewinding) {
        src = &_rewind_trail;
        end = _rewind_trail.empty() ? 0 : size_t(_rewind_index) + 1;
    }
    // The rewind index is kept apart from its trail, so the end is held to the points that exist
    // before anything is read.
    end = std::min(end, src->size());
    // The comparison comes before the subtraction because size_t cannot go negative: 90 points
    // would otherwise wrap to a huge start index instead of 0.
    const size_t begin = end > size_t(TRAIL_DRAWN) ? end - size_t(TRAIL_DRAWN) : 0;
    const size_t n = end - begin;
    // A line needs two points, and n - 1 is the divisor for the fade below.
    if (n >= 2) {
        auto& pts = _w->scratch_a;
        auto& wide = _w->scratch_colors_a;
        auto& core = _w->scratch_colors_b;
        // The points and both colour arrays must have the same length, as each point carries its
        // own colour in the two strokes.
        pts.resize(n);
        wide.resize(n);
        core.resize(n);
        const Trail& trail = _trail ? *_trail : Rewards::TRAILS[0];
        for (size_t i = 0; i < n; ++i) {
            // f runs from 0 at the oldest point drawn to 1 at the newest. The wide stroke fades
            // linearly and the core by the square, so the core gathers near the planet: at f = 0.5
            // their opacities are 0.12 and about 0.19.
            const float f = float(i) / float(n - 1);
            pts[i] = v2((*src)[begin + i]);
            const auto cols = Rewards::trail_colors(trail, f, _time);
            wide[i] = Color(cols[0].r, cols[0].g, cols[0].b, 0.24f * f);
            core[i] = Color(cols[1].r, cols[1].g, cols[1].b, 0.75f * f * f);
        }
        c.draw_polyline(pts, wide, {}, 9.0f);
        c.draw_polyline(pts, core, {}, 2.5f);
    }

    if (_planet_shown) glow(c, planet, float(PLANET_DRAW_R * 4.5), Color(0.35f, 0.65f, 1.0f, 0.42f));

    if (_aiming && _preview && _forecast_alpha > 0.0) {
        const auto& fp = _preview->points;
        const float count = float(fp.size());
        // Every third forecast point gets a halo, dimming along the path. The overlapping halos
        // add up in this pass, so a denser step would make the path brighter.
        for (size_t i = 0; i < fp.size(); i += 3)
            glow(c, v2(fp[i]), 16.0f,
                 SectorArt::AMBER.with_alpha(0.28f * (1.0f - float(i) / count) * float(_forecast_alpha)));
    }

    if (_flare_t > 0.0) {
        // k scales the flare's length, width and glow together. With _flare_t at 0.2 it is 0.5,
        // giving a flame 40 long and 11 wide at its base.
        const float k = float(_flare_t / 0.4);
        const glm::vec2 dir = unit_or(v2(_flare_dir), {1, 0});
        const glm::vec2 perp(-dir.y, dir.x);
        // The flame sits on the side of the planet opposite _flare_dir and points away from it, as
        // exhaust does.
        const glm::vec2 base = planet - dir * 16.8f;
        const glm::vec2 tip = base - dir * (80.0f * k);
        const glm::vec2 tri[3] = {base + perp * (11.0f * k), base - perp * (11.0f * k), tip};
        const Color hot(0.8f, 0.95f, 1.0f, 0.95f);
        // The tip's colour has zero opacity, so the flame thins out along its length instead of
        // ending in a hard point.
        const Color cols[3] = {hot, hot, Color(0.25f, 0.45f, 1.0f, 0.0f)};
        c.draw_polygon(tri, cols);
        glow(c, base, 34.0f * k, hot);
    }

    // The crash burst outlasts the hold by 0.2, and k crosses 0 to 1 over that whole span. The
    // ring grows from 30 to 180 while fading; with _screen_flash() off it is still drawn, and just
    // the filled glow is left out.
    if (_rewinding && _rewind_t < REWIND_HOLD + 0.2) {
        const float k = float(_rewind_t / (REWIND_HOLD + 0.2));
        const glm::vec2 p = v2(_crash_pos);
        if (_screen_flash()) glow(c, p, 60.0f + 120.0f * k, SectorArt::danger_colour().with_alpha(0.6f * (1.0f - k)));
        c.draw_circle(p, 30.0f + 150.0f * k, Color(1.0f, 0.8f, 0.95f, 0.9f * (1.0f - k)), 4.0f);
    }

    if (!_bonus.empty() && !_bonus.taken)
        glow(c, v2(_bonus.pos), 46.0f * (1.0f + 0.12f * std::sin(4.0f * t)), Color(1.0f, 0.85f, 0.35f, 0.55f));

    if (_won) _draw_insertion(c);
}

// Draws the capture as a function of _won_t and _insertion, keeping no state of its own. Angles
// are measured from where the planet is now, so the dust, the ring and the thrusters move with it.
void SectorGame::_draw_insertion(Canvas& c) {
    const float t = float(_won_t);
    const glm::vec2 goal = v2(_insertion.center);
    const glm::vec2 planet = v2(_planet_pos);
    const glm::vec2 radial = planet - goal;
    const float facing = std::atan2(radial.y, radial.x);
    // The sign of the orbit's turn. Subtracting dir times an angle from `facing` therefore steps
    // back along the way the planet came, for either direction of orbit.
    const float dir = _insertion.omega < 0.0 ? -1.0f : 1.0f;
    // Eases from 0 to 1, beginning 0.3 before LOCK_TIME and ending 0.65 after it. It steadies the
    // dust and draws the ring closed.
    const float lock = float(smoothstep(LOCK_TIME - 0.3, LOCK_TIME + 0.65, _won_t));
    const float r = float(_insertion.radius);

    if (!_calm_arrival) {
        const float fade = float(smoothstep(0.0, 0.5, _won_t));
        for (int i = 0; i < 52; ++i) {
            // Steps of 0.618 scatter the 52 motes along the wake without a visible pattern or a
            // random generator. Each mote drifts as f grows, then wraps to the start.
            const float f = std::fmod(0.618f * float(i) + 0.32f * t, 1.0f);
            const float a = facing - dir * (0.2f + 4.5f * f);
            // The sine of a large multiple of i gives each mote a fixed offset from the orbit. Its
            // reach narrows from 28 units to 3 as the lock completes, so loose dust settles into a
            // thin ring.
            const float d = r + std::sin(71.1f * float(i)) * (3.0f + 25.0f * (1.0f - lock));
            const Color col = lerp(SectorArt::ICE, SectorArt::DUST, f);
            // sin(f * PI) is zero at both ends of the drift, which hides the wrap from 1 back to
            // 0.
            c.draw_disc(goal + glm::vec2(std::cos(a), std::sin(a)) * d, 2.0f + 3.0f * f,
                        col.with_alpha(0.8f * std::sin(f * PI_F) * fade));
        }
        const float x = (t - float(LOCK_TIME)) / 0.32f;
        // A bell curve centred on LOCK_TIME: 1 at that moment, about 0.37 at 0.32 to either side,
        // and under the 0.01 cut-off beyond roughly 0.69.
        const float flash = std::exp(-x * x);
        if (flash > 0.01f && _screen_flash()) {
            // Without a star the radius is zero and the flash falls on the orbit's centre; with
            // one it sits on the star's edge facing the planet.
            const float star_r = _star ? float(_star->radius) : 0.0f;
            const glm::vec2 limb = goal + unit_or(radial, {1, 0}) * star_r;
            const glm::vec2 streak[3] = {limb - glm::vec2(155, 0), limb, limb + glm::vec2(155, 0)};
            const Color sc[3] = {SectorArt::DUST.with_alpha(0.0f), SectorArt::DUST.with_alpha(0.9f * flash),
                                 SectorArt::DUST.with_alpha(0.0f)};
            c.draw_polyline(streak, sc, {}, 3.0f);
            glow(c, limb, 32.0f, SectorArt::DUST.with_alpha(flash));
        }
    }

    if (lock > 0.0f) {
        // The ring is drawn backwards from the planet: at lock 0.5 it covers half the orbit, at 1
        // the full turn.
        const float end = facing - dir * lock * TAU_F;
        c.draw_arc(goal, r, facing, end, SectorArt::ICE.with_alpha(0.1f), 7.0f);
        c.draw_arc(goal, r, facing, end, Color(0.68f, 1.0f, 0.9f, 0.86f), 1.1f);
        // A bright bead rides the growing end of the ring. Its opacity is zero at the start and
        // the end of the lock, so it neither pops in nor lingers.
        if (!_calm_arrival)
            glow(c, goal + glm::vec2(std::cos(end), std::sin(end)) * r, 11.0f,
                 SectorArt::ICE.with_alpha(std::sin(lock * PI_F)));
    }

    if (_won_t < LOCK_TIME) {
        // A radial speed of -75 gives half power, and the clamp keeps slower or outward values at
        // 0.2. The second factor fades the jets out by LOCK_TIME, where this block stops being
        // drawn.
        const float power = float(std::clamp(-_insertion.radial_speed / 150.0, 0.2, 1.0) *
                                  (1.0 - smoothstep(0.0, LOCK_TIME, _won_t)));
        const glm::vec2 to_star = unit_or(-radial, {1, 0});
        // Two jets leave the planet's star-facing side, spread evenly to the left and right of the
        // line to the star.
        for (float side : {-0.68f, 0.68f}) {
            const glm::vec2 d = rotate(to_star, side);
            const glm::vec2 base = planet + d * float(PLANET_DRAW_R);
            glow(c, base, 17.0f * power, SectorArt::ICE.with_alpha(power));
            c.draw_line(base, base + d * (19.0f * power), SectorArt::ICE.with_alpha(power), 2.0f);
        }
    }
}

// ---- the overlay pass -----------------------------------------------------------------------

void SectorGame::_draw_overlay(Canvas& c) {
    if (_won) return;
    const float t = float(_time);
    const float alpha = float(_forecast_alpha);
    // The forecast that matters now: the preview while aiming, otherwise the coast. It is null
    // when that forecast is absent, so each use below tests it first.
    const Forecast* current = _aiming ? (_preview ? &*_preview : nullptr) : (_coast ? &*_coast : nullptr);
    const glm::vec2 planet = v2(_planet_pos);

    for (const Body& b : run.def.bodies) {
        const glm::vec2 p = v2(b.pos);
        if (b.kind == BodyKind::STAR) {
            const float zone = float(b.zone);
            const bool hit = current && current->end == Outcome::GOAL;
            // A forecast that ends in the goal lifts the zone ring from 0.64 toward 0.95 opacity,
            // in step with the forecast's own fade.
            const float zone_a = 0.64f + (hit ? 0.31f * alpha : 0.0f);
            _cased_circle(c, p, zone, 2.5f, zone_a);
            c.draw_circle(p, zone, SectorArt::goal_colour().with_alpha(zone_a), 2.5f);
            c.draw_circle(p, zone - 5.0f, SectorArt::goal_colour().with_alpha(0.16f), 6.0f);
            for (int k = 0; k < 4; ++k) {
                const float a = float(k) * PI_F * 0.5f;
                const glm::vec2 d(std::cos(a), std::sin(a));
                c.draw_arc(p, zone + 6.0f, a - 0.17f, a + 0.17f, SectorArt::goal_colour().with_alpha(0.7f), 2.0f);
                c.draw_line(p + d * (zone + 6.0f), p + d * (zone + 15.0f), SectorArt::goal_colour().with_alpha(0.7f), 2.0f);
            }
            for (int k = 0; k < 3; ++k) {
                // Three ripples shrink from the zone's edge to half its radius. The sine brings
                // their opacity to zero at both ends, so the restart is not seen.
                const float f = std::fmod(0.35f * t + k / 3.0f, 1.0f);
                c.draw_circle(p, zone * (1.0f - 0.5f * f), SectorArt::AMBER.with_alpha(0.22f * std::sin(f * PI_F)),
                              1.5f);
            }
            continue;
        }
        if (b.kind == BodyKind::EMBER) {
            const float ring = float(b.ring);
            // Unlike the ember's stream in the glow pass, this test does not ask for flight, so
            // the ring also brightens while the planet waits inside it.
            const bool inside = glm::length(planet - p) < ring;
            const float ring_a = inside ? 1.0f : 0.75f;
            const Color col = SectorArt::ember_colour().with_alpha(ring_a);
            // A dash is 6 degrees and dashes start 12 degrees apart, so 30 of them go round the
            // ring exactly, with gaps as long as the dashes.
            const float dash = 6.0f * PI_F / 180.0f;
            const float spin = 0.4f * t;
            const float px = 1.0f / std::max(_cam_scale, 1e-4f);
            // Dividing a length by the ring's radius turns it into an angle: 2 units on a ring of
            // 200 is 0.01 radians. The ring must not be zero.
            const float cap = CASING_PX * px / ring;  // the edge rounds each dash's ends too
            // All the dark edges go down before the first coloured dash, so no edge can cover part
            // of a neighbouring dash.
            for (int k = 0; k < 30; ++k) {
                const float a = spin + float(k) * 2.0f * dash;
                c.draw_arc(p, ring, a - cap, a + dash + cap, CASING.with_alpha(CASING_ALPHA * ring_a), 2.0f + 2.0f * CASING_PX * px, 3);
            }
            for (int k = 0; k < 30; ++k) {
                const float a = spin + float(k) * 2.0f * dash;
                c.draw_arc(p, ring, a, a + dash, col, 2.0f, 3);
            }
        }
        if (_aiming) {
            // A negative reach means no danger ring. The black hole is marked at its bare radius,
            // while giants and embers add the planet's radius, so there the ring shows where the
            // planet's centre would be at contact.
            float reach = -1.0f;
            if (b.kind == BodyKind::BLACK_HOLE) reach = float(b.radius);
            else if (b.kind == BodyKind::GIANT || b.kind == BodyKind::EMBER)
                reach = float(b.radius + SectorRun::PLANET_R);
            if (reach > 0.0f) {
                _cased_circle(c, p, reach, 2.0f, 0.9f);
                c.draw_circle(p, reach, SectorArt::danger_colour().with_alpha(0.9f), 2.0f);
            }
        }
    }

    for (size_t i = 0; i < run.def.pods.size(); ++i) {
        if (i < run.pods_taken.size() && run.pods_taken[i]) continue;
        // Offsets each pod's bob, pulse and spin by its index, so a group of pods does not move in
        // lockstep.
        const float phase = float(i) * 1.7f;
        const glm::vec2 p = v2(run.def.pods[i]) + glm::vec2(0.0f, 3.0f * std::sin(2.2f * t + phase));
        const float h = 13.0f * (1.0f + 0.1f * std::sin(4.0f * t + phase));
        const float a = 0.6f * t + phase;
        glm::vec2 d[4], inner[4];
        for (int k = 0; k < 4; ++k) {
            const glm::vec2 u = rotate({1.0f, 0.0f}, a + float(k) * PI_F * 0.5f);
            d[k] = p + u * h;
            inner[k] = p + u * (h * 0.45f);
        }
        c.draw_polygon(d, SectorArt::goal_colour().with_alpha(0.9f));
        c.draw_polygon(inner, Color(0.85f, 1.0f, 0.9f, 0.9f));
        const float f = std::fmod(0.9f * t + float(i) * 0.37f, 1.0f);
        c.draw_circle(p, 16.0f + 14.0f * f, SectorArt::goal_colour().with_alpha(0.6f * (1.0f - f)), 2.0f);
    }

    if (!_bonus.empty() && !_bonus.taken) {
        const glm::vec2 p = v2(_bonus.pos) + glm::vec2(0.0f, 4.0f * std::sin(2.0f * t));
        Color type_col = SectorArt::AMBER;
        if (_bonus.type == BonusOrb::Type::FUEL) type_col = SectorArt::goal_colour();
        else if (_bonus.type == BonusOrb::Type::ZONE) type_col = SectorArt::ICE;
        glm::vec2 star[20];
        for (int k = 0; k < 20; ++k) {
            const float a = 0.5f * t + float(k) * PI_F / 10.0f - PI_F * 0.5f;
            // Twenty points 18 degrees apart alternate between radius 21 and 9, which gives a star
            // with ten tips.
            star[k] = p + glm::vec2(std::cos(a), std::sin(a)) * (k % 2 == 0 ? 21.0f : 9.0f);
        }
        c.draw_polygon(star, Color(1.0f, 0.93f, 0.7f, 0.95f));
        c.draw_disc(p, 8.5f, type_col);
        _draw_orb_glyph(c, p, _bonus.type);
        const float f = std::fmod(0.8f * t, 1.0f);
        c.draw_circle(p, 24.0f + 14.0f * f, type_col.with_alpha(0.7f * (1.0f - f)), 2.0f);
    }

    if (!_rewinding) {
        // After a miss, the failed flight stays as a faint line while the next launch is being
        // prepared. It reuses the rewind's trail, so that trail must survive until the run starts.
        if (_misses > 0 && run.status == SectorRun::Status::READY && _rewind_trail.size() > 1) {
            auto& pts = _w->scratch_a;
            pts.resize(_rewind_trail.size());
            for (size_t i = 0; i < pts.size(); ++i) pts[i] = v2(_rewind_trail[i]);
            c.draw_polyline(pts, SectorArt::danger_colour().with_alpha(0.26f), 2.0f);
        }
        // The preview gets full strength and the coast under half. While aiming without a preview,
        // neither path is drawn.
        if (_aiming && _preview) _draw_path(c, *_preview, SectorArt::AMBER, 1.0f);
        else if (!_aiming && _coast) _draw_path(c, *_coast, COAST_COLOR, 0.45f);
    }

    const auto& lenses = run.def.lenses;
    for (int i = 0; i < int(lenses.size()); ++i) {
        // Each lens owns one bit of the gems mask, so index 2 is 4. Past MAX_LENSES the bit is 0,
        // which avoids an oversized shift; such a lens is still drawn, but never as collected or
        // targeted.
        const int bit = i < SectorRun::MAX_LENSES ? (1 << i) : 0;
        if (bit && (run.gems & bit)) continue;
        _draw_lens(c, lenses[size_t(i)], current && bit && (current->gems & bit));
    }

    if (_aiming) _draw_aim_marks(c);
}

// The dark edge under a ring of `width` (world units) drawn at opacity `alpha`.
void SectorGame::_cased_circle(Canvas& c, glm::vec2 centre, float r, float width, float alpha) {
    // Turns window pixels into world units: at scale 0.5, an edge of 2 px is 4 units. Callers draw
    // their coloured ring of the same radius and width afterwards, leaving this edge on both sides
    // of it.
    const float edge = CASING_PX / std::max(_cam_scale, 1e-4f);
    c.draw_circle(centre, r, CASING.with_alpha(CASING_ALPHA * alpha), width + 2.0f * edge);
}

// What the orb gives, drawn dark on its coloured centre so its kind never rests on the
// colour alone: a flame for heat, a fuel pip for fuel, a ringed target for the warm zone.
void SectorGame::_draw_orb_glyph(Canvas& c, glm::vec2 p, BonusOrb::Type type) {
    const Color ink(0.12f, 0.05f, 0.1f, 0.92f);
    switch (type) {
    case BonusOrb::Type::HEAT: {
        glm::vec2 flame[9];
        for (int k = 0; k < 8; ++k) {  // the round bottom
            // The angles run from 0.05 to 0.95 of a half turn. With the cosine negated and y
            // downward, the points go from left to right along the bottom, and the tip added last
            // closes the shape at the top.
            const float a = PI_F * (0.05f + 0.9f * float(k) / 7.0f);
            flame[k] = p + glm::vec2(-std::cos(a), std::sin(a)) * 3.6f + glm::vec2(0.0f, 1.2f);
        }
        flame[8] = p + glm::vec2(0.6f, -6.2f);  // the tip, leaning
        c.draw_polygon(flame, ink);
        break;
    }
    case BonusOrb::Type::FUEL:
        c.draw_disc(p, 4.6f, ink);
        c.draw_disc(p + glm::vec2(-1.5f, -1.5f), 1.4f, Color(1.0f, 1.0f, 1.0f, 0.75f));
        break;
    case BonusOrb::Type::ZONE:
        c.draw_circle(p, 4.4f, ink, 1.6f);
        for (int k = 0; k < 4; ++k) {
            const glm::vec2 d = rotate({1.0f, 0.0f}, float(k) * PI_F * 0.5f);
            c.draw_line(p + d * 5.2f, p + d * 7.6f, ink, 1.5f);
        }
        c.draw_disc(p, 1.3f, ink);
        break;
    case BonusOrb::Type::NONE: break;
    }
}

// Draws in layers: a soft band, all the dark edges, the line, the beads and last the end mark.
// Keeping the edges in an earlier layer stops one bead's casing from cutting into the line or the
// next bead.
void SectorGame::_draw_path(Canvas& c, const Forecast& f, Color color, float opacity) {
    opacity *= float(_forecast_alpha);
    // The check for an empty path also protects pts.back() further down.
    if (opacity <= 0.0f || f.points.empty()) return;
    // The outcome overrides the caller's colour, so a path into the goal or into a crash looks
    // alike for the preview and the coast; other endings keep the colour passed in.
    if (f.end == Outcome::GOAL) color = SectorArt::goal_colour();
    else if (f.end == Outcome::CRASH) color = SectorArt::danger_colour();
    const float t = float(_time);

    auto& pts = _w->scratch_b;
    pts.resize(f.points.size());
    for (size_t i = 0; i < pts.size(); ++i) pts[i] = v2(f.points[i]);
    const float px = 1.0f / std::max(_cam_scale, 1e-4f);
    const float edge = CASING_PX * px;
    // The edge fades more slowly than the path: a fainter forecast still reads.
    const Color casing = CASING.with_alpha(CASING_ALPHA * std::sqrt(opacity));
    const glm::vec2 planet = v2(_planet_pos);
    if (pts.size() >= 2) {
        c.draw_polyline(pts, color.with_alpha(0.14f * opacity), 7.0f);
        c.draw_polyline(pts, casing, 1.6f + 2.0f * edge);
    }
    for (size_t i = 0; i < pts.size(); ++i) {
        // Beads within 25 units of the planet are left out so they do not crowd it. This loop and
        // the coloured one below must choose the same points, or a bead would lose its edge or an
        // edge its bead.
        if (glm::length(pts[i] - planet) < 25.0f) continue;
        // Every fifteenth point is a ring and the other even points are discs. The ring test comes
        // first, since index 30 satisfies both.
        if (i % 15 == 0) c.draw_circle(pts[i], 6.0f, casing, 2.0f + 2.0f * edge);
        else if (i % 2 == 0) c.draw_disc(pts[i], 3.3f + edge, casing);
    }
    if (pts.size() >= 2) c.draw_polyline(pts, color.with_alpha(0.6f * opacity), 1.6f);
    for (size_t i = 0; i < pts.size(); ++i) {
        if (glm::length(pts[i] - planet) < 25.0f) continue;
        if (i % 15 == 0) c.draw_circle(pts[i], 6.0f, color.with_alpha(opacity), 2.0f);
        else if (i % 2 == 0)
            c.draw_disc(pts[i], 3.3f, color.with_alpha(opacity * (0.72f + 0.28f * std::sin(0.5f * float(i) - 7.0f * t))));
    }

    const glm::vec2 last = pts.back();
    const float pulse = 0.75f + 0.25f * std::sin(8.0f * t);
    if (f.end == Outcome::CRASH) {
        const float h = 14.0f * pulse;
        c.draw_line(last + glm::vec2(-h, -h), last + glm::vec2(h, h), SectorArt::danger_colour().with_alpha(opacity), 4.5f);
        c.draw_line(last + glm::vec2(-h, h), last + glm::vec2(h, -h), SectorArt::danger_colour().with_alpha(opacity), 4.5f);
    } else if (f.end == Outcome::GOAL) {
        if (_aiming && _star) {
            // Continues the forecast past its last point by building the capture orbit from the
            // position and velocity there, so the player sees the ring a launch would settle into.
            const SectorRun::Insertion capture(*_star, f.points.back(), f.velocity, PLANET_DRAW_R);
            // Dots 0.12 apart in time trace the orbit up to 2.52 after capture, dimming to 0.3 of
            // the path's opacity at the last one.
            for (int i = 0; i < 21; ++i) {
                const float a = opacity * (1.0f - 0.035f * float(i));
                if (a <= 0.0f) continue;
                // The dots fade along the capture; their dark edge keeps the path's strength.
                const glm::vec2 at = v2(capture.position_at(0.12 * (i + 1)));
                c.draw_disc(at, 3.2f + edge, casing);
                c.draw_disc(at, 3.2f, SectorArt::ICE.with_alpha(a));
            }
        }
        c.draw_circle(last, 18.0f * pulse, SectorArt::goal_colour().with_alpha(opacity), 4.0f);
        c.draw_circle(last, 28.0f * pulse, SectorArt::goal_colour().with_alpha(0.4f * opacity), 2.0f);
    }
}

// Draws one uncollected jewel: halo, cut stone, target ring, turn arrow and label. `targeted`
// means the current forecast passes through it.
void SectorGame::_draw_lens(Canvas& c, const Lens& lens, bool targeted) {
    const float t = float(_time);
    const glm::vec2 p = v2(lens.pos);
    const bool left = lens.turn < 0;
    const Color tint = left ? JEWEL_LEFT : JEWEL_RIGHT;
    const float pulse = 0.5f + 0.5f * std::sin(3.0f * t);
    constexpr float R = 22.0f;

    // The overlay blends normally, so the halo borrows the additive material. It must be popped
    // before the stone, which would otherwise be added to the background instead of covering it.
    c.push_material(SectorArt::additive());
    glow(c, p, 54.0f + 8.0f * pulse, tint.with_alpha(0.36f));
    c.pop_material();

    glm::vec2 corners[6];
    for (int j = 0; j < 6; ++j) {
        // The first corner is at the top and the rest follow at 60-degree steps, stretched 1.12
        // times in height. Six triangles then meet at an off-centre apex, each with its own shade,
        // which makes the flat hexagon look cut.
        const float a = float(j) * PI_F / 3.0f - PI_F * 0.5f;
        corners[j] = p + glm::vec2(std::cos(a) * R, std::sin(a) * R * 1.12f);
    }
    static constexpr float SHADE[6] = {0.0f, 0.34f, 0.52f, 0.68f, 0.24f, 0.08f};
    const glm::vec2 apex = p + glm::vec2(-4.0f, -5.0f);
    for (int j = 0; j < 6; ++j) {
        const glm::vec2 tri[3] = {apex, corners[j], corners[(j + 1) % 6]};
        c.draw_polygon(tri, tint.darkened(SHADE[j]));
    }
    c.draw_polyline(corners, tint.lightened(0.6f).with_alpha(0.9f), 1.5f, true);

    if (targeted)
        c.draw_circle(p, 36.0f, Color(1, 1, 1, (0.45f + 0.45f * pulse) * float(_forecast_alpha)), 2.5f);

    // The arc passes over the top of the jewel, from 144 to 36 degrees above the rightward axis,
    // because negative angles point up here.
    const float a0 = -0.8f * PI_F, a1 = -0.2f * PI_F;
    c.draw_arc(p, 36.0f, a0, a1, tint, 2.5f);
    // The arrowhead sits at the arc's end on the side the jewel turns toward.
    const float a = left ? a0 : a1;
    const glm::vec2 at = p + glm::vec2(std::cos(a), std::sin(a)) * 36.0f;
    // The tangent at the arc's end, pointing out of the arc: a left jewel follows falling angles
    // and a right one rising angles, so both heads curve outward and down.
    const glm::vec2 along = left ? glm::vec2(std::sin(a), -std::cos(a)) : glm::vec2(-std::sin(a), std::cos(a));
    // The tip lies 7 units past the arc's end and the head is 10 long, so its base overlaps the
    // arc by 3 and no gap opens.
    arrow_head(c, at + along * 7.0f, along, 10.0f, 11.0f, tint);

    const glm::vec2 box_pos = p + glm::vec2(-32.0f, R * 1.12f + 10.0f);
    c.draw_rounded_rect(Rect2(box_pos, {64.0f, 26.0f}), CornerRadii(6.0f), Color(0.02f, 0.01f, 0.06f, 0.72f));
    const Font& font = *SectorArt::heading_font(0.55f, 1);
    const TextLayout& layout = _w->lens_layout(font, lens.turn);
    TextStyle style;
    // The size comes from the layout itself, because the box offset below centres the text by the
    // size measured in that layout.
    style.size = layout.font_size;
    style.color = tint;
    c.draw_text_layout(font, box_pos + (glm::vec2(64.0f, 26.0f) - layout.size) * 0.5f, layout, style);
}

void SectorGame::_draw_aim_marks(Canvas& c) {
    const float inv = 1.0f / std::max(_cam_scale, 1e-4f);
    // The finger's points are in window pixels while this pass draws in world units. Sizes are
    // multiplied by inv as well, so the touch marks stay the same size at any zoom.
    auto to_world = [&](glm::vec2 w) { return (w - _cam_pos) * inv; };
    // Where the finger went down and where it is; keys and sticks have only the planet's marks.
    if (_aim_by == AimBy::TOUCH) {
        const glm::vec2 s = to_world(_drag_start), f = to_world(_drag_now);
        c.draw_circle(s, 30.0f * inv, Color(1, 1, 1, 0.3f), 2.0f * inv);
        c.draw_line(s, f, Color(1, 1, 1, 0.16f), 2.0f * inv);
        c.draw_disc(f, 12.0f * inv, Color(1, 1, 1, 0.22f));
    }

    const glm::dvec2 dv = _aim_dv();
    // A zero pull has no direction to show, and without fuel there is no launch to plan. The touch
    // marks above are drawn in either case.
    if ((dv.x == 0.0 && dv.y == 0.0) || run.fuel <= 0) return;
    const float power = float(glm::length(dv) / SectorRun::DV_MAX);
    const glm::vec2 planet = v2(_planet_pos);
    const float ring = float(PLANET_DRAW_R) + 12.0f;
    c.draw_circle(planet, ring, SectorArt::AMBER.with_alpha(0.18f), 4.0f);
    // The gauge starts at the top and fills clockwise: half of DV_MAX reaches the bottom, the full
    // value closes the ring.
    c.draw_arc(planet, ring, -PI_F * 0.5f, -PI_F * 0.5f + power * TAU_F, SectorArt::AMBER, 4.0f);
    const glm::vec2 dir = unit_or(v2(dv), {1, 0});
    // The arrow starts just outside the gauge and its tip moves from 20 to 78 units beyond it as
    // power goes from 0 to 1.
    arrow(c, planet + dir * (ring + 4.0f), planet + dir * (ring + 20.0f + 58.0f * power), 6.0f, 20.0f, 26.0f,
          SectorArt::AMBER);
}

// ---- drawn in window pixels on the HUD layer ------------------------------------------------

bool SectorGame::_offscreen_marker(glm::vec2* at, glm::vec2* toward) const {
    // Returns true when the planet is outside the window's inner area, with the edge point and the
    // outward direction. Either pointer may be null, and on false neither is written.
    if (!_planet_shown || _won) return false;
    // Inset by 40 px on each side, so the marker has room at the edge. A window too small for that
    // leaves no area, and no marker is given.
    const Rect2 visible(glm::vec2(40.0f), _fit_viewport - glm::vec2(80.0f));
    if (!visible.has_area()) return false;
    const glm::vec2 pw = _fit_offset + v2(_planet_pos) * _fit_scale;
    if (visible.has_point(pw)) return false;
    // Clamping finds the nearest point of the inner area. In an 800 by 600 window, a planet at
    // (-100, 300) gives (40, 300) and the direction (-1, 0).
    const glm::vec2 q = glm::clamp(pw, visible.position, visible.end());
    if (at) *at = q;
    if (toward) *toward = unit_or(pw - q, {1, 0});
    return true;
}

void SectorGame::_draw_offscreen_marker(Canvas& c) {
    glm::vec2 q, d;
    if (!_offscreen_marker(&q, &d)) return;
    const float a = 0.6f + 0.4f * std::sin(10.0f * float(_time));
    const float k = _hud_scale;
    // The tip is 11 scaled pixels outward and the head is 22 long, which centres the arrow on the
    // edge point.
    arrow_head(c, q + d * (11.0f * k), d, 22.0f * k, 20.0f * k, SectorArt::ICE.with_alpha(std::clamp(a, 0.0f, 1.0f)));
}

void SectorGame::_draw_ghost(Canvas& c) {
    if (!_ghost_on) return;
    // The finger's own path is in window px (a full pull is DRAG_FULL of them); the marks
    // that show it grow with the HUD.
    const float k = _hud_scale;
    const glm::vec2 vp = _fit_viewport;
    const glm::vec2 a = vp * 0.5f + glm::vec2(0.0f, 40.0f * k);
    const float ang = float(_ghost_angle) * PI_F / 180.0f;
    const glm::vec2 dir(std::cos(ang), std::sin(ang));
    // The finger is pulled away from the launch direction, so the drag runs backwards from `a`
    // while the arrow below points forwards.
    const glm::vec2 b = a - dir * float(DRAG_FULL * _ghost_mag);

    // One loop lasts 2.4: fade in until 0.3, pull until 1.2, hold, then fade out from 1.9. Opacity
    // is zero at both ends, so the finger's jump back to the start is unseen.
    const double cyc = std::fmod(_ghost_t, 2.4);
    const double move = std::clamp((cyc - 0.3) / 0.9, 0.0, 1.0);
    const float op = float(std::clamp(cyc / 0.3, 0.0, 1.0) * (1.0 - std::clamp((cyc - 1.9) / 0.5, 0.0, 1.0)));
    const glm::vec2 fp = a + (b - a) * float(ease(move, -2.0));

    c.draw_circle(a, 34.0f * k, Color(1, 1, 1, 0.45f * op), 2.5f * k);
    c.draw_line(a, fp, Color(1, 1, 1, 0.35f * op), 3.0f * k);
    c.draw_disc(fp, 30.0f * k, Color(1, 1, 1, 0.22f * op));
    c.draw_circle(fp, 30.0f * k, Color(1, 1, 1, 0.8f * op), 2.5f * k);
    if (move > 0.6) {
        // The arrow appears once the pull's clock is past 0.6 and then grows over the rest: at
        // 0.8, grow is 0.5 and the tip is 105 scaled pixels from the start point.
        const float grow = float((move - 0.6) / 0.4);
        arrow(c, a + dir * (60.0f * k), a + dir * ((60.0f + 90.0f * grow) * k), 6.0f * k, 18.0f * k, 24.0f * k,
              SectorArt::AMBER.with_alpha(0.85f * op));
    }
}

} // namespace kel::game
