/*
 * Turns 2D draw calls into one vertex buffer and one index buffer for the frame, plus a list of
 * draw commands per layer. begin() resets the frame; each shape then moves its points to viewport
 * space with the top of the transform stack, packs its colour with the top modulate, gets a batch
 * from command() and appends vertices and indices to it. command() must come before add_indices(),
 * because a batch is a contiguous run of the index buffer. The scratch vectors are members shared
 * by the shape methods, so their contents last only for one call. layers_in_order() hands the
 * result over, lowest depth first.
 */
#include "engine/gfx/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/gfx/Triangulate.h"

namespace kel {

// Anti-aliasing: every filled shape is drawn as its outline inset by half a pixel at full
// alpha plus a fringe to half a pixel outside at zero alpha, which approximates exact pixel
// coverage. Lines get the same fringe on both sides; lines thinner than a pixel keep a
// one-pixel footprint and fade their alpha instead. All of it is computed after the
// transform, in viewport pixels.

namespace {

constexpr float PI = 3.14159265358979323846f;

// Alpha sits in the top byte. The colour bytes stay, so a fringe fades only in alpha and does not
// drift towards black on its way out.
inline uint32_t transparent_of(uint32_t c) { return c & 0x00ffffffu; }

inline uint32_t scale_alpha(uint32_t c, float k) {
    uint32_t a = c >> 24;
    // The added 0.5 rounds to nearest, and the clamp keeps the conversion to an integer in range
    // for a factor below 0 or above 1. Alpha 255 with k 0.5 gives 127.5 + 0.5 = 128.
    uint32_t na = uint32_t(std::clamp(float(a) * k + 0.5f, 0.0f, 255.0f));
    return (c & 0x00ffffffu) | (na << 24);
}

inline glm::vec2 perp(glm::vec2 v) { return {-v.y, v.x}; }

// Writes a vertex field by field: building a temporary and copying it costs a store-forwarding
// stall per vertex, which showed up as the hottest spot of frame building.
inline void put(CanvasVertex* v, glm::vec2 pos, glm::vec2 uv, uint32_t color, glm::vec2 local) {
    v->pos = pos;
    v->uv = uv;
    v->color = color;
    v->local = local;
}

inline glm::vec2 normalized(glm::vec2 v) {
    float l = std::sqrt(v.x * v.x + v.y * v.y);
    // A zero vector stays zero instead of becoming NaN, so a zero-length edge adds nothing to a
    // miter and the neighbouring edge alone sets the direction.
    return l > 0.0f ? v / l : glm::vec2(0.0f);
}

// Offset direction at a corner whose edges have unit normals n0 and n1: moving a point by
// m * d keeps both adjacent edges d away from their old lines. Very sharp corners are capped.
inline glm::vec2 miter(glm::vec2 n0, glm::vec2 n1) {
    // For unit normals, d is 1 plus the cosine of the angle between them. On a straight run d is 2
    // and the result is the normal itself; at a right angle with normals (1,0) and (0,1), d is 1
    // and the result is (1,1), one unit along each normal. The floor of 0.1 limits the result to a
    // length of about 4.5, so a near reversal cannot throw a spike across the screen.
    float d = 1.0f + n0.x * n1.x + n0.y * n1.y;
    if (d < 0.1f) d = 0.1f;
    return (n0 + n1) / d;
}

const std::vector<glm::vec2>& unit_circle(int n) {
    // One table per segment count, filled on first use and kept for the life of the program. The
    // 257 slots cover n from 0 to 256, which matches the upper limit of circle_segments(); raising
    // that limit means growing this table too.
    static std::vector<std::vector<glm::vec2>> tables(257);
    auto& t = tables[size_t(n)];
    if (t.empty()) {
        t.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            double a = 2.0 * 3.14159265358979323846 * i / n;
            t[size_t(i)] = {float(std::cos(a)), float(std::sin(a))};
        }
    }
    return t;
}

// The corners must be given in order round the quad, since both triangles share the a-c diagonal.
// The caller moves its pointer on by the 6 indices written.
inline void quad(uint32_t* o, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    o[0] = a; o[1] = b; o[2] = c;
    o[3] = a; o[4] = c; o[5] = d;
}

} // namespace

int Canvas::circle_segments(float radius_px) {
    // Enough segments that each chord stays within 0.3 px of the true circle:
    // n = pi / acos(1 - e / r), and acos(1 - x) ~ sqrt(2x) (slightly more segments, never fewer).
    constexpr float MAX_ERROR = 0.3f;
    // Written as a negated comparison so that a NaN radius also takes this branch and never
    // reaches the conversion to int.
    if (!(radius_px > MAX_ERROR)) return 8;
    float n = std::ceil(PI * std::sqrt(radius_px / (2.0f * MAX_ERROR)));
    int segs = int(std::clamp(n, 8.0f, 256.0f));
    // Rounds up to a multiple of four so that corner_segments() can take an exact quarter. A
    // radius of 10 px gives pi * sqrt(10 / 0.6) = 12.8, then 13, then 16. From a radius of about
    // 3984 px the cap of 256 holds the count, and the 0.3 px bound no longer applies.
    return std::min(256, (segs + 3) & ~3);
}

// Runs a first begin() so that the state stacks and the base layer exist at once; the other
// methods call back() on those stacks without checking for an empty one.
Canvas::Canvas() { begin({0, 0}); }

// ---- Frame ------------------------------------------------------------------------------

void Canvas::begin(glm::vec2 viewport_size, float pixel_ratio) {
    _viewport = viewport_size;
    // The width of one device pixel in viewport units: a pixel ratio of 2 gives 0.5, so fringes
    // stay one physical pixel wide. A ratio of zero or less falls back to 1.
    _feather = pixel_ratio > 0.0f ? 1.0f / pixel_ratio : 1.0f;
    _verts.clear();
    _idx.clear();
    // Layers pushed last frame give their command arrays back, so a steady frame reuses them.
    for (size_t i = 1; i < _layers.size(); ++i) {
        _layers[i].commands.clear();
        _spare_commands.push_back(std::move(_layers[i].commands));
    }
    // Layer 0 is the base layer. It survives from frame to frame and only has its commands
    // cleared, so that it keeps their storage; on the first call this resize creates it.
    _layers.resize(1);
    _layers[0].commands.clear();
    _layers[0].depth = 0;
    _layers[0].order = 0;
    _layer = 0;
    _layer_stack.clear();
    _xf.assign(1, Transform2D::identity());
    _mod.assign(1, Color::white());
    _mat.assign(1, nullptr);
    _clip.assign(1, Clip{});
    _keep.clear();
    // Must be reset together with _keep. Otherwise the first texture of the new frame, if it was
    // the last one of the old frame, would be taken as already held while nothing holds it any
    // more.
    _last_kept_tex = _last_kept_mat = nullptr;
}

// ---- Layers -----------------------------------------------------------------------------

void Canvas::push_layer(int depth, const Transform2D& camera) {
    // Saves the stack heights, not their contents. pop_layer() cuts the stacks back to these
    // heights, so pushes left open inside the layer do not leak into the layer below.
    _layer_stack.push_back({_layer, _xf.size(), _mod.size(), _mat.size(), _clip.size(), _covered});
    // What is covered in the outer layer says nothing about this one, so the layer starts with
    // nothing covered; pop_layer() puts the old rectangle back.
    _covered = Rect2();
    CanvasLayer l;
    l.depth = depth;
    // The position in creation order, which breaks ties between layers of equal depth. The base
    // layer has 0, so the first pushed layer gets 1 and draws over the base when both have depth
    // 0.
    l.order = int(_layers.size());
    if (!_spare_commands.empty()) {
        l.commands = std::move(_spare_commands.back());
        _spare_commands.pop_back();
    }
    _layers.push_back(std::move(l));
    _layer = _layers.size() - 1;
    // The camera is pushed as it is, not multiplied onto the current transform. With the fresh
    // modulate, material and clip below, the layer inherits no drawing state from the code that
    // opened it.
    _xf.push_back(camera);
    _mod.push_back(Color::white());
    _mat.push_back(nullptr);
    _clip.push_back(Clip{});
}

