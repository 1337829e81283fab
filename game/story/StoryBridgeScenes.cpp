// The five chapter scenes: what each builds on entry and how it moves with the
// film clock. Scenery comes from a generator seeded by the chapter, so a
// chapter looks the same every time it plays.
#include "game/story/StoryBridge.h"

#include "engine/core/Ease.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/gfx/nodes/ParticleNodes.h"
#include "engine/gfx/nodes/Sprite2D.h"
#include "game/art/SectorArt.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace kel::game {

namespace {

constexpr double PI = 3.141592653589793;

// Each call advances the generator, so the order of the draws is part of a chapter's look: one
// more draw, or two swapped, changes everything drawn after it. The braced pairs below are
// evaluated left to right, which keeps x before y.
float rnd(Rng& rng, double a, double b) { return float(rng.randf_range(a, b)); }

// A prop that grows: its fraction of full size, `from` seconds in, over `over`.
float grown(double t, double from, double over, double c) { return float(ease(clampd((t - from) / over, 0.0, 1.0), c)); }

} // namespace

// ---- building ------------------------------------------------------------------------------

StoryBridge::Prop& StoryBridge::_add_sun(glm::vec2 pos, float r, float intensity, float disk, bool full) {
    // The disk fills only the fraction `disk` of the sprite, so the sprite's half-size is r /
    // disk: a sun of radius 34 with disk 0.3 gets a half of about 113. The seed comes from x, so
    // suns at different x differ.
    Prop p;
    p.pos = pos;
    p.half = r / disk;
    p.grown = full ? 1.0f : 0.0f;
    p.sprite = _props_root->add(SectorArt::shader_sprite(
        "shaders/sun", p.half, {{"intensity", intensity}, {"disk", disk}, {"seed", pos.x * 0.01f}}));
    p.sprite->set_name(format("Sun%d", int(_props.size())));
    p.sprite->set_position(pos);
    _props.push_back(p);
    return _props.back();
}

