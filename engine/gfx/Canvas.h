// Immediate-mode 2D drawing: every frame, whoever draws (the scene tree calls each node's
// draw(Canvas&)) records primitives here; the canvas builds batched vertex data on the CPU
// and a render device submits it. Works headless: the vertex data is built all the same.
//
// Index of this header
//   Frame       begin, viewport_size
//   Layers      push_layer / pop_layer: ordered by depth, each with its own camera transform
//   State       transforms, modulate (tint and opacity), materials, clipping, anti-aliasing,
//               the covered rectangle
//   Shapes      disc, circle, arc, line, polyline, rect, polygon, rounded rect/border/shadow
//   Images      texture, texture rect, shader rect (sprites and full-window effects)
//   Text        draw_text, draw_text_layout
//   Output      vertices, indices, layers in draw order, stats (read by the device and tests)
//
// Coordinates are in the current transform's space; with no layer camera and no transform
// that is viewport pixels, origin top-left, y down. Edges are anti-aliased by a one-pixel
// feather computed in viewport space, so they stay crisp under any camera zoom.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/gfx/Color.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/Math2D.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/Texture.h"

namespace kel {

/// One vertex as the device receives it (28 bytes).
struct CanvasVertex {
    glm::vec2 pos;    // viewport pixels, after every transform
    glm::vec2 uv;     // texture coordinates (0..1 across a rect, origin top-left)
    uint32_t color;   // 8-bit RGBA, red in the lowest byte, straight alpha
    glm::vec2 local;  // position inside the drawn rectangle (pixels), for shaders' LOCAL

    CanvasVertex() noexcept {} // left uninitialised: the canvas writes every field
    CanvasVertex(glm::vec2 p, glm::vec2 t, uint32_t c, glm::vec2 l) : pos(p), uv(t), color(c), local(l) {}
};

/// One batched draw: a run of indices sharing texture, material, blend and clip.
struct DrawCommand {
    const Texture* texture = nullptr;          // nullptr: 1x1 white
    const ShaderMaterial* material = nullptr;  // nullptr: built-in shader
    BlendMode blend = BlendMode::NORMAL;
    bool clipped = false;
    Rect2 clip;               // viewport pixels, when clipped
    glm::vec2 size{0.0f};     // SIZE uniform for custom shaders (rect size in local pixels)
    uint32_t first_index = 0; // into Canvas::indices()
    uint32_t index_count = 0;
};

struct CanvasLayer {
    int depth = 0;  // higher draws later (on top)
    int order = 0;  // creation order, breaks ties between equal depths
    std::vector<DrawCommand> commands;
};

/// Corner radii in local pixels, clockwise from top-left.
struct CornerRadii {
    float top_left = 0, top_right = 0, bottom_right = 0, bottom_left = 0;
    constexpr CornerRadii() = default;
    constexpr CornerRadii(float all) : top_left(all), top_right(all), bottom_right(all), bottom_left(all) {}
    constexpr CornerRadii(float tl, float tr, float br, float bl) : top_left(tl), top_right(tr), bottom_right(br), bottom_left(bl) {}
};

/// Border widths in local pixels per side.
struct SideWidths {
    float left = 0, top = 0, right = 0, bottom = 0;
    constexpr SideWidths() = default;
    constexpr SideWidths(float all) : left(all), top(all), right(all), bottom(all) {}
    constexpr SideWidths(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
};

/// How draw_text lays out and paints text.
struct TextStyle {
    int size = 16;                         // font size in pixels
    Color color = Color::white();
    int outline_size = 0;                  // outline radius in pixels beyond the glyph edge; 0: none
    Color outline_color = Color::black();
    Color shadow_color = Color::transparent(); // drawn when alpha > 0
    glm::vec2 shadow_offset{1.0f, 1.0f};
    float max_width = 0.0f;                // > 0: wrap to this width
    TextAlign align = TextAlign::LEFT;
    float line_spacing = 0.0f;
    int visible_characters = -1;           // -1: all; else the first N characters (typing effects)
    TextLayoutOptions layout_options() const { return {size, max_width, align, line_spacing}; }
};

struct CanvasStats {
    size_t vertices = 0;
    size_t triangles = 0;
    size_t commands = 0; // draw calls the device will make
    size_t layers = 0;
};

class Canvas {
public:
    Canvas();

    // ---- Frame ----
    /// Starts a new frame: forgets everything drawn. pixel_ratio is drawable pixels per
    /// viewport pixel (high-DPI), used only to size the anti-aliasing feather.
    void begin(glm::vec2 viewport_size, float pixel_ratio = 1.0f);
    glm::vec2 viewport_size() const { return _viewport; }
    Rect2 viewport_rect() const { return {{0, 0}, _viewport}; }

    // ---- Layers ----
    /// Draws after this go to a new layer at `depth`, seen through `camera`. The layer starts
    /// with a fresh state (identity transform under the camera, white modulate, no material,
    /// no clip). Layers are drawn by ascending depth; equal depths in the order pushed.
    /// Everything outside any pushed layer is in layer 0 with no camera.
    void push_layer(int depth, const Transform2D& camera = Transform2D::identity());
    void pop_layer();

