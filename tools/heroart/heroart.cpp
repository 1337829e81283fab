// heroart: paints the Quillmarsh studio picture (art/quillmarsh-hero.png), a
// heron crossing a low sun over a marsh at dusk, with the studio's name.
//
// Everything is drawn from code: gradients, sine-sum silhouettes, Bezier
// outlines filled by a scanline rasteriser on a 4x supersampled canvas, and
// the name set in DejaVu Serif through stb_truetype. A fixed seed keeps the
// output identical from run to run. See README.md for the build line.
#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int W = 680, H = 400;  // output size, pixels
constexpr int SS = 4;            // supersampling factor per axis
constexpr float HORIZON = 238.0f;
constexpr float PI = 3.14159265358979f;

struct V2 { float x, y; };
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(V2 a, float k) { return {a.x * k, a.y * k}; }

struct Rgb { float r, g, b; };
Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb hex(uint32_t v) { return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f}; }
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float smooth(float a, float b, float x) {
    float t = clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}

// Small deterministic generator, so the picture never changes between runs.
struct Rng {
    uint32_t s;
    float next() {
        s ^= s << 13; s ^= s >> 17; s ^= s << 5;
        return (s & 0xFFFFFF) / float(0x1000000);
    }
    float range(float a, float b) { return a + (b - a) * next(); }
};

// Premultiplied float RGBA at SS x the output size; shapes are given in output pixels.
class Canvas {
public:
    Canvas() : _w(W * SS), _h(H * SS), _px(size_t(_w) * _h * 4, 0.0f) {}