// The frost, warmth and planet position set here equal what _animate_scene computes at clock 0.
// Change them together, or the picture jumps on the first frame. Props, shards and rocks are
// appended, so a second call would double them.
void StoryBridge::_build_scene() {
    Rng& rng = _rng;
    switch (_chapter) {
    case 1:
        _frost = 0.55;
        _warmth = 0.35;
        for (int i = 0; i < 26; ++i) {
            Shard s;
            s.pos = {rnd(rng, 0, W), rnd(rng, 60, 640)};
            s.vel = {rnd(rng, -40, -15), rnd(rng, -6, 6)};
            s.size = rnd(rng, 3, 9);
            s.spin = rnd(rng, -2, 2);
            _shards.push_back(s);
        }
        // The order of this list is the order of lighting: _animate_scene starts sun i at 4.6 +
        // 0.9 * i seconds.
        for (glm::vec2 at : {glm::vec2(820, 300), glm::vec2(1080, 470), glm::vec2(1350, 260)})
            _add_sun(at, 34.0f, 0.95f, 0.3f, false);
        _planet_pos = {-80.0f, 430.0f};
        break;
    case 2: {
        _frost = 0.45;
        _warmth = 0.3;
        Prop p;
        p.pos = {860.0f, 250.0f};
        // Sized so the horizon, 0.36 of the half-size, is 70 units in radius: 70 / 0.36 is about
        // 194.
        p.half = float(70.0 / 0.36);
        p.grown = 0.0f;
        p.sprite = _props_root->add(
            SectorArt::shader_sprite("shaders/black_hole", p.half, {{"horizon", 0.36f}, {"seed", 2.0f}}));
        p.sprite->set_name("BlackHole");
        p.sprite->set_position(p.pos);
        _props.push_back(p);

        // Sparks falling into the hole from a wide circle, swirling as they go.
        ParticleSettings fx;
        fx.amount = 40;
        fx.lifetime = 1.6f;
        fx.shape = EmissionShape::CIRCLE_SURFACE;
        fx.emission_radius = 70.0f * 2.6f;
        fx.spread_degrees = 180.0f;
        fx.gravity = {0.0f, 0.0f};
        // Negative values pull toward the emitter. Over the 1.6 s lifetime the strongest pull
        // alone covers about 115 of the 182 units of radius, which brings a spark near the 70-unit
        // horizon.
        fx.radial_accel_min = -90.0f;
        fx.radial_accel_max = -60.0f;
        fx.orbit_speed_min = 0.18f;
        fx.orbit_speed_max = 0.3f;
        fx.scale_min = 0.05f;
        fx.scale_max = 0.11f;
        // Clear at both ends of the ramp, so sparks neither pop in on the circle nor vanish
        // abruptly.
        fx.color_ramp = Gradient::evenly_spaced(
            {SectorArt::PINK.with_alpha(0.0f), Color(1.0f, 0.7f, 0.9f, 0.9f), SectorArt::PINK.with_alpha(0.0f)});
        fx.texture = SectorArt::glow_tex();
        fx.material = SectorArt::additive();
        fx.seed = 102;
        _infall = _props_root->add(std::make_unique<ParticleEmitter2D>("Infall", std::move(fx)));
        _infall->set_position(p.pos);
        _infall->set_emitting(true);
        _planet_pos = {-80.0f, 520.0f};
        break;
    }
    case 3:
        _frost = 0.5;
        _warmth = 0.3;
        for (int i = 0; i < 34; ++i) {
            Rock r;
            r.pos = {rnd(rng, 300, W + 600), rnd(rng, -400, H)};
            r.r = rnd(rng, 12, 30);
            for (int j = 0; j < 10; ++j) {
                // One corner every 36 degrees at 0.75 to 1.1 of the radius gives a jagged outline.
                // It is stored around the origin, so drawing can turn it before moving it into
                // place.
                double a = 2.0 * PI * j / 10.0;
                float d = r.r * rnd(rng, 0.75, 1.1);
                r.outline[size_t(j)] = glm::vec2(float(std::cos(a)), float(std::sin(a))) * d;
            }
            // One random factor scales both components, so the rocks differ in speed but share a
            // direction.
            r.vel = glm::vec2(-150.0f, 95.0f) * rnd(rng, 0.8, 1.2);
            r.spin = rnd(rng, -1, 1);
            _rocks.push_back(r);
        }
        _planet_pos = {-80.0f, 360.0f};
        break;
    case 4:
        _frost = 0.5;
        _warmth = 0.3;
        // Also read by _update_view, which lights the planet from this point in chapters 4 and 5.
        _home_star = {1240.0f, 340.0f};
        _add_sun(_home_star, 30.0f, 1.2f, 0.36f, false);
        _planet_pos = {-80.0f, 400.0f};
        break;
    default:
        _frost = 0.8;
        _warmth = 0.15;
        _home_star = {900.0f, 350.0f};
        _planet_pos = {-60.0f, 560.0f};
        // Built at full size, since no step of this chapter's animation changes its growth.
        _add_sun(_home_star, 90.0f, 1.25f, 0.36f, true);
        break;
    }
    // Hides props that have not begun to grow until _animate_scene takes over their visibility.
    for (Prop& p : _props) p.sprite->set_visible(p.grown > 0.0f);
}

// Fires fn on the first frame whose clock lies strictly inside (from, to); a
// clock that jumps over the window never fires it.
void StoryBridge::_cue(double from, double to, const std::function<void()>& fn) {
    // One flag serves every cue, so once one has fired no other can until the flag is cleared.
    // Each chapter here has at most one.
    if (_cue_fired || !(_t > from && _t < to)) return;
    _cue_fired = true;
    fn();
}

// ---- moving --------------------------------------------------------------------------------

