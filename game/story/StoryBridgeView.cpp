// A story chapter's look: the fit of the film world between the letterbox bars,
// the layers, the title card, the line panel, the end card and the glow and
// overlay passes.
#include "game/story/StoryBridge.h"

#include "engine/core/Ease.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/SceneTree.h"
#include "engine/core/Tween.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/gfx/nodes/Node2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Rects.h"
#include "game/art/FrostVignette.h"
#include "game/art/MaterialSink.h"
#include "game/art/SectorArt.h"
#include "game/story/FilmStage.h"
#include "game/story/StoryLayout.h"
#include "game/progress/Rewards.h"
#include "game/services/Services.h"

#include <glm/geometric.hpp>

#include <cmath>
#include <cstring>
#include <type_traits>

namespace kel::game {

namespace {

constexpr double TAU = 6.283185307179586;
const Color PANEL_BG{0.02f, 0.03f, 0.08f, 0.84f};

Color rgb(glm::vec3 v, float a) { return Color(v.x, v.y, v.z, a); }

// With y pointing down, a positive angle turns clockwise on screen.
glm::vec2 turned(glm::vec2 p, float a) {
    float c = std::cos(a), s = std::sin(a);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

// A text element's size in a 1280 x 720 window, as the layout gives it.
int base_px(const Node* n) { return n->get_meta<int>("base_px", 18); }


} // namespace

// ---- layers --------------------------------------------------------------------------------

void StoryBridge::_build_layers() {
    // The world nodes are added as glow, props, planet, burst, overlay; keep that order, as it
    // sets how they stack. This must run before _fit, which uses the stage and the controls
    // without checking them.
    _stage = std::make_unique<FilmStage>(*this, LAYOUT, glm::vec2(20.0f, 2.0f * float(LETTERBOX)), SHAKE_SEED);
    // Chapter 5 shares the nebula setting of chapter 4.
    _stage->nebula->set_shader_param("chapter", float(std::min(_chapter, 4)));
    CanvasLayerNode* world = _stage->world;
    _glow = world->make<DrawNode>("GlowPass", [this](Canvas& c) { _draw_glow(c); });
    _props_root = world->make<Node2D>("Props");
    _planet = world->add(SectorArt::shader_sprite("shaders/planet", float(24.0 / 0.62), {{"seed", 3.0f}}));
    _planet->set_name("Planet");
    _burst = world->add(SectorArt::burst(SectorArt::WIN_BURST));
    _burst->set_name("Burst");
    _overlay = world->make<DrawNode>("OverlayPass", [this](Canvas& c) { _draw_overlay(c); });

    Node* text = _stage->text;
    // Takes a control already in the stage by that name, or makes one, so a control that exists
    // keeps its own settings. The dummy pointer is never read and only carries the type. Ignoring
    // the mouse lets taps pass through to the film.
    auto control = [](Node* parent, const char* name, auto* dummy) {
        using T = std::remove_pointer_t<decltype(dummy)>;
        T* c = parent->find<T>(name);
        if (!c) c = parent->make<T>(name);
        c->set_mouse_filter(MouseFilter::IGNORE);
        return c;
    };
    // Records the font size before any scaling. _fit starts from this base each time, so repeated
    // resizes do not compound. Empty words leave a found label's text alone.
    auto label = [&](Node* parent, const char* name, const std::string& words) {
        Label* l = control(parent, name, static_cast<Label*>(nullptr));
        if (!words.empty()) l->set_text(words);
        l->set_meta("base_px", l->font_size());
        return l;
    };

    _bar_top = control(text, "LetterboxTop", static_cast<ColorRect*>(nullptr));
    _bar_bottom = control(text, "LetterboxBottom", static_cast<ColorRect*>(nullptr));
    for (ColorRect* bar : {_bar_top, _bar_bottom}) bar->set_color(Color::black());

    _title_card = control(text, "TitleCard", static_cast<Control*>(nullptr));
    _title_card->set_opacity(0.0f);
    // The number shown is one above the chapter: chapter 1 reads STAGE 2.
    _stage_label = label(_title_card, "StageLabel", _chapter == 5 ? "THE FINALE" : format("STAGE %d", _chapter + 1));
    _title_label = label(_title_card, "ChapterTitle", _chapter == 5 ? "NEW HOME" : current().title);
    for (Label* l : {_stage_label, _title_label}) l->set_align(TextAlign::CENTER);

    // Line panel: a badge with the speaker's initial, the name, the typed line.
    _panel = control(text, "LinePanel", static_cast<Panel*>(nullptr));
    // _pop_panel scales the panel, and a centred pivot makes it grow from its middle.
    _panel->set_pivot_centered();
    _panel->set_opacity(0.0f);
    _badge = control(_panel, "Badge", static_cast<Panel*>(nullptr));
    _badge_letter = label(_badge, "BadgeLetter", "");
    _badge_letter->set_align(TextAlign::CENTER);
    _badge_letter->set_valign(VAlign::CENTER);
    _speaker_label = label(_panel, "Speaker", "");
    _line_label = label(_panel, "Line", "");
    _line_label->set_autowrap(true);

    // End card (chapter 5).
    _end_dim = control(text, "EndDim", static_cast<ColorRect*>(nullptr));
    // Made in each chapter and kept hidden, so _fit can lay it out without asking which chapter is
    // playing. show_end_card reveals it.
    _end_dim->set_preset(Preset::FULL_RECT);
    _end_dim->hide();
    _end_box = control(text, "EndCard", static_cast<Panel*>(nullptr));
    _end_box->hide();
    _end_title = label(_end_box, "EndTitle", "");
    _end_thanks = label(_end_box, "EndThanks", "");
    _totals_label = label(_end_box, "EndTotals", totals_text());
    _end_tap = label(_end_box, "EndTap", "");
    for (Label* l : {_end_title, _end_thanks, _totals_label, _end_tap}) l->set_align(TextAlign::CENTER);

    // Not made through `control`, which would make it ignore the mouse. With no focus it does not
    // take the accept key, which counts as a tap on the film.
    _skip = text->find<Button>("Skip");
    if (!_skip) _skip = text->make<Button>("Skip", "SKIP");
    _skip->set_focus_mode(FocusMode::NONE);
    _skip->set_meta("base_px", _skip->font_size());
    _skip->pressed.connect(this, [this] { skip(); });

    // The letterbox slides in from the window's edges.
    auto tw = tree()->create_tween(this);
    // Drives _bars_in from 0 to 1; _update_view turns that into bar positions each frame, and SKIP
    // follows the same value.
    tw->tween_method<float>([this](float f) { _bars_in = f; }, 0.0f, 1.0f, 0.5)
        .set_trans(Trans::CUBIC)
        .set_ease(EaseType::OUT);

    // Without services there is no save to read, and the planet keeps its default material.
    if (Services* s = Services::get()) {
        MaterialSink sink(*_planet->material());
        Rewards::apply_skin(s->save(), &sink);
    }
}

// ---- the fit -------------------------------------------------------------------------------

void StoryBridge::notification(Notification what) {
    // A resize can arrive before the layers exist; _fit needs the stage.
    if (what == Notification::WINDOW_RESIZED && _stage) _fit();
}

void StoryBridge::_fit() {
    glm::vec2 vp = tree() ? tree()->viewport_size() : glm::vec2(1280.0f, 720.0f);
    // At least one pixel each way, so a collapsed window does not give a zero or negative size.
    float w = std::max(1.0f, vp.x), h = std::max(1.0f, vp.y);
    float bar = float(LETTERBOX);
    _stage->fit(vp);

    const float u = story_layout::text_scale(w, h);
    // Stored before the calls below, because _layout_panel and _place_skip read it. At 1920 x 1080
    // the scale is 1.5, so a base size of 18 becomes 27.
    _text_u = u;
    auto size_of = [u](const Node* n) { return std::max(8, int(std::lround(base_px(n) * u))); };

    // Sizes only; _update_view positions the bars, as they slide.
    _bar_top->set_size({w, bar});
    _bar_bottom->set_size({w, bar});

    // Title card: centred a little above the middle.
    _title_card->set_rect(Rect2(0.0f, 0.0f, w, h));
    story_layout::fitted_size(_stage_label, size_of(_stage_label), w - 48.0f);
    // The returned size may be smaller than asked for, and the title's row height below follows
    // it.
    int title_px = story_layout::fitted_size(_title_label, size_of(_title_label), w - 48.0f);
    _stage_label->set_rect(Rect2(0.0f, h * 0.40f - 52.0f * u, w, 30.0f * u));
    _title_label->set_rect(Rect2(0.0f, h * 0.40f - 14.0f * u, w, float(title_px) * 1.3f));

    _layout_panel();

    // End card: its lines shrink to fit a narrow window.
    float ew = std::min(w - 24.0f, 900.0f * u), inner = ew - 40.0f * u;
    // At 1280 x 720 the card is 900 wide with 860 for text. At 720 x 1280 the scale is 0.9 and the
    // window limits the card to 696, leaving 660.
    int t1 = story_layout::fitted_size(_end_title, size_of(_end_title), inner);
    int t2 = story_layout::fitted_size(_end_thanks, size_of(_end_thanks), inner);
    int t3 = story_layout::fitted_size(_totals_label, size_of(_totals_label), inner);
    int t4 = story_layout::fitted_size(_end_tap, size_of(_end_tap), inner);
    float y = 36.0f * u;
    // Places a label at the running y and moves y past it. The rows must be laid out from top to
    // bottom, and the card's height is taken from where y ends, so shrunken text gives a shorter
    // card.
    auto row = [&](Label* l, int px, float gap) {
        l->set_rect(Rect2(0.0f, y, ew, float(px) * 1.3f));
        y += float(px) * 1.3f + gap;
    };
    row(_end_title, t1, 10.0f * u);
    row(_end_thanks, t2, 24.0f * u);
    row(_totals_label, t3, 30.0f * u);
    row(_end_tap, t4, 0.0f);
    float eh = y + 32.0f * u;
    _end_box->set_rect(Rect2((w - ew) * 0.5f, (h - eh) * 0.5f, ew, eh));

    // SKIP rides in the top bar, clear of the frost below it, a full touch target.
    _skip->set_font_size(std::max(SKIP_MIN_PX, size_of(_skip)));
    // std::clamp needs its lower bound no greater than its upper, so LETTERBOX must be at least
    // MIN_TOUCH + 12. The upper bound leaves 6 pixels of bar above and below the button.
    const float skip_h = std::clamp(40.0f * u, MIN_TOUCH, bar - 12.0f);
    // The second term keeps the button wide for its height when the touch minimum holds the height
    // up in a small window.
    _skip->set_size({std::max(112.0f * u, 2.4f * skip_h), skip_h});
    _place_skip();
}

void StoryBridge::_place_skip() {
    const glm::vec2 vp = tree() ? tree()->viewport_size() : glm::vec2(1280.0f, 720.0f);
    const float bar = float(LETTERBOX);
    const glm::vec2 sz = _skip->size();
    // Uses the same slide offset as the top bar, so the button enters with it, centred in its
    // height. The size must already be set, as x is measured from the right edge.
    _skip->set_position({vp.x - sz.x - 20.0f * _text_u, -bar * (1.0f - _bars_in) + (bar - sz.y) * 0.5f});
}

// The line panel sits low in the picture, just above the bottom bar, and is as
// tall as the line on show needs (a narrow window wraps it).
void StoryBridge::_layout_panel() {
    // Needs _text_u from _fit and the line's text already in its label, because the height is
    // measured from that text. It runs again on a resize and whenever the line changes.
    glm::vec2 vp = tree() ? tree()->viewport_size() : glm::vec2(1280.0f, 720.0f);
    const float u = _text_u;
    float pw = std::min(vp.x - 24.0f, 860.0f * u);
    float badge = 54.0f * u;
    float pad = 20.0f * u;
    float tx = pad + badge + 18.0f * u;
    float tw = pw - tx - pad;
    // Fonts come first, since the wrapping and the measuring below depend on them.
    for (Label* l : {_badge_letter, _speaker_label, _line_label})
        l->set_font_size(std::max(8, int(std::lround(base_px(l) * u))));
    // A line that needs two rows gets two even ones, not a word alone on the second.
    if (const Font* f = _line_label->font()) tw = f->balanced_wrap_width(_line_label->text(), _line_label->font_size(), tw);
    // Only the width matters here: it fixes where the text wraps before text_size is read. The
    // height of 10 is replaced below.
    _line_label->set_size({tw, 10.0f});
    float name_h = 24.0f * u;
    float text_h = std::max(_line_label->text_size().y, 30.0f * u);
    // The taller of badge and text wins. At scale 1 the badge needs 54 + 32 = 86, and one 30-pixel
    // row needs 16 + 24 + 30 + 16 = 86 as well; a text 60 high makes it 116.
    float ph = std::max(badge + 2.0f * 16.0f * u, 16.0f * u + name_h + text_h + 16.0f * u);
    _panel->set_rect(Rect2((vp.x - pw) * 0.5f, vp.y - float(LETTERBOX) - 18.0f * u - ph, pw, ph));
    _badge->set_rect(Rect2(pad, (ph - badge) * 0.5f, badge, badge));
    _badge_letter->set_rect(Rect2(0.0f, 0.0f, badge, badge));
    // Centres name and line as one block, which matters when the badge sets the height.
    float top = (ph - name_h - text_h) * 0.5f;
    _speaker_label->set_rect(Rect2(tx, top, tw, name_h));
    _line_label->set_rect(Rect2(tx, top + name_h, tw, text_h));
}

// ---- every frame ---------------------------------------------------------------------------

void StoryBridge::_update_view() {
    if (!_stage) return;
    // From chapter 4 on, light comes from the home star, even before it has lit up; earlier
    // chapters use a fixed direction. If planet and star coincide, the fallback below avoids
    // dividing by zero.
    glm::vec2 light = (_chapter >= 4) ? _home_star - _planet_pos : glm::vec2(1.0f, -0.3f);
    float ll = glm::length(light);
    light = ll > 1e-4f ? light / ll : glm::vec2(1.0f, 0.0f);
    _planet->set_position(_planet_pos);
    _planet->set_shader_param("light_dir", light);
    _planet->set_shader_param("frost", float(_frost));
    _stage->nebula->set_shader_param("warmth", float(_warmth));
    _stage->nebula->set_shader_param("parallax", glm::vec2(float(_t * 0.012), 0.0f));
    _stage->vignette->set_frost(float(clampd(_frost * 0.7, 0.0, 1.0)));

    // A point is added only after the planet has moved more than 6 units, so a slow planet does
    // not fill the trail with near-duplicates. The oldest point is at the front and is dropped
    // first once TRAIL_MAX is passed.
    if (_trail.empty() || glm::length(_trail.back() - _planet_pos) > 6.0f) {
        _trail.push_back(_planet_pos);
        if (int(_trail.size()) > TRAIL_MAX) _trail.erase(_trail.begin());
    }

    // Reduced motion removes the shake altogether; otherwise a _shake of 0.4 gives 4 units.
    _stage->place_world(_reduced_motion ? 0.0f : float(10.0 * _shake));

    glm::vec2 vp = tree()->viewport_size();
    float bar = float(LETTERBOX);
    // At _bars_in 0 both bars lie just outside the window; at 1 they are fully in.
    _bar_top->set_position({0.0f, -bar * (1.0f - _bars_in)});
    _bar_bottom->set_position({0.0f, vp.y - bar * _bars_in});
    _place_skip();

    // The line panel.
    if (_line_i >= 0) {
        // A negative index means no line is showing.
        const Line& line = current().lines[size_t(_line_i)];
        // The text is the only sign of a new line, so two lines in a row need different texts for
        // speaker and colours to change. Layout and styles are redone only then, not each frame.
        if (_line_label->text() != line.text) {
            _line_label->set_text(line.text);
            _speaker_label->set_text(line.speaker);
            _layout_panel();
            // Takes a single byte, so a speaker's name must not be empty and must start with a
            // plain ASCII letter.
            _badge_letter->set_text(std::string(1, line.speaker[0]));
            _speaker_label->set_color(_speaker_color);
            _badge->set_style(SectorArt::box(_speaker_color, Color(1.0f, 1.0f, 1.0f, 0.55f), 2, _speaker_color.with_alpha(0.35f),
                                             8, 200));
            _panel->set_style(SectorArt::box(PANEL_BG, _speaker_color.with_alpha(0.55f), 2,
                                             _speaker_color.with_alpha(0.16f), 16, 18));
        }
        // The whole text is in the label from the start and only its visible part grows, so
        // neither the wrapping nor the panel's height shifts while it types.
        _line_label->set_visible_characters(visible_characters());
    }
    // Written each frame, so this replaces the opacity that _pop_panel sets.
    _panel->set_opacity(float(panel_opacity()));

    if (_end_card) {
        float f = end_card_opacity();
        _end_dim->set_opacity(0.55f * f);
        _end_box->set_opacity(f);
        // Pulses between 0.3 and 1, measured from the moment the card appeared, so it starts at
        // 0.65.
        _end_tap->set_opacity(float(0.65 + 0.35 * std::sin((_t - _end_t) * 4.0)));
    }
}

// ---- one-off moments -----------------------------------------------------------------------

void StoryBridge::_play_title_card() {
    // Waits 0.3 s, fades in over 0.5 s, holds 1.1 s, fades out over 0.5 s:
    // gone at 2.4 s, as the first line arrives.
    Control* card = _title_card;
    // The steps run one after another. The card was built with opacity 0, so it stays unseen
    // during the first wait.
    auto tw = tree()->create_tween(this);
    tw->tween_interval(0.3);
    tw->tween_method<float>([card](float a) { card->set_opacity(a); }, 0.0f, 1.0f, 0.5);
    tw->tween_interval(1.1);
    tw->tween_method<float>([card](float a) { card->set_opacity(a); }, 1.0f, 0.0f, 0.5);
}

void StoryBridge::_pop_panel() {
    Control* panel = _panel;
    panel->set_opacity(1.0f);
    panel->set_scale(0.94f);
    // A line may arrive while the last pop is still running; two live tweens would both write the
    // scale.
    if (_panel_tween) _panel_tween->kill();
    _panel_tween = tree()->create_tween(this);
    _panel_tween->tween_method<float>([panel](float s) { panel->set_scale(s); }, 0.94f, 1.0f, 0.2)
        .set_trans(Trans::BACK)
        .set_ease(EaseType::OUT);
}

void StoryBridge::show_end_card() {
    // Later calls do nothing, so the fade and the burst cannot restart.
    if (_done) return;
    _done = true;
    _end_card = true;
    _end_t = _t;
    _end_opacity = 0.0f;
    _end_dim->show();
    _end_box->show();
    // Set to clear at once, so the card does not flash at full strength before _update_view
    // applies the fade.
    _end_dim->set_opacity(0.0f);
    _end_box->set_opacity(0.0f);
    _skip->hide();
    _fire_burst(_home_star);
    auto tw = tree()->create_tween(this);
    tw->tween_method<float>([this](float f) { _end_opacity = f; }, 0.0f, 1.0f, 0.8);
}

float StoryBridge::end_card_opacity() const { return _end_card ? _end_opacity : 0.0f; }

void StoryBridge::_fire_burst(glm::vec2 at, glm::vec2 dir) {
    if (_burst) SectorArt::fire(*_burst, at, dir);
}

// ---- drawing passes ------------------------------------------------------------------------

void StoryBridge::_draw_glow(Canvas& c) {
    // Everything up to pop_material adds light to what lies beneath. Push and pop must stay
    // paired, so do not return early in between.
    c.push_material(SectorArt::additive());
    float pulse = float(0.22 + 0.06 * std::sin(2.0 * _t));
    for (const Prop& p : _props) {
        float half = p.drawn_half();
        // Props that have barely begun to grow give no glow.
        if (half < 1.0f) continue;
        float r = half * (_chapter == 4 ? 2.6f : 1.6f);
        SectorArt::draw_glow(c, p.pos, r, (_chapter == 2 ? SectorArt::PINK : SectorArt::AMBER).with_alpha(pulse));
    }

    size_t n = _trail.size();
    // A line needs two points, and the fraction below divides by n - 1.
    if (n >= 2) {
        const Trail& trail = Services::get() ? Rewards::trail(Services::get()->save()) : Rewards::TRAILS[0];
        std::vector<Color> wide(n), core(n);
        for (size_t i = 0; i < n; ++i) {
            // Runs from 0 at the oldest point to 1 at the newest. The core fades with the square,
            // so it dies away faster toward the tail: halfway along its alpha is about 0.19
            // against 0.75 at the head, while the wide band's is 0.12 against 0.24.
            double f = double(i) / double(n - 1);
            auto cols = Rewards::trail_colors(trail, f, _t);
            wide[i] = rgb(cols[0], float(0.24 * f));
            core[i] = rgb(cols[1], float(0.75 * f * f));
        }
        c.draw_polyline(_trail, wide, {}, 9.0f);
        c.draw_polyline(_trail, core, {}, 2.5f);
    }
    SectorArt::draw_glow(c, _planet_pos, 94.5f, Color(0.35f, 0.65f, 1.0f, 0.42f));

    if (_chapter == 1) {
        for (const Prop& p : _props) {
            // The ring opens with its sun, up to 95 units.
            float r = 95.0f * p.grown;
            if (r > 2.0f) c.draw_circle(p.pos, r, SectorArt::AMBER.with_alpha(0.35f), 2.0f);
        }
    }
    c.pop_material();
}

void StoryBridge::_draw_overlay(Canvas& c) {
    const float t = float(_t);
    for (const Shard& s : _shards) {
        // The angle comes straight from the clock, so spin needs no stored state and each shard
        // starts upright.
        float r = s.size, a = t * s.spin;
        // A diamond 2r tall and 1.2r wide: a size of 5 gives 10 by 6.
        glm::vec2 pts[4] = {s.pos + turned({0.0f, -r}, a), s.pos + turned({0.6f * r, 0.0f}, a),
                            s.pos + turned({0.0f, r}, a), s.pos + turned({-0.6f * r, 0.0f}, a)};
        c.draw_polygon(pts, Color(0.75f, 0.9f, 1.0f, 0.55f));
    }
    for (const Rock& r : _rocks) {
        std::array<glm::vec2, 10> pts;
        // Turned about the rock's own centre first, then moved; the other order would swing it
        // round the origin.
        for (size_t j = 0; j < pts.size(); ++j) pts[j] = r.pos + turned(r.outline[j], t * r.spin);
        c.draw_polygon(pts, Color(0.32f, 0.12f, 0.24f));
        c.draw_polyline(pts, SectorArt::PINK.with_alpha(0.9f), 2.0f, true);
    }
    // Starts with the burst that _animate_scene cues at 2.0 s and takes 0.6 s to reach an alpha of
    // 0.7.
    if (_chapter == 5 && _t > 2.0) {
        float alpha = float(0.7 * clampd((_t - 2.0) / 0.6, 0.0, 1.0));
        for (int k = 0; k < 48; ++k) {
            // Each of the 48 steps is 7.5 degrees, and the dash fills half of it, leaving equal
            // gaps. The ring turns against the planet's motion. Its radius of 240 must match the
            // orbit in _animate_scene, or the planet leaves the line.
            double a0 = TAU * k / 48.0 - 0.3 * _t;
            c.draw_arc(_home_star, 240.0f, float(a0), float(a0 + TAU / 96.0), SectorArt::GREEN.with_alpha(alpha), 2.5f,
                       6);
        }
    }
}

} // namespace kel::game
