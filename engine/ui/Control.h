// The base of every user-interface element: a rectangle placed in its parent Control (or the
// canvas) by anchors and offsets, with a minimum size, size flags for containers, a pivot for
// scale/rotation (pop tweens), opacity (fade tweens), pointer filtering, hover, keyboard focus
// and a tooltip. Input arrives through the Gui stage (Gui.h) in gui_input.
//
// Geometry. Each side of the rect is  anchor * parent_size + offset  (anchors 0..1 of the
// parent area, offsets in pixels). The parent area is the nearest Control ancestor's size
// (plain Nodes in between are transparent), else the canvas (the viewport, or a layer's
// fitted world). A rect smaller than the minimum size grows the way grow_horizontal /
// grow_vertical say. set_position / set_size move the offsets, keeping the anchors, so:
//   auto* b = panel->make<Button>("StartButton", "PLAY");
//   b->set_preset(Preset::CENTER_BOTTOM, 40);            // follows the window size
//   label->set_position({20, 20});                       // plain placement, anchors at 0
// Geometry follows at once; containers arrange their children before the next draw or
// pointer event (or on Container::sort_now()).
#pragma once

#include <string>

#include <glm/vec2.hpp>

#include "engine/core/Signal.h"
#include "engine/gfx/nodes/CanvasItem.h"
#include "engine/ui/Theme.h"

namespace kel {

class Gui;

/// How a control takes pointer events: STOP takes them (and keeps them from what lies
/// beneath) even when it does nothing with them; PASS offers what it does not use to its
/// parent controls and then to the game; IGNORE is never hit (its children still are).
enum class MouseFilter { STOP, PASS, IGNORE };
/// NONE: never focused; CLICK: focused by a press; ALL: also by the keyboard (Tab, arrows).
enum class FocusMode { NONE, CLICK, ALL };
enum class GrowDirection { BEGIN, END, BOTH };
/// What set_preset does with the size: keep the current one, or follow the minimum size
/// from then on (shrinking too), so a panel sized by its text stays in its place.
enum class PresetMode { KEEP_SIZE, MINSIZE };

enum class Preset {
    TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT,
    CENTER_LEFT, CENTER_TOP, CENTER_RIGHT, CENTER_BOTTOM, CENTER,
    LEFT_WIDE, TOP_WIDE, RIGHT_WIDE, BOTTOM_WIDE, VCENTER_WIDE, HCENTER_WIDE, FULL_RECT,
};

/// How a container sizes a child along one axis (bit flags).
namespace SizeFlags {
inline constexpr int SHRINK_BEGIN = 0;   ///< minimum size, at the start
inline constexpr int FILL = 1;           ///< the whole cell
inline constexpr int EXPAND = 2;         ///< takes a share of the spare room
inline constexpr int EXPAND_FILL = 3;
inline constexpr int SHRINK_CENTER = 4;  ///< minimum size, centred in the cell
inline constexpr int SHRINK_END = 8;     ///< minimum size, at the end
}

enum class Side { LEFT = 0, TOP = 1, RIGHT = 2, BOTTOM = 3 };

class Control : public CanvasItem {
public:
    explicit Control(std::string name = "Control");
    ~Control() override;

    // ---- geometry ----------------------------------------------------------------------
    /// Top-left in the parent area, pixels.
    glm::vec2 position() const { return _pos; }
    glm::vec2 size() const { return _size; }
    Rect2 rect() const { return {_pos, _size}; }
    void set_position(glm::vec2 p);
    void set_size(glm::vec2 s);
    void set_rect(const Rect2& r);
    /// Top-left in the canvas layer's space (ignores this control's own scale and rotation).
    glm::vec2 global_position() const;
    void set_global_position(glm::vec2 p);
    /// This control's rect in the canvas layer's space (ignores its own scale and rotation).
    Rect2 global_rect() const { return {global_position(), _size}; }

