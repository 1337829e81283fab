// Space backdrop behind the 2D screens: two layers of drifting gas built from two seamless
// noise textures, dust lanes, bright filaments and two depths of stars. "chapter" picks the
// hue of the region (blending smoothly between whole values), "warmth" moves it toward
// amber and lifts it, "parallax" shifts the layers by depth.

uniform sampler2D noise_a; //= black
uniform sampler2D noise_b; //= black
uniform vec2 aspect;       //= 1.7777, 1.0
uniform float warmth;      //= 0.5
uniform float chapter;     //= 0.0
uniform vec2 parallax;     //= 0.0, 0.0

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

// The region's two gas colours: the body of the clouds and the glow of their brighter
// folds, one pair per stage.
void chapter_colours(float k, out vec3 body, out vec3 edge) {
    if (k < 0.5) {        // the cold outer reach
        body = vec3(0.04, 0.16, 0.4); edge = vec3(0.2, 0.78, 0.9);
    } else if (k < 1.5) { // amber drift
        body = vec3(0.34, 0.1, 0.1); edge = vec3(1.0, 0.62, 0.28);
    } else if (k < 2.5) { // rose nebula
        body = vec3(0.28, 0.04, 0.26); edge = vec3(1.0, 0.32, 0.55);
    } else if (k < 3.5) { // violet field of the giants
        body = vec3(0.12, 0.08, 0.4); edge = vec3(0.72, 0.5, 1.0);
    } else {              // the pale threshold
        body = vec3(0.08, 0.13, 0.3); edge = vec3(0.78, 0.86, 1.0);
    }
}

// One star per cell at a random spot, most of them faint; `twinkle` in 0..1.
float stars(vec2 px, float cell, float sharp, float twinkle, float salt) {
    vec2 id = floor(px / cell);
    vec2 at = (id + 0.2 + 0.6 * hash22(id + salt)) * cell;
    float h = hash12(id * 1.37 + salt);
    float d = length(px - at);
    float size = mix(0.6, 1.7, h * h);
    float core = exp(-d * d / (size * size)) * pow(h, sharp);
    float tw = 1.0 - twinkle * (0.5 + 0.5 * sin(TIME * (1.3 + 2.7 * h) + h * 40.0));
    return core * tw;
}

void main() {
    vec2 asp = vec2(max(aspect.x, 0.1), max(aspect.y, 0.1));
    vec2 uv = UV * asp;
    float w = clamp(warmth, 0.0, 1.0);
    float k = clamp(chapter, 0.0, 4.0);

    vec3 body0, edge0, body1, edge1;
    chapter_colours(floor(k), body0, edge0);
    chapter_colours(min(floor(k) + 1.0, 4.0), body1, edge1);
    float kf = smoothstep(0.0, 1.0, fract(k));
    vec3 body = mix(body0, body1, kf);
    vec3 edge = mix(edge0, edge1, kf);
    // Cold thins the light to blue; warmth lights the folds from within in amber and rose.
    edge = mix(edge, vec3(0.45, 0.62, 1.0), (1.0 - w) * 0.35);
    vec3 ember = mix(vec3(1.0, 0.36, 0.3), vec3(1.0, 0.6, 0.26), w);
    float ws = smoothstep(0.3, 1.0, w);
    edge = mix(edge, ember, ws * ws * 0.85);
    body = mix(body, vec3(0.3, 0.06, 0.13), ws * ws * 0.55);

    vec2 drift = vec2(TIME * 0.004, TIME * -0.0015);
    vec2 far = uv * 0.55 + parallax * 0.25 + drift;
    vec2 near = uv * 1.05 + parallax * 0.55 - drift * 1.6;
    float warp = texture(noise_b, far * 0.8 + vec2(0.31, 0.17)).r;
    float gas = texture(noise_a, far + (warp - 0.5) * 0.35).r;
    float detail = texture(noise_b, near + (gas - 0.5) * 0.2).r;
    float lanes = texture(noise_a, near * 1.7 + vec2(0.5, 0.2)).r;

    float dens = smoothstep(0.32, 0.9, gas);
    float bright = smoothstep(0.55, 0.95, gas * 0.6 + detail * 0.55);
    float fil = pow(1.0 - abs(detail * 2.0 - 1.0), 6.0) * dens;
    float dust = smoothstep(0.5, 0.85, lanes) * dens;

    vec3 base = vec3(0.012, 0.007, 0.035);
    float lift = 0.6 + 0.55 * w;
    // Two hues across the sky: where the warp field is high the clouds take the edge colour.
    vec3 cloud = mix(body, edge * 0.45, smoothstep(0.45, 0.8, warp) * 0.6);
    vec3 col = base;
    col += cloud * dens * 0.6 * lift;
    col += edge * bright * 0.3 * lift;
    col += edge * fil * 0.24 * lift;
    col += ember * (bright * 0.36 + dens * 0.07 + fil * 0.12) * ws * ws;
    col *= 1.0 - dust * 0.55;
    // A soft glow toward the middle keeps the play area the brightest part.
    float vig = length((UV - 0.5) * vec2(1.0, 1.2));
    col *= 1.05 - 0.55 * smoothstep(0.2, 0.85, vig);

    vec2 px = LOCAL;
    float h = max(SIZE.y, 1.0);
    float s = stars(px + parallax * h * 0.08, 26.0, 9.0, 0.35, 1.0) * 0.75
            + stars(px + parallax * h * 0.2 + vec2(13.0, 7.0), 71.0, 3.0, 0.6, 7.0) * (1.0 - dust * 0.7);
    vec3 star_col = mix(vec3(0.75, 0.85, 1.0), vec3(1.0, 0.88, 0.7), w * 0.6);
    col += star_col * s;
    FRAG_COLOR = vec4(min(col, vec3(1.0)), 1.0) * COLOR;
}
