// A text element: font, size, colour, outline, drop shadow, word wrapping, alignment within
// its rect, and a visible-character count for typing effects. Without wrapping its minimum
// size is the text's size; with wrapping, the height of the text wrapped to its width.
//
//   auto* l = make<Label>("TitleLabel", "KELVARINE");
//   l->set_font(heading_font); l->set_font_size(84); l->set_color(AMBER);
//   l->set_outline(6, dark); l->set_align(TextAlign::CENTER);
#pragma once

#include <string>
#include <string_view>

#include "engine/gfx/Font.h"
#include "engine/ui/Control.h"

namespace kel {

enum class VAlign { TOP, CENTER, BOTTOM };

class Label : public Control {
public:
    explicit Label(std::string name = "Label", std::string text = "");

    void set_text(std::string_view text);
    const std::string& text() const { return _text; }

    /// nullptr: the theme's font.
    void set_font(FontRef f);
    const Font* font() const;
    /// Pixels; -1 takes the theme's size.
    void set_font_size(int px);
    int font_size() const { return _font_size > 0 ? _font_size : theme().font_size; }

    void set_color(Color c) { _color = c; _has_color = true; }
    Color color() const { return _has_color ? _color : theme().font_color; }
    /// Outline of `px` pixels around every glyph (0: none).
    void set_outline(int px, Color c = Color::black()) { _outline = px; _outline_color = c; }
    int outline_size() const { return _outline; }
    Color outline_color() const { return _outline_color; }
    /// A copy of the text drawn first, offset, in this colour (alpha 0: none).
    void set_shadow(Color c, glm::vec2 offset = {2.0f, 2.0f}) { _shadow = c; _shadow_offset = offset; }
    Color shadow_color() const { return _shadow; }

    void set_align(TextAlign a) { _align = a; _dirty = true; }
    TextAlign align() const { return _align; }
    void set_valign(VAlign a) { _valign = a; }
    VAlign valign() const { return _valign; }
    /// Wraps at spaces to the label's width.
    void set_autowrap(bool on);
    bool autowrap() const { return _wrap; }
    void set_line_spacing(float px);

    /// -1 shows everything; n shows the first n characters (the layout stays put).
    void set_visible_characters(int n) { _visible_chars = n; }
    int visible_characters() const { return _visible_chars; }
    /// 0..1 of the characters shown (sets visible_characters).
    void set_visible_ratio(float r);
    int character_count() const;

    /// The laid-out text (wrapped to the current width when wrapping).
    const TextLayout& layout() const;
    int line_count() const { return int(layout().lines.size()); }
    /// Size of the laid-out text.
    glm::vec2 text_size() const { return layout().size; }
    /// Where the text box's top-left sits inside the label.
    glm::vec2 text_origin() const;

    glm::vec2 content_minimum_size() const override;
    void draw(Canvas& canvas) override;

protected:
    void on_resized() override;

private:
    std::string _text;
    FontRef _font;
    int _font_size = -1;
    Color _color;
    bool _has_color = false;
    int _outline = 0;
    Color _outline_color = Color::black();
    Color _shadow = Color::transparent();
    glm::vec2 _shadow_offset{2.0f, 2.0f};
    TextAlign _align = TextAlign::LEFT;
    VAlign _valign = VAlign::TOP;
    bool _wrap = false;
    float _line_spacing = 0.0f;
    int _visible_chars = -1;

    // The cached layout and what it was made for.
    mutable TextLayout _layout;
    mutable bool _dirty = true;
    mutable const Font* _laid_font = nullptr;
    mutable int _laid_size = 0;
    mutable float _laid_width = -1.0f;
};

} // namespace kel
