// icongen: paints the application icon (art/icons/kelvarine-<N>.png) in every
// size the desktop's hicolor theme asks for: the half-frozen home planet in the
// lower left, lit by a small amber sun across a dark nebula, with the dotted
// forecast path curving from one to the other and the warm zone's green ring,
// the picture the campaign is played in.
//
// Every pixel is computed from the same analytic scene (no texture, no font),
// supersampled, so the output is identical from run to run. Below 64 px the
// stars go; at 32 px and below the path and the ring go too, and make the planet and the sun
// larger, so a 16 px icon still reads as "a planet near a sun". See README.md.
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float U = 512.0f;  // the scene is drawn in units of a 512 px icon

struct V2 { float x, y; };
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(V2 a, float k) { return {a.x * k, a.y * k}; }
float dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
float len(V2 a) { return std::sqrt(dot(a, a)); }

struct V3 { float x, y, z; };
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(V3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 normalize(V3 a) { return a * (1.0f / std::sqrt(dot(a, a))); }

// The game's palette (its presentation kit) and the colours of its planet shader.
constexpr V3 AMBER{1.0f, 0.62f, 0.27f};
constexpr V3 ICE{0.6f, 0.85f, 1.0f};
constexpr V3 GREEN{0.35f, 1.0f, 0.55f};
constexpr V3 GIANT{0.62f, 0.55f, 0.9f};
constexpr V3 SPACE{0.012f, 0.007f, 0.035f};
constexpr V3 OCEAN_DEEP{0.02f, 0.13f, 0.38f};
constexpr V3 OCEAN_SHALLOW{0.07f, 0.34f, 0.7f};
constexpr V3 LAND_LOW{0.16f, 0.52f, 0.24f};
constexpr V3 LAND_HIGH{0.58f, 0.5f, 0.3f};
constexpr V3 ATMO{0.35f, 0.65f, 1.0f};

V3 mix(V3 a, V3 b, float t) { return a + (b + a * -1.0f) * t; }
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float smooth(float a, float b, float x) {
    const float t = clamp01((x - a) / (b - a));
    return t * t * (3.0f - 2.0f * t);
}
float fract(float v) { return v - std::floor(v); }

// Value noise, the same construction as the planet shader's, so the continents look alike.
float hash13(V3 p) {
    p = {fract(p.x * 0.1031f), fract(p.y * 0.1031f), fract(p.z * 0.1031f)};
    const float d = dot(p, V3{p.z + 31.32f, p.y + 31.32f, p.x + 31.32f});
    p = p + V3{d, d, d};
    return fract((p.x + p.y) * p.z);
}

float noise3(V3 x) {
    const V3 i{std::floor(x.x), std::floor(x.y), std::floor(x.z)};
    V3 f{x.x - i.x, x.y - i.y, x.z - i.z};
    f = {f.x * f.x * (3 - 2 * f.x), f.y * f.y * (3 - 2 * f.y), f.z * f.z * (3 - 2 * f.z)};
    auto h = [&](float a, float b, float c) { return hash13(i + V3{a, b, c}); };
    auto l = [](float a, float b, float t) { return a + (b - a) * t; };
    return l(l(l(h(0, 0, 0), h(1, 0, 0), f.x), l(h(0, 1, 0), h(1, 1, 0), f.x), f.y),
             l(l(h(0, 0, 1), h(1, 0, 1), f.x), l(h(0, 1, 1), h(1, 1, 1), f.x), f.y), f.z);
}

float fbm(V3 p, int octaves) {
    float sum = 0.0f, amp = 0.5f, norm = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * noise3(p);
        norm += amp;
        p = V3{0.8f * p.y + 0.6f * p.z, -0.8f * p.x + 0.36f * p.y - 0.48f * p.z, -0.6f * p.x - 0.48f * p.y + 0.64f * p.z} * 2.03f;
        amp *= 0.5f;
    }
    return sum / norm;
}

// Premultiplied colour with coverage.
struct Px {
    V3 c{0, 0, 0};
    float a = 0.0f;
};
void over(Px& dst, V3 c, float a) {
    dst.c = dst.c * (1.0f - a) + c * a;
    dst.a = dst.a * (1.0f - a) + a;
}
void add(Px& dst, V3 c, float k) { dst.c = dst.c + c * k; }