    // Paints every sample with colour fn(x, y) (output-pixel coordinates) at opacity a.
    template <class F>
    void shade(F&& fn) {
        for (int y = 0; y < _h; ++y)
            for (int x = 0; x < _w; ++x) {
                V2 p{(x + 0.5f) / SS, (y + 0.5f) / SS};
                auto [c, a] = fn(p);
                blend(x, y, c, a);
            }
    }
    // Additive light (glows): colour times strength.
    template <class F>
    void add(F&& fn, int x0 = 0, int y0 = 0, int x1 = W, int y1 = H) {
        for (int y = std::max(0, y0 * SS); y < std::min(_h, y1 * SS); ++y)
            for (int x = std::max(0, x0 * SS); x < std::min(_w, x1 * SS); ++x) {
                V2 p{(x + 0.5f) / SS, (y + 0.5f) / SS};
                auto [c, k] = fn(p);
                float* q = &_px[(size_t(y) * _w + x) * 4];
                q[0] += c.r * k; q[1] += c.g * k; q[2] += c.b * k;
            }
    }
    // Fills a polygon set (nonzero winding) with a colour that may vary by position.
    template <class F>
    void fill(const std::vector<std::vector<V2>>& rings, F&& color_at, float alpha = 1.0f) {
        float ymin = 1e9f, ymax = -1e9f;
        for (auto& r : rings)
            for (auto& p : r) { ymin = std::min(ymin, p.y); ymax = std::max(ymax, p.y); }
        int r0 = std::max(0, int(std::floor(ymin * SS))), r1 = std::min(_h - 1, int(std::ceil(ymax * SS)));
        std::vector<std::pair<float, int>> xs;
        for (int y = r0; y <= r1; ++y) {
            float sy = (y + 0.5f) / SS;
            xs.clear();
            for (auto& r : rings)
                for (size_t i = 0; i < r.size(); ++i) {
                    V2 a = r[i], b = r[(i + 1) % r.size()];
                    if ((a.y <= sy) == (b.y <= sy)) continue;
                    float t = (sy - a.y) / (b.y - a.y);
                    xs.push_back({a.x + (b.x - a.x) * t, b.y > a.y ? 1 : -1});
                }
            std::sort(xs.begin(), xs.end());
            int wind = 0;
            for (size_t i = 0; i + 1 < xs.size(); ++i) {
                wind += xs[i].second;
                if (wind == 0) continue;
                int x0 = std::max(0, int(std::ceil(xs[i].first * SS - 0.5f)));
                int x1 = std::min(_w - 1, int(std::ceil(xs[i + 1].first * SS - 0.5f)) - 1);
                for (int x = x0; x <= x1; ++x) blend(x, y, color_at(V2{(x + 0.5f) / SS, sy}), alpha);
            }
        }
    }
    void fill(const std::vector<V2>& ring, Rgb c, float alpha = 1.0f) {
        fill(std::vector<std::vector<V2>>{ring}, [c](V2) { return c; }, alpha);
    }
    // Coverage mask in output pixels at SS resolution (glyph bitmaps).
    void stamp(const std::vector<uint8_t>& mask, int mw, int mh, int ox, int oy, Rgb c, float alpha) {
        for (int y = 0; y < mh; ++y)
            for (int x = 0; x < mw; ++x) {
                int X = ox + x, Y = oy + y;
                if (X < 0 || Y < 0 || X >= _w || Y >= _h) continue;
                float a = mask[size_t(y) * mw + x] / 255.0f;
                if (a > 0) blend(X, Y, c, a * alpha);
            }
    }
    // Cuts the picture to a rounded card: samples outside become transparent.
    void round_corners(float radius) {
        for (int y = 0; y < _h; ++y)
            for (int x = 0; x < _w; ++x) {
                float px = (x + 0.5f) / SS, py = (y + 0.5f) / SS;
                float cx = std::clamp(px, radius, W - radius), cy = std::clamp(py, radius, H - radius);
                float d = std::hypot(px - cx, py - cy);
                if (d > radius) {
                    float* q = &_px[(size_t(y) * _w + x) * 4];
                    q[0] = q[1] = q[2] = q[3] = 0.0f;
                }
            }
    }
    // Box-filters down to the output size; straight-alpha 8-bit RGBA.
    std::vector<uint8_t> resolve() const {
        std::vector<uint8_t> out(size_t(W) * H * 4);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                float s[4] = {0, 0, 0, 0};
                for (int j = 0; j < SS; ++j)
                    for (int i = 0; i < SS; ++i) {
                        const float* q = &_px[(size_t(y * SS + j) * _w + (x * SS + i)) * 4];
                        for (int k = 0; k < 4; ++k) s[k] += q[k];
                    }
                for (float& v : s) v /= SS * SS;
                float a = clamp01(s[3]);
                uint8_t* o = &out[(size_t(y) * W + x) * 4];
                for (int k = 0; k < 3; ++k) {
                    float c = a > 0 ? s[k] / a : 0.0f;
                    c = c / (1.0f + 0.12f * c);  // soft shoulder keeps the sun's core from clipping flat
                    c = std::pow(clamp01(c), 1.0f / 1.04f);
                    o[k] = uint8_t(std::lround(clamp01(c) * 255.0f));
                }
                o[3] = uint8_t(std::lround(a * 255.0f));
            }
        return out;
    }

private:
    void blend(int x, int y, Rgb c, float a) {
        float* q = &_px[(size_t(y) * _w + x) * 4];
        q[0] = c.r * a + q[0] * (1 - a);
        q[1] = c.g * a + q[1] * (1 - a);
        q[2] = c.b * a + q[2] * (1 - a);
        q[3] = a + q[3] * (1 - a);
    }
    int _w, _h;
    std::vector<float> _px;
};

// ---- outlines ---------------------------------------------------------------------

