// Black hole on a shader sprite: a dark horizon of radius "horizon" (fraction of the
// half-size) inside a thin photon ring, with a hot accretion disc seen nearly edge-on: its
// near side crosses in front of the hole, its far side is lensed into an arch over the top
// and under the bottom of the shadow. The side turning toward us is brighter.
//
// Around it the hole bends the light of what lies behind: a field of faint stars seen
// through the lens is pulled into arcs along an Einstein ring and doubled across it, a
// darker shadow hugs the horizon where light falls in, and a glow runs from violet far out
// to rose and white-hot at the photon ring. Everything fades to nothing at the sprite's
// edge, so the square never shows.

uniform float horizon; //= 0.36
uniform float seed;    //= 0.0

const float TAU = 6.2831853;
const float FLAT = 0.24;      // disc ellipse height over width
const float EINSTEIN = 1.75;  // lens ring radius, in horizon radii
const float STAR_CELL = 0.28; // star spacing behind the lens, in horizon radii

float hash11(float p) {
    p = fract(p * 0.1031);
    p *= p + 33.33;
    p *= p + p;
    return fract(p);
}

float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

vec2 hash22(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.xx + p3.yz) * p3.zy);
}

// Value noise that wraps every `period` cells in x (around the disc) and is free in y.
float wrap_noise(vec2 x, float period) {
    vec2 i = floor(x);
    vec2 f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    float i0 = mod(i.x, period);
    float i1 = mod(i.x + 1.0, period);
    float a = hash12(vec2(i0, i.y));
    float b = hash12(vec2(i1, i.y));
    float c = hash12(vec2(i0, i.y + 1.0));
    float d = hash12(vec2(i1, i.y + 1.0));
    return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}

float gas_pattern(float rho, float u) {
    float w = log(rho) * 6.0;
    return wrap_noise(vec2(u * 24.0, w + seed * 3.0), 24.0) * 0.6
         + wrap_noise(vec2(u * 48.0, w * 2.3 - seed), 48.0) * 0.4;
}

// Swirling gas at radius rho (in horizon radii) and angle turns (0..1 around). Inner gas
// orbits faster; left to run, that shear would wind the pattern ever tighter, so two copies
// each sheared for at most FLOW_CYCLE seconds are cross-faded, each restarting while unseen.
const float FLOW_CYCLE = 4.0;
float gas(float rho, float turns) {
    float omega = 0.35 / (rho * sqrt(rho)); // turns per second
    float phase = TIME / FLOW_CYCLE;
    float p0 = fract(phase);
    float p1 = fract(phase + 0.5);
    float w0 = 1.0 - abs(2.0 * p0 - 1.0);
    float g0 = gas_pattern(rho, fract(turns + omega * FLOW_CYCLE * p0));
    float g1 = gas_pattern(rho, fract(turns + omega * FLOW_CYCLE * p1 + 0.37));
    return mix(g1, g0, w0);
}

vec3 heat_colour(float t) {
    // White-hot near the horizon through rose to a deep violet at the disc's edge.
    vec3 c = mix(vec3(0.42, 0.08, 0.38), vec3(1.0, 0.3, 0.62), smoothstep(0.0, 0.45, t));
    return mix(c, vec3(1.0, 0.88, 0.95), smoothstep(0.55, 1.0, t));
}

// Stars behind the hole, seen through it. A point at `th` (horizon radii from the centre)
// shows the sky at beta = th (1 - E^2 / |th|^2): near the Einstein ring E the sky is
// squeezed along the ring, so a star there is drawn out into an arc, and every star shows
// twice, once on either side of the ring. Lensing keeps surface brightness: an arc is no
// brighter than its star, only longer.
float lensed_stars(vec2 th) {
    float t2 = max(dot(th, th), 0.0001);
    vec2 beta = th * (1.0 - EINSTEIN * EINSTEIN / t2) + vec2(seed * 1.7, seed * -0.9);
    vec2 cell = beta / STAR_CELL;
    vec2 id = floor(cell);
    vec2 at = id + 0.3 + 0.4 * hash22(id + 11.0);  // kept off the cell's edges
    float h = hash12(id * 1.31 + 5.0);
    float d = length(cell - at) * 6.5;
    return exp(-d * d) * step(0.72, h) * (0.4 + 0.6 * h);
}

