// 3D surface shader (ShaderMaterial3D "shaders/umbra_cloak"): the Umbra troopers' cloaks and
// hoods. A near-black cloth whose seams glow crimson and whose silhouette burns magenta: the
// dark body reads against snow, the glowing trim against a night sky, whatever the light.
uniform vec3 cloth;        //= 0.07, 0.01, 0.04
uniform vec3 seam;         //= 1.0, 0.16, 0.36
uniform vec3 edge;         //= 1.0, 0.3, 0.85
uniform float glow;        //= 1.0

void fragment() {
    ALBEDO = srgb_to_linear(cloth);
    ROUGHNESS = 0.7;
    float ndv = clamp(dot(normalize(NORMAL), VIEW_DIR), 0.0, 1.0);
    float rim = 1.0 - ndv;
    rim *= rim;
    // Seams in rings down the cloak, soft-edged so they do not shimmer at a distance.
    float ring = abs(fract(LOCAL_POSITION.y * 2.4 + 0.25) - 0.5);
    float seam_line = 1.0 - smoothstep(0.05, 0.11, ring);
    vec3 core = srgb_to_linear(seam) * (0.04 + 3.2 * seam_line);
    EMISSION = (core + srgb_to_linear(edge) * (rim * (1.0 - ndv) * 6.0)) * glow;
}
