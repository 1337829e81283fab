// Gas giant on a shader sprite: a banded sphere of radius "body" (fraction of the half-size)
// whose belts turn at different speeds and curl along their edges, with one storm, a soft
// glow, and when "ring" is 1 a tilted ring that passes behind and in front of the body.

uniform vec2 light_dir; //= 1.0, 0.0
uniform float seed;     //= 0.0
uniform float body;     //= 0.62
uniform float ring;     //= 0.0
uniform vec3 band_a;    //= 0.3, 0.24, 0.55
uniform vec3 band_b;    //= 0.72, 0.62, 0.95

const float TILT = -0.32;      // radians; the ring plane and the belts share it
const float RING_FLAT = 0.33;  // ring ellipse height over width
const float RING_IN = 1.22;    // ring extent in body radii
const float RING_OUT = 1.56;
const float FLOW_CYCLE = 10.0; // seconds, see the belts below

float hash13(vec3 p) {
    p = fract(p * 0.1031);
    p += dot(p, p.zyx + 31.32);
    return fract((p.x + p.y) * p.z);
}

float hash11(float p) {
    p = fract(p * 0.1031);
    p *= p + 33.33;
    p *= p + p;
    return fract(p);
}

float value_noise3(vec3 x) {
    vec3 i = floor(x);
    vec3 f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    float a = hash13(i);
    float b = hash13(i + vec3(1.0, 0.0, 0.0));
    float c = hash13(i + vec3(0.0, 1.0, 0.0));
    float d = hash13(i + vec3(1.0, 1.0, 0.0));
    float e = hash13(i + vec3(0.0, 0.0, 1.0));
    float g = hash13(i + vec3(1.0, 0.0, 1.0));
    float h = hash13(i + vec3(0.0, 1.0, 1.0));
    float k = hash13(i + vec3(1.0, 1.0, 1.0));
    return mix(mix(mix(a, b, f.x), mix(c, d, f.x), f.y), mix(mix(e, g, f.x), mix(h, k, f.x), f.y), f.z);
}

float noise1(float x) {
    float i = floor(x);
    float f = fract(x);
    return mix(hash11(i), hash11(i + 1.0), f * f * (3.0 - 2.0 * f));
}

float fbm3(vec3 p) {
    float sum = 0.0;
    float amp = 0.5;
    for (int i = 0; i < 3; ++i) {
        sum += amp * value_noise3(p);
        p = p * 2.07 + vec3(1.7, 9.2, 3.1);
        amp *= 0.5;
    }
    return sum / 0.875;
}

vec3 spin_y(vec3 v, float a) {
    float c = cos(a);
    float s = sin(a);
    return vec3(c * v.x + s * v.z, v.y, -s * v.x + c * v.z);
}

vec2 rot(vec2 v, float a) {
    float c = cos(a);
    float s = sin(a);
    return vec2(c * v.x - s * v.y, s * v.x + c * v.y);
}

// Ring colour and opacity at a point in the ring's own frame (x along the ring, y flattened).
vec4 ring_at(vec2 pr, float R, vec2 ldir) {
    vec2 e = vec2(pr.x, pr.y / RING_FLAT);
    float rho = length(e) / R;
    if (rho < RING_IN || rho > RING_OUT) return vec4(0.0);
    float t = (rho - RING_IN) / (RING_OUT - RING_IN);
    float fine = noise1(t * 60.0 + seed * 13.0);
    float coarse = noise1(t * 9.0 + seed * 5.0);
    float dens = (0.45 + 0.55 * coarse) * (0.65 + 0.35 * fine);
    dens *= smoothstep(0.0, 0.06, t) * smoothstep(1.0, 0.9, t);
    dens *= 1.0 - 0.85 * (smoothstep(0.58, 0.61, t) - smoothstep(0.64, 0.67, t)); // the gap
    vec3 col = mix(band_b, vec3(0.96, 0.93, 1.0), 0.45) * (0.75 + 0.35 * coarse);
    // The body's shadow falls on the far part of the ring, away from the light.
    vec2 p = rot(pr, TILT);
    float behind = step(dot(p, ldir), 0.0);
    float across = abs(p.x * ldir.y - p.y * ldir.x);
    float shadow = behind * (1.0 - smoothstep(R * 0.92, R * 1.02, across)) * smoothstep(0.04 * R, -0.12 * R, pr.y);
    col *= 1.0 - 0.75 * shadow;
    float a = clamp(dens * 1.05, 0.0, 0.95);
    return vec4(col * a, a);
}