    // ---- State ----
    /// Composes t under the current transform (a node's local transform).
    void push_transform(const Transform2D& t);
    void pop_transform();
    /// Local to viewport pixels, camera included.
    const Transform2D& transform() const { return _xf.back(); }
    /// Multiplies every colour drawn after it (nodes' modulate and opacity).
    void push_modulate(Color c);
    void pop_modulate();
    const Color& modulate() const { return _mod.back(); }
    /// Draws after this use the material (nullptr: built-in shader, normal blend).
    void push_material(MaterialRef material);
    void pop_material();
    /// Limits drawing to a local rectangle (its bounding box on screen), within the current clip.
    void push_clip(const Rect2& local_rect);
    void pop_clip();
    /// A rectangle in viewport pixels that something opaque drawn later covers (a card over
    /// the world), for the rest of the current layer (a new layer starts with none): images,
    /// shader rects and sprites that stay axis-aligned on screen leave it out, so its pixels
    /// are not shaded for nothing. Other shapes are drawn whole. Empty: nothing covered.
    void set_covered(const Rect2& viewport_rect) { _covered = viewport_rect; }
    const Rect2& covered() const { return _covered; }
    /// Feathered edges on (default) or off.
    void set_antialiased(bool on) { _aa = on; }
    bool antialiased() const { return _aa; }

    // ---- Shapes ----
    /// Filled circle.
    void draw_disc(glm::vec2 center, float radius, Color color);
    /// Circle outline of the given line width.
    void draw_circle(glm::vec2 center, float radius, Color color, float width = 1.0f);
    /// Arc outline from start to end angle (radians, clockwise on screen from +x);
    /// point_count 0 picks enough points for a smooth curve.
    void draw_arc(glm::vec2 center, float radius, float start_angle, float end_angle, Color color,
                  float width = 1.0f, int point_count = 0);
    void draw_line(glm::vec2 from, glm::vec2 to, Color color, float width = 1.0f);
    void draw_polyline(std::span<const glm::vec2> points, Color color, float width = 1.0f, bool closed = false);
    /// Per-point colours (one per point, or one for all) and widths (one per point, or empty for `width`).
    void draw_polyline(std::span<const glm::vec2> points, std::span<const Color> colors,
                       std::span<const float> widths = {}, float width = 1.0f, bool closed = false);
    void draw_rect(const Rect2& rect, Color color);
    void draw_rect_outline(const Rect2& rect, Color color, float width = 1.0f);
    /// Filled simple polygon, concave allowed. False (nothing drawn) when degenerate.
    bool draw_polygon(std::span<const glm::vec2> points, Color color);
    /// Per-point colours (one per point, or one for all), optional texture with per-point uvs.
    bool draw_polygon(std::span<const glm::vec2> points, std::span<const Color> colors,
                      std::span<const glm::vec2> uvs = {}, const TextureRef& texture = nullptr);
    void draw_rounded_rect(const Rect2& rect, const CornerRadii& radii, Color color);
    /// Ring between the rect's rounded outline and the outline inset by the side widths.
    void draw_rounded_border(const Rect2& rect, const CornerRadii& radii, const SideWidths& widths, Color color);
    /// Soft shadow around (and under) a rounded rect, fading to nothing `size` pixels out.
    /// A `hole` (a rounded rect inside the shadow's own, which the caller fills itself) is
    /// left unshaded, so a panel drawn over its shadow does not blend that area twice.
    void draw_rounded_shadow(const Rect2& rect, const CornerRadii& radii, float size, Color color,
                             glm::vec2 offset = {0.0f, 0.0f}, const Rect2& hole = Rect2(),
                             const CornerRadii& hole_radii = CornerRadii());

    // ---- Images ----
    /// Texture at its own size with its top-left at pos.
    void draw_texture(const TextureRef& texture, glm::vec2 pos, Color modulate = Color::white());
    /// Texture stretched over rect; uv selects the part of the texture (0..1). A null texture
    /// fills the rect with the modulate colour (what a shader sprite's white texture does).
    void draw_texture_rect(const TextureRef& texture, const Rect2& rect, Color modulate = Color::white(),
                           const Rect2& uv = {0, 0, 1, 1});
    /// A rectangle drawn by a material's shader (sprites with shader materials, full-window
    /// effects: pass viewport_rect() in a layer without camera). UV runs 0..1 across it, SIZE
    /// is its size. Draws nothing when the material's shader is missing or failed.
    void draw_shader_rect(const MaterialRef& material, const Rect2& rect, Color modulate = Color::white(),
                          const TextureRef& texture = nullptr);
    /// Only `part` of the shader rect (local coordinates, clipped to rect), with UV, LOCAL and
    /// SIZE as for the whole of it: where the shader's picture is empty outside `part` the
    /// result is the same and fewer pixels are shaded.
    void draw_shader_rect_part(const MaterialRef& material, const Rect2& rect, const Rect2& part,
                               Color modulate = Color::white(), const TextureRef& texture = nullptr);