void Canvas::pop_layer() {
    // A call without a matching push_layer() is ignored, so the base layer cannot be popped.
    if (_layer_stack.empty()) return;
    LayerSave s = _layer_stack.back();
    _layer_stack.pop_back();
    _layer = s.layer;
    _xf.resize(s.xf);
    _mod.resize(s.mod);
    _mat.resize(s.mat);
    _clip.resize(s.clip);
    _covered = s.covered;
}

// ---- State ------------------------------------------------------------------------------

void Canvas::push_transform(const Transform2D& t) { _xf.push_back(_xf.back() * t); }
// The last entry stays on the stack, as in the other pop methods, because the draw calls read
// back() without a check.
void Canvas::pop_transform() { if (_xf.size() > 1) _xf.pop_back(); }
void Canvas::push_modulate(Color c) { _mod.push_back(_mod.back() * c); }
void Canvas::pop_modulate() { if (_mod.size() > 1) _mod.pop_back(); }
void Canvas::push_material(MaterialRef m) { _mat.push_back(std::move(m)); }
void Canvas::pop_material() { if (_mat.size() > 1) _mat.pop_back(); }

void Canvas::push_clip(const Rect2& r) {
    const Transform2D& t = _xf.back();
    glm::vec2 a = t.xform(r.position), b = t.xform({r.end().x, r.position.y});
    glm::vec2 c = t.xform(r.end()), d = t.xform({r.position.x, r.end().y});
    // Clips are axis-aligned in viewport space, so a rotated rectangle is widened to the box round
    // its four corners: a 10 by 10 rectangle turned by 45 degrees clips to about 14.1 by 14.1.
    // Since the result is already transformed, later transform changes do not move the clip.
    glm::vec2 lo = glm::min(glm::min(a, b), glm::min(c, d));
    glm::vec2 hi = glm::max(glm::max(a, b), glm::max(c, d));
    Clip clip{true, Rect2(lo, hi - lo)};
    // A nested clip can only narrow the one around it. The stack stores the finished intersection,
    // so command() needs to look at the top entry alone.
    if (_clip.back().on) clip.rect = clip.rect.intersection(_clip.back().rect);
    _clip.push_back(clip);
}

void Canvas::pop_clip() { if (_clip.size() > 1) _clip.pop_back(); }

bool Canvas::material_hidden() const {
    const ShaderMaterial* m = current_material();
    // No material at all counts as visible and means built-in drawing; only a material that is set
    // but not drawable hides the shape.
    return m && !m->drawable();
}

// The modulate is baked into the vertex colour at the time of the draw call, so a tint change
// needs no new batch and does not affect shapes already added.
uint32_t Canvas::pack(Color c) const { return (c * _mod.back()).to_rgba8(); }

// ---- batching ---------------------------------------------------------------------------

void Canvas::keep(const std::shared_ptr<const void>& p, const void*& last) {
    // Commands store raw pointers, and the shared pointers in _keep hold their targets alive until
    // the next begin(). Only a repeat of the last pointer is skipped; alternating between two
    // textures stores them again each time, which costs a little memory but keeps the lifetime
    // right.
    if (!p || p.get() == last) return;
    last = p.get();
    _keep.push_back(p);
}

DrawCommand& Canvas::command(const Texture* tex, const ShaderMaterial* mat, glm::vec2 size, bool force_new) {
    CanvasLayer& layer = _layers[_layer];
    BlendMode blend = mat ? mat->blend : BlendMode::NORMAL;
    // A material without its own program is the built-in shader: only its blend matters.
    const ShaderMaterial* prog_mat = (mat && mat->program()) ? mat : nullptr;
    const Clip& clip = _clip.back();
    if (!force_new && !layer.commands.empty()) {
        DrawCommand& b = layer.commands.back();
        // A batch can grow only while it ends exactly at the end of the index buffer. If it covers
        // indices 0 to 5 and another layer then adds 6, the buffer ends at 12, not 6, and a new
        // command is needed. The clip rectangle counts only while clipping is on, and size only
        // for a material with its own program, so rectangles of different sizes still merge under
        // the built-in shader.
        if (b.first_index + b.index_count == _idx.size() && b.texture == tex && b.material == prog_mat &&
            b.blend == blend && b.clipped == clip.on && (!clip.on || b.clip == clip.rect) &&
            (!prog_mat || b.size == size))
            return b;
    }
    DrawCommand c;
    c.texture = tex;
    c.material = prog_mat;
    c.blend = blend;
    c.clipped = clip.on;
    c.clip = clip.rect;
    c.size = size;
    // The range starts at the current end of the index buffer, which is why the shape methods call
    // command() before add_indices().
    c.first_index = uint32_t(_idx.size());
    layer.commands.push_back(c);
    // The reference points into the layer's command list, and another command() call may move that
    // list. Callers finish their indices before asking for the next command.
    return layer.commands.back();
}

uint32_t Canvas::add_vertices(size_t n, CanvasVertex*& out) {
    // Returns the index of the first new vertex within the whole frame's buffer, so indices are
    // absolute and a batch may span several shapes. The out pointer addresses the same vertices,
    // and callers fill them before they ask for more.
    size_t base = _verts.size();
    out = _verts.grow(n);
    return uint32_t(base);
}

uint32_t* Canvas::add_indices(DrawCommand& cmd, size_t n) {
    // Grows the batch and the buffer by the same n, so the caller must write exactly n indices.
    // The check in command() that a batch ends at the buffer's end depends on the two staying
    // equal.
    cmd.index_count += uint32_t(n);
    return _idx.grow(n);
}

// ---- shape builders (viewport space) ----------------------------------------------------

void Canvas::fill_convex(const glm::vec2* p, size_t n, const uint32_t* cols, bool per_point) {
    if (n < 3) return;
    const ShaderMaterial* mat = current_material();
    DrawCommand& cmd = command(nullptr, mat, {0, 0});
    CanvasVertex* v;
    const glm::vec2 zero(0.0f);
    if (!_aa) {
        uint32_t base = add_vertices(n, v);
        for (size_t i = 0; i < n; ++i) put(v + (i), p[i], zero, cols[per_point ? i : 0], p[i]);
        uint32_t* o = add_indices(cmd, (n - 2) * 3);
        for (size_t i = 1; i + 1 < n; ++i) { *o++ = base; *o++ = base + uint32_t(i); *o++ = base + uint32_t(i + 1); }
        return;
    }
    // Twice the signed area, from the cross products of neighbouring points. The square (0,0),
    // (1,0), (1,1), (0,1) gives 2, and perp() of its first edge is (0,1), which points inside, so
    // the sign is flipped. A mirroring transform reverses the winding, so the side is worked out
    // for each shape.
    double area = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const glm::vec2& a = p[i];
        const glm::vec2& b = p[i + 1 == n ? 0 : i + 1];
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    const float out_sign = area > 0 ? -1.0f : 1.0f; // perp() points inward for positive area
    const float hf = 0.5f * _feather;
    // Two vertices per point: the even one is the inset, opaque corner and the odd one is the
    // outer, transparent corner. The index code below relies on this pairing.
    uint32_t base = add_vertices(n * 2, v);
    glm::vec2 prev_n = out_sign * perp(normalized(p[0] - p[n - 1]));
    for (size_t i = 0; i < n; ++i) {
        glm::vec2 next = p[i + 1 == n ? 0 : i + 1];
        glm::vec2 nn = out_sign * perp(normalized(next - p[i]));
        glm::vec2 m = miter(prev_n, nn) * hf;
        uint32_t c = cols[per_point ? i : 0];
        // With a feather of 1, the corner (0,0) of a square that extends to the right and down has
        // m = (-0.5,-0.5): the opaque vertex lands at (0.5,0.5) and the clear one at (-0.5,-0.5).
        // The local value stays the unshifted point for both.
        put(v + (2 * i), p[i] - m, zero, c, p[i]);
        put(v + (2 * i + 1), p[i] + m, zero, transparent_of(c), p[i]);
        prev_n = nn;
    }
    // The fan takes n - 2 triangles over the inset points, and the fringe one quad per edge. A
    // rectangle thus needs 8 vertices and 6 + 24 = 30 indices.
    uint32_t* o = add_indices(cmd, (n - 2) * 3 + n * 6);
    for (size_t i = 1; i + 1 < n; ++i) {
        *o++ = base; *o++ = base + uint32_t(2 * i); *o++ = base + uint32_t(2 * i + 2);
    }
    for (size_t i = 0; i < n; ++i) {
        uint32_t a = base + uint32_t(2 * i), b = base + uint32_t(2 * ((i + 1) % n));
        quad(o, a, a + 1, b + 1, b);
        o += 6;
    }
}

