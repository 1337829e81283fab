// The intro film's look: the fit of its 1600 x 700 world, the layers, the body
// sprites and bursts, the text layer and the glow and overlay passes.
#include "game/story/IntroCinematic.h"

#include "engine/core/Ease.h"
#include "engine/core/Log.h"
#include "engine/core/Rng.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/SceneTree.h"
#include "engine/core/Tween.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/gfx/nodes/Node2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Rects.h"
#include "game/art/FrostVignette.h"
#include "game/art/SectorArt.h"
#include "game/story/FilmStage.h"
#include "game/story/StoryLayout.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace kel::game {

namespace {

constexpr double TAU = 6.283185307179586;
const Color PALE_BLUE{0.6f, 0.78f, 1.0f};      // any speaker but ARIS
const Color CAPTION_WHITE{1.0f, 0.93f, 0.84f}; // captions: a warm white

glm::vec2 v2(glm::dvec2 v) { return glm::vec2(float(v.x), float(v.y)); }
// Below a length of 1e-9 the division is skipped and the fallback comes back as given, so a caller
// whose two points coincide still gets a direction instead of infinities. The fallback is not
// normalised here; it must already have length one.
glm::dvec2 unit_or(glm::dvec2 v, glm::dvec2 fallback) {
    double l = glm::length(v);
    return l > 1e-9 ? v / l : fallback;
}

// n dashes, dash k from 2 pi k / n + rotation, each spanning pi / n.
void dashed_ring(Canvas& c, glm::vec2 center, float r, int n, double rotation, Color col, float alpha, float width) {
    // Fading callers pass their alpha straight in, and a ring that has faded out costs no arcs.
    if (alpha <= 0.0f) return;
    for (int k = 0; k < n; ++k) {
        // TAU * k is worked out first, in double, so k / n never becomes an integer division. With
        // n = 56 the dashes start about 6.4 degrees apart and cover 3.2, leaving gaps as long as
        // the dashes.
        double a0 = TAU * k / n + rotation;
        c.draw_arc(center, r, float(a0), float(a0 + TAU / (2.0 * n)), col.with_alpha(alpha), width, 6);
    }
}

// A text element's size in a 1280 x 720 window, as the layout gives it.
int base_px(const Node* n) { return n->get_meta<int>("base_px", 18); }

} // namespace

// ---- layers ------------------------------------------------------------------------------