void main() {
    vec2 p = UV * 2.0 - 1.0;
    float r = length(p);
    float R = clamp(body, 0.05, 0.95);
    vec2 ldir = length(light_dir) > 0.001 ? normalize(light_dir) : vec2(1.0, 0.0);
    vec3 L = normalize(vec3(ldir, 0.5));
    float has_ring = step(0.5, ring);

    // In the ring's frame the ring is a flat ellipse; its near half (y > 0) is in front.
    vec2 pr = rot(p, -TILT);
    vec4 ring_col = has_ring > 0.0 ? ring_at(pr, R, ldir) : vec4(0.0);
    float front = step(0.0, pr.y);

    float toward = dot(p / max(r, 0.0001), ldir);
    float d_out = max(r - R, 0.0) / R;
    float halo = exp(-d_out * 9.0) * (0.2 + 0.8 * smoothstep(-0.6, 0.8, toward)) * 0.6;
    halo *= smoothstep(1.0, 0.8, r);
    vec3 glow_col = mix(band_b, vec3(0.8, 0.75, 1.0), 0.3);
    vec4 outside = vec4(glow_col * halo, halo);
    // Far half of the ring, under the body.
    outside = ring_col * (1.0 - front) + outside * (1.0 - ring_col.a * (1.0 - front));

    vec3 col = vec3(0.0);
    float aa = max(fwidth(r), 0.0005) * 0.75;
    float inside = 1.0 - smoothstep(R - aa, R + aa, r);
    if (inside > 0.0) {
        vec2 q = p / R;
        float z = sqrt(max(1.0 - dot(q, q), 0.0));
        vec3 n = vec3(q, z);
        vec2 bq = rot(q, -TILT);
        vec3 b = vec3(bq, z);
        float lat = b.y;
        // Belts at different latitudes turn at different speeds. The shear between them is
        // applied for at most FLOW_CYCLE seconds in each of two cross-faded copies, so the
        // belts never wind up into hairlines however long the level runs.
        float base = TIME * 0.06;
        float drift = 0.025 * sin(lat * 9.0 + seed);
        float phase = TIME / FLOW_CYCLE;
        float p0 = fract(phase);
        float p1 = fract(phase + 0.5);
        float w0 = 1.0 - abs(2.0 * p0 - 1.0);
        vec3 s0 = spin_y(b, base + drift * FLOW_CYCLE * p0);
        vec3 s1 = spin_y(b, base + drift * FLOW_CYCLE * p1);
        vec3 so = vec3(seed * 2.3, seed * 0.7, seed * -1.9);
        const vec3 TURB = vec3(2.6, 7.0, 2.6);
        const vec3 STREAK = vec3(3.0, 46.0, 3.0);
        float turb = mix(fbm3(s1 * TURB + so), fbm3(s0 * TURB + so), w0);
        float streaks = mix(value_noise3(s1 * STREAK + so), value_noise3(s0 * STREAK + so), w0);
        float v = lat * 5.0 + (turb - 0.5) * 0.6;
        float bands = sin(v * 3.0 + seed) * 0.5 + sin(v * 7.1 + seed * 1.7) * 0.32 + sin(v * 12.7 + 2.0) * 0.18;
        vec3 surf = mix(band_a, band_b, smoothstep(-0.65, 0.65, bands));
        surf *= 0.88 + 0.24 * streaks;
        surf = mix(surf, band_b * 1.15, smoothstep(0.55, 0.95, turb) * 0.35);

        // One storm, an oval that sits in its belt and turns with it.
        float storm_lon = hash11(seed * 3.7 + 1.0) * 6.2831853;
        float storm_lat = mix(-0.45, 0.45, hash11(seed * 1.3 + 5.0));
        vec3 sc = vec3(sin(storm_lon) * sqrt(1.0 - storm_lat * storm_lat), storm_lat,
                       cos(storm_lon) * sqrt(1.0 - storm_lat * storm_lat));
        // The storm turns at its own belt's speed, as one rigid oval.
        vec3 sp = spin_y(b, base + 0.025 * sin(storm_lat * 9.0 + seed) * TIME);
        vec3 dv = sp - sc;
        float sd = length(vec2(length(dv.xz) * 0.55, dv.y)) / 0.12;
        float swirl = value_noise3(vec3(atan(dv.y, length(dv.xz) + 0.0001) * 1.5 + sd * 3.0, sd, seed));
        float storm = (1.0 - smoothstep(0.6, 1.0, sd)) * step(0.0, dot(sp, sc));
        vec3 storm_col = mix(band_b * 1.2, vec3(1.0, 0.72, 0.82), 0.35) * (0.85 + 0.3 * swirl);
        surf = mix(surf, band_a * 0.8, (smoothstep(0.75, 1.0, sd) - smoothstep(1.0, 1.25, sd)) * 0.5 * step(0.0, dot(sp, sc)));
        surf = mix(surf, storm_col, storm);

        float ndl = dot(n, L);
        float lit = smoothstep(-0.22, 0.5, ndl);
        float shade = lit * (0.55 + 0.5 * max(ndl, 0.0));
        col = surf * (0.025 + 1.05 * shade);
        col *= 0.6 + 0.4 * pow(z, 0.5); // limb darkening of the cloud deck
        float fres = pow(1.0 - z, 2.5);
        col += glow_col * fres * 0.45 * (0.15 + lit);
    }
    vec4 disc = vec4(col, 1.0) * inside;
    vec4 c = disc + outside * (1.0 - inside);
    // Near half of the ring over everything.
    vec4 rf = ring_col * front;
    c = rf + c * (1.0 - rf.a);
    FRAG_COLOR = vec4(c.rgb / max(c.a, 0.0001), c.a) * COLOR;
}