void Canvas::fill_ring(glm::vec2 c, float r_in, float r_out, uint32_t col) {
    // Circle outline in viewport space, centre c, from r_in to r_out.
    const ShaderMaterial* mat = current_material();
    DrawCommand& cmd = command(nullptr, mat, {0, 0});
    // The outer radius sets the count for both edges, because they share one set of directions and
    // each inner point must pair with an outer one.
    const int n = circle_segments(r_out);
    const auto& dirs = unit_circle(n);
    const glm::vec2 zero(0.0f);
    CanvasVertex* v;
    if (!_aa) {
        uint32_t base = add_vertices(size_t(n) * 2, v);
        for (int i = 0; i < n; ++i) {
            glm::vec2 d = dirs[size_t(i)];
            put(v + (2 * i), c + d * r_in, zero, col, c + d * r_in);
            put(v + (2 * i + 1), c + d * r_out, zero, col, c + d * r_out);
        }
        uint32_t* o = add_indices(cmd, size_t(n) * 6);
        for (int i = 0; i < n; ++i) {
            uint32_t a = base + uint32_t(2 * i), b = base + uint32_t(2 * ((i + 1) % n));
            quad(o, a, a + 1, b + 1, b);
            o += 6;
        }
        return;
    }
    const float hf = 0.5f * _feather;
    float r1 = r_in + hf, r2 = r_out - hf;
    // Insetting both edges by half a feather makes them cross when the ring is thinner than one
    // feather. With a feather of 1 and radii 9.8 and 10.2, r1 is 10.3 and r2 is 9.7; both become
    // 10 and the alpha is scaled by 0.4.
    if (r1 > r2) {
        // Thinner than a pixel: keep a pixel-wide footprint, fade by the real width.
        float mid = (r_in + r_out) * 0.5f;
        col = scale_alpha(col, (r_out - r_in) / _feather);
        r1 = r2 = mid;
    }
    // The inner fringe stops at the centre; a negative radius would put its points on the far side
    // of the circle.
    float r0 = std::max(0.0f, r_in - hf), r3 = r_out + hf;
    uint32_t clear = transparent_of(col);
    // Four circles per direction, from the inside out: clear, solid, solid, clear. They bound
    // three bands, which gives 3 quads or 18 indices per segment.
    uint32_t base = add_vertices(size_t(n) * 4, v);
    for (int i = 0; i < n; ++i) {
        glm::vec2 d = dirs[size_t(i)];
        put(v + (4 * i + 0), c + d * r0, zero, clear, c + d * r0);
        put(v + (4 * i + 1), c + d * r1, zero, col, c + d * r1);
        put(v + (4 * i + 2), c + d * r2, zero, col, c + d * r2);
        put(v + (4 * i + 3), c + d * r3, zero, clear, c + d * r3);
    }
    uint32_t* o = add_indices(cmd, size_t(n) * 18);
    for (int i = 0; i < n; ++i) {
        uint32_t a = base + uint32_t(4 * i), b = base + uint32_t(4 * ((i + 1) % n));
        for (uint32_t k = 0; k < 3; ++k) {
            quad(o, a + k, a + k + 1, b + k + 1, b + k);
            o += 6;
        }
    }
}

void Canvas::stroke(const glm::vec2* p_in, size_t n_in, const uint32_t* cols_in, bool per_point_color,
                    const float* hw_in, bool closed) {
    // Drop repeated points: they have no direction.
    auto& p = _scratch_pts2;
    auto& cols = _scratch_cols;
    auto& hw = _scratch_w;
    p.clear(); cols.clear(); hw.clear();
    for (size_t i = 0; i < n_in; ++i) {
        if (!p.empty()) {
            glm::vec2 d = p_in[i] - p.back();
            // Compares the squared distance, so points closer than 1e-5 px count as one. The first
            // of them stays, with its own colour and width; the distance is measured from the last
            // point kept, so a run of tiny moves is not lost for good.
            if (d.x * d.x + d.y * d.y < 1e-10f) continue;
        }
        p.push_back(p_in[i]);
        cols.push_back(cols_in[per_point_color ? i : 0]);
        hw.push_back(hw_in[i]);
    }
    if (closed && p.size() > 2) {
        glm::vec2 d = p.front() - p.back();
        // A caller may close the loop by repeating the first point. The closing segment is added
        // below anyway, so the copy goes; left in, it would make a segment of zero length with no
        // direction.
        if (d.x * d.x + d.y * d.y < 1e-10f) { p.pop_back(); cols.pop_back(); hw.pop_back(); }
    }
    const size_t n = p.size();
    if (n < 2) return;
    // Closing a two-point line would only draw the same segment again on its way back, so it is
    // treated as open and gets end caps.
    if (n == 2) closed = false;
    const size_t segs = closed ? n : n - 1;

    const ShaderMaterial* mat = current_material();
    DrawCommand& cmd = command(nullptr, mat, {0, 0});
    const float hf = 0.5f * _feather;
    const glm::vec2 zero(0.0f);
    const size_t per = _aa ? 4 : 2;
    const bool caps = _aa && !closed;
    CanvasVertex* v;
    // With anti-aliasing, four vertices run across the line at each point: clear, solid, solid,
    // clear. The 8 extra ones are a second row of four for each end and stand after all the
    // points, so that the regular rows keep the index i * per.
    uint32_t base = add_vertices(n * per + (caps ? 8 : 0), v);

    auto& dirs = _seg_dirs;
    dirs.resize(n);
    for (size_t i = 0; i < segs; ++i) dirs[i] = normalized(p[(i + 1) % n] - p[i]);
    const glm::vec2 first_dir = dirs[0], last_dir = dirs[segs - 1];
    for (size_t i = 0; i < n; ++i) {
        glm::vec2 m;
        bool has_prev = closed || i > 0, has_next = closed || i + 1 < n;
        // An inner point joins its two segments with a miter. The end points of an open line have
        // one segment only and use its normal; dirs holds no direction for the last point then, so
        // that point reads the one before it.
        if (has_prev && has_next) m = miter(perp(dirs[(i + n - 1) % n]), perp(dirs[i]));
        else m = perp(has_next ? dirs[i] : dirs[i - 1]);
        float h = hw[i];
        uint32_t c = cols[i];
        if (!_aa) {
            put(v + (2 * i), p[i] + m * h, zero, c, p[i]);
            put(v + (2 * i + 1), p[i] - m * h, zero, c, p[i]);
            continue;
        }
        float core, outer;
        // The solid core and the fringe together carry the line's true width. For a half width of
        // 0.25 with hf 0.5 there is no core: outer is 0.75 and the alpha is scaled by 0.5 / 0.75 =
        // 0.67, so the triangular profile sums to 0.75 * 0.67 = 0.5, the real width. At h equal to
        // hf the factor is 1, and the two branches meet without a jump.
        if (h >= hf) {
            core = h - hf;
            outer = h + hf;
        } else {
            core = 0.0f;
            outer = h + hf;
            c = scale_alpha(c, 2.0f * h / outer);
        }
        uint32_t clear = transparent_of(c);
        put(v + (4 * i + 0), p[i] + m * outer, zero, clear, p[i]);
        put(v + (4 * i + 1), p[i] + m * core, zero, c, p[i]);
        put(v + (4 * i + 2), p[i] - m * core, zero, c, p[i]);
        put(v + (4 * i + 3), p[i] - m * outer, zero, clear, p[i]);
    }
    if (caps) {
        // Fade the two ends over half a pixel past the end points.
        for (int end = 0; end < 2; ++end) {
            size_t src = end == 0 ? 0 : n - 1;
            glm::vec2 shift = end == 0 ? -first_dir * hf : last_dir * hf;
            for (size_t k = 0; k < 4; ++k) {
                // Reads back the row just written for the end point, so this must follow the loop
                // above. The copies move half a feather outwards along the line and lose their
                // alpha.
                const CanvasVertex& from = v[4 * src + k];
                put(v + (n * 4 + size_t(end) * 4 + k), from.pos + shift, from.uv, transparent_of(from.color), from.local);
            }
        }
    }
    // Three quads per segment with anti-aliasing and one without; each cap adds three quads, 18
    // indices. The loops below must write exactly this many.
    uint32_t* o = add_indices(cmd, segs * (per == 4 ? 18 : 6) + (caps ? 36 : 0));
    for (size_t s = 0; s < segs; ++s) {
        uint32_t a = base + uint32_t(s * per), b = base + uint32_t(((s + 1) % n) * per);
        // Joins neighbouring vertices of two rows. Four vertices across make three strips, two
        // make one, so the same loop serves both modes.
        for (uint32_t k = 0; k + 1 < per; ++k) {
            quad(o, a + k, a + k + 1, b + k + 1, b + k);
            o += 6;
        }
    }
    if (caps) {
        for (int end = 0; end < 2; ++end) {
            uint32_t a = base + uint32_t(end == 0 ? 0 : (n - 1) * 4);
            uint32_t b = base + uint32_t(n * 4 + size_t(end) * 4);
            for (uint32_t k = 0; k < 3; ++k) {
                quad(o, a + k, a + k + 1, b + k + 1, b + k);
                o += 6;
            }
        }
    }
}