void IntroCinematic::_build_layers() {
    // Back to front: nebula, world, frost vignette, text, black cover.
    _stage = std::make_unique<FilmStage>(*this, LAYOUT, glm::vec2(40.0f, 60.0f), SHAKE_SEED);
    CanvasLayerNode* world = _stage->world;
    // The pass runs later, at draw time, and reads _giant and _black_hole without a null check, so
    // both sprites must exist before the first frame is drawn.
    _glow = world->make<DrawNode>("GlowPass", [this](Canvas& c) { _draw_glow(c); });

    // The size is divided by the same 0.36 that goes to the shader as disk, so the two must change
    // together: 70 / 0.36 is about 194.4, and 0.36 of that is 70 again. The other sprites below
    // pair their size with disk, body or horizon in the same way.
    _old_sun = world->add(SectorArt::shader_sprite("shaders/sun", float(70.0 / 0.36),
                                                          {{"intensity", 1.2f}, {"disk", 0.36f}, {"seed", 2.0f}}));
    _old_sun->set_name("OldSun");
    _old_sun->set_position(v2(OLD_SUN));
    // Kept as the unshrunk base. _update_view multiplies it by _sun_scale; working from the
    // sprite's current scale instead would compound the shrinking from frame to frame.
    _old_sun_scale = _old_sun->scale().x;

    glm::dvec2 giant_pos{760.0, 300.0};
    // The drawn giant must sit where the demo's first body is, since that is the body the flight
    // is computed around; the fixed point serves only when the demo has none.
    if (!_demo.def.bodies.empty()) giant_pos = _demo.def.bodies.front().pos;
    glm::vec2 giant_light = v2(unit_or(_goal - giant_pos, {1.0, 0.0}));
    _giant = world->add(SectorArt::shader_sprite(
        "shaders/gas_giant", float(48.0 / 0.62),
        {{"light_dir", giant_light}, {"ring", 1.0f}, {"seed", 4.0f}, {"body", 0.62f}}));
    _giant->set_name("Giant");
    _giant->set_position(v2(giant_pos));
    _giant->hide();

    _new_sun = world->add(SectorArt::shader_sprite("shaders/sun", float(40.0 / 0.36),
                                                          {{"intensity", 1.15f}, {"disk", 0.36f}, {"seed", 6.0f}}));
    _new_sun->set_name("NewSun");
    _new_sun->set_position(v2(_goal));
    _new_sun->hide();

    _black_hole = world->add(
        SectorArt::shader_sprite("shaders/black_hole", float(60.0 / 0.36), {{"horizon", 0.36f}, {"seed", 1.0f}}));
    _black_hole->set_name("BlackHole");
    // No position is set here, because _update_view places the hole on each frame of the KICK
    // phase, the only phase that shows it.
    _black_hole->hide();

    _planet = world->add(SectorArt::shader_sprite("shaders/planet", float(PLANET_R / 0.62), {{"seed", 3.0f}}));
    _planet->set_name("Planet");

    _burn_fx = world->add(SectorArt::burst(
        {Color::white(), Color(0.6f, 0.85f, 1.0f, 0.9f), Color(0.3f, 0.55f, 1.0f, 0.0f)}, 48, 0.7f, {140.0f, 320.0f},
        20.0f, 0.24f));
    _burn_fx->set_name("BurnBurst");
    _win_fx = world->add(SectorArt::burst(
        {Color::white(), SectorArt::AMBER, Color(1.0f, 0.35f, 0.12f, 0.0f)}, 96, 1.1f, {60.0f, 340.0f}, 180.0f, 0.32f));
    _win_fx->set_name("WinBurst");

    _overlay = world->make<DrawNode>("OverlayPass", [this](Canvas& c) { _draw_overlay(c); });

    Node* text = _stage->text;
    _veil = text->find<ColorRect>("Veil");
    if (!_veil) _veil = text->make<ColorRect>("Veil", Color(0.01f, 0.0f, 0.04f, 1.0f));
    _veil->set_preset(Preset::FULL_RECT);
    _veil->set_mouse_filter(MouseFilter::IGNORE);
    _veil->set_opacity(0.0f);

    // Takes the label of that name from the prepared text layer, or makes one, so the rest of the
    // class can use the pointers unchecked. The fallback text applies only to a label made here;
    // one that was found keeps its own.
    auto label = [text](const char* name, const char* fallback_text) {
        auto* l = text->find<Label>(name);
        if (!l) l = text->make<Label>(name, fallback_text);
        l->set_mouse_filter(MouseFilter::IGNORE);
        l->set_align(TextAlign::CENTER);
        l->set_pivot_centered();
        // Recorded before _fit first changes the font size. _fit scales from this stored value, so
        // repeated resizes do not build on each other: a base of 40 at a scale of 0.5 gives 20
        // however often it runs.
        l->set_meta("base_px", l->font_size());
        return l;
    };
    _speaker_label = label("Speaker", "");
    _caption_label = label("Caption", "");
    _caption_label->set_autowrap(true);
    _clock_label = label("Clock", "");
    _orbit_label = label("OrbitLocked", "ORBIT LOCKED");
    _title_label = label("Title", "KELVARINE");
    _tagline_label = label("Tagline", "PULL BACK.  LET GO.  SURVIVE.");
    _tap_label = label("TapToStart", "TAP TO START");
    // Hidden until their moment: _update_text shows the clock during FREEZE, _show_orbit_label the
    // orbit line, and _show_title the remaining three.
    for (Label* l : {_clock_label, _orbit_label, _title_label, _tagline_label, _tap_label}) l->hide();

    _skip = text->find<Button>("Skip");
    if (!_skip) _skip = text->make<Button>("Skip", "SKIP");
    _skip->set_focus_mode(FocusMode::NONE);
    _skip->set_meta("base_px", _skip->font_size());
    _skip->pressed.connect(this, [this] { finish(); });

    // Must stay last, because _fit uses the stage, the labels and SKIP without checking them.
    _fit();
}

