/*
 * Shows the game's 2D art on three switchable pages: shader-drawn bodies, backdrops with
 * full-window effects, and the interface kit with live particle bursts. ready builds the backdrop,
 * the tab header and all the pages at once, in fixed world coordinates; after that show_page only
 * switches visibility and renews the state that hiding drops. The builders put their exhibits in
 * the content control that _tile returns, so each tile clips its own picture. Tabs and page keys
 * both end in show_page, while process advances _time, the clock the bursts' due times are
 * compared with.
 */
#include "game/art/Gallery.h"
#include "game/art/MaterialSink.h"

#include <cmath>

#include "engine/core/SceneTree.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/gfx/nodes/Node2D.h"
#include "engine/gfx/nodes/ParticleNodes.h"
#include "engine/gfx/nodes/Sprite2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Rects.h"
#include "game/art/SectorArt.h"
#include "game/progress/Rewards.h"

namespace kel::game {

namespace {

using Art = SectorArt;

constexpr Color TILE_BG{0.035f, 0.03f, 0.075f, 1.0f};
constexpr Color TILE_EDGE{0.6f, 0.85f, 1.0f, 0.22f};
constexpr Color CAPTION{0.78f, 0.84f, 0.95f, 1.0f};
constexpr Color BUTTON_BG{0.045f, 0.035f, 0.09f, 0.92f};
constexpr float CAPTION_H = 26.0f;  // caption strip under each exhibit, world pixels
constexpr float SECTION_H = 24.0f;  // section heading above a row of tiles
// Side margin of the header and the bodies page; the other two pages centre their rows on an x0 of
// their own.
constexpr float MARGIN = 40.0f;

// The stage's nebula warmth per stage, as the level select sets it.
constexpr float STAGE_WARMTH[5] = {0.55f, 0.9f, 0.3f, 0.6f, 0.4f};

// Unit vector for an angle in radians, used for light directions: 0 gives (1, 0) and -0.4 gives
// about (0.92, -0.39).
glm::vec2 toward(float radians) { return {std::cos(radians), std::sin(radians)}; }


// The two nebula textures, generated once for all the small backdrops of the gallery.
const TextureRef& noise_a() {
    // A function-local static is made on the first call, not during static initialisation, and
    // keeps its reference until the program exits, so a second gallery would reuse the same
    // texture.
    static const TextureRef t = Art::nebula_noise(1311, 0.0035f);
    return t;
}
const TextureRef& noise_b() {
    static const TextureRef t = Art::nebula_noise(77, 0.007f);
    return t;
}

// Covers the whole parent with a shader. Each call creates its own material, so parameters set for
// one tile don't show in another, and ignoring the mouse keeps the fill from taking clicks.
ColorRect* shader_fill(Control* parent, const char* name, const char* shader, const ShaderParams& params) {
    auto* r = parent->make<ColorRect>(name);
    r->set_preset(Preset::FULL_RECT);
    r->set_mouse_filter(MouseFilter::IGNORE);
    MaterialRef m = ShaderMaterial::create(shader);
    for (const auto& [k, v] : params) m->set_param(k, v);
    r->set_material(std::move(m));
    return r;
}

// Reads the parent's size once, so the parent needs its rect before the call; _tile has set it by
// the time it returns. A 256 by 144 tile has 254 by 143 of content, an aspect of about 1.78. The
// lower bound of 1 on the height avoids a division by zero.
ColorRect* mini_nebula(Control* parent, float chapter, float warmth) {
    glm::vec2 s = parent->size();
    return shader_fill(parent, "Nebula", "shaders/nebula",
                       {{"noise_a", noise_a()}, {"noise_b", noise_b()}, {"aspect", glm::vec2(s.x / std::max(1.0f, s.y), 1.0f)},
                        {"chapter", chapter}, {"warmth", warmth}});
}

// Returns the sprite so that a caller can go on to change its material, as the skins row does.
Sprite2D* body(Control* parent, const char* shader, float half, glm::vec2 at, const ShaderParams& params) {
    Sprite2D* s = parent->add(Art::shader_sprite(shader, half, params));
    s->set_position(at);
    return s;
}

// Sets a position but no size, which suits left-aligned text; a caller that wants centring gives
// the returned label a rect afterwards. Without a font it takes the same face as the tile
// captions.
Label* text(Control* parent, const std::string& s, glm::vec2 pos, int size, Color col, FontRef font = nullptr) {
    auto* l = parent->make<Label>("Text", s);
    l->set_font(font ? font : Art::heading_font(0.55f, 1));
    l->set_font_size(size);
    l->set_color(col);
    l->set_position(pos);
    l->set_mouse_filter(MouseFilter::IGNORE);
    return l;
}

} // namespace

// first_page counts from 0. It is only stored here; ready hands it to show_page, which wraps a
// number outside the range.
Gallery::Gallery(int first_page) : Node("Gallery"), _page(first_page) {}
Gallery::~Gallery() = default;

// The shaders this gallery names in its exhibits, kept by hand: a tile with a new shader does not
// extend the list by itself.
const std::vector<std::string>& Gallery::shader_names() {
    static const std::vector<std::string> names = {"shaders/planet", "shaders/sun", "shaders/gas_giant", "shaders/black_hole",
                                                   "shaders/nebula", "shaders/frost_vignette", "shaders/chrono_rewind"};
    return names;
}

// ---- building ---------------------------------------------------------------------------

void Gallery::ready() {
    // The kit's own backdrop behind everything, as every 2D screen has it.
    auto* back = make<CanvasLayerNode>("Backdrop", Art::LAYER_BACKDROP);
    ColorRect* neb = back->add(Art::nebula_rect());
    // The world size stands in for the viewport when the node has no tree, so the aspect always
    // has a usable width and height.
    glm::vec2 vp = tree() ? tree()->viewport_size() : glm::vec2(WORLD_W, WORLD_H);
    neb->set_shader_param("aspect", glm::vec2(vp.x / std::max(1.0f, vp.y), 1.0f));
    neb->set_shader_param("warmth", 0.45f);
    neb->set_shader_param("chapter", 3.0f);

    // fit_world maps the fixed world rectangle onto the window, which is why the builders below
    // can use plain world coordinates whatever the window's size.
    _layer = make<CanvasLayerNode>("GalleryLayer", 1);
    _layer->fit_world({WORLD_W, WORLD_H});
    auto* root = _layer->make<Control>("GalleryRoot");
    root->set_rect({{0.0f, 0.0f}, {WORLD_W, WORLD_H}});
    root->set_mouse_filter(MouseFilter::IGNORE);
    _build_header(root);
    for (int i = 0; i < PAGE_COUNT; ++i) {
        auto* p = root->make<Control>("Page" + std::to_string(i + 1));
        p->set_rect({{0.0f, 0.0f}, {WORLD_W, WORLD_H}});
        // Pages span the whole world and are added after the header, so they lie over the tabs;
        // without IGNORE they would take the tabs' clicks.
        p->set_mouse_filter(MouseFilter::IGNORE);
        _pages.push_back(p);
    }
    // The order here has to agree with the page index each builder passes to _tile and with the
    // tab names in _build_header.
    _build_bodies(_pages[0]);
    _build_sky(_pages[1]);
    _build_kit(_pages[2]);
    // Until this call no page has been hidden. It needs both _pages and _tabs filled, so it comes
    // last.
    show_page(_page);
}

void Gallery::_build_header(Control* root) {
    Label* title = text(root, "KELVARINE", {MARGIN, 14.0f}, 34, Art::AMBER, Art::heading_font(1.2f, 8));
    // Measured after text has set the title's font and size, so the second heading starts 18 units
    // past the title however wide the font makes it.
    float x = MARGIN + title->minimum_size().x + 18.0f;
    text(root, "ART GALLERY", {x, 24.0f}, 22, Art::ICE, Art::heading_font(0.4f, 1));
    text(root, "1-3 OR ARROWS: PAGE    ESC: QUIT", {x + 2.0f, 52.0f}, 10, CAPTION.with_alpha(0.5f));
    const char* names[PAGE_COUNT] = {"BODIES", "SKY & EFFECTS", "KIT"};
    for (int i = 0; i < PAGE_COUNT; ++i) {
        auto* b = root->make<Button>("Tab" + std::to_string(i + 1), names[i]);
        // Tabs are 240 wide at a pitch of 256, counted back from the right margin; the added 16
        // drops the gap after the last one. With three pages the left edges are WORLD_W - 792, -
        // 536 and - 280, and the last tab ends at WORLD_W - MARGIN.
        b->set_rect({{WORLD_W - MARGIN - float(PAGE_COUNT - i) * 256.0f + 16.0f, 14.0f}, {240.0f, 44.0f}});
        b->set_font(Art::heading_font(0.6f, 3));
        b->set_font_size(16);
        // Toggle mode lets a tab stay lit while its page is open; show_page sets which one.
        b->set_toggle_mode(true);
        b->set_styles(Art::box(BUTTON_BG, Art::ICE.with_alpha(0.35f), 1, Color(0, 0, 0, 0), 0, 12),
                      Art::box(BUTTON_BG, Art::ICE.with_alpha(0.8f), 1, Art::ICE.with_alpha(0.12f), 8, 12),
                      Art::box(Color(0.12f, 0.08f, 0.04f, 0.95f), Art::AMBER, 2, Art::AMBER.with_alpha(0.22f), 10, 12));
        b->set_font_color(Art::ICE);
        b->set_font_color(ButtonState::PRESSED, Art::AMBER);
        b->pressed.connect(this, [this, i] { show_page(i); });
        _tabs.push_back(b);
    }
}

// Places only the heading; the builders start the row's tiles SECTION_H further down themselves.
Control* Gallery::_section(Control* page, const std::string& s, glm::vec2 pos) {
    return text(page, s, pos, 15, Art::ICE.with_alpha(0.9f), Art::heading_font(0.65f, 3));
}

// Builds a framed tile and returns its inner content control, not the panel. size is the picture
// area alone: the panel is CAPTION_H taller, so row spacing has to add that strip. page_index does
// not place the tile, it is only recorded in _tiles, and so must match the page passed in.
Control* Gallery::_tile(Control* page, int page_index, const std::string& caption, glm::vec2 pos, glm::vec2 size) {
    auto* panel = page->make<Panel>("Tile", Art::box(TILE_BG, TILE_EDGE, 1, Color(0, 0, 0, 0.5f), 8, 6));
    panel->set_rect({pos, {size.x, size.y + CAPTION_H}});
    panel->set_mouse_filter(MouseFilter::IGNORE);
    auto* content = panel->make<Control>("Content");
    // Inset by one unit at the left, top and right so the panel's border stays visible; the bottom
    // ends at size.y, just where the caption starts.
    content->set_rect({{1.0f, 1.0f}, {size.x - 2.0f, size.y - 1.0f}});
    // Glows, particles and oversized sprites are cut off here instead of spilling over the caption
    // and the neighbouring tiles.
    content->set_clip_contents(true);
    content->set_mouse_filter(MouseFilter::IGNORE);
    auto* cap = panel->make<Label>("Caption", caption);
    cap->set_font(Art::heading_font(0.55f, 1));
    cap->set_font_size(12);
    cap->set_color(CAPTION);
    cap->set_align(TextAlign::CENTER);
    cap->set_valign(VAlign::CENTER);
    cap->set_rect({{0.0f, size.y}, {size.x, CAPTION_H}});
    cap->set_mouse_filter(MouseFilter::IGNORE);
    _tiles.push_back({caption, page_index, content});
    return content;
}

// Page 1: the body shaders.
void Gallery::_build_bodies(Control* page) {
    // Eight tiles with the left-over width shared among the seven gaps, so column 7 ends exactly
    // at WORLD_W - MARGIN.
    const float w = 176.0f, h = 176.0f, gap = (WORLD_W - 2.0f * MARGIN - 8.0f * w) / 7.0f;
    auto col = [&](int i) { return MARGIN + float(i) * (w + gap); };
    const glm::vec2 mid(w * 0.5f, h * 0.5f);
    const float half = h * 0.5f;

    float y = 80.0f;
    _section(page, "PLANET  -  FROST 0 TO 1, LIGHT TURNING", {MARGIN, y});
    for (int i = 0; i < 7; ++i) {
        float frost = float(i) / 6.0f;
        // lround keeps the caption nearest to the real value: step 1 is 16.67 and reads 17%, where
        // a plain cast would give 16%.
        Control* c = _tile(page, 0, "FROST " + std::to_string(int(std::lround(frost * 100))) + "%", {col(i), y + SECTION_H}, {w, h});
        // The light swings from -2.6 to 0.52 radians over the seven tiles, nearly half a turn,
        // while the frost rises.
        body(c, "shaders/planet", half, mid, {{"frost", frost}, {"light_dir", toward(-2.6f + 0.52f * float(i))}});
    }
    {
        // The intro film sets only these three: the shader's own colours must carry it.
        Control* c = _tile(page, 0, "DEFAULT COLOURS", {col(7), y + SECTION_H}, {w, h});
        body(c, "shaders/planet", half, mid, {{"seed", 3.0f}, {"light_dir", glm::vec2(1.0f, -0.3f)}, {"frost", 0.3f}});
    }

    y += SECTION_H + h + CAPTION_H + 22.0f;
    _section(page, "PLANET SKINS", {MARGIN, y});
    // Column 7 is taken by the fast spinning planet below, so this row has room for seven skins at
    // most.
    for (int i = 0; i < int(Rewards::SKINS.size()); ++i) {
        const Skin& skin = Rewards::SKINS[size_t(i)];
        Control* c = _tile(page, 0, skin.name, {col(i), y + SECTION_H}, {w, h});
        Sprite2D* s = body(c, "shaders/planet", half, mid, {{"frost", 0.18f}, {"light_dir", glm::vec2(-0.8f, -0.5f)}});
        // apply_skin writes to a sink, not to a material, so the sprite's material is wrapped for
        // this pass. It runs after body has set the frost and the light, so a parameter the skin
        // also sets takes the skin's value.
        MaterialSink sink(*s->material());
        Rewards::apply_skin(&sink, skin);
    }
    {
        Control* c = _tile(page, 0, "FAST SPIN, ICY", {col(7), y + SECTION_H}, {w, h});
        body(c, "shaders/planet", half, mid, {{"spin_speed", 0.9f}, {"frost", 0.55f}, {"light_dir", glm::vec2(0.6f, 0.8f)}});
    }

    y += SECTION_H + h + CAPTION_H + 22.0f;
    _section(page, "STARS, GIANTS, BLACK HOLES", {MARGIN, y});
    // Only row.y is used; the x of each tile comes from col.
    glm::vec2 row(0.0f, y + SECTION_H);
    body(_tile(page, 0, "STAR  1.15 / 0.36", {col(0), row.y}, {w, h}), "shaders/sun", half, mid,
         {{"intensity", 1.15f}, {"disk", 0.36f}, {"seed", 1.3f}});
    body(_tile(page, 0, "EMBER  0.95 / 0.30", {col(1), row.y}, {w, h}), "shaders/sun", half, mid,
         {{"intensity", 0.95f}, {"disk", 0.3f}, {"seed", 4.2f}});
    body(_tile(page, 0, "DYING SUN  0.5", {col(2), row.y}, {w, h}), "shaders/sun", half, mid,
         {{"intensity", 0.5f}, {"disk", 0.36f}, {"seed", 7.7f}});
    const glm::vec3 band_a1(0.3f, 0.24f, 0.55f), band_b1(0.72f, 0.62f, 0.95f);
    const glm::vec3 band_a2(0.2f, 0.22f, 0.48f), band_b2(0.55f, 0.62f, 0.92f);
    body(_tile(page, 0, "GIANT  NO RING", {col(3), row.y}, {w, h}), "shaders/gas_giant", half, mid,
         {{"light_dir", toward(-0.4f)}, {"seed", 2.1f}, {"body", 0.62f}, {"ring", 0.0f}, {"band_a", band_a1}, {"band_b", band_b1}});
    body(_tile(page, 0, "GIANT  RING", {col(4), row.y}, {w, h}), "shaders/gas_giant", half, mid,
         {{"light_dir", toward(0.5f)}, {"seed", 5.6f}, {"body", 0.62f}, {"ring", 1.0f}, {"band_a", band_a1}, {"band_b", band_b1}});
    body(_tile(page, 0, "GIANT II  RING", {col(5), row.y}, {w, h}), "shaders/gas_giant", half, mid,
         {{"light_dir", toward(-2.5f)}, {"seed", 8.3f}, {"body", 0.62f}, {"ring", 1.0f}, {"band_a", band_a2}, {"band_b", band_b2}});
    body(_tile(page, 0, "BLACK HOLE", {col(6), row.y}, {w, h}), "shaders/black_hole", half, mid,
         {{"horizon", 0.36f}, {"seed", 3.4f}});
    {
        // The bodies at the sizes the play screen draws them (its world is scaled to fit).
        Control* c = _tile(page, 0, "AT PLAY SCALE", {col(7), row.y}, {w, h});
        auto* stage = c->make<Node2D>("Stage");
        // Positions below are in stage units: at 0.6 the 176 unit tile spans about 293 of them,
        // and the black hole at (225, 90) lands at (135, 54).
        stage->set_scale(0.6f);
        auto put = [&](const char* shader, float half_size, glm::vec2 at, const ShaderParams& p) {
            Sprite2D* s = stage->add(Art::shader_sprite(shader, half_size, p));
            s->set_position(at);
        };
        // The half size is the wanted radius divided by the fraction given as disk: 34 / 0.36 is
        // about 94.4, so 0.36 of it is 34 again, or 20.4 after the stage's scale. Changing one
        // 0.36 without the other changes the drawn radius.
        put("shaders/sun", 34.0f / 0.36f, {70.0f, 80.0f}, {{"intensity", 1.15f}, {"disk", 0.36f}, {"seed", 2.0f}});
        put("shaders/black_hole", 22.0f / 0.36f, {225.0f, 90.0f}, {{"horizon", 0.36f}, {"seed", 1.0f}});
        put("shaders/gas_giant", 26.0f / 0.62f, {215.0f, 225.0f},
            {{"light_dir", toward(3.5f)}, {"seed", 4.0f}, {"body", 0.62f}, {"ring", 1.0f}, {"band_a", band_a1}, {"band_b", band_b1}});
        put("shaders/sun", 14.0f / 0.3f, {60.0f, 235.0f}, {{"intensity", 0.95f}, {"disk", 0.3f}, {"seed", 6.0f}});
        // The light direction is the sun's place minus the planet's, (70, 80) - (140, 160) = (-70,
        // -80), so the lit side faces the larger sun; moving either body means redoing it.
        put("shaders/planet", 21.0f / 0.62f, {140.0f, 160.0f}, {{"light_dir", glm::normalize(glm::vec2(-70.0f, -80.0f))}, {"frost", 0.3f}});
    }
}

// Page 2: backdrops and full-window effects.
void Gallery::_build_sky(Control* page) {
    const float w = 256.0f, h = 144.0f, gap = 24.0f;
    // Five tiles and four gaps take 1376 units; half of what is left goes on each side.
    const float x0 = (WORLD_W - 5.0f * w - 4.0f * gap) * 0.5f;
    auto col = [&](int i) { return x0 + float(i) * (w + gap); };
    // Heading, picture, caption and a gap of 14 add up to 208, so the four headings stand at y =
    // 80, 288, 496 and 704.
    const float pitch = SECTION_H + h + CAPTION_H + 14.0f;
    // Refilled for each caption. That works because _tile takes a std::string, which copies the
    // text before the next snprintf overwrites it.
    char buf[64];

    float y = 80.0f;
    _section(page, "NEBULA  -  CHAPTERS 0 TO 4 AT THEIR STAGE WARMTH", {x0, y});
    for (int i = 0; i < 5; ++i) {
        std::snprintf(buf, sizeof buf, "CHAPTER %d  WARMTH %.2f", i, double(STAGE_WARMTH[i]));
        mini_nebula(_tile(page, 1, buf, {col(i), y + SECTION_H}, {w, h}), float(i), STAGE_WARMTH[i]);
    }

    y += pitch;
    _section(page, "NEBULA  -  WARMTH 0 TO 1 (CHAPTER 0), PARALLAX", {x0, y});
    for (int i = 0; i < 5; ++i) {
        float warm = float(i) * 0.25f;
        std::snprintf(buf, sizeof buf, "WARMTH %.2f", double(warm));
        ColorRect* n = mini_nebula(_tile(page, 1, buf, {col(i), y + SECTION_H}, {w, h}), 0.0f, warm);
        // Horizontal shifts of -0.30, -0.15, 0, 0.15 and 0.30, so the middle tile is the unshifted
        // one to compare with.
        n->set_shader_param("parallax", glm::vec2(0.15f * float(i - 2), 0.0f));
    }

    // A little play scene under each full-window effect, so it is seen over something.
    auto scene = [&](Control* c, float frost) {
        // The backdrop cools as the planet freezes: frost 0.3 gives a warmth of 0.7.
        mini_nebula(c, 0.0f, 1.0f - frost);
        body(c, "shaders/sun", 60.0f, {w * 0.28f, h * 0.5f}, {{"intensity", 1.15f}, {"disk", 0.36f}, {"seed", 1.0f}});
        // The sun stands to the planet's left, hence the light direction (-1, 0).
        body(c, "shaders/planet", 30.0f, {w * 0.68f, h * 0.52f}, {{"frost", frost}, {"light_dir", glm::vec2(-1.0f, 0.0f)}});
    };

    y += pitch;
    _section(page, "FROST VIGNETTE  -  FROST, HEAT PULSE, FOCUS", {x0, y});
    struct Frost { const char* caption; float frost, pulse, focus; };
    const Frost frosts[5] = {{"FROST 0.30", 0.3f, 0.0f, 0.0f},
                             {"FROST 0.65", 0.65f, 0.0f, 0.0f},
                             {"FROST 1.00", 1.0f, 0.0f, 0.0f},
                             {"FROST 0.60  PULSE 1", 0.6f, 1.0f, 0.0f},
                             {"FOCUS 1  (NO FROST)", 0.0f, 0.0f, 1.0f}};
    for (int i = 0; i < 5; ++i) {
        Control* c = _tile(page, 1, frosts[i].caption, {col(i), y + SECTION_H}, {w, h});
        // The scene goes in first, since later children draw over earlier ones and the vignette
        // has to lie on top.
        scene(c, frosts[i].frost);
        shader_fill(c, "FrostVignette", "shaders/frost_vignette",
                    {{"frost", frosts[i].frost}, {"pulse", frosts[i].pulse}, {"focus", frosts[i].focus}});
    }

    y += pitch;
    _section(page, "REWIND  -  PROGRESS 0.25 TO 1", {x0, y});
    for (int i = 0; i < 5; ++i) {
        // The first four tiles step through 0.25, 0.50, 0.75 and 1.00; the fifth holds 0.70 and
        // adds heavy frost, to show the two effects together.
        float p = i < 4 ? 0.25f * float(i + 1) : 0.7f;
        std::snprintf(buf, sizeof buf, i < 4 ? "REWIND %.2f" : "REWIND %.2f OVER FROST", double(p));
        Control* c = _tile(page, 1, buf, {col(i), y + SECTION_H}, {w, h});
        float frost = i < 4 ? 0.1f : 0.7f;
        scene(c, frost);
        // Added before the rewind, so the rewind is drawn over the frost as well as over the
        // scene.
        if (i == 4) shader_fill(c, "FrostVignette", "shaders/frost_vignette", {{"frost", frost}});
        shader_fill(c, "Rewind", "shaders/chrono_rewind", {{"rewind_progress", p}});
    }
}

// Page 3: particles, buttons, fonts, palette, panels and stardust.
void Gallery::_build_kit(Control* page) {
    const float w = 256.0f, h = 144.0f, gap = 24.0f;
    const float x0 = (WORLD_W - 5.0f * w - 4.0f * gap) * 0.5f;
    // Width of a whole five-tile row, 1376, which the single wide tiles below take so that their
    // edges line up with it.
    const float full = 5.0f * w + 4.0f * gap;
    auto col = [&](int i) { return x0 + float(i) * (w + gap); };

    float y = 80.0f;
    _section(page, "PARTICLE BURSTS  (PLAY SCALE)", {x0, y});
    struct Burst {
        const char* caption;
        const Art::BurstRecipe& recipe;
        glm::vec2 at, dir;
    };
    // Places are in stage units: at a scale of 0.6 a 256 by 144 tile spans about 427 by 240, so
    // (213, 120) is its centre. The burn starts further right because its direction points left.
    const Burst bursts[5] = {
        {"BURN", Art::BURN_BURST, {330.0f, 120.0f}, {-1.0f, 0.0f}},
        {"POD", Art::POD_BURST, {213.0f, 120.0f}, {1.0f, 0.0f}},
        {"JEWEL", Art::JEWEL_BURST, {213.0f, 140.0f}, {0.0f, -1.0f}},
        {"CRASH", Art::CRASH_BURST, {213.0f, 120.0f}, {1.0f, 0.0f}},
        {"WIN", Art::WIN_BURST, {213.0f, 120.0f}, {1.0f, 0.0f}},
    };
    for (int i = 0; i < 5; ++i) {
        const Burst& b = bursts[i];
        Control* c = _tile(page, 2, b.caption, {col(i), y + SECTION_H}, {w, h});
        mini_nebula(c, 2.0f, 0.3f);
        auto* stage = c->make<Node2D>("Stage");
        stage->set_scale(0.6f);
        ParticleEmitter2D* e = stage->add(Art::burst(b.recipe));
        // The last value is the time of the next shot; 0 makes it due straight away, and show_page
        // sets it again when this page opens.
        _bursts.push_back({e, b.at, b.dir, 0.0});
    }

    y += SECTION_H + h + CAPTION_H + 14.0f;
    _section(page, "BUTTONS  -  EVERY STATE, WITH THE MENU'S STYLES", {x0, y});
    {
        Control* c = _tile(page, 2, "NORMAL     HOVER     PRESSED     DISABLED     KEYBOARD FOCUS     LIVE", {x0, y + SECTION_H}, {full, 96.0f});
        auto styled = [&](const char* name, const char* label, float x) {
            auto* b = c->make<Button>(name, label);
            b->set_rect({{x, 20.0f}, {196.0f, 56.0f}});
            b->set_font(Art::heading_font(0.6f, 3));
            b->set_font_size(20);
            b->set_styles(Art::box(BUTTON_BG, Art::AMBER, 2, Art::AMBER.with_alpha(0.22f), 10, 16),
                          Art::box(Color(0.15f, 0.09f, 0.1f, 0.95f), Art::AMBER.lightened(0.45f), 2, Art::AMBER.with_alpha(0.4f), 14, 16),
                          Art::box(Color(0.16f, 0.09f, 0.04f, 0.95f), Art::AMBER, 3, Art::AMBER.with_alpha(0.35f), 14, 16),
                          Art::box(Color(0.05f, 0.05f, 0.07f, 0.8f), Color(0.4f, 0.42f, 0.5f, 0.6f), 2, Color(0, 0, 0, 0), 0, 16));
            auto ring = Art::box(Color(0, 0, 0, 0), Art::ICE, 2, Color(0, 0, 0, 0), 0, 19);
            // With no centre the ring is only an outline, and the margin of 4 set next moves it
            // outside the button, clear of the button's own border.
            ring->draw_center = false;
            ring->expand_margin = SideWidths(4.0f);
            b->set_focus_style(ring);
            b->set_font_color(Color(1.0f, 0.95f, 0.88f));
            b->set_font_color(ButtonState::HOVER, Color::white());
            b->set_font_color(ButtonState::PRESSED, Art::AMBER);
            return b;
        };
        // Six buttons of 196 leave 200 of the 1376 units, shared by seven equal gaps of about
        // 28.6, so the row also has a gap at each end.
        const float step = (full - 6.0f * 196.0f) / 7.0f;
        auto at = [&](int i) { return step + float(i) * (196.0f + step); };
        // The posed buttons ignore the mouse, so a passing pointer can't change the state they are
        // there to show.
        styled("ShowNormal", "PLAY", at(0))->set_mouse_filter(MouseFilter::IGNORE);
        // Kept in a member because the hover is forced from show_page: it would not survive the
        // page being hidden.
        _show_hover = styled("ShowHover", "PLAY", at(1));
        _show_hover->set_mouse_filter(MouseFilter::IGNORE);
        Button* pressed = styled("ShowPressed", "PLAY", at(2));
        pressed->set_mouse_filter(MouseFilter::IGNORE);
        // Only a toggle button stays down by itself; the state is then set without a signal, as
        // nobody pressed it.
        pressed->set_toggle_mode(true);
        pressed->set_pressed_no_signal(true);
        Button* disabled = styled("ShowDisabled", "PLAY", at(3));
        disabled->set_disabled(true);
        _show_focus = styled("ShowFocus", "PLAY", at(4));
        _show_focus->set_focus_mode(FocusMode::ALL);
        Button* live = styled("TryMe", "PRESS ME", at(5));
        live->set_tooltip("fires the win burst");
        // Fires nothing here: it marks the bursts as due now, and the next process call sets them
        // off and plans the following shots.
        live->pressed.connect(this, [this] {
            for (auto& b : _bursts) b.next = _time;
        });
    }

    y += SECTION_H + 96.0f + CAPTION_H + 14.0f;
    _section(page, "HEADING FONTS  -  EMBOLDEN, SPACING, SIZE", {x0, y});
    {
        Control* c = _tile(page, 2, "AS THE SCREENS USE THEM", {x0, y + SECTION_H}, {full, 200.0f});
        mini_nebula(c, 1.0f, 0.8f);
        auto* shade = c->make<ColorRect>("Shade", Color(0.0f, 0.0f, 0.02f, 0.45f));
        // Darkens the nebula only behind the font samples, whose notes start at x = 760 and words
        // at 900; the big title keeps the bare backdrop.
        shade->set_rect({{740.0f, 0.0f}, {full - 740.0f, 200.0f}});
        shade->set_mouse_filter(MouseFilter::IGNORE);
        Label* title = text(c, "KELVARINE", {28.0f, 18.0f}, 84, Art::AMBER, Art::heading_font(1.2f, 8));
        title->set_outline(4, Color(0.08f, 0.02f, 0.0f, 0.8f));
        title->set_shadow(Color(0.0f, 0.0f, 0.0f, 0.5f), {0.0f, 4.0f});
        text(c, "THE PLANET THAT SAILED TO A NEW SUN", {34.0f, 124.0f}, 22, Art::ICE, Art::heading_font(0.4f, 1));
        text(c, "1.2 / 8 AT 84      0.4 / 1 AT 22", {34.0f, 164.0f}, 13, CAPTION.with_alpha(0.65f));
        struct Sample { float embolden; int spacing; int size; Color colour; const char* words; };
        const Sample samples[6] = {{0.9f, 2, 30, Art::AMBER, "SECTOR 1-1  CLEARED"},
                                   {0.6f, 3, 24, Color(1.0f, 0.95f, 0.88f), "CONTINUE  5-10"},
                                   {0.65f, 3, 22, Art::DUST, "PILOT  ARI   12,480"},
                                   {0.65f, 1, 18, Art::ICE, "ONE-BURN BADGE  -  JEWEL BONUS"},
                                   {0.7f, 2, 20, Art::GREEN, "NEXT PRIZE IN 3 STARS"},
                                   {0.55f, 2, 20, Art::PINK, "CORE FROZEN"}};
        // Each line moves down by its own size plus 8, giving tops of 14, 52, 84, 114, 140 and
        // 168. The last line ends within the tile's 200, but there is no room for a seventh of
        // this size.
        float ly = 14.0f;
        char buf[32];
        for (const Sample& s : samples) {
            std::snprintf(buf, sizeof buf, "%.2f / %d AT %d", double(s.embolden), s.spacing, s.size);
            // Centres the size 12 note on its sample: beside the size 30 line at 14 it sits at 14
            // + 15 - 6 = 23.
            text(c, buf, {760.0f, ly + float(s.size) * 0.5f - 6.0f}, 12, CAPTION.with_alpha(0.6f));
            text(c, s.words, {900.0f, ly}, s.size, s.colour, Art::heading_font(s.embolden, s.spacing));
            ly += float(s.size) + 8.0f;
        }
    }

    y += SECTION_H + 200.0f + CAPTION_H + 14.0f;
    _section(page, "PALETTE, PANELS, STARDUST", {x0, y});
    const float third = (full - 2.0f * gap) / 3.0f;
    {
        Control* c = _tile(page, 2, "AMBER  ICE  PINK  GREEN  GIANT  DUST", {x0, y + SECTION_H}, {third, 120.0f});
        const Color pal[6] = {Art::AMBER, Art::ICE, Art::PINK, Art::GREEN, Art::GIANT, Art::DUST};
        // The palette and the width are captured by value because the lambda is called when the
        // node draws, long after this function's locals are gone.
        auto* swatches = c->make<DrawNode>("Swatches", [pal, third](Canvas& cv) {
            for (int i = 0; i < 6; ++i) {
                // Centre of the i-th of six equal slots: with third at about 442.7 the first lies
                // near x = 36.9 and the rest follow 73.8 apart.
                glm::vec2 p(third * (float(i) + 0.5f) / 6.0f, 60.0f);
                cv.push_material(Art::additive());
                cv.draw_texture_rect(Art::glow_tex(), Rect2(p - glm::vec2(44.0f), glm::vec2(88.0f)), pal[i].with_alpha(0.55f));
                // The additive material is for the glow alone; popped here, it leaves the disc and
                // circle with normal blending, so the swatch shows the true colour.
                cv.pop_material();
                cv.draw_disc(p, 17.0f, pal[i]);
                cv.draw_circle(p, 21.0f, pal[i].with_alpha(0.5f), 1.5f);
            }
        });
        (void)swatches;
    }
    {
        Control* c = _tile(page, 2, "BOX: PLAIN, GLOWING, DANGER", {x0 + third + gap, y + SECTION_H}, {third, 120.0f});
        mini_nebula(c, 3.0f, 0.5f);
        struct Style { StyleRef style; const char* words; Color colour; };
        const Style styles[3] = {
            {Art::box(Color(0.04f, 0.03f, 0.08f, 0.9f), Art::ICE.with_alpha(0.5f), 1), "PLAIN", Art::ICE},
            {Art::box(Color(0.06f, 0.04f, 0.08f, 0.92f), Art::AMBER, 2, Art::AMBER.with_alpha(0.22f), 10, 16), "GLOW", Art::AMBER},
            {Art::box(Color(0.12f, 0.02f, 0.08f, 0.92f), Art::PINK, 3, Art::PINK.with_alpha(0.25f), 12, 8), "RESET?", Art::PINK},
        };
        // Three samples with four gaps of 18, outer ones included: (442.7 - 72) / 3 is about 123.6
        // each.
        const float bw = (third - 4.0f * 18.0f) / 3.0f;
        for (int i = 0; i < 3; ++i) {
            auto* p = c->make<Panel>("StyleSample", styles[i].style);
            p->set_rect({{18.0f + float(i) * (bw + 18.0f), 28.0f}, {bw, 62.0f}});
            p->set_mouse_filter(MouseFilter::IGNORE);
            Label* l = text(p, styles[i].words, {0.0f, 0.0f}, 18, styles[i].colour, Art::heading_font(0.65f, 3));
            // text gives only a position, and centring needs an area to work in, so the label is
            // stretched over the whole sample.
            l->set_rect({{0.0f, 0.0f}, {bw, 62.0f}});
            l->set_align(TextAlign::CENTER);
            l->set_valign(VAlign::CENTER);
        }
    }
    {
        Control* c = _tile(page, 2, "DUST ICON 16 / 24 / 30 / 48, SIGN R 40", {x0 + 2.0f * (third + gap), y + SECTION_H}, {third, 120.0f});
        auto* big = c->make<DrawNode>("BigDust", [](Canvas& cv) { Art::draw_dust(cv, {70.0f, 60.0f}, 40.0f); });
        (void)big;
        auto* rows = c->make<VBox>("DustRows", 4);
        rows->set_position({150.0f, 8.0f});
        struct Amount { float px; const char* words; };
        // Entries of size 0 only pad the second line to three and are skipped below, so the 48
        // icon has a row to itself.
        const Amount lines[2][3] = {{{16.0f, "25"}, {24.0f, "155"}, {30.0f, "1,250"}}, {{48.0f, "12,480"}, {0.0f, ""}, {0.0f, ""}}};
        for (const auto& line : lines) {
            auto* row = rows->make<HBox>("DustRow", 6);
            for (const Amount& a : line) {
                if (a.px <= 0.0f) continue;
                row->add(Art::dust_icon(a.px));
                auto* l = row->make<Label>("Amount", a.words);
                l->set_font(Art::heading_font(0.65f, 1));
                // The number grows more slowly than its icon: sizes 16, 24, 30 and 48 give fonts
                // of 16, 20, 23 and 32.
                l->set_font_size(int(a.px * 0.5f) + 8);
                l->set_color(Art::DUST);
                l->set_v_size_flags(SizeFlags::SHRINK_CENTER);
                // An empty spacer that sets the next icon further from this number than the number
                // is from its own icon.
                row->make<Control>("Gap")->set_custom_minimum_size({10.0f, 1.0f});
            }
        }
    }
}

// ---- running ----------------------------------------------------------------------------

void Gallery::show_page(int page) {
    // Wraps in both directions, so callers may pass the current page plus or minus one: with three
    // pages, 3 becomes 0. The inner addition is for C++'s signed remainder, where -1 % 3 is -1;
    // adding 3 makes it 2.
    _page = ((page % PAGE_COUNT) + PAGE_COUNT) % PAGE_COUNT;
    for (int i = 0; i < int(_pages.size()); ++i) _pages[size_t(i)]->set_visible(i == _page);
    // Every tab is written, not just the new one, so one alone stays down. The quiet setter
    // matters: a pressed signal from here would call show_page again.
    for (int i = 0; i < int(_tabs.size()); ++i) _tabs[size_t(i)]->set_pressed_no_signal(i == _page);
    if (_page == 2) {
        // Hiding a page drops hover and focus, so the exhibits take them again, and the bursts
        // start over so the page opens on them in flight.
        if (_show_hover) _show_hover->_set_hovered(true);
        if (_show_focus) _show_focus->grab_focus();
        // Due times go stale while another page is open, so they are set to the present and the
        // bursts fire on the next process call.
        for (auto& b : _bursts) b.next = _time;
    }
}

void Gallery::process(double dt) {
    _time += dt;
    // The bursts go off in turn, over and over, so a still picture always catches some.
    for (size_t i = 0; i < _bursts.size(); ++i) {
        Fired& b = _bursts[i];
        if (_time >= b.next) {
            Art::fire(*b.emitter, b.at, b.dir);
            // Counted from now, not from the missed due time, so a long frame leads to one shot
            // and no catching up: fired at 10.0, the next is due at 11.6.
            b.next = _time + 1.6;
        }
    }
}

// Page keys are read before the controls see them: the arrow keys would otherwise move
// the focus exhibit's focus instead of turning the page.
void Gallery::input(InputEvent& event) {
    handle_page_keys(*this, event, _page, PAGE_COUNT, [this](int page) { show_page(page); });
}

// Works only through its arguments, so another paged screen can use it with its own page count and
// show callback. show may be given -1 or page_count, so the callback has to wrap. Returns true
// when the event was used.
bool Gallery::handle_page_keys(Node& screen, InputEvent& event, int page, int page_count,
                               const std::function<void(int)>& show) {
    // Checked before the key filter below, because a back request is not a key event and would be
    // turned away there.
    if (event.is_action_pressed(ACTION_CANCEL) || event.type == InputType::BACK) {
        if (screen.tree()) screen.tree()->quit(0);
        event.handled = true;
        return true;
    }
    // Releases and key repeats are ignored, so holding an arrow turns one page only.
    if (event.type != InputType::KEY || !event.pressed || event.echo) return false;
    if (event.key == "Right") show(page + 1);
    else if (event.key == "Left") show(page - 1);
    else if (event.key.size() == 1 && event.key[0] >= '1' && event.key[0] < char('1' + page_count)) show(event.key[0] - '1');
    else return false;
    // Reached only for a page key; other keys return above unhandled and go on to the controls, so
    // the focused button still gets them.
    event.handled = true;
    return true;
}

} // namespace kel::game