void cubic(std::vector<V2>& out, V2 p0, V2 p1, V2 p2, V2 p3, int n = 24) {
    for (int i = 1; i <= n; ++i) {
        float t = float(i) / n, u = 1 - t;
        out.push_back(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t));
    }
}
std::vector<V2> ellipse(V2 c, float rx, float ry, float rot = 0.0f, int n = 64) {
    std::vector<V2> r;
    float cs = std::cos(rot), sn = std::sin(rot);
    for (int i = 0; i < n; ++i) {
        float a = 2 * PI * i / n;
        float x = std::cos(a) * rx, y = std::sin(a) * ry;
        r.push_back({c.x + x * cs - y * sn, c.y + x * sn + y * cs});
    }
    return r;
}
// A stroke of varying width along a polyline, as one polygon (reeds, legs).
std::vector<V2> ribbon(const std::vector<V2>& spine, float w0, float w1) {
    std::vector<V2> left, right;
    for (size_t i = 0; i < spine.size(); ++i) {
        V2 a = spine[i > 0 ? i - 1 : 0], b = spine[std::min(i + 1, spine.size() - 1)];
        V2 d = b - a;
        float l = std::max(1e-4f, std::hypot(d.x, d.y));
        V2 n{-d.y / l, d.x / l};
        float t = spine.size() > 1 ? float(i) / (spine.size() - 1) : 0.0f;
        float w = (w0 + (w1 - w0) * t) * 0.5f;
        left.push_back(spine[i] + n * w);
        right.push_back(spine[i] - n * w);
    }
    std::reverse(right.begin(), right.end());
    left.insert(left.end(), right.begin(), right.end());
    return left;
}
std::vector<V2> transformed(std::vector<V2> r, V2 at, float scale, float rot) {
    float cs = std::cos(rot), sn = std::sin(rot);
    for (auto& p : r) p = {at.x + (p.x * cs - p.y * sn) * scale, at.y + (p.x * sn + p.y * cs) * scale};
    return r;
}

// ---- the scene --------------------------------------------------------------------

const Rgb SKY_TOP = hex(0x0b0a26), SKY_MID = hex(0x4a1d52), SKY_LOW = hex(0xc94f4a), SKY_GLOW = hex(0xffa45c);
const Rgb INK = hex(0x0c0614);        // silhouettes
const Rgb INK_FAR = hex(0x2a1236);    // distant hills
const Rgb SUN_TOP = hex(0xfff1b8), SUN_LOW = hex(0xff8a3d);
const V2 SUN{430.0f, HORIZON - 14.0f};
constexpr float SUN_R = 74.0f;

Rgb sky_at(float y) {
    float t = y / HORIZON;
    if (t < 0.5f) return mix(SKY_TOP, SKY_MID, smooth(0.0f, 0.5f, t));
    if (t < 0.85f) return mix(SKY_MID, SKY_LOW, smooth(0.5f, 0.85f, t));
    return mix(SKY_LOW, SKY_GLOW, smooth(0.85f, 1.0f, t));
}

void paint_sky(Canvas& c) {
    c.shade([](V2 p) {
        if (p.y < HORIZON) return std::pair{sky_at(p.y), 1.0f};
        // Water: the sky mirrored, darker and bluer with depth.
        float d = (p.y - HORIZON) / (H - HORIZON);
        Rgb m = sky_at(HORIZON - (p.y - HORIZON) * 1.6f);
        Rgb deep = hex(0x090718);
        return std::pair{mix(mix(m, hex(0x2a1638), 0.35f), deep, smooth(0.0f, 1.0f, d)), 1.0f};
    });
    // A few early stars high up.
    Rng rng{0x51ab3e77};
    for (int i = 0; i < 46; ++i) {
        V2 p{rng.range(20, W - 20), rng.range(14, HORIZON * 0.42f)};
        float r = rng.range(0.45f, 1.15f), k = rng.range(0.35f, 0.9f) * (1 - p.y / (HORIZON * 0.5f));
        c.add([=](V2 q) {
            float d = std::hypot(q.x - p.x, q.y - p.y);
            return std::pair{Rgb{0.95f, 0.9f, 1.0f}, k * std::exp(-d * d / (r * r))};
        }, int(p.x) - 4, int(p.y) - 4, int(p.x) + 5, int(p.y) + 5);
    }
}