// ---- the fit -----------------------------------------------------------------------------

void IntroCinematic::notification(Notification what) {
    // A resize that arrives before the stage exists is dropped; _build_layers ends with its own
    // _fit, which reads the window's size then.
    if (what == Notification::WINDOW_RESIZED && _stage) _fit();
}

void IntroCinematic::_fit() {
    glm::vec2 vp = tree() ? tree()->viewport_size() : glm::vec2(1280.0f, 720.0f);
    float w = std::max(1.0f, vp.x), h = std::max(1.0f, vp.y);
    // The stage has to be fitted first, as the scale and offset read next are its results for this
    // window.
    _stage->fit(vp);
    const float fit_scale = _stage->scale();
    const glm::vec2 fit_offset = _stage->offset();

    // Text follows the window, not the world, so it stays crisp and readable
    // however small the world is drawn.
    const float u = story_layout::text_scale(w, h);
    _text_u = u;
    // Centres a label on height cy and in the window's width, keeping at least 16 pixels free at
    // either side. With a width of 400 in a 1280 window it starts at x = 440. The box is at least
    // 1.3 font sizes tall, even for a label whose text is still empty.
    auto line = [&](Label* l, float cy, float width) {
        float lw = std::min(width, w - 32.0f);
        int px = story_layout::fitted_size(l, int(std::lround(base_px(l) * u)), lw);
        float lh = std::max(l->text_size().y, float(px) * 1.3f);
        l->set_size({lw, lh});
        l->set_position({(w - lw) * 0.5f, cy - lh * 0.5f});
    };
    // The clock follows the world's top edge but never rises above 60 * u. With u = 1 and a world
    // scale of 0.5, an offset of 0 gives 35, so 60 wins; an offset of 200 gives 235.
    line(_clock_label, std::max(60.0f * u, fit_offset.y + 70.0f * fit_scale), 400.0f * u);
    line(_title_label, h * 0.42f, w - 48.0f);
    line(_tagline_label, h * 0.42f + 92.0f * u, w - 48.0f);
    line(_tap_label, h * 0.42f + 170.0f * u, w - 48.0f);
    // World to window is offset + point * scale. This call to line settles the label's size and
    // height; its centred x is replaced below.
    glm::vec2 orbit_at = fit_offset + v2(_goal) * fit_scale;
    line(_orbit_label, orbit_at.y - 175.0f * fit_scale, 600.0f * u);
    // Over the star, but never cut by the window's edge.
    float half_text = _orbit_label->text_size().x * 0.5f + 16.0f * u;
    // Both bounds are tied to the window's middle so that the lower never exceeds the upper, which
    // std::clamp requires. For a 400 pixel window and a half_text of 250 both become 200, and the
    // label is simply centred.
    float cx = std::clamp(orbit_at.x, std::min(half_text, w * 0.5f), std::max(w - half_text, w * 0.5f));
    _orbit_label->set_position({cx - _orbit_label->size().x * 0.5f, _orbit_label->position().y});

    _caption_label->set_font_size(std::max(8, int(std::lround(base_px(_caption_label) * u))));
    _speaker_label->set_font_size(std::max(8, int(std::lround(base_px(_speaker_label) * u))));
    // On the world's lower edge; below it when the window leaves room there
    // (a phone held upright).
    float world_bottom = fit_offset.y + float(WORLD.y) * fit_scale;
    // With u = 1, a 720 high window and a world ending at 640 leave 80 pixels, so the caption ends
    // at min(690, 632) = 632, inside the picture. In a 1280 high window with the world ending at
    // 800 it ends at 910, below it.
    _caption_bottom = (h - world_bottom > 150.0f * u) ? world_bottom + 110.0f * u
                                                      : std::min(h - 30.0f * u, world_bottom - 8.0f * u);
    // Needed here although the text is unchanged: _update_text places the caption again only when
    // its line changes. It must follow the font sizes and _caption_bottom, which it reads.
    _place_caption();

    // SKIP: a full touch target with a readable word, set in from the corner past the
    // frost's usual reach, so the ice growing in from the edges never sits under it.
    _skip->set_font_size(std::max(SKIP_MIN_PX, int(std::lround(base_px(_skip) * u))));
    // The width is tied to the height as well as to u, so when the touch minimum stops the height
    // from shrinking, the width stops too and the button keeps its shape.
    const float skip_h = std::max(MIN_TOUCH, 44.0f * u);
    const glm::vec2 skip_size{std::max(112.0f * u, 2.4f * skip_h), skip_h};
    const float inset = SKIP_INSET * std::min(w, h);
    _skip->set_size(skip_size);
    _skip->set_position({w - skip_size.x - inset, inset});
}

