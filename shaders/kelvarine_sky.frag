// 3D sky shader (Shader3DKind::SKY, "shaders/kelvarine_sky"): the overworld's sky. A dying
// sun's warm, hazy day that cools through a rose dusk into a cold blue night as the planet
// drifts away (solar_distance 0 -> 1): the sun shrinks and pales, stars come out, an aurora
// stirs when the core runs cold, and the Heliovore's shadow rises opposite the sun as it is
// revealed. Drawn into the renderer's sky cube map, so it may cost more than a per-pixel pass.
uniform float solar_distance;   //= 0.0
uniform float thermal_momentum; //= 100.0
uniform float heliovore_reveal; //= 0.0
uniform float void_progress;    //= 0.0
uniform float phase_blend;      //= 0.0

vec3 stops(vec3 a, vec3 b, vec3 c, float s) { return s < 0.5 ? mix(a, b, s * 2.0) : mix(b, c, s * 2.0 - 1.0); }

void sky() {
    float s = clamp(solar_distance, 0.0, 1.0);
    vec3 d = EYEDIR;
    float h = d.y;

    vec3 zenith = srgb_to_linear(stops(vec3(0.2, 0.4, 0.72), vec3(0.15, 0.13, 0.33), vec3(0.02, 0.05, 0.14), s));
    vec3 horizon = srgb_to_linear(stops(vec3(0.86, 0.8, 0.7), vec3(0.98, 0.52, 0.34), vec3(0.24, 0.34, 0.6), s));
    vec3 below = srgb_to_linear(stops(vec3(0.42, 0.36, 0.3), vec3(0.22, 0.15, 0.17), vec3(0.05, 0.07, 0.13), s));
    float up = 1.0 - clamp(h, 0.0, 1.0);
    up *= up;
    vec3 col = mix(horizon, zenith, 1.0 - up * up);
    col = mix(col, below, smoothstep(0.0, -0.3, h));

    // The sun's halo and disc: broad and warm by day, small and pale far away.
    float sd = max(dot(d, SUN_DIRECTION), 0.0);
    vec3 sun = SUN_COLOR;
    col += sun * (pow(sd, 10.0) * 0.22 + pow(sd, 120.0) * 0.6) * (1.0 - 0.45 * s);
    float disc = cos(radians(mix(1.7, 0.9, s)));
    col += sun * SUN_ENERGY * smoothstep(disc - 0.0004, disc + 0.0002, sd) * 3.0;

    // Clouds: thin drifting banks low in the sky, lit from the sun's side.
    vec2 cuv = d.xz / (max(h, 0.0) + 0.18) * 0.07 + vec2(TIME * 0.0015, TIME * 0.0006);
    vec4 n = texture(NOISE_TEXTURE, cuv);
    float cloud = smoothstep(0.6, 0.85, n.r * 0.55 + n.g * 0.3 + n.b * 0.15) * smoothstep(0.0, 0.1, h) * (1.0 - smoothstep(0.25, 0.6, h));
    vec3 cloud_col = horizon * (0.75 + 0.25 * n.a) + sun * (0.08 + 0.5 * pow(sd, 4.0)) * (1.0 - 0.6 * s);
    col = mix(col, cloud_col, cloud * 0.55);

    // Haze toward the horizon, in the world's fog colour, so the far ground meets the sky.
    col = mix(col, FOG_COLOR, (1.0 - smoothstep(0.0, 0.16, abs(h))) * 0.25);

    // Stars with the dusk: a soft dot somewhere in each lit cell of a grid of directions.
    float starry = smoothstep(0.45, 0.95, s) * smoothstep(0.02, 0.3, h) * (1.0 - cloud);
    vec3 grid = d * 70.0;
    vec3 cell = floor(grid);
    float r = kel_hash13(cell);
    vec3 centre = cell + vec3(kel_hash13(cell + 1.7), kel_hash13(cell + 3.1), kel_hash13(cell + 5.3)) * 0.6 + 0.2;
    float dot_light = exp(-dot(grid - centre, grid - centre) * 18.0);
    col += vec3(0.8, 0.87, 1.0) * step(0.985, r) * dot_light * (0.6 + 2.0 * kel_hash13(cell + 7.3)) * starry;

    // An aurora when the core runs cold: curtains round the whole sky. The noise goes round
    // exactly twice, so the curtains meet themselves behind the viewer without a seam, and is
    // read at its finest level (the jump in the angle there would pick a blurred one for a
    // line of pixels); the folds sway with height and fade in and out softly at their sides.
    float cold = 1.0 - clamp(thermal_momentum / 100.0, 0.0, 1.0);
    float around = atan(d.x, d.z) * (2.0 / 6.2831853);
    float curtain = textureLod(NOISE_TEXTURE, vec2(around + TIME * 0.004, 0.3 + h * 0.12), 0.0).g;
    float aurora = smoothstep(0.5, 0.85, curtain) * smoothstep(0.15, 0.35, h) * (1.0 - smoothstep(0.45, 0.75, h));
    col += srgb_to_linear(vec3(0.3, 1.0, 0.7)) * aurora * cold * (0.4 + 0.6 * s) * 0.9;

    // The void closing in dims everything but the sun.
    col *= 1.0 - 0.6 * clamp(void_progress, 0.0, 1.0);

    // The Heliovore: a vast dark body rising opposite the sun, rimmed in embers.
    float reveal = clamp(heliovore_reveal, 0.0, 1.0);
    if (reveal > 0.0) {
        vec3 hdir = normalize(vec3(-SUN_DIRECTION.x, mix(-0.35, 0.32, reveal), -SUN_DIRECTION.z + 0.001));
        float hd = dot(d, hdir);
        float body = smoothstep(0.9, 0.915, hd);
        float corona = smoothstep(0.86, 0.91, hd) * (1.0 - body);
        col = mix(col, srgb_to_linear(vec3(0.03, 0.01, 0.03)), body * reveal);
        col += srgb_to_linear(vec3(1.0, 0.32, 0.12)) * corona * reveal * (1.6 + 0.8 * n.a);
        float eye = smoothstep(0.9985, 0.9995, dot(d, normalize(hdir + vec3(0.0, 0.05, 0.0))));
        col += srgb_to_linear(vec3(1.0, 0.55, 0.2)) * eye * reveal * 6.0;
    }
    // The star map's phase tint.
    col = mix(col, col * srgb_to_linear(vec3(0.85, 0.9, 1.15)), clamp(phase_blend, 0.0, 1.0) * 0.4);
    SKY_COLOR = col;
}
