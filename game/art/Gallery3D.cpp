/*
 * Runs a nine-page 3D showcase in which the pages share one world, environment, sun and set of
 * global shader parameters. ready() creates the shared nodes, runs the page builders and the
 * header, then shows the first page. show_page() picks the visible root, camera and captions, and
 * _apply_look() rewrites the shared lighting for that page. While running, process() advances the
 * sky sweep, projects the exhibits' bounds to the screen to place their captions, and refreshes
 * the readouts. Entries of _exhibits and _captions are paired by index, so both must keep the same
 * order.
 */
#include "game/art/Gallery3D.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/gtc/constants.hpp>

#include "engine/core/SceneTree.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/gfx3d/GlobalShaderParams.h"
#include "engine/gfx3d/Shader3D.h"
#include "engine/scene3d/Camera3D.h"
#include "engine/scene3d/DirectionalLight3D.h"
#include "engine/scene3d/InstancedMeshNode.h"
#include "engine/scene3d/MeshNode.h"
#include "engine/scene3d/ParticleEmitter3D.h"
#include "engine/scene3d/SceneRenderer3D.h"
#include "engine/scene3d/WorldEnvironment.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "game/art/Gallery.h"
#include "game/art/SectorArt.h"

namespace kel::game {

namespace {

using Art = SectorArt;

constexpr const char* PAGE_NAMES[Gallery3D::PAGE_COUNT] = {"SHAPES", "MATERIALS", "ROCK & GROUND", "FLORA", "SKY",
                                                           "LIGHT",  "FOG",       "PARTICLES",     "FIELD"};

// The overworld's light at a solar distance: the environment director's three-stop tables
// (s = 0, 0.5, 1), so every page shows the shaders in the light the slice gives them.
template <class T>
T stops(T a, T b, T c, float s) {
    // Two straight segments meet at b when s = 0.5. With the sun energies 2.6, 1.15, 0.55, s =
    // 0.25 gives 2.6 + (1.15 - 2.6) * 0.5 = 1.875, and s = 0.75 gives 0.85. Nothing clamps here,
    // so an s outside 0..1 extrapolates.
    return s < 0.5f ? a + (b - a) * (s * 2.0f) : b + (c - b) * (s * 2.0f - 1.0f);
}
// For Color arguments overload resolution prefers this non-template version, which blends through
// lerp().
Color stops(Color a, Color b, Color c, float s) { return s < 0.5f ? lerp(a, b, s * 2.0f) : lerp(b, c, s * 2.0f - 1.0f); }

// Overwrites the sun and most of the environment from s and publishes s as the solar_distance
// global. The fog height falloff and maximum distance are not set here, so _apply_look() handles
// those itself.
void world_look(float s, Environment& env, DirectionalLight3D& sun) {
    sun.energy = stops(2.6f, 1.15f, 0.55f, s);
    sun.color = stops(Color(1.0f, 0.93f, 0.8f), Color(1.0f, 0.55f, 0.3f), Color(0.42f, 0.6f, 1.0f), s);
    sun.set_rotation({-glm::radians(stops(38.0f, 24.0f, 22.0f, s)), glm::radians(60.0f), 0.0f});
    env.ambient_color = stops(Color(0.58f, 0.52f, 0.44f), Color(0.36f, 0.32f, 0.42f), Color(0.3f, 0.38f, 0.58f), s);
    env.ambient_energy = stops(1.0f, 0.55f, 0.85f, s);
    env.fog_density = stops(0.01f, 0.017f, 0.028f, s);
    env.fog_color = stops(Color(0.85f, 0.66f, 0.5f), Color(0.45f, 0.36f, 0.56f), Color(0.34f, 0.44f, 0.7f), s);
    env.glow_intensity = stops(0.7f, 0.9f, 1.2f, s);
    env.exposure = stops(1.0f, 1.05f, 1.4f, s);
    GlobalShaderParams::instance().set("solar_distance", s);
}

// Parameters already declared elsewhere are left as they are, but thermal_momentum is set to 100
// either way. ready() calls this first, since the look and the readout use these globals.
void declare_globals() {
    GlobalShaderParams& g = GlobalShaderParams::instance();
    for (const char* name : {"solar_distance", "thermal_momentum", "phase_blend", "void_progress", "heliovore_reveal"})
        if (!g.is_declared(name)) g.declare(name, 0.0f);
    g.set("thermal_momentum", 100.0f);
}

// A null font falls back to the small heading font. Mouse input is ignored so the text does not
// catch clicks.
Label* overlay_text(Node* parent, const std::string& s, glm::vec2 pos, int size, Color col, FontRef font = nullptr) {
    auto* l = parent->make<Label>("Text", s);
    l->set_font(font ? font : Art::heading_font(0.55f, 1));
    l->set_font_size(size);
    l->set_color(col);
    l->set_position(pos);
    l->set_mouse_filter(MouseFilter::IGNORE);
    l->set_shadow(Color(0.0f, 0.0f, 0.0f, 0.7f), {1.0f, 1.5f});
    return l;
}

} // namespace

// first_page is stored unwrapped; the show_page() call at the end of ready() brings it into range.
Gallery3D::Gallery3D(int first_page) : Node("Gallery3D"), _page(first_page) {}
Gallery3D::~Gallery3D() = default;

// The second modulo handles negative pages, because % keeps the sign in C++: -1 gives -1 + 9 = 8,
// the last page.
const char* Gallery3D::page_name(int page) { return PAGE_NAMES[((page % PAGE_COUNT) + PAGE_COUNT) % PAGE_COUNT]; }

const std::vector<std::string>& Gallery3D::shader_names() {
    static const std::vector<std::string> names = {"shaders/jungle_rock", "shaders/terrain_v2", "shaders/bioluminescent_flora",
                                                   "shaders/kelvarine_sky"};
    return names;
}

// ---- building ---------------------------------------------------------------------------

void Gallery3D::ready() {
    declare_globals();
    _world = make<Node3D>("World");
    _env = _world->make<WorldEnvironment>("Environment");
    Environment& env = _env->environment;
    env.sky = ShaderMaterial3D::create(Shader3D::load("shaders/kelvarine_sky", Shader3DKind::SKY));
    env.fog_enabled = true;
    env.fog_height_falloff = 0.04f;
    env.glow_enabled = true;
    env.glow_strength = 1.05f;
    env.glow_bloom = 0.05f;
    env.glow_threshold = 1.0f;
    env.contrast = 1.06f;
    env.saturation = 1.1f;
    _sun = _world->make<DirectionalLight3D>("SunLight");
    _sun->shadow_enabled = true;
    _sun->shadow_max_distance = 70.0f;

    _build_shapes();
    _build_materials();
    _build_rock_and_ground();
    _build_flora();
    _build_sky();
    _build_light();
    _build_fog();
    _build_particles();
    _build_field();
    // The header comes after the page builders because it makes one caption label for each exhibit
    // registered so far. show_page() comes last, as it needs the roots, cameras and labels.
    _build_header();
    show_page(_page);
}

// Pages may be built in any order, since the list grows to fit the index. show_page() dereferences
// the root of every entry, so no index may be left unbuilt. Growth can move the entries, so don't
// keep the returned reference across a call for another page.
Gallery3D::Page& Gallery3D::_page_root(int index, const std::string& name, float solar) {
    if (int(_pages.size()) <= index) _pages.resize(size_t(index) + 1);
    Page& p = _pages[size_t(index)];
    p.name = name;
    p.root = _world->make<Node3D>("Page" + std::to_string(index + 1));
    p.camera = p.root->make<Camera3D>("Camera");
    p.solar = solar;
    return p;
}

// The parts are plain pointers that are read again on each caption update, so the nodes must live
// as long as the exhibit entry.
void Gallery3D::_exhibit(int page, const std::string& caption, std::vector<const Node3D*> parts, bool caption_above) {
    _exhibits.push_back({caption, page, std::move(parts), caption_above});
}

void Gallery3D::_build_header() {
    _overlay = make<CanvasLayerNode>("Overlay", 10);
    auto* bar = _overlay->make<Panel>("Header", Art::box(Color(0.02f, 0.03f, 0.07f, 0.72f), Art::ICE.with_alpha(0.25f), 1,
                                                         Color(0, 0, 0, 0.4f), 10, 8));
    bar->set_rect({{16.0f, 12.0f}, {640.0f, 64.0f}});
    bar->set_mouse_filter(MouseFilter::IGNORE);
    overlay_text(bar, "KELVARINE", {16.0f, 8.0f}, 24, Art::AMBER, Art::heading_font(1.2f, 6));
    _title = overlay_text(bar, "", {232.0f, 12.0f}, 17, Art::ICE, Art::heading_font(0.5f, 2));
    _status = overlay_text(bar, "", {18.0f, 40.0f}, 11, Color(0.78f, 0.84f, 0.95f, 0.85f));
    _readout = overlay_text(_overlay, "", {24.0f, 84.0f}, 12, Art::DUST);
    // The y of 0 is a placeholder; _update_captions() moves the hints to the bottom edge, finding
    // them by the name "Hints".
    overlay_text(_overlay, "1-9 / ARROWS: PAGE    Q: QUALITY    S: SOLAR DISTANCE    ESC: QUIT", {24.0f, 0.0f}, 10,
                 Color(0.78f, 0.84f, 0.95f, 0.6f))
        ->set_name("Hints");
    for (const Exhibit& e : _exhibits) {
        Label* l = overlay_text(_overlay, e.caption, {0, 0}, 11, Color(0.92f, 0.95f, 1.0f, 0.95f));
        l->set_align(TextAlign::CENTER);
        _captions.push_back(l);
    }
}

// ---- running ----------------------------------------------------------------------------

void Gallery3D::show_page(int page) {
    _page = ((page % PAGE_COUNT) + PAGE_COUNT) % PAGE_COUNT;
    for (int i = 0; i < int(_pages.size()); ++i) _pages[size_t(i)].root->set_visible(i == _page);
    // The field is used by both the sky page and the field page, so it is switched here and not
    // through a single page root.
    if (_field) _field->set_visible(_page == 4 || _page == 8);
    if (_page < int(_pages.size())) _pages[size_t(_page)].camera->make_current();
    for (size_t i = 0; i < _exhibits.size() && i < _captions.size(); ++i) _captions[i]->set_visible(_exhibits[i].page == _page);
    if (_title) _title->set_text(std::string("3D GALLERY  ") + std::to_string(_page + 1) + " / " + std::to_string(PAGE_COUNT) +
                                 "  " + page_name(_page));
    _apply_look();
}

// The value is clamped and kept on any page, but the look changes at once only on the field page;
// otherwise it applies when that page is next shown.
void Gallery3D::set_field_solar_distance(float s) {
    _field_solar = std::clamp(s, 0.0f, 1.0f);
    if (_page == 8) _apply_look();
}

// Every page writes to the same environment, so the values that single pages override are reset
// first. Without that, the fog page's settings would carry over to the next page shown.
void Gallery3D::_apply_look() {
    if (_pages.empty()) return;
    Environment& env = _env->environment;
    GlobalShaderParams& g = GlobalShaderParams::instance();
    float s = _pages[size_t(_page)].solar;
    g.set("heliovore_reveal", 0.0f);
    env.fog_enabled = true;
    env.fog_height_falloff = 0.04f;
    env.fog_max_distance = 64.0f;
    if (_page == 4) {
        // The sky page: 12 s from the warm day to the cold night, then 4 s of the Heliovore.
        const double t = std::fmod(_sweep_t, 16.0);
        s = float(std::min(t / 12.0, 1.0));
        // At t = 6 s is 0.5 and the reveal is 0; at t = 13.5 s is held at 1 and the reveal is 0.5.
        // The reveal is full from t = 15 until the cycle wraps at 16.
        g.set("heliovore_reveal", float(std::clamp((t - 12.0) / 3.0, 0.0, 1.0)));
    } else if (_page == 8) {
        s = _field_solar;
    }
    // The fog and light page overrides below must follow this call, which would otherwise
    // overwrite their densities and energies.
    world_look(s, env, *_sun);
    if (_page == 6) {
        env.fog_density = 0.06f;
        env.fog_height_falloff = 0.0f;
        env.fog_max_distance = 400.0f;
    }
    if (_page == 5) { // dusk, so the point lights and the glow read
        _sun->energy = 0.9f;
        env.ambient_energy = 0.35f;
    }
}

void Gallery3D::process(double dt) {
    _time += dt;
    // The sweep clock runs only while the sky page is shown, so coming back resumes it where it
    // stopped.
    if (_page == 4) {
        _sweep_t += dt;
        _apply_look();
    }
    _update_captions();
    if (!_readout || !tree()) return;
    char buf[160];
    // Read back from the global, so it shows the distance in effect, including the sweep, and not
    // the page's own setting.
    const float s = GlobalShaderParams::instance().get("solar_distance")->v[0];
    std::snprintf(buf, sizeof buf, "SOLAR DISTANCE %.2f    HELIOVORE %.2f", double(s),
                  double(GlobalShaderParams::instance().get("heliovore_reveal")->v[0]));
    _readout->set_text(buf);
    if (SceneRenderer3D* r = SceneRenderer3D::of(*tree())) {
        const RenderStats3D& st = r->renderer().stats();
        std::snprintf(buf, sizeof buf, "QUALITY %s    %zu DRAW CALLS    %.1fK TRIANGLES    %zu LIGHTS",
                      r->renderer().quality() == QualityTier::HIGH ? "HIGH" : "LOW", st.draw_calls,
                      double(st.triangles) / 1000.0, st.lights_in_view);
        _status->set_text(buf);
    }
}

// Merges the world-space bounds of all parts. Unused instance slots are skipped, and emitters
// count with their fixed visibility box, so captions don't chase particles. Other nodes, including
// an instanced node without a mesh, add just their position, and null parts add nothing.
Aabb Gallery3D::world_bounds(const Exhibit& e) {
    Aabb box;
    for (const Node3D* part : e.parts) {
        if (auto* m = dynamic_cast<const MeshNode*>(part)) {
            box.merge(m->world_bounds());
        } else if (auto* b = dynamic_cast<const InstancedMeshNode*>(part); b && b->mesh) {
            const glm::mat4 at = b->global_transform().to_mat4();
            for (int i = 0; i < b->batch.count(); ++i)
                if (b->batch.is_used(i)) box.merge(b->mesh->bounds().transformed(at * b->batch.transform(i)));
        } else if (auto* p = dynamic_cast<const ParticleEmitter3D*>(part)) {
            box.merge(p->system.settings.visibility_box.transformed(p->global_transform().to_mat4()));
        } else if (part) {
            box.expand(part->global_position());
        }
    }
    return box;
}

Rect2 Gallery3D::screen_rect(const Exhibit& e) const {
    if (e.page >= int(_pages.size())) return {};
    const Camera3D* cam = _pages[size_t(e.page)].camera;
    const Aabb b = world_bounds(e);
    if (b.empty()) return {};
    glm::vec2 lo(1e9f), hi(-1e9f);
    // The three bits of k choose min or max on each axis, so k = 5 takes max x, min y, max z. One
    // corner behind the camera gives up the whole rectangle, as its projection would be
    // meaningless.
    for (int k = 0; k < 8; ++k) {
        glm::vec3 c{(k & 1) ? b.max.x : b.min.x, (k & 2) ? b.max.y : b.min.y, (k & 4) ? b.max.z : b.min.z};
        if (cam->is_position_behind(c)) return {};
        glm::vec2 p = cam->world_to_screen(c);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {lo, hi - lo};
}

void Gallery3D::_update_captions() {
    const glm::vec2 vp = tree() ? tree()->viewport_size() : glm::vec2(1280, 720);
    if (auto* hints = _overlay ? _overlay->get_child_named("Hints") : nullptr)
        static_cast<Label*>(hints)->set_position({24.0f, vp.y - 26.0f});
    for (size_t i = 0; i < _exhibits.size() && i < _captions.size(); ++i) {
        if (_exhibits[i].page != _page) continue;
        Rect2 r = screen_rect(_exhibits[i]);
        Label* l = _captions[i];
        // An exhibit without a usable screen rectangle loses its caption until it has one again.
        // Captions of other pages are skipped above and stay hidden by show_page().
        l->set_visible(r.size.x > 0.0f);
        const float w = std::max(r.size.x, 120.0f);
        l->set_size({w, 16.0f});
        // The limits keep captions clear of the overlay: at least y = 100 below the header, and at
        // most 44 above the bottom. In a 720-high view that is 676, so the 16-high label ends at
        // 692, just above the hints at 694.
        const float y = _exhibits[i].caption_above ? std::max(r.position.y - 18.0f, 100.0f) : std::min(r.end().y + 4.0f, vp.y - 44.0f);
        // Centres the label on the exhibit even when it is wider: a rectangle at x = 300, 40 wide,
        // gets a 120-wide label at 260.
        l->set_position({r.position.x + r.size.x * 0.5f - w * 0.5f, y});
    }
}

void Gallery3D::input(InputEvent& event) {
    if (Gallery::handle_page_keys(*this, event, _page, PAGE_COUNT, [this](int page) { show_page(page); })) return;
    // Key repeats are ignored, so holding Q or S changes the setting once.
    if (event.type != InputType::KEY || !event.pressed || event.echo) return;
    if (event.key == "Q" && tree()) {
        if (SceneRenderer3D* r = SceneRenderer3D::of(*tree()))
            r->renderer().set_quality(r->renderer().quality() == QualityTier::HIGH ? QualityTier::LOW : QualityTier::HIGH);
    } else if (event.key == "S") {
        // Steps to the next quarter and wraps after 1: 0.25 gives floor(2.001) / 4 = 0.5, and 1
        // returns to 0. The extra 0.001 keeps a value rounded slightly below a quarter from
        // repeating that step.
        set_field_solar_distance(_field_solar >= 0.99f ? 0.0f : std::floor(_field_solar * 4.0f + 1.001f) / 4.0f);
    } else {
        return;
    }
    // Reached only for Q and S; other keys return above and stay unhandled.
    event.handled = true;
}

} // namespace kel::game