// The caption sits on the world's lower edge, wrapped when the window is
// narrow, with the speaker's name just above its first line.
void IntroCinematic::_place_caption() {
    glm::vec2 vp = tree() ? tree()->viewport_size() : glm::vec2(1280.0f, 720.0f);
    float u = _text_u;
    float lw = std::min(980.0f * u, vp.x - 32.0f);
    // Wrapped captions come out in even lines, with no word left alone on the last.
    if (const Font* f = _caption_label->font()) lw = f->balanced_wrap_width(_caption_label->text(), _caption_label->font_size(), lw);
    // The width goes in first with a token height, because the wrapped text can only be measured
    // once its width is known; the real height follows.
    _caption_label->set_size({lw, 10.0f});
    float lh = std::max(_caption_label->text_size().y, 30.0f * u);
    _caption_label->set_size({lw, lh});
    // The caption hangs from its bottom edge, so extra lines grow upwards. With u = 1, a bottom of
    // 632 and a height of 60, its top is at 572 and the speaker's box starts at 572 - 28 - 6 =
    // 538.
    _caption_label->set_position({(vp.x - lw) * 0.5f, _caption_bottom - lh});
    float sh = 28.0f * u;
    _speaker_label->set_size({lw, sh});
    _speaker_label->set_position({(vp.x - lw) * 0.5f, _caption_bottom - lh - sh - 6.0f * u});
}

// ---- every frame -------------------------------------------------------------------------

void IntroCinematic::_update_view() {
    if (!_stage) return;
    // This test and the others like it rely on the order of Phase's enumerators. A phase inserted
    // among them takes the old sun's light or the new star's according to its place.
    glm::dvec2 light_from = _phase <= Phase::FREEZE ? OLD_SUN : _goal;
    _planet->set_position(v2(_planet_pos));
    _planet->set_shader_param("light_dir", v2(unit_or(light_from - _planet_pos, {1.0, 0.0})));
    _planet->set_shader_param("frost", float(_frost));
    _stage->nebula->set_shader_param("warmth", float(_warmth));
    _stage->vignette->set_frost(float(clampd(_frost * 0.8, 0.0, 1.0)));

    // The dying sun: it shrinks and dims through the freeze, gone with the cut.
    bool demo = _phase >= Phase::AIM;
    _old_sun->set_visible(!demo);
    _old_sun->set_scale(_old_sun_scale * float(_sun_scale));
    // The intensity falls from 1.2 to 0.5 as _pt goes from 0 to 3.6, passing 0.85 at 1.8. The
    // clock in _update_text uses the same 3.6, so change both together.
    if (_phase == Phase::FREEZE)
        _old_sun->set_shader_param("intensity", float(lerp(1.2, 0.5, clampd(_pt / 3.6, 0.0, 1.0))));
    _giant->set_visible(demo);
    _new_sun->set_visible(demo);

    bool hole = _phase == Phase::KICK;
    _black_hole->set_visible(hole);
    if (hole) {
        // The hole moves in a straight line along d, shifted 95 units sideways from the planet's
        // orbit point at T_KICK. It is therefore nearest to that point exactly when _t equals
        // T_KICK, and 260 units further along when _t is 0.5 later.
        glm::dvec2 d = glm::normalize(glm::dvec2(-0.55, 0.83));
        glm::dvec2 perp(d.y, -d.x);
        glm::dvec2 hit = _home_orbit(T_KICK);
        _black_hole->set_position(v2(hit + perp * 95.0 + d * ((_t - T_KICK) * 520.0)));
    }

    _stage->place_world(float(14.0 * _shake));

    // The veil reaches its full 0.55 when _pt is 0.5. Outside TITLE nothing here writes it, so it
    // keeps the zero opacity from _build_layers.
    if (_phase == Phase::TITLE) _veil->set_opacity(float(0.55 * clampd(_pt * 2.0, 0.0, 1.0)));
    _update_text();
}

