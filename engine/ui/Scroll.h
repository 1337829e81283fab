// A vertical scroll area: its children are as wide as it and as tall as they need (at least
// its height), shifted up by the scroll offset and clipped to its rect. The wheel scrolls it,
// and so does dragging anywhere inside (a drag that starts on a button inside takes the
// pointer from the button once it has moved DRAG_START pixels, so the button does not fire).
#pragma once

#include "engine/core/Signal.h"
#include "engine/ui/Containers.h"

namespace kel {

class Scroll : public Container {
public:
    static constexpr float DRAG_START = 10.0f;  // pixels of travel before a drag scrolls

    explicit Scroll(std::string name = "Scroll");

    float scroll() const { return _scroll; }
    void set_scroll(float px);
    /// Largest scroll offset: content height minus the visible height (0 when it all fits).
    float max_scroll() const;
    /// Pixels per wheel step.
    void set_wheel_step(float px) { _wheel_step = px; }
    /// Scrolls just enough that `c` (a descendant) is fully in view.
    void ensure_visible(const Control* c);
    bool is_dragging() const { return _dragging; }

    Signal<float> scrolled;

    glm::vec2 content_minimum_size() const override;
    bool draws_overlay() const override { return true; }
    void draw_overlay(Canvas& canvas) override;
    bool intercept_pointer(InputEvent& event, glm::vec2 local) override;
    void pointer_cancelled() override { _reset_drag(); }

protected:
    void arrange() override;
    void gui_input(InputEvent& event, glm::vec2 local) override;

private:
    float _content_height() const;
    static int _pointer_of(const InputEvent& ev);
    bool _wheel(const InputEvent& ev);
    void _reset_drag() { _tracking = false; _dragging = false; _pointer = -2; }

    float _scroll = 0.0f;
    float _wheel_step = 60.0f;
    bool _tracking = false;   // a press inside is being watched
    bool _dragging = false;   // it has moved far enough to scroll
    int _pointer = -2;        // -1 mouse, >= 0 finger
    float _press_y = 0.0f, _press_scroll = 0.0f;
};

} // namespace kel
