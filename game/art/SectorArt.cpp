/*
 * Chooses colours, scales and wording for the 2D screens and assembles their sprites, bursts,
 * panels, icons and backdrop from a small set of shared resources. Two file-level settings, the
 * player's interface factor and the colour-vision mode, are normalised by their setters; the
 * getters without a mode argument read them on every call, so a change shows the next time a
 * caller asks, not in objects already built. Textures and fonts go through function-local caches
 * filled on first use, while emitters, styles and controls are made anew. The drawing helpers
 * issue commands straight to the canvas they are given and keep nothing.
 */
#include "game/art/SectorArt.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "engine/core/Log.h"

namespace kel::game {

namespace {

constexpr float PI = 3.14159265358979f;

// The stardust sign as a control: no input, fixed size, drawn from its middle.
class DustIcon final : public Control {
public:
    DustIcon(float px, Color col) : Control("DustIcon"), _px(px), _col(col) {
        set_custom_minimum_size({px, px});
        set_size({px, px});
        set_mouse_filter(MouseFilter::IGNORE);
        set_v_size_flags(SizeFlags::SHRINK_CENTER);
    }
    // The centre follows the control's current size but the radius comes from the fixed _px, so a
    // stretched control keeps a sign of the same size in its middle. The glow is wider than the
    // control: for 20 px the radius is 9.2 and the glow's side 3.2 x 9.2 = 29.4, about 4.7 px past
    // each edge.
    void draw(Canvas& canvas) override {
        SectorArt::draw_dust(canvas, size() * 0.5f, _px * 0.46f, _col);
    }

private:
    float _px;
    Color _col;
};

} // namespace

// ---- Interface scale --------------------------------------------------------------------

namespace {
// Written only by set_interface_scale, which keeps it within 0.9 to 1.5, so the scales multiplied
// by it stay positive.
float s_interface_scale = 1.0f;
// One of "off", "red_green" or "blue_yellow": set_colour_vision is its only writer, and the
// comparisons with "off" below rely on that.
std::string s_colour_vision = "off";
} // namespace

// The tighter axis decides, so the whole design area fits: 2340 x 1080 gives min(2.34, 1.5) = 1.5,
// and a player factor of 1.2 makes it 1.8. The minimum applies before the player's factor, so a
// tiny window at factor 0.9 ends at 0.45, not 0.5.
float SectorArt::ui_scale(glm::vec2 viewport) {
    const float k = std::min(viewport.x / UI_DESIGN_W, viewport.y / UI_DESIGN_H);
    // A window with no area gives k = 0; falling back to the player's factor alone keeps the
    // result above zero for callers that divide by it.
    if (!std::isfinite(k) || k <= 0.0f) return s_interface_scale;
    return std::max(UI_MIN_SCALE, k) * s_interface_scale;
}

float SectorArt::fit_scale(glm::vec2 viewport) {
    const float k = std::min(viewport.x / UI_DESIGN_W, viewport.y / UI_DESIGN_H);
    return std::isfinite(k) && k > 0.0f ? std::max(UI_MIN_SCALE, k) : 1.0f;
}

void SectorArt::set_interface_scale(float factor) {
    // The finite test comes first because clamp would pass a NaN through. Infinity also resets to
    // 1.0 instead of becoming 1.5.
    s_interface_scale = std::isfinite(factor) ? std::clamp(factor, 0.9f, 1.5f) : 1.0f;
}

float SectorArt::interface_scale() { return s_interface_scale; }

void SectorArt::set_colour_vision(const std::string& mode) {
    // An unknown mode is stored as "off", so a bad setting gives the default palette.
    s_colour_vision = mode == "red_green" || mode == "blue_yellow" ? mode : "off";
}

// Returns a reference to the live setting, so a caller that keeps it sees later changes; copy the
// string to remember a mode.
const std::string& SectorArt::colour_vision() { return s_colour_vision; }

// The overloads that take a mode ignore the current setting, so a palette can be asked for without
// switching to it. A string they don't recognise gets the default colour.
Color SectorArt::goal_colour(const std::string& mode) {
    if (mode == "red_green") return Color{0.25f, 0.62f, 1.0f};   // sky blue
    if (mode == "blue_yellow") return Color{0.3f, 0.95f, 0.95f}; // cyan
    return GREEN;
}

Color SectorArt::danger_colour(const std::string& mode) {
    if (mode == "red_green") return Color{1.0f, 0.85f, 0.1f};    // yellow
    if (mode == "blue_yellow") return Color{1.0f, 0.18f, 0.3f};  // red
    return PINK;
}

Color SectorArt::ember_colour(const std::string& mode) {
    if (mode == "red_green") return Color{0.95f, 0.92f, 0.9f};
    return AMBER;
}

Color SectorArt::ember_colour() { return ember_colour(s_colour_vision); }

Color SectorArt::core_colour(const std::string& mode) {
    if (mode == "red_green") return Color{1.0f, 0.85f, 0.1f};
    return Color{1.0f, 0.55f, 0.15f};
}

Color SectorArt::trooper_colour(const std::string& mode) {
    if (mode == "red_green") return Color{0.65f, 0.3f, 1.0f};
    if (mode == "blue_yellow") return Color{1.0f, 0.05f, 0.35f};
    return Color{1.0f, 0.1f, 0.25f};
}

Color SectorArt::anchor_colour(const std::string& mode) {
    if (mode == "red_green") return Color{0.85f, 0.95f, 1.0f};
    return Color{0.2f, 0.9f, 1.0f};
}

Color SectorArt::corridor_colour(const std::string& mode) {
    if (mode == "blue_yellow") return Color{0.9f, 1.0f, 0.85f};
    return Color{0.3f, 1.0f, 0.6f};
}

std::string SectorArt::corridor_name() { return s_colour_vision == "off" ? "GREEN CORRIDOR" : "CORRIDOR"; }

// Applies the swaps in table order, each to the text the previous one left. "Hold the green
// corridor" becomes "Hold the corridor" in the first pass, which leaves nothing for "the green" to
// match in the second.
std::string SectorArt::colour_words_for_palette(std::string text) {
    if (s_colour_vision == "off") return text;
    struct Swap {
        const char* from;
        const char* to;
        bool red_green_only;
    };
    // The longer phrase first: "the green corridor" must not become "the corridor corridor".
    static constexpr Swap SWAPS[] = {
        {"green corridor", "corridor", false},
        {"the green", "the corridor", false},
        {"blue anchor", "pale anchor", true},
    };
    for (const Swap& w : SWAPS) {
        if (w.red_green_only && s_colour_vision != "red_green") continue;
        const std::string from(w.from), to(w.to);
        for (size_t at = text.find(from); at != std::string::npos;) {
            const size_t end = at + from.size();
            // A word's start only: "the green" is not "the greenhouse"; "blue anchor" is
            // also "blue anchors".
            const bool plural = end < text.size() && text[end] == 's';
            // Another letter after the match means the phrase is only the start of a longer word,
            // so it is left alone and the search goes on behind it. An 's' is let through and
            // stays in place after the replacement: "blue anchors" becomes "pale anchors".
            if (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end])) && !plural) {
                at = text.find(from, end);
                continue;
            }
            text.replace(at, from.size(), to);
            // Resuming after the inserted words means a replacement is never scanned again by its
            // own swap, so the loop ends even if the new text were to contain the old phrase.
            at = text.find(from, at + to.size());
        }
    }
    return text;
}

