// Layout checks for a screen as the player sees it: every button and every drawn text (and
// any control named as a whole, such as a custom-drawn gauge or a panel) lies inside the
// window, buttons are touch targets of at least 44 px, and no two of them overlap.
// Rectangles are taken in window pixels, through zoomed layers and scaled controls.
#pragma once

#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scroll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kel::test {

struct LayoutPiece {
    std::string name;
    Rect2 rect;                    ///< window pixels
    bool button = false;
    const Scroll* scroll = nullptr; ///< the scroll area it sits in, if any
};

struct LayoutRules {
    const Node* skip = nullptr;         ///< a subtree left out
    std::vector<std::string> whole;     ///< controls counted as one piece, their insides not
    float min_target = 44.0f;           ///< least width and height of a button, window px
};

/// `local` (in the control's own space) in window pixels.
inline Rect2 window_rect(const Control* c, const Rect2& local) {
    const Transform2D t = c->screen_transform();
    const glm::vec2 a = t.xform(local.position), b = t.xform(local.end());
    return Rect2(glm::min(a, b), glm::abs(b - a));
}

inline const Scroll* scroll_of(const Node* n) {
    for (Node* p = n->parent(); p; p = p->parent())
        if (auto* s = dynamic_cast<Scroll*>(p)) return s;
    return nullptr;
}

inline void collect_layout(Node* n, const LayoutRules& rules, std::vector<LayoutPiece>& out) {
    if (n == rules.skip) return;
    if (auto* ci = dynamic_cast<CanvasItem*>(n); ci && !ci->is_visible_in_tree()) return;
    auto* c = dynamic_cast<Control*>(n);
    if (c && std::find(rules.whole.begin(), rules.whole.end(), n->name()) != rules.whole.end()) {
        if (c->opacity() > 0.0f) out.push_back({n->name(), window_rect(c, Rect2({0, 0}, c->size())), false, scroll_of(n)});
        return;
    }
    if (auto* b = dynamic_cast<Button*>(n)) {
        out.push_back({b->name(), window_rect(b, Rect2({0, 0}, b->size())), true, scroll_of(b)});
        return;  // its text is part of it
    }
    if (auto* l = dynamic_cast<Label*>(n); l && !l->text().empty() && l->opacity() > 0.0f) {
        Rect2 r(l->text_origin(), l->text_size());
        // Capitals leave the last line's descent empty; a title's drift may dip into it.
        const bool descenders = l->text().find_first_of("gjpqy,;") != std::string::npos;
        if (!descenders && l->font()) r.size.y -= l->font()->descent(l->font_size());
        out.push_back({l->name(), window_rect(l, r), false, scroll_of(l)});
    }
    for (const auto& child : n->children()) collect_layout(child.get(), rules, out);
}

inline void expect_clean_layout(Node* root, glm::vec2 view, const LayoutRules& rules = {}) {
    std::vector<LayoutPiece> pieces;
    collect_layout(root, rules, pieces);
    ASSERT_FALSE(pieces.empty());
    const Rect2 window({0, 0}, view);
    for (const LayoutPiece& p : pieces) {
        SCOPED_TRACE(p.name);
        Rect2 bounds = window;
        if (p.scroll) bounds.size.y = 1e6f;  // a scroll area may run below the window
        EXPECT_GE(p.rect.position.x, bounds.position.x - 0.5f);
        EXPECT_GE(p.rect.position.y, bounds.position.y - 0.5f);
        EXPECT_LE(p.rect.end().x, bounds.end().x + 0.5f);
        EXPECT_LE(p.rect.end().y, bounds.end().y + 0.5f);
        if (p.button) {
            EXPECT_GE(p.rect.size.x, rules.min_target);
            EXPECT_GE(p.rect.size.y, rules.min_target);
        }
    }
    for (size_t i = 0; i < pieces.size(); ++i)
        for (size_t j = i + 1; j < pieces.size(); ++j) {
            if (pieces[i].scroll != pieces[j].scroll) continue;
            const Rect2 o = pieces[i].rect.intersection(pieces[j].rect);
            EXPECT_FALSE(o.size.x > 1.0f && o.size.y > 1.0f)
                << pieces[i].name << " overlaps " << pieces[j].name << " by " << o.size.x << " x " << o.size.y;
        }
}

} // namespace kel::test