    void set_anchors(float left, float top, float right, float bottom);
    void set_anchor(Side side, float value);
    float anchor(Side side) const { return _anchor[int(side)]; }
    void set_offsets(float left, float top, float right, float bottom);
    void set_offset(Side side, float value);
    float offset(Side side) const { return _offset[int(side)]; }
    /// Anchors and offsets for a preset, keeping the current size (or, with MINSIZE, taking
    /// the minimum size whenever it changes); `margin` pixels from the edges it clings to.
    /// Also sets the grow directions that keep it in place. Wide axes fill the parent.
    void set_preset(Preset preset, float margin = 0.0f, PresetMode mode = PresetMode::KEEP_SIZE);
    void set_grow(GrowDirection horizontal, GrowDirection vertical);
    GrowDirection grow_horizontal() const { return _grow_h; }
    GrowDirection grow_vertical() const { return _grow_v; }
    /// Size of the area the anchors refer to.
    glm::vec2 parent_area_size() const;

    // ---- minimum size and container hints ------------------------------------------------
    void set_custom_minimum_size(glm::vec2 s);
    glm::vec2 custom_minimum_size() const { return _custom_min; }
    /// The larger of the custom minimum and what the content needs.
    glm::vec2 minimum_size() const;
    /// What the content needs (text, styles, children); subclasses say.
    virtual glm::vec2 content_minimum_size() const { return {0.0f, 0.0f}; }
    /// Call when content_minimum_size may have changed: regrows this rect, tells the parent.
    void update_minimum_size();
    void set_size_flags(int horizontal, int vertical) { _flags_h = horizontal; _flags_v = vertical; _notify_parent_container(); }
    void set_h_size_flags(int f) { _flags_h = f; _notify_parent_container(); }
    void set_v_size_flags(int f) { _flags_v = f; _notify_parent_container(); }
    int h_size_flags() const { return _flags_h; }
    int v_size_flags() const { return _flags_v; }
    void set_stretch_ratio(float r) { _stretch = r; _notify_parent_container(); }
    float stretch_ratio() const { return _stretch; }

    // ---- look --------------------------------------------------------------------------
    /// Scale and rotation happen about the pivot (local pixels from the top-left).
    void set_pivot_offset(glm::vec2 p) { _pivot = p; _pivot_centered = false; }
    /// Keeps the pivot at the centre, also when the size changes (pop effects).
    void set_pivot_centered(bool on = true) { _pivot_centered = on; }
    glm::vec2 pivot_offset() const { return _pivot_centered ? _size * 0.5f : _pivot; }
    void set_scale(glm::vec2 s) { _scale = s; }
    void set_scale(float s) { _scale = {s, s}; }
    glm::vec2 scale() const { return _scale; }
    void set_rotation(float radians) { _rotation = radians; }
    float rotation() const { return _rotation; }
    /// 0..1; multiplies the alpha of this control and everything below it.
    void set_opacity(float a) { _opacity = a; }
    float opacity() const { return _opacity; }
    void set_clip_contents(bool on) { _clip = on; }
    bool clip_contents() const { return _clip; }

    void set_theme(ThemeRef theme) { _theme = std::move(theme); }
    /// This control's theme, an ancestor's, or the default.
    const Theme& theme() const;

    // ---- input -------------------------------------------------------------------------
    void set_mouse_filter(MouseFilter f) { _filter = f; }
    MouseFilter mouse_filter() const { return _filter; }
    void set_focus_mode(FocusMode m);
    FocusMode focus_mode() const { return _focus_mode; }
    void set_tooltip(std::string text) { _tooltip = std::move(text); }
    const std::string& tooltip() const { return _tooltip; }

    /// Whether a local point is inside (the rect by default).
    virtual bool has_point(glm::vec2 local) const;
    /// A focus scope (a dialog, an overlay card) keeps keyboard and pad focus inside itself
    /// while it is visible; the topmost visible scope wins.
    void set_focus_scope(bool on) { _focus_scope = on; }
    bool is_focus_scope() const { return _focus_scope; }
    /// The control a direction, accept or Tab press focuses first while nothing shows focus
    /// yet. A screen that marks one is driven by focus from the first key or pad press.
    void set_focus_default(bool on) { _focus_default = on; }
    bool is_focus_default() const { return _focus_default; }
    /// Can take keyboard focus now (focus mode, visible, enabled).
    virtual bool can_take_focus() const;
    bool has_focus() const;
    void grab_focus();
    void release_focus();
    bool is_hovered() const { return _hovered; }

