// The play screen's nodes: its layers, world sprites and emitters, and the
// heads-up display. Private to the screen's own files.
#pragma once

#include "engine/core/SceneTree.h"
#include "engine/core/Tween.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/gfx/nodes/Node2D.h"
#include "engine/gfx/nodes/ParticleNodes.h"
#include "engine/gfx/nodes/Sprite2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Rects.h"
#include "game/art/FrostVignette.h"
#include "game/art/SectorArt.h"
#include "game/sector/SectorGame.h"

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kel::game {

struct SectorGame::Widgets {
    // ---- layers, back to front ----
    CanvasLayerNode* backdrop_layer = nullptr;   ///< -10
    ColorRect* nebula = nullptr;
    CanvasLayerNode* world = nullptr;            ///< moved by the camera
    DrawNode* own = nullptr;                     ///< void boundary and rocks
    DrawNode* glow = nullptr;                    ///< additive pass
    Node2D* bodies = nullptr;                    ///< body sprites and their emitters
    Sprite2D* planet = nullptr;
    std::array<ParticleEmitter2D*, BURST_COUNT> bursts{};
    DrawNode* overlay = nullptr;
    CanvasLayerNode* frost_layer = nullptr;      ///< 4
    FrostVignette* frost = nullptr;
    CanvasLayerNode* rewind_layer = nullptr;     ///< 5
    ColorRect* rewind = nullptr;
    CanvasLayerNode* hud = nullptr;              ///< 10, scaled down on small windows
    CanvasLayerNode* marks_layer = nullptr;      ///< 10, window pixels
    CanvasLayerNode* fade_layer = nullptr;       ///< 20
    ColorRect* fade = nullptr;

    // ---- HUD ----
    Label* clock = nullptr;
    TextureRect* clock_halo = nullptr;
    Control* heat_bar = nullptr;
    Control* star_meter = nullptr;
    PanelContainer* sector_chip = nullptr;
    Label* sector_label = nullptr;
    Label* jewel_label = nullptr;
    Label* fuel_title = nullptr;
    Control* fuel = nullptr;
    Label* hint = nullptr;
    Label* hint_sub = nullptr;
    Label* forecast = nullptr;
    Label* tut = nullptr;
    Label* orbit = nullptr;
    PanelContainer* bark_panel = nullptr;
    PanelContainer* bark_badge = nullptr;
    Label* bark_badge_letter = nullptr;
    Label* bark_speaker = nullptr;
    Label* bark_line = nullptr;
    Control* intro = nullptr;
    Label* intro_number = nullptr;
    Label* intro_name = nullptr;
    Label* toast = nullptr;
    Label* cause = nullptr;
    DrawNode* marks = nullptr;                   ///< ghost drag and off-screen marker
    Button* pause_btn = nullptr;
    Control* pause_overlay = nullptr;
    Control* pause_card = nullptr;

    // ---- results panel ----
    Control* win_panel = nullptr;
    Control* win_card = nullptr;
    Label* win_title = nullptr;
    Control* win_stars = nullptr;
    VBox* tally_box = nullptr;
    std::vector<PanelContainer*> chips;
    HBox* dust_row = nullptr;
    Label* dust_label = nullptr;
    Label* dust_total = nullptr;
    Label* win_bark = nullptr;
    Button* next_btn = nullptr;

    // ---- materials ----
    MaterialRef planet_mat;
    MaterialRef rewind_mat;
    MaterialRef nebula_mat;

    // ---- running animations ----
    std::shared_ptr<Tween> intro_tw, cause_tw, bark_tw, fade_tw, dust_tw, dust_pop_tw, card_tw;
    std::array<std::shared_ptr<Tween>, 3> star_tw;
    double card_anim = 1.0;                      ///< opening growth of the card on show
    Control* open_card = nullptr;                ///< the card that card_anim scales

    // ---- scratch for the drawing passes (kept to avoid per-frame allocation) ----
    std::vector<glm::vec2> scratch_a, scratch_b;
    std::vector<Color> scratch_colors_a, scratch_colors_b;
    std::map<int, TextLayout> lens_layouts;          ///< jewel labels by turn
    std::string clock_text, jewel_text;

    /// The laid-out "L30°" / "R30°" label of a jewel.
    const TextLayout& lens_layout(const Font& font, int turn);
};

// Small drawing and widget helpers shared by the HUD and the results panel.
namespace sector_ui {

inline constexpr float PI_F = 3.14159265358979f;

inline void star_points(glm::vec2 c, float outer, float inner, glm::vec2* out) {
    for (int k = 0; k < 10; ++k) {
        const float a = -PI_F * 0.5f + float(k) * PI_F / 5.0f;
        const float r = k % 2 == 0 ? outer : inner;
        out[k] = c + glm::vec2(std::cos(a), std::sin(a)) * r;
    }
}

// A glow that adds light, drawn from a pass that blends normally (the HUD's gauges).
inline void glow(Canvas& c, glm::vec2 p, float r, Color col) {
    c.push_material(SectorArt::additive());
    SectorArt::draw_glow(c, p, r, col);
    c.pop_material();
}

inline void set_text_if(Label* l, std::string_view text) {
    if (l && l->text() != text) l->set_text(text);
}

inline std::shared_ptr<Tween> pop(SceneTree* tree, Control* c, float from, double seconds) {
    c->set_pivot_centered(true);
    c->set_scale(from);
    auto tw = tree->create_tween(c);
    tw->tween_method<float>([c](float s) { c->set_scale(s); }, from, 1.0f, seconds)
        .set_trans(Trans::BACK)
        .set_ease(EaseType::OUT);
    return tw;
}

} // namespace sector_ui

} // namespace kel::game
