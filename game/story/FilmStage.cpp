/*
 * Builds a film's layers under the owner node, then fits, places and covers them. fit computes the
 * scale and offset, and place_world applies them together with the frame's shake, so a new window
 * size reaches the world layer only at the next place_world. The cover starts black and opaque, so
 * a film has to fade it out before anything beneath it can be seen.
 */
#include "game/story/FilmStage.h"

#include "engine/core/SceneLoader.h"
#include "engine/core/SceneTree.h"
#include "engine/core/Tween.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/ui/Rects.h"
#include "game/art/FrostVignette.h"
#include "game/art/SectorArt.h"

#include <algorithm>

namespace kel::game {

FilmStage::FilmStage(Node& owner, std::string_view layout, glm::vec2 margins, std::uint64_t shake_seed)
    : _owner(owner), _margins(margins), _rng(shake_seed) {
    back = owner.make<CanvasLayerNode>("Backdrop", SectorArt::LAYER_BACKDROP);
    nebula = back->add(SectorArt::nebula_rect());
    nebula->set_name("Nebula");

    world = owner.make<CanvasLayerNode>("World", SectorArt::LAYER_WORLD);

    auto* frost = owner.make<CanvasLayerNode>("FrostLayer", SectorArt::LAYER_FROST);
    vignette = frost->make<FrostVignette>("FrostVignette");
    vignette->set_preset(Preset::FULL_RECT);

    // The text layer comes from the prepared layout (names, fixed words, fonts and
    // colours); the film fills in its words and places everything.
    text_layer = owner.make<CanvasLayerNode>("TextLayer", SectorArt::LAYER_TEXT);
    std::unique_ptr<Node> prepared = SceneLoader::load(std::string(layout));
    if (!prepared) prepared = std::make_unique<Control>("FilmText");
    text = text_layer->add_child(std::move(prepared));
    if (auto* root = dynamic_cast<Control*>(text)) {
        root->set_preset(Preset::FULL_RECT);
        root->set_mouse_filter(MouseFilter::IGNORE);
    }

    auto* cover_layer = owner.make<CanvasLayerNode>("CoverLayer", SectorArt::LAYER_COVER);
    cover = cover_layer->make<ColorRect>("Cover", Color::black());
    cover->set_preset(Preset::FULL_RECT);
    cover->set_mouse_filter(MouseFilter::IGNORE);
    cover->set_opacity(1.0f);
}

void FilmStage::fit(glm::vec2 viewport) {
    const float w = std::max(1.0f, viewport.x), h = std::max(1.0f, viewport.y);
    // The tighter axis decides the scale. With margins of 40 and 60, a 1280 x 720 window gives
    // min(0.775, 0.943) = 0.775, and the centred offset is (20, 88.75). The 0.05 floor keeps the
    // scale positive when the margins exceed the window.
    _scale = std::max(0.05f, std::min((w - _margins.x) / WORLD.x, (h - _margins.y) / WORLD.y));
    _offset = glm::vec2((w - WORLD.x * _scale) * 0.5f, (h - WORLD.y * _scale) * 0.5f);
    nebula->set_shader_param("aspect", glm::vec2(w / h, 1.0f));
}

void FilmStage::place_world(float amplitude) {
    _shake = glm::vec2(0.0f);
    if (amplitude > 0.0f)
        _shake = glm::vec2(float(_rng.randf_range(-1.0, 1.0)), float(_rng.randf_range(-1.0, 1.0))) * amplitude;
    world->set_zoom(_scale);
    // The shake is in world units, so it is scaled to window pixels here.
    world->set_offset(_offset + _shake * _scale);
}

void FilmStage::fade_cover(float to, double seconds, std::function<void()> then) {
    SceneTree* tree = _owner.tree();
    if (!cover || !tree) return;
    // One fade at a time drives the cover. The new one starts from the current opacity, so
    // replacing a running fade causes no jump.
    if (_cover_tween) _cover_tween->kill();
    ColorRect* c = cover;
    _cover_tween = tree->create_tween(&_owner);
    _cover_tween->tween_method<float>([c](float a) { c->set_opacity(a); }, c->opacity(), to, seconds);
    if (then) _cover_tween->tween_callback(std::move(then));
}

bool FilmStage::cover_clear() const { return cover && cover->opacity() <= 0.001f; }

} // namespace kel::game
