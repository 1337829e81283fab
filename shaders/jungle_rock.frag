// 3D surface shader (ShaderMaterial3D "shaders/jungle_rock"): the stone of the overworld's
// course blocks. base_color is the block's stone; moss gathers on the faces that look up,
// strata and grain come from the world position (so neighbouring blocks read as one rock),
// and frost creeps over the tops as the planet drifts from its sun. The strata are tinted by
// world height (warm ochre and cool slate layers), and a sculpted block's bevels (vertex
// alpha 0 on an edge) wear pale, so its shape reads in any light.
uniform vec4 base_color;        //= 0.36, 0.31, 0.27, 1.0
uniform float moss_amount;      //= 0.55
uniform float darken;           //= 0.85
uniform float solar_distance;   //= 0.0
uniform float thermal_momentum; //= 100.0

vec4 triplanar(vec3 p, vec3 n) {
    vec3 w = abs(n);
    w = w * w;
    w /= (w.x + w.y + w.z);
    return texture(NOISE_TEXTURE, p.zy) * w.x + texture(NOISE_TEXTURE, p.xz) * w.y + texture(NOISE_TEXTURE, p.xy) * w.z;
}

void fragment() {
    vec3 n = WORLD_NORMAL;
    vec4 big = triplanar(WORLD_POSITION * 0.045, n);
    vec4 fine = triplanar(WORLD_POSITION * 0.32, n);
    float grain = fine.b * 0.6 + fine.a * 0.4;

    // Stone: the block's colour, darkened, in bands along the height, with grain and pits.
    vec3 stone = srgb_to_linear(base_color.rgb) * darken;
    float strata = sin(WORLD_POSITION.y * 5.5 + big.g * 7.0) * 0.5 + 0.5;
    stone *= mix(0.82, 1.1, strata) * (0.7 + 0.6 * grain);
    // Broad layers by height: the tint turns with them, so a cliff reads as laid-down rock.
    float layer = sin(WORLD_POSITION.y * 1.3 + big.r * 2.5) * 0.5 + 0.5;
    stone *= mix(vec3(1.2, 1.0, 0.78), vec3(0.8, 0.92, 1.12), smoothstep(0.25, 0.75, layer));
    float wear = 1.0 - COLOR.a;
    stone = mix(stone, stone * 1.7 + vec3(0.025), wear * 0.6);
    float pits = smoothstep(0.42, 0.22, fine.g);
    stone *= 1.0 - pits * 0.35;

    // Moss on what looks up, in patches.
    float up = n.y + (big.r - 0.5) * 0.9;
    float moss = smoothstep(0.3, 0.75, up) * smoothstep(0.3, 0.55, big.b + grain * 0.3) * moss_amount;
    // Moss also creeps down the sides from the top edge.
    moss = max(moss, smoothstep(0.55, 0.9, big.r) * (1.0 - abs(n.y)) * moss_amount * 0.5);
    vec3 moss_col = srgb_to_linear(mix(vec3(0.09, 0.24, 0.16), vec3(0.2, 0.4, 0.22), grain));

    // Frost as the sun fades; the cold core (low thermal momentum) frosts the sides too.
    float cold = smoothstep(0.4, 0.95, solar_distance) + (1.0 - clamp(thermal_momentum / 100.0, 0.0, 1.0)) * 0.35;
    float frost = clamp(cold * (smoothstep(-0.2, 0.7, n.y + (grain - 0.5) * 0.8) + 0.15), 0.0, 1.0);

    vec3 col = mix(stone, moss_col, clamp(moss, 0.0, 1.0));
    col = mix(col, srgb_to_linear(vec3(0.78, 0.86, 0.95)), frost * 0.85);
    ALBEDO = col;
    ROUGHNESS = mix(mix(0.86, 1.0, moss), 0.45, frost);
    AO = mix(0.6, 1.0, grain) * (1.0 - pits * 0.3);
}