void main() {
    vec2 p = UV * 2.0 - 1.0;
    float r = length(p);
    float R = clamp(horizon, 0.05, 0.9);
    float tilt = (hash11(seed + 0.5) - 0.5) * 0.3;
    float c = cos(tilt);
    float s = sin(tilt);
    vec2 pd = vec2(c * p.x + s * p.y, -s * p.x + c * p.y);
    float lr = r / R;
    float edge_fade = 1.0 - smoothstep(0.72, 1.0, r);  // nothing at the sprite's border

    // Direct disc: an ellipse from 1.5 to 2.7 horizon radii.
    vec2 e = vec2(pd.x, pd.y / FLAT);
    float rho = length(e) / R;
    float turns = atan(e.y, e.x) / TAU + 0.5;
    float band = smoothstep(1.45, 1.7, rho) * (1.0 - smoothstep(1.9, 2.75, rho));
    float t = clamp(1.0 - (rho - 1.5) / 1.25, 0.0, 1.0);
    float beam = 1.0 + 0.75 * (-pd.x / max(length(e), 0.0001)); // approaching side brighter
    float g = gas(rho, turns);
    float disc_i = band * (0.3 + 1.0 * g * g) * beam;
    vec3 disc_col = heat_colour(t * (0.6 + 0.4 * beam * 0.5)) * disc_i;
    float disc_a = clamp(disc_i, 0.0, 1.0);
    float near = step(0.0, pd.y);

    // Lensed far side: light from behind the hole bent over its top and under its bottom.
    float vert = pd.y / max(r, 0.0001);
    float arch = exp(-pow((lr - 1.2) / 0.11, 2.0)) * (0.1 + 0.9 * vert * vert) * (vert < 0.0 ? 1.0 : 0.55);
    float lturns = atan(pd.y, pd.x) / TAU + 0.5;
    float lens_i = arch * (0.55 + 0.6 * gas(1.6 + (lr - 1.2), lturns)) * (1.0 + 0.5 * (-pd.x / max(r, 0.0001)));
    vec3 lens_col = heat_colour(0.75) * lens_i;

    // Photon ring hugging the horizon.
    float photon = exp(-pow((lr - 1.04) / 0.022, 2.0)) * 0.85 + exp(-pow((lr - 1.05) / 0.1, 2.0)) * 0.2;
    vec3 photon_col = vec3(1.0, 0.82, 0.95) * photon;

    // The glow: violet far out, rose nearer in, white-hot at the photon ring; and the
    // Einstein ring, a faint bright band where the light of the whole sky behind converges.
    float far_out = exp(-max(lr - 1.0, 0.0) * 1.1);
    float near_in = exp(-max(lr - 1.0, 0.0) * 3.2);
    vec3 glow_rgb = mix(vec3(0.32, 0.08, 0.5), vec3(1.0, 0.32, 0.62), near_in) * far_out * 0.34
                  + vec3(1.0, 0.85, 0.95) * near_in * near_in * 0.22;
    float glow_alpha = far_out * 0.34 + near_in * near_in * 0.18;
    float einstein = exp(-pow((lr - EINSTEIN) / 0.14, 2.0)) * 0.16;
    vec3 stars_rgb = vec3(0.85, 0.9, 1.0) * lensed_stars(p / R) * smoothstep(1.05, 1.35, lr) * 0.8;
    glow_rgb += vec3(0.9, 0.75, 1.0) * einstein + stars_rgb;
    glow_alpha += einstein + min(stars_rgb.g, 1.0);

    // Where light falls in: a darker shadow just outside the horizon, under the glow.
    float shadow = (1.0 - smoothstep(1.0, 1.55, lr)) * 0.55;

    float aa = max(fwidth(lr), 0.002) * 0.75;
    float hole = 1.0 - smoothstep(1.0 - aa, 1.0 + aa, lr);

    // Back to front: the shadow, the glow and lensed sky, the far disc (hidden by the hole),
    // lensed arch and photon ring, the hole itself, then the near disc across it.
    vec4 col = vec4(vec3(0.0), shadow);
    vec3 light = glow_rgb + lens_col + photon_col + disc_col * (1.0 - near);
    float light_a = clamp(glow_alpha + lens_i + photon + disc_a * (1.0 - near), 0.0, 1.0);
    col = vec4(min(light, vec3(1.0)) + col.rgb * (1.0 - light_a), light_a + col.a * (1.0 - light_a));
    col = vec4(col.rgb * (1.0 - hole), col.a * (1.0 - hole) + hole);
    vec4 front = vec4(min(disc_col, vec3(1.0)), disc_a) * near;
    col = vec4(front.rgb + col.rgb * (1.0 - front.a), front.a + col.a * (1.0 - front.a));
    col *= edge_fade + hole;
    FRAG_COLOR = vec4(col.rgb / max(col.a, 0.0001), min(col.a, 1.0)) * COLOR;
}