void paint_sun(Canvas& c) {
    // Wide warm haze, then the disc, cut at the horizon.
    c.add([](V2 p) {
        float d = std::hypot((p.x - SUN.x) / 1.5f, p.y - SUN.y) / SUN_R;
        float k = 0.55f * std::exp(-d * d * 0.55f) + 0.25f * std::exp(-d * 1.1f);
        if (p.y > HORIZON) k *= 0.55f;
        return std::pair{Rgb{1.0f, 0.55f, 0.25f}, k};
    });
    auto disc = ellipse(SUN, SUN_R, SUN_R, 0, 160);
    for (auto& p : disc) p.y = std::min(p.y, HORIZON);
    c.fill({disc}, [](V2 p) { return mix(SUN_TOP, SUN_LOW, smooth(SUN.y - SUN_R, HORIZON, p.y)); });
    // Thin cloud bars drifting across the sun's face.
    struct Bar { float y, x0, x1, h; };
    for (Bar b : {Bar{176, 300, 560, 3.2f}, Bar{194, 350, 600, 4.5f}, Bar{209, 280, 520, 3.0f}, Bar{222, 360, 640, 5.0f},
                  Bar{150, 390, 520, 2.0f}}) {
        std::vector<V2> r;
        int n = 40;
        for (int i = 0; i <= n; ++i) {
            float t = float(i) / n, x = b.x0 + (b.x1 - b.x0) * t;
            r.push_back({x, b.y - b.h * std::sin(PI * t) * (0.8f + 0.2f * std::sin(9 * t))});
        }
        for (int i = n; i >= 0; --i) {
            float t = float(i) / n, x = b.x0 + (b.x1 - b.x0) * t;
            r.push_back({x, b.y + b.h * 0.6f * std::sin(PI * t)});
        }
        c.fill({r}, [](V2 p) { return mix(hex(0x5a2149), hex(0x8a3348), smooth(140, 230, p.y)); }, 0.88f);
    }
}

void paint_land(Canvas& c) {
    // Far hills along the horizon.
    std::vector<V2> hills{{0, H}};
    for (int i = 0; i <= 170; ++i) {
        float x = W * i / 170.0f;
        float y = HORIZON - 10 - 9 * std::sin(x * 0.011f + 1.3f) - 6 * std::sin(x * 0.031f + 0.4f) -
                  2.5f * std::sin(x * 0.09f) - 16 * smooth(0, 180, 180 - x) - 8 * smooth(560, W, x);
        hills.push_back({x, y});
    }
    hills.push_back({float(W), HORIZON + 2});
    hills.push_back({0, HORIZON + 2});
    hills.erase(hills.begin());
    c.fill({hills}, [](V2 p) { return mix(INK_FAR, hex(0x3c1a40), smooth(HORIZON - 40, HORIZON, p.y)); });

    // The sun's road on the water: broken horizontal glints, thinning with distance.
    Rng rng{0x9e3779b9};
    for (int i = 0; i < 70; ++i) {
        float t = rng.next();
        float y = HORIZON + 4 + t * t * (H - HORIZON - 70);
        float half = (SUN_R * 0.95f) * (1.0f - 0.35f * t) * rng.range(0.25f, 1.0f);
        float x = SUN.x + rng.range(-1, 1) * SUN_R * 0.35f * (1 + t);
        float th = 0.8f + 2.2f * t;
        auto r = ellipse({x, y}, half, th, 0, 32);
        float k = (1 - t) * rng.range(0.45f, 0.95f);
        c.fill(std::vector<std::vector<V2>>{r}, [](V2) { return mix(SUN_LOW, SUN_TOP, 0.45f); }, k);
    }
    // Faint ripple lines everywhere.
    for (int i = 0; i < 60; ++i) {
        float t = rng.next();
        float y = HORIZON + 6 + t * (H - HORIZON - 8);
        float len = rng.range(20, 90) * (0.6f + t);
        float x = rng.range(-20, W);
        auto r = ellipse({x, y}, len, 0.5f + t, 0, 24);
        c.fill(std::vector<std::vector<V2>>{r}, [](V2) { return hex(0xb06a8a); }, 0.12f + 0.1f * (1 - t));
    }
    // A dark spit of marsh along the near shore.
    std::vector<V2> bank;
    for (int i = 0; i <= 100; ++i) {
        float x = -10 + (W + 20) * i / 100.0f;
        float y = H - 40 - 10 * std::sin(x * 0.013f + 2.0f) - 5 * std::sin(x * 0.05f) + 18 * smooth(180, 360, x) *
                  smooth(620, 430, x);
        bank.push_back({x, y});
    }
    bank.push_back({float(W + 10), float(H + 5)});
    bank.push_back({-10, float(H + 5)});
    c.fill(bank, INK);
}