// ---- Shapes -----------------------------------------------------------------------------

void Canvas::draw_disc(glm::vec2 center, float radius, Color color) {
    if (!(radius > 0.0f) || material_hidden()) return;
    const Transform2D& t = _xf.back();
    uint32_t col = pack(color);
    // Under a skew or uneven scale a circle becomes an ellipse, so its rim points are transformed
    // one by one and filled as a convex polygon. The longer transformed axis sets the segment
    // count, so the flatter part gets more than it needs rather than the wide part too few.
    if (!t.is_similarity()) {
        float r_px = radius * std::max(glm::length(t.x), glm::length(t.y));
        int n = circle_segments(r_px);
        const auto& dirs = unit_circle(n);
        auto& pts = _scratch_pts;
        pts.resize(size_t(n));
        for (int i = 0; i < n; ++i) pts[size_t(i)] = t.xform(center + dirs[size_t(i)] * radius);
        fill_convex(pts.data(), pts.size(), &col, false);
        return;
    }
    glm::vec2 c = t.xform(center);
    float r = radius * t.average_scale();
    const int n = circle_segments(r);
    const auto& dirs = unit_circle(n);
    const ShaderMaterial* mat = current_material();
    DrawCommand& cmd = command(nullptr, mat, {0, 0});
    const glm::vec2 zero(0.0f);
    CanvasVertex* v;
    if (!_aa) {
        uint32_t base = add_vertices(size_t(n) + 1, v);
        put(v + (0), c, zero, col, c);
        for (int i = 0; i < n; ++i) put(v + (i + 1), c + dirs[size_t(i)] * r, zero, col, c);
        uint32_t* o = add_indices(cmd, size_t(n) * 3);
        for (int i = 0; i < n; ++i) {
            *o++ = base; *o++ = base + 1 + uint32_t(i); *o++ = base + 1 + uint32_t((i + 1) % n);
        }
        return;
    }
    const float hf = 0.5f * _feather;
    float ri = r - hf, ro = r + hf;
    // A disc smaller than half a feather has no solid rim left. With r 0.25 and hf 0.5 the inner
    // radius becomes 0, the fringe still reaches 0.75 and the alpha is halved, so tiny discs fade
    // out instead of vanishing suddenly.
    if (ri < 0.0f) {
        col = scale_alpha(col, r / hf);
        ri = 0.0f;
    }
    uint32_t clear = transparent_of(col);
    uint32_t base = add_vertices(size_t(n) * 2 + 1, v);
    put(v + (0), c, zero, col, c);
    for (int i = 0; i < n; ++i) {
        glm::vec2 d = dirs[size_t(i)];
        put(v + (1 + 2 * i), c + d * ri, zero, col, c);
        put(v + (2 + 2 * i), c + d * ro, zero, clear, c);
    }
    uint32_t* o = add_indices(cmd, size_t(n) * 9);
    for (int i = 0; i < n; ++i) {
        // Vertex 0 is the centre, so the pairs of inner and outer rim points start at base + 1.
        // Each segment takes one fan triangle and one fringe quad, 9 indices.
        uint32_t a = base + 1 + uint32_t(2 * i), b = base + 1 + uint32_t(2 * ((i + 1) % n));
        *o++ = base; *o++ = a; *o++ = b;
        quad(o, a, a + 1, b + 1, b);
        o += 6;
    }
}

void Canvas::draw_circle(glm::vec2 center, float radius, Color color, float width) {
    if (!(radius > 0.0f) || !(width > 0.0f) || material_hidden()) return;
    const Transform2D& t = _xf.back();
    uint32_t col = pack(color);
    if (t.is_similarity()) {
        float s = t.average_scale();
        float r = radius * s, hw = width * s * 0.5f;
        // The outline is centred on the radius: radius 10 and width 4 under a scale of 2 give a
        // ring from 16 to 24. When the width exceeds the diameter, the inner radius stops at 0 and
        // the ring becomes a full disc.
        fill_ring(t.xform(center), std::max(0.0f, r - hw), r + hw, col);
        return;
    }
    int n = circle_segments(radius * std::max(glm::length(t.x), glm::length(t.y)));
    const auto& dirs = unit_circle(n);
    auto& pts = _scratch_pts;
    pts.resize(size_t(n));
    for (int i = 0; i < n; ++i) pts[size_t(i)] = t.xform(center + dirs[size_t(i)] * radius);
    // The stroke keeps one even width, taken from the average scale, although the ellipse itself
    // is stretched unevenly.
    _in_w.assign(size_t(n), width * t.average_scale() * 0.5f);
    stroke(pts.data(), pts.size(), &col, false, _in_w.data(), true);
}

void Canvas::draw_arc(glm::vec2 center, float radius, float start_angle, float end_angle, Color color, float width,
                      int point_count) {
    if (!(radius > 0.0f) || !(width > 0.0f) || material_hidden()) return;
    float sweep = end_angle - start_angle;
    // A full turn or more is drawn as a closed circle. As an open stroke it would show two faded
    // ends meeting at the start angle.
    if (std::fabs(sweep) >= 2.0f * PI - 1e-6f) {
        draw_circle(center, radius, color, width);
        return;
    }
    const Transform2D& t = _xf.back();
    float s = t.average_scale();
    if (point_count <= 1) {
        int full = circle_segments(radius * s);
        // Takes the arc's share of a full circle's segments, plus one point to end the last
        // segment. A quarter turn of a 32-segment circle gets 8 segments and 9 points. At least
        // two points keep the division for step valid; with a sweep of zero they coincide and
        // stroke() draws nothing.
        point_count = std::max(2, int(std::ceil(full * std::fabs(sweep) / (2.0f * PI))) + 1);
    }
    auto& pts = _scratch_pts;
    pts.resize(size_t(point_count));
    // Step round the arc by rotating the radius vector (one sin/cos pair for the whole arc).
    const float step = sweep / float(point_count - 1);
    const float cs = std::cos(step), sn = std::sin(step);
    glm::vec2 d(std::cos(start_angle), std::sin(start_angle));
    for (int i = 0; i < point_count; ++i) {
        pts[size_t(i)] = t.xform(center + d * radius);
        // Both components are computed from the old d before the assignment. Split into two
        // statements, the second would use the new x and the radius would change along the arc.
        d = {d.x * cs - d.y * sn, d.x * sn + d.y * cs};
    }
    uint32_t col = pack(color);
    _in_w.assign(size_t(point_count), width * s * 0.5f);
    stroke(pts.data(), pts.size(), &col, false, _in_w.data(), false);
}

void Canvas::draw_line(glm::vec2 from, glm::vec2 to, Color color, float width) {
    if (!(width > 0.0f) || material_hidden()) return;
    const Transform2D& t = _xf.back();
    glm::vec2 pts[2] = {t.xform(from), t.xform(to)};
    float h = width * t.average_scale() * 0.5f;
    float hw[2] = {h, h};
    uint32_t col = pack(color);
    // A line whose ends fall on the same pixel position draws nothing, since stroke() drops the
    // second point as a repeat.
    stroke(pts, 2, &col, false, hw, false);
}

