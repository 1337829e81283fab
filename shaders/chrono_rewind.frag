// Full-window rewind effect, strongest at "rewind_progress" 1 and gone at 0: the picture
// seems to run backwards through a worn tape, with split colour fringes at the sides, scan
// lines, a rolling bright band, streaks smearing right to left and a dial that turns back.

uniform float rewind_progress; //= 0.0

const float TAU = 6.2831853;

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

void main() {
    float k = clamp(rewind_progress, 0.0, 1.0);
    vec2 sz = max(SIZE, vec2(1.0));
    vec2 px = LOCAL;
    float t = mod(TIME, 600.0); // keeps the scan-line phase precise in long sessions

    // Cool wash, heavier at the sides.
    float side = abs(UV.x - 0.5) * 2.0;
    float wash = 0.1 + 0.12 * side * side;
    vec3 rgb = vec3(0.35, 0.55, 1.0) * wash;
    float a = wash;

    // Colour fringes: cyan on the left, magenta on the right, as if the channels slipped.
    float fringe = smoothstep(0.55, 1.0, side);
    float wob = 0.5 + 0.5 * sin(UV.y * 38.0 + t * 9.0);
    vec3 fringe_col = UV.x < 0.5 ? vec3(0.2, 0.95, 1.0) : vec3(1.0, 0.25, 0.7);
    rgb += fringe_col * fringe * (0.22 + 0.1 * wob);
    a += fringe * (0.16 + 0.06 * wob);

    // Scan lines, crawling upward.
    float scan = 0.5 + 0.5 * sin((px.y + t * 90.0) * TAU / 3.0);
    a += scan * 0.12;

    // A rolling bright band, with the rows in it jittered sideways.
    float band_y = 1.0 - fract(t * 0.7);
    float band = exp(-pow((UV.y - band_y) * 9.0, 2.0));
    float row = floor(px.y / 2.0);
    float jitter = (hash12(vec2(row, floor(t * 24.0))) - 0.5) * band;
    rgb += vec3(0.75, 0.9, 1.0) * band * (0.18 + 0.12 * jitter);
    a += band * 0.14;

    // Time smear: on some rows a bright head races left, trailing a fading tail to the right.
    float lane = floor(px.y / 5.0);
    float lh = hash11(lane * 1.618 + 0.3);
    float on = step(0.72, lh);
    float head = fract(UV.x * (0.6 + lh) + t * (1.2 + 2.5 * lh) + lh * 7.0);
    float thin = exp(-pow((fract(px.y / 5.0) - 0.5) / 0.22, 2.0));
    float smear = on * pow(1.0 - head, 8.0) * thin * (0.55 + 0.45 * sin(lane));
    vec3 smear_col = mix(vec3(0.3, 0.95, 1.0), vec3(1.0, 0.4, 0.85), step(0.86, lh));
    rgb += smear_col * smear * 0.9;
    a += smear * 0.55;

    // The dial: a ring of ticks around the middle, turning backwards, with a sweeping hand.
    vec2 c = px - sz * 0.5;
    float rr = length(c) / (sz.y * 0.5);
    float ang = atan(c.y, c.x) / TAU + 0.5;
    float ring = exp(-pow((rr - 0.78) / 0.012, 2.0));
    float ticks = step(0.82, fract((ang + t * 0.25) * 60.0)) * exp(-pow((rr - 0.74) / 0.02, 2.0));
    float sweep = pow(fract(ang + t * 0.9), 8.0) * smoothstep(0.9, 0.3, rr) * smoothstep(0.05, 0.2, rr);
    rgb += vec3(0.7, 0.9, 1.0) * (ring * 0.35 + ticks * 0.5 + sweep * 0.16);
    a += ring * 0.25 + ticks * 0.35 + sweep * 0.12;

    // Grain.
    float grain = hash12(px + vec2(floor(t * 30.0) * 17.0, 0.0));
    rgb += vec3(grain * 0.05);

    a = clamp(a, 0.0, 0.85) * k;
    rgb *= k;
    FRAG_COLOR = vec4(rgb / max(a, 0.0001), a) * COLOR;
}
