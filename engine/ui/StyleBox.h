// Panel and button looks: a StyleBox draws a rectangle's background and says how far the
// content sits inside it. StyleBoxFlat is the game's one look: a fill, a border per side,
// rounded corners, a soft shadow or glow around it, anti-aliased edges.
//
//   auto box = StyleBoxFlat::make(bg, border, 2);   // fill, border colour, width
//   box->corner_radius = 14; box->shadow_color = glow; box->shadow_size = 10;
//   box->set_content_margins(22, 10);
#pragma once

#include <memory>

#include "engine/gfx/Canvas.h"
#include "engine/gfx/Color.h"
#include "engine/gfx/Math2D.h"

namespace kel {

class StyleBox;
using StyleRef = std::shared_ptr<StyleBox>;

class StyleBox {
public:
    virtual ~StyleBox() = default;

    /// Space between the box's edge and its content, per side in pixels. A negative value
    /// means "the style's own default" (the border width for a flat box, 0 otherwise).
    SideWidths content_margin{-1.0f};

    void set_content_margins(float horizontal, float vertical) { content_margin = {horizontal, vertical, horizontal, vertical}; }
    void set_content_margins(float all) { content_margin = {all}; }
    float margin_left() const { return content_margin.left >= 0 ? content_margin.left : default_margin().left; }
    float margin_top() const { return content_margin.top >= 0 ? content_margin.top : default_margin().top; }
    float margin_right() const { return content_margin.right >= 0 ? content_margin.right : default_margin().right; }
    float margin_bottom() const { return content_margin.bottom >= 0 ? content_margin.bottom : default_margin().bottom; }
    /// The smallest box that holds an empty content area: the margins summed.
    glm::vec2 minimum_size() const { return {margin_left() + margin_right(), margin_top() + margin_bottom()}; }
    /// The content area of a box drawn over `rect`.
    Rect2 content_rect(const Rect2& rect) const;

    virtual void draw(Canvas& canvas, const Rect2& rect) const = 0;
    /// Everything draw() may touch for `rect` (shadows and glows reach beyond it).
    virtual Rect2 draw_bounds(const Rect2& rect) const { return rect; }
    virtual StyleRef duplicate() const = 0;

protected:
    virtual SideWidths default_margin() const { return SideWidths(0.0f); }
};

/// Draws nothing; only margins.
class StyleBoxEmpty final : public StyleBox {
public:
    static std::shared_ptr<StyleBoxEmpty> make() { return std::make_shared<StyleBoxEmpty>(); }
    void draw(Canvas&, const Rect2&) const override {}
    StyleRef duplicate() const override { return std::make_shared<StyleBoxEmpty>(*this); }
};

class StyleBoxFlat final : public StyleBox {
public:
    static std::shared_ptr<StyleBoxFlat> make(Color bg = {0.1f, 0.1f, 0.12f, 0.9f}, Color border = Color::transparent(),
                                              float border_width = 0.0f, float radius = 0.0f);

    Color bg_color{0.1f, 0.1f, 0.12f, 0.9f};
    bool draw_center = true;                   // false: border (and shadow) only
    Color border_color{0.8f, 0.8f, 0.8f, 1.0f};
    SideWidths border_width{0.0f};             // pixels per side
    CornerRadii corner_radius{0.0f};           // pixels per corner
    Color shadow_color{0.0f, 0.0f, 0.0f, 0.6f};
    float shadow_size = 0.0f;                  // pixels the soft shadow (the glow) reaches out
    glm::vec2 shadow_offset{0.0f};             // pixels; (0, 0) is an even glow all around
    SideWidths expand_margin{0.0f};            // draws this far beyond the rect (layout unchanged)
    bool anti_aliased = true;

    void set_border_width_all(float w) { border_width = SideWidths(w); }
    void set_corner_radius_all(float r) { corner_radius = CornerRadii(r); }

    void draw(Canvas& canvas, const Rect2& rect) const override;
    Rect2 draw_bounds(const Rect2& rect) const override;
    StyleRef duplicate() const override { return std::make_shared<StyleBoxFlat>(*this); }
    std::shared_ptr<StyleBoxFlat> copy() const { return std::make_shared<StyleBoxFlat>(*this); }

    /// The rect grown by expand_margin: where fill and border are drawn.
    Rect2 panel_rect(const Rect2& rect) const { return rect.grown(expand_margin.left, expand_margin.top, expand_margin.right, expand_margin.bottom); }

protected:
    SideWidths default_margin() const override { return border_width; }
};

} // namespace kel