void Canvas::draw_polyline(std::span<const glm::vec2> points, Color color, float width, bool closed) {
    draw_polyline(points, std::span<const Color>(&color, 1), {}, width, closed);
}

void Canvas::draw_polyline(std::span<const glm::vec2> points, std::span<const Color> colors,
                           std::span<const float> widths, float width, bool closed) {
    if (points.size() < 2 || colors.empty() || material_hidden()) return;
    const Transform2D& t = _xf.back();
    float s = t.average_scale();
    auto& pts = _scratch_pts;
    pts.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) pts[i] = t.xform(points[i]);
    auto& cols = _in_cols;
    // Colours count per point only when there are enough for all of them; a shorter list is used
    // for its first entry alone. The same rule holds for widths below, where a short list is
    // ignored in favour of the single width.
    cols.resize(colors.size() >= points.size() ? points.size() : 1);
    for (size_t i = 0; i < cols.size(); ++i) cols[i] = pack(colors[i]);
    auto& hw = _in_w;
    hw.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        hw[i] = (widths.size() >= points.size() ? widths[i] : width) * s * 0.5f;
    stroke(pts.data(), pts.size(), cols.data(), cols.size() > 1, hw.data(), closed);
}

void Canvas::draw_rect(const Rect2& r, Color color) {
    if (!r.has_area() || material_hidden()) return;
    const Transform2D& t = _xf.back();
    glm::vec2 pts[4] = {t.xform(r.position), t.xform({r.end().x, r.position.y}), t.xform(r.end()),
                        t.xform({r.position.x, r.end().y})};
    uint32_t col = pack(color);
    fill_convex(pts, 4, &col, false);
}

// The stroke is centred on the edge, so half of the width lies outside the rectangle and half
// inside it.
void Canvas::draw_rect_outline(const Rect2& r, Color color, float width) {
    glm::vec2 pts[4] = {r.position, {r.end().x, r.position.y}, r.end(), {r.position.x, r.end().y}};
    draw_polyline(pts, color, width, true);
}

bool Canvas::draw_polygon(std::span<const glm::vec2> points, Color color) {
    return draw_polygon(points, std::span<const Color>(&color, 1));
}

bool Canvas::draw_polygon(std::span<const glm::vec2> points, std::span<const Color> colors,
                          std::span<const glm::vec2> uvs, const TextureRef& texture) {
    if (points.size() < 3 || colors.empty() || material_hidden()) return false;
    auto& tris = _scratch_idx;
    tris.clear();
    // Triangulates the untransformed points and reuses the result for the transformed ones, as the
    // triangles are only indices into the list. When it fails, the method returns false before a
    // command or vertex has been added.
    if (!triangulate_polygon(points, tris)) return false;
    const Transform2D& t = _xf.back();
    auto& pts = _scratch_pts;
    pts.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) pts[i] = t.xform(points[i]);
    bool per_point = colors.size() >= points.size();
    auto& cols = _in_cols;
    cols.resize(per_point ? points.size() : 1);
    for (size_t i = 0; i < cols.size(); ++i) cols[i] = pack(colors[i]);
    keep(texture, _last_kept_tex);
    fill_triangles(pts.data(), pts.size(), cols.data(), per_point, uvs.size() >= points.size() ? uvs.data() : nullptr,
                   tris, texture.get());
    return true;
}

// Expects p as the outline in order round the shape, because the fringe runs along neighbouring
// points; tris only covers the interior and may index the points in any order.
void Canvas::fill_triangles(const glm::vec2* p, size_t n, const uint32_t* cols, bool per_point, const glm::vec2* uvs,
                            const std::vector<uint32_t>& tris, const Texture* tex) {
    const ShaderMaterial* mat = current_material();
    DrawCommand& cmd = command(tex, mat, {0, 0});
    const glm::vec2 zero(0.0f);
    CanvasVertex* v;
    if (!_aa) {
        uint32_t base = add_vertices(n, v);
        for (size_t i = 0; i < n; ++i) put(v + (i), p[i], uvs ? uvs[i] : zero, cols[per_point ? i : 0], p[i]);
        uint32_t* o = add_indices(cmd, tris.size());
        for (uint32_t k : tris) *o++ = base + k;
        return;
    }
    // Outward side from the winding; repeated points get no fringe direction of their own.
    double area = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const glm::vec2& a = p[i];
        const glm::vec2& b = p[(i + 1) % n];
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    const float out_sign = area > 0 ? -1.0f : 1.0f;
    const float hf = 0.5f * _feather;
    uint32_t base = add_vertices(n * 2, v);
    for (size_t i = 0; i < n; ++i) {
        size_t ip = (i + n - 1) % n, in = (i + 1) % n;
        glm::vec2 n0 = out_sign * perp(normalized(p[i] - p[ip]));
        glm::vec2 n1 = out_sign * perp(normalized(p[in] - p[i]));
        glm::vec2 m = miter(n0, n1) * hf;
        uint32_t c = cols[per_point ? i : 0];
        glm::vec2 uv = uvs ? uvs[i] : zero;
        put(v + (2 * i), p[i] - m, uv, c, p[i]);
        put(v + (2 * i + 1), p[i] + m, uv, transparent_of(c), p[i]);
    }
    uint32_t* o = add_indices(cmd, tris.size() + n * 6);
    // The inset copy of point k is vertex 2 * k, so the triangles' indices are doubled and the
    // interior uses the opaque vertices only.
    for (uint32_t k : tris) *o++ = base + 2 * k;
    for (size_t i = 0; i < n; ++i) {
        uint32_t a = base + uint32_t(2 * i), b = base + uint32_t(2 * ((i + 1) % n));
        quad(o, a, a + 1, b + 1, b);
        o += 6;
    }
}

// ---- rounded shapes ---------------------------------------------------------------------

