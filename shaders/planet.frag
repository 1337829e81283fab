// Home planet on a shader sprite: a lit sphere of radius 0.62 of the sprite's half-size, with
// oceans, continents, clouds, ice that spreads from the poles as "frost" rises, and an
// atmosphere rim. Everything is computed from the sphere point, so there is no texture seam.

// light_dir: unit vector toward the light, screen axes (y down); frost: 0 none .. 1 frozen
// over; spin_speed: radians per second about the tilted axis (clouds drift 1.3 times as fast).
uniform float seed;          //= 3.0
uniform vec3 ocean_deep;     //= 0.02, 0.13, 0.38
uniform vec3 ocean_shallow;  //= 0.07, 0.34, 0.7
uniform vec3 land_low;       //= 0.16, 0.52, 0.24
uniform vec3 land_high;      //= 0.58, 0.5, 0.3
uniform vec3 atmo_tint;      //= 0.35, 0.65, 1.0
uniform vec2 light_dir;      //= 1.0, 0.0
uniform float frost;         //= 0.0
uniform float spin_speed;    //= 0.12

const float DISC = 0.62;     // disc radius as a fraction of the half-size
const float AXIS_TILT = 0.38; // radians; a tilted axis shows the caps from the side

float hash13(vec3 p) {
    p = fract(p * 0.1031);
    p += dot(p, p.zyx + 31.32);
    return fract((p.x + p.y) * p.z);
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

// Octaves are turned against each other so the lattice never lines up into visible rows.
const mat3 OCTAVE = mat3(0.00, 0.80, 0.60, -0.80, 0.36, -0.48, -0.60, -0.48, 0.64);

float fbm5(vec3 p) {
    float sum = 0.0;
    float amp = 0.5;
    for (int i = 0; i < 5; ++i) {
        sum += amp * value_noise3(p);
        p = OCTAVE * p * 2.03;
        amp *= 0.5;
    }
    return sum / 0.96875;
}

float fbm4(vec3 p) {
    float sum = 0.0;
    float amp = 0.5;
    for (int i = 0; i < 4; ++i) {
        sum += amp * value_noise3(p);
        p = OCTAVE * p * 2.11;
        amp *= 0.5;
    }
    return sum / 0.9375;
}

vec3 spin_y(vec3 v, float a) {
    float c = cos(a);
    float s = sin(a);
    return vec3(c * v.x + s * v.z, v.y, -s * v.x + c * v.z);
}

void main() {
    vec2 p = UV * 2.0 - 1.0;           // -1..1 across the sprite, y down
    float r = length(p);
    vec2 ldir = length(light_dir) > 0.001 ? normalize(light_dir) : vec2(1.0, 0.0);
    vec3 L = normalize(vec3(ldir, 0.55));
    float fr = clamp(frost, 0.0, 1.0);
    vec3 air = mix(atmo_tint, vec3(0.78, 0.9, 1.0), fr * 0.45);

    // Halo outside the disc, brighter on the side facing the light.
    float toward = dot(p / max(r, 0.0001), ldir);
    float d_out = max(r - DISC, 0.0) / DISC;
    float halo = exp(-d_out * 12.0) * (0.08 + 0.92 * smoothstep(-0.5, 0.8, toward));
    halo *= smoothstep(1.0, 0.82, r) * 0.9;
    vec4 outside = vec4(air * halo, halo);

    vec3 col = vec3(0.0);
    float aa = max(fwidth(r), 0.0005) * 0.75;
    float inside = 1.0 - smoothstep(DISC - aa, DISC + aa, r);
    if (inside > 0.0) {
        vec2 q = p / DISC;
        float q2 = min(dot(q, q), 1.0);
        float z = sqrt(1.0 - q2);
        vec3 n = vec3(q, z);
        // Body frame: undo the axis tilt, then turn the surface.
        float ct = cos(AXIS_TILT);
        float st = sin(AXIS_TILT);
        vec3 b = vec3(ct * n.x + st * n.y, -st * n.x + ct * n.y, n.z);
        float spin = TIME * spin_speed;
        vec3 s = spin_y(b, spin);
        vec3 so = vec3(seed * 1.731, seed * -0.917, seed * 1.303);

        float warp = value_noise3(s * 1.4 + so.zxy);
        float h = fbm5(s * 1.75 + so + vec3(warp * 0.9));
        float detail = value_noise3(s * 14.0 + so);
        const float SEA = 0.53;
        float land = smoothstep(SEA - 0.004, SEA + 0.012, h);
        float depth = smoothstep(SEA - 0.2, SEA, h);
        vec3 ocean = mix(ocean_deep, ocean_shallow, depth * depth);
        float elev = smoothstep(SEA, SEA + 0.24, h);
        vec3 ground = mix(land_low, land_high, elev) * (0.86 + 0.28 * detail);
        vec3 surf = mix(ocean, ground, land);
        // Bright shallows along every coast.
        surf += ocean_shallow * 0.35 * (1.0 - land) * smoothstep(SEA - 0.035, SEA, h);

        // Ice: caps grow from the poles and the land goes white first.
        float lat = abs(s.y);
        float line = 1.0 - fr * 1.32;
        float edge_noise = (value_noise3(s * 5.0 + so) - 0.5) * 0.32 + (h - 0.5) * 0.35 + land * 0.09;
        float ice = smoothstep(line - 0.035, line + 0.035, lat + edge_noise);
        float ridge = 1.0 - abs(value_noise3(s * 9.0 - so) * 2.0 - 1.0);
        vec3 ice_col = mix(vec3(0.6, 0.75, 0.93), vec3(0.93, 0.97, 1.0), smoothstep(0.3, 0.7, h) * 0.6 + 0.4 * detail);
        ice_col -= vec3(0.09, 0.05, 0.0) * pow(ridge, 20.0);
        surf = mix(surf, ice_col, ice);

        // Clouds drift a little faster than the ground; a frozen world has fewer of them.
        vec3 cs = spin_y(b, spin * 1.3 + 0.7);
        float cw = value_noise3(cs * 2.2 - so);
        float cl = fbm4(cs * vec3(2.4, 4.6, 2.4) + so.yzx + vec3(cw * 1.3, 0.0, 0.0));
        float cloud = smoothstep(0.5, 0.72, cl) * 0.9 * (1.0 - 0.55 * fr);

        float ndl = dot(n, L);
        float lit = smoothstep(-0.22, 0.5, ndl);
        float shade = lit * (0.5 + 0.55 * max(ndl, 0.0));
        float water = (1.0 - land) * (1.0 - ice) * (1.0 - cloud);
        vec3 H = normalize(L + vec3(0.0, 0.0, 1.0));
        float sun_glint = pow(max(dot(n, H), 0.0), 160.0) * water * 0.45;

        vec3 lighted = mix(surf, vec3(0.97, 0.98, 1.0), cloud);
        col = lighted * (0.03 + 1.1 * shade) + vec3(sun_glint) * lit;
        // Warm band along the terminator, where sunlight crosses the most air.
        col += vec3(1.0, 0.42, 0.2) * exp(-pow((ndl - 0.06) / 0.09, 2.0)) * 0.07;
        // Atmosphere thickens toward the limb.
        float fres = pow(1.0 - z, 2.2);
        col = mix(col, air * (0.12 + 1.1 * shade), fres * 0.75);
        col += air * fres * 0.25 * lit;
    }

    vec4 disc = vec4(col, 1.0) * inside;
    vec4 c = disc + outside * (1.0 - inside);
    FRAG_COLOR = vec4(c.rgb / max(c.a, 0.0001), c.a) * COLOR;
}