void IntroCinematic::_update_text() {
    bool speaking = !_speaker.empty();
    _speaker_label->set_visible(speaking && !_line.empty());
    if (speaking) {
        _speaker_label->set_text(_speaker);
        _speaker_label->set_color(_speaker == "ARIS" ? SectorArt::AMBER : PALE_BLUE);
    }
    _caption_label->set_visible(!_line.empty());
    // Wrapping and measuring are done only when the line changes. The new text must be set before
    // _place_caption, which measures whatever the label holds.
    if (_caption_label->text() != _line) {
        _caption_label->set_text(_line);
        _place_caption();
    }
    _caption_label->set_color(speaking ? Color::white() : CAPTION_WHITE);

    bool clock = _phase == Phase::FREEZE;
    _clock_label->set_visible(clock);
    if (clock) {
        double k = clampd(_pt / 3.6, 0.0, 1.0);
        // Rounding up keeps a number on show until it is fully used: at _pt = 1.8 the value is
        // 19.5 and the clock reads 20. It stops at 9, never reaching zero.
        _clock_label->set_text(format("%d", int(std::ceil(lerp(30.0, 9.0, k)))));
        _clock_label->set_color(lerp(SectorArt::AMBER, SectorArt::ICE, float(k)));
    }
    // The first factor fades the label in while _pt goes from 0.5 to 0.9; the second pulses
    // between 0.3 and 1.0. This writes the opacity on each TITLE frame, so a tween on it would be
    // overwritten.
    if (_phase == Phase::TITLE)
        _tap_label->set_opacity(float(clampd((_pt - 0.5) / 0.4, 0.0, 1.0) * (0.65 + 0.35 * std::sin(_t * 4.0))));
}

// ---- one-off moments ---------------------------------------------------------------------

void IntroCinematic::_show_orbit_label() {
    _orbit_label->show();
    // Set at once to the tween's first value, so the label cannot appear at normal size before the
    // tween's first step. The BACK curve dips slightly past 1.0 before it settles.
    _orbit_label->set_scale(1.5f);
    auto tw = tree()->create_tween(this);
    tw->tween_method<float>([l = _orbit_label](float s) { l->set_scale(s); }, 1.5f, 1.0f, 0.3)
        .set_trans(Trans::BACK)
        .set_ease(EaseType::OUT);
}