Color SectorArt::goal_colour() { return goal_colour(s_colour_vision); }

Color SectorArt::danger_colour() { return danger_colour(s_colour_vision); }

// ---- Shared -----------------------------------------------------------------------------

const TextureRef& SectorArt::white_tex() {
    static const TextureRef tex = make_white_texture(WHITE_SIZE);
    return tex;
}

const TextureRef& SectorArt::glow_tex() {
    static const TextureRef tex = make_glow_texture(GLOW_SIZE);
    return tex;
}

const MaterialRef& SectorArt::additive() { return ShaderMaterial::additive(); }

// ---- Sprites ----------------------------------------------------------------------------

std::unique_ptr<Sprite2D> SectorArt::shader_sprite(std::string_view path, float half, const ShaderParams& params) {
    auto sprite = std::make_unique<Sprite2D>("ShaderSprite", white_tex());
    sprite->set_centered(true);
    // The scale turns texture pixels into the wanted size: half = 34 gives 68 / 64 = 1.0625.
    sprite->set_scale(half * 2.0f / float(WHITE_SIZE));
    MaterialRef mat = ShaderMaterial::create(path);
    for (const auto& [name, value] : params) mat->set_param(name, value);
    sprite->set_material(std::move(mat));
    return sprite;
}

// ---- Particles --------------------------------------------------------------------------

