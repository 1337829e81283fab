/*
 * Layout runs in two directions here. Going up, each content_minimum_size adds up or takes the
 * largest of the visible children's minimum sizes, which become this container's own minimum.
 * Going down, sort_now calls arrange, which divides the current size into cells and places a child
 * in each. A nested container whose size changes in that step is marked as pending by its own
 * resize, and sort_now then descends into it. Both directions must count the same children,
 * separations and margins, or the arranged children will not fit the minimum reported.
 */
#include "engine/ui/Containers.h"

#include <algorithm>
#include <cmath>

namespace kel {

// ---- Container --------------------------------------------------------------------------

Container::Container(std::string name) : Control(std::move(name)) { set_mouse_filter(MouseFilter::PASS); }

// Builds a separate list, so placing children, which can run resize handlers, does not iterate
// over children() itself. The pointers own nothing and hold good only while the children exist.
std::vector<Control*> Container::layout_children() const {
    std::vector<Control*> out;
    for (const auto& c : children())
        if (auto* ctl = dynamic_cast<Control*>(c.get()); ctl && ctl->is_visible()) out.push_back(ctl);
    return out;
}

void Container::sort_now() {
    // Cleared before arranging, so a request made while arrange runs is kept for the next sort.
    // Children are then listed again, because arrange may have resized nested containers and so
    // set their pending flags. The signal comes last, when those are settled too.
    _sort_pending = false;
    arrange();
    for (Control* c : layout_children())
        if (auto* sub = dynamic_cast<Container*>(c); sub && sub->sort_pending()) sub->sort_now();
    sorted.emit();
}

// Each axis is handled alone. With FILL the child takes the cell as it is; otherwise it gets its
// minimum, cut to the cell, and is shifted by its flag. A minimum of 41 in a cell of 100 with
// SHRINK_CENTER starts 29 pixels in, since 29.5 is floored. If the cell is below the minimum,
// set_rect grows the child past it in its grow direction.
void Container::fit_child_in_rect(Control* child, const Rect2& r) {
    const glm::vec2 mn = child->minimum_size();
    glm::vec2 pos = r.position, sz = r.size;
    auto axis = [](int flags, float& p, float& s, float m) {
        if (flags & SizeFlags::FILL) return;
        float cell = s;
        s = std::min(m, cell);
        if (flags & SizeFlags::SHRINK_CENTER) p += std::floor((cell - s) * 0.5f);
        else if (flags & SizeFlags::SHRINK_END) p += cell - s;
    };
    axis(child->h_size_flags(), pos.x, sz.x, mn.x);
    axis(child->v_size_flags(), pos.y, sz.y, mn.y);
    child->set_rect({pos, sz});
}

// ---- BoxContainer -----------------------------------------------------------------------

BoxContainer::BoxContainer(std::string name, bool vertical) : Container(std::move(name)), _vertical(vertical) {}

int BoxContainer::separation() const { return _separation >= 0 ? _separation : theme().separation; }

glm::vec2 BoxContainer::content_minimum_size() const {
    const int ax = _vertical ? 1 : 0, cr = 1 - ax;
    glm::vec2 out(0.0f);
    size_t count = 0;
    for_each_layout_child([&](Control* c) {
        glm::vec2 m = c->minimum_size();
        out[ax] += m[ax];
        out[cr] = std::max(out[cr], m[cr]);
        ++count;
    });
    // Gaps lie between children, so three children of 20, 30 and 40 with separation 4 need 90 + 8
    // = 98.
    if (count > 1) out[ax] += float(separation()) * float(count - 1);
    return out;
}

void BoxContainer::arrange() {
    auto kids = layout_children();
    if (kids.empty()) return;
    const int ax = _vertical ? 1 : 0, cr = 1 - ax;
    const float sep = float(separation());
    const glm::vec2 sz = size();
    const size_t n = kids.size();

    std::vector<float> len(n), mins(n);
    std::vector<bool> expand(n);
    float fixed = 0.0f;   // room taken by children that do not expand
    float ratio_sum = 0.0f;
    // Every child starts at its minimum length. An EXPAND child with a zero or negative ratio adds
    // nothing to ratio_sum; if no child has a positive ratio, all keep their minimums and the
    // alignment applies.
    for (size_t i = 0; i < n; ++i) {
        mins[i] = kids[i]->minimum_size()[ax];
        int flags = _vertical ? kids[i]->v_size_flags() : kids[i]->h_size_flags();
        expand[i] = (flags & SizeFlags::EXPAND) != 0;
        len[i] = mins[i];
        if (expand[i]) ratio_sum += std::max(0.0f, kids[i]->stretch_ratio());
        else fixed += mins[i];
    }
    const float avail = std::max(0.0f, sz[ax] - sep * float(n - 1));
    bool any_expand = ratio_sum > 0.0f;
    if (any_expand) {
        // Expanding children share what the others leave by stretch ratio; one whose share is
        // below its minimum keeps the minimum and leaves the sharing, and the rest share again.
        float room = avail - fixed;
        std::vector<bool> sharing = expand;
        // Starts over after each drop, because a smaller room can push a child that passed earlier
        // below its minimum. Each round removes one child, so the loop ends. With 300 pixels, no
        // separation, equal ratios and minimums 50 and 200, both are first offered 150; the second
        // keeps 200 and leaves, and the first gets the remaining 100.
        for (bool again = true; again;) {
            again = false;
            for (size_t i = 0; i < n; ++i) {
                if (!sharing[i]) continue;
                float share = ratio_sum > 0.0f ? room * std::max(0.0f, kids[i]->stretch_ratio()) / ratio_sum : 0.0f;
                if (share < mins[i]) {
                    sharing[i] = false;
                    room -= mins[i];
                    ratio_sum -= std::max(0.0f, kids[i]->stretch_ratio());
                    len[i] = mins[i];
                    again = true;
                    break;
                }
            }
        }
        for (size_t i = 0; i < n; ++i)
            if (sharing[i]) len[i] = ratio_sum > 0.0f ? room * std::max(0.0f, kids[i]->stretch_ratio()) / ratio_sum : mins[i];
    }
    float total = 0.0f;
    for (float l : len) total += l;
    total += sep * float(n - 1);
    float at = 0.0f;
    // Alignment matters only without sharing, since sharing children take up the spare room
    // themselves.
    if (!any_expand) {
        float spare = std::max(0.0f, sz[ax] - total);
        if (_align == BoxAlign::CENTER) at = std::floor(spare * 0.5f);
        else if (_align == BoxAlign::END) at = spare;
    }
    // The running position stays fractional and only the edges are rounded: three lengths of 33.33
    // without separation give widths 33, 34 and 33, which still end at 100.
    for (size_t i = 0; i < n; ++i) {
        // Whole pixels, so text and borders stay crisp; the rounding error does not add up.
        float start = std::round(at), end = std::round(at + len[i]);
        glm::vec2 p(0.0f), s(0.0f);
        p[ax] = start;
        s[ax] = end - start;
        s[cr] = sz[cr];
        fit_child_in_rect(kids[i], {p, s});
        at += len[i] + sep;
    }
}

// ---- Grid -------------------------------------------------------------------------------

Grid::Grid(std::string name, int columns) : Container(std::move(name)), _columns(columns < 1 ? 1 : columns) {}

int Grid::h_separation() const { return _h_sep >= 0 ? _h_sep : theme().separation; }
int Grid::v_separation() const { return _v_sep >= 0 ? _v_sep : theme().separation; }

// Children fill row by row: with 3 columns, index 5 lands in column 2, row 1, and 7 children make
// 3 rows. Fewer children than columns yield only as many columns as children, so unused columns
// add no separation. One EXPAND child makes its whole column or row expand.
Grid::Lines Grid::measure(const std::vector<Control*>& kids) const {
    Lines l;
    const size_t cols = size_t(_columns);
    const size_t rows = (kids.size() + cols - 1) / cols;
    l.col_w.assign(std::min(cols, kids.size()), 0.0f);
    l.col_expand.assign(l.col_w.size(), false);
    l.row_h.assign(rows, 0.0f);
    l.row_expand.assign(rows, false);
    for (size_t i = 0; i < kids.size(); ++i) {
        size_t c = i % cols, r = i / cols;
        glm::vec2 m = kids[i]->minimum_size();
        l.col_w[c] = std::max(l.col_w[c], m.x);
        l.row_h[r] = std::max(l.row_h[r], m.y);
        if (kids[i]->h_size_flags() & SizeFlags::EXPAND) l.col_expand[c] = true;
        if (kids[i]->v_size_flags() & SizeFlags::EXPAND) l.row_expand[r] = true;
    }
    return l;
}

glm::vec2 Grid::content_minimum_size() const {
    auto kids = layout_children();
    // With no children the line counts are zero, and the unsigned size() - 1 below would wrap
    // around.
    if (kids.empty()) return {0.0f, 0.0f};
    Lines l = measure(kids);
    glm::vec2 out(0.0f);
    for (float w : l.col_w) out.x += w;
    for (float h : l.row_h) out.y += h;
    out.x += float(h_separation()) * float(l.col_w.size() - 1);
    out.y += float(v_separation()) * float(l.row_h.size() - 1);
    return out;
}

void Grid::arrange() {
    auto kids = layout_children();
    if (kids.empty()) return;
    Lines l = measure(kids);
    const float hs = float(h_separation()), vs = float(v_separation());
    // Spare room goes to expanding columns (rows) in equal parts.
    auto spread = [](std::vector<float>& lens, const std::vector<bool>& exp, float total) {
        float used = 0.0f;
        int n = 0;
        for (size_t i = 0; i < lens.size(); ++i) {
            used += lens[i];
            if (exp[i]) ++n;
        }
        // Each expanding line gets the same addition, not the same final length: 50 and 80 with 40
        // to spare become 70 and 100. Stretch ratios play no part. Without spare room the minimums
        // stand.
        float spare = total - used;
        if (n == 0 || spare <= 0.0f) return;
        for (size_t i = 0; i < lens.size(); ++i)
            if (exp[i]) lens[i] += spare / float(n);
    };
    spread(l.col_w, l.col_expand, size().x - hs * float(l.col_w.size() - 1));
    spread(l.row_h, l.row_expand, size().y - vs * float(l.row_h.size() - 1));
    std::vector<float> xs(l.col_w.size()), ys(l.row_h.size());
    float x = 0.0f;
    for (size_t c = 0; c < xs.size(); ++c) { xs[c] = x; x += l.col_w[c] + hs; }
    float y = 0.0f;
    for (size_t r = 0; r < ys.size(); ++r) { ys[r] = y; y += l.row_h[r] + vs; }
    const size_t cols = size_t(_columns);
    for (size_t i = 0; i < kids.size(); ++i) {
        size_t c = i % cols, r = i / cols;
        glm::vec2 p(std::round(xs[c]), std::round(ys[r]));
        glm::vec2 e(std::round(xs[c] + l.col_w[c]), std::round(ys[r] + l.row_h[r]));
        fit_child_in_rect(kids[i], {p, e - p});
    }
}

// ---- Center -----------------------------------------------------------------------------

glm::vec2 Center::content_minimum_size() const {
    glm::vec2 out(0.0f);
    for_each_layout_child([&](Control* c) { out = glm::max(out, c->minimum_size()); });
    return out;
}

// Size flags are ignored, and several children overlap at the centre. The floor keeps whole
// pixels: 40 in 101 starts at 30.
void Center::arrange() {
    for (Control* c : layout_children()) {
        glm::vec2 m = c->minimum_size();
        glm::vec2 p = glm::floor((size() - m) * 0.5f);
        c->set_rect({p, m});
    }
}

// ---- MarginContainer --------------------------------------------------------------------

glm::vec2 MarginContainer::content_minimum_size() const {
    glm::vec2 out(0.0f);
    for_each_layout_child([&](Control* c) { out = glm::max(out, c->minimum_size()); });
    return out + glm::vec2(_m.left + _m.right, _m.top + _m.bottom);
}

void MarginContainer::arrange() {
    // Clamped so that margins wider than the container leave an empty area, not a negative size.
    // All children share this one rect.
    Rect2 r({_m.left, _m.top}, glm::max(size() - glm::vec2(_m.left + _m.right, _m.top + _m.bottom), glm::vec2(0.0f)));
    for (Control* c : layout_children()) fit_child_in_rect(c, r);
}

// ---- PanelContainer ---------------------------------------------------------------------

PanelContainer::PanelContainer(std::string name, StyleRef style) : Container(std::move(name)), _style(std::move(style)) {
    // Replaces the PASS set by Container, so pointer events on the panel do not reach what lies
    // beneath.
    set_mouse_filter(MouseFilter::STOP);
}

// Can still be null when the theme has no panel style, so callers test it; then nothing is drawn
// and children get the full rect.
StyleBox* PanelContainer::style() const { return _style ? _style.get() : theme().panel.get(); }

glm::vec2 PanelContainer::content_minimum_size() const {
    glm::vec2 out(0.0f);
    for_each_layout_child([&](Control* c) { out = glm::max(out, c->minimum_size()); });
    if (StyleBox* s = style()) out += s->minimum_size();
    return out;
}

void PanelContainer::draw(Canvas& canvas) {
    if (StyleBox* s = style()) s->draw(canvas, Rect2({0.0f, 0.0f}, size()));
}

void PanelContainer::arrange() {
    Rect2 r({0.0f, 0.0f}, size());
    if (StyleBox* s = style()) r = s->content_rect(r);
    for (Control* c : layout_children()) fit_child_in_rect(c, r);
}

} // namespace kel
