// The shared look of every 2D screen: the palette, the shared textures and additive material,
// shader sprites, particle bursts, heading fonts, the nebula backdrop, panel styles and the
// stardust sign. Class-level only; the few things it builds once are cached for the whole run.
//
// Index
//   Palette      AMBER ICE PINK GREEN GIANT DUST
//   Scale        ui_scale: window px per interface px, shared by every screen's interface
//   Shared       white_tex, glow_tex, additive (built on first use, never released)
//   Sprites      shader_sprite: a square of side 2 x half drawn by a packaged shader
//   Particles    burst (one-shot emitter, idle until fired), fire, the game's burst recipes
//   Layers       the depths every 2D screen stacks its layers at
//   Text         heading_font: the default font, emboldened and spaced, one per pair
//   Backdrop     nebula_noise (a fresh texture), nebula_rect (a fresh rect; its two noise
//                textures shared by every nebula alive at once)
//   Panels       box: the flat rounded style with border and glow
//   Stardust     draw_dust (inside a drawing pass), dust_icon (a small control)
//
// Everything but the shared caches is new on every call and belongs to the caller, who adds
// it to a screen: `auto* planet = world->add(SectorArt::shader_sprite("shaders/planet", 34));`
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/gfx/Canvas.h"
#include "engine/gfx/Color.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/Noise.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/nodes/ParticleNodes.h"
#include "engine/gfx/nodes/Sprite2D.h"
#include "engine/ui/Rects.h"
#include "engine/ui/Control.h"
#include "engine/ui/StyleBox.h"

namespace kel::game {

/// Named shader parameters, set in order: {{"seed", 3.0f}, {"light_dir", glm::vec2(1, 0)}}.
using ShaderParams = std::vector<std::pair<std::string, ParamValue>>;

class SectorArt {
public:
    SectorArt() = delete;

    // ---- Palette (opaque RGB) -------------------------------------------------------------
    static constexpr Color AMBER{1.0f, 0.62f, 0.27f};  // warmth, the main accent, ARIS
    static constexpr Color ICE{0.6f, 0.85f, 1.0f};     // cold and information, SLATE
    static constexpr Color PINK{1.0f, 0.25f, 0.65f};   // danger
    static constexpr Color GREEN{0.35f, 1.0f, 0.55f};  // good news, goals, fuel
    static constexpr Color GIANT{0.62f, 0.55f, 0.9f};  // gas giants and their glow
    static constexpr Color DUST{1.0f, 0.86f, 0.45f};   // stardust, gold badges

    // ---- Interface scale ------------------------------------------------------------------
    static constexpr float UI_DESIGN_W = 1000.0f;  // interface px every screen is laid out for
    static constexpr float UI_DESIGN_H = 720.0f;   // interface px
    static constexpr float UI_MIN_SCALE = 0.5f;    // below this text stops being readable
    /// Window px per interface px of the 2D screens' interfaces (menus, the play screen's
    /// HUD): 1.0 at 1280 x 720, 1.5 at 1920 x 1080 and at 2340 x 1080, 0.8 at 800 x 600.
    /// The player's interface scale (0.9 to 1.5) multiplies it.
    static float ui_scale(glm::vec2 viewport);
    /// The window's own scale, without the player's factor: where the design area just fits.
    static float fit_scale(glm::vec2 viewport);
    static void set_interface_scale(float factor);
    static float interface_scale();

