/*
 * Builds controls and 2D nodes from JSON objects. register_ui_types() gives SceneLoader one
 * factory per type name; a factory creates the node, reads the keys of its own type and those
 * shared by its family, and returns it. The small readers at the top write to their target only
 * when a key holds a usable value, so a missing or malformed key mostly leaves the node's own
 * default in place. Order matters within the appliers: later keys override earlier ones that set
 * the same thing, and sizes are set before presets.
 */
#include "engine/ui/UiLoader.h"

#include <cmath>
#include <map>

#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/nodes/CanvasLayerNode.h"
#include "engine/gfx/nodes/Node2D.h"
#include "engine/gfx/nodes/Sprite2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Containers.h"
#include "engine/ui/Label.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Range.h"
#include "engine/ui/Rects.h"
#include "engine/ui/Scroll.h"

namespace kel {

using nlohmann::json;

namespace {

// Radians per degree: scenes give degrees and set_rotation gets radians, so 90 becomes about
// 1.571.
constexpr float DEG = 3.14159265358979323846f / 180.0f;

// A layout key read into `out` when it holds the right kind; otherwise `out` keeps the
// control's own value. Pixel counts round to the nearest whole pixel.
const json* key(const json& d, const char* k) { return json_read::find(d, k); }

// A number that a float can hold.
std::optional<float> real(const json& v) {
    const std::optional<double> d = json_read::number(v);
    // The check is made after narrowing: 1e300 is finite as a double but not as a float, and an
    // infinity must not reach layout or drawing.
    if (!d || !std::isfinite(float(*d))) return std::nullopt;
    return float(*d);
}

// The result says whether `out` was written. Callers either preload `out` with a default and
// ignore the result, or leave `out` uninitialised and read it only on true.
bool num(const json& d, const char* k, float& out) {
    const std::optional<float> v = real(json_read::member(d, k));
    if (v) out = *v;
    return v.has_value();
}

bool integer(const json& d, const char* k, int& out) {
    const std::optional<int> v = json_read::int_rounded(json_read::member(d, k), 1e9);
    if (v) out = *v;
    return v.has_value();
}

bool boolean(const json& d, const char* k, bool& out) {
    const std::optional<bool> v = json_read::boolean(json_read::member(d, k));
    if (v) out = *v;
    return v.has_value();
}

bool text(const json& d, const char* k, std::string& out) {
    std::optional<std::string> v = json_read::text(json_read::member(d, k));
    if (v) out = std::move(*v);
    return v.has_value();
}

// 1, 2 or 4 numbers: all sides, horizontal/vertical, or left/top/right/bottom.
// `n` numbers of an array into `out`; false (out untouched) unless there are exactly n.
bool reals(const json& v, size_t n, float* out) {
    if (!v.is_array() || v.size() != n) return false;
    // Values are collected here first, so [1, "x"] fails at its second element without having
    // changed out[0]. `n` must be at most 4, the size of this buffer.
    float got[4];
    for (size_t i = 0; i < n && i < 4; ++i) {
        const std::optional<float> x = real(v[i]);
        if (!x) return false;
        got[i] = *x;
    }
    std::copy(got, got + n, out);
    return true;
}

// 8 gives 8 on every side; [18, 8] gives left and right 18, top and bottom 8; [1, 2, 3, 4] goes
// left, top, right, bottom. Any other count, such as three numbers, is refused and `out` keeps its
// value.
bool sides(const json& v, SideWidths& out) {
    if (const std::optional<float> all = real(v)) {
        out = SideWidths(*all);
        return true;
    }
    float f[4];
    if (reals(v, 2, f)) out = SideWidths(f[0], f[1], f[0], f[1]);
    else if (reals(v, 4, f)) out = SideWidths(f[0], f[1], f[2], f[3]);
    else return false;
    return true;
}

bool four(const json& v, float out[4]) { return reals(v, 4, out); }

// An unknown word counts as left, without a warning.
TextAlign align_of(const std::string& s) {
    if (s == "center") return TextAlign::CENTER;
    if (s == "right") return TextAlign::RIGHT;
    return TextAlign::LEFT;
}

// A whole number from 0 to 65535 is taken as the flag bits themselves, otherwise one of the names
// below. Anything else, including a number out of range or an unknown word, becomes FILL.
int flags_of(const json& v) {
    if (const auto bits = json_read::whole_number(v, 0, 0xffff)) return int(*bits);
    if (!v.is_string()) return SizeFlags::FILL;
    const std::string s = v.get<std::string>();
    if (s == "expand") return SizeFlags::EXPAND;
    if (s == "expand_fill") return SizeFlags::EXPAND_FILL;
    if (s == "shrink_begin") return SizeFlags::SHRINK_BEGIN;
    if (s == "shrink_center") return SizeFlags::SHRINK_CENTER;
    if (s == "shrink_end") return SizeFlags::SHRINK_END;
    return SizeFlags::FILL;
}

// Anything but "begin" or "both", even a value that is not a string, means END.
GrowDirection grow_of(const json& v) {
    std::string s = v.is_string() ? v.get<std::string>() : "";
    if (s == "begin") return GrowDirection::BEGIN;
    if (s == "both") return GrowDirection::BOTH;
    return GrowDirection::END;
}

// Leaves `p` untouched and returns false for an unknown name, so the caller must check the result
// before using `p`.
bool preset_of(const std::string& s, Preset& p) {
    static const std::map<std::string, Preset> names = {
        {"top_left", Preset::TOP_LEFT},         {"top_right", Preset::TOP_RIGHT},
        {"bottom_left", Preset::BOTTOM_LEFT},   {"bottom_right", Preset::BOTTOM_RIGHT},
        {"center_left", Preset::CENTER_LEFT},   {"center_top", Preset::CENTER_TOP},
        {"center_right", Preset::CENTER_RIGHT}, {"center_bottom", Preset::CENTER_BOTTOM},
        {"center", Preset::CENTER},             {"left_wide", Preset::LEFT_WIDE},
        {"top_wide", Preset::TOP_WIDE},         {"right_wide", Preset::RIGHT_WIDE},
        {"bottom_wide", Preset::BOTTOM_WIDE},   {"vcenter_wide", Preset::VCENTER_WIDE},
        {"hcenter_wide", Preset::HCENTER_WIDE}, {"full_rect", Preset::FULL_RECT},
    };
    auto it = names.find(s);
    if (it == names.end()) return false;
    p = it->second;
    return true;
}

// Heading-style variations of the default font, one per pair, shared by every loaded screen.
FontRef font_of(const json& v) {
    // A value that is not an object gives a null font, which the callers pass on to set_font.
    if (!v.is_object()) return nullptr;
    float embolden = 0.0f;
    int spacing = 0;
    num(v, "embolden", embolden);
    integer(v, "spacing", spacing);
    static std::map<std::pair<float, int>, FontRef> cache;
    // Missing keys count as 0, so {"embolden": 0.5} and {"embolden": 0.5, "spacing": 0} share one
    // entry. operator[] inserts a null entry for a new pair; if no font can be made it stays null
    // and the next call tries again. The cache holds its fonts until the program ends.
    FontRef& f = cache[{embolden, spacing}];
    if (!f) {
        FontRef base = Font::default_font();
        f = base ? base->with_variation(embolden, spacing) : nullptr;
    }
    return f;
}

// The JSON kind picks the parameter type: a number is a float, a boolean 1 or 0, and an array of 2
// to 4 numbers a vector, so [1, 0, 0] is a vec3 and not a colour. `ok` is false when nothing fits,
// and the returned value is then only a placeholder.
ParamValue param_of(const json& v, bool& ok) {
    ok = true;
    if (const std::optional<float> x = real(v)) return ParamValue(*x);
    if (v.is_boolean()) return ParamValue(v.get<bool>() ? 1.0f : 0.0f);
    if (v.is_array() && v.size() >= 2 && v.size() <= 4) {
        float f[4] = {0, 0, 0, 0};
        if (!reals(v, v.size(), f)) {
            ok = false;
            return {};
        }
        if (v.size() == 2) return ParamValue(glm::vec2(f[0], f[1]));
        if (v.size() == 3) return ParamValue(glm::vec3(f[0], f[1], f[2]));
        return ParamValue(glm::vec4(f[0], f[1], f[2], f[3]));
    }
    if (v.is_string()) {
        // Colour comes first: a string that parses as a colour is never tried as a texture path.
        Color c;
        if (json_color(v, c)) return ParamValue(c);
        if (TextureRef t = Texture::load(v.get<std::string>())) return ParamValue(std::move(t));
    }
    ok = false;
    return {};
}

// Without a shader only "blend": "add" yields a material, and "params" is not read. Otherwise the
// result is null, which callers take as "keep the node's own material".
MaterialRef material_of(const json& d) {
    std::string shader;
    if (!text(d, "shader", shader) || shader.empty()) {
        std::string blend;
        if (text(d, "blend", blend) && blend == "add") return ShaderMaterial::additive();
        return nullptr;
    }
    std::string blend;
    BlendMode mode = (text(d, "blend", blend) && blend == "add") ? BlendMode::ADD : BlendMode::NORMAL;
    // Each call creates a material of its own, so the params of one node are not written into
    // another node's material.
    MaterialRef m = ShaderMaterial::create(shader, mode);
    if (const json* p = key(d, "params")) json_shader_params(*m, *p);
    return m;
}

template <class T>
void reg(const char* name, std::function<std::unique_ptr<Node>(const json&)> f) {
    SceneLoader::register_type(name, std::move(f));
}

void apply_label_keys(Label& l, const json& d) {
    std::string s;
    if (text(d, "text", s)) l.set_text(s);
    if (const json* f = key(d, "font")) l.set_font(font_of(*f));
    int n;
    // Zero and negative sizes are ignored, which leaves the label's own size in place.
    if (integer(d, "font_size", n) && n > 0) l.set_font_size(n);
    Color c;
    if (const json* v = key(d, "color"); v && json_color(*v, c)) l.set_color(c);
    // The colour is only applied together with "outline_size"; on its own "outline_color" changes
    // nothing. An outline without a colour is black, and a negative size becomes 0.
    Color oc = Color::black();
    if (const json* v = key(d, "outline_color")) json_color(*v, oc);
    if (integer(d, "outline_size", n)) l.set_outline(std::max(0, n), oc);
    // "shadow_color" switches the shadow on; "shadow_offset" alone is not looked at. Without an
    // offset the shadow sits 2 px right and down.
    if (const json* v = key(d, "shadow_color"); v && json_color(*v, c)) {
        glm::vec2 off(2.0f);
        if (const json* o = key(d, "shadow_offset")) json_vec2(*o, off);
        l.set_shadow(c, off);
    }
    if (text(d, "align", s)) l.set_align(align_of(s));
    if (text(d, "valign", s)) l.set_valign(s == "center" ? VAlign::CENTER : s == "bottom" ? VAlign::BOTTOM : VAlign::TOP);
    bool b;
    if (boolean(d, "autowrap", b)) l.set_autowrap(b);
    float x;
    if (num(d, "line_spacing", x)) l.set_line_spacing(x);
    if (integer(d, "visible_characters", n)) l.set_visible_characters(n);
}

void apply_button_keys(Button& btn, const json& d) {
    std::string s;
    if (text(d, "text", s)) btn.set_text(s);
    if (const json* f = key(d, "font")) btn.set_font(font_of(*f));
    int n;
    if (integer(d, "font_size", n) && n > 0) btn.set_font_size(n);
    Color c;
    if (const json* v = key(d, "font_color"); v && json_color(*v, c)) btn.set_font_color(c);
    // One box is shared by all three arguments, so changing it later changes each of them.
    // "styles" is read afterwards, so it can replace single states: "style" plus {"hover": ...} in
    // "styles" changes just the hover look.
    if (const json* v = key(d, "style"); v && v->is_object()) {
        auto st = json_style(*v);
        btn.set_styles(st, st, st);
    }
    if (const json* v = key(d, "styles"); v && v->is_object()) {
        const std::pair<const char*, ButtonState> states[] = {{"normal", ButtonState::NORMAL},
                                                              {"hover", ButtonState::HOVER},
                                                              {"pressed", ButtonState::PRESSED},
                                                              {"disabled", ButtonState::DISABLED}};
        for (auto& [k, st] : states)
            if (const json* sv = key(*v, k); sv && sv->is_object()) btn.set_style(st, json_style(*sv));
    }
    float x;
    // At a scale of exactly 1 there is no size change to animate, so both times are 0; any other
    // scale passes -1 for both.
    if (num(d, "press_scale", x)) btn.set_press_feedback(x, x == 1.0f ? 0.0 : -1.0, x == 1.0f ? 0.0 : -1.0);
    bool b;
    if (boolean(d, "toggle_mode", b)) btn.set_toggle_mode(b);
    // "checked" is read only when "pressed" is missing or not a boolean, so "pressed" wins if both
    // are given. The state is set without a signal, so loading a scene does not look like a click.
    if (boolean(d, "pressed", b) || boolean(d, "checked", b)) btn.set_pressed_no_signal(b);
    if (boolean(d, "disabled", b)) btn.set_disabled(b);
}

void apply_range_keys(Range& r, const json& d) {
    // Starts from the control's current range, so a scene that gives only "max" keeps the existing
    // minimum and step.
    float mn = float(r.min()), mx = float(r.max()), st = float(r.step()), v;
    num(d, "min", mn);
    num(d, "max", mx);
    num(d, "step", st);
    r.set_range(mn, mx, st);
    // Set after set_range, so the new limits are already in place when the value arrives.
    if (num(d, "value", v)) r.set_value_no_signal(v);
}

// Makes a factory for a control type. `extra` reads the type's own keys and runs before the common
// ones, so text, fonts and styles are in place when size, preset and position are applied. It is a
// plain function pointer, which is why the registrations below put + before their lambdas: it
// converts a lambda without captures to one.
template <class T, class... A>
std::function<std::unique_ptr<Node>(const json&)> control_factory(void (*extra)(T&, const json&) = nullptr) {
    return [extra](const json& d) -> std::unique_ptr<Node> {
        auto c = std::make_unique<T>();
        if (extra) extra(*c, d);
        apply_control_keys(*c, d);
        return c;
    };
}

} // namespace

// ---- readers ----------------------------------------------------------------------------

bool json_vec2(const json& v, glm::vec2& out) {
    // A single number fills both axes: 2 gives (2, 2). On failure `out` is untouched, and callers
    // that pass a preset default or a style's own field rely on that.
    if (const std::optional<float> all = real(v)) {
        out = glm::vec2(*all);
        return true;
    }
    float f[2];
    if (!reals(v, 2, f)) return false;
    out = {f[0], f[1]};
    return true;
}

// Never returns null: a value that is not an object gives a box with the class defaults. Omitted
// keys keep those too, so {"border_width": 2} draws a light grey border, and with no "margins" the
// content margin stays negative and follows the border width.
std::shared_ptr<StyleBoxFlat> json_style(const json& v) {
    auto s = std::make_shared<StyleBoxFlat>();
    if (!v.is_object()) return s;
    Color c;
    if (const json* x = key(v, "bg"); x && json_color(*x, c)) s->bg_color = c;
    if (const json* x = key(v, "border"); x && json_color(*x, c)) s->border_color = c;
    if (const json* x = key(v, "border_width")) sides(*x, s->border_width);
    // One number for all corners, or four clockwise from the top left: top left, top right, bottom
    // right, bottom left.
    if (const json* x = key(v, "radius")) {
        float r[4];
        if (const std::optional<float> all = real(*x)) s->set_corner_radius_all(*all);
        else if (four(*x, r)) s->corner_radius = CornerRadii(r[0], r[1], r[2], r[3]);
    }
    if (const json* x = key(v, "shadow"); x && json_color(*x, c)) s->shadow_color = c;
    // Starts at 0, and StyleBoxFlat skips the shadow at 0, so a "shadow" colour shows only when
    // this key is given too.
    num(v, "shadow_size", s->shadow_size);
    if (const json* x = key(v, "shadow_offset")) json_vec2(*x, s->shadow_offset);
    if (const json* x = key(v, "margins")) sides(*x, s->content_margin);
    if (const json* x = key(v, "expand")) sides(*x, s->expand_margin);
    boolean(v, "draw_center", s->draw_center);
    boolean(v, "anti_aliased", s->anti_aliased);
    return s;
}

void json_shader_params(ShaderMaterial& m, const json& params) {
    if (!params.is_object()) return;
    // A value that can't be used is reported and skipped; the remaining parameters are still set.
    for (auto it = params.begin(); it != params.end(); ++it) {
        bool ok = false;
        ParamValue pv = param_of(it.value(), ok);
        if (ok) m.set_param(it.key(), std::move(pv));
        else log_warning(format("SceneLoader: shader parameter %s has an unusable value", it.key().c_str()));
    }
}

// The part shared by controls and 2D nodes; both apply_control_keys and the Node2D factories call
// it first.
void apply_canvas_item_keys(CanvasItem& item, const json& d) {
    bool b;
    if (boolean(d, "visible", b)) item.set_visible(b);
    Color c;
    if (const json* v = key(d, "modulate"); v && json_color(*v, c)) item.set_modulate(c);
    if (const json* v = key(d, "self_modulate"); v && json_color(*v, c)) item.set_self_modulate(c);
    int z;
    if (integer(d, "z_index", z)) item.set_z_index(z);
}

void apply_control_keys(Control& c, const json& d) {
    apply_canvas_item_keys(c, d);
    glm::vec2 v;
    // Both names set the same minimum; "custom_minimum_size" is read second and wins if both are
    // given.
    if (const json* x = key(d, "min_size"); x && json_vec2(*x, v)) c.set_custom_minimum_size(v);
    if (const json* x = key(d, "custom_minimum_size"); x && json_vec2(*x, v)) c.set_custom_minimum_size(v);
    if (const json* x = key(d, "size"); x && json_vec2(*x, v)) c.set_size(v);
    float f4[4];
    if (const json* x = key(d, "anchors"); x && four(*x, f4)) c.set_anchors(f4[0], f4[1], f4[2], f4[3]);
    if (const json* x = key(d, "offsets"); x && four(*x, f4)) c.set_offsets(f4[0], f4[1], f4[2], f4[3]);
    std::string s;
    // Comes after minimum size and size because the default mode, KEEP_SIZE, works from the size
    // the control has by now. It also comes after "anchors" and "offsets", so a preset is applied
    // on top of them.
    if (text(d, "preset", s)) {
        Preset p;
        float margin = 0.0f;
        num(d, "preset_margin", margin);
        std::string mode;
        // Any mode other than "minsize" means KEEP_SIZE.
        PresetMode pm = text(d, "preset_mode", mode) && mode == "minsize" ? PresetMode::MINSIZE : PresetMode::KEEP_SIZE;
        if (preset_of(s, p)) c.set_preset(p, margin, pm);
        else log_warning(format("SceneLoader: unknown preset %s", s.c_str()));
    }
    // After the preset, so an explicit position moves the control from where the preset put it.
    if (const json* x = key(d, "position"); x && json_vec2(*x, v)) c.set_position(v);
    // Needs exactly two entries; a single word or a longer array is ignored. The same holds for
    // "size_flags".
    if (const json* x = key(d, "grow"); x && x->is_array() && x->size() == 2) c.set_grow(grow_of((*x)[0]), grow_of((*x)[1]));
    if (const json* x = key(d, "size_flags"); x && x->is_array() && x->size() == 2)
        c.set_size_flags(flags_of((*x)[0]), flags_of((*x)[1]));
    float f;
    if (num(d, "stretch_ratio", f)) c.set_stretch_ratio(f);
    // Either the word "center" or an offset in numbers; any other string fails json_vec2 and
    // changes nothing.
    if (const json* x = key(d, "pivot")) {
        if (x->is_string() && x->get<std::string>() == "center") c.set_pivot_centered(true);
        else if (json_vec2(*x, v)) c.set_pivot_offset(v);
    }
    if (const json* x = key(d, "scale"); x && json_vec2(*x, v)) c.set_scale(v);
    if (num(d, "rotation_degrees", f)) c.set_rotation(f * DEG);
    if (num(d, "opacity", f)) c.set_opacity(f);
    // A missing key keeps the control's own filter, but an unknown word sets STOP. "focus_mode"
    // below works alike, with NONE for unknown words.
    if (text(d, "mouse_filter", s))
        c.set_mouse_filter(s == "ignore" ? MouseFilter::IGNORE : s == "pass" ? MouseFilter::PASS : MouseFilter::STOP);
    if (text(d, "focus_mode", s))
        c.set_focus_mode(s == "all" ? FocusMode::ALL : s == "click" ? FocusMode::CLICK : FocusMode::NONE);
    if (text(d, "tooltip", s)) c.set_tooltip(s);
    bool b;
    if (boolean(d, "clip_contents", b)) c.set_clip_contents(b);
}

// ---- registration -----------------------------------------------------------------------

void register_ui_types() {
    // Later calls return at once, so several places may call this without registering the types
    // twice.
    static bool done = false;
    if (done) return;
    done = true;

    reg<Control>("Control", control_factory<Control>());
    reg<Label>("Label", control_factory<Label>(&apply_label_keys));
    reg<Button>("Button", control_factory<Button>(&apply_button_keys));
    // The wrapper is needed because a function taking Button& does not convert to a pointer to one
    // taking CheckBox&, though a CheckBox can be passed to it. Slider and ProgressBar wrap
    // apply_range_keys for the same reason.
    reg<CheckBox>("CheckBox", control_factory<CheckBox>(+[](CheckBox& c, const json& d) { apply_button_keys(c, d); }));
    reg<Panel>("Panel", control_factory<Panel>(+[](Panel& p, const json& d) {
        if (const json* s = key(d, "style"); s && s->is_object()) p.set_style(json_style(*s));
    }));
    reg<PanelContainer>("PanelContainer", control_factory<PanelContainer>(+[](PanelContainer& p, const json& d) {
        if (const json* s = key(d, "style"); s && s->is_object()) p.set_style(json_style(*s));
    }));
    // Takes the common base so VBox and HBox share it. Their factories capture this pointer by
    // value, so it stays usable after this function returns. A negative separation becomes 0, and
    // an unknown alignment means BEGIN.
    auto box_keys = +[](BoxContainer& b, const json& d) {
        int n;
        if (integer(d, "separation", n)) b.set_separation(std::max(0, n));
        std::string s;
        if (text(d, "alignment", s)) b.set_alignment(s == "center" ? BoxAlign::CENTER : s == "end" ? BoxAlign::END : BoxAlign::BEGIN);
    };
    reg<VBox>("VBox", [box_keys](const json& d) -> std::unique_ptr<Node> {
        auto c = std::make_unique<VBox>();
        box_keys(*c, d);
        apply_control_keys(*c, d);
        return c;
    });
    reg<HBox>("HBox", [box_keys](const json& d) -> std::unique_ptr<Node> {
        auto c = std::make_unique<HBox>();
        box_keys(*c, d);
        apply_control_keys(*c, d);
        return c;
    });
    reg<Grid>("Grid", control_factory<Grid>(+[](Grid& g, const json& d) {
        int n;
        if (integer(d, "columns", n)) g.set_columns(n);
        // "separation" sets both gaps, then the per-axis keys override it: {"separation": 4,
        // "v_separation": 10} gives h = 4, v = 10. A gap that no key sets is passed as -1.
        int h = -1, v = -1;
        if (integer(d, "separation", n)) h = v = n;
        integer(d, "h_separation", h);
        integer(d, "v_separation", v);
        g.set_separation(h, v);
    }));
    reg<Center>("Center", control_factory<Center>());
    reg<MarginContainer>("MarginContainer", control_factory<MarginContainer>(+[](MarginContainer& m, const json& d) {
        SideWidths s;
        if (const json* x = key(d, "margins"); x && sides(*x, s)) m.set_margins(s);
    }));
    reg<Scroll>("Scroll", control_factory<Scroll>(+[](Scroll& s, const json& d) {
        float f;
        if (num(d, "wheel_step", f)) s.set_wheel_step(f);
    }));
    reg<Slider>("Slider", control_factory<Slider>(+[](Slider& s, const json& d) { apply_range_keys(s, d); }));
    reg<ProgressBar>("ProgressBar", control_factory<ProgressBar>(+[](ProgressBar& p, const json& d) { apply_range_keys(p, d); }));
    reg<TextureRect>("TextureRect", control_factory<TextureRect>(+[](TextureRect& t, const json& d) {
        std::string s;
        if (text(d, "texture", s)) t.set_texture(Texture::load(s));
        if (text(d, "stretch", s)) {
            static const std::map<std::string, StretchMode> modes = {
                {"scale", StretchMode::SCALE},
                {"keep", StretchMode::KEEP},
                {"keep_centered", StretchMode::KEEP_CENTERED},
                {"keep_aspect", StretchMode::KEEP_ASPECT},
                {"keep_aspect_centered", StretchMode::KEEP_ASPECT_CENTERED},
                {"keep_aspect_covered", StretchMode::KEEP_ASPECT_COVERED},
            };
            // Unlike the alignment words, an unknown stretch name keeps the control's current
            // mode.
            if (auto it = modes.find(s); it != modes.end()) t.set_stretch_mode(it->second);
        }
        bool b;
        if (boolean(d, "expand", b)) t.set_expand(b);
    }));
    reg<ColorRect>("ColorRect", control_factory<ColorRect>(+[](ColorRect& r, const json& d) {
        Color c;
        if (const json* v = key(d, "color"); v && json_color(*v, c)) r.set_color(c);
        // Replaced only when the scene describes a material, so a null never overwrites the node's
        // own.
        if (MaterialRef m = material_of(d)) r.set_material(std::move(m));
    }));

    // Node2D has no anchors, presets or minimum size, so it gets this short list instead of
    // apply_control_keys. The factories below capture the lambda by value.
    auto node2d_keys = [](Node2D& n, const json& d) {
        apply_canvas_item_keys(n, d);
        glm::vec2 v;
        if (const json* x = key(d, "position"); x && json_vec2(*x, v)) n.set_position(v);
        float f;
        if (num(d, "rotation_degrees", f)) n.set_rotation(f * DEG);
        if (const json* x = key(d, "scale"); x && json_vec2(*x, v)) n.set_scale(v);
    };
    reg<Node2D>("Node2D", [node2d_keys](const json& d) -> std::unique_ptr<Node> {
        auto n = std::make_unique<Node2D>();
        node2d_keys(*n, d);
        return n;
    });
    reg<Sprite2D>("Sprite2D", [node2d_keys](const json& d) -> std::unique_ptr<Node> {
        auto n = std::make_unique<Sprite2D>();
        // The shared keys go first here, then those of the sprite itself.
        node2d_keys(*n, d);
        std::string s;
        if (text(d, "texture", s)) n->set_texture(Texture::load(s));
        glm::vec2 v;
        if (const json* x = key(d, "size"); x && json_vec2(*x, v)) n->set_size(v);
        bool b;
        if (boolean(d, "centered", b)) n->set_centered(b);
        if (MaterialRef m = material_of(d)) n->set_material(std::move(m));
        return n;
    });
    reg<CanvasLayerNode>("CanvasLayer", [](const json& d) -> std::unique_ptr<Node> {
        auto l = std::make_unique<CanvasLayerNode>();
        int n;
        if (integer(d, "layer", n)) l->set_layer(n);
        glm::vec2 v;
        if (const json* x = key(d, "offset"); x && json_vec2(*x, v)) l->set_offset(v);
        if (const json* x = key(d, "zoom"); x && json_vec2(*x, v)) l->set_zoom(v);
        // Called after "offset" and "zoom", so whatever it sets of the layer's view replaces what
        // those two keys set.
        if (const json* x = key(d, "fit_world"); x && json_vec2(*x, v)) l->fit_world(v);
        bool b;
        if (boolean(d, "visible", b)) l->set_visible(b);
        return l;
    });
}

} // namespace kel