// One reed: a tapering blade bent by the wind; cattails carry a seed head.
void reed(Canvas& c, Rng& rng, V2 base, float height, bool cattail) {
    float lean = rng.range(-0.12f, 0.22f), bend = rng.range(0.05f, 0.25f);
    std::vector<V2> spine{base};
    V2 tip{base.x + height * lean + height * bend * 0.6f, base.y - height};
    cubic(spine, base, {base.x + height * lean * 0.2f, base.y - height * 0.4f},
          {base.x + height * (lean + bend * 0.3f), base.y - height * 0.75f}, tip, 20);
    c.fill(ribbon(spine, cattail ? 2.2f : rng.range(2.4f, 4.0f), cattail ? 1.4f : 0.2f), INK);
    if (cattail) {
        V2 d = spine[spine.size() - 1] - spine[spine.size() - 4];
        float a = std::atan2(d.y, d.x);
        V2 at = spine[spine.size() - 6];
        c.fill(ellipse(at, 9.5f, 3.1f, a, 40), INK);
        std::vector<V2> spike{tip, tip + V2{std::cos(a), std::sin(a)} * 9.0f};
        c.fill(ribbon(spike, 1.4f, 0.3f), INK);
    }
}

void paint_reeds(Canvas& c) {
    Rng rng{0x2545f491};
    auto clump = [&](float x0, float x1, int n, float hmin, float hmax) {
        for (int i = 0; i < n; ++i) {
            float x = rng.range(x0, x1);
            float edge = 1.0f - std::abs((x - (x0 + x1) / 2) / ((x1 - x0) / 2));
            reed(c, rng, {x, H - 30 + rng.range(-6, 10)}, rng.range(hmin, hmax) * (0.55f + 0.45f * edge),
                 rng.next() < 0.22f);
        }
    };
    clump(-20, 150, 46, 70, 150);
    clump(560, W + 20, 40, 60, 130);
    clump(250, 330, 10, 20, 44);
}

