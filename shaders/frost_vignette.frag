// Full-window frost over the play screen: ice grows in from the window edges as "frost"
// rises, frosted-glass white with feathery needles that grow inward at crossing angles, a
// ragged bright front and a few glints; "pulse" flashes the edges as a heat warning;
// "focus" darkens the edges to draw the eye to the middle. All three at 0 leave the
// picture untouched.

uniform float frost; //= 0.0
uniform float pulse; //= 0.0
uniform float focus; //= 0.0

const float TAU = 6.2831853;
const float NEEDLE_GAP = 24.0; // pixels between needle cells along the border

float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

float value_noise2(vec2 x) {
    vec2 i = floor(x);
    vec2 f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    float a = hash12(i);
    float b = hash12(i + vec2(1.0, 0.0));
    float c = hash12(i + vec2(0.0, 1.0));
    float d = hash12(i + vec2(1.0, 1.0));
    return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}

// One family of needles: lines of constant `across` (one per cell, at a random offset),
// cut into segments along `along`; thin and anti-aliased.
float needle_family(float across, float along, float salt, float around) {
    float cell = mod(floor(across), around);
    float h = hash12(vec2(cell, salt));
    float f = fract(across) - (0.2 + 0.6 * h);
    float w = max(fwidth(across), 0.0001);
    float line = 1.0 - smoothstep(0.3 * w, 1.3 * w, abs(f));
    float seg_pos = along * 0.35 + h * 5.0;
    float seg = floor(seg_pos);
    float on = step(0.45, hash12(vec2(cell + salt, seg)));
    float fade = fract(seg_pos);
    return line * on * smoothstep(0.0, 0.15, fade) * (1.0 - smoothstep(0.6, 1.0, fade)) * (0.5 + 0.5 * h);
}

// Signed distance to a rounded box (negative inside).
float round_box(vec2 p, vec2 half_size, float radius) {
    vec2 q = abs(p) - half_size + radius;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
}

void main() {
    vec2 sz = max(SIZE, vec2(1.0));
    vec2 px = LOCAL;
    float m = min(sz.x, sz.y);
    float fr = clamp(frost, 0.0, 1.0);
    float pu = clamp(pulse, 0.0, 1.0);
    float fo = clamp(focus, 0.0, 1.0);
    float present = smoothstep(0.0, 0.03, fr);

    // Border coordinates: e = pixels in from the (rounded) window edge, u = place around it.
    vec2 c = px - sz * 0.5;
    float e = max(-round_box(c, sz * 0.5, m * 0.16), 0.0);
    float edge = min(min(px.x, sz.x - px.x), min(px.y, sz.y - px.y)); // to the nearest side
    float around = max(floor((sz.x + sz.y) * 2.0 / NEEDLE_GAP), 8.0);
    float u = (atan(c.y, c.x) / TAU + 0.5) * around;
    float v = e / 26.0;

    // Needles: straight strokes growing inward in three families (leaning either way and
    // straight in), each stroke a run of segments that start and stop along its length.
    float needles = needle_family(u + v * 0.75, v, 0.0, around) + needle_family(u - v * 0.75, v, 17.0, around)
                  + 0.6 * needle_family(u * 2.0, v * 1.3, 41.0, around * 2.0);

    // The front: long needles reach further than the mass of the ice.
    float mass = value_noise2(px / (m * 0.11)) * 0.6 + value_noise2(px / (m * 0.04) + 7.3) * 0.4;
    // Grows slowly at first: a little cold barely rims the window.
    float reach = pow(fr, 1.35) * m * 0.22 * (0.55 + 0.7 * mass + 0.3 * needles);
    float depth = reach - e;
    float ice = smoothstep(-3.0, 3.0, depth) * present;
    float thick = smoothstep(0.0, m * 0.2, depth);
    float rim = exp(-abs(depth) / 3.5) * ice;

    // Frosted-glass grain inside the ice.
    float grain = value_noise2(px * 0.45) * 0.5 + value_noise2(px * 0.12 + 3.0) * 0.5;

    // Glints: a few cells hold a tiny four-pointed star that twinkles.
    vec2 gid = floor(px / 22.0);
    float gh = hash12(gid);
    vec2 gp = (gid + 0.25 + 0.5 * vec2(hash12(gid + 3.7), hash12(gid + 9.1))) * 22.0;
    vec2 gd = abs(px - gp);
    float glint = step(0.93, gh) * ice * (0.5 + 0.5 * sin(TIME * 3.0 + gh * 60.0));
    glint *= exp(-gd.x * gd.y * 0.6) * exp(-(gd.x + gd.y) * 0.3);

    float ice_a = ice * (0.16 + 0.3 * thick + 0.14 * grain) * (0.6 + 0.4 * fr);
    vec3 ice_rgb = mix(vec3(0.62, 0.82, 1.0), vec3(0.86, 0.94, 1.0), thick) * ice_a;
    float lines = min(needles, 1.0) * ice * (0.45 + 0.4 * (1.0 - thick));
    ice_rgb += vec3(0.88, 0.96, 1.0) * (lines * 0.55 + rim * 0.45) + vec3(1.0) * glint;
    ice_a = clamp(ice_a + lines * 0.45 + rim * 0.4 + glint, 0.0, 0.92);

    // A cold haze over the whole window grows with the frost.
    float haze = fr * 0.08 * (0.4 + 0.6 * smoothstep(0.5, 0.0, e / m));
    vec4 col = vec4(vec3(0.5, 0.7, 1.0) * haze, haze);

    // Focus: dark edges, round rather than boxy. Kept gentle and far out: the
    // planet being aimed often sits near an edge and must stay clearly lit.
    vec2 rq = c / m * 2.0;
    float dark = fo * 0.4 * smoothstep(0.75, 1.6, length(rq));
    col = vec4(vec3(0.0, 0.005, 0.02) * dark, dark) + col * (1.0 - dark);

    col = vec4(ice_rgb, ice_a) + col * (1.0 - ice_a);

    // Heat warning: the frost front and the border flash, pink at the very edge.
    float flash = pu * present * (exp(-edge / (m * 0.035)) * 0.4 + rim * 0.6 + ice * 0.1);
    vec3 flash_col = mix(vec3(1.0, 0.3, 0.6), vec3(0.85, 0.96, 1.0), smoothstep(0.0, m * 0.04, edge));
    col.rgb += flash_col * flash;
    col.a = clamp(col.a + flash * 0.8, 0.0, 1.0);

    FRAG_COLOR = vec4(col.rgb / max(col.a, 0.0001), col.a) * COLOR;
}
