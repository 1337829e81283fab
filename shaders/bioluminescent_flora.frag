// 3D surface shader (ShaderMaterial3D "shaders/bioluminescent_flora"): the glowing plants.
// Each instance glows in its own colour (INSTANCE_COLOR, channels may exceed 1), brighter
// toward the tips and rims, pulsing slowly out of step with its neighbours. The glow grows as
// the world darkens with the solar distance and stutters when the planet's core runs cold.
uniform float solar_distance;   //= 0.0
uniform float thermal_momentum; //= 100.0
uniform float glow_strength;    //= 1.5

void fragment() {
    vec3 c = srgb_to_linear(max(INSTANCE_COLOR.rgb, vec3(0.0)));
    float phase = dot(floor(WORLD_POSITION.xz * 0.5), vec2(1.7, 2.3));
    float tip = clamp(LOCAL_POSITION.y + 0.5, 0.0, 1.0);
    float pulse = 0.78 + 0.22 * sin(TIME * 1.6 + phase);
    float dusk = 0.75 + 1.15 * smoothstep(0.0, 1.0, solar_distance);
    float heat = clamp(thermal_momentum / 100.0, 0.0, 1.0);
    float stutter = mix(0.4 + 0.6 * step(0.35, kel_hash13(vec3(floor(TIME * 9.0), phase, 1.0))), 1.0, smoothstep(0.1, 0.3, heat));
    float rim = 1.0 - max(dot(normalize(NORMAL), VIEW_DIR), 0.0);
    rim *= rim;

    ALBEDO = c * 0.3;
    ROUGHNESS = 0.55;
    EMISSION = c * glow_strength * dusk * stutter * ((0.3 + 0.7 * tip * tip) * pulse + rim * 0.5);
}
