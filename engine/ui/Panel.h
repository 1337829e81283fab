// A panel: a style box (fill, border, rounded corners, glow) drawn over the control's rect.
// It takes pointer input by default, so a full-window panel keeps clicks from what lies
// beneath. Children are placed freely (PanelContainer in Containers.h fits them inside).
#pragma once

#include "engine/ui/Control.h"

namespace kel {

class Panel : public Control {
public:
    explicit Panel(std::string name = "Panel", StyleRef style = nullptr);
    /// nullptr: the theme's panel style.
    void set_style(StyleRef s) { _style = std::move(s); }
    StyleBox* style() const { return _style ? _style.get() : theme().panel.get(); }
    void draw(Canvas& canvas) override;

private:
    StyleRef _style;
};

} // namespace kel