    // ---- Colour vision ----------------------------------------------------------------------
    /// "off", "red_green" or "blue_yellow": which palette the marks that must stay apart use.
    static void set_colour_vision(const std::string& mode);
    static const std::string& colour_vision();
    /// The campaign's two meanings that must never be confused: the goal (warm zones, fuel,
    /// a forecast that arrives) and danger (black holes, rocks, ember reach, a forecast that
    /// crashes). GREEN and PINK normally; under a colour-vision palette two colours that
    /// stay apart for that deficiency (blue against yellow for red-green, cyan against red
    /// for blue-yellow). Shapes tell them apart too: rings and chevrons for the goal,
    /// crosses and dashed rims for danger.
    static Color goal_colour();
    static Color danger_colour();
    static Color goal_colour(const std::string& mode);
    static Color danger_colour(const std::string& mode);
    /// The embers' warming ring (dashed): AMBER normally; under red-green, where amber and
    /// that palette's yellow danger fall together, a pale warm white.
    static Color ember_colour();
    static Color ember_colour(const std::string& mode);
    /// The surface expedition's pair that must stay apart: the volatile cores to gather
    /// (orange) and the Umbra troopers' visors (red); under red-green they become yellow
    /// and violet. The anchors' cyan already stands apart from both.
    static Color core_colour(const std::string& mode);
    static Color trooper_colour(const std::string& mode);
    /// The grapple anchors: cyan normally. Under red-green, the violet the troopers' visors
    /// take would sit beside it as two blues, so the anchors turn a pale ice white; under
    /// blue-yellow they keep their cyan, which stays apart from both there.
    static Color anchor_colour(const std::string& mode);
    /// The burn planners' corridor (the aims that set course for New Hearth) and the
    /// destination's mark: green, except a pale mint white under blue-yellow, where green
    /// falls onto the burn path's cyan that runs beside it. (Under red-green the green stays
    /// further from that cyan than any pale colour does, measured on the drawn map.) Under
    /// either palette the planners name it by its shape, without a colour.
    static Color corridor_colour(const std::string& mode);
    static Color corridor_colour() { return corridor_colour(colour_vision()); }
    /// "GREEN CORRIDOR" with the default palette, "CORRIDOR" under a colour-vision palette.
    static std::string corridor_name();
    /// A line of speech as its subtitle shows it under the palette in use: the corridor is
    /// "the corridor" (not "the green corridor", nor "the green") under either palette, and
    /// the anchors that red-green repaints are "pale". The recorded voice keeps its words;
    /// with the default palette the text is returned as it is.
    static std::string colour_words_for_palette(std::string text);

    // ---- Layer depths ---------------------------------------------------------------------
    // The 2D screens stack their layers the same way, back to front.
    static constexpr int LAYER_BACKDROP = -10;  // the nebula
    static constexpr int LAYER_WORLD = 0;       // bodies, planet, bursts and the drawing passes
    static constexpr int LAYER_FROST = 4;       // the frost vignette
    static constexpr int LAYER_REWIND = 5;      // the rewind effect (play screen)
    static constexpr int LAYER_TEXT = 10;       // HUD, captions, cards
    static constexpr int LAYER_COVER = 20;      // the black fade cover

    // ---- Shared ---------------------------------------------------------------------------
    static constexpr int WHITE_SIZE = 64;   // pixels, white_tex width and height
    static constexpr int GLOW_SIZE = 128;   // pixels, glow_tex width and height
    /// 64 x 64 opaque white.
    static const TextureRef& white_tex();
    /// 128 x 128 white radial glow (alpha 1.0 at the centre, 0.55 at 0.18, 0.14 at 0.5 and
    /// 0.0 at 1.0 of the half-width, linear between, transparent beyond).
    static const TextureRef& glow_tex();
    /// The one material that blends by adding colour.
    static const MaterialRef& additive();

    // ---- Sprites --------------------------------------------------------------------------
    /// A new sprite centred on its position covering a square of side 2 x half (the white
    /// texture scaled by half x 2 / 64), with a new material of the shader at `path` and every
    /// entry of params set on it. A missing shader leaves the sprite drawing nothing.
    static std::unique_ptr<Sprite2D> shader_sprite(std::string_view path, float half, const ShaderParams& params = {});

    // ---- Particles ------------------------------------------------------------------------
    /// A one-shot burst, idle until fired: `amount` glow particles (additive) living
    /// `lifetime` seconds, leaving within `spread` degrees either side of the fire direction at
    /// speed.x .. speed.y pixels per second, damped by speed.x x 0.6 .. speed.y x 0.9, scaled
    /// size x 0.6 .. size and shrinking to 0, coloured by `colors` evenly spaced over the
    /// life. Particles stay where they were emitted (world space).
    static std::unique_ptr<ParticleEmitter2D> burst(std::span<const Color> colors, int amount, float lifetime,
                                                    glm::vec2 speed, float spread, float size);
    static std::unique_ptr<ParticleEmitter2D> burst(std::initializer_list<Color> colors, int amount, float lifetime,
                                                    glm::vec2 speed, float spread, float size) {
        return burst(std::span<const Color>(colors.begin(), colors.size()), amount, lifetime, speed, spread, size);
    }
    /// Places the emitter at pos (its parent's space), aims it along dir and starts it afresh.
    static void fire(ParticleEmitter2D& emitter, glm::vec2 pos, glm::vec2 dir = {1.0f, 0.0f});

