/*
 * Lays text out once and reuses the result until something it depends on changes. The setters here
 * that affect shape mark the layout dirty first and then ask for a new minimum size, which may
 * measure straight away. Measuring, placing and drawing all read layout(), the one place that
 * rebuilds. Colours, outline, shadow and the visible count are only applied in draw(), so changing
 * them costs no new layout.
 */
#include "engine/ui/Label.h"

#include <cmath>

namespace kel {

Label::Label(std::string name, std::string text) : Control(std::move(name)), _text(std::move(text)) {
    set_mouse_filter(MouseFilter::IGNORE);
    update_minimum_size();
}

void Label::set_text(std::string_view text) {
    if (text == _text) return;
    _text.assign(text.data(), text.size());  // into the text's own buffer: no new one once it has grown
    _dirty = true;
    update_minimum_size();
}

void Label::set_font(FontRef f) {
    _font = std::move(f);
    _dirty = true;
    update_minimum_size();
}

const Font* Label::font() const {
    if (_font) return _font.get();
    return theme().font.get();
}

void Label::set_font_size(int px) {
    _font_size = px;
    _dirty = true;
    update_minimum_size();
}

void Label::set_autowrap(bool on) {
    _wrap = on;
    _dirty = true;
    update_minimum_size();
}

void Label::set_line_spacing(float px) {
    _line_spacing = px;
    _dirty = true;
    update_minimum_size();
}

int Label::character_count() const { return layout().char_count; }

void Label::set_visible_ratio(float r) {
    int n = character_count();
    // A ratio of 0.55 over 10 characters shows 5. Below 1 the count is fixed for the present text
    // and is not worked out again by set_text; from 1 up, -1 also shows later, longer texts whole.
    _visible_chars = r >= 1.0f ? -1 : int(std::floor(std::max(0.0f, r) * float(n)));
}

const TextLayout& Label::layout() const {
    const Font* f = font();
    const int sz = font_size();
    const float width = _wrap ? size().x : 0.0f;
    // Font and size are compared as well as the flag because both can come from the theme, where a
    // change passes through no setter.
    if (_dirty || f != _laid_font || sz != _laid_size || width != _laid_width) {
        TextLayoutOptions o;
        o.size = sz;
        o.max_width = width;
        o.align = _align;
        o.line_spacing = _line_spacing;
        if (f) f->layout(_text, o, _layout);
        else _layout = TextLayout{};
        _laid_font = f;
        _laid_size = sz;
        _laid_width = width;
        _dirty = false;
    }
    return _layout;
}

glm::vec2 Label::content_minimum_size() const {
    // A wrapping label can be as narrow as anything; its height follows its width. Before
    // it has a width, it asks for one line's height so it does not collapse.
    if (_wrap) {
        if (size().x <= 0.0f) {
            const Font* f = font();
            return {0.0f, f && !_text.empty() ? f->line_height(font_size()) : 0.0f};
        }
        return {0.0f, layout().size.y};
    }
    return glm::ceil(layout().size);
}

void Label::on_resized() {
    // A new width can change the number of lines and so the height asked for; unwrapped text
    // measures the same at any size.
    if (_wrap) update_minimum_size();
}

glm::vec2 Label::text_origin() const {
    const TextLayout& l = layout();
    glm::vec2 o(0.0f);
    // Wrapped text keeps x at 0, since its layout was already given both width and alignment.
    // Otherwise the block is moved whole: 41 px of text in 100 px starts at 29, and text wider
    // than the label gets a negative x.
    if (!_wrap) {
        if (_align == TextAlign::CENTER) o.x = std::floor((size().x - l.size.x) * 0.5f);
        else if (_align == TextAlign::RIGHT) o.x = size().x - l.size.x;
    }
    if (_valign == VAlign::CENTER) o.y = std::floor((size().y - l.size.y) * 0.5f);
    else if (_valign == VAlign::BOTTOM) o.y = size().y - l.size.y;
    return o;
}

void Label::draw(Canvas& canvas) {
    const Font* f = font();
    if (!f || _text.empty()) return;
    TextStyle st;
    st.size = font_size();
    st.color = color();
    st.outline_size = _outline;
    st.outline_color = _outline_color;
    st.shadow_color = _shadow;
    st.shadow_offset = _shadow_offset;
    st.visible_characters = _visible_chars;
    canvas.draw_text_layout(*f, text_origin(), layout(), st);
}

} // namespace kel
