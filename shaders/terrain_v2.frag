// 3D surface shader (ShaderMaterial3D "shaders/terrain_v2"): the overworld's ground. The
// generator's vertex colours (sea floor, sand, moss, rock) carry the biomes; grain, sand
// ripples and rock strata come from the world position, and as the planet drifts from its sun
// frost settles on the flats and the sea floor glazes over with ice.
uniform float solar_distance;   //= 0.0
uniform float thermal_momentum; //= 100.0

void fragment() {
    vec3 base = srgb_to_linear(clamp(COLOR.rgb, 0.0, 1.0));
    vec2 p = WORLD_POSITION.xz;
    vec4 wide = texture(NOISE_TEXTURE, p * 0.013);
    vec4 near = texture(NOISE_TEXTURE, p * 0.11);
    float slope = 1.0 - clamp(WORLD_NORMAL.y, 0.0, 1.0);
    float height = WORLD_POSITION.y;

    // Grain everywhere, fading with distance so far hills do not sparkle.
    float detail = mix(near.b * 0.7 + near.a * 0.3, 0.5, smoothstep(25.0, 70.0, VIEW_DISTANCE));
    base *= 0.78 + 0.44 * detail;
    // Broad patches of lighter and darker ground.
    base *= 0.85 + 0.3 * wide.g;
    // Rock strata on the steep parts.
    float strata = sin(height * 2.6 + wide.r * 9.0) * 0.5 + 0.5;
    base *= mix(1.0, 0.78 + 0.36 * strata, smoothstep(0.18, 0.45, slope));
    // Sand on the low flats: ripples that catch the light, darker damp hollows, pebbles.
    float sandy = smoothstep(0.9, -0.6, height) * smoothstep(-4.8, -3.0, height) * (1.0 - slope);
    vec2 rdir = vec2(0.9, 0.42);
    float rphase = dot(p, rdir) * 2.2 + near.r * 7.0 + wide.b * 4.0;
    float ripple = sin(rphase);
    base *= 1.0 + ripple * 0.07 * sandy;
    base *= mix(1.0, 0.72 + 0.35 * wide.a, sandy * smoothstep(0.25, 0.6, wide.g));
    base *= 1.0 - 0.35 * sandy * smoothstep(0.74, 0.8, near.a) * (1.0 - smoothstep(30.0, 50.0, VIEW_DISTANCE));
    vec2 tilt = rdir * cos(rphase) * 0.22 * sandy * (1.0 - smoothstep(20.0, 45.0, VIEW_DISTANCE));
    NORMAL = normalize(WORLD_NORMAL + vec3(tilt.x, 0.0, tilt.y));

    // The freeze: frost on the flats from solar distance 0.4, the sea floor turns to ice.
    float cold = smoothstep(0.4, 1.0, solar_distance) + (1.0 - clamp(thermal_momentum / 100.0, 0.0, 1.0)) * 0.25;
    float flat_ground = smoothstep(0.4, 0.08, slope);
    float frost = clamp((cold * 1.35 - 0.15) * flat_ground * (0.55 + 0.7 * wide.b) - detail * 0.15, 0.0, 1.0);
    float sea = smoothstep(-3.6, -5.2, height) * clamp(cold * 1.4, 0.0, 1.0);
    vec3 col = mix(base, srgb_to_linear(vec3(0.8, 0.87, 0.95)), frost);
    col = mix(col, srgb_to_linear(vec3(0.5, 0.7, 0.86)) * (0.85 + 0.3 * wide.a), sea * 0.85);

    ALBEDO = col;
    ROUGHNESS = mix(mix(0.96, 0.85, slope), 0.3, max(sea, frost * 0.35));
    AO = clamp(COLOR.a, 0.0, 1.0) * mix(0.82, 1.0, detail);
}
