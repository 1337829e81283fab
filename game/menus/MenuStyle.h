// Measures and looks shared by the menu screens: one interface scale that keeps every
// screen inside the window (from an 800 x 600 window to a wide phone), and the dark,
// amber-bordered buttons of the level select and the hangar.
#pragma once

#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/gfx/Color.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/Shader.h"
#include "engine/ui/StyleBox.h"
#include "game/art/SectorArt.h"

namespace kel {
class Button;
class Label;
} // namespace kel

namespace kel::game {

struct Skin;

class MenuStyle {
public:
    MenuStyle() = delete;

    /// The screens are laid out for at least this many interface pixels across and down;
    /// the scale maps interface pixels to window pixels.
    static constexpr float DESIGN_W = SectorArt::UI_DESIGN_W;  // interface px
    static constexpr float DESIGN_H = SectorArt::UI_DESIGN_H;  // interface px
    static constexpr float MIN_SCALE = SectorArt::UI_MIN_SCALE;
    /// Smallest touch target the screens allow, window px.
    static constexpr float MIN_TOUCH = 44.0f;
    /// The least size of a control meant for a finger, in density-independent pixels
    /// (160 to the inch: about 7.6 mm; 9 mm with the spacing round it).
    static constexpr float TOUCH_TARGET_DP = 48.0f;
    /// Clear colour behind every menu screen.
    static constexpr Color BACKGROUND{0.012f, 0.007f, 0.035f};

    /// Window px per interface px for this viewport (SectorArt::ui_scale): 1.0 at 1280 x 720,
    /// 1.5 at 1920 x 1080 and at 2340 x 1080, 0.8 at 800 x 600. Text is laid out at the
    /// scaled size (never stretched), so it stays sharp.
    static float scale_for(glm::vec2 viewport);
    /// Corner-anchored overlays (HUDs, subtitles): the player's interface scale in full.
    static float hud_scale(glm::vec2 viewport);
    /// A centred card `design` interface px large: the player's scale as far as it still fits.
    static float panel_scale(glm::vec2 viewport, glm::vec2 design);
    /// An interface length in window px (not rounded).
    static float px(float base, float k) { return base * k; }
    /// A font size in window px, rounded, at least 8.
    static int font_px(float base, float k);
    /// heading_font with its glyph spacing scaled along with the text.
    static FontRef font(float embolden, int spacing, float k);

    /// A label in the heading font at a scaled size.
    static std::unique_ptr<Label> label(const std::string& name, const std::string& text, float size, Color color,
                                        float k, float embolden = 0.6f, int spacing = 1);

    /// The level select's and the hangar's button: dark and rounded, an accent border and a
    /// glow that grows on hover and press, warm light text; a disabled button is grey (its
    /// text warm grey with warm_disabled, so a caption like "EQUIPPED" stays readable).
    static void dress_button(Button& b, float k, float font_size, Color accent = SectorArt::AMBER,
                             bool warm_disabled = false);
    /// The ring drawn around a button that has keyboard focus.
    static StyleRef focus_ring(float k, Color color = SectorArt::DUST, float radius = 14.0f);

    /// Sets the planet shader's skin parameters on a material.
    static void apply_skin(ShaderMaterial& material, const Skin& skin);
    /// Sets the clear colour of the running app (nothing when there is none).
    static void set_background();

    /// A panel rebuilt in place (a new window size) keeps the control that had focus: the
    /// name of the focused control under `root` before ("" when focus is elsewhere), then
    /// focus back to the control of that name under the new `root` (false when none).
    static std::string focused_under(const Node* root);
    /// TOUCH_TARGET_DP in pixels of the running window: from the display's density where it
    /// is known, else from the window's height (a 720 px high window counts 1 px per dp).
    static float touch_target_px(glm::vec2 viewport);
    static bool refocus(Node* root, const std::string& name);
};

} // namespace kel::game