    /// One burst's look: colours over its life, particle count, lifetime (s), speed range
    /// (px / s), spread (degrees either side) and size.
    struct BurstRecipe {
        std::array<Color, 3> colors;
        int amount;
        float lifetime;
        glm::vec2 speed;
        float spread, size;
    };
    /// The game's bursts: a burn's exhaust, a fuel pod, a jewel, a crash, a win (and a bonus orb).
    static const BurstRecipe BURN_BURST, POD_BURST, JEWEL_BURST, CRASH_BURST, WIN_BURST;
    static std::unique_ptr<ParticleEmitter2D> burst(const BurstRecipe& recipe) {
        return burst(std::span<const Color>(recipe.colors), recipe.amount, recipe.lifetime, recipe.speed,
                     recipe.spread, recipe.size);
    }
    /// A glow of radius r at c: the glow texture over the square of side 2r, tinted col (the
    /// caller has pushed the additive material when it wants the glow to add light).
    static void draw_glow(Canvas& canvas, glm::vec2 c, float r, Color col);

    // ---- Text -----------------------------------------------------------------------------
    /// The default font emboldened by `embolden` with `spacing` extra pixels between glyphs;
    /// the same font object for the same pair every time.
    static FontRef heading_font(float embolden = 0.9f, int spacing = 2);

    // ---- Backdrop -------------------------------------------------------------------------
    /// A new 512 x 512 seamless noise texture: simplex noise with that seed and frequency
    /// (features per pixel), 5 octaves. The pixels are generated once per pair and shared.
    static TextureRef nebula_noise(uint32_t noise_seed, float freq);
    /// The two noise images the nebula is drawn from (nebula_noise(1311, 0.0035) and
    /// nebula_noise(77, 0.007)).
    static constexpr NoiseParams NEBULA_NOISE_A{.seed = 1311, .frequency = 0.0035f};
    static constexpr NoiseParams NEBULA_NOISE_B{.seed = 77, .frequency = 0.007f};
    /// Makes the nebula's noise images ahead of the first nebula_rect; any thread may call it
    /// (the game does while its window and GL driver start).
    static void prepare_nebula_noise();
    /// Strips of the nebula redrawn per frame (its material's cache bands).
    static constexpr int NEBULA_BANDS = 12;
    /// A new full-window rectangle that lets the pointer through, drawn by shaders/nebula with
    /// "noise_a" = nebula_noise(1311, 0.0035) and "noise_b" = nebula_noise(77, 0.007) (one pair
    /// of textures shared by every nebula alive at once). The screen then sets "aspect", "warmth", "chapter" and "parallax" on its material. The
    /// GL device keeps its picture and redraws one of NEBULA_BANDS strips of it per frame.
    static std::unique_ptr<ColorRect> nebula_rect();

    // ---- Panels ---------------------------------------------------------------------------
    /// A new flat style: fill bg, a border of `width` pixels on every side, corners rounded by
    /// `radius`, content margins 22 left and right and 10 top and bottom, and a soft glow of
    /// colour `glow` reaching `glow_size` pixels around it.
    static std::shared_ptr<StyleBoxFlat> box(Color bg, Color border, int width, Color glow = Color(0.0f, 0.0f, 0.0f, 0.0f),
                                             int glow_size = 0, int radius = 14);
    /// The ring around a control with keyboard or pad focus: a border only (no fill or
    /// shadow, which would cover the control), `width` px wide, `gap` px outside the
    /// control, its corners rounded to the control's `radius` plus the gap.
    static std::shared_ptr<StyleBoxFlat> focus_ring(Color color, float width, float radius, float gap);

    // ---- Stardust -------------------------------------------------------------------------
    /// The stardust sign of radius r centred on c, drawn into the running drawing pass: a glow
    /// of side 3.2 r at alpha 0.35, a four-pointed star (tips at r, waist at 0.3 r, one tip
    /// straight up), a white centre dot of 0.18 r.
    static void draw_dust(Canvas& canvas, glm::vec2 c, float r, Color col = DUST);
    /// A px x px control that lets the pointer through, centred vertically in a row, showing
    /// the stardust sign at its middle with radius px x 0.46.
    static std::unique_ptr<Control> dust_icon(float px, Color col = DUST);
};

} // namespace kel::game