// What changes with the size: small icons are simpler and bolder.
struct Layout {
    bool detail;     // stars, forecast dots, warm zone ring
    V2 planet;       // centre, scene units
    float planet_r;
    V2 sun;
    float sun_r;
    float corner;    // tile corner radius
    std::vector<V2> dots;  // forecast dot centres, evenly spaced along the path
};


// Distance from p to a rounded square covering the whole icon (negative inside).
float tile_distance(V2 p, float corner) {
    const float half = U * 0.5f - 8.0f;
    V2 q{std::fabs(p.x - U * 0.5f) - (half - corner), std::fabs(p.y - U * 0.5f) - (half - corner)};
    V2 o{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return len(o) + std::min(std::max(q.x, q.y), 0.0f) - corner;
}

// The quadratic Bezier the forecast dots follow: out of the planet's lit side, swinging
// right and up into the warm zone's ring, the shape of a slingshot capture.
V2 path_at(const Layout& L, float t) {
    const float out = -14.0f * PI / 180.0f, ring = L.sun_r * 2.15f, in = 62.0f * PI / 180.0f;
    const V2 a = L.planet + V2{std::cos(out), std::sin(out)} * (L.planet_r * 1.2f);
    const V2 c{L.sun.x + L.sun_r * 1.9f, L.planet.y - L.planet_r * 0.05f};
    const V2 b = L.sun + V2{std::cos(in), std::sin(in)} * ring;
    const float s = 1.0f - t;
    return a * (s * s) + c * (2.0f * s * t) + b * (t * t);
}

// The Bezier parameter a fraction f of the way along the path, so the dots are evenly spaced.
float arc_param(const Layout& L, float f) {
    constexpr int STEPS = 256;
    float total = 0.0f;
    for (int i = 0; i < STEPS; ++i) total += len(path_at(L, float(i + 1) / STEPS) - path_at(L, float(i) / STEPS));
    float run = 0.0f;
    for (int i = 0; i < STEPS; ++i) {
        const float step = len(path_at(L, float(i + 1) / STEPS) - path_at(L, float(i) / STEPS));
        if (run + step >= f * total) return (float(i) + (f * total - run) / std::max(step, 1e-6f)) / STEPS;
        run += step;
    }
    return 1.0f;
}

constexpr int DOTS = 9;

Layout layout_for(int size) {
    Layout L = size <= 32 ? Layout{false, {196, 316}, 168, {392, 132}, 78, 96, {}}
                          : Layout{true, {168, 344}, 120, {370, 138}, 46, 92, {}};
    for (int i = 0; i < DOTS; ++i) L.dots.push_back(path_at(L, arc_param(L, (float(i) + 0.5f) / float(DOTS))));
    return L;
}

V3 background(V2 p) {
    // Deep indigo at the top left fading to the game's near-black, with warm and violet
    // nebula wisps like the menu's backdrop.
    const float g = clamp01((p.x * 0.35f + p.y) / (U * 1.2f));
    V3 col = mix(V3{0.06f, 0.035f, 0.13f}, SPACE, g);
    const V3 q{p.x / 150.0f, p.y / 150.0f, 1.7f};
    const float w = fbm(q + V3{fbm(q * 1.3f, 3) * 1.4f, 0.0f, 0.0f}, 5);
    const float wisp = smooth(0.48f, 0.8f, w);
    col = col + mix(GIANT * 0.55f, AMBER * 0.6f, smooth(0.3f, 0.8f, fbm(q * 0.7f + V3{3, 1, 0}, 3))) * (wisp * 0.32f);
    return col;
}

float star_field(V2 p) {
    // A sparse, fixed grid of stars, one chance per cell.
    const float cell = 28.0f;
    const float cx = std::floor(p.x / cell), cy = std::floor(p.y / cell);
    const float r = hash13(V3{cx, cy, 7.0f});
    if (r > 0.22f) return 0.0f;
    const V2 at{(cx + 0.2f + 0.6f * hash13(V3{cx, cy, 1.0f})) * cell, (cy + 0.2f + 0.6f * hash13(V3{cx, cy, 2.0f})) * cell};
    const float size = 1.1f + 1.6f * hash13(V3{cx, cy, 3.0f});
    return std::exp(-dot(p - at, p - at) / (size * size)) * (0.5f + 2.2f * (0.22f - r));
}

// The planet at p (scene units): colour and coverage, lit from the sun.
Px planet(const Layout& L, V2 p, float aa) {
    Px out;
    const V2 d = (p - L.planet) * (1.0f / L.planet_r);
    const float r = len(d);
    const V2 to_sun = (L.sun - L.planet) * (1.0f / len(L.sun - L.planet));
    // Halo, brighter toward the sun.
    const float toward = r > 1e-4f ? dot(d * (1.0f / r), to_sun) : 0.0f;
    const float halo = std::exp(-std::max(r - 1.0f, 0.0f) * 9.0f) * (0.12f + 0.88f * smooth(-0.5f, 0.8f, toward));
    const float inside = 1.0f - smooth(1.0f - aa, 1.0f + aa, r);
    if (inside <= 0.0f) {
        add(out, ATMO, halo * 0.8f * (r > 1.0f ? 1.0f : 0.0f));
        return out;
    }
    const float z = std::sqrt(std::max(0.0f, 1.0f - std::min(r * r, 1.0f)));
    const V3 n{d.x, d.y, z};
    // Body frame: a tilted axis shows a polar cap from the side.
    const float tilt = 0.38f, ct = std::cos(tilt), st = std::sin(tilt);
    const V3 b{ct * n.x + st * n.y, -st * n.x + ct * n.y, n.z};
    const V3 s{b.x * std::cos(0.9f) + b.z * std::sin(0.9f), b.y, -b.x * std::sin(0.9f) + b.z * std::cos(0.9f)};
    const V3 so{5.19f, -2.75f, 3.91f};
    const float warp = noise3(s * 1.4f + V3{so.z, so.x, so.y});
    const float h = fbm(s * 1.75f + so + V3{warp * 0.9f, warp * 0.9f, warp * 0.9f}, 5);
    const float sea = 0.53f;
    const float land = smooth(sea - 0.006f, sea + 0.014f, h);
    V3 ocean = mix(OCEAN_DEEP, OCEAN_SHALLOW, std::pow(smooth(sea - 0.2f, sea, h), 2.0f));
    V3 ground = mix(LAND_LOW, LAND_HIGH, smooth(sea, sea + 0.24f, h));
    V3 surf = mix(ocean, ground, land);
    // The freeze: caps reach far down, the night side is iced over.
    const float frost = 0.42f;
    const float lat = std::fabs(s.y);
    const float line = 1.0f - frost * 1.32f;
    const float edge = (noise3(s * 5.0f + so) - 0.5f) * 0.32f + (h - 0.5f) * 0.35f + land * 0.09f;
    const float ice = smooth(line - 0.035f, line + 0.035f, lat + edge);
    surf = mix(surf, mix(V3{0.6f, 0.75f, 0.93f}, V3{0.93f, 0.97f, 1.0f}, smooth(0.3f, 0.7f, h)), ice);

    const V3 light = normalize(V3{to_sun.x, to_sun.y, 0.55f});
    const float ndl = dot(n, light);
    const float lit = smooth(-0.22f, 0.5f, ndl);
    const float shade = lit * (0.5f + 0.55f * std::max(ndl, 0.0f));
    V3 col = surf * (0.05f + 1.1f * shade);
    // The night side keeps a cold blue sheen so the disc reads on a dark tile.
    col = col + ICE * (0.06f * (1.0f - lit));
    col = col + V3{1.0f, 0.42f, 0.2f} * (std::exp(-std::pow((ndl - 0.06f) / 0.09f, 2.0f)) * 0.09f);
    const float fres = std::pow(1.0f - z, 2.2f);
    col = mix(col, ATMO * (0.15f + 1.1f * shade), fres * 0.75f);
    col = col + ATMO * (fres * 0.3f * lit);
    out.c = col * inside;
    out.a = inside;
    add(out, ATMO, halo * 0.8f * (1.0f - inside));
    return out;
}

// One sample of the whole icon at p (scene units); px = scene units per output pixel.
Px sample(const Layout& L, V2 p, float px) {
    Px out;
    const float edge = tile_distance(p, L.corner);
    const float cover = 1.0f - smooth(-px * 0.5f, px * 0.5f, edge);
    if (cover <= 0.0f) return out;

    V3 col = background(p);
    if (L.detail && px <= 8.0f) col = col + V3{0.9f, 0.93f, 1.0f} * star_field(p);  // 64 px and up

    // The sun's glow first, so the planet's night side sits in front of it.
    const float ds = len(p - L.sun) / L.sun_r;
    col = col + AMBER * (std::exp(-ds * 0.55f) * 0.55f) + V3{1.0f, 0.45f, 0.15f} * (std::exp(-ds * 0.18f) * 0.12f);

    if (L.detail) {
        // The warm zone: a dashed green ring around the sun.
        const float ring_r = L.sun_r * 2.15f;
        const float dr = std::fabs(len(p - L.sun) - ring_r);
        const float ang = std::atan2(p.y - L.sun.y, p.x - L.sun.x);
        const float dash = smooth(0.25f, 0.4f, std::fabs(fract(ang * 24.0f / (2.0f * PI)) - 0.5f) * 2.0f);
        col = col + GREEN * ((1.0f - smooth(1.6f, 3.2f, dr)) * 0.55f * dash);
        col = col + GREEN * (std::exp(-dr * dr / 90.0f) * 0.08f);
        // The forecast dots, fading and shrinking along the path like the game's.
        for (int i = 0; i < DOTS; ++i) {
            const float t = (float(i) + 0.5f) / float(DOTS);
            const V2 c = L.dots[size_t(i)];
            const float r = 7.5f - 3.5f * t;
            const float a = (1.0f - smooth(r - px * 0.7f, r + px * 0.7f, len(p - c))) * (0.95f - 0.45f * t);
            col = mix(col, ICE, a);
            col = col + ICE * (std::exp(-dot(p - c, p - c) / (r * r * 4.0f)) * 0.18f);
        }
    }

    // The sun's disc: white-hot core, amber limb.
    const float sun_in = 1.0f - smooth(1.0f - px / L.sun_r, 1.0f + px / L.sun_r, ds);
    const V3 sun_col = mix(V3{1.0f, 0.98f, 0.9f}, V3{1.0f, 0.66f, 0.3f}, smooth(0.2f, 1.0f, ds));
    col = mix(col, sun_col, sun_in);

    Px pl = planet(L, p, 1.5f * px / L.planet_r);
    col = col * (1.0f - pl.a) + pl.c;

    // A thin light rim defines the tile on dark panels.
    const float rim = (1.0f - smooth(0.0f, px * 1.2f + 2.0f, -edge)) * 0.35f;
    col = mix(col, V3{0.55f, 0.5f, 0.75f}, rim);
    over(out, V3{std::min(col.x, 1.0f), std::min(col.y, 1.0f), std::min(col.z, 1.0f)}, cover);
    return out;
}

bool write_icon(int size, const std::string& path) {
    const Layout L = layout_for(size);
    const int ss = size <= 64 ? 8 : 4;  // samples per axis
    const float px = U / float(size);
    std::vector<unsigned char> rgba(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            V3 c{0, 0, 0};
            float a = 0.0f;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    const V2 p{(float(x) + (float(sx) + 0.5f) / float(ss)) * px, (float(y) + (float(sy) + 0.5f) / float(ss)) * px};
                    const Px s = sample(L, p, px);
                    c = c + s.c;
                    a += s.a;
                }
            const float n = float(ss * ss);
            c = c * (1.0f / n);
            a /= n;
            unsigned char* q = &rgba[(size_t(y) * size + x) * 4];
            auto to8 = [](float v) { return (unsigned char)std::lround(clamp01(v) * 255.0f); };
            // Straight alpha in the file; the samples are premultiplied.
            q[0] = to8(a > 0 ? c.x / a : 0);
            q[1] = to8(a > 0 ? c.y / a : 0);
            q[2] = to8(a > 0 ? c.z / a : 0);
            q[3] = to8(a);
        }
    return stbi_write_png(path.c_str(), size, size, 4, rgba.data(), size * 4) != 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "art/icons";
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string path = dir + "/kelvarine-" + std::to_string(size) + ".png";
        if (!write_icon(size, path)) {
            std::fprintf(stderr, "icongen: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("icongen: wrote %s\n", path.c_str());
    }
    return 0;
}
