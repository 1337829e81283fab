// The world on screen: the layers, the fit of the playfield below the HUD
// band, the camera (shake, zoom kick, the push-in after a win), the body and
// planet sprites with their shaders, rocks, bursts, and the full-window frost,
// rewind and fade effects.
#include "game/sector/SectorGame.h"
#include "game/progress/PlayerOptions.h"
#include "game/art/MaterialSink.h"

#include "engine/core/Ease.h"
#include "engine/core/Log.h"
#include "engine/core/SceneTree.h"
#include "engine/platform/App.h"
#include "engine/platform/Os.h"
#include "game/art/FrostVignette.h"
#include "game/art/SectorArt.h"
#include "game/progress/Rewards.h"
#include "game/sector/SectorGameWidgets.h"
#include "game/services/Services.h"

#include <algorithm>
#include <cmath>

namespace kel::game {

namespace {

// Flight positions are kept in double and narrowed to float only for drawing.
glm::vec2 v2(glm::dvec2 p) { return glm::vec2(float(p.x), float(p.y)); }

// Points less than one unit apart give a fixed direction to the right, which avoids dividing by a
// length near zero. Otherwise an offset of (3, 4) gives (0.6, 0.8).
glm::vec2 unit_toward(glm::dvec2 from, glm::dvec2 to) {
    const glm::dvec2 d = to - from;
    const double l = glm::length(d);
    return l < 1.0 ? glm::vec2(1.0f, 0.0f) : v2(d / l);
}

// Derived from the position alone, so a body looks the same each time its level is built. At
// (1000, 500) the sum is 13 + 3.5 = 16.5, which wraps to 6.5.
float body_seed(glm::dvec2 p) { return float(std::fmod(p.x * 0.013 + p.y * 0.007, 10.0)); }


ColorRect* full_window_rect(CanvasLayerNode* layer, const std::string& name, Color color) {
    auto* r = layer->make<ColorRect>(name, color);
    r->set_preset(Preset::FULL_RECT);
    // The rect covers the whole window and would otherwise take the mouse from everything below
    // it.
    r->set_mouse_filter(MouseFilter::IGNORE);
    return r;
}

} // namespace

// Lays a label out once per turn and keeps it: -30 gives "L30°", and 30 gives "R30°". The font is
// not part of the key, so callers have to pass the same one each time.
const TextLayout& SectorGame::Widgets::lens_layout(const Font& font, int turn) {
    auto it = lens_layouts.find(turn);
    if (it == lens_layouts.end()) {
        const std::string text = format("%s%d\xC2\xB0", turn < 0 ? "L" : "R", std::abs(turn));
        it = lens_layouts.emplace(turn, font.layout(text, TextLayoutOptions{20})).first;
    }
    return it->second;
}

bool SectorGame::_camera_shake() const { return PlayerOptions::camera_shake(_save()); }

bool SectorGame::_screen_flash() const { return PlayerOptions::screen_flash(_save()); }

bool SectorGame::_aim_toggle() const { return PlayerOptions::flag(_save(), PlayerOptions::AIM_TOGGLE); }

bool SectorGame::_reduced_motion() const {
    const nlohmann::json v = _save().get_setting("reduced_motion", false);
    // A setting of another type counts as off; the type test comes first because get<bool> throws
    // on a non-boolean.
    return v.is_boolean() && v.get<bool>();
}

// Runs from 0 at full heat to 1 at none: 25 of 100 left gives 0.75. The floor of 1 on heat_max
// avoids a division by zero. After a win the frost melts away over LOCK_TIME, whatever heat was
// left.
double SectorGame::_frost_amount() const {
    double f = 1.0 - std::clamp(run.heat / std::max(1.0, run.heat_max), 0.0, 1.0);
    if (_won) f *= 1.0 - smoothstep(0.0, LOCK_TIME, _won_t);
    return f;
}

// ---- building the layers --------------------------------------------------------------------

void SectorGame::_build_view() {
    // Builds the layers from the backdrop to the fade curtain and keeps plain pointers in _w,
    // while the nodes own their children. The final _fit needs the layers in place, as it sizes
    // the HUD and moves the world.
    Widgets& w = *_w;

    w.backdrop_layer = make<CanvasLayerNode>("Backdrop", SectorArt::LAYER_BACKDROP);
    std::unique_ptr<ColorRect> nebula = SectorArt::nebula_rect();
    nebula->set_name("Nebula");
    nebula->set_preset(Preset::FULL_RECT);
    w.nebula = w.backdrop_layer->add(std::move(nebula));
    w.nebula_mat = w.nebula->material();

    w.world = make<CanvasLayerNode>("World", SectorArt::LAYER_WORLD);
    w.own = w.world->make<DrawNode>("WorldOwn", [this](Canvas& c) { _draw(c); });
    w.glow = w.world->make<DrawNode>("WorldGlow", [this](Canvas& c) {
        // Push and pop must stay paired, or the additive blend would carry over to what is drawn
        // next.
        c.push_material(SectorArt::additive());
        _draw_glow(c);
        c.pop_material();
    });
    w.bodies = w.world->make<Node2D>("Bodies");

    // Dividing by 0.62 makes the sprite larger than the planet, as with the gas giants below,
    // whose shader is told that the body fills 0.62 of it.
    std::unique_ptr<Sprite2D> planet =
        SectorArt::shader_sprite("shaders/planet", float(PLANET_DRAW_R / 0.62), {{"seed", 3.0f}});
    planet->set_name("Planet");
    w.planet = w.world->add(std::move(planet));
    w.planet_mat = w.planet->material();

    // Recipes and names share one order, and _fire_burst picks by the same index, so a new burst
    // has to be added at the same place in both.
    const SectorArt::BurstRecipe* recipes[BURST_COUNT] = {&SectorArt::BURN_BURST, &SectorArt::POD_BURST,
                                                         &SectorArt::JEWEL_BURST, &SectorArt::CRASH_BURST,
                                                         &SectorArt::WIN_BURST};
    static constexpr const char* BURST_NAMES[BURST_COUNT] = {"BurnBurst", "PodBurst", "JewelBurst", "CrashBurst",
                                                             "WinBurst"};
    for (int i = 0; i < BURST_COUNT; ++i) {
        std::unique_ptr<ParticleEmitter2D> e = SectorArt::burst(*recipes[i]);
        e->set_name(BURST_NAMES[i]);
        w.bursts[size_t(i)] = w.world->add(std::move(e));
    }
    w.overlay = w.world->make<DrawNode>("WorldOverlay", [this](Canvas& c) { _draw_overlay(c); });

    w.frost_layer = make<CanvasLayerNode>("FrostLayer", SectorArt::LAYER_FROST);
    w.frost = w.frost_layer->make<FrostVignette>("FrostVignette");
    w.frost->set_preset(Preset::FULL_RECT);

    w.rewind_layer = make<CanvasLayerNode>("RewindLayer", SectorArt::LAYER_REWIND);
    w.rewind = full_window_rect(w.rewind_layer, "RewindEffect", Color::white());
    w.rewind_mat = ShaderMaterial::create("shaders/chrono_rewind");
    w.rewind->set_material(w.rewind_mat);
    // Kept hidden outside a rewind; _show_rewind_fx turns the whole layer on and off.
    w.rewind_layer->hide();

    w.hud = make<CanvasLayerNode>("HudLayer", SectorArt::LAYER_TEXT);
    // The ghost drag and the edge marker are drawn in window pixels, whatever the HUD's scale.
    w.marks_layer = make<CanvasLayerNode>("MarksLayer", SectorArt::LAYER_TEXT);

    w.fade_layer = make<CanvasLayerNode>("FadeLayer", SectorArt::LAYER_COVER);
    w.fade = full_window_rect(w.fade_layer, "FadeCurtain", Color::black());
    w.fade->set_opacity(0.0f);
    // Stays hidden until _fade_in raises it.
    w.fade->hide();

    // Shakes are looks only; the bonus orb draws from the screen's own generator.
    _fit();
}

// The trail is set even when there is no planet material, since the two are independent. _trail
// keeps an address, so what Rewards::trail returns has to outlive its use here.
void SectorGame::_apply_skin() {
    _trail = &Rewards::trail(_save());
    if (!_w->planet_mat) return;
    MaterialSink sink(*_w->planet_mat);
    Rewards::apply_skin(_save(), &sink);
}

void SectorGame::_set_nebula_chapter(int stage) {
    if (_w->nebula_mat) _w->nebula_mat->set_param("chapter", float(stage));
}

// ---- the fit and the camera -----------------------------------------------------------------

void SectorGame::_fit() {
    // Scales the playfield to the room under the HUD band and centres it there. With a band of 80
    // in a 1280 x 720 window, 1232 x 616 is left; a 1600 x 880 field gets scale 0.7 and offset
    // (80, 92). Outside the tree a standard window size stands in.
    const glm::vec2 vp = is_inside_tree() ? tree()->viewport_size() : glm::vec2(1280.0f, 720.0f);
    const glm::vec2 size = run.def.empty() ? v2(SectorDefs::SIZE) : v2(run.def.size);
    // The HUD is one interface, scaled like the menus' (a small window sees it smaller, a
    // large one larger); the band kept free for it grows with it, never below TOP_BAND.
    _hud_scale = SectorArt::ui_scale(vp);
    const float band = _top_band();
    const glm::vec2 avail = vp - glm::vec2(48.0f, band + 24.0f);
    // Has to be stored before _apply_camera runs at the end: that method calls back here while the
    // stored size differs from the window's, and the two would recurse without end.
    _fit_viewport = vp;
    // In a tiny window the room left can be zero or negative; the floor keeps the scale positive.
    _fit_scale = std::max(1e-3f, std::min(avail.x / std::max(1.0f, size.x), avail.y / std::max(1.0f, size.y)));
    _fit_offset = {(vp.x - size.x * _fit_scale) * 0.5f, band + (vp.y - band - size.y * _fit_scale) * 0.5f};
    if (_w->nebula_mat) _w->nebula_mat->set_param("aspect", glm::vec2(vp.x / std::max(1.0f, vp.y), 1.0f));
    // The HUD is laid out in its own units: at scale 2 a 2560 x 1440 window gives it 1280 x 720.
    if (CanvasLayerNode* hud = _w->hud) hud->fit_world(vp / _hud_scale);
    // The first fit comes from _build_view, when the bark panel may not have been built yet.
    if (_w->bark_panel) {
        _place_bark();
        _fit_clock();
    }
    _apply_camera();
}

float SectorGame::_top_band() const { return float(TOP_BAND) * std::max(1.0f, _hud_scale); }

// Turns the fit into this frame's offset and scale, adding the shake, the zoom kick and the
// push-in after a win. It also notices a resized window, so nothing else has to report one.
void SectorGame::_apply_camera() {
    if (is_inside_tree() && tree()->viewport_size() != _fit_viewport) {
        _fit();  // calls back here with the new fit
        return;
    }
    const bool calm = _reduced_motion();
    glm::vec2 shake(0.0f);
    // The reach shrinks with the time left: at 0.3 s the view moves up to 3 px each way. Reduced
    // motion or the player's own shake option turns it off.
    if (_shake_t > 0.0 && !calm && _camera_shake())
        shake = glm::vec2(float(_rng.randf_range(-1.0, 1.0)), float(_rng.randf_range(-1.0, 1.0))) *
                float(10.0 * _shake_t);
    const float z = calm ? 1.0f : float(1.0 + _zoom_kick);
    const glm::vec2 c = _fit_viewport * 0.5f;
    // Zooms about the middle of the window: the world point under c stays there for any z, because
    // c * (1 - z) makes up for the shift caused by scaling.
    glm::vec2 pos = c * (1.0f - z) + _fit_offset * z + shake;
    float scale = _fit_scale * z;

    if (_won && !_calm_arrival) {
        const float push = float(smoothstep(0.0, 1.65, _won_t));
        // Chosen so that the orbit and the planet's own radius fit in 68% of half the window
        // height, with 3 as the cap. In a 720 px window an orbit reaching 120 units gives 244.8 /
        // 120 = 2.04.
        const float close = std::min(3.0f, c.y * 0.68f / float(_insertion.radius + PLANET_DRAW_R));
        const glm::vec2 goal = v2(_goal_pos);
        // The view centres near the goal but leans 18% of the way to the planet, so it sways a
        // little as the planet circles.
        const glm::vec2 framing = goal + (v2(_planet_pos) - goal) * 0.18f;
        const glm::vec2 target = c + glm::vec2(0.0f, c.y * 0.08f);
        // Where the framing point sits in the window now; it must be worked out before scale
        // changes on the next line. The point then glides to the target, and pos is solved from
        // it. Blending pos and scale separately would not move that point in a straight line.
        const glm::vec2 start = pos + framing * scale;
        scale = scale + (close - scale) * push;
        pos = start + (target - start) * push - framing * scale;
    }
    _cam_pos = pos;
    _cam_scale = scale;
    if (_w->world) {
        _w->world->set_offset(pos);
        _w->world->set_zoom(scale);
    }
}

// Uses the camera as last applied, so shake, zoom and push-in are included; before the first
// _apply_camera the result means nothing.
glm::vec2 SectorGame::_world_to_window(glm::dvec2 p) const { return _cam_pos + v2(p) * _cam_scale; }

void SectorGame::_tick_effects(double delta) {
    _flare_t = std::max(0.0, _flare_t - delta);
    _shake_t = std::max(0.0, _shake_t - delta);
    // Exponential decay gives the same fall at any frame rate; the kick halves in about 0.1 s.
    _zoom_kick *= std::exp(-7.0 * delta);
    const double target = _aiming ? 1.0 : 0.0;
    const double step = 6.0 * delta;
    // Moves in a straight line at 6 per second, so a full change takes about 0.17 s. The min and
    // max stop it at the target instead of swinging around it.
    _focus = _focus < target ? std::min(target, _focus + step) : std::max(target, _focus - step);
}

// ---- bodies, rocks and the planet -----------------------------------------------------------

void SectorGame::_build_bodies() {
    // Replaces the sprites with those of the current level. Each kind picks a shader and perhaps
    // some sparks, and the shared code at the end places whatever was made.
    Node2D* holder = _w->bodies;
    if (!holder) return;
    // The old sprites go at the end of the frame; hide them now so the new
    // level never shows both.
    for (const auto& child : holder->children()) {
        if (auto* item = dynamic_cast<CanvasItem*>(child.get())) item->hide();
        child->queue_free();
    }

    // Counts giants only, so their two colour sets alternate whatever other bodies stand between
    // them in the list.
    int giants = 0;
    for (const Body& b : run.def.bodies) {
        // Giants are lit from the goal, as the planet is in _update_view_shaders, so the light
        // agrees across the level.
        const glm::vec2 light = unit_toward(b.pos, _goal_pos);
        const float seed = body_seed(b.pos);
        const float r = float(b.radius);
        std::unique_ptr<Sprite2D> sprite;
        std::unique_ptr<ParticleEmitter2D> sparks;
        switch (b.kind) {
        case BodyKind::STAR: {
            // The disk fills 0.36 of the sprite, so the size is divided by the same number: a
            // radius of 36 gives 100, and 0.36 of that is 36 again. Change both together or the
            // star no longer matches its body's radius.
            sprite = SectorArt::shader_sprite("shaders/sun", r / 0.36f,
                                              {{"intensity", 1.15f}, {"disk", 0.36f}, {"seed", seed}});
            ParticleSettings s;
            s.amount = 22;
            s.lifetime = 2.4f;
            s.shape = EmissionShape::CIRCLE_SURFACE;
            s.emission_radius = 0.9f * r;
            // Screen y grows downwards, so this sends the sparks up.
            s.direction = {0.0f, -1.0f};
            s.spread_degrees = 40.0f;
            s.speed_min = 6.0f;
            s.speed_max = 18.0f;
            s.radial_accel_min = 6.0f;
            s.radial_accel_max = 16.0f;
            s.scale_min = 0.05f;
            s.scale_max = 0.11f;
            s.scale_over_life = {1.0f, 0.0f};
            s.color_ramp = Gradient::evenly_spaced({SectorArt::AMBER, SectorArt::AMBER.with_alpha(0.0f)});
            s.texture = SectorArt::glow_tex();
            s.material = SectorArt::additive();
            sparks = std::make_unique<ParticleEmitter2D>("StarSparks", s);
            break;
        }
        case BodyKind::EMBER:
            // The star's shader with a dimmer light and a smaller disk, and no sparks. The divisor
            // again matches the disk value.
            sprite = SectorArt::shader_sprite("shaders/sun", r / 0.3f,
                                              {{"intensity", 0.95f}, {"disk", 0.3f}, {"seed", seed}});
            break;
        case BodyKind::GIANT: {
            const bool odd = giants % 2 == 1;
            ++giants;
            const glm::vec3 band_a = odd ? glm::vec3(0.2f, 0.22f, 0.48f) : glm::vec3(0.3f, 0.24f, 0.55f);
            const glm::vec3 band_b = odd ? glm::vec3(0.55f, 0.62f, 0.92f) : glm::vec3(0.72f, 0.62f, 0.95f);
            // Only giants with a mass of 50 or more get a ring.
            sprite = SectorArt::shader_sprite("shaders/gas_giant", r / 0.62f,
                                              {{"light_dir", light},
                                               {"seed", seed},
                                               {"body", 0.62f},
                                               {"ring", b.mass >= 50.0 ? 1.0f : 0.0f},
                                               {"band_a", band_a},
                                               {"band_b", band_b}});
            break;
        }
        case BodyKind::BLACK_HOLE: {
            sprite = SectorArt::shader_sprite("shaders/black_hole", r / 0.36f, {{"horizon", 0.36f}, {"seed", seed}});
            ParticleSettings s;
            s.amount = 30;
            s.lifetime = 1.6f;
            s.shape = EmissionShape::CIRCLE_SURFACE;
            // Sparks start well outside the hole, and the negative radial pull below draws them in
            // while they circle. The colour ramp is clear at both ends, so they neither appear nor
            // vanish abruptly.
            s.emission_radius = 2.6f * r;
            s.spread_degrees = 180.0f;
            s.speed_min = 0.0f;
            s.speed_max = 6.0f;
            s.radial_accel_min = -90.0f;
            s.radial_accel_max = -60.0f;
            s.orbit_speed_min = 0.18f;
            s.orbit_speed_max = 0.3f;
            s.scale_min = 0.04f;
            s.scale_max = 0.09f;
            s.scale_over_life = {0.4f, 1.0f, 0.0f};
            s.color_ramp = Gradient::evenly_spaced({SectorArt::PINK.with_alpha(0.0f), SectorArt::PINK,
                                                    Color(1.0f, 0.8f, 0.95f, 0.0f)});
            s.texture = SectorArt::glow_tex();
            s.material = SectorArt::additive();
            sparks = std::make_unique<ParticleEmitter2D>("InfallSparks", s);
            break;
        }
        // Nothing is drawn; both pointers stay null and the checks below skip them.
        case BodyKind::OTHER: break;
        }
        if (sprite) {
            sprite->set_position(v2(b.pos));
            holder->add(std::move(sprite));
        }
        if (sparks) {
            sparks->set_position(v2(b.pos));
            ParticleEmitter2D* e = holder->add(std::move(sparks));
            e->set_emitting(true);
        }
    }
}

void SectorGame::_build_rocks() {
    _rocks.clear();
    // Seeded by the level, so its rocks have the same shapes on each build. The values are drawn
    // in a fixed order; an added or removed draw changes the rocks that follow.
    Rng rng(std::uint64_t(7 + sector_index));
    for (const Asteroid& a : run.def.asteroids) {
        Rock rock;
        rock.pos = a.pos;
        rock.r = a.r;
        for (size_t k = 0; k < rock.outline.size(); ++k) {
            const double ang = double(k) * 2.0 * M_PI / double(rock.outline.size());
            // Corners vary around the given radius: for 20 they lie between 15.2 and 22.4. rock.r
            // keeps the plain radius.
            const double d = a.r * rng.randf_range(0.76, 1.12);
            rock.outline[k] = glm::vec2(float(std::cos(ang) * d), float(std::sin(ang) * d));
        }
        rock.spin = rng.randf_range(-0.5, 0.5);
        _rocks.push_back(rock);
    }
}

// Takes the planet's place from one of three sources: the recorded trail during a rewind, the
// arrival orbit after a win, or else the flight itself. _planet_pos feeds the light direction and
// the camera's framing, so update it before those.
void SectorGame::_update_planet_sprite(double /*delta*/) {
    bool shown = true;
    glm::dvec2 pos = run.pos;
    if (_rewinding) {
        const size_t n = _rewind_trail.size();
        // Stays at 0 through the hold, then runs to 1 over REWIND_TIME.
        const double p = std::clamp((_rewind_t - REWIND_HOLD) / REWIND_TIME, 0.0, 1.0);
        const double e = ease(p, 0.6);
        // An empty trail leaves the planet at run.pos; without this branch n - 1 would wrap round
        // to a huge index.
        if (n == 0) {
            _rewind_index = 0;
        } else {
            // Walks the trail backwards: with 101 points, e = 0 gives index 100, e = 0.25 gives 75
            // and e = 1 gives 0.
            const long idx = std::lround((1.0 - e) * double(n - 1));
            _rewind_index = int(std::clamp(idx, 0L, long(n - 1)));
            pos = _rewind_trail[size_t(_rewind_index)];
        }
        shown = _rewind_t >= REWIND_HOLD;
    } else if (_won) {
        pos = _insertion.position_at(_won_t);
        // A point is added only after more than 1.5 units of travel, so the spacing does not
        // depend on the frame rate. Past 130 points the oldest is dropped.
        if (_arrival_trail.empty() || glm::length(pos - _arrival_trail.back()) > 1.5) {
            _arrival_trail.push_back(pos);
            if (_arrival_trail.size() > 130) _arrival_trail.erase(_arrival_trail.begin());
        }
    }
    _planet_pos = pos;
    _planet_shown = shown;
    if (Sprite2D* planet = _w->planet) {
        planet->set_visible(shown);
        planet->set_position(v2(pos));
        planet->set_scale(1.0f);
    }
}

void SectorGame::_update_view_shaders() {
    const double frost = _frost_amount();
    Widgets& w = *_w;
    if (w.planet_mat) {
        w.planet_mat->set_param("light_dir", unit_toward(_planet_pos, _goal_pos));
        w.planet_mat->set_param("frost", float(frost));
    }
    if (w.nebula_mat) {
        w.nebula_mat->set_param("warmth", float(1.0 - frost));
        const glm::dvec2 size = run.def.size;
        // The position as a share of the field, centred on zero: within the field each axis stays
        // between -0.15 and 0.15. The floor of 1 covers an empty level, whose size may be zero.
        const glm::dvec2 rel = glm::dvec2(run.pos.x / std::max(1.0, size.x), run.pos.y / std::max(1.0, size.y));
        w.nebula_mat->set_param("parallax", v2((rel - glm::dvec2(0.5)) * 0.3));
    }
    // After a win the focus closes in over one second by itself; otherwise it follows the aiming
    // value from _tick_effects.
    const double focus = (_won && !_calm_arrival) ? smoothstep(0.0, 1.0, _won_t) : _focus;
    if (w.frost) {
        w.frost->set_frost(float(frost));
        w.frost->set_pulse(_screen_flash() ? float(_heat_pulse) : 0.0f);
        w.frost->set_focus(float(focus));
    }
    // The layer is hidden when neither effect would be visible, which spares a full-window draw.
    if (w.frost_layer) w.frost_layer->set_visible(frost > 0.005 || focus > 0.005);
}

// ---- bursts and full-window effects ---------------------------------------------------------

void SectorGame::_fire_burst(int which, glm::dvec2 pos, glm::dvec2 dir) {
    // An index outside the table is ignored, so a caller may pass one that means no burst.
    if (which < 0 || which >= BURST_COUNT) return;
    if (ParticleEmitter2D* e = _w->bursts[size_t(which)]) SectorArt::fire(*e, v2(pos), v2(dir));
}

void SectorGame::_show_rewind_fx(bool on) {
    if (_w->rewind_layer) _w->rewind_layer->set_visible(on);
    // Progress goes back to zero on the way out, so the next rewind does not open on the last
    // one's final frame.
    if (!on) _set_rewind_progress(0.0);
}

void SectorGame::_set_rewind_progress(double progress) {
    if (_w->rewind_mat) _w->rewind_mat->set_param("rewind_progress", float(progress));
}

void SectorGame::_fade_in() {
    Widgets& w = *_w;
    if (!w.fade) return;
    // An older fade has to be stopped first, or its closing callback would hide the curtain in the
    // middle of the new one.
    if (w.fade_tw) w.fade_tw->kill();
    // Made opaque before it is shown, so the curtain never appears with the opacity left by the
    // last fade.
    w.fade->set_opacity(1.0f);
    w.fade->show();
    w.fade_tw = tree()->create_tween(this);
    ColorRect* fade = w.fade;
    w.fade_tw->tween_method<float>([fade](float a) { fade->set_opacity(a); }, 1.0f, 0.0f, 0.45)
        .set_trans(Trans::QUAD)
        .set_ease(EaseType::OUT);
    // A clear curtain would still cost a full-window blend every frame.
    w.fade_tw->tween_callback([fade] { fade->hide(); });
}

} // namespace kel::game