void IntroCinematic::_show_title() {
    _orbit_label->hide();
    _title_label->show();
    _tagline_label->show();
    _tap_label->show();
    _tap_label->set_opacity(0.0f);
    _title_label->set_scale(1.3f);
    _title_label->set_opacity(0.0f);
    // The tagline's tween waits 0.15 s before it starts, so without this zero the tagline could
    // stand fully visible during the wait and then vanish.
    _tagline_label->set_opacity(0.0f);
    auto tw = tree()->create_tween(this);
    tw->tween_method<float>([l = _title_label](float s) { l->set_scale(s); }, 1.3f, 1.0f, 0.5)
        .set_trans(Trans::BACK)
        .set_ease(EaseType::OUT);
    // parallel() runs the fades beside the scaling instead of after it: the title is opaque at 0.3
    // s, its scale settles at 0.5 s and the tagline is done at 0.55 s.
    tw->parallel()->tween_method<float>([l = _title_label](float a) { l->set_opacity(a); }, 0.0f, 1.0f, 0.3);
    tw->parallel()->tween_method<float>([l = _tagline_label](float a) { l->set_opacity(a); }, 0.0f, 1.0f, 0.4)
        .set_delay(0.15);
}

void IntroCinematic::_burn_burst(glm::dvec2 at, glm::dvec2 dir) {
    if (_burn_fx) SectorArt::fire(*_burn_fx, v2(at), v2(dir));
}

void IntroCinematic::_win_burst(glm::dvec2 at) {
    if (_win_fx) SectorArt::fire(*_win_fx, v2(at), {1.0f, 0.0f});
}

// ---- drawing passes ----------------------------------------------------------------------

void IntroCinematic::_draw_glow(Canvas& c) {
    // The pop at the end must be reached on every path; an early return between the two would
    // leave additive blending on for whatever is drawn next.
    c.push_material(SectorArt::additive());
    if (_phase < Phase::AIM) {
        // The scale drives both radius and strength, so at 0.5 the glow has radius 210 and alpha
        // 0.125.
        float s = float(_sun_scale);
        SectorArt::draw_glow(c, v2(OLD_SUN), 420.0f * s, SectorArt::AMBER.with_alpha(0.25f * s));
    } else {
        SectorArt::draw_glow(c, v2(_goal), 180.0f, SectorArt::AMBER.with_alpha(0.22f));
        SectorArt::draw_glow(c, _giant->position(), 120.0f, SectorArt::GIANT.with_alpha(0.1f));
    }
    if (_black_hole->is_visible()) SectorArt::draw_glow(c, _black_hole->position(), 220.0f, Color(0.5f, 0.1f, 0.6f, 0.3f));
    SectorArt::draw_glow(c, v2(_planet_pos), 95.0f, Color(0.35f, 0.65f, 1.0f, 0.4f));

    if (_phase == Phase::FLY || _phase == Phase::ORBIT) {
        const auto& trail = _demo.trail;
        size_t n = std::min<size_t>(trail.size(), 130);
        // One point makes no line, and the fade below divides by n - 1, which would be zero.
        if (n >= 2) {
            std::vector<glm::vec2> pts(n);
            std::vector<Color> cols(n);
            for (size_t i = 0; i < n; ++i) {
                // Takes the newest n points in order: from a trail of 200 it starts at index 70.
                // Alpha rises from 0 at the oldest of them to 0.7 at the newest.
                pts[i] = v2(trail[trail.size() - n + i]);
                cols[i] = Color(0.7f, 0.88f, 1.0f, 0.7f * float(i) / float(n - 1));
            }
            c.draw_polyline(pts, cols, {}, 3.0f);
        }
    }
    // The flash sits 22 units behind the planet, opposite to the burn, and both its size and its
    // alpha shrink with _flare, which counts as full at 0.4.
    if (_flare > 0.0) {
        float k = float(_flare / 0.4);
        glm::dvec2 u = unit_or(_demo_dv, {1.0, 0.0});
        SectorArt::draw_glow(c, v2(_planet_pos - u * 22.0), 40.0f * k, Color::white().with_alpha(0.9f * k));
    }
    c.pop_material();
}

