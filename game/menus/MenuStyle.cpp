/*
 * Turns interface pixels into window pixels and dresses labels and buttons to match. A screen
 * first takes a factor k from one of the scale functions, then passes that same k to the font,
 * label and button helpers, which round to whole pixels and hold to lower limits so small windows
 * stay readable and touchable. The class keeps no state of its own: the player's scale sits behind
 * SectorArt, and the running window and focus are looked up at the moment of the call. The two
 * focus helpers work as a pair around a rebuild, one before the old controls go and one after the
 * new ones exist.
 */
#include "game/menus/MenuStyle.h"
#include "game/art/MaterialSink.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/App.h"
#include "engine/ui/Button.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Label.h"
#include "game/progress/Rewards.h"

namespace kel::game {

// Full-window menus are laid out on the whole design area: larger than the window's fit
// they would leave it, so the player's scale only shrinks them.
float MenuStyle::scale_for(glm::vec2 viewport) {
    return std::min(SectorArt::ui_scale(viewport), SectorArt::fit_scale(viewport));
}

float MenuStyle::hud_scale(glm::vec2 viewport) { return SectorArt::ui_scale(viewport); }

// The 40 added to each side of the design leaves 20 interface px of air round a centred card. A
// 400 x 300 card in an 800 x 600 window gives min(800/440, 600/340), about 1.76, so a small card
// may grow past the scale of a full screen.
float MenuStyle::panel_scale(glm::vec2 viewport, glm::vec2 design) {
    const float room = std::min(viewport.x / (design.x + 40.0f), viewport.y / (design.y + 40.0f));
    return std::min(SectorArt::ui_scale(viewport), std::max(SectorArt::fit_scale(viewport), room));
}

// Rounds before the floor applies: 13 at k 1.5 is 19.5 and becomes 20, while 11 at k 0.5 rounds to
// 6 and is lifted to 8.
int MenuStyle::font_px(float base, float k) { return std::max(8, int(std::lround(base * k))); }

FontRef MenuStyle::font(float embolden, int spacing, float k) {
    return SectorArt::heading_font(embolden, std::max(0, int(std::lround(float(spacing) * k))));
}

std::unique_ptr<Label> MenuStyle::label(const std::string& name, const std::string& text, float size, Color color,
                                        float k, float embolden, int spacing) {
    auto l = std::make_unique<Label>(name, text);
    l->set_font(font(embolden, spacing, k));
    l->set_font_size(font_px(size, k));
    l->set_color(color);
    // Presses pass through the text to the control beneath; a label meant to be pressed has to
    // change this filter afterwards.
    l->set_mouse_filter(MouseFilter::IGNORE);
    return l;
}

// Sets size, font and styles together, so a caller wanting its own height, font or margins must
// set them after this call or lose them.
void MenuStyle::dress_button(Button& b, float k, float font_size, Color accent, bool warm_disabled) {
    const float r = std::round(14.0f * k);
    const int bw = std::max(1, int(std::lround(2.0f * k)));
    auto make = [&](Color bg, Color border, float glow_a, float glow) {
        auto s = SectorArt::box(bg, border, bw, accent.with_alpha(glow_a), int(std::lround(glow * k)), int(r));
        s->set_content_margins(std::round(18.0f * k), std::round(8.0f * k));
        return s;
    };
    const Color dark{0.035f, 0.03f, 0.075f, 0.92f};
    auto normal = make(dark, accent.with_alpha(0.85f), 0.14f, 8.0f);
    auto hover = make(lerp(dark, accent, 0.12f).with_alpha(0.95f), accent, 0.3f, 14.0f);
    auto pressed = make(lerp(dark, accent, 0.22f).with_alpha(0.97f), accent.lightened(0.2f), 0.42f, 18.0f);
    // Zero alpha and zero size leave a disabled button without any glow.
    auto disabled = make(Color{0.05f, 0.05f, 0.07f, 0.85f}, Color{0.38f, 0.38f, 0.44f, 0.6f}, 0.0f, 0.0f);
    b.set_styles(normal, hover, pressed, disabled);
    b.set_focus_style(focus_ring(k, SectorArt::DUST, r));
    b.set_font(font(0.6f, 2, k));
    b.set_font_size(font_px(font_size, k));
    const Color warm{1.0f, 0.93f, 0.82f};
    b.set_font_color(warm);
    b.set_font_color(ButtonState::HOVER, Color::white());
    b.set_font_color(ButtonState::PRESSED, warm.lightened(0.3f));
    b.set_font_color(ButtonState::DISABLED, warm_disabled ? Color{0.72f, 0.64f, 0.54f} : Color{0.5f, 0.5f, 0.55f});
    b.set_focus_mode(FocusMode::ALL);
    // At k 1 the height is 56; at k 0.7 it would be 39, so the 44 px touch minimum takes over.
    b.set_custom_minimum_size({0.0f, std::max(MIN_TOUCH, std::round(56.0f * k))});
}

StyleRef MenuStyle::focus_ring(float k, Color color, float radius) {
    // Wide and bright, a clear gap off the button's own border, so it reads at a glance.
    return SectorArt::focus_ring(color, std::max(3.0f, std::round(3.5f * k)), radius, std::round(6.0f * k));
}

void MenuStyle::apply_skin(ShaderMaterial& material, const Skin& skin) {
    MaterialSink sink(material);
    Rewards::apply_skin(&sink, skin);
}

void MenuStyle::set_background() {
    if (App* app = App::instance()) app->set_clear_color(BACKGROUND.vec4());
}

float MenuStyle::touch_target_px(glm::vec2 viewport) {
    App* app = App::instance();
    const Window* w = app ? app->window() : nullptr;
    const float ppi = w ? w->pixels_per_inch() : 0.0f;
    // A 320 ppi display gives 2 px per dp, so a target of 96 px; with no known density, a 1080 px
    // high window gives 1.5, so 72 px.
    const float per_dp = ppi > 0.0f ? ppi / 160.0f : viewport.y / 720.0f;
    return TOUCH_TARGET_DP * std::max(1.0f, per_dp);
}

// Returns a name rather than a pointer, so the answer stays valid after the controls under root
// are destroyed.
std::string MenuStyle::focused_under(const Node* root) {
    if (!root || !root->tree()) return "";
    const Gui* gui = Gui::of(root->tree());
    const Control* c = gui ? gui->focused() : nullptr;
    return c && root->is_ancestor_of(c) ? c->name() : "";
}

bool MenuStyle::refocus(Node* root, const std::string& name) {
    if (!root || name.empty()) return false;
    auto* c = dynamic_cast<Control*>(root->find_node(name));
    if (!c) return false;
    c->grab_focus();
    // Asks again after the grab, so the result tells whether focus really arrived.
    return c->has_focus();
}

} // namespace kel::game