    Signal<> resized;
    Signal<> mouse_entered;
    Signal<> mouse_exited;
    Signal<> focus_entered;
    Signal<> focus_exited;
    /// Every event offered to this control (with the pointer in local pixels), before
    /// gui_input; a handler sets event.handled to take it.
    Signal<InputEvent&, glm::vec2> gui_event;

    // ---- CanvasItem --------------------------------------------------------------------
    Transform2D local_transform() const override;
    Color inherited_modulate() const override { return modulate().with_alpha(modulate().a * _opacity); }
    bool clips_children() const override { return _clip; }
    Rect2 clip_rect() const override { return {{0.0f, 0.0f}, _size}; }

    // ---- used by the Gui ---------------------------------------------------------------
    /// Offers one event: gui_event, then gui_input unless handled.
    void _offer_input(InputEvent& event, glm::vec2 local);
    void _set_hovered(bool on);
    void _focus_changed(bool on);
    /// This control lost a pointer it was following (another control took it, or it hid).
    virtual void pointer_cancelled() {}
    /// Scroll areas look at pointer events meant for their descendants first; true takes
    /// the event (and the pointer) from the descendant.
    virtual bool intercept_pointer(InputEvent& /*event*/, glm::vec2 /*local*/) { return false; }
    bool intercepts_pointer() const { return _intercepts; }

protected:
    /// Events for this control: pointer events in local pixels, keys and actions while it has
    /// focus. Set event.handled to take it.
    virtual void gui_input(InputEvent& /*event*/, glm::vec2 /*local*/) {}
    /// The size changed (after children were told).
    virtual void on_resized() {}
    virtual void on_hover_changed() {}
    virtual void on_focus_changed() {}
    /// Extra scale about the centre, for press feedback (kept apart from scale()).
    void set_feedback_scale(float s) { _feedback = s; }
    float feedback_scale() const { return _feedback; }
    void set_intercepts_pointer(bool on) { _intercepts = on; }
    Gui* gui() const;

    void enter_tree() override;
    void exit_tree() override;
    void notification(Notification what) override;
    void visibility_notify() override;
    void own_visibility_changed() override { _notify_parent_container(); }

private:
    friend class Container;
    void _update_rect();
    void _size_changed();
    void _notify_parent_container();
    Control* _parent_control() const;

    glm::vec2 _pos{0.0f}, _size{0.0f};
    float _anchor[4] = {0, 0, 0, 0};
    float _offset[4] = {0, 0, 0, 0};
    GrowDirection _grow_h = GrowDirection::END, _grow_v = GrowDirection::END;
    glm::vec2 _custom_min{0.0f};
    int _flags_h = SizeFlags::FILL, _flags_v = SizeFlags::FILL;
    float _stretch = 1.0f;
    glm::vec2 _pivot{0.0f};
    bool _pivot_centered = false;
    glm::vec2 _scale{1.0f};
    float _rotation = 0.0f;
    float _opacity = 1.0f;
    float _feedback = 1.0f;
    bool _clip = false;
    ThemeRef _theme;
    MouseFilter _filter = MouseFilter::STOP;
    FocusMode _focus_mode = FocusMode::NONE;
    std::string _tooltip;
    bool _hovered = false;
    bool _focus_scope = false;
    bool _focus_default = false;
    bool _intercepts = false;
    int _updating = 0;  // re-entrancy guard for _update_rect
};

/// Calls fn on every Control whose parent area is `node`: its Control children, looking
/// through plain Nodes (not through other items or layers).
void for_each_child_control(Node* node, const std::function<void(Control*)>& fn);

} // namespace kel
