// Containers arrange their direct Control children and take their size from them:
//   VBox / HBox   children in a column / row, `separation` pixels apart; EXPAND children
//                 share the spare room by stretch ratio; the rest aligns BEGIN/CENTER/END
//   Grid          `columns` columns; column widths and row heights from the widest/tallest
//   Center        every child at its minimum size, centred
//   MarginContainer  children inset by margins
//   PanelContainer   a style box drawn behind children that sit in its content area
// Hidden children take no room. A container is at least as big as its children need
// (minimum sizes propagate upward at once); the arranging itself happens before the next
// draw or pointer event, or at once with sort_now().
#pragma once

#include "engine/ui/Control.h"

namespace kel {

enum class BoxAlign { BEGIN, CENTER, END };

class Container : public Control {
public:
    explicit Container(std::string name = "Container");

    void queue_sort() { _sort_pending = true; }
    bool sort_pending() const { return _sort_pending; }
    /// Arranges the children now (and any container among them waiting to).
    void sort_now();
    /// Puts child in r following its size flags (fill, or its minimum size at begin/centre/end).
    static void fit_child_in_rect(Control* child, const Rect2& r);

    void pre_draw() override { if (_sort_pending) sort_now(); }

    /// After every arrangement.
    Signal<> sorted;

protected:
    virtual void arrange() = 0;
    /// The visible direct Control children, in order.
    std::vector<Control*> layout_children() const;
    /// fn(Control*) for each of those without building the list: minimum sizes are asked for
    /// whenever a child's text changes, often every frame, and must not allocate.
    template <class F> void for_each_layout_child(F&& fn) const {
        for (const auto& c : children())
            if (auto* ctl = dynamic_cast<Control*>(c.get()); ctl && ctl->is_visible()) fn(ctl);
    }

private:
    bool _sort_pending = true;
};

class BoxContainer : public Container {
public:
    BoxContainer(std::string name, bool vertical);

    /// Pixels between children; -1 takes the theme's.
    void set_separation(int px) { _separation = px; update_minimum_size(); queue_sort(); }
    int separation() const;
    void set_alignment(BoxAlign a) { _align = a; queue_sort(); }
    BoxAlign alignment() const { return _align; }
    bool vertical() const { return _vertical; }

    glm::vec2 content_minimum_size() const override;

protected:
    void arrange() override;

private:
    bool _vertical;
    int _separation = -1;
    BoxAlign _align = BoxAlign::BEGIN;
};

class VBox : public BoxContainer {
public:
    explicit VBox(std::string name = "VBox", int separation = -1) : BoxContainer(std::move(name), true) {
        if (separation >= 0) set_separation(separation);
    }
};

class HBox : public BoxContainer {
public:
    explicit HBox(std::string name = "HBox", int separation = -1) : BoxContainer(std::move(name), false) {
        if (separation >= 0) set_separation(separation);
    }
};

class Grid : public Container {
public:
    explicit Grid(std::string name = "Grid", int columns = 1);

    void set_columns(int n) { _columns = n < 1 ? 1 : n; update_minimum_size(); queue_sort(); }
    int columns() const { return _columns; }
    /// Pixels between columns and between rows; -1 takes the theme's separation.
    void set_separation(int h, int v) { _h_sep = h; _v_sep = v; update_minimum_size(); queue_sort(); }
    int h_separation() const;
    int v_separation() const;

    glm::vec2 content_minimum_size() const override;

protected:
    void arrange() override;

private:
    struct Lines { std::vector<float> col_w, row_h; std::vector<bool> col_expand, row_expand; };
    Lines measure(const std::vector<Control*>& kids) const;
    int _columns;
    int _h_sep = -1, _v_sep = -1;
};

class Center : public Container {
public:
    explicit Center(std::string name = "Center") : Container(std::move(name)) {}
    glm::vec2 content_minimum_size() const override;

protected:
    void arrange() override;
};

class MarginContainer : public Container {
public:
    explicit MarginContainer(std::string name = "Margin", SideWidths margins = {}) : Container(std::move(name)), _m(margins) {}
    void set_margins(SideWidths m) { _m = m; update_minimum_size(); queue_sort(); }
    const SideWidths& margins() const { return _m; }
    glm::vec2 content_minimum_size() const override;

protected:
    void arrange() override;

private:
    SideWidths _m;
};

class PanelContainer : public Container {
public:
    explicit PanelContainer(std::string name = "PanelContainer", StyleRef style = nullptr);
    /// nullptr: the theme's panel style.
    void set_style(StyleRef s) { _style = std::move(s); update_minimum_size(); queue_sort(); }
    StyleBox* style() const;
    glm::vec2 content_minimum_size() const override;
    void draw(Canvas& canvas) override;

protected:
    void arrange() override;

private:
    StyleRef _style;
};

} // namespace kel