// The heron, facing right, built around its body centre in a 1-unit-per-pixel frame
// at scale 1: neck folded back into an S, dagger bill, legs trailing, wings raised.
std::vector<std::vector<V2>> heron_near() {
    std::vector<std::vector<V2>> parts;
    parts.push_back(ellipse({0, 0}, 38, 14.0f, -0.06f, 72));                 // body
    parts.push_back(ellipse({29, -3}, 14, 11, 0.4f, 40));                   // folded neck, the heron's bulge
    // Neck crest up to the head and down under the bill.
    std::vector<V2> neck{{18, -8}};
    cubic(neck, {18, -8}, {28, -20}, {38, -22}, {47, -19}, 16);
    cubic(neck, {47, -19}, {53, -16}, {52, -9}, {44, -6}, 10);
    cubic(neck, {44, -6}, {38, 2}, {30, 8}, {22, 6}, 12);
    parts.push_back(neck);
    parts.push_back(ellipse({47, -15.5f}, 8.5f, 6.2f, 0.1f, 40));            // head
    parts.push_back({{51, -19}, {86, -13.5f}, {52, -10.5f}});                // bill
    parts.push_back({{-30, -6}, {-52, -4}, {-50, 3}, {-30, 6}});             // tail
    // Legs trailing past the tail, with a hint of toes.
    for (float dy : {0.0f, 4.0f}) {
        std::vector<V2> leg{{-24, 3 + dy}};
        cubic(leg, {-24, 3 + dy}, {-50, 5 + dy}, {-78, 6 + dy * 1.2f}, {-104, 7 + dy * 1.6f}, 16);
        parts.push_back(ribbon(leg, 4.2f, 2.4f));
        V2 f = leg.back();
        parts.push_back(ribbon({f, f + V2{-9, -3.5f}}, 2.2f, 0.6f));
        parts.push_back(ribbon({f, f + V2{-10, 2.0f}}, 2.2f, 0.6f));
    }
    // Near wing, raised high and swept back: broad arm, fingered primaries.
    std::vector<V2> wing{{14, -8}};
    cubic(wing, {14, -8}, {16, -40}, {0, -78}, {-22, -104}, 24);  // leading edge up to the wrist
    cubic(wing, {-22, -104}, {-34, -118}, {-48, -130}, {-62, -138}, 14);
    // Primaries: five fingers fanning from the hand back down.
    struct Finger { V2 tip, root; };
    std::array<Finger, 5> fingers{{{{-74, -139}, {-64, -128}},
                                   {{-84, -132}, {-70, -119}},
                                   {{-92, -121}, {-74, -108}},
                                   {{-96, -107}, {-76, -97}},
                                   {{-95, -92}, {-74, -86}}}};
    for (auto& f : fingers) {
        cubic(wing, wing.back(), wing.back() + (f.tip - wing.back()) * 0.5f + V2{0, -2}, f.tip + V2{2, -1}, f.tip, 6);
        cubic(wing, f.tip, f.tip + V2{3, 3}, f.root + V2{-2, -2}, f.root, 6);
    }
    // Trailing edge (secondaries) with a gentle scallop back to the body.
    cubic(wing, wing.back(), {-70, -66}, {-52, -34}, {-30, -12}, 20);
    for (int i = 0; i < 4; ++i) {
        V2 a = wing.back();
        V2 b{a.x + 10, a.y + 1.8f};
        cubic(wing, a, a + V2{2, 4}, b + V2{-3, 3}, b, 5);
    }
    cubic(wing, wing.back(), {0, -4}, {8, -6}, {14, -8}, 8);
    parts.push_back(wing);
    return parts;
}

std::vector<V2> heron_far_wing() {
    // The far wing shows above the back, shorter (foreshortened) and a shade lighter.
    std::vector<V2> wing{{6, -10}};
    cubic(wing, {6, -10}, {14, -36}, {22, -66}, {24, -96}, 20);
    cubic(wing, {24, -96}, {20, -104}, {12, -108}, {4, -110}, 8);
    struct Finger { V2 tip, root; };
    std::array<Finger, 4> fingers{{{{-6, -112}, {-1, -101}},
                                   {{-16, -106}, {-7, -95}},
                                   {{-24, -96}, {-12, -87}},
                                   {{-28, -84}, {-15, -78}}}};
    for (auto& f : fingers) {
        cubic(wing, wing.back(), wing.back() + (f.tip - wing.back()) * 0.5f, f.tip + V2{1, -1}, f.tip, 5);
        cubic(wing, f.tip, f.tip + V2{2, 3}, f.root + V2{-1, -2}, f.root, 5);
    }
    cubic(wing, wing.back(), {-20, -52}, {-12, -24}, {-6, -8}, 16);
    return wing;
}

void paint_heron(Canvas& c, V2 at, float scale, float rot) {
    auto far = transformed(heron_far_wing(), at, scale, rot);
    c.fill(far, hex(0x22102c));
    std::vector<std::vector<V2>> near;
    for (auto& p : heron_near()) near.push_back(transformed(p, at, scale, rot));
    // Each part is filled on its own so overlaps never cancel under the winding rule.
    for (auto& p : near) c.fill(p, INK);
    // The eye: one warm point so the bird looks alive at a glance.
    V2 eye = transformed({{49.5f, -16.5f}}, at, scale, rot)[0];
    c.fill(ellipse(eye, 1.3f * scale, 1.3f * scale), hex(0xffb25c));
}

