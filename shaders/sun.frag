// A star on a shader sprite: a burning disc of radius "disk" (fraction of the half-size) with
// limb darkening, boiling granulation, a few slow spots, limb prominences and a streaked
// corona. "intensity" sets both brightness and colour: a dim star burns red, a bright one
// yellow-white.

uniform float intensity; //= 1.0
uniform float disk;      //= 0.36
uniform float seed;      //= 0.0

const float TAU = 6.2831853;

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

// Noise along a circle: `period` cells per turn, so it closes on itself.
float ring_noise(float turns, float period, float salt) {
    float x = turns * period;
    float i = floor(x);
    float f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    float a = hash11(mod(i, period) + salt);
    float b = hash11(mod(i + 1.0, period) + salt);
    return mix(a, b, f);
}

// Cellular distance over the 2x2x2 block of cells nearest to x: granules with dark lanes.
float granules(vec3 x) {
    vec3 base = floor(x) + step(0.5, fract(x)) - 1.0;
    float best = 8.0;
    for (int k = 0; k < 8; ++k) {
        vec3 c = base + vec3(float(k & 1), float((k >> 1) & 1), float((k >> 2) & 1));
        vec3 j = vec3(hash13(c), hash13(c + 17.17), hash13(c + 41.3));
        vec3 pt = c + 0.5 + 0.38 * sin(TIME * 0.7 + TAU * j);
        vec3 d = pt - x;
        best = min(best, dot(d, d));
    }
    return sqrt(best);
}

void main() {
    vec2 p = UV * 2.0 - 1.0;
    float r = length(p);
    float R = clamp(disk, 0.05, 0.95);
    float power = max(intensity, 0.0);
    float heat = clamp((power - 0.5) / 0.75, 0.0, 1.0);
    vec3 core = mix(vec3(1.0, 0.66, 0.32), vec3(1.0, 0.98, 0.9), heat);
    vec3 mid = mix(vec3(0.95, 0.34, 0.09), vec3(1.0, 0.8, 0.38), heat);
    vec3 limb = mix(vec3(0.5, 0.06, 0.02), vec3(0.95, 0.36, 0.08), heat);
    vec3 flame = mix(vec3(0.9, 0.22, 0.05), vec3(1.0, 0.62, 0.25), heat);
    float bright = 0.55 + 0.5 * power;

    // Corona: a tight glow, a wide haze and slowly turning streamers.
    float turns = atan(p.y, p.x) / TAU + 0.5;
    float d = max(r - R, 0.0) / R;
    float streak = ring_noise(turns + TIME * 0.004, 23.0, seed * 7.0) * 0.6
                 + ring_noise(turns - TIME * 0.007, 53.0, seed * 3.0 + 11.0) * 0.4;
    float rays = pow(streak, 2.2) * exp(-d * 1.7);
    float glow = exp(-d * 5.5) * 0.85 + exp(-d * 1.6) * 0.22 + rays * 0.55;
    float prom = smoothstep(0.62, 0.95, ring_noise(turns, 31.0, seed * 5.0 + 3.0)
                            * (0.75 + 0.25 * sin(TIME * 0.9 + turns * 40.0)));
    glow += prom * exp(-d * 16.0) * 0.9;
    glow *= smoothstep(1.0, 0.62, r) * (0.45 + 0.55 * power);
    vec3 corona = mix(flame, core, exp(-d * 4.0));
    float ca = clamp(glow, 0.0, 1.0);
    vec4 outside = vec4(corona * bright * ca, ca);

    vec3 col = vec3(0.0);
    float aa = max(fwidth(r), 0.0005) * 0.75;
    float inside = 1.0 - smoothstep(R - aa, R + aa, r);
    if (inside > 0.0) {
        vec2 q = p / R;
        float mu = sqrt(max(1.0 - dot(q, q), 0.0));
        vec3 n = vec3(q, mu);
        float a = TIME * 0.05;
        vec3 s = vec3(cos(a) * n.x + sin(a) * n.z, n.y, -sin(a) * n.x + cos(a) * n.z);
        vec3 so = vec3(seed * 3.1, seed * -1.7, seed * 2.3);
        float g = granules(s * 20.0 + so);
        float cells = 1.0 - smoothstep(0.15, 0.85, g);
        float boil = value_noise3(s * 3.0 + so + vec3(0.0, 0.0, TIME * 0.12));
        float spot_n = value_noise3(s * 6.5 - so) * smoothstep(0.35, 0.65, value_noise3(s * 1.3 + so));
        float spots = smoothstep(0.82, 0.9, spot_n);
        float penumbra = smoothstep(0.72, 0.86, spot_n);

        // Colour by depth seen: deep orange at the limb, white-hot at the centre.
        vec3 surf = mix(limb, mid, smoothstep(0.0, 0.55, mu));
        surf = mix(surf, core, smoothstep(0.45, 1.0, mu));
        surf *= 0.9 + 0.14 * cells + 0.12 * (boil - 0.5);
        surf *= 1.0 - 0.12 * penumbra - 0.24 * spots;
        // Limb darkening: the edge is seen through cooler, higher layers.
        surf *= 0.72 + 0.28 * mu;
        col = surf * bright * 1.2;
        col = min(col, vec3(1.0));
    }

    vec4 disc = vec4(col, 1.0) * inside;
    vec4 c = disc + outside * (1.0 - inside);
    FRAG_COLOR = vec4(c.rgb / max(c.a, 0.0001), c.a) * COLOR;
}