void IntroCinematic::_draw_overlay(Canvas& c) {
    if (_phase <= Phase::KICK) {
        // In KICK the home orbit's ring fades out while _t moves 0.5 past T_KICK; the clamp keeps
        // it full before that moment.
        float f = _phase == Phase::HOME ? 1.0f : float(clampd(1.0 - (_t - T_KICK) * 2.0, 0.0, 1.0));
        dashed_ring(c, v2(OLD_SUN), float(HOME_R), 56, _t * 0.2, SectorArt::ICE, 0.55f * f, 2.0f);
    }
    if (_phase >= Phase::AIM) dashed_ring(c, v2(_goal), 120.0f, 44, _t * 0.25, SectorArt::GREEN, 0.7f, 2.5f);

    if (_phase == Phase::AIM) {
        if (_preview) {
            const auto& pts = _preview->points;
            int n = int(pts.size());
            for (int i = 0; i < n; ++i) {
                // The first factor dims the dots along the path from 1.0 towards 0.3. The second
                // lies between 0.2 and 1.0, and because _t is subtracted its bright crests travel
                // away from the planet's end of the path.
                double a = (1.0 - 0.7 * i / std::max(1, n)) * (0.6 + 0.4 * std::sin(0.7 * i - 12.0 * _t));
                c.draw_disc(v2(pts[size_t(i)]), 4.0f, SectorArt::AMBER.with_alpha(float(a)));
            }
            if (_preview->end == Outcome::GOAL && n > 0)
                c.draw_circle(v2(pts.back()), 20.0f, SectorArt::GREEN, 2.5f);
        }
        // The ghost drag: a finger pulls back from a fixed anchor, opposite to the burn.
        double p = pull();
        double e = ease(p, -1.6);
        float fade = float(clampd(_pt / 0.4, 0.0, 1.0));
        glm::dvec2 u = unit_or(_demo_dv, {1.0, 0.0});
        glm::vec2 anchor{800.0f, 380.0f};
        // With the burn along +x and e = 0.5 the finger is drawn at (685, 380), 115 units left of
        // the anchor, while the arrow below grows to the right.
        glm::vec2 finger = anchor - v2(u * (230.0 * e));
        c.draw_circle(anchor, 34.0f, Color(1, 1, 1, 0.7f * fade), 2.5f);
        c.draw_disc(anchor, 5.0f, Color(1, 1, 1, 0.6f * fade));
        if (e > 0.0) c.draw_line(anchor, finger, Color(1, 1, 1, 0.45f * fade), 3.0f);
        c.draw_disc(finger, 30.0f, Color(1, 1, 1, 0.4f * fade));
        c.draw_circle(finger, 30.0f, Color(1, 1, 1, 0.95f * fade), 3.0f);

        // The arrow starts 32 units from the planet's centre. At e = 1 its tip is at 154 and the
        // shaft stops at 136, where the 18 unit head begins.
        if (p > 0.0) {
            glm::vec2 dir = v2(u);
            glm::vec2 side(-dir.y, dir.x);
            glm::vec2 from = v2(_planet_pos + u * 32.0);
            glm::vec2 tip = v2(_planet_pos + u * (34.0 + 120.0 * e));
            glm::vec2 base = tip - dir * 18.0f;
            c.draw_line(from, base, SectorArt::AMBER, 6.0f);
            glm::vec2 head[3] = {tip, base + side * 12.0f, base - side * 12.0f};
            c.draw_polygon(head, SectorArt::AMBER);
        }
    }

    if (_phase == Phase::ORBIT || _phase == Phase::TITLE) {
        // The ring fades in during ORBIT while _pt goes from 0.25 to 0.65. TITLE uses a plain 1.0,
        // so the ring there does not depend on _pt.
        float f = _phase == Phase::ORBIT ? float(clampd((_pt - 0.25) / 0.4, 0.0, 1.0)) : 1.0f;
        dashed_ring(c, v2(_goal), float(_orbit_r), 40, -_t * 0.6 * _orbit_dir, SectorArt::GREEN, 0.8f * f, 2.5f);
    }
}

} // namespace kel::game