std::unique_ptr<ParticleEmitter2D> SectorArt::burst(std::span<const Color> colors, int amount, float lifetime,
                                                    glm::vec2 speed, float spread, float size) {
    ParticleSettings s;
    s.amount = amount;
    s.lifetime = lifetime;
    s.one_shot = true;
    s.explosiveness = 0.92f;
    s.local_coords = false;
    s.spread_degrees = spread;
    s.speed_min = speed.x;
    s.speed_max = speed.y;
    // Damping grows with the speed range, so fast bursts are also braked harder: the burn's 140 to
    // 320 gives 84 to 288.
    s.damping_min = speed.x * 0.6f;
    s.damping_max = speed.y * 0.9f;
    s.gravity = {0.0f, 0.0f};
    s.scale_min = size * 0.6f;
    s.scale_max = size;
    s.scale_over_life = {1.0f, 0.0f};
    s.color_ramp = Gradient::evenly_spaced(colors);
    s.texture = glow_tex();
    s.material = additive();
    auto emitter = std::make_unique<ParticleEmitter2D>("Burst", std::move(s));
    emitter->set_emitting(false);
    return emitter;
}

void SectorArt::fire(ParticleEmitter2D& emitter, glm::vec2 pos, glm::vec2 dir) { emitter.fire(pos, dir); }

// In each recipe the last colour has zero alpha, so particles fade out as they shrink. The spread
// is a half angle: 20 makes a narrow jet along the fire direction, 180 sends particles all round.
const SectorArt::BurstRecipe SectorArt::BURN_BURST{
    {Color::white(), Color(0.6f, 0.85f, 1.0f, 0.9f), Color(0.25f, 0.45f, 1.0f, 0.0f)}, 48, 0.7f, {140.0f, 320.0f}, 20.0f, 0.24f};
const SectorArt::BurstRecipe SectorArt::POD_BURST{
    {Color::white(), GREEN, GREEN.with_alpha(0.0f)}, 36, 0.6f, {80.0f, 230.0f}, 180.0f, 0.2f};
const SectorArt::BurstRecipe SectorArt::JEWEL_BURST{
    {Color::white(), DUST, ICE.with_alpha(0.0f)}, 48, 0.64f, {65.0f, 265.0f}, 165.0f, 0.22f};
const SectorArt::BurstRecipe SectorArt::CRASH_BURST{
    {Color::white(), PINK, Color(0.4f, 0.05f, 0.3f, 0.0f)}, 72, 0.9f, {100.0f, 400.0f}, 180.0f, 0.32f};
const SectorArt::BurstRecipe SectorArt::WIN_BURST{
    {Color::white(), AMBER, Color(1.0f, 0.3f, 0.1f, 0.0f)}, 96, 1.1f, {60.0f, 340.0f}, 180.0f, 0.32f};

void SectorArt::draw_glow(Canvas& canvas, glm::vec2 c, float r, Color col) {
    // Written as a negated comparison so that a NaN radius is rejected along with zero and
    // negative ones.
    if (!(r > 0.0f) || col.a <= 0.0f) return;
    canvas.draw_texture_rect(glow_tex(), Rect2(c - glm::vec2(r), glm::vec2(2.0f * r)), col);
}

// ---- Text -------------------------------------------------------------------------------

FontRef SectorArt::heading_font(float embolden, int spacing) {
    // Keyed by the exact float, so nearly equal weights make separate fonts, and entries stay for
    // the whole run: pass a few fixed values, not an animated one. The map has no lock, so calls
    // must not overlap between threads.
    static std::map<std::pair<float, int>, FontRef> cache;
    auto key = std::make_pair(embolden, spacing);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    FontRef font = Font::default_font()->with_variation(embolden, spacing);
    cache.emplace(key, font);
    return font;
}

// ---- Backdrop ---------------------------------------------------------------------------

TextureRef SectorArt::nebula_noise(uint32_t noise_seed, float freq) { return make_noise_texture(noise_seed, freq); }