void StoryBridge::_animate_scene(double delta) {
    // Clamped, so motion driven by k holds its end position if the clock runs past the chapter's
    // length. Shards, rocks and the orbit angle add up delta instead and depend on the frames
    // before.
    const double k = clampd(_t / current().len, 0.0, 1.0);
    const float fdt = float(delta);

    switch (_chapter) {
    case 1: {
        _planet_pos = {float(lerp(-80.0, W + 80.0, ease(k, 0.9))),
                       float(430.0 - 60.0 * std::sin(PI * k) + 12.0 * std::sin(1.3 * _t))};
        // The suns grow over 0.6 s each, from 4.6, 5.5 and 6.4 s.
        for (size_t i = 0; i < _props.size(); ++i) _props[i].grown = grown(_t, 4.6 + 0.9 * double(i), 0.6, -2.0);
        _frost = lerp(0.55, 0.25, clampd((_t - 6.0) / 6.0, 0.0, 1.0));
        _warmth = lerp(0.35, 0.75, clampd((_t - 5.0) / 6.0, 0.0, 1.0));
        for (Shard& s : _shards) {
            s.pos += s.vel * fdt;
            // Adding a fixed width rather than setting x keeps the overshoot, and a shard
            // re-enters from just past the right edge.
            if (s.pos.x < -20.0f) s.pos.x += float(W) + 40.0f;
        }
        break;
    }
    case 2: {
        _props[0].grown = grown(_t, 1.5, 1.2, -2.0);
        double x = lerp(-80.0, W + 80.0, k);
        // A bell-shaped lift centred on the hole's x: the full 150 units at 860, about 55 at 260
        // units to either side. At 860 the planet therefore stays at y 320 or lower in the
        // picture, and the horizon's lower edge is at 250 + 70 = 320.
        double y = lerp(520.0, 470.0, k) - 150.0 * std::exp(-std::pow((x - 860.0) / 260.0, 2.0));
        _planet_pos = {float(x), float(y)};
        _cue(7.4, 7.5, [&] {
            _shake = 0.4;
            _fire_burst(_planet_pos, glm::normalize(glm::vec2(1.0f, 0.3f)));
            _sfx("burn", -4.0f);
        });
        break;
    }
    case 3: {
        double x = lerp(-80.0, W + 80.0, k);
        // One and a half waves whose swing grows from 72 to 120 units; the sine is zero at both
        // ends, so the path starts and finishes at 360.
        double y = 360.0 + 120.0 * std::sin(3.0 * PI * k) * (0.6 + 0.4 * k);
        _planet_pos = {float(x), float(y)};
        for (Rock& r : _rocks) {
            r.pos += r.vel * fdt;
            // The same offset applies to each rock that leaves by the left or the bottom, sending
            // it back up and to the right.
            if (r.pos.x < -80.0f || r.pos.y > float(H) + 80.0f) r.pos += glm::vec2(float(W) + 300.0f, -float(H) - 300.0f);
            glm::vec2 away = r.pos - _planet_pos;
            float d = glm::length(away);
            // Pushes the rock out to a ring of 70 around the planet's new position, so rocks slide
            // round it. A rock exactly on the centre has no direction and goes straight up.
            if (d < 70.0f) r.pos = _planet_pos + (d > 1e-4f ? away / d : glm::vec2(0.0f, -1.0f)) * 70.0f;
        }
        break;
    }
    case 4: {
        _planet_pos = {float(lerp(-80.0, 1040.0, ease(k, 0.8))), float(400.0 + 30.0 * std::sin(0.8 * _t))};
        _warmth = lerp(0.3, 0.04, clampd(_t / 7.0, 0.0, 1.0));
        _frost = lerp(0.5, 0.78, clampd(_t / 8.0, 0.0, 1.0));
        double on = clampd((_t - 8.8) / 1.6, 0.0, 1.0);
        _props[0].grown = float(ease(on, -1.6));
        // Overrides the cooling above once the star lights. That has settled at 0.04 since 7 s, so
        // the two ramps meet without a jump.
        if (_t >= 8.8) _warmth = lerp(0.04, 0.3, on);
        _cue(8.8, 8.9, [&] { _sfx("success", -8.0f, 0.8f); });
        break;
    }
    default: {
        _orbit_a += 0.55 * delta;
        double a = 0.75 * PI + _orbit_a;
        glm::vec2 orbit = _home_star + glm::vec2(float(std::cos(a)), float(std::sin(a))) * 240.0f;
        float e = float(ease(clampd(_t / 2.4, 0.0, 1.0), 0.6));
        // Blends from the entry point to the moving orbit point over 2.4 s; from then on the
        // planet is exactly on the circle. Its radius of 240 is repeated by the dashed ring in
        // _draw_overlay.
        _planet_pos = glm::vec2(-60.0f, 560.0f) + (orbit - glm::vec2(-60.0f, 560.0f)) * e;
        _cue(2.0, 2.1, [&] {
            _fire_burst(_home_star);
            _sfx("success");
        });
        double melt = clampd((_t - 3.0) / 8.0, 0.0, 1.0);
        _frost = lerp(0.8, 0.0, ease(melt, 0.7));
        _warmth = lerp(0.15, 1.0, melt);
        break;
    }
    }

    // The sparks fade in with the hole, which is the first prop in chapter 2.
    if (_infall && !_props.empty()) _infall->set_modulate(Color(1.0f, 1.0f, 1.0f, _props[0].grown));
    for (Prop& p : _props) {
        p.sprite->set_visible(p.grown > 0.0f);
        p.sprite->set_scale(p.half * 2.0f / float(SectorArt::WHITE_SIZE) * p.grown);
    }
}

} // namespace kel::game