    // ---- Text ----
    /// Lays out and draws text with its layout box's top-left at pos; returns the box size.
    glm::vec2 draw_text(const Font& font, glm::vec2 pos, std::string_view text, const TextStyle& style = {});
    /// Draws a layout made earlier by Font::layout (labels cache theirs).
    void draw_text_layout(const Font& font, glm::vec2 pos, const TextLayout& layout, const TextStyle& style);

    // ---- Output ----
    std::span<const CanvasVertex> vertices() const { return {_verts.data(), _verts.size()}; }
    std::span<const uint32_t> indices() const { return {_idx.data(), _idx.size()}; }
    /// Layers sorted for drawing (by depth, then push order).
    std::vector<const CanvasLayer*> layers_in_order() const;
    /// The same into `out` (cleared first), so a device can keep one array across frames.
    void layers_in_order(std::vector<const CanvasLayer*>& out) const;
    CanvasStats stats() const;

    /// Number of segments used for a circle of this radius in viewport pixels.
    static int circle_segments(float radius_px);

private:
    // Growable array that does not clear what it hands out (every element gets written).
    template <class T> class Buffer {
    public:
        size_t size() const { return _n; }
        T* data() { return _p.get(); }
        const T* data() const { return _p.get(); }
        T& operator[](size_t i) { return _p[i]; }
        void clear() { _n = 0; }
        T* grow(size_t k) {
            if (_n + k > _cap) {
                size_t cap = std::max<size_t>({_cap * 2, _n + k, 4096});
                std::unique_ptr<T[]> np(new T[cap]);
                if (_n) std::copy(_p.get(), _p.get() + _n, np.get());
                _p = std::move(np);
                _cap = cap;
            }
            T* r = _p.get() + _n;
            _n += k;
            return r;
        }
    private:
        std::unique_ptr<T[]> _p;
        size_t _n = 0, _cap = 0;
    };
    struct Clip { bool on = false; Rect2 rect; };
    struct LayerSave { size_t layer, xf, mod, mat, clip; Rect2 covered; };

    DrawCommand& command(const Texture* tex, const ShaderMaterial* mat, glm::vec2 size, bool force_new = false);
    // Reserves room and returns the first new vertex index; out = vertex storage.
    uint32_t add_vertices(size_t n, CanvasVertex*& out);
    uint32_t* add_indices(DrawCommand& cmd, size_t n);
    const ShaderMaterial* current_material() const { return _mat.back().get(); }
    bool material_hidden() const;
    uint32_t pack(Color c) const;

    void fill_convex(const glm::vec2* pts, size_t n, const uint32_t* colors, bool per_point);
    void stroke(const glm::vec2* pts, size_t n, const uint32_t* colors, bool per_point_color,
                const float* half_widths, bool closed);
    void fill_ring(glm::vec2 c, float r_in, float r_out, uint32_t color);
    // Outline of a rect with elliptical corners (radii[k] = x and y radius of corner k, TL TR BR BL),
    // segs[k] arc segments per corner (0: sharp corner), clockwise from the top-left.
    static void rounded_outline(const Rect2& rect, const glm::vec2 radii[4], const int segs[4], std::vector<glm::vec2>& out);
    void corner_segments(const glm::vec2 radii[4], int segs[4]) const;
    // A quad (corners clockwise from the one at uv.position / local.position) less what is
    // covered; `size` is the command's SIZE.
    void textured_quad(const Texture* tex, const ShaderMaterial* mat, const glm::vec2 corners[4], const Rect2& uv,
                       const Rect2& local, glm::vec2 size, uint32_t color);
    void keep(const std::shared_ptr<const void>& p, const void*& last);
    void fill_triangles(const glm::vec2* pts, size_t n, const uint32_t* colors, bool per_point, const glm::vec2* uvs,
                        const std::vector<uint32_t>& tris, const Texture* tex);

    glm::vec2 _viewport{0.0f};
    float _feather = 1.0f; // feather width in viewport pixels
    bool _aa = true;

    Buffer<CanvasVertex> _verts;
    Buffer<uint32_t> _idx;
    std::vector<CanvasLayer> _layers;
    size_t _layer = 0;
    std::vector<LayerSave> _layer_stack;
    std::vector<Transform2D> _xf;
    std::vector<Color> _mod;
    std::vector<MaterialRef> _mat;
    std::vector<Clip> _clip;
    Rect2 _covered;
    // Textures and materials drawn this frame stay alive until the next begin().
    std::vector<std::shared_ptr<const void>> _keep;
    const void* _last_kept_tex = nullptr;
    const void* _last_kept_mat = nullptr;
    std::vector<glm::vec2> _scratch_pts, _scratch_pts2;
    std::vector<uint32_t> _scratch_cols;
    std::vector<float> _scratch_w;
    std::vector<uint32_t> _scratch_idx;
    std::vector<uint32_t> _in_cols;
    std::vector<float> _in_w;
    std::vector<glm::vec2> _seg_dirs;
    TextLayout _text_layout;                               // draw_text's
    std::vector<glm::vec2> _rings[4];                      // draw_rounded_shadow's outlines (and hole)
    std::vector<std::vector<DrawCommand>> _spare_commands; // from layers of earlier frames
};

} // namespace kel