void paint_reflection_of_heron(Canvas& c, V2 at, float scale, float rot) {
    // A broken, faint mirror image on the water under the sun's road.
    std::vector<std::vector<V2>> parts = heron_near();
    parts.push_back(heron_far_wing());
    for (auto& p : parts) {
        auto r = transformed(p, at, scale, rot);
        for (auto& q : r) q.y = 2 * HORIZON - q.y + 40;
        for (auto& q : r) q.x += 3 * std::sin(q.y * 0.5f);
        c.fill(std::vector<std::vector<V2>>{r}, [](V2) { return INK; }, 0.16f);
    }
}

bool paint_name(Canvas& c, const std::string& font_file, const std::string& text, float cx, float baseline, float px,
                float tracking) {
    std::ifstream in(font_file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "heroart: cannot open font %s\n", font_file.c_str());
        return false;
    }
    std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo font;
    if (!stbtt_InitFont(&font, ttf.data(), 0)) {
        std::fprintf(stderr, "heroart: %s is not a TrueType font\n", font_file.c_str());
        return false;
    }
    float scale = stbtt_ScaleForPixelHeight(&font, px * SS);
    // Measure first so the name sits centred.
    float width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        int adv, lsb;
        stbtt_GetCodepointHMetrics(&font, text[i], &adv, &lsb);
        width += adv * scale + (i + 1 < text.size() ? tracking * SS : 0);
    }
    float pen = cx * SS - width / 2;
    for (int pass = 0; pass < 2; ++pass) {
        float x = pen;
        for (size_t i = 0; i < text.size(); ++i) {
            int adv, lsb, x0, y0, x1, y1;
            stbtt_GetCodepointHMetrics(&font, text[i], &adv, &lsb);
            stbtt_GetCodepointBitmapBox(&font, text[i], scale, scale, &x0, &y0, &x1, &y1);
            int gw = x1 - x0, gh = y1 - y0;
            if (gw > 0 && gh > 0) {
                std::vector<uint8_t> mask(size_t(gw) * gh);
                stbtt_MakeCodepointBitmap(&font, mask.data(), gw, gh, gw, scale, scale, text[i]);
                int ox = int(std::lround(x)) + x0, oy = int(std::lround(baseline * SS)) + y0;
                if (pass == 0) {
                    // A dark halo under the letters keeps them legible over the glints.
                    for (int dy = -2 * SS; dy <= 2 * SS; dy += SS)
                        for (int dx = -2 * SS; dx <= 2 * SS; dx += SS)
                            c.stamp(mask, gw, gh, ox + dx, oy + dy + SS, INK, 0.09f);
                } else {
                    c.stamp(mask, gw, gh, ox, oy, hex(0xffe3b0), 1.0f);
                }
            }
            x += adv * scale + tracking * SS;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : "art/quillmarsh-hero.png";
    std::string font = argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";

    Canvas c;
    paint_sky(c);
    paint_sun(c);
    paint_land(c);
    const V2 heron_at{404, 182};
    const float heron_scale = 1.06f, heron_rot = -0.10f;
    paint_reflection_of_heron(c, heron_at, heron_scale, heron_rot);
    paint_heron(c, heron_at, heron_scale, heron_rot);
    paint_reeds(c);
    // A thin rule and the studio's name on the near bank.
    c.fill(ellipse({W / 2.0f, H - 50.0f}, 118, 0.7f, 0, 48), hex(0xffb870), 0.7f);
    if (!paint_name(c, font, "QUILLMARSH", W / 2.0f, H - 17.0f, 35.0f, 8.0f)) return 1;
    c.round_corners(26.0f);

    auto pixels = c.resolve();
    if (!stbi_write_png(out.c_str(), W, H, 4, pixels.data(), W * 4)) {
        std::fprintf(stderr, "heroart: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("heroart: wrote %s (%dx%d)\n", out.c_str(), W, H);
    return 0;
}