void SectorArt::prepare_nebula_noise() {
    // These must be the same parameters nebula_rect uses, or the images made ahead would not be
    // the ones it needs.
    cached_noise_image(NEBULA_NOISE_A);
    cached_noise_image(NEBULA_NOISE_B);
}

std::unique_ptr<ColorRect> SectorArt::nebula_rect() {
    auto rect = std::make_unique<ColorRect>("Nebula");
    rect->set_preset(Preset::FULL_RECT);
    rect->set_mouse_filter(MouseFilter::IGNORE);
    MaterialRef mat = ShaderMaterial::create("shaders/nebula");
    // Screens kept alive together (a menu and the film behind it) share the two textures:
    // each would otherwise hold a megabyte of pixels twice over, on the CPU and in GL.
    static std::weak_ptr<Texture> shared_a, shared_b;
    // The weak pointers share a texture without owning it: it goes when the last holder drops it,
    // and the next call here makes a new one. The local t keeps a fresh texture alive until the
    // material has taken it.
    auto shared = [](std::weak_ptr<Texture>& kept, const NoiseParams& p) {
        TextureRef t = kept.lock();
        if (!t) kept = t = make_noise_texture(p);
        return t;
    };
    mat->set_param("noise_a", shared(shared_a, NEBULA_NOISE_A));
    mat->set_param("noise_b", shared(shared_b, NEBULA_NOISE_B));
    // The backdrop drifts by a few pixels a second: a strip of it per frame keeps it alive
    // at an eighth of the cost of drawing it whole every frame.
    mat->set_cache_bands(NEBULA_BANDS);
    rect->set_material(std::move(mat));
    return rect;
}

// ---- Panels -----------------------------------------------------------------------------

std::shared_ptr<StyleBoxFlat> SectorArt::box(Color bg, Color border, int width, Color glow, int glow_size, int radius) {
    auto style = StyleBoxFlat::make(bg, border, float(width), float(radius));
    style->set_border_width_all(float(width));
    style->set_corner_radius_all(float(radius));
    style->content_margin = SideWidths(22.0f, 10.0f, 22.0f, 10.0f);
    style->shadow_color = glow;
    style->shadow_size = float(glow_size);
    // No offset, so the shadow spreads evenly and reads as a glow instead of a drop shadow.
    style->shadow_offset = {0.0f, 0.0f};
    style->anti_aliased = true;
    return style;
}

std::shared_ptr<StyleBoxFlat> SectorArt::focus_ring(Color color, float width, float radius, float gap) {
    // Adding the gap to the radius keeps the ring's corners concentric with the control's: radius
    // 14 and gap 4 give 18.
    auto s = StyleBoxFlat::make(Color::transparent(), color, width, radius + gap);
    s->draw_center = false;
    s->expand_margin = SideWidths(gap);
    s->shadow_size = 0.0f;
    return s;
}

// ---- Stardust ---------------------------------------------------------------------------

void SectorArt::draw_dust(Canvas& canvas, glm::vec2 c, float r, Color col) {
    float side = 3.2f * r;
    canvas.draw_texture_rect(glow_tex(), Rect2(c - glm::vec2(side * 0.5f), glm::vec2(side)), col.with_alpha(col.a * 0.35f));
    glm::vec2 star[8];
    // Eight points 45 degrees apart, starting at -90, which is up because y grows downward. Even
    // ones are tips and odd ones waists: r = 10 puts them 10 and 3 from the centre.
    for (int k = 0; k < 8; ++k) {
        float a = (-90.0f + 45.0f * float(k)) * PI / 180.0f;
        float d = (k % 2 == 0) ? r : 0.3f * r;
        star[k] = c + glm::vec2(std::cos(a), std::sin(a)) * d;
    }
    canvas.draw_polygon(std::span<const glm::vec2>(star, 8), col);
    // Drawn last to sit on top of the star. Its alpha is fixed at 0.9, so fading col does not fade
    // the dot.
    canvas.draw_disc(c, 0.18f * r, Color(1.0f, 1.0f, 1.0f, 0.9f));
}

std::unique_ptr<Control> SectorArt::dust_icon(float px, Color col) { return std::make_unique<DustIcon>(px, col); }

} // namespace kel::game