void Canvas::rounded_outline(const Rect2& r, const glm::vec2 radii[4], const int segs[4], std::vector<glm::vec2>& out) {
    out.clear();
    const glm::vec2 lo = r.position, hi = r.end();
    const glm::vec2 corner[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
    const glm::vec2 inward[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    const float start[4] = {PI, 1.5f * PI, 0.0f, 0.5f * PI};
    for (int k = 0; k < 4; ++k) {
        if (segs[k] <= 0) { out.push_back(corner[k]); continue; }
        glm::vec2 c = corner[k] + inward[k] * radii[k];
        for (int i = 0; i <= segs[k]; ++i) {
            float a = start[k] + 0.5f * PI * float(i) / float(segs[k]);
            out.push_back(c + glm::vec2(std::cos(a), std::sin(a)) * radii[k]);
        }
    }
}

void Canvas::corner_segments(const glm::vec2 radii[4], int segs[4]) const {
    float s = _xf.back().average_scale();
    for (int k = 0; k < 4; ++k) {
        float r = std::max(radii[k].x, radii[k].y) * s;
        // A corner is a quarter of a circle, so it takes a quarter of the segments: a radius of 10
        // px gives 16 / 4 = 4. A count of 0 marks a sharp corner for rounded_outline().
        segs[k] = r > 0.0f ? std::max(2, circle_segments(r) / 4) : 0;
    }
}

namespace {
// Radii shrunk together so opposite corners never overlap.
void clamp_radii(const Rect2& r, const CornerRadii& in, glm::vec2 out[4]) {
    float tl = std::max(0.0f, in.top_left), tr = std::max(0.0f, in.top_right);
    float br = std::max(0.0f, in.bottom_right), bl = std::max(0.0f, in.bottom_left);
    float f = 1.0f;
    // One common factor for all corners keeps their proportions. In a rectangle of 100 by 40 with
    // every radius 30, the left side needs 60 but has 40, so f is 0.67 and the radii all become
    // 20.
    auto limit = [&](float len, float sum) { if (sum > len && sum > 0) f = std::min(f, len / sum); };
    limit(r.size.x, tl + tr);
    limit(r.size.x, bl + br);
    limit(r.size.y, tl + bl);
    limit(r.size.y, tr + br);
    out[0] = glm::vec2(tl * f); out[1] = glm::vec2(tr * f); out[2] = glm::vec2(br * f); out[3] = glm::vec2(bl * f);
}
} // namespace

void Canvas::draw_rounded_rect(const Rect2& rect, const CornerRadii& radii, Color color) {
    if (!rect.has_area() || material_hidden()) return;
    glm::vec2 rad[4];
    clamp_radii(rect, radii, rad);
    int segs[4];
    corner_segments(rad, segs);
    auto& pts = _scratch_pts;
    rounded_outline(rect, rad, segs, pts);
    const Transform2D& t = _xf.back();
    // Transforms the finished outline rather than the rectangle, so rotation and skew act on the
    // rounded corners too.
    for (auto& p : pts) p = t.xform(p);
    uint32_t col = pack(color);
    fill_convex(pts.data(), pts.size(), &col, false);
}

void Canvas::draw_rounded_border(const Rect2& rect, const CornerRadii& radii, const SideWidths& w, Color color) {
    if (!rect.has_area() || material_hidden()) return;
    if (w.left <= 0 && w.top <= 0 && w.right <= 0 && w.bottom <= 0) return;
    glm::vec2 rad[4];
    clamp_radii(rect, radii, rad);
    int segs[4];
    corner_segments(rad, segs);
    Rect2 inner = rect.grown(-std::max(0.0f, w.left), -std::max(0.0f, w.top), -std::max(0.0f, w.right),
                             -std::max(0.0f, w.bottom));
    // Side widths that add up to more than the rectangle would make the inner size negative; it
    // collapses to zero and the inner outline does not turn inside out.
    inner.size = glm::max(inner.size, glm::vec2(0.0f));
    // Each inner radius loses the widths of its two sides, one per axis, so uneven widths give an
    // elliptical inner corner: radius 10 with left 4 and top 2 becomes 6 by 8. Where a width
    // exceeds the radius, the corner is sharp.
    glm::vec2 irad[4] = {
        glm::max(rad[0] - glm::vec2(w.left, w.top), glm::vec2(0.0f)),
        glm::max(rad[1] - glm::vec2(w.right, w.top), glm::vec2(0.0f)),
        glm::max(rad[2] - glm::vec2(w.right, w.bottom), glm::vec2(0.0f)),
        glm::max(rad[3] - glm::vec2(w.left, w.bottom), glm::vec2(0.0f)),
    };
    auto& outer = _scratch_pts;
    auto& in = _scratch_pts2;
    rounded_outline(rect, rad, segs, outer);
    // The inner outline needs the same point count; a sharp inner corner repeats its point.
    int isegs[4];
    for (int k = 0; k < 4; ++k) isegs[k] = segs[k];
    rounded_outline(inner, irad, isegs, in);
    const Transform2D& t = _xf.back();
    for (auto& p : outer) p = t.xform(p);
    for (auto& p : in) p = t.xform(p);
    const size_t n = outer.size();
    uint32_t col = pack(color);
    const ShaderMaterial* mat = current_material();
    DrawCommand& cmd = command(nullptr, mat, {0, 0});
    const glm::vec2 zero(0.0f);
    CanvasVertex* v;
    if (!_aa) {
        uint32_t base = add_vertices(n * 2, v);
        for (size_t i = 0; i < n; ++i) {
            put(v + (2 * i), outer[i], zero, col, outer[i]);
            put(v + (2 * i + 1), in[i], zero, col, in[i]);
        }
        uint32_t* o = add_indices(cmd, n * 6);
        for (size_t i = 0; i < n; ++i) {
            uint32_t a = base + uint32_t(2 * i), b = base + uint32_t(2 * ((i + 1) % n));
            quad(o, a, a + 1, b + 1, b);
            o += 6;
        }
        return;
    }
    double area = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const glm::vec2& a = outer[i];
        const glm::vec2& b = outer[(i + 1) % n];
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    const float out_sign = area > 0 ? -1.0f : 1.0f;
    const float hf = 0.5f * _feather;
    uint32_t base = add_vertices(n * 4, v);
    for (size_t i = 0; i < n; ++i) {
        size_t ip = (i + n - 1) % n, inx = (i + 1) % n;
        glm::vec2 m = miter(out_sign * perp(normalized(outer[i] - outer[ip])),
                            out_sign * perp(normalized(outer[inx] - outer[i])));
        float ml = std::max(1e-6f, glm::length(m));
        // The border's thickness at this point, measured along the outward direction. Below one
        // feather, both solid edges move to the middle and the alpha fades: 0.4 thick with a
        // feather of 1 gives a factor of 0.4. A side of width 0 gets alpha 0 this way and
        // disappears without a case of its own.
        float thick = glm::dot(outer[i] - in[i], m / ml);
        uint32_t c = col;
        glm::vec2 o_in = outer[i] - m * hf, i_out = in[i] + m * hf;
        if (thick < _feather) {
            glm::vec2 mid = (outer[i] + in[i]) * 0.5f;
            o_in = i_out = mid;
            c = scale_alpha(col, std::max(0.0f, thick) / _feather);
        }
        uint32_t clear = transparent_of(c);
        // From the outside in: outer fringe, solid outer edge, solid inner edge, inner fringe. The
        // three bands between them are drawn by the loop below.
        put(v + (4 * i + 0), outer[i] + m * hf, zero, clear, outer[i]);
        put(v + (4 * i + 1), o_in, zero, c, outer[i]);
        put(v + (4 * i + 2), i_out, zero, c, in[i]);
        put(v + (4 * i + 3), in[i] - m * hf, zero, clear, in[i]);
    }
    uint32_t* o = add_indices(cmd, n * 18);
    for (size_t i = 0; i < n; ++i) {
        uint32_t a = base + uint32_t(4 * i), b = base + uint32_t(4 * ((i + 1) % n));
        for (uint32_t k = 0; k < 3; ++k) {
            quad(o, a + k, a + k + 1, b + k + 1, b + k);
            o += 6;
        }
    }
}

void Canvas::draw_rounded_shadow(const Rect2& rect, const CornerRadii& radii, float size, Color color, glm::vec2 offset,
                                 const Rect2& hole, const CornerRadii& hole_radii) {
    if (!rect.has_area() || material_hidden() || color.a <= 0.0f) return;
    // Without a blur size there are no rings to fade over, so the shadow is the plain shape moved
    // by the offset.
    if (!(size > 0.0f)) {
        draw_rounded_rect(Rect2(rect.position + offset, rect.size), radii, color);
        return;
    }
    Rect2 base_rect(rect.position + offset, rect.size);
    glm::vec2 rad[4];
    clamp_radii(base_rect, radii, rad);
    // Three outlines: the shape, halfway out and all the way out, with the same point count.
    constexpr int RINGS = 3;
    const float grow[RINGS] = {0.0f, 0.5f, 1.0f};
    // The alpha falls quickly at first and slowly at the end, in two straight pieces. With size 20
    // it is full at the shape's edge, 0.3 at 10 units out and 0 at 20 units.
    const float alpha[RINGS] = {1.0f, 0.3f, 0.0f};
    glm::vec2 far_rad[4];
    for (int k = 0; k < 4; ++k) far_rad[k] = rad[k] + glm::vec2(size);
    int segs[4];
    // The outermost ring has the largest radii and so needs the most segments; the inner rings use
    // the same counts so that their points pair up. Corners that are sharp on the shape still fan
    // out into round ones further out.
    corner_segments(far_rad, segs);
    const Transform2D& t = _xf.back();
    std::vector<glm::vec2>* rings = _rings;
    for (int r = 0; r < RINGS; ++r) {
        glm::vec2 gr[4];
        for (int k = 0; k < 4; ++k) gr[k] = rad[k] + glm::vec2(size * grow[r]);
        rounded_outline(base_rect.grown(size * grow[r]), gr, segs, rings[r]);
        for (auto& p : rings[r]) p = t.xform(p);
    }
    // The hole's outline has the shadow's point count, so a solid band joins it to the shape.
    // Its points lie on the outline draw_rounded_rect fills (coarser corners), so the hole
    // never reaches past the caller's fill: no pixel there loses its shadow uncovered.
    const bool hollow = hole.has_area();
    if (hollow) {
        glm::vec2 hr[4];
        clamp_radii(hole, hole_radii, hr);
        int coarse[4];
        corner_segments(hr, coarse);
        // The slot after the three rings holds the hole's outline, so _rings needs RINGS + 1
        // entries.
        std::vector<glm::vec2>& out = rings[RINGS];
        out.clear();
        const glm::vec2 lo = hole.position, hi = hole.end();
        const glm::vec2 corner[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
        const glm::vec2 inward[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
        const float start[4] = {PI, 1.5f * PI, 0.0f, 0.5f * PI};
        for (int k = 0; k < 4; ++k) {
            if (segs[k] <= 0) { out.push_back(corner[k]); continue; }
            // One component is enough, because clamp_radii() gives each corner the same radius on
            // both axes.
            const float rr = hr[k].x;
            if (coarse[k] <= 0 || rr <= 0.0f) {
                // A sharp hole corner repeats its point segs + 1 times, so that the hole's outline
                // keeps the same number of points as the rings.
                for (int i = 0; i <= segs[k]; ++i) out.push_back(corner[k]);
                continue;
            }
            const glm::vec2 c = corner[k] + inward[k] * hr[k];
            const float step = 0.5f * PI / float(coarse[k]);
            for (int i = 0; i <= segs[k]; ++i) {
                const float a = 0.5f * PI * float(i) / float(segs[k]);
                // The angle a falls on chord j of the coarser arc. At exactly 90 degrees the
                // division gives coarse[k], one past the last chord, so the index is capped.
                const int j = std::min(coarse[k] - 1, int(a / step));
                const float mid = (float(j) + 0.5f) * step;
                // The chord's middle lies rr * cos(step / 2) from the centre, and dividing by
                // cos(a - mid) follows the ray out to the chord. With two chords of 45 degrees, a
                // = 0 gives rr, on the arc itself, while a = 22.5 degrees gives 0.92 * rr, the
                // middle of the chord.
                const float dist = rr * std::cos(0.5f * step) / std::cos(a - mid);
                out.push_back(c + glm::vec2(std::cos(start[k] + a), std::sin(start[k] + a)) * dist);
            }
        }
        for (auto& p : out) p = t.xform(p);
    }
    const size_t n = rings[0].size();
    uint32_t col = pack(color);
    const ShaderMaterial* mat = current_material();
    DrawCommand& cmd = command(nullptr, mat, {0, 0});
    CanvasVertex* v;
    const int outlines = hollow ? RINGS + 1 : RINGS;
    uint32_t base = add_vertices(n * size_t(outlines), v);
    const glm::vec2 zero(0.0f);
    // Outline i of the vertices: the hole first when hollow, then the rings from the shape out.
    for (int i = 0; i < outlines; ++i) {
        // With a hole the order of outlines is 3, 0, 1, 2: the hole, then the rings outwards.
        // Without one it is 0, 1, 2. The index loop can then join each outline to the next in both
        // cases.
        const int r = hollow ? (i == 0 ? RINGS : i - 1) : i;
        // The hole has no entry in alpha, so it borrows the full alpha of ring 0; the band between
        // hole and shape is therefore solid.
        uint32_t c = scale_alpha(col, alpha[r == RINGS ? 0 : r]);
        for (size_t k = 0; k < n; ++k) put(v + (size_t(i) * n + k), rings[r][k], zero, c, rings[r][k]);
    }
    // Only a solid shadow needs its middle filled. For n = 20 that means 54 fan indices plus two
    // bands of 120, or 294; with a hole it is three bands and 360.
    const size_t fan = hollow ? 0 : (n - 2) * 3;
    uint32_t* o = add_indices(cmd, fan + size_t(outlines - 1) * n * 6);
    if (!hollow)
        for (size_t i = 1; i + 1 < n; ++i) { *o++ = base; *o++ = base + uint32_t(i); *o++ = base + uint32_t(i + 1); }
    for (int r = 0; r + 1 < outlines; ++r) {
        uint32_t ra = base + uint32_t(size_t(r) * n), rb = base + uint32_t(size_t(r + 1) * n);
        for (size_t i = 0; i < n; ++i) {
            uint32_t j = uint32_t((i + 1) % n);
            quad(o, ra + uint32_t(i), rb + uint32_t(i), rb + j, ra + j);
            o += 6;
        }
    }
}

// ---- Images -----------------------------------------------------------------------------

namespace {

// The parts of a quad outside a covered rectangle, as ranges of the quad's own coordinates
// (0..1 from corner 0 toward corners 1 and 3). False when the quad is to be drawn whole: not
// axis-aligned on screen, or not meeting the rectangle.
bool uncovered_parts(const glm::vec2 c[4], const Rect2& covered, Rect2 parts[4], int& count) {
    count = 0;
    if (!covered.has_area()) return false;
    constexpr float EPS = 1e-3f;
    const glm::vec2 ex = c[1] - c[0], ey = c[3] - c[0];
    // Also refuses quads with almost no extent along either axis, since the divisions below use
    // ex.x and ey.y. A quad turned by 90 degrees fails the test as well and is drawn whole.
    if (std::fabs(ex.y) > EPS || std::fabs(ey.x) > EPS || std::fabs(ex.x) < EPS || std::fabs(ey.y) < EPS)
        return false;
    float s0 = (covered.position.x - c[0].x) / ex.x, s1 = (covered.end().x - c[0].x) / ex.x;
    float t0 = (covered.position.y - c[0].y) / ey.y, t1 = (covered.end().y - c[0].y) / ey.y;
    // A mirrored quad has a negative edge, which swaps the two ends of the range.
    if (s0 > s1) std::swap(s0, s1);
    if (t0 > t1) std::swap(t0, t1);
    s0 = std::max(s0, 0.0f), s1 = std::min(s1, 1.0f);
    t0 = std::max(t0, 0.0f), t1 = std::min(t1, 1.0f);
    // A rectangle that only touches the quad's edge leaves an empty range, so the quad stays in
    // one piece.
    if (!(s1 > s0 && t1 > t0)) return false;
    // Two full-width strips come first, then the two side pieces between them, so no parts overlap
    // and blended pixels are not drawn twice. For a quad from 0 to 100 covered over x 20 to 60 and
    // y 30 to 80, the parts are heights 0 to 0.3 and 0.8 to 1, then widths 0 to 0.2 and 0.6 to 1
    // over heights 0.3 to 0.8. A quad that is covered completely returns true with no parts.
    if (t0 > 0.0f) parts[count++] = Rect2(0.0f, 0.0f, 1.0f, t0);
    if (t1 < 1.0f) parts[count++] = Rect2(0.0f, t1, 1.0f, 1.0f - t1);
    if (s0 > 0.0f) parts[count++] = Rect2(0.0f, t0, s0, t1 - t0);
    if (s1 < 1.0f) parts[count++] = Rect2(s1, t0, 1.0f - s1, t1 - t0);
    return true;
}

} // namespace

void Canvas::textured_quad(const Texture* tex, const ShaderMaterial* mat, const glm::vec2 c[4], const Rect2& uv,
                           const Rect2& local, glm::vec2 size, uint32_t color) {
    Rect2 parts[4];
    int count = 0;
    const bool cut = uncovered_parts(c, _covered, parts, count);
    // Leaves before command() is called, so a fully covered quad does not open an empty batch or
    // break up a run of others.
    if (cut && count == 0) return;
    DrawCommand& cmd = command(tex, mat, size);
    const glm::vec2 ex = c[1] - c[0], ey = c[3] - c[0];
    for (int k = 0; k < (cut ? count : 1); ++k) {
        const Rect2 part = cut ? parts[k] : Rect2(0.0f, 0.0f, 1.0f, 1.0f);
        const glm::vec2 f[4] = {part.position, {part.end().x, part.position.y}, part.end(),
                                {part.position.x, part.end().y}};
        CanvasVertex* v;
        const uint32_t base = add_vertices(4, v);
        for (int i = 0; i < 4; ++i)
            put(v + i, cut ? c[0] + f[i].x * ex + f[i].y * ey : c[i], uv.position + f[i] * uv.size, color,
                local.position + f[i] * local.size);
        quad(add_indices(cmd, 6), base, base + 1, base + 2, base + 3);
    }
}

void Canvas::draw_texture(const TextureRef& texture, glm::vec2 pos, Color modulate) {
    if (!texture) return;
    draw_texture_rect(texture, Rect2(pos, {float(texture->width()), float(texture->height())}), modulate);
}

void Canvas::draw_texture_rect(const TextureRef& texture, const Rect2& r, Color modulate, const Rect2& uv) {
    if (material_hidden()) return;
    const Transform2D& t = _xf.back();
    glm::vec2 c[4] = {t.xform(r.position), t.xform({r.end().x, r.position.y}), t.xform(r.end()),
                      t.xform({r.position.x, r.end().y})};
    keep(texture, _last_kept_tex);
    textured_quad(texture.get(), current_material(), c, uv, Rect2({0.0f, 0.0f}, r.size), r.size, pack(modulate));
}

void Canvas::draw_shader_rect(const MaterialRef& material, const Rect2& r, Color modulate, const TextureRef& texture) {
    if (!material) {
        draw_texture_rect(texture, r, modulate);
        return;
    }
    // Asks this material rather than material_hidden(), because it takes the place of the one on
    // the stack for this rectangle.
    if (!material->drawable()) return;
    const Transform2D& t = _xf.back();
    glm::vec2 c[4] = {t.xform(r.position), t.xform({r.end().x, r.position.y}), t.xform(r.end()),
                      t.xform({r.position.x, r.end().y})};
    keep(texture, _last_kept_tex);
    // The command stores a raw pointer only, so the material is held here until the next begin(),
    // even if the caller lets go of it earlier.
    keep(material, _last_kept_mat);
    textured_quad(texture.get(), material.get(), c, {0, 0, 1, 1}, Rect2({0.0f, 0.0f}, r.size), r.size, pack(modulate));
}

void Canvas::draw_shader_rect_part(const MaterialRef& material, const Rect2& r, const Rect2& part, Color modulate,
                                   const TextureRef& texture) {
    if (!material || !material->drawable()) return;
    const glm::vec2 lo = glm::max(part.position, r.position), hi = glm::min(part.end(), r.end());
    // Leaves when the part lies outside the rectangle, and makes sure that the divisions by r.size
    // below do not meet a zero.
    if (!(hi.x > lo.x && hi.y > lo.y) || !(r.size.x > 0.0f && r.size.y > 0.0f)) return;
    const Transform2D& t = _xf.back();
    keep(texture, _last_kept_tex);
    keep(material, _last_kept_mat);
    const glm::vec2 corners[4] = {t.xform(lo), t.xform({hi.x, lo.y}), t.xform(hi), t.xform({lo.x, hi.y})};
    // The part keeps its place in the full rectangle, so the shader sees the same coordinates as
    // in a whole draw. For a rectangle of 100 by 50 and its right half, local starts at (50,0) and
    // the texture range at (0.5,0) with size (0.5,1), while the size passed on stays 100 by 50.
    const Rect2 local(lo - r.position, hi - lo);
    textured_quad(texture.get(), material.get(), corners, Rect2(local.position / r.size, local.size / r.size), local,
                  r.size, pack(modulate));
}

// ---- Text -------------------------------------------------------------------------------

glm::vec2 Canvas::draw_text(const Font& font, glm::vec2 pos, std::string_view text, const TextStyle& style) {
    // Lays out into a member so that repeated calls can reuse its storage. The size returned is in
    // the caller's units, before the transform, and comes back even when nothing is visible.
    font.layout(text, style.layout_options(), _text_layout);
    draw_text_layout(font, pos, _text_layout, style);
    return _text_layout.size;
}

void Canvas::draw_text_layout(const Font& font, glm::vec2 pos, const TextLayout& layout, const TextStyle& style) {
    if (!font.valid() || layout.glyphs.empty() || material_hidden()) return;
    const Transform2D& t = _xf.back();
    // Unrotated text lands on whole pixels so it stays sharp; under a uniform scale (a zoomed
    // layer, a control popping in) its glyphs are drawn from the font at the scaled size, at
    // the scaled pen positions, rather than stretched from the unscaled bitmaps.
    const float zoom = t.x.x;
    const bool snap = t.x.y == 0.0f && t.y.x == 0.0f && t.y.y == zoom && zoom > 0.0f;
    const int size = layout.font_size > 0 ? layout.font_size : style.size;
    // Size 16 at a zoom of 1.3 gives 20.8 and is drawn from the font at 21. The minimum of 1 keeps
    // a strong reduction from asking for size 0.
    const int drawn_size = snap ? std::max(1, int(std::lround(float(size) * zoom))) : size;
    const int visible = style.visible_characters < 0 ? layout.char_count : style.visible_characters;
    const ShaderMaterial* mat = current_material();

    auto pass = [&](int outline, Color color, glm::vec2 offset) {
        if (color.a <= 0.0f) return;
        uint32_t col = pack(color);
        const int drawn_outline = snap && outline > 0 ? std::max(1, int(std::lround(float(outline) * zoom))) : outline;
        for (const LaidGlyph& g : layout.glyphs) {
            // Stops at the first hidden glyph instead of skipping it, which relies on the glyphs
            // being stored in rising char_index order.
            if (g.char_index >= visible) break;
            const GlyphSprite* s = font.sprite(g.glyph, snap ? drawn_size : size, snap ? drawn_outline : outline);
            if (!s) continue;
            glm::vec2 origin = pos + g.pen + offset;
            glm::vec2 c[4];
            if (snap) {
                // Rounds the transformed pen position first and then adds the sprite's offset and
                // size unscaled, because the sprite was already made at the drawn size. Scaling
                // them here would apply the zoom twice.
                glm::vec2 o = glm::floor(t.xform(origin) + 0.5f) + s->offset;
                c[0] = o; c[1] = o + glm::vec2(s->size.x, 0); c[2] = o + s->size; c[3] = o + glm::vec2(0, s->size.y);
            } else {
                glm::vec2 o = origin + s->offset;
                c[0] = t.xform(o); c[1] = t.xform(o + glm::vec2(s->size.x, 0));
                c[2] = t.xform(o + s->size); c[3] = t.xform(o + glm::vec2(0, s->size.y));
            }
            // Glyphs that follow each other on one page share a batch under the built-in shader. A
            // material with its own program also compares the size, so there a glyph of another
            // size starts a new command.
            textured_quad(s->page.get(), mat, c, Rect2(s->uv0, s->uv1 - s->uv0), Rect2({0.0f, 0.0f}, s->size), s->size, col);
        }
    };
    const int outline = std::max(0, style.outline_size);
    // Each pass covers the whole text before the next begins: shadow, outline, fill. Drawn glyph
    // by glyph, the outline of one letter would cover the fill of the letter before it. The shadow
    // uses the outline's width so that it matches the outlined shape.
    if (style.shadow_color.a > 0.0f) pass(outline, style.shadow_color, style.shadow_offset);
    if (outline > 0) pass(outline, style.outline_color, {0, 0});
    pass(0, style.color, {0, 0});
}

// ---- Output -----------------------------------------------------------------------------

std::vector<const CanvasLayer*> Canvas::layers_in_order() const {
    std::vector<const CanvasLayer*> out;
    layers_in_order(out);
    return out;
}

void Canvas::layers_in_order(std::vector<const CanvasLayer*>& out) const {
    out.clear();
    // The pointers lead into the canvas's own layers, so use them before begin() or push_layer()
    // changes that list.
    for (const auto& l : _layers) out.push_back(&l);
    // (depth, order) is unique per layer, so a plain sort is stable and needs no buffer.
    std::sort(out.begin(), out.end(), [](const CanvasLayer* a, const CanvasLayer* b) {
        return a->depth != b->depth ? a->depth < b->depth : a->order < b->order;
    });
}

CanvasStats Canvas::stats() const {
    CanvasStats s;
    s.vertices = _verts.size();
    s.triangles = _idx.size() / 3;
    for (const auto& l : _layers) {
        bool any = false;
        for (const auto& c : l.commands)
            if (c.index_count) { ++s.commands; any = true; }
        if (any) ++s.layers;
    }
    return s;
}

} // namespace kel
