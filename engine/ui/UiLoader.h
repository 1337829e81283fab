// The controls and canvas nodes as prepared-screen types for SceneLoader, and the JSON
// readers they share (so game code can register its own control types the same way).
//
// Types: Control, Label, Button, CheckBox, Panel, PanelContainer, VBox, HBox, Grid, Center,
// MarginContainer, Scroll, Slider, ProgressBar, TextureRect, ColorRect, Node2D, Sprite2D,
// CanvasLayer. Keys (all optional; unknown keys are ignored):
//   every item  "visible", "modulate", "self_modulate", "z_index"
//   Control     "size" [w,h], "min_size" [w,h], "anchors" [l,t,r,b], "offsets" [l,t,r,b],
//               "preset" ("full_rect", "center", "top_left", "top_right", "bottom_left",
//               "bottom_right", "center_left", "center_top", "center_right", "center_bottom",
//               "left_wide", "top_wide", "right_wide", "bottom_wide", "vcenter_wide",
//               "hcenter_wide"), "preset_margin", "preset_mode" ("keep_size"/"minsize"),
//               "position" [x,y], "grow" [h,v]
//               ("begin"/"end"/"both"), "size_flags" [h,v] ("fill", "expand", "expand_fill",
//               "shrink_begin", "shrink_center", "shrink_end"), "stretch_ratio", "pivot" [x,y]
//               or "center", "scale" (number or [x,y]), "rotation_degrees", "opacity",
//               "mouse_filter" ("stop"/"pass"/"ignore"), "focus_mode" ("none"/"click"/"all"),
//               "tooltip", "clip_contents"
//   Label       "text", "font_size", "font" {"embolden", "spacing"}, "color", "outline_size",
//               "outline_color", "shadow_color", "shadow_offset", "align" ("left"/"center"/
//               "right"), "valign" ("top"/"center"/"bottom"), "autowrap", "line_spacing",
//               "visible_characters"
//   Button      "text", "font_size", "font", "font_color", "disabled", "toggle_mode",
//               "pressed", "style" (all states) or "styles" {"normal", "hover", "pressed",
//               "disabled"}, "press_scale"; CheckBox also "checked"
//   styles      {"bg", "border", "border_width" (n or [l,t,r,b]), "radius" (n or [tl,tr,br,bl]),
//               "shadow", "shadow_size", "shadow_offset", "margins" (n, [h,v] or [l,t,r,b]),
//               "expand", "draw_center", "anti_aliased"}
//   Panel, PanelContainer "style"; VBox/HBox "separation", "alignment" ("begin"/"center"/
//               "end"); Grid "columns", "separation", "h_separation", "v_separation";
//               MarginContainer "margins"; Scroll "wheel_step"
//   Slider, ProgressBar  "min", "max", "step", "value"
//   TextureRect "texture" (resource path), "stretch" ("scale", "keep", "keep_centered",
//               "keep_aspect", "keep_aspect_centered", "keep_aspect_covered"), "expand"
//   ColorRect   "color", "shader" (name such as "shaders/nebula"), "params" {name: value}
//   Node2D      "position", "rotation_degrees", "scale"
//   Sprite2D    "texture", "size", "centered", "shader", "params", "blend" ("add")
//   CanvasLayer "layer", "offset", "zoom", "fit_world" [w,h], "visible"
// Colours are "#rrggbb", "#rrggbbaa" or [r,g,b(,a)] in 0..1.
#pragma once

#include <nlohmann/json.hpp>

#include "engine/gfx/Color.h"
#include "engine/gfx/ColorJson.h"
#include "engine/gfx/Shader.h"
#include "engine/ui/StyleBox.h"

namespace kel {

class CanvasItem;
class Control;

/// Registers every type above with SceneLoader (idempotent; Gui::install calls it).
void register_ui_types();

bool json_vec2(const nlohmann::json& v, glm::vec2& out);
/// A flat style from its JSON object (missing keys keep StyleBoxFlat's defaults).
std::shared_ptr<StyleBoxFlat> json_style(const nlohmann::json& v);
/// Sets every entry of a {"name": value} object as a shader parameter.
void json_shader_params(ShaderMaterial& material, const nlohmann::json& params);
/// The CanvasItem and Control keys above, for control types made elsewhere.
void apply_canvas_item_keys(CanvasItem& item, const nlohmann::json& desc);
void apply_control_keys(Control& control, const nlohmann::json& desc);

} // namespace kel
